// Terrain Mode's figures on a 1024 x 768 grid: building the height field from the fractal and
// from an image (with and without its heightmap), normalising, the normals on 1 and 2
// threads, compiling the display lists, and under the offscreen driver (llvmpipe) the
// viewer's frame against a plain vertex-array draw of the same strips with the same light and
// fog, timed in the same run.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_opengl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "output/image_files.h"
#include "platform/paths.h"
#include "terrain/height_field.h"
#include "terrain/terrain_command.h"
#include "terrain/terrain_viewer.h"

namespace {
constexpr int kW = 1024, kH = 768;

// The default fractal rendered once at 1024 x 768, its picture as PNG and its heightmap.
struct Source {
  // Rendered once. Its iteration buffer and palette feed TerrainFromFractal directly, and feed the
  // image benchmarks through the PNG and the heightmap file.
  Fractal f;
  std::string folder, image, heightmap;
  Source() {
    char pattern[] = "/tmp/mirabo-terrain-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = std::string(made ? made : "/tmp") + "/";
    // Set before the buffer is allocated; the buffer is indexed as kW by kH below.
    f.renderWidth = kW;
    f.renderHeight = kH;
    f.AllocateIterationBuffer();
    f.renderThreads = 2;
    f.SetMode(kRenderMode);
    f.SetFractal(1, 256, 100.0, 0.0, 1234, -2.2, 0.8, -1.2, 1.2, 1.0, 2.0, 0.0, 0.0, 1, 0.14,
                 1.0, 2);
    for (int i = 0; i < 256; ++i)
      f.palette[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    RenderPicture(f, 0);
    f.renderPass = f.renderPasses;
    // RGB24 stores three bytes per pixel, red first; rows are pitch bytes apart, which can exceed
    // kW * 3.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 24, SDL_PIXELFORMAT_RGB24);
    std::vector<uint8_t> grey(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int v = f.iterationBuffer[static_cast<size_t>(y) * kW + x] & 255;
        uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
        p[0] = f.palette[static_cast<size_t>(v)].red;
        p[1] = f.palette[static_cast<size_t>(v)].green;
        p[2] = f.palette[static_cast<size_t>(v)].blue;
        // The heightmap rows are flipped: picture row 0 lands in grey row 767, and the picture's
        // bottom row lands in grey row 0.
        grey[static_cast<size_t>(kH - 1 - y) * kW + x] = static_cast<uint8_t>(v);
      }
    image = folder + "picture.png";
    heightmap = HeightmapPathOf(image);
    IMG_SavePNG(s, image.c_str());
    SDL_FreeSurface(s);
    WriteTgaFile(heightmap, kW, kH, 8, grey.data());
  }
};
// Built on first use, outside any timed loop, and shared by every benchmark here.
Source& TheSource() {
  static Source s;
  return s;
}

void BM_TerrainFromFractal(benchmark::State& state) {
  Source& s = TheSource();
  // Each pass rebuilds theTerrain; DoNotOptimize keeps the result alive, and the terrain is freed
  // once after the loop.
  for (auto _ : state) benchmark::DoNotOptimize(TerrainFromFractal(s.f));
  FreeTerrain(theTerrain);
}

void BM_TerrainFromImage(benchmark::State& state) {
  Source& s = TheSource();
  for (auto _ : state) benchmark::DoNotOptimize(TerrainFromImage(s.image, nullptr));
  FreeTerrain(theTerrain);
}

void BM_TerrainFromImageAndHeightmap(benchmark::State& state) {
  Source& s = TheSource();
  for (auto _ : state) {
    // Read inside the loop, so parsing the heightmap file is part of the time.
    Heightmap hm;
    ReadHeightmapFile(s.heightmap, hm);
    benchmark::DoNotOptimize(TerrainFromImage(s.image, &hm));
  }
  FreeTerrain(theTerrain);
}

void BM_NormaliseTerrain(benchmark::State& state) {
  Source& s = TheSource();
  TerrainFromFractal(s.f);
  // range(0) is the thread count, registered as 2.
  for (auto _ : state) NormaliseTerrain(theTerrain, 0, 64, static_cast<int>(state.range(0)));
  FreeTerrain(theTerrain);
}

void BM_ComputeTerrainNormals(benchmark::State& state) {
  Source& s = TheSource();
  TerrainFromFractal(s.f);
  // Normals are taken on the normalised field, the same field the GL benchmarks use.
  NormaliseTerrain(theTerrain, 0, 64, 2);
  for (auto _ : state) ComputeTerrainNormals(theTerrain, static_cast<int>(state.range(0)));
  FreeTerrain(theTerrain);
}

// A scoped GL context: created at the start of a GL benchmark and shut down at its end, after the
// benchmark's own cleanup, since locals are destroyed in reverse order.
struct Gl {
  Gl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    qSDL_Init("Mirabo ", "", kW, kH, 0, 0, 1000, 0);
  }
  ~Gl() { qSDL_Shutdown(); }
};

void BM_BuildTerrainLists(benchmark::State& state) {
  Gl gl;
  Source& s = TheSource();
  TerrainFromFractal(s.f);
  NormaliseTerrain(theTerrain, 0, 64, 2);
  TerrainView v;
  v.meshMode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BuildTerrainLists(v, theTerrain);
    // Without glFinish, the driver's pending work would fall outside the iteration.
    glFinish();
  }
  state.counters["vertices"] = static_cast<double>(v.vertexCount);
  DeleteTerrainLists(v);
  FreeTerrain(theTerrain);
}

// The same strips as vertex arrays, with the frame's light, material, colour material and fog.
void PlainDraw(const Terrain& t, const std::vector<float>& positions, TerrainView& v) {
  glMatrixMode(GL_MODELVIEW);
  UpdateViewMatrix(v, 10.0f);
  glLoadMatrixf(v.modelView);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, v.lightPosition);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glColorMaterial(GL_FRONT, GL_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_FOG);
  glFogfv(GL_FOG_COLOR, grey);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  // Fog follows the terrain's height: with a height of 768 it starts at 512 and is full at 960.
  glFogf(GL_FOG_START, static_cast<float>(t.height) / 1.5f);
  glFogf(GL_FOG_END, static_cast<float>(t.height) * 1.25f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glColorPointer(3, GL_FLOAT, 0, t.colours.data());
  glNormalPointer(GL_FLOAT, 0, t.normals.data());
  // One strip per row pair through an index list of (c, r + 1), (c, r).
  static std::vector<GLuint> indices;
  if (indices.size() != static_cast<size_t>(t.width) * 2) indices.resize(static_cast<size_t>(t.width) * 2);
  // Each row pair gives one strip alternating (c, r + 1) and (c, r); a field 1024 wide and 768
  // high makes 767 strips of 2048 indices, one glDrawElements each.
  for (int r = 0; r + 1 < t.height; ++r) {
    for (int c = 0; c < t.width; ++c) {
      indices[static_cast<size_t>(c) * 2] = static_cast<GLuint>((r + 1) * t.width + c);
      indices[static_cast<size_t>(c) * 2 + 1] = static_cast<GLuint>(r * t.width + c);
    }
    glDrawElements(GL_TRIANGLE_STRIP, t.width * 2, GL_UNSIGNED_INT, indices.data());
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void BM_ViewerFrameAgainstPlainDraw(benchmark::State& state) {
  Gl gl;
  Source& s = TheSource();
  TerrainFromFractal(s.f);
  NormaliseTerrain(theTerrain, 0, 64, 2);
  TerrainView& v = terrainView;
  v.fogOn = 1;
  v.showHelp = 0;  // the overlay's text is a handful of quads; the mesh is what is measured
  TurnCamera(v, 0, 0);
  SetUp3DView(v, theTerrain);
  const Terrain& t = theTerrain;
  // Built once, outside the loop. x and z centre the grid: with 1024 columns, column 0 gives x
  // -512; with 768 rows, row 0 gives z 384 and row 767 gives z -383.
  std::vector<float> positions(static_cast<size_t>(t.width) * t.height * 3);
  for (int r = 0; r < t.height; ++r)
    for (int c = 0; c < t.width; ++c) {
      float* p = &positions[(static_cast<size_t>(r) * t.width + c) * 3];
      p[0] = static_cast<float>(-(t.width / 2) + c);
      p[1] = t.H(c, r);
      p[2] = static_cast<float>(t.height / 2 - r);
    }
  using Clock = std::chrono::steady_clock;
  double viewerS = 0, plainS = 0;
  // Both draws run in every iteration under the same state and load, so their ratio compares like
  // with like; glFinish ends each draw before its time is read.
  for (auto _ : state) {
    auto t0 = Clock::now();
    RenderTerrainScene(v, t);
    glFinish();
    auto t1 = Clock::now();
    PlainDraw(t, positions, v);
    glFinish();
    auto t2 = Clock::now();
    viewerS += std::chrono::duration<double>(t1 - t0).count();
    plainS += std::chrono::duration<double>(t2 - t1).count();
    // The reported manual time is the viewer and the plain draw together; the counters split them.
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["viewer_ms"] = viewerS / n * 1000.0;
  state.counters["plain_ms"] = plainS / n * 1000.0;
  // Guards against a zero plain time, in which case the ratio is 0.
  state.counters["ratio"] = plainS > 0 ? viewerS / plainS : 0;
  // Terrain and lists are freed and the view is left, all before gl's destructor ends the context.
  FreeTerrainAndLists();
  Leave3DView(v);
}
}  // namespace

BENCHMARK(BM_TerrainFromFractal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainFromImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainFromImageAndHeightmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormaliseTerrain)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeTerrainNormals)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTerrainLists)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFrameAgainstPlainDraw)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
