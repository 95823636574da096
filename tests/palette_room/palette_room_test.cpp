// The Palette Room in a real OpenGL context (SDL's offscreen driver), driven by pushed events
// and a scripted input source, its frames read back: wall, picture and frame, the strips, the
// marks, the picker, zoom, and what Escape, Return and a window close leave behind.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "palette/palette_load.h"
#include "palette/palette_catalogue.h"
#include "palette_room/palette_room.h"
#include "palette_room/palette_room_layout.h"
#include "palette_room/wall_catalogue.h"
#include "gl_frame.h"
#include "test_support.h"
#include "console/console.h"
#include "widget_harness.h"

namespace {

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 8) {
  // Passes when each channel is within tolerance of the wanted one; 8 by default, so small
  // differences in the GPU's sampling or blending do not fail a test.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b
                                       << " want " << want.r << "," << want.g << "," << want.b;
}

// Palette k of the fixture: neighbouring entries far apart, so a strip shifted by one texel
// cannot pass for the right one.
Rgb FixtureColour(int k, int j) { return {20 + 40 * k, (j * 97) % 256, (j * 151) % 256}; }

// Writes one line per colour index as three zero-padded numbers, "RRR GGG BBB", each line ending
// in CRLF; 256 lines by default.
std::string PaletteText(int k, int lines = 256) {
  std::string text;
  char line[32];
  for (int j = 0; j < lines; ++j) {
    const Rgb c = FixtureColour(k, j);
    // The values are all in 0..255, so each line fits in the 32-byte buffer.
    std::snprintf(line, sizeof line, "%03i %03i %03i\r\n", c.r, c.g, c.b);
    text += line;
  }
  return text;
}

// A picture file of w x h pixels from a function, written through SDL_image.
void WriteImage(const std::string& path, int w, int h, std::function<Rgb(int, int)> pixel) {
  // Fills a 32-bit surface one pixel at a time and saves it as a PNG.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = pixel(x, y);
      // Rows are found through the surface's pitch, not w * 4. The bytes of each pixel are written
      // red, green, blue, then alpha at 255.
      Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = static_cast<Uint8>(c.r), p[1] = static_cast<Uint8>(c.g), p[2] = static_cast<Uint8>(c.b),
      p[3] = 255;
    }
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << path;
  SDL_FreeSurface(s);
}

// The picker fixture: 4 x 2 blocks of 16 x 16 pixels.
const Rgb kPickerBlocks[8] = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {255, 255, 0},
                              {0, 255, 255}, {255, 0, 255},   {128, 64, 32}, {240, 240, 240}};

// The room reads held keys, held buttons and the mouse position from this object, not from SDL, so
// each test sets the fields directly. There are never any modifiers, and the mouse's console cell
// is always 0, 0.
class ScriptedInput final : public InputState {
 public:
  std::set<SDL_Keycode> keys;
  std::set<int> buttons;
  int x = 0, y = 0;
  bool KeyHeld(SDL_Keycode key) const override { return keys.count(key) != 0; }
  SDL_Keymod Modifiers() const override { return KMOD_NONE; }
  bool ButtonHeld(int button) const override { return buttons.count(button) != 0; }
  void MouseCell(int& c, int& r) const override { c = r = 0; }
  void MousePixel(int& px, int& py) const override { px = x, py = y; }
};

class PaletteRoom : public ::testing::Test {
 protected:
  // The offscreen driver must be chosen before SDL starts. The window is 1024 x 768, the size
  // BaseLayout assumes, and a result of 1 means success.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(qSDL_Init("Mirabo ", "", 1024, 768, 0, 0, 60, 0), 1);
  }
  static void TearDownTestSuite() { qSDL_Shutdown(); }

  // Catalogue rows follow category and file order: a1 is row 0, b1 to b3 are rows 1 to 3, g1 and
  // g2 are rows 4 and 5. Palette k of the fixture has red 20 + 40k, so every strip can be told
  // from every other.
  void SetUp() override {
    // Categories Alpha (1 palette), Beta (3), Gamma (2); palette k is the k-th file in order.
    dir.write("Graphics_Mode_Palettes/Alpha/a1.MAP", PaletteText(0));
    dir.write("Graphics_Mode_Palettes/Beta/b1.MAP", PaletteText(1));
    dir.write("Graphics_Mode_Palettes/Beta/b2.MAP", PaletteText(2));
    dir.write("Graphics_Mode_Palettes/Beta/b3.MAP", PaletteText(3));
    dir.write("Graphics_Mode_Palettes/Gamma/g1.MAP", PaletteText(4));
    dir.write("Graphics_Mode_Palettes/Gamma/g2.MAP", PaletteText(5));
    // Data holds the picker image. Walls also holds files that are not pictures, so wall scanning
    // and loading meet them.
    dir.write("Data/.keep", "");
    // A wall 24 x 12 (no power of two): white on the left, (128, 255, 64) on the right.
    dir.write("Walls/.keep", "");
    dir.write("Walls/notes.txt", "not a picture");
    dir.write("Walls/Empty.png", "");
    WriteImage(dir.file("Walls/Halves.png"), 24, 12,
               [](int x, int) { return x < 12 ? Rgb{255, 255, 255} : Rgb{128, 255, 64}; });
    WriteImage(dir.file("Data/Palette.png"), 64, 32,
               [](int x, int y) { return kPickerBlocks[(y / 16) * 4 + x / 16]; });
    // STANDARD_PALETTE selects b2, row 2, which the assertion below checks.
    settings("[GENERAL]\r\nSTANDARD_PALETTE=Beta\\b2.MAP\r\n");

    programFolder = dir.path();
    settingsPath = dir.file("Mirabo.ini");
    // The room works on the global theFractal, so it is set to this test's fractal and cleared
    // again in TearDown.
    f = new Fractal;
    theFractal = f;
    f->mode = kRenderMode;
    // Left half of the picture at iteration 10, right half at 200, so the picture shows two
    // colours of the current palette.
    for (int y = 0; y < f->renderHeight; ++y)
      for (int x = 0; x < f->renderWidth; ++x)
        f->iterationBuffer[static_cast<size_t>(y) * f->renderWidth + x] = x < f->renderWidth / 2 ? 10 : 200;
    f->minColourIndex = 64;
    f->maxColourIndex = 127;
    ASSERT_TRUE(BuildPaletteCatalogue(*f, dir.path(), settingsPath));
    ASSERT_EQ(paletteCatalogue.current, 2);
    f->renderPass = -1;  // a finished picture, to be coloured
    SetInputState(&input);
    // Pixel 1, 1 lies on the wall and on nothing else, so the mouse has no effect until a test
    // moves it.
    input.x = input.y = 1;  // on the wall, away from everything
  }

  // Resets every global the tests change, so the next test starts with no input source, no strip
  // limit, no wall texture, an empty wall catalogue and no quit flags.
  void TearDown() override {
    SetInputState(nullptr);
    SetStripTextureLimit(0);
    ReleaseWallTexture();
    wallCatalogue = WallCatalogue{};
    theFractal = nullptr;
    delete f;
    quitRequested = 0;
    console.consoleQuit = 0;
  }

  void settings(const std::string& text) { dir.write("Mirabo.ini", text); }
  void scanWalls() {
    ScanWallCatalogue(dir.path(), settingsPath);
    // Loads the texture of the row the scan selected, as the room does on entry.
    LoadWallTexture(wallCatalogue.rows[static_cast<size_t>(wallCatalogue.current)].path);
  }

  // Runs the room: at frame n (from 1) the action of that frame runs after the frame was drawn
  // and before the room reads its event. A key is pressed and released in one action.
  RoomExit Run(std::map<int, std::function<void()>> actions) {
    // At frame n (from 1), the action given for that frame runs after the frame is drawn and
    // before the room reads its events. If no frame is drawn for 400 frames, the harness gives up
    // instead of hanging.
    WidgetHarness h;
    h.maxIdleFrames = 400;
    h.OnFrame([&](int frame) {
      auto it = actions.find(frame);
      if (it != actions.end()) it->second();
    });
    // The room runs until it leaves. ranAway keeps the harness's verdict for tests that check it
    // afterwards.
    const RoomExit exit = EnterPaletteRoom(*f);
    ranAway = h.ranAway();
    return exit;
  }
  // Both events go into the queue at once, so the room sees the press and the release in the same
  // frame.
  static void Key(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  // Only a release is pushed, and that is enough for the room's button actions.
  static void Button(int sdlButton) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(sdlButton);
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  // Negative notches scroll down: Wheel(-1) moves one strip towards the end of the category.
  static void Wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    SDL_PushEvent(&e);
  }

  // The room's layout at its base size with count palettes, for finding pixels and text positions.
  RoomLayout BaseLayout(int count, double frameWidth = 1.0) const {
    return LayOutRoom(1024, 768, 341, 256, frameWidth, count);
  }
  // The pixel of colour index j on visible strip k.
  static int StripX(const RoomLayout& l, int j) { return l.strip.x + (2 * j + 1) * l.strip.w / 512; }
  // The colour index `index` shows in the picture, read from the fractal's palette and counted
  // from the end when the palette is inverted.
  Rgb Shown(int index) const {
    const PaletteEntry& e = f->palette[static_cast<size_t>(f->invertPalette ? 255 - index : index)];
    return {e.red, e.green, e.blue};
  }
  // Every 5th index of the highlighted strip shows the palette as the picture uses it.
  void ExpectHighlightedStripIsThePicturePalette(const GlFrame& frame, const RoomLayout& l,
                                                 int cursor, const char* when) {
    // Checks every 5th index in the middle of the strip's height. Only the first three failures
    // are reported, but all of them are counted.
    int wrong = 0;
    for (int j = 0; j < 256; j += 5) {
      const auto r = Near(frame.At(StripX(l, j), l.StripTop(cursor) + l.strip.h / 2), Shown(j));
      if (!r && ++wrong < 4) ADD_FAILURE() << when << ", index " << j << ": " << r.message();
    }
    EXPECT_EQ(wrong, 0) << when;
  }

  TempDir dir;
  Fractal* f = nullptr;
  ScriptedInput input;
  bool ranAway = false;
};

TEST_F(PaletteRoom, PlainWallInTheTintAndAFixtureWallTiledAndTinted) {
  settings("[GENERAL]\r\nSTANDARD_PALETTE=Beta\\b2.MAP\r\n[PALETTE_ROOM]\r\nBG_COLOR_R=200\r\n"
           "BG_COLOR_G=100\r\nBG_COLOR_B=50\r\n");
  scanWalls();
  ASSERT_EQ(wallCatalogue.current, 0);
  std::vector<Rgb> plain, tiled;
  // Five points near the bottom edge, at x positions chosen to land on both halves of the wall's
  // 24-pixel tiles.
  const std::vector<std::pair<int, int>> points = {{4, 700}, {18, 700}, {28, 710}, {42, 760}, {1012, 740}};
  // Frame 2 reads the plain wall and asks for the next wall. Empty.png holds no picture, so a
  // second press at frame 4 goes on to Halves, and frame 6 reads the result.
  EXPECT_EQ(Run({{2,
                  [&] {
                    GlFrame frame;
                    for (auto [x, y] : points) plain.push_back(frame.At(x, y));
                    Key(SDLK_KP_MULTIPLY);  // the next wall: "Empty" (no image), then Halves
                  }},
                 {4, [&] { Key(SDLK_KP_MULTIPLY); }},
                 {6,
                  [&] {
                    GlFrame frame;
                    for (auto [x, y] : points) tiled.push_back(frame.At(x, y));
                    Key(SDLK_ESCAPE);
                  }}}),
            RoomExit::Cancelled);
  // The plain wall is the tint alone.
  for (const Rgb& c : plain) EXPECT_TRUE(Near(c, {200, 100, 50}));
  // Tiles of 24 pixels from the left edge: x mod 24 below 12 is white.
  ASSERT_EQ(tiled.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const bool white = points[i].first % 24 < 12;
    // The wall is multiplied by the tint: white gives the tint itself, and 128, 255, 64 gives 100,
    // 100, 12. Tiles start at x 0, so x 4, 28 and 1012 are white, and x 18 and 42 fall on the
    // coloured half.
    const Rgb want = white ? Rgb{200, 100, 50} : Rgb{128 * 200 / 255, 100, 64 * 50 / 255};
    EXPECT_TRUE(Near(tiled[i], want)) << "x " << points[i].first;
  }
  // The catalogue keeps the wall chosen in the room.
  EXPECT_EQ(wallCatalogue.rows[static_cast<size_t>(wallCatalogue.current)].name, "Halves");
  // Written back on leaving, with the wall.
  const std::string ini = dir.read("Mirabo.ini");
  // Leaving with Escape still writes the settings and the chosen wall.
  EXPECT_NE(ini.find("STANDARD_WALL=Halves"), std::string::npos) << ini;
  EXPECT_NE(ini.find("BG_COLOR_R=200"), std::string::npos) << ini;
  EXPECT_NE(ini.find("FRAME_WIDTH=1.0000000000000000"), std::string::npos) << ini;
}

TEST_F(PaletteRoom, PictureFrameStripsInOrderAndTheRedMarks) {
  settings("[GENERAL]\r\nSTANDARD_PALETTE=Beta\\b2.MAP\r\n[PALETTE_ROOM]\r\nFRAME_WIDTH=3\r\n"
           "FRAME_COLOR_R=200\r\nFRAME_COLOR_G=150\r\nFRAME_COLOR_B=100\r\n");
  // A palette file gone after start-up gives a black strip, nothing worse.
  std::remove(dir.file("Graphics_Mode_Palettes/Beta/b3.MAP").c_str());
  // With frame width 3 the frame has 15 rings, so the picture's frame takes 15 pixels on each
  // side.
  const RoomLayout l = BaseLayout(3, 3.0);
  ASSERT_EQ(l.frame, 15);
  // Every check is made on the first frame drawn, and Return then leaves with Confirmed.
  EXPECT_EQ(Run({{2,
                  [&] {
                    GlFrame frame;
                    // The picture: left half index 10, right half index 200.
                    EXPECT_TRUE(Near(frame.At(l.image.x + l.image.w / 4, l.image.y + l.image.h / 2),
                                     FixtureColour(2, 10)));
                    EXPECT_TRUE(Near(frame.At(l.image.x + 3 * l.image.w / 4, l.image.y + 5),
                                     FixtureColour(2, 200)));
                    // The frame's rings along the left edge, outside in.
                    for (int i = 0; i < l.frame; ++i) {
                      const Rgb want{FrameRingChannel(200, i, 15), FrameRingChannel(150, i, 15),
                                     FrameRingChannel(100, i, 15)};
                      EXPECT_TRUE(Near(frame.At(l.picture.x + i, l.picture.y + l.picture.h / 2), want))
                          << "ring " << i;
                    }
                    // Strips: b1, b2 (highlighted, with its white mount), b3 black.
                    for (int j : {0, 33, 100, 254}) {
                      EXPECT_TRUE(Near(frame.At(StripX(l, j), l.StripTop(0) + 5), FixtureColour(1, j)))
                          << j;
                      EXPECT_TRUE(Near(frame.At(StripX(l, j), l.StripTop(1) + 5), FixtureColour(2, j)))
                          << j;
                      EXPECT_TRUE(Near(frame.At(StripX(l, j), l.StripTop(2) + 5), {0, 0, 0})) << j;
                    }
                    // Only the highlighted strip has a white mount, two pixels above its top edge;
                    // the strip above it has none.
                    EXPECT_TRUE(Near(frame.At(StripX(l, 100), l.StripTop(1) - 2), {255, 255, 255}));
                    EXPECT_FALSE(Near(frame.At(StripX(l, 100), l.StripTop(0) - 2), {255, 255, 255}));
                    // Red marks at indices 64 and 128, over all three strips.
                    for (int index : {64, 128}) {
                      // A mark's x is the index as a percentage of 256 of the strip's width: index
                      // 64 gives 25 % of 992, so 248 pixels from the strip's left edge.
                      const int x = l.strip.x + static_cast<int>(index / 2.56 * (l.strip.w / 100.0));
                      for (int k = 0; k < 3; ++k)
                        EXPECT_TRUE(Near(frame.At(x, l.StripTop(k) + 3), {255, 0, 0}))
                            << index << " strip " << k;
                    }
                    // Return with b2 still highlighted confirms it.
                    Key(SDLK_RETURN);
                  }}}),
            RoomExit::Confirmed);
}

TEST_F(PaletteRoom, HighlightedStripFollowsCyclingBothWaysAndInversion) {
  const RoomLayout l = BaseLayout(3);
  // The cycle speed is 3 for every cycling step below.
  f->cycleSpeed = 3;
  // The lowest index above the highest means there is nothing to mark, so the red marks cannot
  // cover strip pixels.
  f->minColourIndex = 255;  // no marks over the strip
  f->maxColourIndex = 0;
  // Right is held from frame 2 to frame 7, cycling the picture's palette. The highlighted strip
  // must show the palette as it is now, not the file's colours.
  EXPECT_EQ(Run({{2, [&] { input.keys = {SDLK_RIGHT}; }},
                 {7,
                  [&] {
                    input.keys.clear();
                    ExpectHighlightedStripIsThePicturePalette(GlFrame(), l, 1, "after Right");
                    // Checks that cycling really happened, so the comparison above is not passing
                    // on an unchanged palette.
                    EXPECT_NE(f->palette[0].green, FixtureColour(2, 0).g);
                    Key(SDLK_KP_0);
                  }},
                 {9,
                  [&] {
                    // Keypad 0 inverted the palette, and the highlighted strip must show it
                    // inverted.
                    EXPECT_EQ(f->invertPalette, 1);
                    ExpectHighlightedStripIsThePicturePalette(GlFrame(), l, 1, "inverted");
                    input.keys = {SDLK_LEFT};
                  }},
                 {20,
                  [&] {
                    input.keys.clear();
                    ExpectHighlightedStripIsThePicturePalette(GlFrame(), l, 1, "inverted, Left");
                    // Auto cycling moves it too; a strip left of the picture cycles by click.
                    Key(SDLK_c);
                  }},
                 {25,
                  [&] {
                    Key(SDLK_c);
                    // The right button is held over index 50 of strip 0 until frame 29.
                    input.x = StripX(l, 50);
                    input.y = l.StripTop(0) + 4;
                    input.buttons = {3};
                  }},
                 {29,
                  [&] {
                    input.buttons.clear();
                    ExpectHighlightedStripIsThePicturePalette(GlFrame(), l, 1, "auto and clicks");
                    Key(SDLK_RETURN);
                  }}}),
            RoomExit::Confirmed);
}

// Escape must undo everything done inside the room, even when the palette on entry matches no
// file.
TEST_F(PaletteRoom, EscapeAfterCyclingInvertingCategoryAndSpaceGivesTheColoursOfEntry) {
  // The entry palette is itself cycled and inverted, so no file holds it.
  CyclePalette(*f, 1, 7);
  InvertPalette(*f);
  // The cycling direction and the inversion flag are saved before entry, so the test can check
  // that Escape gives them back.
  f->cycleSpeed = 2;
  const Palette entry = f->palette;
  const int entryInvert = f->invertPalette, entryDirection = f->cycleDirection;
  // Fixes the random palette that Space makes, so the run is the same every time.
  std::srand(5);
  // Cycles, inverts, goes to Gamma (row 4) with Delete, randomises, moves down, then cancels.
  EXPECT_EQ(Run({{2, [&] { input.keys = {SDLK_RIGHT}; }},
                 {5, [&] { input.keys.clear(); Key(SDLK_KP_0); }},
                 {7, [&] { Key(SDLK_DELETE); }},
                 {9, [&] { EXPECT_EQ(paletteCatalogue.current, 4); Key(SDLK_SPACE); }},
                 {11, [&] { Key(SDLK_DOWN); }},
                 {13, [&] { Key(SDLK_ESCAPE); }}}),
            RoomExit::Cancelled);
  EXPECT_FALSE(ranAway);
  // Escape brings back row 2, the inversion flag, the cycling direction, and all 256 entries
  // exactly.
  EXPECT_EQ(paletteCatalogue.current, 2);
  EXPECT_EQ(f->invertPalette, entryInvert);
  EXPECT_EQ(f->cycleDirection, entryDirection);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(f->palette[static_cast<size_t>(i)].red, entry[static_cast<size_t>(i)].red) << i;
    EXPECT_EQ(f->palette[static_cast<size_t>(i)].green, entry[static_cast<size_t>(i)].green) << i;
    EXPECT_EQ(f->palette[static_cast<size_t>(i)].blue, entry[static_cast<size_t>(i)].blue) << i;
  }
  // And the picture was recoloured with them.
  DrawRenderModeAt(*f, 0);
  // The picture after drawing: pixel 10, 10 is on the left half (index 10) and pixel 1000, 700 on
  // the right half (index 200).
  GlFrame frame;
  EXPECT_TRUE(Near(frame.At(10, 10), Shown(10)));
  EXPECT_TRUE(Near(frame.At(1000, 700), Shown(200)));
  // Text input must be off again after the room.
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(PaletteRoom, ReturnKeepsTheHighlightedPaletteAndBackspaceInRenderModeBringsBackTheEntry) {
  const Palette entry = f->palette;
  const size_t historyBefore = paletteCatalogue.history.size();
  // One wheel notch down highlights b3, and Return makes it current.
  EXPECT_EQ(Run({{2, [&] { Wheel(-1); }},  // down one strip: b3
                 {4, [&] { Key(SDLK_RETURN); }}}),
            RoomExit::Confirmed);
  EXPECT_EQ(paletteCatalogue.current, 3);
  ASSERT_EQ(paletteCatalogue.history.size(), historyBefore + 1);
  // Confirming puts the row the room was entered with, 2, at the end of the history, so
  // PaletteBack goes back to it.
  EXPECT_EQ(paletteCatalogue.history.back(), 2);
  EXPECT_EQ(f->palette[33].green, FixtureColour(3, 33).g);
  // PaletteBack restores both the row and the colours the palette had on entry.
  PaletteBack(*f);
  EXPECT_EQ(paletteCatalogue.current, 2);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(f->palette[static_cast<size_t>(i)].green, entry[static_cast<size_t>(i)].green) << i;
}

TEST_F(PaletteRoom, MovesStayInsideTheCategoryAndCategoryKeysWrapTheCatalogue) {
  std::vector<int> seen;
  std::map<int, std::function<void()>> actions;
  // Each action goes to an even frame, 2, 4, …, so every action's events are read before the next
  // action runs.
  const std::vector<std::function<void()>> acts = {
      [] { Key(SDLK_END); },   [] { Key(SDLK_DOWN); },     [] { Key(SDLK_HOME); },
      [] { Key(SDLK_UP); },    [] { Key(SDLK_PAGEDOWN); }, [] { Key(SDLK_PAGEUP); },
      [] { Key(SDLK_INSERT); },  // Alpha, one palette
      [] { Key(SDLK_DOWN); },  [] { Key(SDLK_INSERT); },   // Gamma (wraps)
      [] { Button(SDL_BUTTON_X2); },                       // button 7: next category, Alpha
      [] { Button(SDL_BUTTON_X1); },                       // button 6: previous, Gamma
      [] { Key(SDLK_RETURN); }};
  int frame = 2;
  for (const auto& act : acts) {
    // Writes down the current row before each action. act is captured by value, so each frame's
    // action keeps its own step.
    actions[frame] = [&, act] {
      seen.push_back(paletteCatalogue.current);
      act();
    };
    frame += 2;
  }
  EXPECT_EQ(Run(actions), RoomExit::Confirmed);
  // Before each action: the catalogue's current row (strip moves leave it).
  EXPECT_EQ(seen, (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 0, 0, 4, 0, 4}));
  // Strip moves never change the current row. Insert from Beta goes to Alpha's row 0, and Insert
  // from Alpha wraps to Gamma's row 4. The side buttons go next (Alpha) and back (Gamma), and
  // Return keeps 4.
  EXPECT_EQ(paletteCatalogue.current, 4);
}

TEST_F(PaletteRoom, PickerClicksSetTintAndFrameColourOnlyAtTheBaseSize) {
  const RoomLayout l = BaseLayout(3);
  // Moves the mouse to the centre of block `block` of the 4 x 2 picker image, scaled from the
  // image's 64 x 32 pixels to the picker's rectangle. Block 2, for example, is at 40/64 of the
  // picker's width.
  auto at = [&](int block) {
    input.x = l.picker.x + ((block % 4) * 16 + 8) * l.picker.w / 64;
    input.y = l.picker.y + ((block / 4) * 16 + 8) * l.picker.h / 32;
  };
  // The left button sets the tint, and the right button sets the frame colour.
  EXPECT_EQ(Run({{2, [&] { at(2); input.buttons = {1}; }},   // blue: tint
                 {3, [&] { at(6); input.buttons = {3}; }},   // brown: frame
                 {4,
                  [&] {
                    input.buttons.clear();
                    input.x = input.y = 1;
                  }},
                 {5,
                  [&] {
                    GlFrame frame;
                    // After these clicks the wall shows the blue tint.
                    EXPECT_TRUE(Near(frame.At(1, 700), {0, 0, 255}));
                    // Hovered long enough the picker shows its blocks.
                    at(5);
                  }},
                 {40,
                  [&] {
                    GlFrame frame;
                    // After hovering from frame 5 to frame 40, the picker's blocks are drawn under
                    // the mouse.
                    EXPECT_TRUE(Near(frame.At(input.x, input.y), kPickerBlocks[5]));
                    // Zoomed in two steps: picker gone, its clicks ignored.
                    input.x = 512, input.y = 100;
                    // Q held over the picture for two frames zooms in two steps. At that size the
                    // picker is gone, and the left click on its old place must leave the tint
                    // blue.
                    input.keys = {SDLK_q};
                  }},
                 {42,
                  [&] {
                    input.keys.clear();
                    at(0);
                    input.buttons = {1};
                  }},
                 {44,
                  [&] {
                    input.buttons.clear();
                    GlFrame frame;
                    EXPECT_TRUE(Near(frame.At(input.x, input.y), {0, 0, 255}));  // the wall
                    Key(SDLK_RETURN);
                  }}}),
            RoomExit::Confirmed);
  // The tint and the frame colour from the clicks are written as the room's settings.
  const std::string ini = dir.read("Mirabo.ini");
  for (const char* line : {"BG_COLOR_R=0", "BG_COLOR_G=0", "BG_COLOR_B=255", "FRAME_COLOR_R=128",
                           "FRAME_COLOR_G=64", "FRAME_COLOR_B=32"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
}

TEST_F(PaletteRoom, WithoutPickerImageItsAreaAndClicksDoNothing) {
  // A picker image that cannot be read: its area shows the wall, and a click there does nothing.
  dir.write("Data/Palette.png", "corrupt");
  const RoomLayout l = BaseLayout(3);
  EXPECT_EQ(Run({{2,
                  [&] {
                    input.x = l.picker.x + 20, input.y = l.picker.y + 20;
                    input.buttons = {1};
                  }},
                 {30,
                  [&] {
                    input.buttons.clear();
                    // The wall keeps the default tint, 32, 32, 32.
                    EXPECT_TRUE(Near(GlFrame().At(input.x, input.y), {32, 32, 32}));
                    Key(SDLK_ESCAPE);
                  }}}),
            RoomExit::Cancelled);
  // Escape still writes the settings, with the default tint unchanged.
  EXPECT_NE(dir.read("Mirabo.ini").find("BG_COLOR_R=32"), std::string::npos);
}

TEST_F(PaletteRoom, FrameWidthKeysStayBetweenZeroAndTen) {
  // Keypad + adds 0.075 while the width is below 10: from 9.9 two steps, the second ending
  // a little above 10, and no more.
  settings("[GENERAL]\r\nSTANDARD_PALETTE=Beta\\b2.MAP\r\n[PALETTE_ROOM]\r\nFRAME_WIDTH=9.9\r\n");
  EXPECT_EQ(Run({{2, [&] { input.keys = {SDLK_KP_PLUS}; }},
                 {6, [&] { input.keys.clear(); Key(SDLK_RETURN); }}}),
            RoomExit::Confirmed);
  char expected[64];
  // The expected text is made with the same additions in double, so it matches the room's value
  // exactly, digit for digit.
  std::snprintf(expected, sizeof expected, "FRAME_WIDTH=%.16f", 9.9 + 0.075 + 0.075);
  EXPECT_NE(dir.read("Mirabo.ini").find(expected), std::string::npos) << dir.read("Mirabo.ini");
  settings("[PALETTE_ROOM]\r\nFRAME_WIDTH=0.1\r\n");
  // Keypad - from 0.1 stops at 0.
  EXPECT_EQ(Run({{2, [&] { input.keys = {SDLK_KP_MINUS}; }},
                 {6,
                  [&] {
                    input.keys.clear();
                    // No frame: the picture reaches the picture rectangle's edge.
                    const RoomLayout l = BaseLayout(3, 0.0);
                    // With no frame, the picture's own pixels reach the outer edge of the
                    // picture's rectangle.
                    EXPECT_TRUE(Near(GlFrame().At(l.picture.x, l.picture.y + 5), FixtureColour(2, 10)));
                    Key(SDLK_RETURN);
                  }}}),
            RoomExit::Confirmed);
  EXPECT_NE(dir.read("Mirabo.ini").find("FRAME_WIDTH=0.0000000000000000"), std::string::npos);
}

// Of the held keys and buttons only the first in order acts in a frame: keypad + held with
// the left button over the strips widens the frame and does not cycle the palette.
TEST_F(PaletteRoom, AHeldKeyAndAHeldButtonDoNotBothActInOneFrame) {
  const RoomLayout l = BaseLayout(3);
  Palette before{};
  // Keypad + and the left button over strip 2 are held for the same two frames. The key must act
  // in both frames and the button in neither.
  EXPECT_EQ(Run({{2,
                  [&] {
                    before = f->palette;
                    input.x = l.strip.x + l.strip.w / 2;
                    input.y = l.StripTop(2) + l.strip.h / 2;
                    input.keys = {SDLK_KP_PLUS};
                    input.buttons = {1};
                  }},
                 {4,
                  [&] {
                    input.keys.clear();
                    input.buttons.clear();
                    // Any cycling would have changed these entries.
                    EXPECT_EQ(f->palette[5].green, before[5].green) << "the button cycled too";
                    EXPECT_EQ(f->palette[9].red, before[9].red);
                    Key(SDLK_ESCAPE);
                  }}}),
            RoomExit::Cancelled);
  char expected[64];
  // Two frames with the key held: two steps of 0.075, written as usual on leaving.
  std::snprintf(expected, sizeof expected, "FRAME_WIDTH=%.16f", 1.0 + 0.075 + 0.075);
  EXPECT_NE(dir.read("Mirabo.ini").find(expected), std::string::npos) << dir.read("Mirabo.ini");
}

TEST_F(PaletteRoom, StripTextureFailureShowsTheMessageAndLeavesAsEscapeDoes) {
  // The strip texture may hold only 2 rows, too few for Beta, so the room fails on entry.
  SetStripTextureLimit(2);  // Beta needs 4 rows
  const Palette entry = f->palette;
  CyclePalette(*f, 1, 3);
  const Palette cycled = f->palette;
  // The harness shows the room's message box. Its screen is captured at frame 2, and Return closes
  // the box.
  WidgetHarness h;
  std::string shown;
  h.OnFrame([&](int frame) {
    if (frame == 2) shown = h.Screen();
  });
  h.Script().Wait(2).Key(SDLK_RETURN);  // closes the message box
  EXPECT_EQ(EnterPaletteRoom(*f), RoomExit::TextureFailed);
  EXPECT_FALSE(h.ranAway());
  EXPECT_NE(shown.find("Error while creating"), std::string::npos) << shown;
  EXPECT_EQ(paletteCatalogue.current, 2);
  // The palette keeps the cycling done before entry: the room does not restore it when the texture
  // fails.
  EXPECT_EQ(f->palette[5].green, cycled[5].green);
  EXPECT_NE(f->palette[5].green, entry[5].green);
  EXPECT_FALSE(SDL_IsTextInputActive());
  // The room leaves without writing its settings.
  EXPECT_EQ(dir.read("Mirabo.ini"), "[GENERAL]\r\nSTANDARD_PALETTE=Beta\\b2.MAP\r\n");
}

// A move into a category that does not fit must leave the room as a texture failure, keeping the
// palette and the row.
TEST_F(PaletteRoom, ACategoryThatNoLongerFitsLeavesOnTheWayThroughTheRoom) {
  // Alpha fits in one row, Beta does not: Insert from Alpha's neighbour.
  ASSERT_TRUE(SelectPaletteRow(*f, 0));
  // The limit is set after Alpha is selected, so the room opens (Alpha needs one row) and fails
  // only at Delete's move to Beta.
  SetStripTextureLimit(2);
  const Palette entry = f->palette;
  WidgetHarness h;
  // Delete at frame 2 changes category, and Return closes the message that follows.
  h.Script().Wait(2).Key(SDLK_DELETE).Wait(3).Key(SDLK_RETURN);
  EXPECT_EQ(EnterPaletteRoom(*f), RoomExit::TextureFailed);
  EXPECT_EQ(paletteCatalogue.current, 0);
  EXPECT_EQ(f->palette[9].green, entry[9].green);
}

TEST_F(PaletteRoom, WallFilesThatAreNoUsablePictureLeaveThePlainWall) {
  // Wider than the largest texture (llvmpipe's is 16384).
  WriteImage(dir.file("Walls/Wide.png"), 16385, 1, [](int, int) { return Rgb{200, 200, 200}; });
  // A PNG signature followed by bytes that are no PNG data.
  dir.write("Walls/Broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x01'));
  // The empty name stands for the plain wall, whose path is empty.
  for (const char* name : {"Empty.png", "notes.txt", "Wide.png", "Broken.png", "Missing.png", ""}) {
    const std::string path = *name ? dir.file(std::string("Walls/") + name) : "";
    // Halves is loaded before each case, so the case must also release the texture already there:
    // texture must end at 0.
    ASSERT_TRUE(LoadWallTexture(dir.file("Walls/Halves.png")));
    EXPECT_FALSE(LoadWallTexture(path)) << name;
    EXPECT_EQ(wallCatalogue.texture, 0u) << name;
  }
  ASSERT_TRUE(LoadWallTexture(dir.file("Walls/Halves.png")));
  EXPECT_EQ(wallCatalogue.imageWidth, 24);
  EXPECT_EQ(wallCatalogue.imageHeight, 12);
  // The 24 x 12 image lies in a texture rounded up to the next powers of two, 32 x 16, and the
  // image size is kept apart from the texture size.
  EXPECT_EQ(wallCatalogue.textureWidth, 32);
  EXPECT_EQ(wallCatalogue.textureHeight, 16);
}

TEST_F(PaletteRoom, EmptyCatalogueOnlySaysSo) {
  // With no rows and no current row, the room does not open: it returns NoPalettes and sets the
  // status message.
  paletteCatalogue.rows.clear();
  paletteCatalogue.current = -1;
  EXPECT_EQ(EnterPaletteRoom(*f), RoomExit::NoPalettes);
  EXPECT_EQ(f->statusMessage, kNoPalettesMessage);
}

TEST_F(PaletteRoom, WindowCloseEndsTheProgramAndSurvivesTheQueueBeingEmptied) {
  WidgetHarness h;
  // In the same frame, a key that changes category and a window close are both put in the queue.
  h.OnFrame([](int frame) {
    if (frame != 2) return;
    // The category change empties the event queue, yet the close must still end the room and the
    // program.
    Key(SDLK_DELETE);  // a category change empties the queue behind it
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  EnterPaletteRoom();
  EXPECT_EQ(quitRequested, 1);
  // The room must end within a couple of frames of the close. The settings and the wall are still
  // written.
  EXPECT_LE(h.frames(), 4);
  EXPECT_NE(dir.read("Mirabo.ini").find("STANDARD_WALL="), std::string::npos);
  EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace

TEST_F(PaletteRoom, HelpTitleAndPickerTextsShowAtTheBaseSizeOnly) {
  // Halves is set as the wall, so the title has a wall name.
  settings("[GENERAL]\r\nSTANDARD_PALETTE=Beta\\b2.MAP\r\n[PALETTE_ROOM]\r\nSTANDARD_WALL=Halves\r\n");
  scanWalls();
  const RoomLayout l = BaseLayout(3);
  struct Drawn {
    std::string text;
    int x, y, alpha;
  };
  std::vector<Drawn> drawn;
  // Records every text the console draws, with its position and alpha.
  qConsole_SetDrawTextObserver(
      [&](const std::string& text, int x, int y, int alpha) { drawn.push_back({text, x, y, alpha}); });
  std::vector<Drawn> atBase, zoomed;
  // Frame 2 clears the list, and frame 3 keeps the texts of one base-size frame. Q is then held
  // for two frames, and frame 6 keeps the texts of one frame at the zoomed size.
  const RoomExit exit = Run({{2, [&] { drawn.clear(); }},
                             {3,
                              [&] {
                                atBase = drawn;
                                input.x = 512, input.y = 100;  // on the picture
                                input.keys = {SDLK_q};
                              }},
                             {5,
                              [&] {
                                input.keys.clear();
                                drawn.clear();
                              }},
                             {6,
                              [&] {
                                zoomed = drawn;
                                Key(SDLK_ESCAPE);
                              }}});
  qConsole_SetDrawTextObserver(nullptr);
  EXPECT_EQ(exit, RoomExit::Cancelled);

  // The 19 help lines are compared character for character with what the room draws.
  const char* const help[19] = {
      "Up/Down       Previous/Next Palette",     "Mousewheel    Previous/Next Palette",
      "Page up/down  Scoll page up/down",        "Home/End      First/Last Palette",
      "Insert/Delete Prev/Next Palette Category", "Mouse btn 4/5 Prev/Next Palette Category",
      "Keypad 0      Reverse Palette",           "Space         Randomize Palette",
      "Right/Left    Cycle Palette",             "Keyp. Enter/C Auto Cylce on/off",
      "0-9 / KP 1-9  Set Cylce Speed",           "Keypad / / X  Previous/Next Wall",
      "Keypad -/+    Decrase/Increase Frame Width", "Q/W           Zoom Fractal in/out",
      "Return        Confirm Palette/go back",   "Mouse btn 3   Confirm Palette/go back",
      "ESC           Cancel/go back",            "Left/right-click on fractal to zoom",
      "L/R-click on the palettes to cycle"};
  // The palette bar's label may be drawn too: the room's own texts are found by their place.
  auto find = [&](const std::vector<Drawn>& in, int x, int y) -> const Drawn* {
    for (const Drawn& d : in)
      if (d.x == x && d.y == y) return &d;
    return nullptr;
  };
  // The help lines are one lineHeight apart, starting at the margin, and drawn at alpha 96.
  for (int k = 0; k < 19; ++k) {
    const Drawn* d = find(atBase, l.marginX, l.marginY + k * l.lineHeight);
    ASSERT_NE(d, nullptr) << "help line " << k;
    EXPECT_EQ(d->text, help[k]) << "help line " << k;
    EXPECT_EQ(d->alpha, 96) << "help line " << k;
  }
  const Drawn* title = find(atBase, l.marginX, l.marginY + 20 * l.lineHeight);
  ASSERT_NE(title, nullptr);
  // Category, the palette's place within it out of the category's count, then the wall's name.
  EXPECT_EQ(title->text, "Beta - 2/3 - Wall: Halves");
  EXPECT_EQ(title->alpha, 255);
  // The picker's two lines start at the picker's left edge, on the first two text lines.
  const Drawn* left = find(atBase, l.picker.x, l.marginY);
  const Drawn* right = find(atBase, l.picker.x, l.marginY + l.lineHeight);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->text, "Mouse Left   Select Back Color");
  EXPECT_EQ(right->text, "Mouse Right  Select Frame Color");
  // Exactly 22 texts at the base size.
  EXPECT_EQ(atBase.size(), 22u) << "19 help lines, the title and the picker's two";

  // Zoomed in, none of them.
  for (const Drawn& d : zoomed) ADD_FAILURE() << "drawn while zoomed: " << d.text;
}

TEST_F(PaletteRoom, TheTitleIsCutToFortyCharacters) {
  // A category with a long name and one palette, added after SetUp's catalogue was built, so it is
  // built again below.
  dir.write("Graphics_Mode_Palettes/A_Category_Name_Long_Enough/z.MAP", PaletteText(6));
  settings("[GENERAL]\r\nSTANDARD_PALETTE=A_Category_Name_Long_Enough\\z.MAP\r\n[PALETTE_ROOM]\r\n"
           "STANDARD_WALL=Halves\r\n");
  ASSERT_TRUE(BuildPaletteCatalogue(*f, dir.path(), settingsPath));
  scanWalls();
  const RoomLayout l = BaseLayout(1);
  std::string title;
  // Only the text drawn at the title's place is kept.
  qConsole_SetDrawTextObserver([&](const std::string& text, int x, int y, int) {
    if (x == l.marginX && y == l.marginY + 20 * l.lineHeight) title = text;
  });
  // Escape comes at frame 3, after at least one frame has drawn the title.
  EXPECT_EQ(Run({{3, [&] { Key(SDLK_ESCAPE); }}}), RoomExit::Cancelled);
  qConsole_SetDrawTextObserver(nullptr);
  // "A_Category_Name_Long_Enough - 1/1 - Wall: Halves" cut.
  EXPECT_EQ(title, "A_Category_Name_Long_Enough - 1/1 - Wall");
}
