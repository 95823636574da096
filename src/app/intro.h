// The start-up show and what every run does before the frame loop starts.
//
// RunIntro, in order: the intro animation and the logo slide, the run counter and render
// threads, the welcome box, the nickname (first start), cache clearing, the start-up fractal,
// the main menu and the greeting in the status bar.
//
// Everything draws through the console and ends each frame with ModalStep (render, pace,
// swap), reads the clock through ModalTicks and events from SDL's queue, so tests run the
// whole show on a fake clock with no window (see tests/support/widget_harness.h).
//
// MIRABO_INTRO=skip leaves out the animation and the slide, MIRABO_INTRO=fast plays them in
// about 2 s; MIRABO_UI_LOG=1 prints a line when each step of the start-up waits for the user
// (see core/ui_log.h and the README, "Tests").
#pragma once

#include <SDL2/SDL_stdinc.h>

#include <ctime>
#include <string>
#include <vector>

class Fractal;

// ---- the animation ---------------------------------------------------------------------------

enum class IntroKind { kReal, kFast, kSkip };
// MIRABO_INTRO: "skip", "fast", anything else (or unset) the real intro.
IntroKind IntroKindFromEnvironment();

struct IntroPace {
  double m1StepScale = 1.0;  // the M1 step per 60 Hz frame, in units of 0.0025
  Uint32 gapMs = 2000;       // no line
  Uint32 showMs = 3000;      // one line
};
IntroPace IntroPaceFor(IntroKind kind);

// The seven lines of text set 1 to 4; "<LOGO>" stands for the logo, "" for nothing. Any
// other set is empty.
const std::vector<std::string>& IntroTextSet(int set);

// Which line the animation shows: first a gap, then each line for a show phase with a gap
// between lines. Times in milliseconds of ModalTicks.
class IntroTextTimer {
 public:
  IntroTextTimer(Uint32 start, const IntroPace& pace);
  // The line index to draw at now, or -1 for none (also past the last line: the caller
  // compares with the set's size).
  int Step(Uint32 now);

 private:
  IntroPace pace_;
  Uint32 deadline_;
  bool showing_ = false;
  int index_ = -1;
};

// A text line centred on the middle row, or the logo for "<LOGO>"; clipped to the grid.
void DrawIntroLine(const std::string& line);
// The four logo rows with their top row at top, from column columns / 2 - 11.
void DrawLogo(int top);
// "press any key to continue", blinking, two rows above the bottom.
void DrawIntroPrompt();

struct IntroRun {
  int frames = 0;
  double m1 = 0.0;        // where the sweep stopped
  double speed = 0.0;     // the last speed factor
  bool stopped = false;   // by a key, a button release or a close
};
// The animation over the fractal f holds (already the intro fractal), until M1 has swept
// from 2.6 below -2.6 or the user stops it. A window close ends only the animation. Each
// frame's picture is computed on the render workers while the frame before is drawn, so M1
// steps by the length of the last frame shown in full; afterwards f holds the last frame
// shown (its M1 and turn), never the one computed ahead.
IntroRun PlayIntroAnimation(Fractal& f, int textSet, const IntroPace& pace);

// Slides the logo from the middle of the grid up to a fifth of its height over the fractal
// without text; returns the number of steps. Reads no input.
int LogoSlide(Fractal& f);
// The pause between slide steps (SDL_Delay unless replaced; nullptr restores it).
void SetIntroSleep(void (*sleep)(Uint32 ms));

// ---- the start-up steps ----------------------------------------------------------------------

// Counts the run (RUN_COUNT, never beyond the int maximum) and settles the render thread
// count: a stored value below 1 is detected and written back; when detection fails, 1 and a
// message. Reads the nickname into userName.
void ApplyRunSettings();
// The processor count used by ApplyRunSettings (DetectProcessorCount unless replaced).
void SetProcessorCountSource(int (*detect)());

// The welcome box's text for this run.
std::string WelcomeText(int runCount, const std::string& name);
void ShowWelcomeBox();

// Asks until a nickname is given and writes it. False when the window was closed at the
// prompt (nothing written).
bool AskNickname();

// When CLEAR_CACHE asks for it: the notice, every ".cache" file gone, CLEAR_CACHE=0.
void ClearCachesIfAsked();

// Loads Data/Standard.INI into the engine and records it as the first location.
void LoadStartupFractal();

// The status greeting for this run at the given local time (nullptr: no local time). False
// when there is none.
bool GreetingFor(int runCount, const std::string& name, const std::tm* localTime,
                 std::string& text, int& alert);

void RunIntro();

// With the UI log on, prints "startup: " + what on standard output at once, so a test knows
// which box waits for it.
void StartupLog(const char* what);
