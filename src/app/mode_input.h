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

// The cycling direction that turns the colours "right" (or left) as shown, whichever way
// round the palette is displayed.
int VisibleCycleDirection(const Fractal& f, bool towardsRight);


// One held-button step of a field: left raises, right lowers.
void RaiseStatusField(Fractal& f, StatusField field);
void LowerStatusField(Fractal& f, StatusField field);
