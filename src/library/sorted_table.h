// A table of text cells with named columns: the in-memory form of the program's row tables,
// with the re-sort by one key column that the fractal browser uses.
//
// Every cell is text; a cell never set reads as "". Rows are compared with letter case
// ignored (A-Z folded to a-z, every other byte by its unsigned value).
#pragma once

#include <string>
#include <vector>

// <0, 0, >0 as a sorts before, with or after b, letter case ignored.
int CompareNoCase(const std::string& a, const std::string& b);

class SortedTable {
 public:
  // sorted: every new row is placed by column 0 (ascending, case ignored) instead of at the
  // index asked for.
  explicit SortedTable(bool sorted = false) : sorted_(sorted) {}

  void AddColumn(int index, const std::string& caption);
  // Inserts a row holding text in column 0; returns its index. Indexes outside 0..RowCount()
  // append.
  int AddRow(int index, const std::string& text);
  void SetCell(int row, int column, const std::string& text);
  // "" for a cell never set and for rows or columns that do not exist.
  const std::string& CellText(int row, int column) const;
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return static_cast<int>(captions_.size()); }
  const std::string& Caption(int column) const;
  void EraseRow(int row);
  void EraseAllRows() { rows_.clear(); }
  bool Sorted() const { return sorted_; }

  // Quicksort of rows first..last (last -1: the table's last row) by column k, ascending,
  // case ignored; middle pivot, Hoare partitioning, whole rows swapped. Not stable: rows
  // with equal keys end where the partitioning puts them. The smaller part is sorted by
  // recursion and the larger by looping, so the depth stays logarithmic.
  void SortRows(int column, int first, int last);

 private:
  std::vector<std::string> captions_;
  std::vector<std::vector<std::string>> rows_;
  bool sorted_;
};
