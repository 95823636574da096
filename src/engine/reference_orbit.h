// The reference orbit of a deep picture: the orbit of one point C (the view's centre),
// computed once in arbitrary precision and kept as doubles, against which every pixel's orbit
// is followed as a small offset (engine/deep_formula.h).
//
// It holds two runs of points in one array:
//   - the start run: Z0 = the formula's start point, Z1 = F(Z0, C), ... ;
//   - the rebase run: R0 = 0 (the critical point), R1 = F(0, C), ... , which a pixel's orbit
//     restarts on whenever it comes closer to 0 than to the reference (rebasing), so no glitch
//     correction is ever needed. When the start point is 0 both runs are the same points.
// Each run ends after its first point that escapes (kept, since a pixel one step behind still
// steps onto it), or when the iteration count is reached.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "engine/big_float.h"
#include "engine/wide_double.h"

class Fractal;
class DeepFormula;

struct ReferenceOrbit {
  // What it was computed for: the view's centre, the formula and its parameters.
  BigFloat centreX, centreY;
  const DeepFormula* formula = nullptr;
  long precision = 0;
  int iterations = 0;
  double bailout = 0;
  double modifiers[4] = {0, 0, 0, 0};

  // The centre minus the point actually iterated (the centre rounded to `precision`), added
  // to every pixel's offset.
  double offsetX = 0, offsetY = 0;
  // The same with a wide exponent, for views below double's range.
  WideDouble wideOffsetX, wideOffsetY;

  // The points, start run first: indices [0, startLength), then [rebaseStart, rebaseEnd).
  std::vector<double> re, im;
  int startLength = 0;
  int rebaseStart = 0, rebaseEnd = 0;

  // True when it serves a picture of this fractal at this view and precision.
  bool Serves(const Fractal& f, const DeepFormula& deep, long neededPrecision) const;
  // False for an orbit pixels cannot follow (its rebase run has no second point: parameters
  // that are not numbers, or no memory for it).
  bool Usable() const;
};

// The nearest WideDouble of an arbitrary-precision number.
WideDouble ToWide(const BigFloat& x);

// Bits a reference orbit at the view's centre needs: the view's depth below the centre's
// magnitude, the finest sample (16383 pixels, 6 x 6 supersampling) and a margin, rounded up
// to 64 so that zooming on the centre keeps one orbit for a long way.
long ReferencePrecision(const Fractal& f);

// The orbit for the fractal's current view, formula and parameters.
std::shared_ptr<const ReferenceOrbit> BuildReferenceOrbit(const Fractal& f,
                                                          const DeepFormula& deep,
                                                          long precision);

// The engine's kept reference orbit. Get may be called from every worker at once: the first
// caller that finds the kept orbit unfit builds the new one while the others wait, so all
// of them work against the same points whatever the thread count.
class ReferenceCache {
 public:
  std::shared_ptr<const ReferenceOrbit> Get(const Fractal& f, const DeepFormula& deep);
  void Clear();
  // How many orbits have been computed (reuse shows as an unchanged count).
  int Builds() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ReferenceOrbit> orbit_;
  int builds_ = 0;
};
