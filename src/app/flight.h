// Aiming for the user: a search by the finder (engine/finder_request.h) on a thread of its
// own, and a flight that zooms the view there at a constant rate, as a held Page Up does.
#pragma once

#include <string>

#include "engine/finder_request.h"

class Fractal;

// ---- The flight ---------------------------------------------------------------------------
// The keys: A finds the minibrot nearest the mouse and flies there, E the nearest spiral
// centre, U tours (finds a minibrot in the view, flies there, finds again inside, until
// Escape, nothing is found or the deepest view). During a search or a flight Escape stops it.
// True when the key was one of these and is used up.
bool FlightKey(Fractal& f, int key);
// Once a frame before the held keys: takes a finished search and moves the view one step.
void FlightFrame(Fractal& f);
// True while a search runs or the view flies.
bool FlightBusy();
// The found point as a mark on the Explore Mode screen, while there is one.
void DrawFlightMark(const Fractal& f);
// Stops what runs (the search is abandoned) and records where the view is.
void StopFlight(Fractal& f, const std::string& message);
