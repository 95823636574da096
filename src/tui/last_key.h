// The key press that ended the last qConsole_WaitKey, for a box that hands its closing key on.
#pragma once

#include <SDL2/SDL_keyboard.h>

// sym 0 when the wait ended by a mouse release or a window close.
struct LastKeyPress {
  SDL_Keycode sym = 0;
  Uint16 mod = 0;
};
LastKeyPress qConsole_LastKeyPress();

// Modifier and lock keys: alone they type nothing and mean nothing to a screen.
bool IsModifierKey(SDL_Keycode key);
