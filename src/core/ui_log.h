// The UI log: with MIRABO_UI_LOG=1 the program says on standard output what its screens do,
// one flushed line at a time, so a script that drives it by keys knows when a key can be
// taken. (MIRABO_STARTUP_LOG=1, the older name, switches on the same log.)
//
//   startup: <step>           a step of the start-up begins or waits (see app/intro.h)
//   ui: open <kind>: <title>  a modal screen is drawn
//   ui: wait <kind>: <title>  it is on the screen with no input left to handle: a key sent
//                             from now on reaches it. Logged when it opens and again after
//                             every input it handled (a key press, a mouse button's press or
//                             release, a wheel turn), once it is done with it and nothing more
//                             is queued. After a button's press the screen has seen it held
//   ui: close <kind>: <title> it has gone (the screen under it is back)
//   ui: done <what>: <detail> a render, a file write (or a fractal file's deletion) or an
//                             external tool has ended
//   ui: wait frame: <mode>    the same for the frame loop (Explore Mode, Render Mode): a frame
//                             is shown with no input queued and nothing left to draw (no
//                             render running, no palette bar fading out). Logged again after
//                             every input the loop took (a key press, typed text, the
//                             pointer's motion, a mouse button's press or release, a wheel
//                             turn), whenever it came; a key's release alone is no input
//   ui: key: <name>           the frame loop has taken a key's press (SDL's name of the key:
//                             "PageUp", "Backspace"; the system's repeats of a held key are
//                             not logged): from now on the program has the key held
//   ui: button: <n>           the same for a mouse button's press (1 left, 2 middle, 3 right,
//                             6 and 7 the extra buttons)
//   ui: view: magnification <m>  the view's magnification as the top bar shows it
//                             ("1.5E+0250"), whenever its power of ten changes
//
// Kinds: message, info (opens only: it does not wait), question, input, list, select, form,
// browser, room, terrain, preview, progress; edit and buttons (an editor or a button row used
// alone); key (a wait for any key outside other screens). The title is the screen's title,
// or the first line of its text when it has none, in printable ASCII and at most 70
// characters. A screen that waits page by page (a long message) logs a wait for every page.
#pragma once

#include <string>

// True when MIRABO_UI_LOG or MIRABO_STARTUP_LOG is set to anything but "" or "0".
bool UiLogOn();

// Prints the line as it is (plus a newline) when the log is on.
void UiLogLine(const std::string& line);

// "ui: done <what>: <detail>".
void UiLogDone(const char* what, const std::string& detail);

// A modal screen for as long as it lives: "open" now, "close" at the end. A part (an editor,
// a button row, a list inside its box) is a screen of its own only when no other screen is
// open; inside one it says nothing, and the enclosing screen's wait stands for it.
class UiScreen {
 public:
  UiScreen(const char* kind, const std::string& title, bool part = false);
  ~UiScreen();
  UiScreen(const UiScreen&) = delete;
  UiScreen& operator=(const UiScreen&) = delete;

 private:
  friend void UiLogWaiting();
  friend void UiLogExpectWait();
  friend void UiLogInputTaken();
  const char* kind_;
  std::string title_;
  bool active_ = false;
  bool waited_ = false;
  UiScreen* outer_ = nullptr;
};

// Called by the frame step of every modal loop once its pass is on the screen and no input is
// queued: the innermost open screen logs its wait, unless it did since its last input.
void UiLogWaiting();
// The innermost screen has taken an input: its next UiLogWaiting logs again.
void UiLogInputTaken();
// For a wait that has just dropped the input made before it (a page of a message): the next
// UiLogWaiting logs a wait again, for the innermost screen or, outside every screen, a "key"
// wait.
void UiLogExpectWait();

// Called by the frame loop after each frame: busy when input was queued for it or it
// rendered. The first idle frame after busy ones logs "ui: wait frame: <mode>"; so does the
// first after a modal screen opened or closed.
void UiLogFrame(bool busy, const char* mode);

// Run before each wait line (qSDL installs one that makes the X server take everything drawn
// so far), so a screenshot taken after the line shows the frame it speaks of.
void SetUiLogSync(void (*sync)());

// The title as it is logged: the first line of text when title is empty, printable ASCII.
std::string UiLogTitle(const std::string& title, const std::string& text = {});
