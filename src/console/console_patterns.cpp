// Lines and the test patterns of the character test screen.
#include <cstdio>
#include <cstdlib>

#include "console/console.h"

// Steps one cell at a time along the longer axis from (x0, y0) to (x1, y1), both ends included;
// equal ends put one cell, and equal spans take the second branch.
void qConsole_DrawLine(int character, int x0, int y0, int x1, int y1, int foreground,
                       int background, int blink, int clipped) {
  auto put = clipped ? qConsole_PutCharClipped : qConsole_PutChar;
  const int ax = 2 * std::abs(x1 - x0);
  const int ay = 2 * std::abs(y1 - y0);
  const int sx = x1 >= x0 ? 1 : -1;
  const int sy = y1 >= y0 ? 1 : -1;
  int x = x0, y = y0;
  put(character, x, y, foreground, background, blink);
  // On a tie the minor axis moves only when the major axis runs forward, so a line and its
  // reverse cover the same cells.
  if (ax > ay) {
    // From (0,0) to (4,2): ax 8, ay 4, d starts at 0 and the cells are (0,0), (1,1), (2,1), (3,2),
    // (4,2); from (4,2) back to (0,0) the same five are put.
    int d = ay - ax / 2;
    while (x != x1) {
      if (d > 0 || (d == 0 && sx > 0)) {
        y += sy;
        d -= ax;
      }
      x += sx;
      d += ay;
      put(character, x, y, foreground, background, blink);
    }
  } else {
    int d = ax - ay / 2;
    while (y != y1) {
      if (d > 0 || (d == 0 && sy > 0)) {
        x += sx;
        d -= ay;
      }
      y += sy;
      d += ax;
      put(character, x, y, foreground, background, blink);
    }
  }
}

CellPos qConsole_DrawCharset(int x, int y, int perRow, int foreground, int background,
                             const int* table) {
  CellPos at{x, y};
  for (int code = 0; code < 256; ++code) {
    qConsole_PutCharClipped(table ? table[code] : code, at.x, at.y, foreground, background, 0);
    // The returned position is the cell after the last character, for a caller to continue from.
    if (++at.x - x >= perRow) {
      at.x = x;
      ++at.y;
    }
  }
  return at;
}

void qConsole_DrawCodeTable(int foreground, int numberColor, int background) {
  if (console.columns < 80 || console.rows < 50) return;
  qConsole_Clear(0, foreground, background, 0);
  int slot = 0, row = 1;
  for (int code = 0; code < 256; ++code) {
    // Five columns a code and three rows a line: at 80 columns 16 codes fit a line, so the 16
    // lines reach row 47 of 50.
    if (slot > console.columns - 2) {
      slot = 0;
      row += 3;
    }
    char number[8];
    std::snprintf(number, sizeof number, "%03i", code);
    qConsole_Print(number, slot + 1, row, numberColor, background, 0);
    qConsole_PutCharClipped(code, slot + 2, row + 1, foreground, background, 0);
    slot += 5;
  }
}

void qConsole_DrawColorTest(int x, int y) {
  static const int kShades[4] = {178, 177, 176, 32};
  for (int f = 0; f < 16; ++f) {
    for (int b = 0; b < 16; ++b)
      for (int i = 0; i < 4; ++i)
        qConsole_PutCharClipped(kShades[i], x + 4 * b + i, y + f, f, b, 0);
    // Stops after the grid's bottom row.
    if (y + f >= console.rows - 1) break;
  }
}
