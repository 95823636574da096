/*
 * Keeps the table as a list of caption strings plus a list of rows, each row a vector of cell
 * texts that grows only when a cell past its end is set. Reads through CellText and Caption never
 * fail: rows, columns or cells that do not exist give one shared empty string. In a table built
 * sorted, AddRow ignores the index asked for and binary-searches column 0 with CompareNoCase.
 * SortRows reorders existing rows by any column.
 */
#include "library/sorted_table.h"

#include <utility>

namespace {
const std::string kEmpty;

inline unsigned char Fold(unsigned char c) {
  // Only ASCII A-Z is folded; bytes from 128 up keep their unsigned value, so they sort after
  // every letter.
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    // "abc" against "ABD": 'c' (99) and 'd' (100) differ first, giving -1.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // A proper prefix sorts first: "ab" comes before "abc".
  return a.size() < b.size() ? -1 : 1;
}

void SortedTable::AddColumn(int index, const std::string& caption) {
  if (index < 0 || index > ColumnCount()) index = ColumnCount();
  captions_.insert(captions_.begin() + index, caption);
}

int SortedTable::AddRow(int index, const std::string& text) {
  if (sorted_) {
    // After the last row that does not sort above the new one: equal keys keep their
    // insertion order.
    int lo = 0, hi = RowCount();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      // Using <= rather than < lands after equal keys: with rows a, b, b, c and new "B", mid 2
      // moves lo to 3, mid 3 moves hi to 3, so the row goes to index 3.
      if (CompareNoCase(CellText(mid, 0), text) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    index = lo;
  } else if (index < 0 || index > RowCount()) {
    index = RowCount();
  }
  rows_.insert(rows_.begin() + index, std::vector<std::string>{text});
  return index;
}

void SortedTable::SetCell(int row, int column, const std::string& text) {
  if (row < 0 || row >= RowCount() || column < 0) return;
  std::vector<std::string>& cells = rows_[static_cast<size_t>(row)];
  // The row grows with empty strings so that column fits.
  if (static_cast<int>(cells.size()) <= column) cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = text;
}

const std::string& SortedTable::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0) return kEmpty;
  const std::vector<std::string>& cells = rows_[static_cast<size_t>(row)];
  return column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : kEmpty;
}

const std::string& SortedTable::Caption(int column) const {
  if (column < 0 || column >= ColumnCount()) return kEmpty;
  return captions_[static_cast<size_t>(column)];
}

void SortedTable::EraseRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  rows_.erase(rows_.begin() + row);
}

void SortedTable::SortRows(int k, int f, int l) {
  // On an empty table l becomes -1 and the loop never runs.
  if (l == -1) l = RowCount() - 1;
  if (f < 0) f = 0;
  if (l >= RowCount()) l = RowCount() - 1;
  while (f < l) {
    // The pivot is copied, because the swaps below move rows and would change a reference into
    // rows_.
    const std::string pivot = CellText((f + l) / 2, k);
    int i = f, j = l;
    while (i <= j) {
      while (i < l && CompareNoCase(CellText(i, k), pivot) < 0) ++i;
      while (j > f && CompareNoCase(CellText(j, k), pivot) > 0) --j;
      if (i <= j) {
        // Rows with identical key text are left in place.
        if (CellText(i, k) != CellText(j, k)) std::swap(rows_[static_cast<size_t>(i)], rows_[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    // The two parts f..j and i..l are disjoint, so sorting them in either order gives the
    // same rows as the plain two recursive calls.
    if (j - f < l - i) {
      if (f < j) SortRows(k, f, j);
      f = i;
    } else {
      if (i < l) SortRows(k, i, l);
      l = j;
    }
  }
}
