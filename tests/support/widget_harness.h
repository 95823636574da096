// Runs any widget or modal screen with no window.
//
//   WidgetHarness h;                      // SDL events only, an 80 x 50 console of blanks
//   h.PushText("64");                     // queued now: key press + text + release per char
//   h.PushKey(SDLK_RETURN);
//   int r = TuiEditInt(n, value, 5, 10, 10, 0, 1, 15, 1, kExitEnter);
//   EXPECT_EQ(h.RowText(10).substr(10, 2), "64");
//
// Events reach the widget through its own SDL_PollEvent, one per pass, so everything pushed
// before the call is consumed in order. Loops that drain the queue first (the console's wait
// for a key inside message boxes) need the events to arrive later: Script() steps are pushed
// one step per frame, at the end of each pass. OnFrame() sees the console after every frame,
// e.g. to read the first page of a long message.
//
// Frames replace drawing: the modal frame step, the console's own frame step and the
// "present now" step only count. The key repetition clock advances msPerFrame (10 ms) per
// frame, so holding a key repeats at a known frame. A runaway loop (script used up and
// maxIdleFrames frames without an event) gets a window-close event, so a wrong widget ends
// instead of hanging; ranAway() reports it.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"

class WidgetHarness {
 public:
  explicit WidgetHarness(int columns = 80, int rows = 50);
  ~WidgetHarness();
  WidgetHarness(const WidgetHarness&) = delete;
  WidgetHarness& operator=(const WidgetHarness&) = delete;

  // ---- events queued now ----
  void PushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE);  // press and release
  void PushKeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE);
  void PushKeyUp(SDL_Keycode sym);
  void PushText(const std::string& characters);  // one typed key per character
  // Typed characters, with named keys in braces: {RET} {KPENTER} {ESC} {BS} {DEL} {TAB}
  // {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP} {PGDN}. "1-{BS}{RET}" types 1 and -,
  // then presses Backspace and Return. An unknown name throws.
  void PushKeys(const std::string& keys);
  void PushQuit();                               // the window's close button
  void PushMouseUp();

  // ---- events pushed one step per frame ----
  class ScriptBuilder {
   public:
    explicit ScriptBuilder(WidgetHarness& h) : h_(h) {}
    ScriptBuilder& Key(SDL_Keycode sym);  // press and release in one step
    ScriptBuilder& KeyDown(SDL_Keycode sym);
    ScriptBuilder& KeyUp(SDL_Keycode sym);
    ScriptBuilder& Text(const std::string& characters);  // one step per character
    ScriptBuilder& Keys(const std::string& keys);  // as PushKeys, one step per key
    ScriptBuilder& Quit();
    ScriptBuilder& MouseUp();
    ScriptBuilder& Wait(int frames);  // steps that push nothing

   private:
    WidgetHarness& h_;
  };
  // h.Script().Key(SDLK_DOWN).Wait(3).Key(SDLK_RETURN);
  ScriptBuilder Script() { return ScriptBuilder(*this); }
  void OnFrame(std::function<void(int frame)> callback) { onFrame_ = std::move(callback); }
  // Called after every present, also of screens that show without waiting (progress boxes).
  void OnPresent(std::function<void(int present)> callback) { onPresent_ = std::move(callback); }

  // ---- results ----
  int frames() const { return frames_; }
  int presents() const { return presents_; }
  bool ranAway() const { return ranAway_; }
  int pendingEvents() const;  // events still queued
  int msPerFrame = 10;
  int maxIdleFrames = 2000;

  // ---- reading the console ----
  const ConsoleCell& Cell(int x, int y) const;
  // The characters of a row; code 0 reads as a space, other codes as their byte.
  std::string RowText(int y) const;
  // The characters of row y from x on, count cells.
  std::string Text(int x, int y, int count) const;
  // The whole grid for failure messages: one line per row, code 219 as '#', codes 0 and
  // others outside ASCII as ' ' and '?'.
  std::string Screen() const;
  // Fills the grid with one character in one colour pair.
  void Fill(int character, int foreground, int background);

 private:
  static void FrameStep();
  static void PresentStep();
  static Uint32 Clock();
  void Frame();
  static SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod);
  static SDL_Event TextEvent(char c);
  static std::vector<SDL_Event> Typed(char c);
  // The events of each key of a PushKeys text.
  static std::vector<std::vector<SDL_Event>> ParseKeys(const std::string& keys);

  std::vector<std::vector<SDL_Event>> script_;
  size_t scriptNext_ = 0;
  std::function<void(int)> onFrame_;
  std::function<void(int)> onPresent_;
  int frames_ = 0;
  int presents_ = 0;
  int idleFrames_ = 0;
  bool ranAway_ = false;
  Uint32 now_ = 1000;
};
