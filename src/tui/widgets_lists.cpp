// List pages, list selection and the list box.
#include <algorithm>
#include <cctype>

#include "console/console.h"
#include "core/ui_log.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"
#include "tui/widgets_internal.h"

// Shows and runs scrolling lists. TuiDrawList paints one page of items, TuiSelectList runs the
// keyboard loop over it, and TuiListBox frames the list in a centred box before handing it to
// TuiSelectList. The selection is kept as three numbers that must agree: index is the chosen item,
// first is the item at the top of the page, and row equals index - first. Each page row is cleared
// to itemWidth cells before its item is printed, and row selectedRow is highlighted unless it is
// -1.
void TuiDrawList(const std::vector<std::string>& items, int x, int y, int selectedForeground,
                 int selectedBackground, int foreground, int background, int rowStep,
                 int pageRows, int alignment, int selectedRow, int firstItem, int itemWidth) {
  for (int k = 0; k < pageRows; ++k) {
    const int row = y + k * rowStep;
    qConsole_FillRow(' ', itemWidth, x, row, foreground, background, 0);
    const long long item = static_cast<long long>(firstItem) + k;
    if (item >= 0 && item < static_cast<long long>(items.size())) {
      std::string text = items[static_cast<size_t>(item)];
      // For example, "Mandelbrot" in 8 cells becomes "Mande...".
      if (static_cast<int>(text.size()) > itemWidth) {
        // Too narrow for an ellipsis: cut, never overhang the column.
        if (itemWidth >= 3)
          text = text.substr(0, static_cast<size_t>(itemWidth - 3)) + "...";
        else
          text = text.substr(0, static_cast<size_t>(std::max(0, itemWidth)));
      }
      const int length = static_cast<int>(text.size());
      int tx = x;
      // Centring divides the spare cells by two and rounds down, so "abc" in 8 cells starts 2
      // cells in.
      if (alignment == kAlignCentre)
        tx = x + (itemWidth - length) / 2;
      else if (alignment == kAlignRight)
        tx = x + itemWidth - length;
      qConsole_Print(text, tx, row, foreground, background, 0);
    }
    if (selectedRow != -1 && k == selectedRow)
      qConsole_ColorRow(selectedForeground, selectedBackground, itemWidth, x, row);
  }
}

int TuiSelectList(const std::vector<std::string>& items, int x, int y, int escapeAllowed,
                  int initialIndex, int itemWidth, int selectedForeground,
                  int selectedBackground, int foreground, int background, int spacing,
                  int pageRows, int alignment) {
  const UiScreen screen("select", "", true);
  const int count = static_cast<int>(items.size());
  if (count == 0) return -1;
  // Colours given as -1 are read from the grid cell at the list's corner, and the highlight
  // colours default to those two swapped.
  if (foreground == -1) foreground = qConsole_GetForeground(x, y);
  if (background == -1) background = qConsole_GetBackground(x, y);
  if (selectedForeground == -1) selectedForeground = background;
  if (selectedBackground == -1) selectedBackground = foreground;
  const int step = std::max(1, spacing + 1);
  // Every row of a page must be one the grid has.
  int page = std::min(count, std::max(1, pageRows));
  // For example, 50 rows, y 45 and step 2 leave (49 - 45) / 2 + 1 = 3 rows.
  if (y >= 0 && y < console.rows) page = std::min(page, (console.rows - 1 - y) / step + 1);

  int index = std::clamp(initialIndex, 0, count - 1);
  int first = 0;
  int row = 0;
  // Places index on a page that starts at a multiple of page: with page 5, index 12 gives first 10
  // and row 2.
  auto startOfPage = [&] {
    first = index / page * page;
    row = index - first;
  };
  startOfPage();

  ModalKeys keys;
  for (;;) {
    TuiDrawList(items, x, y, selectedForeground, selectedBackground, foreground, background,
                step, page, alignment, row, first, itemWidth);
    const ModalInput in = ReadModalInput(keys);
    if (in.type == ModalInput::kQuit) return -1;
    if (in.type == ModalInput::kKey) {
      const SDL_Keycode k = in.sym;
      if (k == SDLK_DOWN) {
        // Down from the last item wraps to the top. Otherwise, when the highlight is on the bottom
        // row, the list scrolls by one item, so first need not be a multiple of page afterwards.
        if (index == count - 1) {
          index = first = row = 0;
        } else {
          ++index;
          if (row == page - 1)
            ++first;
          else
            ++row;
        }
      } else if (k == SDLK_UP) {
        // Up from the top wraps to the last item, shown on the last row of a full page.
        if (index == 0) {
          index = count - 1;
          first = count - page;
          row = page - 1;
        } else {
          --index;
          if (row == 0)
            --first;
          else
            --row;
        }
      } else if (k == SDLK_HOME) {
        index = 0;
        startOfPage();
      } else if (k == SDLK_END) {
        index = count - 1;
        startOfPage();
      } else if (k == SDLK_PAGEUP) {
        index = std::max(0, index - page);
        startOfPage();
      } else if (k == SDLK_PAGEDOWN) {
        index = std::min(count - 1, index + page);
        startOfPage();
      } else if (k >= SDLK_a && k <= SDLK_z) {
        // SDLK_a to SDLK_z are the lowercase ASCII letters, so an item matches when its lowercased
        // first character equals the key. The search starts after the current item and wraps
        // around, so repeated presses cycle through items with that letter, and a single match
        // stays where it is.
        auto starts = [&](int i) {
          const std::string& item = items[static_cast<size_t>(i)];
          return !item.empty() &&
                 std::tolower(static_cast<unsigned char>(item[0])) == static_cast<int>(k);
        };
        int found = -1;
        for (int i = index + 1; i < count && found < 0; ++i)
          if (starts(i)) found = i;
        for (int i = 0; i <= index && found < 0; ++i)
          if (starts(i)) found = i;
        if (found >= 0) {
          index = found;
          startOfPage();
        }
      } else if (in.IsEnter()) {
        return index;
      } else if (k == SDLK_ESCAPE && escapeAllowed) {
        // The highlight is removed before returning so the list no longer looks selected.
        TuiDrawList(items, x, y, selectedForeground, selectedBackground, foreground, background,
                    step, page, alignment, -1, first, itemWidth);
        return -1;
      }
    }
    ModalStep();
    if (console.consoleQuit) return -1;
  }
}

int TuiListBox(const std::vector<std::string>& items, const std::string& title,
               int escapeAllowed, int initialIndex, int itemWidth, int boxForeground,
               int boxBackground, int selectedForeground, int selectedBackground,
               int itemForeground, int itemBackground, int spacing, int maximumRows,
               int alignment) {
  const UiScreen screen("list", UiLogTitle(title, items.empty() ? "" : items[0]));
  const int count = static_cast<int>(items.size());
  const int step = std::max(1, spacing + 1);
  // Rows for every item plus 5 for the frame and margins; when that is taller than the grid, the
  // caller's maximumRows sets the height instead.
  int height = (count - 1) * step + 5;
  if (height > console.rows) height = maximumRows * step;
  // However the caller sized it, the frame stays on the grid and keeps a row for items.
  height = std::min(height, console.rows);
  height = std::max(height, std::min(5, console.rows));
  const int width = itemWidth + 4;
  const int x = (console.columns - width) / 2;
  const int y = (console.rows - height) / 2;
  TuiDrawBox(width, height, title, boxForeground, boxBackground, 0, x, y);
  // Only as many rows as fit inside the frame at this spacing.
  const int pageRows = std::max(1, std::min(height - 4, (height - 5) / step + 1));
  return TuiSelectList(items, x + 2, y + 2, escapeAllowed, initialIndex, itemWidth,
                       selectedForeground, selectedBackground, itemForeground, itemBackground,
                       spacing, pageRows, alignment);
}
