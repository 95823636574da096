// The loops of the quadratic family that carry the distance estimate's derivative
// (deep/derivative.h, QuadraticDerivative in deep/formulas_internal.h), apart from the loops
// without it so that those are built as they were.
#include <vector>

#include "deep/formulas.h"
#include "deep/formulas_internal.h"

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
  FollowWideOffsetsOf<QuadraticDerivative>(*this, f, orbit, dcx, dcy, n, out,
                                           row_.value == Value::kSumSq ? values : nullptr,
                                           &steps, derivatives);
}

}  // namespace deep_family
