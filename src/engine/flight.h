// Aiming for the user: the finder (deep/finder.h) asked about a region of the current
// fractal, and a flight that zooms the view there at a constant rate, as a held Page Up does.
#pragma once

#include <atomic>
#include <string>

#include "deep/finder.h"
#include "engine/big_float.h"

class Fractal;

// The finder's question about the disc of this radius (plane units) about (x, y) for the
// fractal's formula, modifiers and iteration count.
finder::Request FinderRequest(const Fractal& f, const BigFloat& x, const BigFloat& y,
                              long double radius, finder::Target target);

// The same about the whole view: its centre and half its smaller extent.
finder::Request FinderRequestForView(const Fractal& f, finder::Target target);

// A plane length as a long double (its range reaches far below double's).
long double LongDoubleOf(const BigFloat& v);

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
