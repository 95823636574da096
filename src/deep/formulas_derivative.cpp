// The loops of the quadratic family that carry the distance estimate's derivative
// (deep/derivative.h, QuadraticDerivative in deep/formulas_internal.h), apart from the loops
// without it so that those are built as they were.
#include <vector>

#include "deep/formulas.h"
#include "deep/formulas_internal.h"
#include "deep/wide.h"

namespace deep_family {

bool QuadraticDeep::GivesDerivatives() const {
  // A test of X² / Y² or of draws divided by the point has no distance to the set.
  return row_.value != Value::kRatioSq && row_.value != Value::kDrawnRatios;
}

void QuadraticDeep::EvaluateOffsetsWithDerivatives(const DeepParams& f,
                                                   const ReferenceOrbit& orbit,
                                                   const double* dcx, const double* dcy, int n,
                                                   int* out, DeepEscapeValue* values,
                                                   const DeepPixelSteps& steps,
                                                   DeepEscapeDerivative* derivatives) const {
  if (derivatives == nullptr || !GivesDerivatives())
    return DeepFormula::EvaluateOffsetsWithDerivatives(f, orbit, dcx, dcy, n, out, values, steps,
                                                       derivatives);
  if (values != nullptr && row_.value == Value::kSumSq)
    Follow<true, QuadraticDerivative>(f, orbit, dcx, dcy, n, out, values, &steps, derivatives);
  else
    Follow<false, QuadraticDerivative>(f, orbit, dcx, dcy, n, out, nullptr, &steps,
                                       derivatives);
}

void QuadraticDeep::EvaluateWideOffsetsWithDerivatives(
    const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
    const WideDouble* dcy, int n, int* out, DeepEscapeValue* values, const DeepPixelSteps& steps,
    DeepEscapeDerivative* derivatives) const {
  if (derivatives == nullptr || !GivesDerivatives())
    return DeepFormula::EvaluateWideOffsetsWithDerivatives(f, orbit, dcx, dcy, n, out, values,
                                                           steps, derivatives);
  if (row_.value != Value::kSumSq) values = nullptr;  // these rows give no test values
  const FamilyOffset::Params<WideOps> pw(row_, f);
  const FamilyOffset::Params<DoubleOps> pd(row_, f);
  const int never = f.colourCount - 1;
  const bool atPoint = row_.start == Start::kPoint;
  const auto bla = Skips() ? WideBlaTableFor(f, *this, orbit) : nullptr;
  long long skipped = 0;
  for (int k = 0; k < n; ++k) {
    // A stopped picture is thrown away: its remaining pixels need no orbit.
    if (f.StopRequested()) {
      std::fill(out + k, out + n, never);
      break;
    }
    // The pixel's draws, taken one step at a time as the double loop takes them.
    FormulaRandom rng(f.randomSeed);
    auto escapes = [&](int i, const auto& x, const auto& y) {
      return EscapesAfter(f, i, AsDouble(x), AsDouble(y), rng);
    };
    // The value before step 0: the start point, the pixel's own for orbits that start there.
    const WideDouble x0 = WideDouble::Of(orbit.re[0]) + (atPoint ? dcx[k] : WideDouble{});
    const WideDouble y0 = WideDouble::Of(orbit.im[0]) + (atPoint ? dcy[k] : WideDouble{});
    DeepEscapeValue unused;
    deep_wide::RecordingEscapes<decltype(escapes)&> test(
        escapes, values != nullptr ? &values[k] : &unused, (x0 * x0 + y0 * y0).ToDouble());
    // The test that also keeps the escaped point, for the derivative's record.
    double ex = 0.0, ey = 0.0;
    auto keeping = [&](int j, const auto& x, const auto& y) {
      const bool escaped = test(j, x, y);
      if (escaped) ex = AsDouble(x), ey = AsDouble(y);
      return escaped;
    };
    QuadraticDerivative d(row_, f, steps, &derivatives[k]);
    double before = 0.0;
    const int i = deep_wide::FollowWide<FamilyOffset>(orbit, pw, pd, dcx[k], dcy[k],
                                                      f.iterations, bla.get(), &skipped, atPoint,
                                                      keeping, &d, &before);
    if (i >= 0) d.Escaped(ex, ey);
    // A composed step ended at the escape: the value before from its stretch.
    if (values != nullptr && test.unknown) values[k].previous = before;
    out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
  }
  if (bla) bla->skipped.fetch_add(skipped, std::memory_order_relaxed);
}

}  // namespace deep_family
