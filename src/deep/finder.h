// Finds what is worth zooming into near a view: the centre (nucleus) of the nearest minibrot,
// or the centre of the nearest spiral (a point whose orbit from the critical point 0 lands on
// a cycle after a few steps), for the formulas whose step is a quadratic map of the plane.
//
// How: the period comes from the region's disc carried along the orbit of its centre to
// first order (the orbit in full precision, its Jacobian with respect to the point in long
// double): the first iteration whose image of the disc holds 0 (a spiral: holds the point
// where two orbit values cancel) gives the period and Newton's first step. Newton's method
// then solves for the exact place in the precision the depth needs, with the Jacobian the
// formula's own step gives over dual numbers (abs folds through the sign case of each
// value). The point found is checked by its orbit before it is offered: the orbit returns to
// 0 after exactly the period (a spiral: lands on a cycle of the period after the preperiod).
// Its size and orientation come from the derivatives along the orbit at the point, and give
// the view that frames it.
//
// Formulas: 1 (any modifiers), 106, 108, 111, 112, 114, 115, 120, 129 in the plane of c,
// and the Julia types 2, 3 and 4 in their own plane (a minibrot there is a point that the
// map sends to 0 after the period: a small copy of the set around 0). Nothing here knows the
// program's fractal object, the screen or the threads: it takes a value and returns one.
#pragma once

#include <atomic>
#include <string>

namespace finder {

enum class Target { kMinibrot, kSpiral };

enum class Status {
  kFound,
  kNothing,           // no periodic point in the region within the iterations
  kNoConvergence,     // Newton's method left the region or did not settle
  kPeriodTooHigh,     // the period asked for is above the iteration count
  kUnsupported,       // the formula's step is not a quadratic map of the plane
  kBadInput,          // the centre or the size could not be read
  kStopped,           // the stop flag was raised
};

struct Request {
  int formula = 1;
  double modifiers[4] = {1.0, 2.0, 0.0, 0.0};
  // The region: a disc about the centre (decimal numbers) of this radius in plane units.
  std::string centreX = "0", centreY = "0";
  long double radius = 1.5L;
  int iterations = 1000;  // periods and preperiods up to this many steps
  Target target = Target::kMinibrot;
  // Only what is smaller than this is offered (0: anything, bulbs too), and a minibrot only
  // when it is not a bulb on a larger component: else the next period is tried.
  long double maxSize = 0;
  // A period to solve for instead of finding it (0: find it).
  int period = 0;
  const std::atomic<bool>* stop = nullptr;
};

struct Result {
  Status status = Status::kNothing;
  std::string message;  // one line for the user
  int period = 0;
  bool spiral = false;
  int preperiod = 0;    // spirals only
  // The point found, with the digits its depth needs.
  std::string pointX, pointY;
  // Size of the minibrot (the distance from its centre to its cusp is about a quarter of
  // it) or the scale of the spiral's neighbourhood, and its orientation in radians.
  long double size = 0;
  double angle = 0;
  // The view that frames it: centre and height (plane units).
  std::string viewX, viewY;
  long double viewHeight = 0;
  int digits = 0;  // significant digits of the texts above
};

// True for the formulas above.
bool CanFind(int formula);

// Finds one point near the region. Returns after at most a few full-precision passes over
// the orbit per Newton step; checks the stop flag every few hundred iterations.
Result Find(const Request& request);

// "period 12 centre -1.7 0.01 height 1e-5" (and " preperiod 3" for a spiral).
std::string Describe(const Result& result);

}  // namespace finder
