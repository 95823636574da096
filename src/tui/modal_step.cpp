#include "tui/modal_step.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_timer.h>

#include "console/console.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "console/input_state.h"

namespace {

void (*displayStep)() = nullptr;
void (*presentStep)() = nullptr;
Uint32 (*clockFn)() = nullptr;
int textInputDepth = 0;

constexpr Uint32 kRepeatDelayMs = 500;
constexpr Uint32 kRepeatIntervalMs = 30;

// The character of a key press that SDL did not follow with text, read as the console's wait
// for a key reads it: the control keys that have one, and a plain printable key as itself.
int CharacterOfKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    case SDLK_DELETE:
      return 127;
    default:
      break;
  }
  if (key.sym >= 32 && key.sym < 127 && !(key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
    return static_cast<int>(key.sym);
  return 0;
}

// The first code point of a UTF-8 text; 0 for an empty or broken one.
int FirstCodePoint(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (s[0] < 0x80) return s[0];
  int length = 0;
  int value = 0;
  if ((s[0] & 0xE0) == 0xC0) {
    length = 2;
    value = s[0] & 0x1F;
  } else if ((s[0] & 0xF0) == 0xE0) {
    length = 3;
    value = s[0] & 0x0F;
  } else if ((s[0] & 0xF8) == 0xF0) {
    length = 4;
    value = s[0] & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  return value;
}

// Takes the text-input event that SDL queues directly behind a key press, if there is one.
bool TakeFollowingText(int& codePoint) {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
  if (next.type != SDL_TEXTINPUT) return false;
  SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  codePoint = FirstCodePoint(next.text.text);
  return true;
}

}  // namespace

void ModalStep() {
  if (displayStep)
    displayStep();
  else
    qConsole_ModalStep();
  if (!ModalInputPending()) UiLogWaiting();
}

void SetModalDisplayStep(void (*step)()) { displayStep = step; }

void ModalPaceAndSwap() {
  if (displayStep)
    displayStep();
  else
    qSDL_PaceAndSwap();
  if (!ModalInputPending()) UiLogWaiting();
}

void ModalPresent() {
  if (presentStep) {
    presentStep();
    return;
  }
  qConsole_Render(255);
  qSDL_SwapBuffers();
}

void SetModalPresentStep(void (*step)()) { presentStep = step; }

bool ModalInputPending(bool motionToo) {
  if (!UiLogOn()) return false;  // only the log asks
  SDL_PumpEvents();
  const auto any = [](Uint32 first, Uint32 last) {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, first, last) > 0;
  };
  return any(SDL_QUIT, SDL_QUIT) || any(SDL_KEYDOWN, SDL_KEYDOWN) ||
         any(SDL_TEXTINPUT, SDL_TEXTINPUT) || any(SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL) ||
         (motionToo && any(SDL_MOUSEMOTION, SDL_MOUSEMOTION));
}

Uint32 ModalTicks() { return clockFn ? clockFn() : SDL_GetTicks(); }

void SetModalClock(Uint32 (*clock)()) { clockFn = clock; }

TextInputScope::TextInputScope() {
  if (textInputDepth++ == 0) SDL_StartTextInput();
}

TextInputScope::~TextInputScope() {
  if (--textInputDepth == 0) SDL_StopTextInput();
}

namespace {
ModalInput OneWheelNotch(ModalKeys& keys) {
  ModalInput input;
  input.type = ModalInput::kMouseRelease;
  input.button = keys.wheelNotches > 0 ? 4 : 5;
  keys.wheelNotches += keys.wheelNotches > 0 ? -1 : 1;
  return input;
}
}  // namespace

namespace {
ModalInput ReadOneInput(ModalKeys& keys);
}  // namespace

ModalInput ReadModalInput(ModalKeys& keys) {
  ModalInput input = ReadOneInput(keys);
  if (input.type != ModalInput::kNothing) UiLogInputTaken();
  return input;
}

namespace {
ModalInput ReadOneInput(ModalKeys& keys) {
  if (keys.wheelNotches != 0) return OneWheelNotch(keys);
  SDL_Event event;
  if (!SDL_PollEvent(&event)) {
    if (keys.held && static_cast<Sint32>(ModalTicks() - keys.armedAt) >= 0) {
      keys.armedAt = ModalTicks() + kRepeatIntervalMs;
      ModalInput again = keys.key;
      again.repeated = true;
      return again;
    }
    return {};
  }

  ModalInput input;
  switch (event.type) {
    case SDL_QUIT:
      console.consoleQuit = 1;
      keys.held = false;
      input.type = ModalInput::kQuit;
      return input;

    case SDL_KEYDOWN: {
      int typed = 0;
      const bool hasText = TakeFollowingText(typed);
      // Held keys repeat by our own rule below, not at the system's rate.
      if (event.key.repeat) return input;
      input.type = ModalInput::kKey;
      input.sym = event.key.keysym.sym;
      input.unicode = hasText ? typed : CharacterOfKey(event.key.keysym);
      keys.held = true;
      keys.key = input;
      keys.armedAt = ModalTicks() + kRepeatDelayMs;
      return input;
    }

    case SDL_TEXTINPUT:
      // Text with no key press of its own (an input method): typed, but never repeated.
      keys.held = false;
      input.type = ModalInput::kKey;
      input.unicode = FirstCodePoint(event.text.text);
      return input;

    case SDL_MOUSEBUTTONUP:
      keys.held = false;
      input.type = ModalInput::kMouseRelease;
      input.button = MouseButtonNumber(event.button.button);
      return input;

    case SDL_MOUSEWHEEL:
      keys.held = false;
      keys.wheelNotches = WheelNotches(event.wheel);
      if (keys.wheelNotches == 0) return input;  // turned sideways only
      return OneWheelNotch(keys);

    default:
      keys.held = false;
      if (event.type == SDL_MOUSEBUTTONDOWN) UiLogInputTaken();  // held from now on
      return input;
  }
}
}  // namespace
