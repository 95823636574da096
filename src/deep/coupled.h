// The deep path of formula 7, whose orbit carries a second point that the step couples to it
// polynomially: from z0 = w0 = c,
//     z' = z² + w,   w' = w·q + z',   q = (M1, M2),
// escaping where |z'|² reaches the bailout (a NaN does not escape).
//
// The reference orbit holds both points (Z, W) of every iteration (ReferenceOrbit::re2, im2,
// computed with the orbit on the reference cache's thread); a pixel follows both as offsets
// (dz, dw) from them:
//     dz' = (2Z + dz)·dz + dw,   dw' = dw·q + dz'
// starting at dz0 = dw0 = dc, since c is not in the step and pixels differ only by where
// they start.
//
// The run from (0, 0) is (0, 0) at every iteration, a fixed point of the step: rebasing onto
// it means going on with the pixel's full values (Z + dz, W + dw) themselves, in doubles. A
// pixel does so where its full values are less than twice as large as its offsets (the larger
// coordinate of each pair of points compared), which loses nothing, and where its reference
// run ends (the reference escaped) before the pixel does.
//
// No other glitch correction is needed: the step's Jacobian [[2z, 1], [2z, 1 + q]] keeps the
// w-part of every offset even where z passes 0, so a pixel near z = 0 keeps the differences
// from its neighbours (what is lost there in formula 1, where |Z + z| much smaller than |Z|
// marks a glitch). Measured against the MPFR brute force: 48 x 27 pictures of the shipped
// q = (0.0477, -0.2898) at 1e-20 … 1e-80 (1080 … 2840 iterations, 51 … 59 distinct counts)
// and of q = (0.3, 0.2) at four places at 1e-20, 1e-50 and 1e-120 were equal at every pixel,
// rebasing or not, and none of their pixels came within a thousandth of |Z| of z = 0; points
// placed round a zero of z_n (n = 20 … 300), all of them that near 0, kept the brute force's
// escapes too.
//
// Pixels skip iterations along the start run by composed steps of the pair,
// (dz, dw) -> A·(dz, dw) with A a complex 2 x 2 matrix, kept in a binary tree made once per
// orbit (with it, while DeepParams::deepBla is on); a step's radius keeps every point it passes
// over short of the bailout and of rebasing (deep/coupled.cpp). Taken in doubles and,
// linear as it is, by the scaled offsets below double's range alike. Pixels that went on with
// their full values take every step.
//
// Views below double's range start their pixels' offsets as doubles scaled by a power of 2
// (their terms of second order, far below the first there, scaled down accordingly), and go
// on unscaled once the offsets reach 2^-900. Pictures of 16 x 9 of the shipped q at 1e-300,
// 1e-400, 1e-600 and 1e-1000 (10827 … 37090 iterations) were the brute force's at every pixel.
#pragma once

#include <vector>

#include "deep/formula.h"
#include "deep/reference_orbit.h"

namespace deep_coupled {

class CoupledDeep final : public DeepFormula {
 public:
  void StartPoint(const DeepParams& f, double& x, double& y) const override;
  bool StartsAtPoint() const override { return true; }
  // The step of z alone with w at its start, w = c (the first step only; the orbit steps both
  // points with ReferenceStepPair).
  void ReferenceStep(const DeepParams& f, int i, BigFloat& x, BigFloat& y, const BigFloat& cx,
                     const BigFloat& cy, ReferenceScratch& scratch) const override;
  bool HasSecondPoint() const override { return true; }
  void ReferenceStepPair(const DeepParams& f, int i, BigFloat& x, BigFloat& y, BigFloat& u,
                         BigFloat& v, const BigFloat& cx, const BigFloat& cy,
                         ReferenceScratch& scratch) const override;
  bool Escapes(const DeepParams& f, double x, double y) const override;
  void EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                       const double* dcy, int n, int* out) const override;
  // An offset of 1e-300 still squares to a number or to 0 harmlessly.
  double DeepestPixelLog2() const override { return -996.0; }
  // Offsets below double's range as doubles scaled by a power of 2, unscaled once they have
  // grown to 2^-900: the same step, rebasing and test.
  void EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                           const WideDouble* dcy, int n, int* out) const override;
  // Wide offsets reach far below the smallest view.
  double DeepestWidePixelLog2() const override;
  // With each escaping point's test values (|z|², as the formula's double loop tests it).
  void EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                 const double* dcx, const double* dcy, int n, int* out,
                                 DeepEscapeValue* values) const override;
  void EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                     const WideDouble* dcx, const WideDouble* dcy, int n,
                                     int* out, DeepEscapeValue* values) const override;
  // With each escaping point's derivative for the distance estimate too (deep/params.h): the
  // step is holomorphic, so dz/dc and dw/dc go along as complex numbers with a shared power
  // of two (dz' = 2z·dz + dw, dw' = q·dw + dz', both 1 at the start, where z = w = c; a
  // composed step's A alike; a rebase changes nothing), times the picture's steps at the
  // escape.
  void EvaluateOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                      const double* dcx, const double* dcy, int n, int* out,
                                      DeepEscapeValue* values, const DeepPixelSteps& steps,
                                      DeepEscapeDerivative* derivatives) const override;
  void EvaluateWideOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                          const WideDouble* dcx, const WideDouble* dcy, int n,
                                          int* out, DeepEscapeValue* values,
                                          const DeepPixelSteps& steps,
                                          DeepEscapeDerivative* derivatives) const override;
};

// The deep path of the fractal's formula among these, or null.
const DeepFormula* CoupledDeepOf(const DeepParams& f);
// The member of a formula number, or null.
const CoupledDeep* CoupledDeepByNumber(int number);
// Their numbers, ascending.
const std::vector<int>& CoupledNumbers();

// How many pixels rebased (or went on after their reference run ended), of how many, in every
// picture so far.
struct Counts {
  long long rebased = 0, pixels = 0;
};
Counts CountsSoFar();

// The iterations pixels skipped by composed steps against this orbit so far (0 where its
// table has not been made, or has no steps).
long long Skipped(const ReferenceOrbit& orbit);

// One composed step of the orbit's table (made when missing, as with skipping on): the
// 2^level steps from point `point` of the start run, (dz, dw) -> (a0·dz + a1·dw,
// a2·dz + a3·dw) in complex numbers a0 … a3 as (re, im) pairs, applying while each of the
// four coordinates of (dz, dw) is below `radius`. False where the table has none there.
struct ComposedStep {
  double a[8];
  double radius;
};
bool ComposedStepOf(const ReferenceOrbit& orbit, int point, int level, ComposedStep& out);

}  // namespace deep_coupled
