// The character console: a grid of cells drawn with a bitmap font's glyphs in 16 colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ConsoleCell {
  int32_t character = 0;
  int32_t foreground = 15;
  int32_t background = 0;
  int32_t blink = 0;
};

// The process-wide console state (cells part; drawing state lives beside it).
struct ConsoleGrid {
  int columns = 0;
  int rows = 0;
  std::vector<ConsoleCell> cells;
  int consoleQuit = 0;
  int mouseHighlight = 1;
};
extern ConsoleGrid console;

// Makes a grid of the given size filled with one cell (used by init and by tests).
// Returns 0 when the size cannot be allocated.
int qConsole_AllocateCells(int columns, int rows, int character, int foreground, int background);

void qConsole_PutChar(int character, int x, int y, int foreground, int background, int blink);
void qConsole_PutCharClipped(int character, int x, int y, int foreground, int background,
                             int blink);

void qConsole_SetMouseHighlight(int flag);
