// What one frame of the console costs, beside the plainest OpenGL draw of the same quads.
//
// Runs in SDL's offscreen driver at 1024 x 768. BM_ConsoleRender is qConsole_Render of a grid
// filled with varied glyphs and colours, drawn afresh every frame (as a frame whose cells
// changed is), by the shader pass (third argument 0, MIRABO_CONSOLE=shader), the quad batches
// (1, MIRABO_CONSOLE=quads) or the image made in memory (2, MIRABO_CONSOLE=image);
// BM_ConsoleFlying the same with every cell changed between frames, as when flying (the cell
// texture or the whole image made and uploaded again); BM_ConsoleIdleFrame is the same grid
// when nothing changed between frames (the kept frame copied); BM_PlainQuads draws the same
// number of coloured quads and textured glyph quads from arrays built once, with the same atlas
// bound. All end in glFinish so the figure includes the drawing, not only the queueing.
// cpu_ms/frame is the processor time of every thread (Mesa's rasteriser threads too) a frame.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "console/console_shader.h"

namespace {

int InitGrid(int columns, int rows) {
  qConsole_Shutdown();
  if (qConsole_Init("Data/ASCII.fon", 3, columns, rows, 0, 15, 0) != 1) return 0;
  // A fixed pseudo-random fill: every code, every colour pair, some blinking cells.
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
      qConsole_PutChar(static_cast<int>(next() % 256), x, y, static_cast<int>(next() % 16),
                       static_cast<int>(next() % 16), next() % 8 == 0 ? 1 : 0);
  return 1;
}

int VisibleGlyphs() {
  int n = 0;
  for (const ConsoleCell& c : console.cells) n += c.character != 0 && c.character != 32;
  return n;
}

// Processor time of the whole process (every thread: Mesa's rasteriser threads too), which
// the other processes of a busy machine do not inflate as they do the wall-clock time.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void CountCpu(benchmark::State& state, double start) {
  if (state.iterations() > 0)
    state.counters["cpu_ms/frame"] =
        (CpuSeconds() - start) * 1000.0 / static_cast<double>(state.iterations());
}

// The third argument: 0 the shader pass, 1 the quad batches, 2 the image.
constexpr const char* kWays[] = {"shader", "quads", "image"};
constexpr ConsoleDrawPath kPaths[] = {ConsoleDrawPath::kShader, ConsoleDrawPath::kQuads,
                                      ConsoleDrawPath::kImage};

void ChoosePath(const benchmark::State& state) {
  setenv("MIRABO_CONSOLE", kWays[state.range(2)], 1);
}

bool DrewBy(benchmark::State& state) {
  const ConsoleDrawPath wanted = kPaths[state.range(2)];
  if (qConsole_LastDrawPath() == wanted) return true;
  state.SkipWithError("the grid was not drawn the way asked for");
  return false;
}

void BM_ConsoleRender(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  if (!InitGrid(columns, rows)) {
    state.SkipWithError("qConsole_Init failed");
    return;
  }
  ChoosePath(state);
  qConsole_StopPointerAndTimers();
  console.blinkPhase = 0;
  qConsole_Render(255);
  glFinish();
  const double cpu = CpuSeconds();
  for (auto _ : state) {
    qConsole_InvalidateFrameCache();
    qConsole_Render(255);
    glFinish();
  }
  CountCpu(state, cpu);
  DrewBy(state);
  unsetenv("MIRABO_CONSOLE");
  state.counters["cells"] = columns * rows;
  state.counters["glyphs"] = VisibleGlyphs();
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_ConsoleFlying(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  if (!InitGrid(columns, rows)) {
    state.SkipWithError("qConsole_Init failed");
    return;
  }
  ChoosePath(state);
  qConsole_StopPointerAndTimers();
  console.blinkPhase = 0;
  // Two fillings, swapped every frame, so every row changes.
  std::vector<ConsoleCell> other = console.cells;
  for (ConsoleCell& c : other) c.character = (c.character + 1) & 255;
  qConsole_Render(255);
  glFinish();
  const double cpu = CpuSeconds();
  for (auto _ : state) {
    console.cells.swap(other);
    qConsole_Render(255);
    glFinish();
  }
  CountCpu(state, cpu);
  DrewBy(state);
  unsetenv("MIRABO_CONSOLE");
  state.counters["cells"] = columns * rows;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_ConsoleIdleFrame(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  if (!InitGrid(columns, rows)) {
    state.SkipWithError("qConsole_Init failed");
    return;
  }
  qConsole_StopPointerAndTimers();
  console.blinkPhase = 0;
  qConsole_Render(255);
  qConsole_Render(255);
  glFinish();
  for (auto _ : state) {
    qConsole_Render(255);
    glFinish();
  }
  if (qConsole_LastFrameKind() != ConsoleFrameKind::kCopied)
    state.SkipWithError("the idle frame was not a copy");
  state.counters["cells"] = columns * rows;
}

void BM_PlainQuads(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  if (!InitGrid(columns, rows)) {
    state.SkipWithError("qConsole_Init failed");
    return;
  }
  const int cw = console.cellWidth, ch = console.cellHeight;
  const float ox = static_cast<float>(qConsole_OriginX()), oy = static_cast<float>(qConsole_OriginY());
  std::vector<GLfloat> backCorners, glyphCorners, glyphTex;
  std::vector<GLubyte> backColours, glyphColours;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      const ConsoleCell& c = console.cells[static_cast<size_t>(x + y * columns)];
      const float l = ox + static_cast<float>(x * cw), t = oy + static_cast<float>(y * ch);
      const float r = l + static_cast<float>(cw), b = t + static_cast<float>(ch);
      const GLfloat quad[8] = {l, t, r, t, r, b, l, b};
      const SDL_Color bg = console.palette[static_cast<size_t>(c.background)];
      backCorners.insert(backCorners.end(), quad, quad + 8);
      for (int k = 0; k < 4; ++k) backColours.insert(backColours.end(), {bg.r, bg.g, bg.b, 255});
      if (c.character == 0 || c.character == 32) continue;
      const SDL_Color fg = console.palette[static_cast<size_t>(c.foreground)];
      const float u0 = static_cast<float>((c.character % 16) * cw) / console.atlasWidth;
      const float v0 = static_cast<float>((c.character / 16) * ch) / console.atlasHeight;
      const float u1 = u0 + static_cast<float>(cw) / console.atlasWidth;
      const float v1 = v0 + static_cast<float>(ch) / console.atlasHeight;
      const GLfloat tex[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
      glyphCorners.insert(glyphCorners.end(), quad, quad + 8);
      glyphTex.insert(glyphTex.end(), tex, tex + 8);
      for (int k = 0; k < 4; ++k) glyphColours.insert(glyphColours.end(), {fg.r, fg.g, fg.b, 255});
    }
  const GLsizei backVertices = static_cast<GLsizei>(backCorners.size() / 2);
  const GLsizei glyphVertices = static_cast<GLsizei>(glyphCorners.size() / 2);
  auto draw = [&] {
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glVertexPointer(2, GL_FLOAT, 0, backCorners.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, backColours.data());
    glDrawArrays(GL_QUADS, 0, backVertices);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, console.atlasNearest);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, glyphCorners.data());
    glTexCoordPointer(2, GL_FLOAT, 0, glyphTex.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, glyphColours.data());
    glDrawArrays(GL_QUADS, 0, glyphVertices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
  };
  draw();
  for (auto _ : state) draw();
  state.counters["cells"] = columns * rows;
  state.counters["glyphs"] = glyphVertices / 4;
}

void Grids(benchmark::internal::Benchmark* b) {
  for (const int way : {0, 1, 2})
    for (const auto& [columns, rows] :
         {std::pair{80, 25}, std::pair{80, 50}, std::pair{160, 100}, std::pair{320, 256},
          std::pair{33, 17}})
      b->Args({columns, rows, way});
  b->ArgNames({"columns", "rows", "way"});
}

BENCHMARK(BM_ConsoleRender)->Apply(Grids)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ConsoleFlying)->Apply(Grids)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ConsoleIdleFrame)->Args({80, 50})->Args({320, 256})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuads)->Args({80, 50})->Args({320, 256})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("MIRABO_NO_MESSAGE_BOX", "1", 0);
  // A program folder of our own: the shipped font and a standard 16-colour palette.
  char pattern[] = "/tmp/mirabo-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path folder = pattern;
  std::filesystem::create_directories(folder / "Data");
  std::filesystem::create_directories(folder / "Text_Mode_Palettes");
  std::filesystem::copy_file(MIRABO_PROGRAM_FOLDER "Data/ASCII.fon", folder / "Data/ASCII.fon");
  std::ofstream(folder / "Text_Mode_Palettes/EGA.dat")
      << "0,0,0\n0,0,170\n0,170,0\n0,170,170\n170,0,0\n170,0,170\n170,85,0\n170,170,170\n"
         "85,85,85\n85,85,255\n85,255,85\n85,255,255\n255,85,85\n255,85,255\n255,255,85\n"
         "255,255,255\n";
  programFolder = folder.string() + "/";
  if (!qSDL_Init("Mirabo console bench", "", 1024, 768, 0, 0, 1000, 0)) {
    std::fprintf(stderr, "no OpenGL context\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qConsole_Shutdown();
  qSDL_Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
