// The held keys of Explore Mode and Render Mode, and the steps they and the status bar use.
//
// Explore Mode navigation is continuous: held keys and buttons act every frame through
// the steps of navigation.h; single actions come from key-down and button-up events, which
// the frame loop's dispatch handles (app/mode_events.h). Render Mode uses the same devices
// for palette work and colour cycling.
#pragma once

#include "tui/status_bars.h"

class Fractal;

// The steps of this frame, chosen from Ctrl and Shift at the start of every Explore Mode
// frame, before any event of that frame is handled.
extern int iterationStep;     // 8; 32 with Ctrl; 1 with Shift
extern double parameterStep;  // 0.01; 0.1 with Ctrl; 0.001 with Shift

void HandleHeldKeys();

// Above this count Home and End change it by a factor a second rather than by a step.
inline constexpr int kFastIterations = 1000;
// The most that holding Home takes a count to (a count already above it stays).
inline constexpr int kMostHeldIterations = 1000000;

// The count after one frame of holding Home (direction 1) or End (-1) from n: at or below
// kFastIterations `step` more or fewer (at least 1); above it times or divided by 2 per second
// of the frame's `seconds` (4 where step is Ctrl's, 4 or more), worked on `exact`, the count
// as a real number carried from frame to frame (so any frame rate gives the same factor a
// second), never past kMostHeldIterations upwards nor below 1. A step of 0 (Shift) rests.
int HeldIterationCount(int n, int direction, int step, double seconds, double& exact);

// The cycling direction that turns the colours "right" (or left) as shown, whichever way
// round the palette is displayed.
int VisibleCycleDirection(const Fractal& f, bool towardsRight);


// One held-button step of a field: left raises, right lowers.
void RaiseStatusField(Fractal& f, StatusField field);
void LowerStatusField(Fractal& f, StatusField field);
