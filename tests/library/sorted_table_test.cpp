// The table of text cells and its quicksort by one column.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "library/sorted_table.h"

namespace {

// A table of (key, tag) rows; tags tell rows apart after a sort.
SortedTable Table(const std::vector<std::string>& keys) {
  SortedTable t;
  t.AddColumn(0, "KEY");
  t.AddColumn(1, "TAG");
  for (size_t i = 0; i < keys.size(); ++i) {
    // Appending at RowCount() puts each key after the ones before it, and the tag records the
    // key's original position i as text so later checks can trace where each row went.
    const int row = t.AddRow(t.RowCount(), keys[i]);
    t.SetCell(row, 1, std::to_string(i));
  }
  return t;
}

// Reads column c from top to bottom; cells never set come back as "".
std::vector<std::string> Column(const SortedTable& t, int c) {
  std::vector<std::string> out;
  for (int r = 0; r < t.RowCount(); ++r) out.push_back(t.CellText(r, c));
  return out;
}

}  // namespace

// The expectations show lowercase folding: '_' (0x5F) sorts after 'A' but before 'a', so "_x" must
// come before both "Apple" and "apple". Bytes above 0x7F are compared unsigned and never folded,
// so "z" < "\xE9" and "\xC9" < "\xE9".
TEST(CompareNoCase, FoldsOnlyAsciiLettersAndComparesBytesUnsigned) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"apple", "APPLE", 0},  {"B", "a", 1},        {"_x", "Apple", -1}, {"_x", "apple", -1},
      {"abc", "abcd", -1},    {"", "", 0},          {"", "a", -1},       {"z", "\xE9", -1},
      {"\xC9", "\xE9", -1},   {"Zeta", "alpha", 1}, {"0", "20240101", -1},
  };
  for (const Case& c : cases) {
    const int r = CompareNoCase(c.a, c.b);
    // Only the sign of the result is defined, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(SortedTable, CellsNeverSetReadEmptyAndErasingMovesRowsUp) {
  SortedTable t = Table({"one", "two", "three"});
  EXPECT_EQ(t.ColumnCount(), 2);
  EXPECT_EQ(t.Caption(1), "TAG");
  EXPECT_EQ(t.CellText(0, 5), "");
  EXPECT_EQ(t.CellText(7, 0), "");
  EXPECT_EQ(t.CellText(-1, 0), "");
  // Setting column 4 of a two-column table is accepted; the skipped column 3 still reads empty.
  t.SetCell(1, 4, "far");
  EXPECT_EQ(t.CellText(1, 4), "far");
  EXPECT_EQ(t.CellText(1, 3), "");
  t.EraseRow(0);
  EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(t.CellText(0, 4), "far");
  // Erasing an index past the end leaves the table unchanged.
  t.EraseRow(9);  // nothing there
  EXPECT_EQ(t.RowCount(), 2);
  t.EraseAllRows();
  EXPECT_EQ(t.RowCount(), 0);
  // EraseAllRows drops the rows but keeps the columns and their captions.
  EXPECT_EQ(t.ColumnCount(), 2);
}

TEST(SortedTable, InsertsAtTheIndexUnlessSorted) {
  SortedTable plain;
  plain.AddColumn(0, "K");
  plain.AddRow(0, "b");
  EXPECT_EQ(plain.AddRow(0, "c"), 0);
  // An index past the end is clamped to an append, so the returned position is 2, not 99.
  EXPECT_EQ(plain.AddRow(99, "a"), 2);
  EXPECT_EQ(Column(plain, 0), (std::vector<std::string>{"c", "b", "a"}));

  // A sorted table ignores the index and places each key by CompareNoCase.
  SortedTable sorted(true);
  sorted.AddColumn(0, "K");
  for (const char* k : {"Delta", "alpha", "charlie", "Bravo", "_under"}) sorted.AddRow(0, k);
  EXPECT_EQ(Column(sorted, 0),
            (std::vector<std::string>{"_under", "alpha", "Bravo", "charlie", "Delta"}));
}

TEST(SortRows, OrdersCaseFoldedWithRowsMovingWhole) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> sortedKeys;
  } cases[] = {
      {{"B", "a", "C"}, {"a", "B", "C"}},
      {{"Apple", "apple2", "_x"}, {"_x", "Apple", "apple2"}},
      {{}, {}},
      {{"only"}, {"only"}},
      {{"z", "y", "x", "w", "v"}, {"v", "w", "x", "y", "z"}},
  };
  for (const Case& c : cases) {
    SortedTable t = Table(c.keys);
    // Judging by the partial sort below, the bounds are inclusive and -1 as the last bound reaches
    // the final row.
    t.SortRows(0, 0, -1);
    EXPECT_EQ(Column(t, 0), c.sortedKeys);
    // The tag travelled with its key.
    for (int r = 0; r < t.RowCount(); ++r)
      EXPECT_EQ(c.keys[std::stoul(t.CellText(r, 1))], t.CellText(r, 0));
  }
}

TEST(SortRows, KeysEqualButForCaseAreSwappedWhereThePartitionMeetsThem) {
  // The two meet at once and differ exactly, so they change places.
  SortedTable pair = Table({"B", "b"});
  pair.SortRows(0, 0, -1);
  // "B" and "b" compare equal once folded, yet they trade places.
  EXPECT_EQ(Column(pair, 0), (std::vector<std::string>{"b", "B"}));
  // Rows 0 and 2 meet too, but their keys are the very same text: no swap.
  SortedTable same = Table({"a", "A", "a"});
  same.SortRows(0, 0, -1);
  // The tags stay in order 0, 1, 2, so no row moved.
  EXPECT_EQ(Column(same, 1), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(SortRows, SortsOnlyTheRowsAskedFor) {
  SortedTable t = Table({"d", "c", "b", "a", "0"});
  t.SortRows(0, 1, 3);
  EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"d", "a", "b", "c", "0"}));
}

TEST(SortRows, LargeTablesOfEveryShapeEndSortedWithNoRowLost) {
  std::mt19937 gen(7);
  // Large inputs in sorted, reversed, all-equal and repeated shapes test that the sort completes
  // and keeps every row.
  const int n = 200000;
  std::vector<std::vector<std::string>> shapes(4);
  for (int i = 0; i < n; ++i) {
    // Every key here has seven digits, so byte order matches numeric order.
    shapes[0].push_back(std::to_string(1000000 + i));          // already sorted
    shapes[1].push_back(std::to_string(2000000 - i));          // reversed
    shapes[2].push_back("same");                               // all equal
    // 5000 values over 200000 rows gives about 40 copies of each key.
    shapes[3].push_back(std::to_string(gen() % 5000) + "k");   // random with repeats
  }
  for (const auto& keys : shapes) {
    SortedTable t = Table(keys);
    t.SortRows(0, 0, -1);
    const std::vector<std::string> got = Column(t, 0);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const std::string& a, const std::string& b) {
      return CompareNoCase(a, b) < 0;
    }));
    std::vector<std::string> tags = Column(t, 1);
    std::sort(tags.begin(), tags.end());
    // The tags were distinct, so a duplicate after sorting means one row was copied over another.
    EXPECT_EQ(std::unique(tags.begin(), tags.end()), tags.end()) << "a row was lost or doubled";
  }
}
