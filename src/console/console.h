// The character console: a grid of cells drawn with a bitmap font's glyphs in 16 colours.
//
// Contents
//   ConsoleCell, TextPalette, FrameCharSet, ConsoleGrid  - the one console's state
//   cells          - qConsole_PutChar ... qConsole_Clear    (console_cells.cpp)
//   palette file   - qConsole_LoadPalette                    (console_cells.cpp)
//   patterns       - DrawLine, DrawCharset, DrawCodeTable, DrawColorTest (console_patterns.cpp)
//   life cycle     - qConsole_Init, qConsole_Shutdown        (console_font.cpp)
//   drawing        - Render, DrawText, DrawCaption, ModalStep (console_render.cpp)
//   input          - MouseCell, WarpMouse, timers             (console_input.cpp)
//
// The modal wait for a key, qConsole_WaitKey, is the text-mode interface's (tui/modal_step.h).
#pragma once

#include <SDL2/SDL_pixels.h>
#include <SDL2/SDL_timer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;
struct SDL_Cursor;

struct ConsoleCell {
  int32_t character = 0;
  int32_t foreground = 15;
  int32_t background = 0;
  int32_t blink = 0;
};

using TextPalette = std::array<SDL_Color, 16>;

struct FrameCharSet {
  int topLeft = 219, top = 219, topRight = 219;
  int left = 219, right = 219;
  int bottomLeft = 219, bottom = 219, bottomRight = 219;
  int inverseTitle = 1;
};

struct CellPos {
  int x = 0;
  int y = 0;
  bool operator==(const CellPos&) const = default;
};

// The process-wide console state.
struct ConsoleGrid {
  int columns = 0;
  int rows = 0;
  std::vector<ConsoleCell> cells;  // row-major, index x + y * columns
  TextPalette palette{};

  int cellWidth = 0, cellHeight = 0;  // pixels, fixed at init
  int resizingMethod = 3;
  TTF_Font* font = nullptr;
  int fontFace = -1;                  // index of the chosen face in the font file
  int glyphMaxWidth = 0, glyphMaxHeight = 0;
  unsigned atlasNearest = 0, atlasSmooth = 0;
  int atlasWidth = 0, atlasHeight = 0;
  // The atlas textures' texels as R, G, B, A bytes, row by row, atlasWidth a row; and a number
  // that changes whenever the atlas is made again or dropped.
  std::vector<uint8_t> atlasTexels;
  unsigned atlasSerial = 0;

  int cursorVisible = 0, cursorX = 0, cursorY = 0;
  int cursorGlyph = 95;
  // Flipped by SDL's timer thread, read by the drawing thread.
  std::atomic<int> cursorPhase{0};
  std::atomic<int> blinkPhase{0};
  int mouseHighlight = 1;
  FrameCharSet frameChars;
  int consoleQuit = 0;
  int lastKey = 0;
  SDL_TimerID cursorTimer = 0, blinkTimer = 0;
  SDL_Cursor* pointer = nullptr;
};
extern ConsoleGrid console;

// ---- cells -------------------------------------------------------------------------------

// Makes a grid of the given size filled with one cell (used by init and by tests).
// Returns 0 when the size cannot be allocated (2^28 cells or more, negative sizes).
int qConsole_AllocateCells(int columns, int rows, int character, int foreground, int background);

// The hot path of the Explore-Mode workers: no range check. Colours of -1 keep the cell's.
void qConsole_PutChar(int character, int x, int y, int foreground, int background, int blink);
void qConsole_PutCharClipped(int character, int x, int y, int foreground, int background,
                             int blink);
// The operations below ignore cells outside the grid (reads there give 0).
void qConsole_SetChar(int character, int x, int y);
void qConsole_SetColors(int x, int y, int foreground, int background);
int qConsole_GetForeground(int x, int y);
int qConsole_GetBackground(int x, int y);
void qConsole_Print(const std::string& text, int x, int y, int foreground, int background,
                    int blink);
void qConsole_FillRow(int character, int count, int x, int y, int foreground, int background,
                      int blink);
void qConsole_ColorRow(int foreground, int background, int count, int x, int y);
void qConsole_FillRect(int character, int x0, int y0, int x1, int y1, int foreground,
                       int background, int blink);
void qConsole_Clear(int character, int foreground, int background, int blink);

void qConsole_ShowCursor(int flag);
void qConsole_SetCursorPos(int x, int y);
void qConsole_SetCursorGlyph(int character);
void qConsole_SetMouseHighlight(int flag);
void qConsole_SetFrameChars(int topLeft, int top, int topRight, int left, int right,
                            int bottomLeft, int bottom, int bottomRight, int inverseTitle);

// ---- text palette ------------------------------------------------------------------------

// Reads programFolder + "Text_Mode_Palettes/" + name into console.palette.
// 1 when all 16 entries were read; entries read before a failure stay changed.
int qConsole_LoadPalette(const std::string& name);

// ---- patterns ----------------------------------------------------------------------------

void qConsole_DrawLine(int character, int x0, int y0, int x1, int y1, int foreground,
                       int background, int blink, int clipped);
// Writes the 256 codes (or table[0..255]) perRow to a row; returns the next write position.
CellPos qConsole_DrawCharset(int x, int y, int perRow, int foreground, int background,
                             const int* table = nullptr);
void qConsole_DrawCodeTable(int foreground, int numberColor, int background);
void qConsole_DrawColorTest(int x, int y);

// ---- life cycle --------------------------------------------------------------------------

// fontPath is relative to programFolder. Needs the OpenGL context of qSDL_Init.
// 1 success; -1 "EGA.dat", -2 font engine, -3 cells, -4 font or atlas.
int qConsole_Init(const std::string& fontPath, int resizingMethod, int columns, int rows,
                  int fillCharacter, int fillForeground, int fillBackground);
void qConsole_Shutdown();

// ---- drawing (OpenGL) --------------------------------------------------------------------

int qConsole_OriginX();
int qConsole_OriginY();
void qConsole_SetClearColor(int index);
void qConsole_Render(int alpha);
// How qConsole_Render made its last frame: both passes (kDrawn), both passes and then kept
// off-screen because the frame before looked the same (kKept), or one copy of the kept
// frame (kCopied).
enum class ConsoleFrameKind { kDrawn, kKept, kCopied };
ConsoleFrameKind qConsole_LastFrameKind();
// Drawing code that changes what a console frame depends on in a way the console cannot see
// (for example a texture's contents) calls this so the next frame is drawn afresh. Frames
// presented by other code between two console frames need no call: they are noticed.
void qConsole_InvalidateFrameCache();
// Frees the kept frame's buffer (while its OpenGL context is current); done by
// qConsole_Shutdown.
void qConsole_ReleaseFrameCache();
void qConsole_DrawText(const std::string& text, int x, int y, int glyphWidth, int glyphHeight,
                       int red, int green, int blue, int alpha, int smooth);
// Tests read what is drawn in graphics mode: the observer sees every qConsole_DrawText call,
// with the text, its pixel position and alpha, whether or not there is an atlas to draw with.
// An empty function removes it.
void qConsole_SetDrawTextObserver(
    std::function<void(const std::string& text, int x, int y, int alpha)> observer);
void qConsole_DrawCaption(const std::string& text, int red, int green, int blue, int present);
// The end of every pass of a modal loop: draw the console, pace, swap.
void qConsole_ModalStep();
// Tests drive modal loops without a window: when set, the hook runs instead of the frame step
// (typically pushing the next events). An empty function restores drawing.
void qConsole_SetModalStepHook(std::function<void()> hook);

// ---- input -------------------------------------------------------------------------------

CellPos qConsole_MouseCell();
// The cell under a window pixel (pixels outside the grid give the nearest edge cell).
CellPos qConsole_CellAt(int pixelX, int pixelY);
void qConsole_WarpMouse(int x, int y);
// The transparent pointer and the cursor and blink timers (steps 7 and 9 of init).
void qConsole_StartPointerAndTimers();
void qConsole_StopPointerAndTimers();
