// The deep paths of the quadratic formulas (deep/formulas.cpp has the table of every
// formula number and why it can or cannot go deep).
//
// Each of these formulas is one member of a family: from the orbit point (x, y), with
// a = fold(x), b = fold(y) (fold: x itself or |x|),
//   X = xx·x² + xy·x·y + yy·y² + ab·a·b + √(ra·x²)·rac + √(rb·y²)·rbc
//       + a·a + b·b + x·x + y·y + c·cx + k1 + k2
// and Y likewise with cy, each coefficient a number from the formula's modifiers. Its offset
// from the reference orbit (X, Y) is written with the differences
//   x² → (2X + zx)·zx,  x·y → (X + zx)·zy + Y·zx,  |X + zx| − |X| by the signs of X, X + zx
// so that no two large terms cancel. The start point is 0, (M1, M2) or the pixel itself; the
// escape test is the formula's own, applied to the full value in double, with the iteration's
// random draws where the formula draws for its test.
#pragma once

#include <vector>

#include "deep/derivative.h"
#include "deep/formula.h"
#include "numbers/formula_random.h"

namespace deep_family {

// Coefficients of one coordinate of the step.
struct Terms {
  double xx = 0, xy = 0, yy = 0, ab = 0, a = 0, b = 0, x = 0, y = 0, c = 0, k1 = 0, k2 = 0;
  double ra = 0, rac = 0, rb = 0, rbc = 0;  // rac·√(ra·x²) + rbc·√(rb·y²)
};

enum class Start { kZero, kModifiers12, kPoint };
enum class Fold { kNone, kAbs };
// !(v < bailout), which lets a NaN escape; v >= bailout.
enum class Test { kNotBelow, kAtLeast };
enum class Value {
  kSumSq,         // X² + Y²
  kDiffSq,        // X² − Y²
  kRatioSq,       // X² / Y²
  kSum,           // X + Y
  kIndexedSumSq,  // i·M1·X² + i·M1·Y²
  kDrawnRatios,   // four draws a step: (r1·2M1·X − M1) / (r2·2M2·Y − M2) + (r3·2M1·Y − M1) / (r4·2M2·X − M2)
};

struct Row {
  int number;
  Start start;
  Fold foldX, foldY;
  Test test;
  Value value;
  void (*terms)(const DeepParams& f, Terms& x, Terms& y);
};

class QuadraticDeep final : public DeepFormula {
 public:
  explicit QuadraticDeep(const Row& row) : row_(row) {}
  const Row& row() const { return row_; }

  void StartPoint(const DeepParams& f, double& x, double& y) const override;
  bool StartsAtPoint() const override { return row_.start == Start::kPoint; }
  void ReferenceStep(const DeepParams& f, int i, BigFloat& x, BigFloat& y, const BigFloat& cx,
                     const BigFloat& cy, ReferenceScratch& scratch) const override;
  // The reference stops where no pixel could still follow it usefully: by the formula's own
  // test where that is X² + Y² against the bailout, else once the point is enormous.
  bool Escapes(const DeepParams& f, double x, double y) const override;
  // The formula's test on the full value after step i; rng is the pixel's generator, seeded
  // as the formula seeds it (only formulas that draw for their test take numbers from it).
  bool EscapesAfter(const DeepParams& f, int i, double x, double y, FormulaRandom& rng) const;
  void EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                       const double* dcy, int n, int* out) const override;
  // A = ∂F/∂z from the side of each fold the reference point is on, B = ∂F/∂c; the radius
  // keeps the remainder (the quadratic terms) within the tolerance, stays short of the folds
  // and of every point where the formula's own test could hold. False for the formulas whose
  // test depends on the pixel's own iteration or draws (see the table in deep_formulas.cpp).
  bool LineariseStep(const DeepParams& f, int i, double X, double Y, double dcMax,
                     double tolerance, StepLinearisation& out) const override;
  // True when its pixels may skip iterations by the table of linearised steps.
  bool Skips() const;
  double DeepestPixelLog2() const override { return -996.0; }
  // Offsets below double's range, in WideDouble and scaled doubles (deep/wide.h): the
  // same step, start and test, and the same draws.
  void EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                           const WideDouble* dcy, int n, int* out) const override;
  // Wide offsets reach far below the smallest view.
  double DeepestWidePixelLog2() const override;
  // The escape test values too, for the rows whose test is X² + Y² against the bailout
  // (the others give none).
  void EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                 const double* dcx, const double* dcy, int n, int* out,
                                 DeepEscapeValue* values) const override;
  void EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                     const WideDouble* dcx, const WideDouble* dcy, int n,
                                     int* out, DeepEscapeValue* values) const override;
  // The distance estimate's derivative too (deep/formulas_derivative.cpp), for the rows
  // whose test is a value of the point that grows with it (not 4, 114, 120).
  bool GivesDerivatives() const;
  void EvaluateOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                      const double* dcx, const double* dcy, int n, int* out,
                                      DeepEscapeValue* values, const DeepPixelSteps& steps,
                                      DeepEscapeDerivative* derivatives) const override;
  void EvaluateWideOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                          const WideDouble* dcx, const WideDouble* dcy, int n,
                                          int* out, DeepEscapeValue* values,
                                          const DeepPixelSteps& steps,
                                          DeepEscapeDerivative* derivatives) const override;

 private:
  // EvaluateOffsets, with kValues the test values into values too, and with a Derivative
  // (deep/formulas_internal.h) each escaping point's derivative along `steps` into
  // derivatives.
  template <bool kValues, class Derivative = NoDerivative>
  void Follow(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
              const double* dcy, int n, int* out, DeepEscapeValue* values,
              const DeepPixelSteps* steps = nullptr,
              DeepEscapeDerivative* derivatives = nullptr) const;
  // EvaluateWideOffsets, with the test values into values when it is not null.
  void FollowWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                         const WideDouble* dcy, int n, int* out, DeepEscapeValue* values) const;
  Row row_;
};

// The family's deep path for the fractal's formula, or null.
const QuadraticDeep* QuadraticDeepOf(const DeepParams& f);
// The family member of a formula number, or null.
const QuadraticDeep* QuadraticDeepByNumber(int number);
// Every formula number with a deep path, formula 1 included, ascending.
const std::vector<int>& DeepFormulaNumbers();

}  // namespace deep_family
