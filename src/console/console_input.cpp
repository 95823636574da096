// The mouse of the console: the mouse-to-cell mapping, the invisible pointer and the cursor
// and blink timers.
#include <SDL2/SDL.h>

#include <algorithm>

#include "console/console.h"
#include "core/qsdl.h"

namespace {

Uint32 ToggleCursorPhase(Uint32 interval, void*) {
  console.cursorPhase.fetch_xor(1, std::memory_order_relaxed);
  return interval;
}

Uint32 ToggleBlinkPhase(Uint32 interval, void*) {
  console.blinkPhase.fetch_xor(1, std::memory_order_relaxed);
  return interval;
}

}  // namespace

CellPos qConsole_CellAt(int pixelX, int pixelY) {
  if (console.cellWidth <= 0 || console.cellHeight <= 0 || console.columns <= 0 ||
      console.rows <= 0)
    return {0, 0};
  const int x = (pixelX - qConsole_OriginX()) / console.cellWidth;
  const int y = (pixelY - qConsole_OriginY()) / console.cellHeight;
  return {std::clamp(x, 0, console.columns - 1), std::clamp(y, 0, console.rows - 1)};
}

CellPos qConsole_MouseCell() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return qConsole_CellAt(x, y);
}

void qConsole_WarpMouse(int x, int y) {
  SDL_Window* window = qSDL_Window();
  if (!window) return;
  SDL_WarpMouseInWindow(window, x * console.cellWidth + qConsole_OriginX() + console.cellWidth / 2,
                        y * console.cellHeight + qConsole_OriginY() + console.cellHeight / 2);
}

void qConsole_StartPointerAndTimers() {
  // A pointer of 32 x 32 pixels that are all transparent (mask and data 0): the system
  // pointer stays "shown" for the window manager while only our highlight marks the mouse.
  static const Uint8 kBlank[32 * 32 / 8] = {};
  if (!console.pointer) console.pointer = SDL_CreateCursor(kBlank, kBlank, 32, 32, 16, 16);
  if (console.pointer) SDL_SetCursor(console.pointer);
  SDL_ShowCursor(SDL_ENABLE);

  if (console.cursorTimer) SDL_RemoveTimer(console.cursorTimer);
  console.cursorTimer = SDL_AddTimer(500, ToggleCursorPhase, nullptr);
  if (console.blinkTimer) SDL_RemoveTimer(console.blinkTimer);
  console.blinkTimer = SDL_AddTimer(1000, ToggleBlinkPhase, nullptr);
}

void qConsole_StopPointerAndTimers() {
  if (console.cursorTimer) SDL_RemoveTimer(console.cursorTimer);
  if (console.blinkTimer) SDL_RemoveTimer(console.blinkTimer);
  console.cursorTimer = console.blinkTimer = 0;
  if (console.pointer) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(console.pointer);
    console.pointer = nullptr;
  }
}
