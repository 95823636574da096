// The finder (deep/finder.h) asked about a region of the current fractal.
#pragma once

#include <atomic>
#include <string>

#include "deep/finder.h"
#include "numbers/big_float.h"

class Fractal;

// The finder's question about the disc of this radius (plane units) about (x, y) for the
// fractal's formula, modifiers and iteration count.
finder::Request FinderRequest(const Fractal& f, const BigFloat& x, const BigFloat& y,
                              long double radius, finder::Target target);

// The same about the whole view: its centre and half its smaller extent.
finder::Request FinderRequestForView(const Fractal& f, finder::Target target);

// A plane length as a long double (its range reaches far below double's).
long double LongDoubleOf(const BigFloat& v);
