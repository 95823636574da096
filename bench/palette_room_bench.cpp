// What the Palette Room costs on this machine's OpenGL (llvmpipe under the offscreen driver):
//   - one frame of the room at 1024 x 768 (the shipped Brick wall, a category of 20 shipped
//     palettes, finished picture), as a ratio to a plain draw of the same quads and textures
//     in one batch, measured in the same run;
//   - a category change (strip texture built from the files, the palette loaded) for the
//     largest shipped category.
// Each frame ends with glFinish, so the figures are the drawing's own time, not queued work.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "palette/palette_load.h"
#include "palette/palette_catalogue.h"
#include "palette_room/palette_room.h"
#include "palette_room/palette_room_layout.h"
#include "palette_room/wall_catalogue.h"
#include "tui/modal_step.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// Frames timed for the room and for the plain draw; RoomFrame needs one extra call, as its first
// call only starts the clock.
constexpr int kFrames = 300;
std::vector<double> frameMs;
Clock::time_point last;
int frames = 0;

// Runs as the modal display step inside EnterPaletteRoom. glFinish comes first, so each interval
// also covers the previous frame's GPU work. After kFrames + 1 calls frameMs holds kFrames
// intervals, and an Escape press is pushed into SDL's queue to leave the room; the equality test
// fires only once.
void RoomFrame() {
  glFinish();
  const Clock::time_point now = Clock::now();
  if (frames > 0) frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
  last = now;
  if (++frames == kFrames + 1) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
  }
}

// Takes v by value, so the caller's order is kept; v must not be empty. An even count gives the
// upper middle value, e.g. index 150 of 300.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Report(const char* what, const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  std::printf("%-44s median %7.3f ms   min %7.3f ms   max %7.3f ms\n", what, s[s.size() / 2],
              s.front(), s.back());
}

// The same quads and textures as a room frame, each texture's quads in one batch.
void PlainDraw(const Fractal& f, const CategoryTexture& strips, const RoomLayout& l) {
  const int W = screenWidth, H = screenHeight;
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4ub(32, 32, 32, 255);
  glBindTexture(GL_TEXTURE_2D, wallCatalogue.texture);
  // One bind and one glBegin/glEnd per texture, since a texture can't be rebound inside glBegin;
  // this batching is the baseline the room is compared with.
  glBegin(GL_QUADS);
  DrawTexturedQuad(wallCatalogue.imageWidth, wallCatalogue.imageHeight, 0, 0, W, H, 0, 0, W, H);
  glEnd();
  glColor4ub(255, 255, 255, 255);
  glBindTexture(GL_TEXTURE_2D, f.fractalTexture);
  glBegin(GL_QUADS);
  DrawTexturedQuad(f.textureWidth, f.textureHeight, l.image.x, l.image.y, l.image.w, l.image.h, 0,
                   0, f.renderWidth, f.renderHeight);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, strips.texture);
  glBegin(GL_QUADS);
  for (int k = 0; k < l.visible; ++k)
    DrawTexturedQuad(256, strips.rows, l.strip.x, l.StripTop(k), l.strip.w, l.strip.h, 0, k, 256, 0);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glBegin(GL_QUADS);
  // Ring i of the l.frame one-pixel rings is inset by i. Its sides start a pixel lower and are two
  // pixels shorter, so they meet the top and bottom lines without overlap: with p.h 100, ring 0's
  // sides span p.y + 1 to p.y + 98.
  for (int i = 0; i < l.frame; ++i) {
    const RoomRect& p = l.picture;
    DrawColouredQuad(p.x + i, p.y + i, p.w - 2 * i, 1, 196, 196, 64, 255);
    DrawColouredQuad(p.x + i, p.y + p.h - 1 - i, p.w - 2 * i, 1, 196, 196, 64, 255);
    DrawColouredQuad(p.x + i, p.y + i + 1, 1, p.h - 2 * i - 2, 196, 196, 64, 255);
    DrawColouredQuad(p.x + p.w - 1 - i, p.y + i + 1, 1, p.h - 2 * i - 2, 196, 196, 64, 255);
  }
  DrawColouredQuad(l.strip.x - 4, l.StripTop(0) - 4, l.strip.w + 8, l.strip.h + 8, 255, 255, 255, 255);
  DrawColouredQuad(100, l.strip.y, 2, 400, 255, 0, 0, 255);
  DrawColouredQuad(900, l.strip.y, 2, 400, 255, 0, 0, 255);
  glEnd();
  glFinish();
}
}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (qSDL_Init("Mirabo ", "", 1024, 768, 0, 0, 1000, 0) != 1) {
    std::fprintf(stderr, "no OpenGL context\n");
    return 1;
  }
  const std::string shipped = MIRABO_PROGRAM_FOLDER;
  // The process id keeps concurrent runs from sharing a folder.
  const fs::path temp = fs::temp_directory_path() / ("mirabo_room_bench_" + std::to_string(getpid()));
  fs::create_directories(temp / "Graphics_Mode_Palettes" / "Twenty");
  fs::create_directories(temp / "Data");
  // Category Twenty gets the first 20 files met in Gradients, then Cyclic, as 0.MAP to 19.MAP.
  // Directory order is unspecified, so which palettes come in may vary; fewer are copied if the
  // folders hold fewer.
  int copied = 0;
  for (const auto& category : {"Gradients", "Cyclic"})
    for (const auto& e : fs::directory_iterator(fs::path(shipped) / "Graphics_Mode_Palettes" / category))
      if (copied < 20)
        fs::copy_file(e.path(), temp / "Graphics_Mode_Palettes" / "Twenty" /
                                    (std::to_string(copied++) + ".MAP"));
  fs::copy(fs::path(shipped) / "Walls", temp / "Walls");
  fs::copy_file(fs::path(shipped) / "Data" / "Palette.png", temp / "Data" / "Palette.png");
  // Catalogues and settings now read the temporary copy; paths are appended after the slash.
  programFolder = temp.string() + "/";
  settingsPath = programFolder + "Mirabo.ini";
  {
    FILE* ini = std::fopen(settingsPath.c_str(), "w");
    std::fputs("[GENERAL]\nSTANDARD_PALETTE=Twenty\\0.MAP\n[PALETTE_ROOM]\nSTANDARD_WALL=Brick\n", ini);
    std::fclose(ini);
  }

  Fractal* f = new Fractal;
  theFractal = f;
  f->mode = kRenderMode;
  // 7 and 256 share no factor, so every 256 consecutive pixels use all indices 0 to 255.
  for (size_t i = 0; i < f->iterationBuffer.size(); ++i) f->iterationBuffer[i] = static_cast<int>(i * 7 % 256);
  f->minColourIndex = 0;
  f->maxColourIndex = 255;
  BuildPaletteCatalogue(*f, programFolder, settingsPath);
  BuildWallCatalogue();
  f->renderPass = -1;
  RenderModeStep(*f);
  std::printf("room at %dx%d, wall %s, %zu palettes in the category, %d frames each\n",
              screenWidth, screenHeight,
              wallCatalogue.rows[static_cast<size_t>(wallCatalogue.current)].name.c_str(),
              paletteCatalogue.rows.size(), kFrames);

  // The room itself.
  SetModalDisplayStep(&RoomFrame);
  // Empties the queue so events left from start-up don't reach the room's frames.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  EnterPaletteRoom(*f);
  SetModalDisplayStep(nullptr);

  // The same quads and textures, plainly.
  const CategoryTexture strips = BuildCategoryTexture("Twenty", 0);
  const RoomLayout l = LayOutRoom(screenWidth, screenHeight, screenWidth / 3, screenHeight / 3, 1.0, 20);
  std::vector<double> plainMs;
  for (int i = 0; i < kFrames; ++i) {
    const Clock::time_point a = Clock::now();
    PlainDraw(*f, strips, l);
    plainMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  Report("room frame (draw, event, held keys)", frameMs);
  Report("plain draw of the same quads, one batch", plainMs);
  // A ratio of 3 means a room frame takes as long as three plain draws.
  std::printf("%-44s %7.2f\n", "ratio room / plain (medians)", Median(frameMs) / Median(plainMs));
  GLuint name = strips.texture;
  glDeleteTextures(1, &name);

  // A category change for the largest shipped category.
  Fractal* g = f;
  BuildPaletteCatalogue(*g, shipped, settingsPath);
  std::string largest;
  int largestCount = 0;
  // Visits each category once: PaletteCategoryRange gives the rows of the category starting at r,
  // and r then jumps past its last row. The strict > keeps the earlier of two equal sizes; with
  // rows 0 to 4 in A and 5 to 24 in B, B wins with 20.
  for (size_t r = 0; r < paletteCatalogue.rows.size();) {
    const RowRange range = PaletteCategoryRange(paletteCatalogue.rows[r].category, static_cast<int>(r));
    if (range.last - range.first + 1 > largestCount) {
      largestCount = range.last - range.first + 1;
      largest = paletteCatalogue.rows[r].category;
    }
    r = static_cast<size_t>(range.last + 1);
  }
  int first = 0;
  while (paletteCatalogue.rows[static_cast<size_t>(first)].category != largest) ++first;
  std::vector<double> changeMs;
  // The texture is deleted after its time is taken, so the deletion isn't counted, yet fifty
  // textures don't pile up.
  for (int i = 0; i < 50; ++i) {
    const Clock::time_point a = Clock::now();
    const CategoryTexture t = BuildCategoryTexture(largest, first);
    LoadPaletteFile(*g, paletteCatalogue.rows[static_cast<size_t>(first)].fullPath);
    glFinish();
    changeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    GLuint n = t.texture;
    glDeleteTextures(1, &n);
  }
  char what[128];
  std::snprintf(what, sizeof what, "category change, %s (%d palettes)", largest.c_str(), largestCount);
  Report(what, changeMs);

  // GL resources are released while the context exists; qSDL_Shutdown follows, and the temporary
  // folder goes last.
  ReleaseWallTexture();
  theFractal = nullptr;
  delete f;
  qSDL_Shutdown();
  fs::remove_all(temp);
  return 0;
}
