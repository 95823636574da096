// The console drawn into a real OpenGL context (SDL's offscreen driver) and read back.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_ttf.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/texture_upload.h"
#include "gl_frame.h"
#include "test_support.h"

namespace {

// Sixteen lines of comma-separated red, green and blue, one per palette index, in the text form
// that the palette loader reads.
const char* const kEga =
    "0,0,0\n0,0,170\n0,170,0\n0,170,170\n170,0,0\n170,0,170\n170,85,0\n170,170,170\n"
    "85,85,85\n85,85,255\n85,255,85\n85,255,255\n255,85,85\n255,85,255\n255,255,85\n"
    "255,255,255\n";

// Adds cell-level counting and image export to the framebuffer read back by GlFrame, using the
// pixel colour test it provides.
class Frame : public GlFrame {
 public:
  // How many pixels of cell (cx, cy) have colour c.
  int CountInCell(int cx, int cy, Rgb c) const {
    // Scans the cell's 12 x 15 rectangle (at 80 x 50) from the console origin; cell (1, 1) starts
    // at pixel (44, 24).
    int n = 0;
    for (int y = 0; y < console.cellHeight; ++y)
      for (int x = 0; x < console.cellWidth; ++x)
        n += Is(qConsole_OriginX() + cx * console.cellWidth + x,
                qConsole_OriginY() + cy * console.cellHeight + y, c);
    return n;
  }
  const std::vector<Uint8>& Pixels() const { return pixels_; }
  // The rows top-down, for writing an image file.
  SDL_Surface* ToSurface() const {
    // ABGR8888 stores R, G, B, A in byte order on little-endian machines. The read-back rows are
    // bottom-up, so image row y copies buffer row screenHeight - 1 - y.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, screenWidth, screenHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < screenHeight; ++y)
      std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch,
                  &pixels_[static_cast<size_t>(screenHeight - 1 - y) * screenWidth * 4],
                  static_cast<size_t>(screenWidth) * 4);
    return s;
  }

};

Rgb Colour(int index) {
  // The palette is loaded from EGA.dat at init, so the expected colours follow kEga; alpha is
  // dropped.
  const SDL_Color& c = console.palette[static_cast<size_t>(index)];
  return {c.r, c.g, c.b};
}

class ConsoleRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The offscreen driver gives a real OpenGL context without a display; it must be set before
    // qSDL_Init opens the window.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    folder_ = new TempDir;
    folder_->write("Text_Mode_Palettes/EGA.dat", kEga);
    std::filesystem::create_directories(folder_->file("Data"));
    std::filesystem::copy_file(MIRABO_SOURCE_DIR "/data/Data/ASCII.fon",
                               folder_->file("Data/ASCII.fon"));
    // A file with a plausible first two bytes but no font in it, for the "not a font" failure.
    folder_->write("Data/Broken.fon", "MZ this is no font");
    savedFolder_ = programFolder;
    // The console looks up its palette and fonts relative to programFolder, so the folder is
    // switched before any init.
    programFolder = folder_->path();
    ASSERT_EQ(qSDL_Init("Mirabo console test", "", 1024, 768, 0, 0, 60, 0), 1);
    ASSERT_EQ(screenWidth, 1024);
    ASSERT_EQ(screenHeight, 768);
  }
  static void TearDownTestSuite() {
    // The window and GL context outlive every test in the suite and are closed once here, before
    // the temporary folder is removed.
    qSDL_Shutdown();
    programFolder = savedFolder_;
    delete folder_;
    folder_ = nullptr;
  }
  void TearDown() override {
    qConsole_Shutdown();
    // InitFailures points programFolder at other temporary folders, so each test starts again from
    // the shared one.
    programFolder = folder_->path();
  }

  // Init, then hold the phases still: the timers would flip them while we look.
  static int InitConsole(int method, int columns, int rows) {
    // The last three arguments fill every cell: character 0, foreground 15, background 0.
    const int result = qConsole_Init("Data/ASCII.fon", method, columns, rows, 0, 15, 0);
    // The timers are stopped before the phases are zeroed; in the other order, a timer could flip
    // a phase in between.
    qConsole_StopPointerAndTimers();
    console.blinkPhase = 0;
    console.cursorPhase = 0;
    return result;
  }

  static TempDir* folder_;
  static std::string savedFolder_;
};
TempDir* ConsoleRenderTest::folder_ = nullptr;
std::string ConsoleRenderTest::savedFolder_;

TEST_F(ConsoleRenderTest, InitOf80x50On1024x768) {
  // 1024 / 80 = 12.8 and 768 / 50 = 15.36 give 12 x 15 cells. The fill arguments 7, 2 and 4 land
  // in each cell's character, foreground and background.
  ASSERT_EQ(qConsole_Init("Data/ASCII.fon", 3, 80, 50, 7, 2, 4), 1);
  EXPECT_EQ(console.columns, 80);
  EXPECT_EQ(console.rows, 50);
  EXPECT_EQ(console.cellWidth, 12);
  EXPECT_EQ(console.cellHeight, 15);
  EXPECT_EQ(qConsole_OriginX(), 32);
  EXPECT_EQ(qConsole_OriginY(), 9);
  EXPECT_EQ(console.atlasWidth, 256);
  EXPECT_EQ(console.atlasHeight, 256);
  EXPECT_NE(console.atlasNearest, 0u);
  EXPECT_NE(console.atlasSmooth, 0u);
  // The strikes are 6x12, 8x14, 8x16 ...: the largest that fits 12x15 is 8x14.
  EXPECT_EQ(console.fontFace, 1);
  EXPECT_EQ(console.glyphMaxWidth, 8);
  EXPECT_EQ(console.glyphMaxHeight, 14);
  EXPECT_EQ(console.cells[4000 - 1].character, 7);
  EXPECT_EQ(console.cells[0].foreground, 2);
  EXPECT_EQ(console.cells[0].background, 4);
  EXPECT_EQ(console.cursorGlyph, 95);
  EXPECT_EQ(console.cursorVisible, 0);
  EXPECT_EQ(console.mouseHighlight, 1);
  EXPECT_EQ(console.consoleQuit, 0);
  EXPECT_EQ(console.frameChars.topLeft, 219);
  EXPECT_EQ(console.frameChars.bottomRight, 219);
  EXPECT_EQ(console.frameChars.inverseTitle, 1);
  EXPECT_NE(console.cursorTimer, 0);
  EXPECT_NE(console.blinkTimer, 0);
  // Init puts the mouse on cell (0, 0).
  EXPECT_EQ(qConsole_MouseCell(), (CellPos{0, 0}));

  // Shutdown frees the cells, the atlas textures, the font and the timers, and quits SDL_ttf.
  qConsole_Shutdown();
  EXPECT_TRUE(console.cells.empty());
  EXPECT_EQ(console.atlasNearest, 0u);
  EXPECT_EQ(console.font, nullptr);
  EXPECT_EQ(console.cursorTimer, 0);
  EXPECT_EQ(TTF_WasInit(), 0);
}

TEST_F(ConsoleRenderTest, TimersFlipThePhases) {
  ASSERT_EQ(qConsole_Init("Data/ASCII.fon", 3, 80, 50, 0, 15, 0), 1);
  const int cursor = console.cursorPhase, blink = console.blinkPhase;
  // Long enough for both timers to fire whatever the load: not a timing assertion.
  for (int i = 0; i < 60 && (console.cursorPhase == cursor || console.blinkPhase == blink); ++i)
    SDL_Delay(50);
  EXPECT_NE(console.cursorPhase, cursor);
  EXPECT_NE(console.blinkPhase, blink);
}

TEST_F(ConsoleRenderTest, GridColoursHighlightBlinkAndCursor) {
  ASSERT_EQ(InitConsole(3, 80, 50), 1);
  // Clear takes character, foreground, background and blink, so every cell starts as blank colour
  // 1 background.
  qConsole_Clear(0, 15, 1, 0);
  qConsole_SetClearColor(3);
  qConsole_PutChar(219, 0, 0, 14, 4, 0);
  qConsole_PutChar(219, 79, 49, 2, 4, 0);
  qConsole_PutChar(219, 5, 5, 14, 1, 1);  // blinking
  qConsole_PutChar(0, 10, 10, 13, 1, 0);  // under the mouse
  qConsole_PutChar('A', 3, 3, 15, 0, 0);
  qConsole_PutChar(0, 6, 6, 10, 1, 0);    // the text cursor's cell
  qConsole_SetCursorGlyph(219);
  qConsole_SetCursorPos(6, 6);
  qConsole_ShowCursor(1);
  qConsole_WarpMouse(10, 10);
  SDL_PumpEvents();
  ASSERT_EQ(qConsole_MouseCell(), (CellPos{10, 10}));

  // 12 x 15 = 180 pixels in each cell at 80 x 50.
  const int cellPixels = 12 * 15;
  {
    qConsole_Render(255);
    Frame f;
    // Margins keep the clear colour: 32 columns left and right, 9 rows on top and bottom.
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {31, 400}, {992, 400}, {1023, 767}, {500, 8}, {500, 759}})
      EXPECT_TRUE(f.Is(x, y, Colour(3))) << x << "," << y;
    EXPECT_EQ(f.CountInCell(1, 1, Colour(1)), cellPixels);
    EXPECT_EQ(f.CountInCell(0, 0, Colour(14)), cellPixels) << "a full block shows the foreground";
    EXPECT_TRUE(f.Is(32, 9, Colour(14)));
    EXPECT_TRUE(f.Is(31, 9, Colour(3)));
    EXPECT_TRUE(f.Is(32, 8, Colour(3)));
    EXPECT_EQ(f.CountInCell(79, 49, Colour(2)), cellPixels);
    EXPECT_TRUE(f.Is(991, 758, Colour(2)));
    EXPECT_TRUE(f.Is(992, 758, Colour(3)));
    EXPECT_TRUE(f.Is(991, 759, Colour(3)));
    EXPECT_EQ(f.CountInCell(5, 5, Colour(14)), cellPixels) << "blink phase 0 shows the glyph";
    // The mouse cell: a diamond (4) in colour 12 on the cell's foreground colour.
    const int diamond = f.CountInCell(10, 10, Colour(12));
    const int ground = f.CountInCell(10, 10, Colour(13));
    EXPECT_GT(diamond, 10);
    EXPECT_GT(ground, 40);
    EXPECT_EQ(f.CountInCell(10, 10, Colour(1)), 0);
    // Smooth scaling leaves the strokes of "A" partly covered: count what is not background.
    EXPECT_LT(f.CountInCell(3, 3, Colour(0)), cellPixels - 10);
    EXPECT_GT(f.CountInCell(3, 3, Colour(0)), cellPixels / 2);
    EXPECT_EQ(f.CountInCell(6, 6, Colour(1)), cellPixels) << "cursor phase 0 hides the cursor";
  }
  {
    // The phases are set by hand because the timers were stopped at init.
    console.blinkPhase = 1;
    console.cursorPhase = 1;
    qConsole_SetMouseHighlight(0);
    qConsole_Render(255);
    Frame f;
    EXPECT_EQ(f.CountInCell(5, 5, Colour(1)), cellPixels) << "blink phase 1 hides the glyph";
    EXPECT_EQ(f.CountInCell(0, 0, Colour(14)), cellPixels) << "cells without blink stay";
    EXPECT_EQ(f.CountInCell(6, 6, Colour(10)), cellPixels) << "cursor in the cell's foreground";
    EXPECT_EQ(f.CountInCell(10, 10, Colour(1)), cellPixels) << "no highlight when switched off";
  }
}

TEST_F(ConsoleRenderTest, ColoursOffThePaletteAreMasked) {
  ASSERT_EQ(InitConsole(3, 80, 50), 1);
  qConsole_SetMouseHighlight(0);
  qConsole_Clear(0, 15, 0, 0);
  // Only the low eight bits of the character and the low four of the colours count: 219 + 256
  // draws 219 and 14 + 16 draws 14.
  qConsole_PutChar(219 + 256, 2, 2, 14 + 16, 1, 0);
  qConsole_PutChar(0, 3, 2, 0, -15, 0);  // -15 is 1 in the low four bits
  qConsole_Render(255);
  Frame f;
  EXPECT_EQ(f.CountInCell(2, 2, Colour(14)), 12 * 15);
  EXPECT_EQ(f.CountInCell(3, 2, Colour(1)), 12 * 15);
}

TEST_F(ConsoleRenderTest, EveryResizingMethodFillsTheCells) {
  // Each method gets its own init and shutdown, since the atlas is built for one method at init.
  for (int method = 1; method <= 3; ++method) {
    ASSERT_EQ(InitConsole(method, 80, 50), 1) << "method " << method;
    qConsole_SetMouseHighlight(0);
    qConsole_Clear(0, 15, 1, 0);
    qConsole_PutChar(219, 4, 4, 14, 1, 0);
    qConsole_PutChar(196, 5, 4, 14, 1, 0);  // a horizontal line runs through the whole cell
    qConsole_Render(255);
    Frame f;
    EXPECT_EQ(f.CountInCell(4, 4, Colour(14)), 12 * 15) << "method " << method;
    // Crisp methods draw the line in the foreground; smooth scaling may spread it over two
    // rows at part coverage, but either way it crosses the whole cell.
    int lineRows = 0;
    for (int y = 0; y < 15; ++y) {
      bool full = true;
      for (int x = 0; x < 12; ++x) {
        // Cell (5, 4) starts at x = 32 + 5 * 12 and y = 9 + 4 * 15.
        const int px = 32 + 5 * 12 + x, py = 9 + 4 * 15 + y;
        // For method 3 a row counts as soon as no pixel in it is background; the crisp methods
        // need each pixel in the foreground.
        full = full && (method == 3 ? !f.Is(px, py, Colour(1)) : f.Is(px, py, Colour(14)));
      }
      lineRows += full;
    }
    EXPECT_GE(lineRows, 1) << "method " << method;
    // The cell beside the line must stay background, so the scaled glyphs do not spill over their
    // cells.
    EXPECT_EQ(f.CountInCell(6, 4, Colour(1)), 12 * 15);
    qConsole_Shutdown();
  }
}

TEST_F(ConsoleRenderTest, FacesLargerThanTheCellAreScaledDown) {
  // 320 x 256 cells of 3 x 3 pixels: every strike (6 x 12 and up) is too large.
  ASSERT_EQ(InitConsole(3, 320, 256), 1);
  EXPECT_EQ(console.cellWidth, 3);
  EXPECT_EQ(console.cellHeight, 3);
  EXPECT_EQ(console.fontFace, 0);
  EXPECT_EQ(console.glyphMaxWidth, 6);
  EXPECT_EQ(console.glyphMaxHeight, 12);
  EXPECT_EQ(console.atlasWidth, 64);
  EXPECT_EQ(console.atlasHeight, 64);
  qConsole_SetMouseHighlight(0);
  qConsole_Clear(0, 15, 1, 0);
  qConsole_PutChar(219, 100, 100, 14, 1, 0);
  qConsole_Render(255);
  Frame f;
  // 3 x 3 = 9 pixels per cell.
  EXPECT_EQ(f.CountInCell(100, 100, Colour(14)), 9);
  EXPECT_EQ(f.CountInCell(101, 100, Colour(1)), 9);
}

TEST_F(ConsoleRenderTest, InitFailures) {
  struct Case {
    const char* what;
    const char* font;
    int method, columns, rows;
    int result;
  };
  // -3 marks a grid size that cannot be allocated; -4 marks a font, method or cell size that
  // cannot be used. 2000 columns leave 1024 / 2000 = 0 pixels per cell.
  const std::vector<Case> cases = {
      {"no columns", "Data/ASCII.fon", 3, 0, 50, -3},
      {"negative rows", "Data/ASCII.fon", 3, 80, -5, -3},
      {"2^28 cells", "Data/ASCII.fon", 3, 1 << 14, 1 << 14, -3},
      {"missing font", "Data/Missing.fon", 3, 80, 50, -4},
      {"not a font", "Data/Broken.fon", 3, 80, 50, -4},
      {"unknown resizing method", "Data/ASCII.fon", 4, 80, 50, -4},
      {"cells narrower than a pixel", "Data/ASCII.fon", 3, 2000, 10, -4},
      // FONT_NAME is typed by the user: any letter case finds the file, ".." leaves nothing.
      {"font named in another case", "data/ascii.FON", 3, 80, 50, 1},
      {"font reached through ..", "Data/../Data/ASCII.fon", 3, 80, 50, -4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qConsole_Init(c.font, c.method, c.columns, c.rows, 0, 15, 0), c.result) << c.what;
    qConsole_Shutdown();
  }
  TempDir empty;
  programFolder = empty.path();
  // A folder with no palette fails with -1 before the font is looked at.
  EXPECT_EQ(qConsole_Init("Data/ASCII.fon", 3, 80, 50, 0, 15, 0), -1) << "no EGA.dat";
  // The palette every start loads first, in the letter case another system left it.
  TempDir lower;
  lower.write("text_mode_palettes/ega.DAT", kEga);
  std::filesystem::create_directories(lower.file("Data"));
  std::filesystem::copy_file(folder_->file("Data/ASCII.fon"), lower.file("Data/ASCII.fon"));
  programFolder = lower.path();
  EXPECT_EQ(qConsole_Init("Data/ASCII.fon", 3, 80, 50, 0, 15, 0), 1) << "ega.DAT";
  qConsole_Shutdown();
}

TEST_F(ConsoleRenderTest, ClearColourAndFreeText) {
  ASSERT_EQ(InitConsole(3, 80, 50), 1);
  // A grid of no cells makes the render draw nothing but the clear colour.
  ASSERT_EQ(qConsole_AllocateCells(0, 0, 0, 15, 0), 1);  // nothing but the clear colour
  qConsole_SetClearColor(4);
  // Colours 16 and -1 are off the 16-entry palette, so the clear colour stays 4.
  qConsole_SetClearColor(16);  // off the palette: ignored
  qConsole_SetClearColor(-1);
  qConsole_Render(255);
  // Free text at (100, 100) in 20 x 30 glyphs: blocks cover x 100 to 119 and 140 to 159, with the
  // blank between them.
  qConsole_DrawText("\xdb \xdb", 100, 100, 20, 30, 0, 0, 255, 255, 0);
  qConsole_DrawCaption("\xdb\xdb", 0, 255, 0, 0);
  Frame f;
  EXPECT_TRUE(f.Is(99, 115, Colour(4)));
  EXPECT_TRUE(f.Is(100, 100, Rgb{0, 0, 255}));
  EXPECT_TRUE(f.Is(119, 129, Rgb{0, 0, 255}));
  EXPECT_TRUE(f.Is(130, 115, Colour(4))) << "a blank draws nothing";
  EXPECT_TRUE(f.Is(150, 115, Rgb{0, 0, 255}));
  // The caption: 12 x 30 glyphs, x = 512 - 12 * (2 / 2), y = 384 - 15.
  EXPECT_TRUE(f.Is(500 + 6, 369 + 15, Rgb{0, 255, 0}));
  EXPECT_TRUE(f.Is(512 + 6, 369 + 15, Rgb{0, 255, 0}));
  // Pixel 498 lies left of the caption and shows the clear colour.
  EXPECT_TRUE(f.Is(498, 384, Colour(4)));
}

TEST_F(ConsoleRenderTest, UploadTextureKeepsThePixelsInTheCorner) {
  // 3 x 5 pixels padded to a 4 x 8 texture, rows wider than the pixels (pitch), both orders.
  for (int bgr = 0; bgr <= 1; ++bgr) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, 3, 5, 32, bgr ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 3; ++x)
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
            SDL_MapRGBA(s->format, static_cast<Uint8>(10 * x), static_cast<Uint8>(10 * y), 200, 255);
    // The last argument says the surface is in ARGB order; the two filters are minification and
    // magnification, as the GL_LINEAR read back below shows.
    const unsigned texture = UploadTexture(s, GL_NEAREST, GL_LINEAR, bgr);
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0, filter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    // The texture is padded to the next powers of two, 4 x 8, with the pixels in its top-left
    // corner.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(filter, GL_LINEAR);
    std::vector<Uint8> texels(4 * 8 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    auto texel = [&](int x, int y) { return &texels[static_cast<size_t>(y * 4 + x) * 4]; };
    // Pixel (2, 4) was written as (10 * 2, 10 * 4, 200), in either byte order.
    EXPECT_EQ(texel(2, 4)[0], 20) << "bgr " << bgr;
    EXPECT_EQ(texel(2, 4)[1], 40) << "bgr " << bgr;
    EXPECT_EQ(texel(2, 4)[2], 200) << "bgr " << bgr;
    EXPECT_EQ(texel(1, 3)[0], 10) << "bgr " << bgr;
    glDeleteTextures(1, &texture);
    SDL_FreeSurface(s);
  }
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 24, SDL_PIXELFORMAT_RGB24);
  // One byte is set; the rest of the surface is left as SDL created it.
  static_cast<Uint8*>(rgb->pixels)[0] = 77;
  const unsigned texture = UploadTexture(rgb, GL_NEAREST, GL_NEAREST, 0);
  EXPECT_NE(texture, 0u) << "three-byte pixels are converted first";
  glDeleteTextures(1, &texture);
  SDL_FreeSurface(rgb);
  // With no surface, 0 comes back and no texture name is made.
  EXPECT_EQ(UploadTexture(nullptr, GL_NEAREST, GL_NEAREST, 0), 0u);
}

// Pictures to look at: MIRABO_CONSOLE_SHOTS=<folder> writes the character test pattern with
// each resizing method and on finer grids.
TEST_F(ConsoleRenderTest, Screenshots) {
  const char* out = std::getenv("MIRABO_CONSOLE_SHOTS");
  // The pictures are only written on request, so normal runs skip this test.
  if (!out) GTEST_SKIP() << "set MIRABO_CONSOLE_SHOTS to a folder to write the pictures";
  struct Shot {
    int method, columns, rows;
  };
  for (const Shot s : {Shot{1, 80, 50}, Shot{2, 80, 50}, Shot{3, 80, 50}, Shot{3, 160, 100},
                       Shot{3, 320, 256}, Shot{1, 160, 100}}) {
    ASSERT_EQ(InitConsole(s.method, s.columns, s.rows), 1);
    qConsole_SetMouseHighlight(0);
    qConsole_SetClearColor(8);
    qConsole_DrawCodeTable(15, 14, 1);
    qConsole_DrawColorTest(0, 48);
    // Box-drawing joins and a few lines beside the table.
    if (s.columns >= 160) {
      qConsole_FillRect(196, 90, 45, 120, 45, 11, 0, 0);
      qConsole_Print("\xc9\xcd\xcd\xcd\xcb\xcd\xcd\xcd\xbb", 90, 48, 15, 0, 0);
      qConsole_Print("\xba   \xba   \xba", 90, 49, 15, 0, 0);
      qConsole_Print("\xcc\xcd\xcd\xcd\xce\xcd\xcd\xcd\xb9", 90, 50, 15, 0, 0);
      qConsole_Print("\xc8\xcd\xcd\xcd\xca\xcd\xcd\xcd\xbc", 90, 51, 15, 0, 0);
      qConsole_Print("\xda\xc4\xc2\xc4\xbf \xb0\xb1\xb2\xdb Mirabo", 90, 53, 10, 0, 0);
      qConsole_Print("\xc0\xc4\xc1\xc4\xd9", 90, 54, 10, 0, 0);
      qConsole_DrawLine('*', 90, 60, 150, 80, 12, 0, 0, 1);
    }
    qConsole_Render(255);
    Frame f;
    // The image is flipped to top-down rows before it is written as a PNG.
    SDL_Surface* image = f.ToSurface();
    const std::string name = std::string(out) + "/console_m" + std::to_string(s.method) + "_" +
                             std::to_string(s.columns) + "x" + std::to_string(s.rows) + ".png";
    EXPECT_EQ(IMG_SavePNG(image, name.c_str()), 0) << name;
    SDL_FreeSurface(image);
    qConsole_Shutdown();
  }
}

// ---- idle frames ---------------------------------------------------------------------------

// A grid of every code and colour pair, some cells blinking, the cursor shown and the mouse
// on a cell: everything an idle frame must reproduce.
void FillForIdleFrames() {
  // A fixed seed with this linear congruential step gives the same grid on every run; about one
  // cell in six blinks.
  unsigned seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int y = 0; y < console.rows; ++y)
    for (int x = 0; x < console.columns; ++x)
      qConsole_PutChar(static_cast<int>(next() % 256), x, y, static_cast<int>(next() % 16),
                       static_cast<int>(next() % 16), next() % 6 == 0 ? 1 : 0);
  qConsole_PutChar(219, 4, 4, 14, 1, 1);  // a blinking full block, for the blink case
  qConsole_SetCursorGlyph(219);
  qConsole_SetCursorPos(7, 3);
  qConsole_ShowCursor(1);
  qConsole_SetClearColor(5);
  qConsole_WarpMouse(9, 6);
  SDL_PumpEvents();
}

// One frame of the frame loop: draw, read back what the window would show, swap.
std::vector<Uint8> PresentFrame(ConsoleFrameKind* kind = nullptr) {
  // The kind is read right after the render, and the pixels before the swap, because the back
  // buffer's content after a swap is not defined.
  qConsole_Render(255);
  if (kind) *kind = qConsole_LastFrameKind();
  std::vector<Uint8> pixels = Frame().Pixels();
  qSDL_SwapBuffers();
  return pixels;
}

// The same grid with nothing kept: both passes, as every frame was drawn before.
std::vector<Uint8> FullRedraw() {
  // Invalidation forces both passes. No swap follows, so the result can be compared with the frame
  // just presented.
  qConsole_InvalidateFrameCache();
  qConsole_Render(255);
  EXPECT_EQ(qConsole_LastFrameKind(), ConsoleFrameKind::kDrawn);
  return Frame().Pixels();
}

TEST_F(ConsoleRenderTest, IdleFrameIsACopyOfTheFullRedraw) {
  // 33 x 17 leaves cells and margins that do not divide the screen evenly.
  for (const auto& [columns, rows] : {std::pair{80, 50}, std::pair{320, 256}, std::pair{33, 17}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    ASSERT_EQ(InitConsole(3, columns, rows), 1);
    FillForIdleFrames();
    ConsoleFrameKind kind{};
    // The first frame is drawn, the second keeps it, and from the third on it is copied.
    const std::vector<Uint8> first = PresentFrame(&kind);
    EXPECT_EQ(kind, ConsoleFrameKind::kDrawn);
    const std::vector<Uint8> second = PresentFrame(&kind);
    EXPECT_EQ(kind, ConsoleFrameKind::kKept);
    for (int i = 0; i < 3; ++i) {
      const std::vector<Uint8> idle = PresentFrame(&kind);
      ASSERT_EQ(kind, ConsoleFrameKind::kCopied) << "frame " << i + 3;
      ASSERT_TRUE(idle == first) << "an idle frame differs from the drawn one";
    }
    EXPECT_TRUE(second == first);
    EXPECT_TRUE(FullRedraw() == first);
    qConsole_Shutdown();
  }
}

TEST_F(ConsoleRenderTest, EveryChangeShowsInTheNextFrame) {
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // Each entry changes one input of the frame; the last three change nothing visible but must
  // still force a redraw.
  const std::vector<Change> changes = {
      {"one cell's character", [] { qConsole_SetChar(65, 20, 10); }},
      {"one cell's colours", [] { qConsole_SetColors(0, 0, 3, 12); }},
      {"the blink phase", [] { console.blinkPhase = 1 - console.blinkPhase; }},
      {"the cursor phase", [] { console.cursorPhase = 1 - console.cursorPhase; }},
      {"the cursor's cell", [] { qConsole_SetCursorPos(30, 20); }},
      {"the cursor glyph", [] { qConsole_SetCursorGlyph('#'); }},
      {"the mouse cell",
       [] {
         qConsole_WarpMouse(40, 25);
         SDL_PumpEvents();
       }},
      {"the mouse highlight switched off", [] { qConsole_SetMouseHighlight(0); }},
      {"a text palette colour", [] { console.palette[3] = SDL_Color{1, 2, 3, 255}; }},
      {"the clear colour", [] { qConsole_SetClearColor(2); }},
      {"another frame presented in between",
       [] {
         // A frame shown in between replaces what was on screen, so the kept copy no longer
         // matches what is there.
         glClear(GL_COLOR_BUFFER_BIT);
         qSDL_SwapBuffers();
       }},
      {"the view moved by other drawing code",
       [] {
         glMatrixMode(GL_MODELVIEW);
         // This translation is undone by the glPopMatrix at the end of the loop.
         glTranslatef(3.0f, 2.0f, 0.0f);
       }},
      {"an explicit invalidation", [] { qConsole_InvalidateFrameCache(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ASSERT_EQ(InitConsole(3, 80, 50), 1);
    FillForIdleFrames();
    // Phase 1 shows the cursor, so moving it or changing its glyph alters the image.
    console.cursorPhase = 1;
    glMatrixMode(GL_MODELVIEW);
    // Saved here so the matrix moved by one change does not carry into the next case.
    glPushMatrix();
    PresentFrame();
    PresentFrame();
    ConsoleFrameKind kind{};
    const std::vector<Uint8> before = PresentFrame(&kind);
    // Two frames first, so that the third is a copy and any redraw seen later comes from the
    // change.
    ASSERT_EQ(kind, ConsoleFrameKind::kCopied);

    change.apply();
    const std::vector<Uint8> after = PresentFrame(&kind);
    EXPECT_EQ(kind, ConsoleFrameKind::kDrawn);
    // These two leave the image as it was and only have to force a redraw.
    const bool invisible = std::string(change.what) == "an explicit invalidation" ||
                           std::string(change.what) == "another frame presented in between";
    if (!invisible) {
      EXPECT_FALSE(after == before) << "the change is not on screen";
    }
    // The frame after any change must match a redraw from nothing.
    EXPECT_TRUE(after == FullRedraw()) << "the next frame differs from a full redraw";
    // And the new look is kept and copied in turn.
    PresentFrame();
    const std::vector<Uint8> idle = PresentFrame(&kind);
    EXPECT_EQ(kind, ConsoleFrameKind::kCopied);
    EXPECT_TRUE(idle == after);
    glMatrixMode(GL_MODELVIEW);
    // Restores the matrix saved before the frames, undoing any translation.
    glPopMatrix();
    qConsole_Shutdown();
  }
}

}  // namespace
