// The Render Mode picture drawn into a real OpenGL context (SDL's offscreen driver) and read
// back: the buffer through the palette, inversion, cycling, and the palette bar.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "palette/palette_catalogue.h"
#include "gl_frame.h"
#include "test_support.h"
#include "console/console.h"

namespace {

using Frame = GlFrame;

// The context may keep fewer than 8 bits a channel.
::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 8) {
  // Each channel is checked on its own against the wanted value, so with the default tolerance of
  // 8 a got red of 60 passes for a wanted 68, but a difference of 9 in any one channel fails.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  // The message names both colours, so that ExpectPicture can pass it on with the pixel's
  // position.
  return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b
                                       << " want " << want.r << "," << want.g << "," << want.b;
}

// Only red, green and blue are compared; the entry's fourth field plays no part in the picture
// checks.
Rgb Of(const PaletteEntry& e) { return {e.red, e.green, e.blue}; }

class RenderModePicture : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so every test draws into the same context. The offscreen driver
  // is set before qSDL_Init so no window is needed. The sizes are asserted because the pixel
  // positions and the 1024-wide texture the tests expect assume a 1024 x 768 screen.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(qSDL_Init("Mirabo ", "", 1024, 768, 0, 0, 60, 0), 1);
    ASSERT_EQ(screenWidth, 1024);
    ASSERT_EQ(screenHeight, 768);
  }
  // Pairs with SetUpTestSuite and runs once, after the last test.
  static void TearDownTestSuite() { qSDL_Shutdown(); }

  void SetUp() override {
    // A fresh Fractal for each test, so palette, buffer and timer changes made by one test never
    // reach the next.
    f = new Fractal;  // takes the screen size as its render size
    ASSERT_EQ(f->renderWidth, 1024);
    ASSERT_EQ(f->renderHeight, 768);
    ASSERT_NE(f->fractalSurface, nullptr);
    // Indices that change along both axes, so a shifted or flipped picture cannot pass.
    for (int y = 0; y < f->renderHeight; ++y)
      for (int x = 0; x < f->renderWidth; ++x)
        f->iterationBuffer[static_cast<size_t>(y) * f->renderWidth + x] = (x + 3 * y) & 255;
    // Distinct colours, each channel a multiple of 17 so that a 5-bit channel still tells them
    // apart from their neighbours.
    for (int i = 0; i < 256; ++i)
      f->palette[static_cast<size_t>(i)] =
          PaletteEntry{uint8_t((i % 16) * 17), uint8_t((i / 16) * 17), uint8_t(255 - (i % 16) * 17), 0};
    // With the timer at 0, a draw at 100000 ms lies far beyond the 3000 ms after which the bar is
    // gone, so the whole frame shows the picture; tests that want the bar set the timer
    // themselves.
    f->cycleTimer = 0;
    f->renderPass = f->renderPasses;  // a finished picture
  }
  void TearDown() override { delete f; }

  // Every 7th pixel of every 5th row shows the displayed colour of its index.
  void ExpectPicture(const Frame& frame, bool inverted) {
    // Every wrong pixel is counted, but only the first four are reported, so a wholly wrong frame
    // gives a short message.
    int wrong = 0;
    for (int y = 0; y < f->renderHeight; y += 5)
      for (int x = 0; x < f->renderWidth; x += 7) {
        int v = f->iterationBuffer[static_cast<size_t>(y) * f->renderWidth + x];
        // Inverted, index v shows entry 255 - v; index 0 shows entry 255.
        if (inverted) v = 255 - v;
        // The frame is read at the buffer's own x and y, so buffer row 0 must come out as frame
        // row 0 for this to pass.
        const auto result = Near(frame.At(x, y), Of(f->palette[static_cast<size_t>(v)]));
        if (!result && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << result.message();
      }
    EXPECT_EQ(wrong, 0);
  }

  // Created in SetUp and deleted in TearDown; each test uses it only in between.
  Fractal* f = nullptr;
};

TEST_F(RenderModePicture, EveryPixelShowsItsIndexThroughThePalette) {
  BuildFractalTexture(*f);
  ASSERT_NE(f->fractalTexture, 0u);
  EXPECT_EQ(f->textureWidth, 1024);
  // The 768 rows of the picture sit in a texture 1024 high, so the draw must show only the rows
  // the picture fills.
  EXPECT_EQ(f->textureHeight, 1024);
  DrawRenderModeAt(*f, 100000);
  const Frame frame;
  ExpectPicture(frame, false);
  EXPECT_TRUE(Near(frame.At(0, 0), Of(f->palette[0])));
  // Index at the last pixel: (1023 + 3 * 767) & 255 = 3324 & 255 = 252.
  EXPECT_TRUE(Near(frame.At(1023, 767), Of(f->palette[(1023 + 3 * 767) & 255])));
}

// Entries below 128 are red and the rest blue, with entry 0 green and entry 255 yellow, so where
// each half of the bar lies and which end a pixel's index maps to can both be seen.
TEST_F(RenderModePicture, InvertedPaletteShowsIndexZeroWithEntry255AndTheBarReversed) {
  for (int i = 0; i < 256; ++i)
    f->palette[static_cast<size_t>(i)] = i < 128 ? PaletteEntry{255, 0, 0, 0} : PaletteEntry{0, 0, 255, 0};
  f->palette[0] = PaletteEntry{0, 255, 0, 0};
  f->palette[255] = PaletteEntry{255, 255, 0, 0};
  f->invertPalette = 1;
  BuildFractalTexture(*f);
  f->cycleTimer = 50000;
  // 1000 ms after the timer, well within the time the bar is fully shown.
  DrawRenderModeAt(*f, 50000 + 1000);
  const Frame frame;
  // At (76, 60) the index is (76 + 180) & 255 = 0, and row 60 lies below the bar's 32 rows, so
  // inversion must show entry 255 there.
  EXPECT_TRUE(Near(frame.At(76, 60), Of(f->palette[255]))) << "index 0 below the bar";
  // The bar is 768 / 24 = 32 rows; left half shows entries 255 down to 128, right half 127 to 0.
  EXPECT_TRUE(Near(frame.At(100, 10), Rgb{0, 0, 255}));
  EXPECT_TRUE(Near(frame.At(900, 10), Rgb{255, 0, 0}));
  f->invertPalette = 0;
  // The texture is built again after the switch so that the second draw reflects the plain order.
  BuildFractalTexture(*f);
  DrawRenderModeAt(*f, 50000 + 1000);
  const Frame plain;
  EXPECT_TRUE(Near(plain.At(100, 10), Rgb{255, 0, 0}));
  EXPECT_TRUE(Near(plain.At(900, 10), Rgb{0, 0, 255}));
}

TEST_F(RenderModePicture, CyclingRecoloursFromTheStoredIndicesInPlace) {
  BuildFractalTexture(*f);
  const unsigned texture = f->fractalTexture;
  // A copy taken before cycling, since the checks below compare against entries as they were.
  const Palette original = f->palette;

  // One step forward leaves entry i holding the old entry i - 1, with entry 0 taking the old 255,
  // as the checks at (5, 0) and (0, 0) show; renderPass -1 marks the picture for recolouring.
  CyclePalette(*f, 1, 1);
  EXPECT_EQ(f->renderPass, -1);
  BuildFractalTexture(*f);
  EXPECT_EQ(f->fractalTexture, texture) << "a cycling step updates the texture it has";
  DrawRenderModeAt(*f, 0);
  {
    const Frame frame;
    // The same stored indices are checked against the cycled palette, so only the colours move,
    // not the picture.
    ExpectPicture(frame, false);
    EXPECT_TRUE(Near(frame.At(5, 0), Of(original[4])));
    EXPECT_TRUE(Near(frame.At(0, 0), Of(original[255])));
  }

  // One step the other way restores the original entries.
  CyclePalette(*f, 0, 1);
  BuildFractalTexture(*f);
  DrawRenderModeAt(*f, 0);
  const Frame back;
  EXPECT_TRUE(Near(back.At(5, 0), Of(original[5])));
  EXPECT_TRUE(Near(back.At(0, 0), Of(original[0])));
}

TEST_F(RenderModePicture, BarOpacityFollowsTheTimeSinceTheChange) {
  // Black picture, white palette bar: the bar's grey level is its opacity.
  for (auto& e : f->palette) e = PaletteEntry{255, 255, 255, 0};
  std::fill(f->iterationBuffer.begin(), f->iterationBuffer.end(), 7);
  f->palette[7] = PaletteEntry{0, 0, 0, 0};
  // A least index above the greatest means no range mark, so nothing but the bar's grey is drawn
  // in row 10.
  f->minColourIndex = 255;
  f->maxColourIndex = 0;
  BuildFractalTexture(*f);
  struct {
    uint32_t elapsed;
    int grey;
  } cases[] = {{1000, 255}, {2500, 127}, {3001, 0}};
  for (const auto& c : cases) {
    f->cycleTimer = 70000;
    DrawRenderModeAt(*f, 70000 + c.elapsed);
    const Frame frame;
    EXPECT_TRUE(Near(frame.At(512, 10), Rgb{c.grey, c.grey, c.grey})) << c.elapsed << " ms";
    EXPECT_TRUE(Near(frame.At(512, 40), Rgb{0, 0, 0})) << "below the bar, " << c.elapsed << " ms";
  }
}

// With 1024 columns for 256 entries, each index spans 4 columns, so indices 64 to 127 mark columns
// 256 to 511.
TEST_F(RenderModePicture, RangeMarkUnderlinesTheIndicesInUse) {
  for (auto& e : f->palette) e = PaletteEntry{0, 0, 0, 0};
  f->minColourIndex = 64;
  f->maxColourIndex = 127;
  BuildFractalTexture(*f);
  f->cycleTimer = 90000;
  DrawRenderModeAt(*f, 90000 + 500);
  const Frame frame;
  // The mark lies on the last row of the 32-row bar.
  const int line = 768 / 24 - 1;
  for (int x : {256, 300, 511}) EXPECT_TRUE(Near(frame.At(x, line), Rgb{255, 255, 255})) << x;
  for (int x : {0, 255, 512, 1023}) EXPECT_TRUE(Near(frame.At(x, line), Rgb{0, 0, 0})) << x;
  EXPECT_TRUE(Near(frame.At(300, line - 1), Rgb{0, 0, 0})) << "one pixel high";
  EXPECT_TRUE(Near(frame.At(300, line + 1), Rgb{0, 0, 0}));
}

// The least index above the greatest stands for no computed pixel, so row 31 must stay black along
// its whole length.
TEST_F(RenderModePicture, NoRangeMarkBeforeAnyPixelWasComputed) {
  for (auto& e : f->palette) e = PaletteEntry{0, 0, 0, 0};
  f->minColourIndex = 255;
  f->maxColourIndex = 0;
  BuildFractalTexture(*f);
  f->cycleTimer = 90000;
  DrawRenderModeAt(*f, 90000 + 500);
  const Frame frame;
  for (int x = 0; x < 1024; x += 16) ASSERT_TRUE(Near(frame.At(x, 31), Rgb{0, 0, 0})) << x;
}

TEST_F(RenderModePicture, StepRecoloursOnceAndThenIdles) {
  f->renderPasses = 1;
  // renderPass -1 marks a recolour as pending for a picture of one pass.
  f->renderPass = -1;
  EXPECT_EQ(RenderModeStep(*f), 1);
  EXPECT_EQ(f->renderPass, 1);
  const unsigned texture = f->fractalTexture;
  EXPECT_NE(texture, 0u);
  // The second step finds renderPass already at renderPasses and leaves the texture as it is.
  EXPECT_EQ(RenderModeStep(*f), 0) << "nothing changed, nothing to redo";
  EXPECT_EQ(f->fractalTexture, texture);
}

TEST_F(RenderModePicture, LabelNamesThePaletteInTheBandUnderTheBar) {
  // The console needs the palette file and the font under programFolder, so both are placed in a
  // temporary folder, and programFolder is pointed there for this test only.
  TempDir dir;
  std::string ega;
  for (int i = 0; i < 16; ++i) ega += "255,255,255\n";  // the atlas is inked in colour 15
  dir.write("Text_Mode_Palettes/EGA.dat", ega);
  std::filesystem::create_directories(dir.file("Data"));
  std::filesystem::copy_file(MIRABO_SOURCE_DIR "/data/Data/ASCII.fon", dir.file("Data/ASCII.fon"));
  const std::string saved = programFolder;
  programFolder = dir.path();
  ASSERT_EQ(qConsole_Init("Data/ASCII.fon", 3, 80, 50, 0, 15, 0), 1);
  qConsole_StopPointerAndTimers();
  paletteCatalogue = PaletteCatalogue{};
  // A single row, so the label shows position 1 of 1 in the group.
  paletteCatalogue.rows.push_back(PaletteRow{"FireEmbers", "Fire", "Embers.MAP", "Embers", ""});
  paletteCatalogue.current = 0;

  for (auto& e : f->palette) e = PaletteEntry{0, 0, 0, 0};
  BuildFractalTexture(*f);
  // 768 / 24 = 32: the band runs from row 32 for 768 / 48 = 16 rows, text from row 34.
  auto litInBand = [&](const Frame& frame, int x0, int x1) {
    int lit = 0;
    for (int y = 34; y < 46; ++y)
      for (int x = x0; x < x1; ++x) lit += frame.At(x, y).r > 64;
    return lit;
  };
  f->cycleTimer = 10000;
  DrawRenderModeAt(*f, 10000 + 100);
  const Frame shown;
  const std::string label = PaletteBarLabel();
  EXPECT_EQ(label, "Fire 1/1 - Embers");
  // 16 / 1.125 is 14.2, so each glyph takes 14 pixels; the 17 characters of the label end at 4 +
  // 14 * 17 = 242.
  const int glyphWidth = static_cast<int>(16 / 1.125);
  const int textEnd = 4 + glyphWidth * static_cast<int>(label.size());
  EXPECT_GT(litInBand(shown, 4, textEnd), 50) << "the text is there";
  EXPECT_EQ(litInBand(shown, textEnd + 4, 1024), 0) << "nothing after it";
  // 3001 ms is past the bar's fade-out, so the label must go with it.
  DrawRenderModeAt(*f, 10000 + 3001);
  const Frame hidden;
  EXPECT_EQ(litInBand(hidden, 0, 1024), 0) << "gone with the bar";

  // The console, the catalogue and programFolder are global, so they are restored for the tests
  // that follow.
  qConsole_Shutdown();
  paletteCatalogue = PaletteCatalogue{};
  programFolder = saved;
}

}  // namespace
