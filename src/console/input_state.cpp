/*
 * Supplies keyboard and mouse state from SDL's live state through one InputState, and turns SDL's
 * button numbers and wheel events into the program's own numbering. A file-local pointer picks the
 * source that CurrentInput returns; SetInputState swaps it and hands back the one it replaced.
 */
#include "console/input_state.h"

#include <SDL2/SDL.h>

#include "console/console.h"

namespace {
class SdlInputState final : public InputState {
 public:
  bool KeyHeld(SDL_Keycode key) const override {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    const SDL_Scancode code = SDL_GetScancodeFromKey(key);
    // A key with no scancode on the current layout, or one outside the array SDL reports, reads as
    // not held.
    return keys && code > SDL_SCANCODE_UNKNOWN && code < count && keys[code];
  }
  SDL_Keymod Modifiers() const override { return SDL_GetModState(); }
  bool ButtonHeld(int button) const override {
    const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
    switch (button) {
      case 1: return held & SDL_BUTTON_LMASK;
      case 2: return held & SDL_BUTTON_MMASK;
      case 3: return held & SDL_BUTTON_RMASK;
      case 6: return held & SDL_BUTTON_X1MASK;
      case 7: return held & SDL_BUTTON_X2MASK;
      default: return false;
    }
  }
  void MouseCell(int& column, int& row) const override {
    const CellPos cell = qConsole_MouseCell();
    column = cell.x;
    row = cell.y;
  }
  void MousePixel(int& x, int& y) const override { SDL_GetMouseState(&x, &y); }
};

SdlInputState sdlInput;
InputState* current = &sdlInput;
}  // namespace

int MouseButtonNumber(Uint8 sdlButton) {
  if (sdlButton == SDL_BUTTON_X1) return 6;
  if (sdlButton == SDL_BUTTON_X2) return 7;
  return sdlButton;
}

int WheelNotches(const SDL_MouseWheelEvent& wheel) {
  constexpr Sint32 kMost = 100;
  // Clamping comes before the flip, so a flipped wheel reporting 250 gives -100.
  const Sint32 y = wheel.y < -kMost ? -kMost : wheel.y > kMost ? kMost : wheel.y;
  return wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -y : y;
}

InputState& CurrentInput() { return *current; }

InputState* SetInputState(InputState* source) {
  InputState* previous = current;
  // nullptr puts back the SDL source, so current is never null and CurrentInput can dereference it
  // unchecked.
  current = source ? source : &sdlInput;
  return previous;
}
