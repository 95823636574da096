// Formula 1's scalar loops with the distance estimate's derivative (deep/formula1.h), apart
// from the loops without it so that those are built as they were.
#include <memory>

#include "deep/bla.h"
#include "deep/delta.h"
#include "deep/derivative.h"
#include "deep/formula.h"
#include "deep/formula1.h"
#include "deep/wide.h"

namespace {
// The loop over the pixels with the step Step (Formula1Offset or one that gives its numbers).
template <class Step>
void FollowWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit, const BlaTable* bla,
                           const double* dcx, const double* dcy, int n, int* out,
                           DeepEscapeValue* values, const DeepPixelSteps& steps,
                           DeepEscapeDerivative* derivatives) {
  // The step's parameters are made once from f, for every pixel of the call.
  const auto p = Step::template MakeParams<DoubleOps>(f);
  // Colour index for pixels that never escape (i < 0); with colourCount 256 it is 255.
  const int never = f.colourCount - 1;
  // Skipped iterations are counted here and added to the table's shared counter once, after the
  // loop, not once per pixel.
  long long skipped = 0;
  for (int k = 0; k < n; ++k) {
    // A fresh derivative for each pixel, written into derivatives[k].
    Formula1Derivative d(f, steps, &derivatives[k]);
    // A negative i means the pixel did not escape within f.iterations; values stays null when no
    // escape values are asked for.
    const int i = FollowOffsetOrbit<DoubleOps, Step>(
        orbit, p, dcx[k], dcy[k], f.iterations, f.bailout, bla, &skipped, f.iterationStop,
        values != nullptr ? &values[k] : nullptr, &d);
    // On a stop, out[k] and every later entry are left unwritten.
    if (f.StopRequested()) break;  // a stopped computation is thrown away
    // The escape count is scaled and truncated: i = 10 with colourScale 2.5 gives 25.
    out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
  }
  // bla is null when no table was built; then nothing was skipped.
  if (bla) bla->skipped.fetch_add(skipped, std::memory_order_relaxed);
}
}  // namespace

void Formula1OffsetsWithDerivatives(const DeepParams& f, const DeepFormula& deep,
                                    const ReferenceOrbit& orbit, const double* dcx,
                                    const double* dcy, int n, int* out, DeepEscapeValue* values,
                                    const DeepPixelSteps& steps,
                                    DeepEscapeDerivative* derivatives) {
  const auto bla = BlaTableFor(f, deep, orbit);
  // The classic step is taken only when the two modifiers allow it, else the general one.
  if (Formula1ClassicOffset::Applies(f.modifier1, f.modifier2))
    FollowWithDerivatives<Formula1ClassicOffset>(f, orbit, bla.get(), dcx, dcy, n, out, values,
                                                 steps, derivatives);
  else
    FollowWithDerivatives<Formula1Offset>(f, orbit, bla.get(), dcx, dcy, n, out, values, steps,
                                          derivatives);
}

void Formula1WideOffsetsWithDerivatives(const DeepParams& f, const DeepFormula& deep,
                                        const ReferenceOrbit& orbit, const WideDouble* dcx,
                                        const WideDouble* dcy, int n, int* out,
                                        DeepEscapeValue* values, const DeepPixelSteps& steps,
                                        DeepEscapeDerivative* derivatives) {
  // The wide path always uses Formula1Offset, and no table is built for it here.
  deep_wide::EvaluateWideOffsets<Formula1Offset, Formula1Derivative>(
      f, orbit, dcx, dcy, n, out, &deep, values, &steps, derivatives);
}
