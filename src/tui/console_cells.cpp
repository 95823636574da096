/*
 * Owns the single console grid and writes into it: qConsole_AllocateCells replaces the row-major
 * cell vector with a uniform fill and only then records the new size, and the put functions change
 * the one cell at index x + y * columns.
 */
#include "tui/console.h"

#include <new>

ConsoleGrid console;

int qConsole_AllocateCells(int columns, int rows, int character, int foreground,
                           int background) {
  // Negative sizes fail; a zero size succeeds and leaves an empty grid.
  if (columns < 0 || rows < 0) return 0;
  // The product is taken in long long so large int sizes cannot overflow before the limit check;
  // an 80 by 25 grid gives 2000 cells.
  const long long count = static_cast<long long>(columns) * rows;
  if (count >= (1LL << 28)) return 0;
  ConsoleCell fill{character, foreground, background, 0};
  try {
    console.cells.assign(static_cast<size_t>(count), fill);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Reached only after the fill succeeded, so a failed call leaves the recorded columns and rows
  // as they were.
  console.columns = columns;
  console.rows = rows;
  return 1;
}

void qConsole_PutChar(int character, int x, int y, int foreground, int background, int blink) {
  // Indexes with no range check, so x and y are taken to lie inside the grid; a colour of -1 keeps
  // that cell's current colour, while character and blink are always overwritten.
  ConsoleCell& cell = console.cells[static_cast<size_t>(x + y * console.columns)];
  cell.character = character;
  if (foreground != -1) cell.foreground = foreground;
  if (background != -1) cell.background = background;
  cell.blink = blink;
}

void qConsole_PutCharClipped(int character, int x, int y, int foreground, int background,
                             int blink) {
  // Positions outside the grid are dropped silently.
  if (x < 0 || x >= console.columns || y < 0 || y >= console.rows) return;
  qConsole_PutChar(character, x, y, foreground, background, blink);
}

void qConsole_SetMouseHighlight(int flag) { console.mouseHighlight = flag; }
