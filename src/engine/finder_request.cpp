// The finder's questions about the current fractal (engine/finder_request.h).
#include "engine/finder_request.h"

#include <algorithm>
#include <cmath>

#include "engine/fractal.h"
#include "deep/plane_view.h"

// Rounds to nearest, so a tiny length keeps long double's wider exponent range instead of
// underflowing as a double.
long double LongDoubleOf(const BigFloat& v) { return mpfr_get_ld(v.get(), MPFR_RNDN); }

// Centre digits grow with depth, e.g. radius 1e-30 gives ceil(30) + 20 = 50 digits; radius 1 or
// more gives the floor of 20.
finder::Request FinderRequest(const Fractal& f, const BigFloat& x, const BigFloat& y,
                              long double radius, finder::Target target) {
  finder::Request r;
  r.formula = f.record.functionNo;
  r.modifiers[0] = f.modifier1;
  r.modifiers[1] = f.modifier2;
  r.modifiers[2] = f.modifier3;
  r.modifiers[3] = f.modifier4;
  // Every digit of the centre the depth needs, and a few more.
  const int digits =
      std::max(20, static_cast<int>(std::ceil(-std::log10(radius))) + 20);
  r.centreX = x.ToScientific(digits);
  r.centreY = y.ToScientific(digits);
  r.radius = radius;
  // A zero or negative iteration count still asks for one step.
  r.iterations = std::max(1, f.iterations);
  r.target = target;
  return r;
}

finder::Request FinderRequestForView(const Fractal& f, finder::Target target) {
  // fabs guards against a negative extent; a 4 by 3 view gives radius 1.5.
  const long double w = std::fabs(LongDoubleOf(f.view.Width()));
  const long double h = std::fabs(LongDoubleOf(f.view.Height()));
  return FinderRequest(f, f.view.CentreX(), f.view.CentreY(), std::min(w, h) / 2, target);
}
