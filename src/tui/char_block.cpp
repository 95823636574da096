/*
 * Copies a rectangle of the global console's cells into a row-major block and writes it back,
 * clipping each cell against the console grid in both directions.
 */
#include "tui/char_block.h"

void CharBlock::Capture(int x, int y, int w, int h) {
  // A zero or negative size leaves the block empty, with both sizes zero.
  if (w <= 0 || h <= 0) {
    Clear();
    return;
  }
  width = w;
  height = h;
  cells.assign(static_cast<size_t>(w) * h, ConsoleCell{});
  for (int r = 0; r < h; ++r) {
    const int gy = y + r;
    if (gy < 0 || gy >= console.rows) continue;
    for (int c = 0; c < w; ++c) {
      const int gx = x + c;
      if (gx < 0 || gx >= console.columns) continue;
      // Cells whose source lies outside the grid keep the blank ConsoleCell that assign put there.
      cells[static_cast<size_t>(r) * w + c] = console.cells[static_cast<size_t>(gy) * console.columns + gx];
    }
  }
}

void CharBlock::Paste(int x, int y) const {
  for (int r = 0; r < height; ++r) {
    const int gy = y + r;
    if (gy < 0 || gy >= console.rows) continue;
    for (int c = 0; c < width; ++c) {
      const int gx = x + c;
      if (gx < 0 || gx >= console.columns) continue;
      console.cells[static_cast<size_t>(gy) * console.columns + gx] = cells[static_cast<size_t>(r) * width + c];
    }
  }
}
