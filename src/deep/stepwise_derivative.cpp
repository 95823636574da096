// The loops of the stepwise family that carry the distance estimate's derivative
// (deep/derivative.h, StepwiseDerivative in deep/stepwise_internal.h), apart from the loops
// without it so that those are built as they were.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "deep/params.h"
#include "deep/stepwise.h"
#include "deep/stepwise_internal.h"
#include "deep/stepwise_offsets.h"

namespace deep_stepwise {
namespace {

// The loop of member N with the derivative, on double or wide offsets.
template <int N, class Number>
void FollowWithDerivatives(const StepwiseDeep& deep, const DeepParams& f,
                           const ReferenceOrbit& orbit, Runs& runs, const Number* dcx,
                           const Number* dcy, int n, int* out, DeepEscapeValue* values,
                           const DeepPixelSteps& steps, DeepEscapeDerivative* derivatives) {
  using Offsets = std::conditional_t<std::is_same_v<Number, double>, DoubleOffsets<N, true>,
                                     WideOffsets<N, true, true>>;
  FollowRuns<N, Offsets, StepwiseDerivative<N>>(deep, f, orbit, runs, dcx, dcy, n, out, values,
                                                &steps, derivatives);
}

// The member's loop with the derivative. It keeps the test values too (one loop less to
// build), in a scratch array where the caller asks for none.
template <class Number>
void FollowMemberWithDerivatives(const StepwiseDeep& deep, int number, const DeepParams& f,
                                 const ReferenceOrbit& orbit, const Number* dcx,
                                 const Number* dcy, int n, int* out, DeepEscapeValue* values,
                                 const DeepPixelSteps& steps,
                                 DeepEscapeDerivative* derivatives) {
  std::vector<DeepEscapeValue> scratch;
  if (values == nullptr) {
    scratch.resize(static_cast<size_t>(std::max(n, 0)));
    values = scratch.data();
  }
  Runs& runs = RunsOf(f, deep, orbit);
  WithMember(number, [&]<int N>(std::integral_constant<int, N>) {
    if constexpr (RowOf(N).givesValues)
      FollowWithDerivatives<N>(deep, f, orbit, runs, dcx, dcy, n, out, values, steps,
                               derivatives);
  });
}

}  // namespace

void StepwiseDeep::EvaluateOffsetsWithDerivatives(const DeepParams& f,
                                                  const ReferenceOrbit& orbit, const double* dcx,
                                                  const double* dcy, int n, int* out,
                                                  DeepEscapeValue* values,
                                                  const DeepPixelSteps& steps,
                                                  DeepEscapeDerivative* derivatives) const {
  if (derivatives == nullptr || !GivesValues())
    return DeepFormula::EvaluateOffsetsWithDerivatives(f, orbit, dcx, dcy, n, out, values, steps,
                                                       derivatives);
  FollowMemberWithDerivatives(*this, number(), f, orbit, dcx, dcy, n, out, values, steps,
                              derivatives);
}

void StepwiseDeep::EvaluateWideOffsetsWithDerivatives(
    const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
    const WideDouble* dcy, int n, int* out, DeepEscapeValue* values, const DeepPixelSteps& steps,
    DeepEscapeDerivative* derivatives) const {
  if (derivatives == nullptr || !GivesValues())
    return DeepFormula::EvaluateWideOffsetsWithDerivatives(f, orbit, dcx, dcy, n, out, values,
                                                           steps, derivatives);
  FollowMemberWithDerivatives(*this, number(), f, orbit, dcx, dcy, n, out, values, steps,
                              derivatives);
}

}  // namespace deep_stepwise
