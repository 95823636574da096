// List pages, selection with paging and letter search, and the list box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/widgets.h"
#include "widget_harness.h"

namespace {

// Builds labels "item 0" to "item count-1"; a count of zero or less gives an empty list.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back("item " + std::to_string(i));
  return items;
}

// The first call puts items two rows apart (rows 1, 3, 5, 7) and shortens "abcdefghijkl" to five
// letters plus "..." in eight cells. The selected item's background spans the whole width, cells 2
// to 9.
TEST(TuiDrawList, AlignmentShorteningAndSelectedRow) {
  WidgetHarness h;
  const std::vector<std::string> items = {"ab", "abcdefghijkl", "xyz"};
  TuiDrawList(items, 2, 1, 0, 7, 15, 1, 2, 4, kAlignCentre, 1, 0, 8);
  EXPECT_EQ(h.Text(2, 1, 8), "   ab   ");
  EXPECT_EQ(h.Text(2, 3, 8), "abcde...");
  EXPECT_EQ(h.Text(2, 7, 8), "        ");  // a page row past the last item is cleared
  EXPECT_EQ(h.Cell(2, 3).background, 7);
  EXPECT_EQ(h.Cell(9, 3).background, 7);
  EXPECT_EQ(h.Cell(2, 1).background, 1);
  EXPECT_EQ(h.Cell(2, 2).character, 0);  // rows between items are not touched
  TuiDrawList(items, 2, 1, 0, 7, 15, 1, 1, 3, kAlignRight, -1, 0, 8);
  EXPECT_EQ(h.Text(2, 1, 8), "      ab");
  EXPECT_EQ(h.Text(2, 2, 8), "abcde...");
  TuiDrawList(items, 2, 1, 0, 7, 15, 1, 1, 3, kAlignLeft, -1, 1, 2);
  EXPECT_EQ(h.Text(2, 1, 3), "ab ");  // too narrow for "...": cut
  EXPECT_EQ(h.Text(2, 2, 2), "xy");
}

// One key sequence, applied from a start index, with the index it should return and the item
// expected on the first page row.
struct NavigationCase {
  int initial;
  const char* keys;
  int index;
  int firstShown;
};

// With ten rows, END shows items 20 to 29, PGUP and PGDN clamp at the ends, and UP or DOWN wrap
// between 0 and 29. Start 14 opens on the page from 10, and start 99 is clamped to 29.
TEST(TuiSelectList, PagingWithThirtyItemsOnTenRows) {
  const NavigationCase cases[] = {
      {9, "{DOWN}", 10, 1},  {9, "{END}", 29, 20},     {0, "{UP}", 29, 20},
      {29, "{DOWN}", 0, 0},  {10, "{UP}", 9, 9},       {15, "{HOME}", 0, 0},
      {15, "{PGUP}", 5, 0},  {3, "{PGUP}", 0, 0},      {12, "{PGDN}", 22, 20},
      {25, "{PGDN}", 29, 20}, {14, "", 14, 10},        {9, "{DOWN}{DOWN}{UP}{UP}", 9, 2},
      {99, "", 29, 20},
  };
  const auto items = Numbered(30);
  for (const NavigationCase& c : cases) {
    WidgetHarness h;
    // {RET} ends each sequence so the call returns the index it reached.
    h.PushKeys(std::string(c.keys) + "{RET}");
    EXPECT_EQ(TuiSelectList(items, 5, 5, 1, c.initial, 10, 0, 7, 15, 1, 0, 10, kAlignLeft),
              c.index)
        << c.initial << c.keys;
    // The list stays drawn: the first page row and the highlighted one.
    EXPECT_EQ(h.Text(5, 5, 10), ("item " + std::to_string(c.firstShown) + "     ").substr(0, 10))
        << c.initial << c.keys;
    // The highlighted row is the result's offset from the first shown item, because these calls
    // use spacing 0.
    const int row = c.index - c.firstShown;
    EXPECT_EQ(h.Cell(5, 5 + row).background, 7) << c.initial << c.keys;
  }
}

// A letter jumps to the next item starting with it, ignoring case and wrapping: "m" goes 0, 1, 3,
// 5 and back to 1. The empty item is never matched. "z" has no match, so the index stays put. "b"
// at "beta" wraps around to itself.
TEST(TuiSelectList, LetterJumpsIgnoreCaseAndWrap) {
  const std::vector<std::string> items = {"alpha", "Mango", "beta", "mint", "", "Melon"};
  const NavigationCase cases[] = {
      {0, "m", 1, 0}, {1, "m", 3, 0}, {3, "m", 5, 0}, {5, "m", 1, 0},
      {0, "z", 0, 0}, {2, "b", 2, 0}, {3, "A", 0, 0},
  };
  for (const NavigationCase& c : cases) {
    WidgetHarness h;
    h.PushKeys(std::string(c.keys) + "{RET}");
    EXPECT_EQ(TuiSelectList(items, 0, 0, 1, c.initial, 10, -1, -1, 15, 1, 0, 10, 0), c.index)
        << c.initial << c.keys;
  }
}

TEST(TuiSelectList, EscapeWhenAllowedAndWindowClose) {
  const auto items = Numbered(5);
  WidgetHarness h;
  h.PushKeys("{ESC}{DOWN}{RET}");
  // With the third argument 0, {ESC} is ignored, and DOWN then RET returns 1.
  EXPECT_EQ(TuiSelectList(items, 0, 0, 0, 0, 10, 0, 7, 15, 1, 0, 5, 1), 1);
  h.PushKeys("{DOWN}{ESC}");
  // With the third argument 1, {ESC} returns -1 after the DOWN.
  EXPECT_EQ(TuiSelectList(items, 0, 0, 1, 0, 10, 0, 7, 15, 1, 0, 5, 1), -1);
  EXPECT_EQ(h.Cell(0, 1).background, 1);  // drawn once more without the highlight
  h.PushQuit();
  // A window close also returns -1 and sets console.consoleQuit.
  EXPECT_EQ(TuiSelectList(items, 0, 0, 0, 0, 10, 0, 7, 15, 1, 0, 5, 1), -1);
  EXPECT_EQ(console.consoleQuit, 1);
  // An empty list returns -1 without reading keys.
  EXPECT_EQ(TuiSelectList({}, 0, 0, 0, 0, 10, 0, 7, 15, 1, 0, 5, 1), -1);
}

TEST(TuiSelectList, DefaultColoursFromTheFirstCell) {
  WidgetHarness h;
  h.Fill(' ', 14, 2);
  h.PushKeys("{RET}");
  // Colours of -1 are taken from cell (4, 4), foreground 14 on background 2; the selected row
  // swaps them.
  TuiSelectList(Numbered(3), 4, 4, 0, 1, 6, -1, -1, -1, -1, 1, 3, 1);
  EXPECT_EQ(h.Cell(4, 4).foreground, 14);
  EXPECT_EQ(h.Cell(4, 4).background, 2);
  EXPECT_EQ(h.Cell(4, 6).foreground, 2);  // spacing 1: item 1 two rows down, inverted
  EXPECT_EQ(h.Cell(4, 6).background, 14);
}

TEST(TuiListBox, BoxAroundTheList) {
  WidgetHarness h;
  h.PushKeys("{DOWN}{RET}");
  // 3 items, spacing 0: a box of 14 x 7 centred at (33, 21), items from (35, 23).
  EXPECT_EQ(TuiListBox(Numbered(3), "Pick", 1, 0, 10, 15, 1, 1, 15, 15, 1, 0, 40, 1), 1);
  // The top frame row is 5 blocks, "Pick", then 5 blocks: 14 cells, the box's width.
  EXPECT_EQ(h.Text(33, 21, 14), std::string(5, '\xdb') + "Pick" + std::string(5, '\xdb'));
  EXPECT_EQ(h.Text(35, 24, 10), "item 1    ");
  EXPECT_EQ(h.Cell(35, 24).background, 15);
  // The bottom frame row is 21 + 7 - 1 = 27.
  EXPECT_EQ(h.Text(33, 27, 14), std::string(14, '\xdb'));
}

// Lists too tall for the grid, or for the row limit, must still fit the frame on screen and scroll
// so that END shows the last item.
TEST(TuiListBox, ListsTallerThanTheGridStayOnIt) {
  struct Case {
    int items;
    int spacing;
    int maximumRows;
  } cases[] = {{100, 0, 60}, {100, 0, 40}, {40, 1, 30}, {30, 2, 200}, {60, 0, 1}};
  for (const Case& c : cases) {
    WidgetHarness h;
    h.PushKeys("{END}{RET}");
    EXPECT_EQ(TuiListBox(Numbered(c.items), "", 1, 0, 10, 15, 1, 1, 15, 15, 1, c.spacing,
                         c.maximumRows, 1),
              c.items - 1);
    // The frame's bottom row and every item lie on the grid; the last item is visible.
    int bottom = -1, lastItemRow = -1;
    for (int y = 0; y < 50; ++y) {
      // Column 35 is inside the frame, so blocks there only come from the top and bottom rows; the
      // last such row found is the bottom.
      if (h.Cell(35, y).character == 219 && y > 0) bottom = y;
      if (h.Text(35, y, 10).rfind("item " + std::to_string(c.items - 1), 0) == 0) lastItemRow = y;
    }
    EXPECT_GT(bottom, lastItemRow) << c.items << " " << c.spacing;
    EXPECT_GE(lastItemRow, 0) << c.items << " " << c.spacing;
  }
}

}  // namespace
