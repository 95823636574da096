// A rectangular copy of console cells: dialogs save the screen under them with it, Explore
// Mode keeps its last picture in one, and the fractal browser stores its preview thumbnails
// in its file form.
//
// File form: a 16-byte ASCII header "%06i%06i%04i" (width, height, cell size 16), then
// width * height cells row-major, each four little-endian signed 32-bit integers:
// character, foreground, background, blink.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

struct CharBlock {
  int tag0 = 0;
  int tag1 = 0;
  std::vector<ConsoleCell> cells;  // width * height, row-major; empty until allocated
  int width = 0;
  int height = 0;

  static constexpr int kCellFileSize = 16;
  static constexpr int kHeaderSize = 16;

  bool Empty() const { return cells.empty(); }
  void Clear() {
    width = height = 0;
    cells.clear();
  }

  // w x h fresh cells (character 0, foreground 15, background 0). 0 when either side is
  // below 1 or there would be 2^28 cells or more; the block is then left as it was.
  int Allocate(int w, int h);

  // Copies the console rectangle (x0, y0)-(x1, y1), corners inclusive, into the block at
  // (dx, dy). A block without cells is first allocated to the rectangle's size. Cells that
  // lie outside the console or outside the block are skipped, never read or written.
  // 1, or 0 when no cells could be allocated.
  int Capture(int x0, int y0, int x1, int y1, int dx = 0, int dy = 0, int t0 = 0, int t1 = 0);
  int CaptureScreen() { return Capture(0, 0, console.columns - 1, console.rows - 1, 0, 0, 0, 0); }

  // Copies the block, from its cell (sx, sy) on, onto the console at (x, y); the part that
  // would fall outside the console or beyond the block's own edge is cut off. A block
  // without cells pastes nothing.
  void Paste(int x, int y, int sx = 0, int sy = 0) const;

  // 1 on success; 0 when the block has no cells, the file cannot be written or a write
  // fails. Cells are written as the screen shows them: character & 255, colours & 15,
  // blink 0 or 1, so the reader below accepts every file written here.
  int Save(const std::string& path) const;
  // 1 on success. 0 for a missing or short file, a header that does not give a size of at
  // least 1 x 1 with 16-byte cells, a size the file is too short for, or a cell whose
  // character is not 0-255, colours not 0-15 or blink not 0/1; the block is then unchanged.
  int Load(const std::string& path);
};
