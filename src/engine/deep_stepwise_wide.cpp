// The formulas whose step changes with the iteration (engine/deep_stepwise.h) below double's
// range: a pixel's offset z and its dc take a wide exponent where doubles would lose them.
//
// The pixel goes through the same iterations, runs, restarts and tests as in the loop of
// doubles; only the number type of z changes, step by step, as engine/deep_wide.h chooses it:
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
#include <algorithm>
#include <cstdint>

#include "engine/deep_delta.h"
#include "engine/deep_stepwise.h"
#include "engine/deep_stepwise_internal.h"
#include "engine/deep_wide.h"
#include "engine/fractal.h"
#include "engine/plane_view.h"
#include "engine/reference_orbit.h"
#include "engine/wide_double.h"

namespace deep_stepwise {
namespace {

using W = WideDouble;
using deep_wide::kDoubleFrom;
using deep_wide::kScaledLog2;
using deep_wide::kScaledPointLeast;
using deep_wide::kScaledResultLeast;
using deep_wide::kScaleStep;
using deep_wide::Larger;
using deep_wide::TimesPow2;
using deep_wide::Unscale;

// The larger magnitude of x and y.
W LargerWide(const W& x, const W& y) {
  const W a = Magnitude(x), b = Magnitude(y);
  return a < b ? b : a;
}

template <int N>
void FollowWide(const StepwiseDeep& deep, const Fractal& f, const ReferenceOrbit& orbit,
                Runs& runs, const W* dcx, const W* dcy, int n, int* out) {
  const StepTable& table = *runs.table;
  const OffsetStep<N, DoubleOps> step{f.modifier1, f.modifier2, f.modifier3, f.modifier4,
                                      f.modifier4 + 2.0};
  const OffsetStep<N, WideOps> stepWide{f.modifier1, f.modifier2, f.modifier3, f.modifier4,
                                        f.modifier4 + 2.0};
  const double bailout = f.bailout;
  const int never = f.colourCount - 1;
  const int iterations = std::min(f.iterations, table.Length());
  const bool atPoint = deep.StartsAtPoint();
  const bool restarting = RestartsOn();
  Run start;
  if (!RunAt(f, deep, orbit, runs, -1, iterations, start)) return;  // stopped: thrown away
  Run restarted;  // a pixel's latest restart run, held while it is on it
  long long restarts = 0;
  for (int k = 0; k < n; ++k) {
    const W dx = dcx[k], dy = dcy[k];
    const Run* run = &start;
    // The offset is (zx, zy) while `wide`, else (sx, sy)·2^s, with dc as (sdx, sdy)·2^s.
    bool wide = true;
    W zx = atPoint ? dx : W{}, zy = atPoint ? dy : W{};
    double sx = 0, sy = 0, sdx = 0, sdy = 0;
    int64_t s = 0, dcScale = W::kNotFiniteExponent;
    auto scaleDc = [&] {
      if (s == dcScale) return;
      dcScale = s;
      sdx = Unscale(dx, s);
      sdy = Unscale(dy, s);
    };
    // Leaves WideDouble for doubles: plain from 2^-480 on, else scaled to about 2^-500; stays
    // while z is 0 or not finite.
    auto settle = [&] {
      const int64_t top = std::max(zx.Exponent(), zy.Exponent());
      if (top == W::kZeroExponent || top >= W::kNotFiniteExponent) return;
      s = std::min<int64_t>(0, top - kScaledLog2);
      scaleDc();
      sx = Unscale(zx, s);
      sy = Unscale(zy, s);
      wide = false;
    };
    // Onto the run from 0 at iteration i with the full value (zx, zy); false when stopped.
    auto restartAt = [&](int i) {
      if (!RunAt(f, deep, orbit, runs, i, iterations, restarted)) return false;
      run = &restarted;
      ++restarts;
      settle();
      return true;
    };
    settle();
    int result = never;
    int check = kStopCheckSteps;
    for (int i = 0; i < iterations; ++i) {
      if (--check == 0) {
        check = kStopCheckSteps;
        if (f.StopRequested()) break;
      }
      int idx = i - run->first;
      if (idx + 1 >= run->length) {
        // The run has no next point (its reference escaped): go on from 0 at this iteration
        // with the pixel's own value.
        if (!wide) {
          zx = W::Normal(sx, s);
          zy = W::Normal(sy, s);
          wide = true;
        }
        zx = W::Of(run->re[idx]) + zx;
        zy = W::Of(run->im[idx]) + zy;
        if (!restartAt(i)) return;
        idx = 0;
        if (run->length < 2) {  // not even F(0, C) is a number: neither is the pixel's point
          result = static_cast<int>(i * f.colourScale);
          break;
        }
      }
      const double X = run->re[idx], Y = run->im[idx];
      const double P = run->unfolded != nullptr ? run->unfolded[idx] : 0.0;
      const double WX = run->re[idx + 1], WY = run->im[idx + 1];
      if (!wide) {
        double nx, ny;
        step(table, i, X, Y, P, sx, sy, sdx, sdy, nx, ny);
        const double large = Larger(nx, ny);
        if (s == 0 && large >= kDoubleFrom) {
          // Plain doubles: the loop of doubles' step and tests.
          const double wx = WX + nx, wy = WY + ny;
          if (Outside<N>(wx, wy, bailout)) {
            result = static_cast<int>(i * f.colourScale);
            break;
          }
          if (restarting && i + 1 < iterations &&
              Larger(wx, wy) < kGlitchRatio * Larger(WX, WY)) {
            // Much nearer 0 than its reference point: go on from 0 at the pixel's next
            // iteration, in WideDouble if the full value is too small for doubles.
            zx = W::Of(wx);
            zy = W::Of(wy);
            wide = true;
            if (!restartAt(i + 1)) return;
          } else {
            sx = nx;
            sy = ny;
          }
          continue;
        }
        if (large >= kScaledResultLeast && Larger(WX, WY) >= kScaledPointLeast &&
            OffsetStep<N>::FarFromFolds(i, X, Y, P)) {
          // Scaled: the full value is the run's point to the last bit.
          if (Outside<N>(WX, WY, bailout)) {
            result = static_cast<int>(i * f.colourScale);
            break;
          }
          sx = nx;
          sy = ny;
          if (large >= kDoubleFrom) {
            // Grown out of its scale: the next one up (exact, powers of two).
            const int64_t next = std::min<int64_t>(0, s + kScaleStep);
            sx = TimesPow2(sx, s - next);
            sy = TimesPow2(sy, s - next);
            s = next;
            scaleDc();
          }
          continue;
        }
        // Only WideDouble has this step.
        zx = W::Normal(sx, s);
        zy = W::Normal(sy, s);
        wide = true;
      }
      W nzx, nzy;
      stepWide(table, i, W::Of(X), W::Of(Y), W::Of(P), zx, zy, dx, dy, nzx, nzy);
      const W wx = W::Of(WX) + nzx, wy = W::Of(WY) + nzy;
      if (Outside<N>(wx.ToDouble(), wy.ToDouble(), bailout)) {
        result = static_cast<int>(i * f.colourScale);
        break;
      }
      if (restarting && i + 1 < iterations &&
          LargerWide(wx, wy) < W::Of(kGlitchRatio * Larger(WX, WY))) {
        zx = wx;
        zy = wy;
        if (!restartAt(i + 1)) return;
      } else {
        zx = nzx;
        zy = nzy;
        settle();
      }
    }
    out[k] = result;
  }
  runs.restarts.fetch_add(restarts, std::memory_order_relaxed);
}

}  // namespace

void StepwiseDeep::EvaluateWideOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                       const WideDouble* dcx, const WideDouble* dcy, int n,
                                       int* out) const {
  Runs& runs = RunsOf(f, *this, orbit);
  switch (number_) {
    case 100: FollowWide<100>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    case 104: FollowWide<104>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    case 105: FollowWide<105>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    case 107: FollowWide<107>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    case 119: FollowWide<119>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    case 121: FollowWide<121>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    case 128: FollowWide<128>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    case 200: FollowWide<200>(*this, f, orbit, runs, dcx, dcy, n, out); break;
    default: FollowWide<131>(*this, f, orbit, runs, dcx, dcy, n, out); break;
  }
}

double StepwiseDeep::DeepestWidePixelLog2() const { return 2 * PlaneView::kDeepestLog2; }

}  // namespace deep_stepwise
