// The waypoint commands of Explore Mode: add, delete, the jumps, the transition time, and the
// live preview of the flight (the rows and their interpolation are output/waypoints.h).
#pragma once

#include "output/waypoints.h"

class Fractal;

// ---- commands -------------------------------------------------------------------------------

// Applies row i to f and makes it current (the transition time is not applied). Rows that do
// not exist are ignored.
void BeamToWaypoint(Fractal& f, int row);
void AddWaypoint(Fractal& f);             // Y, Z
void DeleteWaypoint(Fractal& f);          // D
void JumpToFirstWaypoint(Fractal& f);     // F5
void JumpToPreviousWaypoint(Fractal& f);  // F6
void JumpToNextWaypoint(Fractal& f);      // F7
void JumpToLastWaypoint(Fractal& f);      // F8
void ChangeTransitionTime(Fractal& f);    // T
// C in Explore Mode: explains what is missing with fewer than two rows, else PreviewMovie.
void PreviewMovieCommand(Fractal& f);

// Plays the path from currentWaypoint to the last row in Explore Mode, in real time (several
// steps per drawn frame when drawing is slow). Any key or mouse button stops it.
void PreviewMovie(Fractal& f);
