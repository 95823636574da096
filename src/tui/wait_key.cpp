// The modal wait for a key of the console: the message boxes and the menus end on it.
#include <SDL2/SDL.h>

#include "console/console.h"
#include "tui/last_key.h"
#include "core/ui_log.h"
#include "tui/modal_step.h"

bool IsModifierKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI:
    case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

namespace {

// The first code point of a UTF-8 text; only whether it is below 128 matters to us.
int FirstCodePoint(const char* text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  return lead < 0x80 ? lead : 0x80;
}

// The character of a key press that SDL did not follow with text: the control keys that have
// one, and Ctrl with a letter as a terminal sends it.
int CharacterOfKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_DELETE: return 127;
    default: break;
  }
  if (key.sym >= SDLK_a && key.sym <= SDLK_z && (key.mod & KMOD_CTRL))
    return static_cast<int>(key.sym - SDLK_a + 1);
  if (key.sym >= 32 && key.sym < 127 && !(key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
    return static_cast<int>(key.sym);
  return 0;
}

}  // namespace

// How a key press becomes a character in SDL 2: the press arrives as SDL_KEYDOWN, and when it
// types text SDL queues an SDL_TEXTINPUT right behind it in the same pump. So on a press we
// take that text event if it is there; without one the keysym decides (Return, Escape, ...,
// or 0 for arrows and function keys). A text event seen alone (an input method that commits
// late) counts as a key press too. Bare modifier keys end nothing: they are how characters
// above 127 are typed, and those must not end the wait.
namespace {
LastKeyPress lastKeyPress;
}  // namespace

LastKeyPress qConsole_LastKeyPress() { return lastKeyPress; }

int qConsole_WaitKey(int mouseReleaseEnds) {
  // Nested in a dialog, text input must stay on after we return: the scope counts.
  TextInputScope textInput;
  SDL_Event event;
  // Input typed before the wait does not answer it, but a window close does: it ends this
  // wait and every later one, as a close during the wait would.
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) console.consoleQuit = 1;
  }
  UiLogExpectWait();
  lastKeyPress = LastKeyPress{};
  while (console.consoleQuit == 0) {
    bool done = false;
    if (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_KEYDOWN: {
          if (IsModifierKey(event.key.keysym.sym)) break;
          SDL_Event text;
          int character;
          if (SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
            character = FirstCodePoint(text.text.text);
          else
            character = CharacterOfKey(event.key.keysym);
          if (character < 128) {
            console.lastKey = character;
            lastKeyPress = {event.key.keysym.sym, event.key.keysym.mod};
            done = true;
          }
          break;
        }
        case SDL_TEXTINPUT: {
          const int character = FirstCodePoint(event.text.text);
          if (character < 128) {
            console.lastKey = character;
            done = true;
          }
          break;
        }
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:  // the wheel's buttons 4 and 5 are a press and release at once
          if (mouseReleaseEnds) done = true;
          break;
        case SDL_QUIT:
          console.consoleQuit = 1;
          done = true;
          break;
        default:
          break;
      }
    }
    ModalStep();
    if (done) break;
  }
  return console.lastKey;
}
