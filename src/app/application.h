// Start-up, the frame loop and shutdown of the program.
#pragma once

#include <SDL2/SDL_stdinc.h>

#include <string>

class Fractal;

// Display values for the next InitApplication instead of RESOLUTION_X, RESOLUTION_Y,
// BIT_DEPTH and FULLSCREEN: the options dialog tries a video mode before it writes it.
struct DisplayValues {
  bool active = false;
  int width = 0, height = 0, bitDepth = 0, fullscreen = 0;
};
extern DisplayValues trialDisplay;

// The start-up sequence; 1 on success, otherwise the negative code of the failing step
// (its message has been shown).
int InitApplication();
// Seeds the C library generator from the clock (nanoseconds). Called once, first thing at
// start-up: the seeds Space draws and the random choices then differ from start to start.
void SeedRandomFromClock();
void ShutdownApplication();
// Builds theFractal anew and applies the settings (at start-up and after option changes).
void RecreateFractal();
// One frame's engine step and drawing in the current mode (frame_loop.cpp).
void UpdateAndDraw(Fractal& f);
// The whole program: start-up, intro, frame loop, shutdown. Returns the exit code.
int RunApplication();
// One pass of the frame loop: the frame's input, the engine step and drawing, and the UI
// log's wait line once a frame has nothing left to do.
void RunFrame();

// The messages of the start-up failures, by code.
std::string StartupFailureMessage(int code, const std::string& paletteName,
                                  const std::string& fontName);

// One frame's input: held keys and mouse state, then every pending event. True when an
// input (IsFrameInput) was among the events.
bool PollInput();
// Handles every pending event; returns how many of them were input (IsFrameInput).
int DispatchEvents();
// The events that are the user's input to the frame loop, each answered by the UI log's wait
// line once handled: a key press, typed text, the pointer's motion, a mouse button's press or
// release, a wheel turn, the window's close request. (A key's release is not: one key
// stroke is one input.)
bool IsFrameInput(Uint32 sdlEventType);
// The navigation speed factor of a timed Explore Mode frame of this length.
double SpeedFactorForFrame(unsigned milliseconds);
// True for the keys whose release records a location in Explore Mode.
bool IsNavigationKey(int sdlKeycode);
// True for the keys that switch something or change the mode in this mode (Tab, F2, C, Home,
// Escape...): they act once per press, and the system's repeats of a held one are passed over,
// or a press whose release came late would switch back. Keys that step go on while held.
bool ActsOncePerPress(int sdlKeycode, bool renderMode);
