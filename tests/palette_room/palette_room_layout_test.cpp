// The Palette Room without a window: strip navigation, layout and zoom, the frame's moulding,
// the wall catalogue and the room's settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "palette_room/palette_room_layout.h"
#include "palette_room/wall_catalogue.h"
#include "test_support.h"

namespace {

// ---- strips --------------------------------------------------------------------------------------

enum Key { Down, Up, Home, End, PageDown, PageUp };

// Turns a Key into the matching Strip* call so the table below can name moves as data; each call
// gets the category size n and the number of visible strips v.
StripView Press(Key key, StripView s, int n, int v) {
  switch (key) {
    case Down: return StripDown(s, n, v);
    case Up: return StripUp(s, n, v);
    case Home: return StripHome(s, n, v);
    case End: return StripEnd(s, n, v);
    case PageDown: return StripPageDown(s, n, v);
    case PageUp: return StripPageUp(s, n, v);
  }
  // Reached only for a value outside the enum, and then the view comes back unchanged.
  return s;
}

// One row of the table: a category of n palettes shown on v strips, the view before the key and
// the view the key must give.
struct StripCase {
  int n, v;
  // A StripView is {cursor, scroll}: the cursor counts strips from the top of the screen, and
  // scroll is how far the strips have moved. With n 17 and v 5, End gives {1, 15}: scroll 15 is a
  // multiple of 5, and strip 1 below it is the 17th palette.
  StripView from;
  Key key;
  StripView to;
};

TEST(PaletteRoomStrips, EveryKeyAtBothEndsOfSmallExactAndTallCategories) {
  // Grouped by how n compares with v. In the 3v + 2 group, PageDown from {3, 6} scrolls to 10, the
  // next multiple of 5, and puts the cursor on strip 4. PageUp from {3, 6} goes back to scroll 0,
  // also with the cursor on strip 4.
  const std::vector<StripCase> cases = {
      // One palette: nothing moves.
      {1, 1, {0, 0}, Down, {0, 0}},     {1, 1, {0, 0}, Up, {0, 0}},
      {1, 1, {0, 0}, Home, {0, 0}},     {1, 1, {0, 0}, End, {0, 0}},
      {1, 1, {0, 0}, PageDown, {0, 0}}, {1, 1, {0, 0}, PageUp, {0, 0}},
      // Exactly v palettes: the cursor moves, the strips never scroll.
      {5, 5, {0, 0}, Down, {1, 0}},     {5, 5, {0, 0}, Up, {0, 0}},
      {5, 5, {0, 0}, Home, {0, 0}},     {5, 5, {0, 0}, End, {4, 0}},
      {5, 5, {0, 0}, PageDown, {4, 0}}, {5, 5, {0, 0}, PageUp, {0, 0}},
      {5, 5, {4, 0}, Down, {4, 0}},     {5, 5, {4, 0}, Up, {3, 0}},
      {5, 5, {4, 0}, Home, {0, 0}},     {5, 5, {4, 0}, End, {4, 0}},
      {5, 5, {4, 0}, PageDown, {4, 0}}, {5, 5, {4, 0}, PageUp, {0, 0}},
      // 3v + 2 palettes: Down at the last visible strip scrolls by one, End and the page keys
      // land on multiples of v, nothing wraps.
      {17, 5, {0, 0}, Down, {1, 0}},      {17, 5, {0, 0}, Up, {0, 0}},
      {17, 5, {0, 0}, Home, {0, 0}},      {17, 5, {0, 0}, End, {1, 15}},
      {17, 5, {0, 0}, PageDown, {0, 5}},  {17, 5, {0, 0}, PageUp, {0, 0}},
      {17, 5, {4, 0}, Down, {4, 1}},      {17, 5, {0, 3}, Up, {0, 2}},
      {17, 5, {3, 6}, PageDown, {4, 10}}, {17, 5, {3, 6}, PageUp, {4, 0}},
      {17, 5, {1, 15}, Down, {1, 15}},    {17, 5, {1, 15}, Up, {0, 15}},
      {17, 5, {1, 15}, Home, {0, 0}},     {17, 5, {1, 15}, End, {1, 15}},
      {17, 5, {1, 15}, PageDown, {1, 15}}, {17, 5, {1, 15}, PageUp, {1, 10}},
      {17, 5, {4, 12}, Down, {4, 12}},    {17, 5, {4, 12}, PageUp, {1, 10}},
      // The largest picture leaves one strip: every move scrolls.
      {17, 1, {0, 0}, Down, {0, 1}},      {17, 1, {0, 0}, Up, {0, 0}},
      {17, 1, {0, 0}, End, {0, 16}},      {17, 1, {0, 0}, PageDown, {0, 1}},
      {17, 1, {0, 16}, Down, {0, 16}},    {17, 1, {0, 16}, Up, {0, 15}},
      {17, 1, {0, 16}, PageUp, {0, 15}},  {17, 1, {0, 16}, Home, {0, 0}},
      {17, 1, {0, 16}, PageDown, {0, 16}}, {17, 1, {0, 16}, End, {0, 16}},
  };
  // Besides the exact view, every result must keep the cursor on a visible strip, 0 to v - 1, and
  // must not point past the last palette.
  for (const StripCase& c : cases) {
    const StripView got = Press(c.key, c.from, c.n, c.v);
    EXPECT_EQ(got, c.to) << "n " << c.n << " v " << c.v << " from " << c.from.cursor << "/"
                         << c.from.scroll << " key " << c.key << ": got " << got.cursor << "/"
                         << got.scroll;
    EXPECT_GE(got.cursor, 0);
    EXPECT_LT(got.cursor, c.v);
    EXPECT_LT(got.Position(), c.n);
  }
}

// StripKeepVisible fits a view to a new strip count v and keeps the same palette highlighted.
TEST(PaletteRoomStrips, AFewerStripsLayoutKeepsTheHighlightedOneVisible) {
  // Zooming in from 10 visible strips to 1 with the cursor on the 5th.
  EXPECT_EQ(StripKeepVisible({4, 0}, 17, 1), (StripView{0, 4}));
  // Position 6 on 3 strips: the cursor goes to the last strip, 2, and the scroll becomes 4.
  EXPECT_EQ(StripKeepVisible({4, 2}, 17, 3), (StripView{2, 4}));
  // A palette already visible on 5 strips leaves the view as it is.
  EXPECT_EQ(StripKeepVisible({2, 3}, 17, 5), (StripView{2, 3}));
}

// ---- layout and zoom ---------------------------------------------------------------------------

TEST(PaletteRoomLayout, BaseLayoutAt1024x768) {
  // The arguments are screen width and height, picture width and height, frame width and palette
  // count. 341 x 256 is 1024 / 3 by 768 / 3, the base size that BaseZoom gives.
  const RoomLayout l = LayOutRoom(1024, 768, 341, 256, 1.0, 20);
  EXPECT_TRUE(l.baseSize);
  // The picture starts one pixel right of the screen's middle third, at 342.
  EXPECT_EQ(l.picture.x, 342);
  EXPECT_EQ(l.picture.y, 24);
  EXPECT_EQ(l.frame, 5);
  // With frame width 1.0, 5 rings of moulding: the image starts at 342 + 5 = 347 and is 341 - 2 *
  // 5 = 331 wide.
  EXPECT_EQ(l.image.x, 347);
  EXPECT_EQ(l.image.w, 331);
  EXPECT_EQ(l.lineHeight, 12);
  EXPECT_EQ(l.glyphWidth, 7);
  EXPECT_EQ(l.strip.y, 304);
  EXPECT_EQ(l.strip.w, 992);
  EXPECT_EQ(l.pitch, 44);
  EXPECT_EQ(l.visible, 10);
  EXPECT_EQ(l.picker.x, 763);
  EXPECT_EQ(l.picker.y, 60);
  // The picker's right edge is held 16 pixels in from the screen's right edge.
  EXPECT_EQ(l.picker.x + l.picker.w, 1024 - 16);
  EXPECT_EQ(l.picker.h, 220);
  // The help's 40 columns end left of the picture.
  EXPECT_LE(l.marginX + 40 * l.glyphWidth, l.picture.x);
  // Fewer palettes than fit: only those.
  EXPECT_EQ(LayOutRoom(1024, 768, 341, 256, 1.0, 3).visible, 3);
  // Frame widths 0 and 10.
  EXPECT_EQ(LayOutRoom(1024, 768, 341, 256, 0.0, 3).frame, 0);
  // At 768 lines each unit of frame width gives 5 rings, so 10.0 gives 50 and 0.0 gives none.
  EXPECT_EQ(LayOutRoom(1024, 768, 341, 256, 10.0, 3).frame, 50);
}

// Runs on three screen sizes, one of them 800 x 600, whose thirds round down to 266 x 200.
TEST(PaletteRoomLayout, ZoomReachesTheLargestPictureWithOneStripAndComesBackToTheBase) {
  for (const auto& [W, H] : std::vector<std::pair<int, int>>{{1024, 768}, {1920, 1080}, {800, 600}}) {
    // ZoomIn is called until it returns the size it was given. The 200-step limit turns an endless
    // zoom into a failure instead of a hang.
    RoomZoom z = BaseZoom(W, H);
    int steps = 0;
    for (RoomZoom next = ZoomIn(z, W, H); next.width != z.width || next.height != z.height;
         next = ZoomIn(z, W, H)) {
      z = next;
      ASSERT_LT(++steps, 200);
    }
    // The last size must reach the layout's largest width or largest height and go past neither,
    // with exactly one strip left.
    const RoomLayout largest = LayOutRoom(W, H, z.width, z.height, 1.0, 50);
    EXPECT_TRUE(z.width == largest.largestWidth || z.height == largest.largestHeight)
        << W << "x" << H << " stopped at " << z.width << "x" << z.height;
    EXPECT_LE(z.width, largest.largestWidth);
    EXPECT_LE(z.height, largest.largestHeight);
    EXPECT_EQ(largest.visible, 1) << W << "x" << H;
    EXPECT_FALSE(largest.baseSize);
    // The highlighted strip and its mount stay on the screen.
    EXPECT_LE(largest.strip.y + largest.strip.h + 4, H);

    // Extra ZoomOut calls past the number of zoom-in steps show that zooming out stops at the base
    // size instead of going below it.
    for (int i = 0; i < steps + 5; ++i) z = ZoomOut(z, W, H);
    EXPECT_EQ(z.width, W / 3);
    EXPECT_EQ(z.height, H / 3);
    EXPECT_TRUE(LayOutRoom(W, H, z.width, z.height, 1.0, 50).baseSize);
    // Zooming out at the base size changes nothing.
    const RoomZoom again = ZoomOut(z, W, H);
    EXPECT_EQ(again.width, z.width);
    EXPECT_EQ(again.height, z.height);
  }
}

// ---- frame ---------------------------------------------------------------------------------------

TEST(PaletteRoomFrame, MouldingRisesToTheColourAndFallsTowardsThePicture) {
  // c is one channel of the frame colour, f the number of rings, and rings the value
  // FrameRingChannel gives for each ring from the outside in.
  struct Case {
    int c, f;
    std::vector<int> rings;
  };
  // With colour 196 and 6 rings, the channel rises 69, 132, reaches 196 for the middle rings and
  // falls back to 132 on the ring next to the picture. With 255 and 9 rings it climbs in steps of
  // 42: 128, 170, 212.
  const std::vector<Case> cases = {
      {196, 1, {69}},
      {196, 2, {69, 196}},
      {196, 3, {69, 196, 196}},
      {196, 6, {69, 132, 196, 196, 196, 132}},
      {64, 6, {0, 0, 64, 64, 64, 0}},  // dark parts stop at 0
      {255, 9, {128, 170, 212, 255, 255, 255, 255, 212, 170}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    // Each ring is asked for on its own, by index, the same way the room draws them.
    for (int i = 0; i < c.f; ++i) got.push_back(FrameRingChannel(c.c, i, c.f));
    EXPECT_EQ(got, c.rings) << "colour " << c.c << " width " << c.f;
  }
  // FRAME_WIDTH 10 at 768 lines: 50 rings, the colour itself over the middle third.
  for (int i = 16; i < 33; ++i) EXPECT_EQ(FrameRingChannel(100, i, 50), 100) << i;
  // No ring may go below 0 or above the frame colour.
  for (int i = 0; i < 50; ++i) {
    EXPECT_GE(FrameRingChannel(100, i, 50), 0);
    EXPECT_LE(FrameRingChannel(100, i, 50), 100);
  }
}

// ---- wall catalogue ------------------------------------------------------------------------------

std::vector<std::string> WallNames() {
  // The row names of the global catalogue after the last scan, in catalogue order.
  std::vector<std::string> names;
  for (const WallRow& r : wallCatalogue.rows) names.push_back(r.name);
  return names;
}

TEST(WallCatalogueScan, PlainWallFirstThenFilesByNameWithoutCase) {
  TempDir dir;
  // The names differ in case, and one starts with a digit, so a sort that ignores case is needed
  // to get the expected order.
  dir.write("Walls/b.png", "x");
  dir.write("Walls/A.png", "x");
  dir.write("Walls/0Stone.png", "x");
  dir.write("Walls/Brick.old.png", "x");
  // The name's last bytes are é in UTF-8, so a name with a space, an apostrophe and a non-ASCII
  // character is also listed.
  dir.write("Walls/c d'\xc3\xa9.jpg", "x");
  // The hidden .keep file and the file inside a subfolder are left out of the list. The empty
  // empty.png stays in it: the scan goes by the file, not by its contents.
  dir.write("Walls/.keep", "");
  dir.write("Walls/Folder/inside.png", "x");
  dir.write("Walls/empty.png", "");

  struct Case {
    std::string setting;
    int current;
  };
  // STANDARD_WALL is matched against the names without case. A name that is not found, a name
  // found only in the subfolder, or the plain wall's label all select row 0.
  const std::vector<Case> cases = {
      {"", 0},     {"a", 2},           {"BRICK.OLD", 4}, {"0stone", 1},
      {"Gone", 0}, {"<PLAIN WALL>", 0}, {"inside", 0},   {"c d'\xc3\xa9", 5},
  };
  for (const Case& c : cases) {
    // The settings file is written again and the scan is run again for each case. The list must
    // come out the same every time; only current changes.
    dir.write("Mirabo.ini", "[PALETTE_ROOM]\r\nSTANDARD_WALL=" + c.setting + "\r\n");
    ScanWallCatalogue(dir.path(), dir.file("Mirabo.ini"));
    EXPECT_EQ(WallNames(), (std::vector<std::string>{"<plain wall>", "0Stone", "A", "b",
                                                     "Brick.old", "c d'\xc3\xa9", "empty"}));
    EXPECT_EQ(wallCatalogue.current, c.current) << "STANDARD_WALL=" << c.setting;
  }
  EXPECT_EQ(wallCatalogue.rows[0].path, "");
  // A file's path is the program folder plus Walls/ and the file's full name with its extension,
  // while its name drops the last extension only: Brick.old.png becomes Brick.old.
  EXPECT_EQ(wallCatalogue.rows[2].path, dir.path() + "Walls/A.png");

  // Next and Previous wrap: past the last row comes row 0, and before row 0 comes the last row.
  const int last = static_cast<int>(wallCatalogue.rows.size()) - 1;
  EXPECT_EQ(NextWallRow(last), 0);
  EXPECT_EQ(NextWallRow(0), 1);
  EXPECT_EQ(PreviousWallRow(0), last);
  EXPECT_EQ(PreviousWallRow(1), 0);
}

// With no Walls folder, the catalogue holds only the plain wall, both moves stay on row 0, and a
// STANDARD_WALL that names a file selects row 0.
TEST(WallCatalogueScan, WithoutAWallsFolderOnlyThePlainWall) {
  TempDir dir;
  dir.write("Mirabo.ini", "[PALETTE_ROOM]\r\nSTANDARD_WALL=Brick\r\n");
  ScanWallCatalogue(dir.path(), dir.file("Mirabo.ini"));
  EXPECT_EQ(WallNames(), (std::vector<std::string>{"<plain wall>"}));
  EXPECT_EQ(wallCatalogue.current, 0);
  EXPECT_EQ(NextWallRow(0), 0);
  EXPECT_EQ(PreviousWallRow(0), 0);
}

// ---- settings ------------------------------------------------------------------------------------

TEST(PaletteRoomSettings, ReadValuesAreClampedAndJunkTakesTheDefault) {
  struct Case {
    std::string lines;
    RoomSettings want;
  };
  // Builds the expected settings from the two colours and the frame width.
  auto make = [](int r, int g, int b, int fr, int fg, int fb, double w) {
    RoomSettings s;
    s.bg[0] = r, s.bg[1] = g, s.bg[2] = b;
    s.frameColour[0] = fr, s.frameColour[1] = fg, s.frameColour[2] = fb;
    s.frameWidth = w;
    return s;
  };
  // The first case gives the defaults: tint 32, 32, 32, frame 196, 196, 64, width 1.0. Numbers out
  // of range are clamped: -5 to 0, 300 and 99999999999 to 255, a width of 1e9 to 10. Text that is
  // not a number takes the default: abc, 12abc, an empty value, 7.5 for an integer, wide, nan and
  // inf. A width of -3 becomes 0, and a value followed by a space and a # comment still counts.
  const std::vector<Case> cases = {
      {"", make(32, 32, 32, 196, 196, 64, 1.0)},
      {"BG_COLOR_R=10\r\nBG_COLOR_G=20\r\nBG_COLOR_B=30\r\nFRAME_COLOR_R=40\r\n"
       "FRAME_COLOR_G=50\r\nFRAME_COLOR_B=60\r\nFRAME_WIDTH=2.5\r\n",
       make(10, 20, 30, 40, 50, 60, 2.5)},
      {"BG_COLOR_R=-5\r\nBG_COLOR_G=300\r\nBG_COLOR_B=99999999999\r\nFRAME_WIDTH=1e9\r\n",
       make(0, 255, 255, 196, 196, 64, 10.0)},
      {"BG_COLOR_R=abc\r\nBG_COLOR_G=12abc\r\nBG_COLOR_B=\r\nFRAME_COLOR_R=7.5\r\n"
       "FRAME_WIDTH=wide\r\n",
       make(32, 32, 32, 196, 196, 64, 1.0)},
      {"FRAME_WIDTH=-3\r\nFRAME_COLOR_G=255 # a comment\r\n", make(32, 32, 32, 196, 255, 64, 0.0)},
      {"FRAME_WIDTH=nan\r\n", make(32, 32, 32, 196, 196, 64, 1.0)},
      {"FRAME_WIDTH=inf\r\n", make(32, 32, 32, 196, 196, 64, 1.0)},
  };
  // One folder for all the cases; each case writes over the settings file of the one before.
  TempDir dir;
  for (const Case& c : cases) {
    dir.write("Mirabo.ini", "[PALETTE_ROOM]\r\n" + c.lines);
    const RoomSettings got = ReadRoomSettings(dir.file("Mirabo.ini"));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got.bg[i], c.want.bg[i]) << c.lines;
      EXPECT_EQ(got.frameColour[i], c.want.frameColour[i]) << c.lines;
    }
    EXPECT_EQ(got.frameWidth, c.want.frameWidth) << c.lines;
  }
}

TEST(PaletteRoomSettings, WrittenAsIntegersAndSixteenDecimalsBesideOtherKeys) {
  TempDir dir;
  // The file already holds another section, and a comment after BG_COLOR_R. The write must keep
  // both and must add the keys it does not find.
  dir.write("Mirabo.ini", "[GENERAL]\r\nMAX_FPS=30\r\n[PALETTE_ROOM]\r\nBG_COLOR_R=1 # tint\r\n");
  RoomSettings s;
  s.bg[0] = 200, s.bg[1] = 0, s.bg[2] = 255;
  s.frameColour[0] = 1, s.frameColour[1] = 2, s.frameColour[2] = 3;
  s.frameWidth = 0.075;
  // The write reports success with a non-zero result.
  ASSERT_NE(WriteRoomSettings(s, "Stone_Tiles", dir.file("Mirabo.ini")), 0);
  const std::string text = dir.read("Mirabo.ini");
  // Integers are written without decimals, the width with %.16f-style sixteen decimals, and the
  // wall name as it was given. The comment after BG_COLOR_R is kept behind the new value.
  for (const char* line :
       {"MAX_FPS=30", "BG_COLOR_R=200 # tint", "BG_COLOR_G=0", "BG_COLOR_B=255", "FRAME_COLOR_R=1",
        "FRAME_COLOR_G=2", "FRAME_COLOR_B=3", "FRAME_WIDTH=0.0750000000000000",
        "STANDARD_WALL=Stone_Tiles"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // Reading the written file back gives the same values, so the width's sixteen decimals read back
  // as the same double as the literal 0.075.
  const RoomSettings back = ReadRoomSettings(dir.file("Mirabo.ini"));
  EXPECT_EQ(back.bg[0], 200);
  EXPECT_EQ(back.frameWidth, 0.075);
}

}  // namespace
