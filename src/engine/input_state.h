// What the held-key and mouse-state handlers read of the keyboard and mouse each frame.
// The program reads SDL's state; tests install their own source to say what is held.
#pragma once

#include <SDL2/SDL_keyboard.h>

class InputState {
 public:
  virtual ~InputState() = default;
  // By key symbol, so letter keys follow the keyboard layout as key-down events do.
  virtual bool KeyHeld(SDL_Keycode key) const = 0;
  virtual SDL_Keymod Modifiers() const = 0;
  // 1 left, 2 middle, 3 right, 6 and 7 the extra buttons.
  virtual bool ButtonHeld(int button) const = 0;
  // The console cell under the pointer.
  virtual void MouseCell(int& column, int& row) const = 0;
};

InputState& CurrentInput();
// Installs a source; nullptr puts the SDL one back. Returns the one it replaces.
InputState* SetInputState(InputState* source);
