// The console's cells, its text palette file and its test patterns, without any drawing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/texture_upload.h"
#include "test_support.h"

namespace {

using CellSet = std::set<std::pair<int, int>>;

// Each test gets a fresh 80 by 50 grid: character 0, foreground 15, background 0.
class ConsoleGridTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qConsole_AllocateCells(80, 50, 0, 15, 0), 1); }
  void TearDown() override { qConsole_AllocateCells(0, 0, 0, 15, 0); }
  // Row-major index, widened to size_t before indexing.
  static const ConsoleCell& At(int x, int y) {
    return console.cells[static_cast<size_t>(x + y * console.columns)];
  }
  // Every cell holding the given character.
  static CellSet CellsWith(int character) {
    CellSet found;
    for (int y = 0; y < console.rows; ++y)
      for (int x = 0; x < console.columns; ++x)
        if (At(x, y).character == character) found.insert({x, y});
    return found;
  }
  // Reads length characters rightwards from (x,y) as text, so a drawn number such as "065"
  // compares as a string.
  static std::string RowText(int x, int y, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(At(x + i, y).character);
    return text;
  }
};

// A failed allocation, too large or with a negative size, must leave both the column count and the
// cells as they were.
TEST_F(ConsoleGridTest, FreshGridAndAllocationLimits) {
  EXPECT_EQ(console.cells.size(), 80u * 50u);
  const ConsoleCell& c = At(79, 49);
  EXPECT_EQ(c.character, 0);
  EXPECT_EQ(c.foreground, 15);
  EXPECT_EQ(c.background, 0);
  EXPECT_EQ(c.blink, 0);
  // 2^28 cells or more count as an allocation failure and leave the grid as it was.
  EXPECT_EQ(qConsole_AllocateCells(1 << 14, 1 << 14, 0, 15, 0), 0);
  EXPECT_EQ(qConsole_AllocateCells(-1, 5, 0, 15, 0), 0);
  EXPECT_EQ(console.columns, 80);
  EXPECT_EQ(console.cells.size(), 80u * 50u);
}

TEST_F(ConsoleGridTest, PutCharWithKeptColours) {
  // PutChar takes character, x, y, foreground, background and blink; -1 for a colour keeps the
  // cell's current one.
  qConsole_PutChar('A', 3, 4, 2, 5, 1);
  qConsole_PutChar('B', 3, 4, -1, -1, 0);
  EXPECT_EQ(At(3, 4).character, 'B');
  EXPECT_EQ(At(3, 4).foreground, 2);
  EXPECT_EQ(At(3, 4).background, 5);
  EXPECT_EQ(At(3, 4).blink, 0);  // blink is always written
  qConsole_PutChar('C', 3, 4, 9, -1, 1);
  EXPECT_EQ(At(3, 4).foreground, 9);
  EXPECT_EQ(At(3, 4).background, 5);
  EXPECT_EQ(At(3, 4).blink, 1);

  // -1 again keeps the foreground, so it stays 9 from the last PutChar.
  qConsole_SetColors(3, 4, -1, 7);
  EXPECT_EQ(qConsole_GetForeground(3, 4), 9);
  EXPECT_EQ(qConsole_GetBackground(3, 4), 7);
  // SetChar changes only the character; colours and blink stay.
  qConsole_SetChar('D', 3, 4);
  EXPECT_EQ(At(3, 4).character, 'D');
  EXPECT_EQ(At(3, 4).blink, 1);
}

// Each coordinate is checked on its own, not just the flat index: (80,0) would fall on (0,1) if
// only x + y * 80 were bounded. (80,49) would index one past the end.
TEST_F(ConsoleGridTest, OffGridWritesChangeNothing) {
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {80, 0}, {0, -1}, {0, 50}, {80, 49}}) {
    qConsole_PutCharClipped('X', x, y, 1, 2, 1);
    qConsole_SetChar('X', x, y);
    qConsole_SetColors(x, y, 1, 2);
    qConsole_Print("XYZ", x, y, 1, 2, 0);
    // On the grid the foreground is 15, so 0 here is the off-grid answer.
    EXPECT_EQ(qConsole_GetForeground(x, y), 0);
  }
  qConsole_FillRow('X', 5, 78, 10, 1, 2, 0);  // two cells fit, three would spill into row 11
  // The rectangle from (-2,-2) to (1,1) is clipped to the four cells (0,0)..(1,1).
  qConsole_FillRect('X', -2, -2, 1, 1, 1, 2, 0);
  EXPECT_EQ(CellsWith('X'), (CellSet{{78, 10}, {79, 10}, {0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(At(0, 11).character, 0);
}

// Print writes along one row from x and drops whatever passes column 79.
TEST_F(ConsoleGridTest, PrintIsCutAtTheRightEdge) {
  struct Case {
    int x;
    std::string text;
    std::string expected;  // what lands from x on
  };
  const std::vector<Case> cases = {
      {0, "Hello", "Hello"},
      {77, "0123456789", "012"},
      {79, "ab", "a"},
      {80, "0123456789", ""},
      {10, "", ""},
  };
  for (const Case& c : cases) {
    // The grid is cleared to character 0 first, so the count of non-zero characters is exactly
    // what Print wrote, wherever it landed.
    qConsole_Clear(0, 15, 0, 0);
    qConsole_Print(c.text, c.x, 7, 3, 4, 1);
    int written = 0;
    for (const ConsoleCell& cell : console.cells) written += cell.character != 0;
    EXPECT_EQ(written, static_cast<int>(c.expected.size())) << "x=" << c.x << " " << c.text;
    if (!c.expected.empty()) {
      EXPECT_EQ(RowText(c.x, 7, static_cast<int>(c.expected.size())), c.expected);
      EXPECT_EQ(At(c.x, 7).foreground, 3);
      EXPECT_EQ(At(c.x, 7).background, 4);
      EXPECT_EQ(At(c.x, 7).blink, 1);
    }
    // The existing message notes no wrapping; an empty string and x = 80 must write nothing.
    EXPECT_EQ(At(0, 8).character, 0) << "nothing wraps into the next row";
  }
  // Bytes above 127 are character codes, not negative numbers.
  qConsole_Print("\xdb\xc4", 0, 0, 1, 2, 0);
  EXPECT_EQ(At(0, 0).character, 219);
  EXPECT_EQ(At(1, 0).character, 196);
}

TEST_F(ConsoleGridTest, RowsRectsAndClear) {
  // Inclusive corners (2,3)..(4,5): a 3 by 3 block with blink set.
  qConsole_FillRect('#', 2, 3, 4, 5, 6, 7, 1);
  CellSet expected;
  for (int y = 3; y <= 5; ++y)
    for (int x = 2; x <= 4; ++x) expected.insert({x, y});
  EXPECT_EQ(CellsWith('#'), expected);
  EXPECT_EQ(At(4, 5).blink, 1);

  // Only the colours change: (3,3) and (4,3) are recoloured and keep '#', while (2,3) keeps
  // foreground 6.
  qConsole_ColorRow(8, 9, 2, 3, 3);
  EXPECT_EQ(At(3, 3).character, '#');
  EXPECT_EQ(At(3, 3).foreground, 8);
  EXPECT_EQ(At(4, 3).background, 9);
  EXPECT_EQ(At(2, 3).foreground, 6);

  // Clear fills every cell with the character and colours given.
  qConsole_Clear('.', 1, 2, 0);
  EXPECT_EQ(CellsWith('.').size(), 80u * 50u);
  EXPECT_EQ(At(79, 49).background, 2);
}

// Bresenham with both ends drawn; a tie moves the minor axis only when the major axis runs
// forward, so each line and its reverse cover the same cells.
TEST_F(ConsoleGridTest, DrawLineCells) {
  // Slope 0.4 from (0,0): exact y at x = 1..4 is 0.4, 0.8, 1.2, 1.6, which round to 0, 1, 1, 2.
  // For (10,10)-(14,12), x = 11 gives a tie at 10.5; the forward run moves y to 11. For
  // (20,20)-(16,18), x = 19 ties at 19.5 and y stays 20, because x runs backward. Each reversed
  // case expects the same set.
  struct Case {
    int x0, y0, x1, y1;
    CellSet cells;
  };
  const std::vector<Case> cases = {
      {5, 5, 5, 5, {{5, 5}}},
      {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {4, 6, 4, 2, {{4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}}},
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {4, 1, 1, 4, {{4, 1}, {3, 2}, {2, 3}, {1, 4}}},
      // slope 0.4: no ties, y rounds to nearest
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      // exact ties at every other step
      {10, 10, 14, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
      {14, 12, 10, 10, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
      {10, 10, 12, 14, {{10, 10}, {11, 11}, {11, 12}, {12, 13}, {12, 14}}},
      {12, 14, 10, 10, {{10, 10}, {11, 11}, {11, 12}, {12, 13}, {12, 14}}},
      {20, 20, 16, 18, {{20, 20}, {19, 20}, {18, 19}, {17, 19}, {16, 18}}},
  };
  for (const Case& c : cases) {
    qConsole_Clear(0, 15, 0, 0);
    qConsole_DrawLine('*', c.x0, c.y0, c.x1, c.y1, 3, 4, 0, 0);
    EXPECT_EQ(CellsWith('*'), c.cells)
        << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
  }
  EXPECT_EQ(At(20, 20).foreground, 3);
}

// From (77,48) the line moves one row by x = 78 and ends its grid part at (79,49); points past
// column 79 or row 49 are skipped.
TEST_F(ConsoleGridTest, ClippedLineLeavingTheGrid) {
  qConsole_DrawLine('*', 77, 48, 83, 51, 1, 2, 0, 1);
  EXPECT_EQ(CellsWith('*'), (CellSet{{77, 48}, {78, 49}, {79, 49}}));
}

// Code n gets a 5-wide slot at column (n % 16) * 5 + 1 and row (n / 16) * 3 + 1. Its three-digit
// number is drawn there in the second colour, and its glyph one column right and one row down in
// the first. For 65: column 6, row 13, glyph at (7,14).
TEST_F(ConsoleGridTest, CodeTable) {
  qConsole_PutChar('x', 79, 0, 3, 3, 1);
  qConsole_DrawCodeTable(14, 11, 1);
  EXPECT_EQ(At(79, 0).character, 0);  // cleared
  EXPECT_EQ(At(79, 0).background, 1);
  // 16 slots of 5 cells to a row on 80 columns, three rows per line of codes.
  EXPECT_EQ(RowText(1, 1, 3), "000");
  EXPECT_EQ(At(1, 1).foreground, 11);
  EXPECT_EQ(At(2, 2).character, 0);
  EXPECT_EQ(RowText(6, 13, 3), "065");
  EXPECT_EQ(At(7, 14).character, 65);
  EXPECT_EQ(At(7, 14).foreground, 14);
  EXPECT_EQ(At(7, 14).background, 1);
  EXPECT_EQ(RowText(76, 46, 3), "255");
  EXPECT_EQ(At(77, 47).character, 255);

  // Wider grids fit a slot more when it starts no later than columns - 2; its number is cut.
  ASSERT_EQ(qConsole_AllocateCells(83, 50, 0, 15, 0), 1);
  qConsole_DrawCodeTable(14, 11, 1);
  EXPECT_EQ(RowText(81, 1, 2), "01");
  EXPECT_EQ(At(82, 2).character, 16);
  EXPECT_EQ(RowText(1, 4, 3), "017");

  // Too small a grid: nothing happens.
  ASSERT_EQ(qConsole_AllocateCells(79, 50, 'q', 15, 0), 1);
  qConsole_DrawCodeTable(14, 11, 1);
  EXPECT_EQ(CellsWith('q').size(), 79u * 50u);
}

TEST_F(ConsoleGridTest, ColorTestAndCharset) {
  // The test starts at row 5 of 10 rows, so only foregrounds 0..4 fit. Column 4 * 9 + 1 = 37 is
  // the second cell of background 9's group.
  ASSERT_EQ(qConsole_AllocateCells(70, 10, 0, 15, 0), 1);
  qConsole_DrawColorTest(0, 5);
  // Foreground f on row 5 + f, background b in columns 4b .. 4b + 3; stops at the last row.
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(At(0, 5 + f).character, 178);
    EXPECT_EQ(At(1, 5 + f).character, 177);
    EXPECT_EQ(At(2, 5 + f).character, 176);
    EXPECT_EQ(At(3, 5 + f).character, 32);
    EXPECT_EQ(At(4 * 9 + 1, 5 + f).foreground, f);
    EXPECT_EQ(At(4 * 9 + 1, 5 + f).background, 9);
  }
  // Sixteen groups of four cells cover columns 0..63.
  EXPECT_EQ(At(64, 9).character, 0);  // sixteen backgrounds of four cells end at column 63
  EXPECT_EQ(At(0, 4).character, 0);

  // 32 codes per row from (2,0): 256 codes fill rows 0..7, code 255 lands at (33,7), and the
  // returned position is the start of the row after, (2,8).
  CellPos end = qConsole_DrawCharset(2, 0, 32, 6, 7);
  EXPECT_EQ(end, (CellPos{2, 8}));
  EXPECT_EQ(At(2, 0).character, 0);
  EXPECT_EQ(At(33, 0).character, 31);
  EXPECT_EQ(At(2, 1).character, 32);
  EXPECT_EQ(At(33, 7).character, 255);
  std::vector<int> table(256, 'T');
  table[255] = 'E';
  // The table maps each code to the character drawn. At 100 per row, 256 codes fill rows 0 and 1,
  // and row 2 holds codes 200..255 in columns 0..55, so the end is (56,2). The row length, not the
  // 70-column grid, sets the wrap.
  end = qConsole_DrawCharset(0, 0, 100, 1, 1, table.data());
  EXPECT_EQ(end, (CellPos{56, 2}));
  EXPECT_EQ(At(55, 2).character, 'E');
}

// The last three lines hand the shared console back: cursor hidden, glyph 95 and a
// value-initialised FrameCharSet.
TEST(ConsoleCursorAndFrames, Setters) {
  qConsole_ShowCursor(1);
  qConsole_SetCursorPos(7, 8);
  qConsole_SetCursorGlyph(219);
  qConsole_SetFrameChars(201, 205, 187, 186, 186, 200, 205, 188, 0);
  EXPECT_EQ(console.cursorVisible, 1);
  EXPECT_EQ(console.cursorX, 7);
  EXPECT_EQ(console.cursorY, 8);
  EXPECT_EQ(console.cursorGlyph, 219);
  EXPECT_EQ(console.frameChars.topLeft, 201);
  EXPECT_EQ(console.frameChars.right, 186);
  EXPECT_EQ(console.frameChars.bottomRight, 188);
  EXPECT_EQ(console.frameChars.inverseTitle, 0);
  qConsole_ShowCursor(0);
  qConsole_SetCursorGlyph(95);
  console.frameChars = FrameCharSet{};
}

// Palette files are read from Text_Mode_Palettes under programFolder, which each test points at a
// temporary folder. Every entry starts as 1,2,3, so an untouched entry is easy to tell apart.
class TextPaletteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // programFolder is global; TearDown restores it so later tests see the real folder.
    savedFolder_ = programFolder;
    programFolder = dir_.path();
    for (auto& c : console.palette) c = SDL_Color{1, 2, 3, 0};
  }
  void TearDown() override { programFolder = savedFolder_; }
  void Write(const std::string& text) { dir_.write("Text_Mode_Palettes/test.dat", text); }
  // Line i is "i,i+100,i+200", for example "3,103,203", so every entry's source line can be
  // recognised.
  static std::string GoodLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += std::to_string(i) + "," + std::to_string(i + 100) + "," + std::to_string(i + 200) + "\n";
    return text;
  }
  static void ExpectEntry(int i, int r, int g, int b) {
    const SDL_Color& c = console.palette[static_cast<size_t>(i)];
    EXPECT_EQ(c.r, r) << "entry " << i;
    EXPECT_EQ(c.g, g) << "entry " << i;
    EXPECT_EQ(c.b, b) << "entry " << i;
  }
  TempDir dir_;
  std::string savedFolder_;
};

// Entries are written as their lines are read. A bad or missing line k returns 0 yet leaves
// entries 0..k-1 changed, and nothing after it is read: "no comma" changes 3 entries although 16
// good lines follow.
TEST_F(TextPaletteFile, WhichFilesLoad) {
  struct Case {
    const char* what;
    std::string text;
    int result;
    int changedEntries;
  };
  const std::vector<Case> cases = {
      {"16 lines", GoodLines(16), 1, 16},
      {"no line end at the end", GoodLines(15) + "15,115,215", 1, 16},
      {"17 lines, the 17th never read", GoodLines(16) + "garbage\n", 1, 16},
      {"blank 16th line", GoodLines(15) + "\n", 0, 15},
      {"15 lines", GoodLines(15), 0, 15},
      {"no comma", GoodLines(3) + "255 0 0\n" + GoodLines(16), 0, 3},
      {"nothing after the first comma", GoodLines(4) + "255,\n", 0, 4},
      {"no second comma", GoodLines(5) + "255,0\n", 0, 5},
      {"nothing after the second comma", GoodLines(6) + "255,0,\n", 0, 6},
      {"empty file", "", 0, 0},
  };
  for (const Case& c : cases) {
    // Reset per case so each count of changed entries starts from the marker.
    for (auto& e : console.palette) e = SDL_Color{1, 2, 3, 0};
    Write(c.text);
    EXPECT_EQ(qConsole_LoadPalette("test.dat"), c.result) << c.what;
    for (int i = 0; i < 16; ++i) {
      if (i < c.changedEntries)
        ExpectEntry(i, i, i + 100, i + 200);
      else
        ExpectEntry(i, 1, 2, 3);
    }
  }
}

// Each value is read like atoi and kept in one byte. 300 becomes 44, 256 becomes 0, 511 and -1
// become 255, "+5" is 5, trailing text is ignored, and letters read as 0.
TEST_F(TextPaletteFile, ValuesReadLikeAtoiIntoOneByte) {
  struct Case {
    const char* line;
    int r, g, b;
  };
  const std::vector<Case> cases = {
      {"255,0,0 word", 255, 0, 0},
      {"300,256,511", 44, 0, 255},
      {"  7,  8 , 9\r", 7, 8, 9},
      {"-1,+5,12abc", 255, 5, 12},
      {"x,y,z", 0, 0, 0},
      {"99999999999999999999,1,2", 255, 1, 2},  // 10^20 - 1 ends in ...FF
  };
  std::string text;
  for (const Case& c : cases) text += std::string(c.line) + "\n";
  // Pads to 16 lines so the load succeeds and the first entries can be checked.
  text += GoodLines(16 - static_cast<int>(cases.size()));
  Write(text);
  ASSERT_EQ(qConsole_LoadPalette("test.dat"), 1);
  for (size_t i = 0; i < cases.size(); ++i)
    ExpectEntry(static_cast<int>(i), cases[i].r, cases[i].g, cases[i].b);
}

TEST_F(TextPaletteFile, WindowsLineEndsAndMissingFile) {
  std::string text = GoodLines(16);
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  Write(crlf);
  // CR before each line end is accepted.
  EXPECT_EQ(qConsole_LoadPalette("test.dat"), 1);
  ExpectEntry(15, 15, 115, 215);

  // A missing file returns 0 and keeps the palette loaded just before.
  EXPECT_EQ(qConsole_LoadPalette("missing.dat"), 0);
  ExpectEntry(15, 15, 115, 215);
  EXPECT_EQ(qConsole_LoadPalette(""), 0);  // the folder itself is no file
}

// PALETTE names a file the user typed: found in any letter case, never outside its folder.
TEST_F(TextPaletteFile, NamesAreFoundWithoutCaseAndNeverOutsideTheFolder) {
  // The file is stored with mixed-case names, and one sits outside the palette folder.
  dir_.write("Text_Mode_Palettes/Amber.DAT", GoodLines(16));
  dir_.write("Text_Mode_Palettes/Sub/Green.dat", GoodLines(16));
  dir_.write("Outside.dat", GoodLines(16));
  const struct {
    std::string name;
    int result;
  } cases[] = {
      {"Amber.DAT", 1},
      {"amber.dat", 1},
      {"AMBER.Dat", 1},
      {"sub/GREEN.DAT", 1},
      {"Sub\\green.dat", 1},  // as stored on the system these settings come from
      {"../Outside.dat", 0},
      {"Sub/../../Outside.dat", 0},
      {dir_.file("Outside.dat"), 0},  // an absolute path
      {"Sub", 0},
  };
  for (const auto& c : cases) {
    for (auto& e : console.palette) e = SDL_Color{1, 2, 3, 0};
    // Names match in any letter case and with either slash. A path leaving the folder, an absolute
    // path or a folder name is refused.
    EXPECT_EQ(qConsole_LoadPalette(c.name), c.result) << c.name;
    // On refusal the palette keeps its marker values.
    if (c.result == 0) ExpectEntry(3, 1, 2, 3);
  }
}

// Values up to 1 give 1, a power of two gives itself, and others round up. For 2^30 + 1 the next
// power, 2^31, does not fit in an int, and 0 is returned.
TEST(NextPowerOfTwo, Values) {
  const std::vector<std::pair<int, int>> cases = {
      {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {192, 256}, {256, 256}, {257, 512},
      {1 << 30, 1 << 30}, {(1 << 30) + 1, 0}};
  for (auto [n, p] : cases) EXPECT_EQ(NextPowerOfTwo(n), p) << n;
}

}  // namespace
