// The formulas whose step changes with the iteration (deep/stepwise.h) below double's
// range: a pixel's offset z and its dc take a wide exponent where doubles would lose them.
//
// The pixel goes through the same loop as with doubles (FollowRuns, deep/stepwise_internal.h):
// the same iterations, runs, restarts and tests; only the number type of z changes, step by
// step, as deep/wide.h chooses it:
//   - plain doubles once the larger part of z is 2^-480 and more (what they drop, dc and
//     squares below double's range, lies far below the offset's last bit), with the loop's
//     own escape and restart tests on the full value W + z;
//   - doubles scaled by one power of two 2^s while z is smaller, z near 2^-500: the step's
//     terms of first order come out scaled exactly, those of higher order lie far below the
//     result's last bit while it is at least 2^-540. The next point W of the run is then at
//     least 2^-400 (else the step is made wide), so the full value is W to the last bit: its
//     escape test is W's own and it cannot come near 0. A step that folds the plane is made
//     so only far from its folds;
//   - WideDouble for the steps between: the first one (z = 0), steps from points near 0 or
//     near a fold, and each restart on a full value too small for doubles, which stays exact.
//
// With DeepParams::deepBla on, the pixel tries its run's composed steps (deep/bla.h) before
// each exact step, as in the loop of doubles, in whichever number type its offset has: the
// runs' tables are made for |dc| below the view's reach or 2^-1022, whichever is larger (for
// smaller offsets B·dc is then far inside every radius), and their coefficients are doubles,
// so a step whose coefficients left double's range is never taken. A composed step is linear,
// so scaled offsets go through it at their scale (in doubles where every product is a normal
// double, else in WideDouble); its radius keeps each point it passes over inside the test,
// away from a restart and on its side of every fold, and its landing point is tested and gone
// on from as an exact step's is.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "deep/bla.h"
#include "deep/delta.h"
#include "deep/stepwise.h"
#include "deep/stepwise_internal.h"
#include "deep/stepwise_offsets.h"
#include "deep/wide.h"
#include "deep/params.h"
#include "deep/plane_view.h"
#include "deep/reference_orbit.h"
#include "numbers/scaled_double.h"
#include "numbers/wide_double.h"

namespace deep_stepwise {

void StepwiseDeep::EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                                 const WideDouble* dcx, const WideDouble* dcy,
                                                 int n, int* out, DeepEscapeValue* values) const {
  if (values == nullptr || !GivesValues()) return EvaluateWideOffsets(f, orbit, dcx, dcy, n, out);
  Runs& runs = RunsOf(f, *this, orbit);
  WithMember(row_.number, [&]<int N>(std::integral_constant<int, N>) {
    if constexpr (RowOf(N).givesValues)
      FollowMember<N, WideOffsets<N, true>>(*this, f, orbit, runs, dcx, dcy, n, out, values);
  });
}

void StepwiseDeep::EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                       const WideDouble* dcx, const WideDouble* dcy, int n,
                                       int* out) const {
  Runs& runs = RunsOf(f, *this, orbit);
  WithMember(row_.number, [&]<int N>(std::integral_constant<int, N>) {
    FollowMember<N, WideOffsets<N>>(*this, f, orbit, runs, dcx, dcy, n, out, nullptr);
  });
}

double StepwiseDeep::DeepestWidePixelLog2() const { return 2 * PlaneView::kDeepestLog2; }

}  // namespace deep_stepwise
