// The console's cell grid and its text palette file: pure logic, no drawing.
#include <cstdio>
#include <fstream>
#include <new>

#include "console/console.h"
#include "core/program_state.h"
#include "platform/paths.h"

// The one grid every function here reads and writes; index arithmetic relies on cells holding
// exactly columns * rows entries.
ConsoleGrid console;

namespace {

// The bounds test behind every clipped operation in this file; an empty grid (0 columns or rows)
// contains no cell.
bool InGrid(int x, int y) { return x >= 0 && x < console.columns && y >= 0 && y < console.rows; }

ConsoleCell* CellAt(int x, int y) {
  if (!InGrid(x, y)) return nullptr;
  // Both factors are widened to size_t before multiplying, so y * columns cannot overflow int on
  // large grids.
  return &console.cells[static_cast<size_t>(x) + static_cast<size_t>(y) * console.columns];
}

// atoi's reading of a number (leading blanks, a sign, digits up to the first non-digit), kept
// to its low 8 bits as we go, so no value in a file can overflow.
uint8_t LowByteOfNumber(const std::string& text, size_t from, size_t to) {
  // Example: "300" builds 3, 30, then 300 & 255 = 44, the same low byte the full number has, since
  // masking each step keeps the value modulo 256.
  size_t i = from;
  while (i < to && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < to && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned value = 0;
  for (; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
    value = (value * 10u + static_cast<unsigned>(text[i] - '0')) & 0xFFu;
  // Two's-complement negation within a byte: "-1" gives 256 - 1 = 255, and "-0" gives 0.
  if (negative) value = (0x100u - value) & 0xFFu;
  return static_cast<uint8_t>(value);
}

}  // namespace

int qConsole_AllocateCells(int columns, int rows, int character, int foreground,
                           int background) {
  if (columns < 0 || rows < 0) return 0;
  // Multiplied in 64 bits, so 65536 x 65536 is seen as too large instead of wrapping to a small
  // int.
  const long long count = static_cast<long long>(columns) * rows;
  if (count >= (1LL << 28)) return 0;
  ConsoleCell fill{character, foreground, background, 0};
  // columns and rows are set only after the assignment succeeds, so on bad_alloc they keep their
  // earlier values. A 0 x n size succeeds here with an empty grid.
  try {
    console.cells.assign(static_cast<size_t>(count), fill);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  console.columns = columns;
  console.rows = rows;
  return 1;
}

void qConsole_PutChar(int character, int x, int y, int foreground, int background, int blink) {
  // Callers must keep x and y inside the grid. Blink is always overwritten, unlike the colours.
  ConsoleCell& cell = console.cells[static_cast<size_t>(x + y * console.columns)];
  cell.character = character;
  if (foreground != -1) cell.foreground = foreground;
  if (background != -1) cell.background = background;
  cell.blink = blink;
}

void qConsole_PutCharClipped(int character, int x, int y, int foreground, int background,
                             int blink) {
  if (!InGrid(x, y)) return;
  qConsole_PutChar(character, x, y, foreground, background, blink);
}

void qConsole_SetChar(int character, int x, int y) {
  // Colours and blink stay as they were.
  if (ConsoleCell* cell = CellAt(x, y)) cell->character = character;
}

void qConsole_SetColors(int x, int y, int foreground, int background) {
  ConsoleCell* cell = CellAt(x, y);
  if (!cell) return;
  if (foreground != -1) cell->foreground = foreground;
  if (background != -1) cell->background = background;
}

int qConsole_GetForeground(int x, int y) {
  const ConsoleCell* cell = CellAt(x, y);
  // Outside the grid the result 0 cannot be told apart from a cell whose colour is 0.
  return cell ? cell->foreground : 0;
}

int qConsole_GetBackground(int x, int y) {
  const ConsoleCell* cell = CellAt(x, y);
  return cell ? cell->background : 0;
}

void qConsole_Print(const std::string& text, int x, int y, int foreground, int background,
                    int blink) {
  long long length = static_cast<long long>(text.size());
  // Counts only the characters that can land at or left of the last column, in 64 bits so a huge
  // text or x cannot overflow. Example: 80 columns, x 75, "Hello world" gives length 5 and prints
  // "Hello"; an x past the grid gives a negative length and nothing is printed.
  if (x + length > console.columns) length = console.columns - static_cast<long long>(x);
  for (long long i = 0; i < length; ++i)
    qConsole_PutCharClipped(static_cast<unsigned char>(text[static_cast<size_t>(i)]),
                            x + static_cast<int>(i), y, foreground, background, blink);
}

void qConsole_FillRow(int character, int count, int x, int y, int foreground, int background,
                      int blink) {
  // A count of 0 or less writes nothing.
  for (int i = 0; i < count; ++i)
    qConsole_PutCharClipped(character, x + i, y, foreground, background, blink);
}

void qConsole_ColorRow(int foreground, int background, int count, int x, int y) {
  for (int i = 0; i < count; ++i) qConsole_SetColors(x + i, y, foreground, background);
}

void qConsole_FillRect(int character, int x0, int y0, int x1, int y1, int foreground,
                       int background, int blink) {
  // Both corners inclusive; x1 < x0 or y1 < y0 fills nothing.
  for (int y = y0; y <= y1; ++y)
    qConsole_FillRow(character, x1 - x0 + 1, x0, y, foreground, background, blink);
}

void qConsole_Clear(int character, int foreground, int background, int blink) {
  qConsole_FillRect(character, 0, 0, console.columns - 1, console.rows - 1, foreground,
                    background, blink);
}

void qConsole_ShowCursor(int flag) { console.cursorVisible = flag; }

void qConsole_SetCursorPos(int x, int y) {
  console.cursorX = x;
  console.cursorY = y;
}

void qConsole_SetCursorGlyph(int character) { console.cursorGlyph = character; }

void qConsole_SetMouseHighlight(int flag) { console.mouseHighlight = flag; }

void qConsole_SetFrameChars(int topLeft, int top, int topRight, int left, int right,
                            int bottomLeft, int bottom, int bottomRight, int inverseTitle) {
  console.frameChars = FrameCharSet{topLeft,    top,    topRight,    left,        right,
                                    bottomLeft, bottom, bottomRight, inverseTitle};
}

int qConsole_LoadPalette(const std::string& name) {
  // PALETTE is typed by the user: found in any letter case, never outside its folder.
  std::string path;
  if (!JoinInside(programFolder + "Text_Mode_Palettes", name, path) || !FileExists(path)) return 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) return 0;
  int stored = 0;
  std::string line;
  // Reads at most 16 lines; lines after the sixteenth are never looked at.
  while (stored < 16 && std::getline(file, line)) {
    // Files written on either platform: a line may end in "\r\n".
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // An empty line ends the file's entries, so fewer than 16 lines before it give 0.
    if (line.empty()) break;
    const size_t first = line.find(',');
    // Each line needs a comma followed by something; "255,0," stops reading.
    if (first == std::string::npos || first + 1 >= line.size()) break;
    const size_t second = line.find(',', first + 1);
    if (second == std::string::npos || second + 1 >= line.size()) break;
    // A palette slot is taken only after both commas are found, so a malformed line changes no
    // entry.
    SDL_Color& entry = console.palette[static_cast<size_t>(stored++)];
    entry.r = LowByteOfNumber(line, 0, first);
    entry.g = LowByteOfNumber(line, first + 1, second);
    // Example: "170, 85,0" gives 170, then 85 after its leading blank is skipped, then 0.
    entry.b = LowByteOfNumber(line, second + 1, line.size());
    entry.a = 255;
  }
  // End of file is not bad(), so a last line without a newline still counts.
  if (file.bad()) return 0;
  return stored == 16 ? 1 : 0;
}
