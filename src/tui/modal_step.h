// What every modal loop (each widget, and the full-screen features that run their own loop)
// shares: the end-of-pass frame step, the one event read per pass with the widgets' key
// repetition, and Unicode translation while a loop runs.
//
// The display steps and the clock can be replaced, so tests drive any modal loop without a
// window: they push events into SDL's queue and read the console's cells back.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_stdinc.h>

// ---- frame steps -----------------------------------------------------------------------------

// The end of every pass of a modal loop: draw the console, pace, swap (by default
// qConsole_ModalStep). A pass after which no input is queued logs the screen's wait, once
// after it opened and once after each input it took (core/ui_log.h). The first pass of a screen logs its wait (core/ui_log.h).
void ModalStep();
// Installs the step ModalStep runs; nullptr restores the default.
void SetModalDisplayStep(void (*step)());

// The end of every pass of a full-screen loop that draws the whole screen itself (the Palette
// Room): pace and swap, no console. The installed step (tests) runs instead, as above.
void ModalPaceAndSwap();

// Draws the console and swaps at once, without pacing: for notices shown just before long
// work (the information box with its present flag).
void ModalPresent();
void SetModalPresentStep(void (*step)());

// True when an input a modal loop acts on is queued: a key press, typed text, a mouse button,
// a wheel turn or a close request (with motion: pointer movement too).
bool ModalInputPending(bool motionToo = false);

// Milliseconds for the key repetition; SDL_GetTicks unless replaced.
Uint32 ModalTicks();
void SetModalClock(Uint32 (*clock)());

// ---- Unicode translation ----------------------------------------------------------------------

// Text input is on while at least one scope lives. Dialogs nest (a form runs one editor
// after another), and stopping text input makes SDL drop typed text still queued, so only
// the outermost scope switches it off.
class TextInputScope {
 public:
  TextInputScope();
  ~TextInputScope();
  TextInputScope(const TextInputScope&) = delete;
  TextInputScope& operator=(const TextInputScope&) = delete;
};

// ---- one event per pass ------------------------------------------------------------------------

struct ModalInput {
  enum Type { kNothing, kKey, kQuit, kMouseRelease };
  Type type = kNothing;
  SDL_Keycode sym = SDLK_UNKNOWN;
  // What SDL 1.2 called the key's Unicode value: the typed character, or the control code
  // of Return (also Keypad Enter), Escape, Backspace, Tab and Delete; 0 for keys without a
  // character (arrows, function keys). 128 or more for characters outside ASCII. A key
  // press that comes without text reads as its own symbol when that is printable.
  int unicode = 0;
  bool repeated = false;  // produced by holding the key down
  // For kMouseRelease: the button, 1 to 7 (4 and 5 one notch of the wheel up and down).
  int button = 0;

  bool IsKey(SDL_Keycode k) const { return type == kKey && sym == k; }
  bool IsEnter() const { return type == kKey && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER); }
};

// The key a loop is repeating. One per loop: a new loop starts with nothing held.
struct ModalKeys {
  bool held = false;
  ModalInput key;
  Uint32 armedAt = 0;
  // Notches of a wheel event still to hand out, one release per read (sign as WheelNotches).
  int wheelNotches = 0;
};

// Polls one event. A new key press acts at once and arms its repetition for 500 ms later;
// while that key stays down it acts again each time the armed moment has passed (re-armed
// 30 ms on); releasing it, or any other event, stops the repetition. The system's own key
// repeat is ignored, so held keys repeat at one rate everywhere. The typed character of a
// key press is taken from the text-input event SDL queues right behind it. A quit event
// sets console.consoleQuit. A mouse release gives its button; a wheel event of n notches
// gives n releases of button 4 or 5, one per read.
ModalInput ReadModalInput(ModalKeys& keys);

// ---- the wait for a key ------------------------------------------------------------------------

// Waits for a typed character below 128 (or, with mouseReleaseEnds, a mouse release) and
// returns console.lastKey. Input queued before the call does not answer it; a window close
// does, and sets console.consoleQuit (wait_key.cpp).
int qConsole_WaitKey(int mouseReleaseEnds);
