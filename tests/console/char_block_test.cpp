// CharBlock: capture and paste against the console, and the file form of the previews.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "console/char_block.h"
#include "console/console.h"
#include "test_support.h"

namespace {

// Each test starts from an 80 by 50 console whose cells all differ, so a capture or paste from the
// wrong place is caught.
class CharBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Arguments are columns, rows, fill character, foreground and background; the fill is
    // overwritten just below.
    ASSERT_EQ(qConsole_AllocateCells(80, 50, 0, 15, 0), 1);
    // Every cell different, so a copy from the wrong place shows.
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 80; ++x)
        console.cells[x + y * 80] = ConsoleCell{(x + y) % 256, x % 16, y % 16, (x + y) % 2};
  }
  // Cells are stored row by row: index x + y * columns.
  static const ConsoleCell& At(int x, int y) { return console.cells[x + y * console.columns]; }
  // Compares the four fields a saved cell carries.
  static bool Same(const ConsoleCell& a, const ConsoleCell& b) {
    return a.character == b.character && a.foreground == b.foreground &&
           a.background == b.background && a.blink == b.blink;
  }
  TempDir dir;
};

// Builds the 16 ASCII characters of a file header: width in 6 digits, height in 6, cell size in 4.
// Header(80, 50, 16) gives "0000800000500016", the header Save writes for the whole grid.
std::string Header(int w, int h, int cell) {
  char text[32];
  std::snprintf(text, sizeof text, "%06i%06i%04i", w, h, cell);
  return text;
}

// Gives count cells of 16 bytes, each four little-endian 32-bit fields equal to value. Cells(2, 1)
// is two cells whose four fields are all 1.
std::string Cells(int count, int value) {
  std::string bytes;
  for (int i = 0; i < count * 4; ++i) bytes += std::string{static_cast<char>(value), 0, 0, 0};
  return bytes;
}

// A zero width, or 2^14 by 2^14 = 2^28 cells, is refused and leaves the block empty; a good
// allocation fills cells with character 0, foreground 15, background 0 and no blink.
TEST_F(CharBlockTest, NewBlockHasNoCellsAndAllocationFollowsTheLimit) {
  CharBlock b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Allocate(0, 5), 0);
  EXPECT_EQ(b.Allocate(1 << 14, 1 << 14), 0);  // exactly 2^28 cells
  EXPECT_TRUE(b.Empty());
  ASSERT_EQ(b.Allocate(3, 2), 1);
  EXPECT_EQ(b.cells.size(), 6u);
  EXPECT_TRUE(Same(b.cells[5], ConsoleCell{0, 15, 0, 0}));
}

// The corners are inclusive: columns 10..14 give width 5 and rows 20..22 height 3. The last two
// arguments are stored as tags unchanged.
TEST_F(CharBlockTest, CaptureCopiesTheRectangleAndKeepsTags) {
  CharBlock b;
  ASSERT_EQ(b.Capture(10, 20, 14, 22, 0, 0, 7, 9), 1);
  EXPECT_EQ(b.width, 5);
  EXPECT_EQ(b.height, 3);
  EXPECT_EQ(b.tag0, 7);
  EXPECT_EQ(b.tag1, 9);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(Same(b.cells[x + y * 5], At(10 + x, 20 + y)));
}

// With an existing 4 by 4 block, the two extra arguments place the copy: the grid's (0,0)..(1,1)
// lands at block (2,1)..(3,2), and the block keeps its size.
TEST_F(CharBlockTest, CaptureIntoAnOffsetOfAnExistingBlock) {
  CharBlock b;
  ASSERT_EQ(b.Allocate(4, 4), 1);
  ASSERT_EQ(b.Capture(0, 0, 1, 1, 2, 1), 1);
  EXPECT_TRUE(Same(b.cells[0], ConsoleCell{0, 15, 0, 0}));  // untouched
  EXPECT_TRUE(Same(b.cells[2 + 1 * 4], At(0, 0)));
  EXPECT_TRUE(Same(b.cells[3 + 2 * 4], At(1, 1)));
}

TEST_F(CharBlockTest, CaptureAndPasteOutsideTheGridAreClipped) {
  CharBlock b;
  // A box hanging over the top-left corner: the cells off the grid are skipped.
  ASSERT_EQ(b.Capture(-2, -1, 1, 0), 1);
  // Width covers the whole box, -2..1, even off the grid; grid cell (0,0) sits at block (2,1).
  EXPECT_EQ(b.width, 4);
  EXPECT_TRUE(Same(b.cells[2 + 1 * 4], At(0, 0)));
  // More than the block extends beyond the last column and row.
  CharBlock screen;
  ASSERT_EQ(screen.CaptureScreen(), 1);
  // Only the block's top-left 2 by 2 corner fits at (78,48): grid (79,49) gets block cell (1,1).
  screen.Paste(78, 48);
  EXPECT_TRUE(Same(At(79, 49), screen.cells[1 + 1 * 80]));
  // Pasting at (-5,-5) skips five columns and rows of the block: grid (0,0) receives block cell
  // (5,5).
  screen.Paste(-5, -5);
  EXPECT_TRUE(Same(At(0, 0), screen.cells[5 + 5 * 80]));
  // A source cell beyond the block pastes nothing past its edge.
  CharBlock small;
  ASSERT_EQ(small.Allocate(2, 2), 1);
  // A default cell lands on (0,0), while (1,0) would need a cell past the block's edge and keeps
  // its pattern.
  small.Paste(0, 0, 1, 1);
  EXPECT_TRUE(Same(At(0, 0), ConsoleCell{0, 15, 0, 0}));
  EXPECT_FALSE(Same(At(1, 0), ConsoleCell{0, 15, 0, 0}));
}

// Snapshot, clear and paste at (0,0) must bring back all 4000 cells.
TEST_F(CharBlockTest, ScreenSnapshotRestoresEverything) {
  CharBlock b;
  ASSERT_EQ(b.CaptureScreen(), 1);
  const std::vector<ConsoleCell> before = console.cells;
  qConsole_Clear('x', 1, 2, 0);
  b.Paste(0, 0);
  for (size_t i = 0; i < before.size(); ++i) ASSERT_TRUE(Same(console.cells[i], before[i])) << i;
}

TEST_F(CharBlockTest, FileOfTheWholeGridHasItsHeaderSizeAndCells) {
  CharBlock b;
  ASSERT_EQ(b.CaptureScreen(), 1);
  b.cells[1] = ConsoleCell{-2, 15, 3, 1};  // stored as the glyph the screen shows: 254
  ASSERT_EQ(b.Save(dir.file("shot.cache")), 1);
  const std::string bytes = dir.read("shot.cache");
  // 80 * 50 cells of 16 bytes is 64000, plus the 16-byte header gives 64016; cell 1 starts at byte
  // 16 + 16 = 32.
  ASSERT_EQ(bytes.size(), 64016u);
  EXPECT_EQ(bytes.substr(0, 16), "0000800000500016");
  // Cell 1, little-endian: character 254, foreground 15, background 3, blink 1.
  EXPECT_EQ(bytes.substr(32, 16), std::string("\xfe\x00\x00\x00\x0f\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00", 16));

  CharBlock loaded;
  // Set to its stored form, so the loaded block can be compared field by field with b.
  b.cells[1] = ConsoleCell{254, 15, 3, 1};
  ASSERT_EQ(b.Save(dir.file("shot.cache")), 1);
  ASSERT_EQ(loaded.Load(dir.file("shot.cache")), 1);
  EXPECT_EQ(loaded.width, 80);
  EXPECT_EQ(loaded.height, 50);
  for (size_t i = 0; i < b.cells.size(); ++i) ASSERT_TRUE(Same(loaded.cells[i], b.cells[i])) << i;
}

// The text view writes whatever its gradient holds (colours above 15, any number as a
// character); the screen shows such a cell through the low bits. What is saved is what is
// shown, so every saved screen loads back.
TEST_F(CharBlockTest, CellsOutsideTheDrawnRangesSaveAsTheyAreShownAndLoadBack) {
  // Taking the low bits: character 300 is stored as 300 mod 256 = 44 and foreground 33 as 33 mod
  // 16 = 1. Background 16 and -16 become 0, and character -1 becomes 255.
  const struct {
    ConsoleCell written, stored;
  } cases[] = {
      {{300, 33, 16, 0}, {44, 1, 0, 0}},
      {{-1, -1, -16, 1}, {255, 15, 0, 1}},
      {{65, 7, 1, 2}, {65, 7, 1, 1}},  // any blink other than 0 blinks
      {{65, 7, 1, -5}, {65, 7, 1, 1}},
      {{219, 15, 15, 0}, {219, 15, 15, 0}},
  };
  CharBlock b;
  ASSERT_EQ(b.Allocate(static_cast<int>(std::size(cases)), 1), 1);
  for (size_t i = 0; i < std::size(cases); ++i) b.cells[i] = cases[i].written;
  ASSERT_EQ(b.Save(dir.file("view.cache")), 1);
  CharBlock loaded;
  ASSERT_EQ(loaded.Load(dir.file("view.cache")), 1);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(Same(loaded.cells[i], cases[i].stored)) << "cell " << i;
}

// An empty block writes no file at all; a path in a missing folder makes Save return 0.
TEST_F(CharBlockTest, SaveRefusesAnEmptyBlockAndAnUnwritablePath) {
  CharBlock empty;
  EXPECT_EQ(empty.Save(dir.file("none.cache")), 0);
  EXPECT_FALSE(dir.exists("none.cache"));
  CharBlock b;
  ASSERT_EQ(b.Allocate(2, 2), 1);
  EXPECT_EQ(b.Save(dir.file("no/such/folder.cache")), 0);
}

// Every damaged file is refused and the block keeps its earlier width and cells, so a failed Load
// loses nothing.
TEST_F(CharBlockTest, LoadRefusesDamagedFilesAndKeepsTheBlock) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // "Size just under the limit" passes the size check (16384 * 16383 is below 2^28) but has only
  // four cells, so it must fail on the missing data.
  const Case cases[] = {
      {"empty file", ""},
      {"short header", "00000200000"},
      {"truncated cells", Header(2, 2, 16) + Cells(3, 1)},
      {"cell size 12", Header(2, 2, 12) + Cells(4, 1)},
      {"zero width", Header(0, 2, 16)},
      {"negative height", "000002-00001" "0016" + Cells(4, 1)},
      {"letters for a size", "abcdefghijkl0016" + Cells(4, 1)},
      {"absurd size", Header(999999, 999999, 16) + Cells(4, 1)},
      {"size just under the limit, no cells", Header(16384, 16383, 16) + Cells(4, 1)},
      {"colour out of the palette", Header(1, 1, 16) + std::string("\x41\0\0\0\x20\0\0\0\0\0\0\0\0\0\0\0", 16)},
      {"character beyond 255", Header(1, 1, 16) + std::string("\x00\x01\0\0\x0f\0\0\0\0\0\0\0\0\0\0\0", 16)},
  };
  for (const Case& c : cases) {
    dir.write("bad.cache", c.bytes);
    CharBlock b;
    ASSERT_EQ(b.Allocate(3, 1), 1);
    b.cells[0].character = 'k';
    EXPECT_EQ(b.Load(dir.file("bad.cache")), 0) << c.name;
    EXPECT_EQ(b.width, 3) << c.name;
    EXPECT_EQ(b.cells[0].character, 'k') << c.name;
  }
  // A file that does not exist is refused too.
  CharBlock missing;
  EXPECT_EQ(missing.Load(dir.file("missing.cache")), 0);
}

// Bytes after the cells the header declares are ignored; Cells(2, 1) makes every field of both
// cells 1.
TEST_F(CharBlockTest, LoadAcceptsBytesAfterTheCells) {
  dir.write("extra.cache", Header(2, 1, 16) + Cells(2, 1) + "trailing");
  CharBlock b;
  ASSERT_EQ(b.Load(dir.file("extra.cache")), 1);
  EXPECT_EQ(b.width, 2);
  EXPECT_TRUE(Same(b.cells[1], ConsoleCell{1, 1, 1, 1}));
}

}  // namespace
