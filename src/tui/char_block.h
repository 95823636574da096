// A rectangular copy of console cells that can be pasted back.
#pragma once

#include <cstddef>
#include <vector>

#include "tui/console.h"

struct CharBlock {
  int width = 0;
  int height = 0;
  std::vector<ConsoleCell> cells;

  bool Empty() const { return cells.empty(); }
  // Copies the cells of the rectangle at (x, y); parts outside the grid read as blank.
  void Capture(int x, int y, int w, int h);
  void CaptureScreen() { Capture(0, 0, console.columns, console.rows); }
  // Writes the block with its top-left cell at (x, y); cells outside the grid are skipped.
  void Paste(int x, int y) const;
  void Clear() {
    width = height = 0;
    cells.clear();
  }
};
