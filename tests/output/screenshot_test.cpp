// Screenshots read back from a real OpenGL context (SDL's offscreen driver): a frame whose
// top rows differ from the rest must come out the right way up, as a bitmap and, through the
// converter, as numbered JPEGs.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "tui/screenshot.h"
#include "test_support.h"
#include "widget_harness.h"

namespace {
struct Rgb {
  int r, g, b;
};

Rgb PixelOf(SDL_Surface* s, int x, int y) {
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  const uint8_t* p = static_cast<const uint8_t*>(c->pixels) + y * c->pitch + 4 * x;
  Rgb rgb{p[0], p[1], p[2]};
  SDL_FreeSurface(c);
  return rgb;
}

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

class Screenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(qSDL_Init("Mirabo ", "", 320, 200, 0, 0, 60, 0), 1);
  }
  static void TearDownTestSuite() { qSDL_Shutdown(); }

  void SetUp() override {
    oldFolder = programFolder;
    programFolder = dir.path();
    dir.write("Data/.keep", "");
    f = new Fractal;
    theFractal = f;
    // Render Mode: the top 20 rows red, the rest blue.
    f->SetMode(kRenderMode);
    for (int y = 0; y < f->renderHeight; ++y)
      for (int x = 0; x < f->renderWidth; ++x)
        f->iterationBuffer[static_cast<size_t>(y) * f->renderWidth + x] = y < 20 ? 1 : 2;
    f->palette[1] = PaletteEntry{255, 0, 0, 0};
    f->palette[2] = PaletteEntry{0, 0, 255, 0};
    f->cycleTimer = 0;
    f->renderPass = f->renderPasses;
    BuildFractalTexture(*f);  // as the frame loop leaves it after drawing the picture
  }
  void TearDown() override {
    theFractal = nullptr;
    delete f;
    programFolder = oldFolder;
  }

  TempDir dir;
  std::string oldFolder;
  Fractal* f = nullptr;
};
}  // namespace

TEST_F(Screenshot, TheBitmapIsTheFrameTheRightWayUp) {
  // Whatever the last swap left behind, the frame is drawn again for the read-back.
  qSDL_SwapBuffers();
  ASSERT_TRUE(ReadScreenToBmp(dir.file("shot.bmp")));
  SDL_Surface* s = SDL_LoadBMP(dir.file("shot.bmp").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 320);
  EXPECT_EQ(s->h, 200);
  EXPECT_TRUE(Near(PixelOf(s, 5, 5), {255, 0, 0}, 8));
  EXPECT_TRUE(Near(PixelOf(s, 300, 195), {0, 0, 255}, 8));
  SDL_FreeSurface(s);
}

TEST_F(Screenshot, NumberedJpegsThroughTheConverter) {
  // A silent screenshot shows nothing and needs no console.
  EXPECT_TRUE(TakeScreenshot(true));
  EXPECT_TRUE(TakeScreenshot(true));
  for (const char* name : {"Screenshots/Mirabo_001.jpg", "Screenshots/Mirabo_002.jpg"}) {
    SDL_Surface* s = IMG_Load(dir.file(name).c_str());
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 200);
    EXPECT_TRUE(Near(PixelOf(s, 5, 5), {255, 0, 0}, 24)) << name << ": not the top row on top";
    EXPECT_TRUE(Near(PixelOf(s, 300, 195), {0, 0, 255}, 24)) << name;
    SDL_FreeSurface(s);
  }
  EXPECT_FALSE(dir.exists("Data/Temp.bmp"));
  EXPECT_FALSE(dir.exists("Screenshots/.mirabo-converting.jpg"));
}

TEST_F(Screenshot, AFailingConverterLeavesNothing) {
  dir.write("convert", "#!/bin/sh\nfor a in \"$@\"; do out=$a; done\nprintf part > \"$out\"\nexit 1\n");
  chmod(dir.file("convert").c_str(), 0755);
  EXPECT_FALSE(TakeScreenshot(true)) << "a converter that failed is no screenshot";
  EXPECT_FALSE(dir.exists("Screenshots/Mirabo_001.jpg"));
  EXPECT_FALSE(dir.exists("Screenshots/.mirabo-converting.jpg"));
  EXPECT_FALSE(dir.exists("Data/Temp.bmp"));
}

// The notice after Print Screen closes with any key; a key other than Return, Escape or Space
// then goes on to do what it does (F1 opens the help at once, not at the second press).
TEST_F(Screenshot, TheKeyThatClosesTheNoticeGoesOn) {
  dir.write("convert", "#!/bin/sh\nexit 1\n");  // the error notice, quickly
  chmod(dir.file("convert").c_str(), 0755);
  const struct {
    SDL_Keycode key;
    int passedOn;
  } cases[] = {{SDLK_F1, 1}, {SDLK_F9, 1}, {SDLK_b, 1}, {SDLK_RETURN, 0}, {SDLK_ESCAPE, 0},
               {SDLK_SPACE, 0}};
  for (const auto& c : cases) {
    WidgetHarness h;
    bool shown = false;
    h.OnFrame([&](int) {
      shown = shown || h.Screen().find("Error while saving screenshot") != std::string::npos;
    });
    h.Script().Wait(3).Key(c.key);
    TakeScreenshot(false);
    EXPECT_TRUE(shown) << SDL_GetKeyName(c.key);
    SDL_Event events[16];
    const int n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    int again = 0;
    for (int i = 0; i < n; ++i) again += events[i].key.keysym.sym == c.key;
    EXPECT_EQ(again, c.passedOn) << SDL_GetKeyName(c.key);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_FALSE(h.ranAway());
  }
}
