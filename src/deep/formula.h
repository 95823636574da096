// A formula's deep path: how its reference orbit is computed in arbitrary precision, and how
// a pixel's orbit is followed as an offset z from that reference orbit Z, with the pixel's
// point c = C + dc:
//     z' = F(Z + z, C + dc) - F(Z, C)      (expanded so that no large terms cancel)
// Rebasing (deep/reference_orbit.h): whenever |Z + z| < 2·|z| the pixel restarts on the
// reference's rebase run with z = Z + z, which keeps z small next to Z and leaves no glitches.
// The escape test, the colour index and the never-escaped colour are the formula's own.
//
// A formula gets a deep path by implementing this interface (see deep_formula1.cpp, and the
// quadratic family of deep_formulas.cpp with the table of which formulas can go deep) and
// adding itself to DeepFormulaOf. The offset arithmetic is written once over an operations
// type O (deep/delta.h), so a wider number type than double can take its place.
//
// Its pixels skip iterations (deep/bla.h) when it also overrides LineariseStep and its
// EvaluateOffsets passes BlaTableFor(f, *this, orbit).get() to FollowOffsetOrbit. The table
// is null when skipping is off (DeepParams::deepBla) or the formula gives no linearisation;
// a formula with vector loops that do not skip uses them then (as formula 1 does).
#pragma once

#include <string>

#include "numbers/big_float.h"
#include "numbers/wide_double.h"

struct DeepParams;
struct DeepEscapeValue;
struct DeepEscapeDerivative;
struct DeepPixelSteps;
struct ReferenceOrbit;

// One step of the orbit linearised about its reference point Z (deep/bla.h):
//     F(Z + z, C + dc) − F(Z, C) = A·z + B·dc + remainder
// with A = ∂F/∂z and B = ∂F/∂c at (Z, C) as real 2 x 2 matrices, row-major: (x, y) goes to
// (a[0]·x + a[1]·y, a[2]·x + a[3]·y). `radius` is a bound on |z| below which, for every
// |dc| <= dcMax, the remainder stays below tolerance·|A·z| (for a polynomial step whose
// terms of second order and higher are at most K·|z|², tolerance·σ/K with σ the smallest
// singular value of A; terms with dc in them, such as z·dc, count with |dc| = dcMax), and
// the step keeps one formula: where the step folds the plane (an
// absolute value of a coordinate), A is that of the side Z lies on and the radius is also at
// most Z's distance to the fold, so no offset within it crosses. A radius of 0 says the step
// cannot be skipped.
struct StepLinearisation {
  double a[4] = {0, 0, 0, 0};
  double b[4] = {0, 0, 0, 0};
  double radius = 0;
};

// Scratch numbers of one reference computation, at its precision.
struct ReferenceScratch {
  explicit ReferenceScratch(long bits) : a(bits), b(bits), c(bits) {}
  BigFloat a, b, c;
};

class DeepFormula {
 public:
  virtual ~DeepFormula() = default;

  // The start point z0 of every orbit (the same for all pixels).
  virtual void StartPoint(const DeepParams& f, double& x, double& y) const = 0;
  // True when every orbit starts at its own point instead (z0 = c): the reference orbit then
  // starts at the view's centre and each pixel's offset at its dc.
  virtual bool StartsAtPoint() const { return false; }
  // One step of the reference orbit, (x, y) <- F((x, y), (cx, cy)), iteration i.
  virtual void ReferenceStep(const DeepParams& f, int i, BigFloat& x, BigFloat& y,
                             const BigFloat& cx, const BigFloat& cy,
                             ReferenceScratch& scratch) const = 0;
  // The formula's escape test on an orbit point.
  virtual bool Escapes(const DeepParams& f, double x, double y) const = 0;

  // True for a formula whose orbit carries a second point w beside z, starting where z starts
  // (the rebase run's at 0 too): the reference orbit then keeps both points of every iteration
  // (ReferenceOrbit::re2, im2) and steps them together with ReferenceStepPair.
  virtual bool HasSecondPoint() const { return false; }
  // One step of both points, (x, y, u, v) <- F((x, y), (u, v), (cx, cy)), iteration i.
  virtual void ReferenceStepPair(const DeepParams& f, int i, BigFloat& x, BigFloat& y, BigFloat& u,
                                 BigFloat& v, const BigFloat& cx, const BigFloat& cy,
                                 ReferenceScratch& scratch) const {
    (void)u, (void)v;
    ReferenceStep(f, i, x, y, cx, cy, scratch);
  }

  // Colour indices of n points C + offset + (dcx[k], dcy[k]) into out[k], exactly as the
  // formula's own loop would give them with unlimited precision.
  virtual void EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                               const double* dcy, int n, int* out) const = 0;

  // The linearisation of the step from reference point (X, Y), iteration i of its run; false
  // (the default) when the formula gives none, and its pixels never skip iterations.
  virtual bool LineariseStep(const DeepParams& f, int i, double X, double Y, double dcMax,
                             double tolerance, StepLinearisation& out) const {
    (void)f, (void)i, (void)X, (void)Y, (void)dcMax, (void)tolerance, (void)out;
    return false;
  }

  // Text the formula's steps depend on besides its modifiers and seed (the fractal's custom
  // text for some); an orbit is made for one such text.
  virtual std::string PlanText(const DeepParams& f) const {
    (void)f;
    return {};
  }

  // log2 of the smallest pixel the offsets resolve: with doubles about 1e-300, where an
  // offset's square would leave double's range.
  virtual double DeepestPixelLog2() const = 0;

  // EvaluateOffsets for offsets below double's range (pixels smaller than
  // DeepestPixelLog2()), which the formula follows in WideDouble (deep/wide.h). A
  // formula without that path gets its offsets as the nearest doubles.
  virtual void EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                   const WideDouble* dcx, const WideDouble* dcy, int n,
                                   int* out) const;
  // log2 of the smallest pixel the wide offsets resolve; DeepestPixelLog2() without them.
  virtual double DeepestWidePixelLog2() const { return DeepestPixelLog2(); }

  // EvaluateOffsets and EvaluateWideOffsets that also give each point's escape test values
  // (deep/params.h) in values[k]; the indices are the same. A formula whose loops carry
  // none leaves values as they are (the caller's zeros). Which formulas give them: the table
  // in deep/formulas.cpp (1, the quadratic family's rows tested on X² + Y², the stepwise
  // family's, 7).
  virtual void EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                         const double* dcx, const double* dcy, int n, int* out,
                                         DeepEscapeValue* values) const {
    (void)values;
    EvaluateOffsets(f, orbit, dcx, dcy, n, out);
  }
  virtual void EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                             const WideDouble* dcx, const WideDouble* dcy, int n,
                                             int* out, DeepEscapeValue* values) const {
    (void)values;
    EvaluateWideOffsets(f, orbit, dcx, dcy, n, out);
  }

  // The same that also give each escaping point's derivative along the picture's steps for
  // the distance estimate (deep/params.h) in derivatives[k]; values may be null. A formula
  // whose loops carry none leaves derivatives as they are (the caller's zeros); formula 1's
  // carry it, the stepwise family's that give values (deep/stepwise.h) and formula 7's.
  virtual void EvaluateOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                              const double* dcx, const double* dcy, int n,
                                              int* out, DeepEscapeValue* values,
                                              const DeepPixelSteps& steps,
                                              DeepEscapeDerivative* derivatives) const {
    (void)steps, (void)derivatives;
    if (values != nullptr) EvaluateOffsetsWithValues(f, orbit, dcx, dcy, n, out, values);
    else EvaluateOffsets(f, orbit, dcx, dcy, n, out);
  }
  virtual void EvaluateWideOffsetsWithDerivatives(const DeepParams& f,
                                                  const ReferenceOrbit& orbit,
                                                  const WideDouble* dcx, const WideDouble* dcy,
                                                  int n, int* out, DeepEscapeValue* values,
                                                  const DeepPixelSteps& steps,
                                                  DeepEscapeDerivative* derivatives) const {
    (void)steps, (void)derivatives;
    if (values != nullptr) EvaluateWideOffsetsWithValues(f, orbit, dcx, dcy, n, out, values);
    else EvaluateWideOffsets(f, orbit, dcx, dcy, n, out);
  }
};

// The deep path of a formula number, or null when it has none.
const DeepFormula* DeepFormulaByNumber(int number);
// The deep path of the parameters' formula, or null.
const DeepFormula* DeepFormulaOf(const DeepParams& f);
