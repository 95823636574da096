// What the held-key and mouse-state handlers read of the keyboard and mouse each frame.
// The program reads SDL's state; tests install their own source to say what is held.
#pragma once

#include <SDL2/SDL_events.h>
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
  // The window pixel under the pointer, for screens drawn in pixels (the Palette Room);
  // (-1, -1) from a source that does not tell.
  virtual void MousePixel(int& x, int& y) const { x = y = -1; }
};

// SDL's mouse buttons in our numbering, translated here once for the frame loop and every
// modal loop: 1 left, 2 middle, 3 right as they are, the extra buttons X1 and X2 as 6 and 7.
int MouseButtonNumber(Uint8 sdlButton);
// The notches of one wheel event in the user's direction: above 0 turned up (button 4),
// below 0 down (button 5); each notch is one step. A wheel the system reports as flipped
// ("natural" scrolling) sends reversed values, turned back here. At most 100 a event, so
// a bogus count cannot hold a loop.
int WheelNotches(const SDL_MouseWheelEvent& wheel);

InputState& CurrentInput();
// Installs a source; nullptr puts the SDL one back. Returns the one it replaces.
InputState* SetInputState(InputState* source);
