// The loops of the stepwise family that carry the distance estimate's derivative
// (deep/derivative.h, StepwiseDerivative in deep/stepwise_internal.h), apart from the loops
// without it so that those are built as they were.
#include <algorithm>
#include <vector>

#include "deep/params.h"
#include "deep/stepwise.h"
#include "deep/stepwise_internal.h"
#include "deep/stepwise_offsets.h"

namespace deep_stepwise {
namespace {

template <int N>
void FollowWithDerivatives(const StepwiseDeep& deep, const DeepParams& f,
                           const ReferenceOrbit& orbit, Runs& runs, const double* dcx,
                           const double* dcy, int n, int* out, DeepEscapeValue* values,
                           const DeepPixelSteps& steps, DeepEscapeDerivative* derivatives) {
  FollowRuns<N, DoubleOffsets<N, true>, StepwiseDerivative<N>>(deep, f, orbit, runs, dcx, dcy, n,
                                                               out, values, &steps, derivatives);
}

template <int N>
void FollowWideWithDerivatives(const StepwiseDeep& deep, const DeepParams& f,
                               const ReferenceOrbit& orbit, Runs& runs, const W* dcx,
                               const W* dcy, int n, int* out, DeepEscapeValue* values,
                               const DeepPixelSteps& steps, DeepEscapeDerivative* derivatives) {
  FollowRuns<N, WideOffsets<N, true, true>, StepwiseDerivative<N>>(
      deep, f, orbit, runs, dcx, dcy, n, out, values, &steps, derivatives);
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
  // The loop with derivatives keeps the test values too (one loop less to build).
  std::vector<DeepEscapeValue> scratch;
  if (values == nullptr) {
    scratch.resize(static_cast<size_t>(std::max(n, 0)));
    values = scratch.data();
  }
  Runs& runs = RunsOf(f, *this, orbit);
  auto follow = [&](auto loop) {
    loop(*this, f, orbit, runs, dcx, dcy, n, out, values, steps, derivatives);
  };
  switch (number_) {
    case 100: return follow(FollowWithDerivatives<100>);
    case 105: return follow(FollowWithDerivatives<105>);
    case 107: return follow(FollowWithDerivatives<107>);
    case 119: return follow(FollowWithDerivatives<119>);
    case 121: return follow(FollowWithDerivatives<121>);
    case 128: return follow(FollowWithDerivatives<128>);
    default: return follow(FollowWithDerivatives<200>);
  }
}

void StepwiseDeep::EvaluateWideOffsetsWithDerivatives(
    const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
    const WideDouble* dcy, int n, int* out, DeepEscapeValue* values, const DeepPixelSteps& steps,
    DeepEscapeDerivative* derivatives) const {
  if (derivatives == nullptr || !GivesValues())
    return DeepFormula::EvaluateWideOffsetsWithDerivatives(f, orbit, dcx, dcy, n, out, values,
                                                           steps, derivatives);
  // The loop with derivatives keeps the test values too (one loop less to build).
  std::vector<DeepEscapeValue> scratch;
  if (values == nullptr) {
    scratch.resize(static_cast<size_t>(std::max(n, 0)));
    values = scratch.data();
  }
  Runs& runs = RunsOf(f, *this, orbit);
  auto follow = [&](auto loop) {
    loop(*this, f, orbit, runs, dcx, dcy, n, out, values, steps, derivatives);
  };
  switch (number_) {
    case 100: return follow(FollowWideWithDerivatives<100>);
    case 105: return follow(FollowWideWithDerivatives<105>);
    case 107: return follow(FollowWideWithDerivatives<107>);
    case 119: return follow(FollowWideWithDerivatives<119>);
    case 121: return follow(FollowWideWithDerivatives<121>);
    case 128: return follow(FollowWideWithDerivatives<128>);
    default: return follow(FollowWideWithDerivatives<200>);
  }
}

}  // namespace deep_stepwise
