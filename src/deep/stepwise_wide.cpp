// The formulas whose step changes with the iteration (deep/stepwise.h) below double's
// range: a pixel's offset z and its dc take a wide exponent where doubles would lose them.
//
// The pixel goes through the same iterations, runs, restarts and tests as in the loop of
// doubles; only the number type of z changes, step by step, as deep/wide.h chooses it:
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
#include "deep/wide.h"
#include "deep/params.h"
#include "deep/plane_view.h"
#include "deep/reference_orbit.h"
#include "numbers/scaled_double.h"
#include "numbers/wide_double.h"

namespace deep_stepwise {
namespace {

using W = WideDouble;
using deep_wide::AbsBelow;
using deep_wide::kDoubleFrom;
using deep_wide::kScaledLog2;
using deep_wide::kScaledPointLeast;
using deep_wide::kScaledResultLeast;
using deep_wide::kScaleStep;
using deep_wide::Larger;

// The larger magnitude of x and y.
W LargerWide(const W& x, const W& y) {
  const W a = Magnitude(x), b = Magnitude(y);
  return a < b ? b : a;
}

// The |dc| the runs' composed steps are made for in pictures with wide offsets (0: none).
double WideDcMax(const DeepParams& f, const ReferenceOrbit& orbit) {
  if (f.deepBla == 0) return 0;
  return std::max(BlaReach(f, orbit), 0x1p-1022);
}

// The exponent of the largest of a composed step's B (WideDouble::kZeroExponent when B is 0).
int64_t TopOf(const double b[4]) {
  const double top = std::max(std::max(std::fabs(b[0]), std::fabs(b[1])),
                              std::max(std::fabs(b[2]), std::fabs(b[3])));
  return top == 0 ? W::kZeroExponent : std::ilogb(top);
}

template <int N>
void FollowWide(const StepwiseDeep& deep, const DeepParams& f, const ReferenceOrbit& orbit,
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
  const bool restarting = !f.options.disableRestarts;
  const double dcMax = WideDcMax(f, orbit);
  const W dcReach = W::Of(0.70710678118654752 * dcMax);
  Run start;
  // Stopped: thrown away.
  if (!RunWithBla(f, deep, orbit, runs, -1, iterations, dcMax, start)) return;
  Run restarted;  // a pixel's latest restart run, held while it is on it
  long long restarts = 0, skipped = 0, skippedOnRestarts = 0;
  for (int k = 0; k < n; ++k) {
    const W dx = dcx[k], dy = dcy[k];
    const Run* run = &start;
    // Pixels beyond the tables' reach take every step.
    const bool skipping = dcMax > 0 && AbsBelow(dx, dcReach) && AbsBelow(dy, dcReach);
    const int64_t dcTop = std::max(dx.Exponent(), dy.Exponent()) + 1;  // |dc| < 2^dcTop
    // The offset is (zx, zy) while `wide`, else the scaled doubles sz, with dc at their scale
    // in sdc.
    bool wide = true;
    W zx = atPoint ? dx : W{}, zy = atPoint ? dy : W{};
    ScaledComplex sz;
    ScaledConstant sdc(dx, dy);
    // Leaves WideDouble for doubles: plain from 2^-480 on, else scaled to about 2^-500; stays
    // while z is 0 or not finite.
    auto settle = [&] {
      if (!ScaledComplex::ScaleFor(zx, zy, kScaledLog2, sz.scale)) return;
      sdc.At(sz.scale);
      sz = ScaledComplex::Of(zx, zy, sz.scale);
      wide = false;
    };
    // Onto the run from 0 at iteration i with the full value (zx, zy); false when stopped.
    auto restartAt = [&](int i) {
      if (!RunWithBla(f, deep, orbit, runs, i, iterations, dcMax, restarted)) return false;
      run = &restarted;
      ++restarts;
      settle();
      return true;
    };
    // What follows the landing of a step at iteration i on the run's point (WX, WY): the
    // pixel's escape there, or its restart, or its next offset.
    enum Landing { kGoOn, kEscaped, kStopped };
    // From the offset z' in WideDouble.
    auto landWide = [&](int i, const W& nzx, const W& nzy, double WX, double WY) {
      const W wx = W::Of(WX) + nzx, wy = W::Of(WY) + nzy;
      if (Outside<N>(wx.ToDouble(), wy.ToDouble(), bailout)) return kEscaped;
      if (restarting && i + 1 < iterations &&
          LargerWide(wx, wy) < W::Of(kGlitchRatio * Larger(WX, WY))) {
        zx = wx;
        zy = wy;
        return restartAt(i + 1) ? kGoOn : kStopped;
      }
      zx = nzx;
      zy = nzy;
      settle();
      return kGoOn;
    };
    // From the offset z' = (nx, ny) in plain doubles (at scale 0, from 2^-480 on): the loop of
    // doubles' tests.
    auto landPlain = [&](int i, double nx, double ny, double WX,
                         double WY) [[gnu::always_inline]] {
      const double wx = WX + nx, wy = WY + ny;
      if (Outside<N>(wx, wy, bailout)) return kEscaped;
      if (restarting && i + 1 < iterations && Larger(wx, wy) < kGlitchRatio * Larger(WX, WY)) {
        // Much nearer 0 than its reference point: go on from 0 at the pixel's next
        // iteration, in WideDouble if the full value is too small for doubles.
        zx = W::Of(wx);
        zy = W::Of(wy);
        wide = true;
        return restartAt(i + 1) ? kGoOn : kStopped;
      }
      sz.x = nx;
      sz.y = ny;
      return kGoOn;
    };
    // From the offset z' = (nx, ny) at the scale of sz, exact, after a composed step.
    auto landScaled = [&](int i, double nx, double ny, double WX, double WY) {
      double large = Larger(nx, ny);
      if (sz.scale < 0 && large >= kDoubleFrom) {
        // Grown out of its scale, by as many powers of 2 as the composed step multiplies:
        // brought back to about 2^-500 (where the exact steps' terms of higher order vanish),
        // or to plain doubles (exact, powers of two).
        const int64_t next = std::min<int64_t>(0, sz.scale + std::ilogb(large) - kScaledLog2);
        nx = TimesPow2(nx, sz.scale - next);
        ny = TimesPow2(ny, sz.scale - next);
        sz.scale = next;
        sdc.At(sz.scale);
        large = Larger(nx, ny);
      }
      if (sz.scale == 0 && large >= kDoubleFrom) return landPlain(i, nx, ny, WX, WY);
      if (large >= kScaledResultLeast && Larger(WX, WY) >= kScaledPointLeast) {
        // The full value is the run's point to the last bit.
        if (Outside<N>(WX, WY, bailout)) return kEscaped;
        sz.x = nx;
        sz.y = ny;
        return kGoOn;
      }
      wide = true;
      return landWide(i, W::Normal(nx, sz.scale), W::Normal(ny, sz.scale), WX, WY);
    };
    settle();
    int result = never;
    int check = kDeepStopCheckSteps;
    for (int i = 0; i < iterations; ++i) {
      if (--check == 0) {
        check = kDeepStopCheckSteps;
        if (f.StopRequested()) break;
      }
      int idx = i - run->first;
      if (idx + 1 >= run->length) {
        // The run has no next point (its reference escaped): go on from 0 at this iteration
        // with the pixel's own value.
        if (!wide) {
          zx = sz.Re();
          zy = sz.Im();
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
      if (skipping && run->bla != nullptr) {
        int length = 1;
        const BlaStep* b = nullptr;
        if (wide) {
          b = run->bla->Find(
              idx, iterations - i,
              [&](double r) {
                const W rw = W::Of(r);
                return r > 0 && AbsBelow(zx, rw) && AbsBelow(zy, rw);
              },
              length);
        } else if (sz.scale == 0) {
          b = run->bla->Find(
              idx, iterations - i, [&](double r) { return sz.Larger() < r; }, length);
        } else {
          const W larger = W::Normal(sz.Larger(), sz.scale);
          b = run->bla->Find(
              idx, iterations - i, [&](double r) { return r > 0 && AbsBelow(larger, W::Of(r)); },
              length);
        }
        if (b != nullptr) {
          // Lands `length` points on, after the step of iteration i + length − 1.
          i += length - 1;
          skipped += length - 1;
          if (run == &restarted) skippedOnRestarts += length - 1;
          const double LX = b->landX, LY = b->landY;
          double nx, ny;
          Landing landing;
          if (!wide &&
              (sdc.exact ? WideBlaStep::ApplyScaled(b->a, b->b, sz.x, sz.y, sdc.x, sdc.y, nx, ny)
                         : WideBlaStep::ApplyScaledWithoutDc(b->a, TopOf(b->b), sz.x, sz.y,
                                                             dcTop - sz.scale, nx, ny))) {
            landing = landScaled(i, nx, ny, LX, LY);
          } else {
            if (!wide) {
              zx = sz.Re();
              zy = sz.Im();
              wide = true;
            }
            const W nzx = (W::Of(b->a[0]) * zx + W::Of(b->a[1]) * zy) +
                          (W::Of(b->b[0]) * dx + W::Of(b->b[1]) * dy);
            const W nzy = (W::Of(b->a[2]) * zx + W::Of(b->a[3]) * zy) +
                          (W::Of(b->b[2]) * dx + W::Of(b->b[3]) * dy);
            landing = landWide(i, nzx, nzy, LX, LY);
          }
          if (landing == kStopped) return;
          if (landing == kEscaped) {
            result = static_cast<int>(i * f.colourScale);
            break;
          }
          continue;
        }
      }
      const double X = run->re[idx], Y = run->im[idx];
      const double P = run->unfolded != nullptr ? run->unfolded[idx] : 0.0;
      const double WX = run->re[idx + 1], WY = run->im[idx + 1];
      if (!wide) {
        double nx, ny;
        step(table, i, X, Y, P, sz.x, sz.y, sdc.x, sdc.y, nx, ny);
        const double large = Larger(nx, ny);
        if (sz.scale == 0 && large >= kDoubleFrom) {
          // Plain doubles: the loop of doubles' step and tests.
          const Landing landing = landPlain(i, nx, ny, WX, WY);
          if (landing == kStopped) return;
          if (landing == kEscaped) {
            result = static_cast<int>(i * f.colourScale);
            break;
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
          sz.x = nx;
          sz.y = ny;
          if (large >= kDoubleFrom) {
            // Grown out of its scale: the next one up (exact, powers of two).
            const int64_t next = std::min<int64_t>(0, sz.scale + kScaleStep);
            sz.Rescale(next);
            sdc.At(sz.scale);
          }
          continue;
        }
        // Only WideDouble has this step.
        zx = sz.Re();
        zy = sz.Im();
        wide = true;
      }
      W nzx, nzy;
      stepWide(table, i, W::Of(X), W::Of(Y), W::Of(P), zx, zy, dx, dy, nzx, nzy);
      const Landing landing = landWide(i, nzx, nzy, WX, WY);
      if (landing == kStopped) return;
      if (landing == kEscaped) {
        result = static_cast<int>(i * f.colourScale);
        break;
      }
    }
    out[k] = result;
  }
  runs.restarts.fetch_add(restarts, std::memory_order_relaxed);
  runs.skipped.fetch_add(skipped, std::memory_order_relaxed);
  runs.skippedOnRestarts.fetch_add(skippedOnRestarts, std::memory_order_relaxed);
}

}  // namespace

void StepwiseDeep::EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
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
