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
#include <vector>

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

// The offsets of FollowRuns with a wide exponent: each step in the cheapest number type that
// gives WideDouble's step (see the top of this file). With Points, the escaped point is kept
// for the derivative's record.
template <int N, bool Values = false, bool Points = false>
class WideOffsets {
 public:
  using Number = W;
  static constexpr bool kValues = Values;
  static double DcMax(const DeepParams& f, const ReferenceOrbit& orbit) {
    return WideDcMax(f, orbit);
  }

  WideOffsets(const DeepParams& f, const StepTable& table, int iterations, double dcMax)
      : table_(table),
        step_{f.modifier1, f.modifier2, f.modifier3, f.modifier4, f.modifier4 + 2.0},
        stepWide_{f.modifier1, f.modifier2, f.modifier3, f.modifier4, f.modifier4 + 2.0},
        bailout_(f.bailout),
        iterations_(iterations),
        restarting_(!f.options.disableRestarts),
        dcMax_(dcMax),
        dcReach_(W::Of(0.70710678118654752 * dcMax)) {}

  // A pixel's state is kept in the object itself (too large for registers either way).
  struct Pixel {};
  double Square(const Pixel&) const { return square_; }

  Pixel Begin(const W& dx, const W& dy, bool atPoint) {
    dx_ = dx;
    dy_ = dy;
    // Pixels beyond the tables' reach take every step.
    skipping_ = dcMax_ > 0 && AbsBelow(dx, dcReach_) && AbsBelow(dy, dcReach_);
    dcTop_ = std::max(dx.Exponent(), dy.Exponent()) + 1;
    wide_ = true;
    zx_ = atPoint ? dx : W{};
    zy_ = atPoint ? dy : W{};
    sz_ = ScaledComplex();
    sdc_ = ScaledConstant(dx, dy);
    Settle();
    return {};
  }
  void OntoZero(Pixel&, double X, double Y) {
    ToWide();
    zx_ = W::Of(X) + zx_;
    zy_ = W::Of(Y) + zy_;
  }
  void Restarted(Pixel&) { Settle(); }

  template <class Derivative>
  [[gnu::always_inline]] Landing Advance(Pixel& p, const Run& run, int idx, int i, int& length,
                                         Derivative& d) {
    const Landing landing = Step(p, run, idx, i, length, d);
    if constexpr (Derivative::kOn)
      if (landing == Landing::kEscaped) d.Escaped(escapedX_, escapedY_);
    return landing;
  }

 private:
  template <class Derivative>
  [[gnu::always_inline]] Landing Step(Pixel&, const Run& run, int idx, int i, int& length,
                                      Derivative& d) {
    if (skipping_ && run.bla != nullptr) {
      const BlaStep* b = nullptr;
      if (wide_) {
        b = run.bla->Find(
            idx, iterations_ - i,
            [&](double r) {
              const W rw = W::Of(r);
              return r > 0 && AbsBelow(zx_, rw) && AbsBelow(zy_, rw);
            },
            length);
      } else if (sz_.scale == 0) {
        b = run.bla->Find(
            idx, iterations_ - i, [&](double r) { return sz_.Larger() < r; }, length);
      } else {
        const W larger = W::Normal(sz_.Larger(), sz_.scale);
        b = run.bla->Find(
            idx, iterations_ - i, [&](double r) { return r > 0 && AbsBelow(larger, W::Of(r)); },
            length);
      }
      if (b != nullptr) {
        if constexpr (Derivative::kOn) d.Compose(b->a, b->b);
        // Lands `length` points on, after the step of iteration i + length − 1.
        const int last = i + length - 1;
        const double LX = b->landX, LY = b->landY;
        double nx, ny;
        if (!wide_ && (sdc_.exact
                           ? WideBlaStep::ApplyScaled(b->a, b->b, sz_.x, sz_.y, sdc_.x, sdc_.y,
                                                      nx, ny)
                           : WideBlaStep::ApplyScaledWithoutDc(b->a, TopOf(b->b), sz_.x, sz_.y,
                                                               dcTop_ - sz_.scale, nx, ny)))
          return LandScaled(last, nx, ny, LX, LY);
        ToWide();
        const W nzx = (W::Of(b->a[0]) * zx_ + W::Of(b->a[1]) * zy_) +
                      (W::Of(b->b[0]) * dx_ + W::Of(b->b[1]) * dy_);
        const W nzy = (W::Of(b->a[2]) * zx_ + W::Of(b->a[3]) * zy_) +
                      (W::Of(b->b[2]) * dx_ + W::Of(b->b[3]) * dy_);
        return LandWide(last, nzx, nzy, LX, LY);
      }
    }
    const double X = run.re[idx], Y = run.im[idx];
    const double P = run.unfolded != nullptr ? run.unfolded[idx] : 0.0;
    const double WX = run.re[idx + 1], WY = run.im[idx + 1];
    if constexpr (Derivative::kOn) DerivativeStep(d, i, X, Y, P);
    if (!wide_) {
      double nx, ny;
      step_(table_, i, X, Y, P, sz_.x, sz_.y, sdc_.x, sdc_.y, nx, ny);
      const double large = Larger(nx, ny);
      // Plain doubles: the loop of doubles' step and tests.
      if (sz_.scale == 0 && large >= kDoubleFrom) return LandPlain(i, nx, ny, WX, WY);
      if (large >= kScaledResultLeast && Larger(WX, WY) >= kScaledPointLeast &&
          OffsetStep<N>::FarFromFolds(i, X, Y, P)) {
        // Scaled: the full value is the run's point to the last bit.
        if (Tested(WX, WY)) return Landing::kEscaped;
        sz_.x = nx;
        sz_.y = ny;
        if (large >= kDoubleFrom) {
          // Grown out of its scale: the next one up (exact, powers of two).
          sz_.Rescale(std::min<int64_t>(0, sz_.scale + kScaleStep));
          sdc_.At(sz_.scale);
        }
        return Landing::kGoOn;
      }
      // Only WideDouble has this step.
      ToWide();
    }
    W nzx, nzy;
    stepWide_(table_, i, W::Of(X), W::Of(Y), W::Of(P), zx_, zy_, dx_, dy_, nzx, nzy);
    return LandWide(i, nzx, nzy, WX, WY);
  }

  // The derivative's step i from the full point before it, the run's point (X, Y) plus the
  // offset: as doubles, or, where both its parts lie below 2^-1000 (as after a restart close
  // to 0), in WideDouble. (121: with its unfolded value, the fold's sign.)
  template <class Derivative>
  void DerivativeStep(Derivative& d, int i, double X, double Y, double P) const {
    const double zx = wide_ ? zx_.ToDouble() : TimesPow2(sz_.x, sz_.scale);
    const double zy = wide_ ? zy_.ToDouble() : TimesPow2(sz_.y, sz_.scale);
    const double x = X + zx, y = Y + zy;
    if (std::fabs(x) >= 0x1p-1000 || std::fabs(y) >= 0x1p-1000) [[likely]] {
      const double full =
          N == 121 ? P + step_.M1 * ((X + X + zx) * zx - (Y + Y + zy) * zy) : 0.0;
      d.Step(i, x, y, full);
    } else {
      const W wx = W::Of(X) + (wide_ ? zx_ : sz_.Re()), wy = W::Of(Y) + (wide_ ? zy_ : sz_.Im());
      const W full = N == 121 ? W::Of(step_.M1) * (wx * wx - wy * wy) : W{};
      d.StepWide(i, wx, wy, full);
    }
  }

  // The formula's test on the full point (x, y), its value kept for Square with Values.
  [[gnu::always_inline]] bool Tested(double x, double y) {
    if constexpr (Values) square_ = x * x + y * y;
    if constexpr (Points) escapedX_ = x, escapedY_ = y;
    return Outside<N>(x, y, bailout_);
  }

  // Leaves WideDouble for doubles: plain from 2^-480 on, else scaled to about 2^-500; stays
  // while z is 0 or not finite.
  void Settle() {
    if (!ScaledComplex::ScaleFor(zx_, zy_, kScaledLog2, sz_.scale)) return;
    sdc_.At(sz_.scale);
    sz_ = ScaledComplex::Of(zx_, zy_, sz_.scale);
    wide_ = false;
  }
  void ToWide() {
    if (wide_) return;
    zx_ = sz_.Re();
    zy_ = sz_.Im();
    wide_ = true;
  }

  // What follows the landing of a step whose last iteration is i on the run's point (WX, WY):
  // the pixel's escape there, or its restart, or its next offset.
  // From the offset z' in WideDouble.
  Landing LandWide(int i, const W& nzx, const W& nzy, double WX, double WY) {
    const W wx = W::Of(WX) + nzx, wy = W::Of(WY) + nzy;
    if (Tested(wx.ToDouble(), wy.ToDouble())) return Landing::kEscaped;
    if (restarting_ && i + 1 < iterations_ &&
        LargerWide(wx, wy) < W::Of(kGlitchRatio * Larger(WX, WY))) {
      zx_ = wx;
      zy_ = wy;
      return Landing::kRestart;
    }
    zx_ = nzx;
    zy_ = nzy;
    Settle();
    return Landing::kGoOn;
  }
  // From the offset z' = (nx, ny) in plain doubles (at scale 0, from 2^-480 on): the loop of
  // doubles' tests.
  [[gnu::always_inline]] Landing LandPlain(int i, double nx, double ny, double WX, double WY) {
    const double wx = WX + nx, wy = WY + ny;
    if (Tested(wx, wy)) return Landing::kEscaped;
    if (restarting_ && i + 1 < iterations_ && Larger(wx, wy) < kGlitchRatio * Larger(WX, WY)) {
      // Much nearer 0 than its reference point: go on from 0 at the pixel's next iteration,
      // in WideDouble if the full value is too small for doubles.
      zx_ = W::Of(wx);
      zy_ = W::Of(wy);
      wide_ = true;
      return Landing::kRestart;
    }
    sz_.x = nx;
    sz_.y = ny;
    return Landing::kGoOn;
  }
  // From the offset z' = (nx, ny) at the scale of sz_, exact, after a composed step.
  Landing LandScaled(int i, double nx, double ny, double WX, double WY) {
    double large = Larger(nx, ny);
    if (sz_.scale < 0 && large >= kDoubleFrom) {
      // Grown out of its scale, by as many powers of 2 as the composed step multiplies:
      // brought back to about 2^-500 (where the exact steps' terms of higher order vanish),
      // or to plain doubles (exact, powers of two).
      const int64_t next = std::min<int64_t>(0, sz_.scale + std::ilogb(large) - kScaledLog2);
      nx = TimesPow2(nx, sz_.scale - next);
      ny = TimesPow2(ny, sz_.scale - next);
      sz_.scale = next;
      sdc_.At(sz_.scale);
      large = Larger(nx, ny);
    }
    if (sz_.scale == 0 && large >= kDoubleFrom) return LandPlain(i, nx, ny, WX, WY);
    if (large >= kScaledResultLeast && Larger(WX, WY) >= kScaledPointLeast) {
      // The full value is the run's point to the last bit.
      if (Tested(WX, WY)) return Landing::kEscaped;
      sz_.x = nx;
      sz_.y = ny;
      return Landing::kGoOn;
    }
    wide_ = true;
    return LandWide(i, W::Normal(nx, sz_.scale), W::Normal(ny, sz_.scale), WX, WY);
  }

  const StepTable& table_;
  const OffsetStep<N, DoubleOps> step_;
  const OffsetStep<N, WideOps> stepWide_;
  const double bailout_;
  const int iterations_;
  const bool restarting_;
  const double dcMax_;
  const W dcReach_;
  // The pixel's dc, whether it may take composed steps, and |dc| < 2^dcTop_ in each part.
  W dx_, dy_;
  bool skipping_ = false;
  int64_t dcTop_ = 0;
  // The offset is (zx_, zy_) while `wide_`, else the scaled doubles sz_, with dc at their
  // scale in sdc_.
  bool wide_ = true;
  W zx_, zy_;
  ScaledComplex sz_;
  ScaledConstant sdc_;
  double square_ = 0.0;  // the last test value (Values only)
  double escapedX_ = 0.0, escapedY_ = 0.0;  // the last tested point (Points only)
};

template <int N>
void FollowWide(const StepwiseDeep& deep, const DeepParams& f, const ReferenceOrbit& orbit,
                Runs& runs, const W* dcx, const W* dcy, int n, int* out) {
  FollowRuns<N, WideOffsets<N>>(deep, f, orbit, runs, dcx, dcy, n, out);
}

template <int N>
void FollowWideWithValues(const StepwiseDeep& deep, const DeepParams& f,
                          const ReferenceOrbit& orbit, Runs& runs, const W* dcx, const W* dcy,
                          int n, int* out, DeepEscapeValue* values) {
  FollowRuns<N, WideOffsets<N, true>>(deep, f, orbit, runs, dcx, dcy, n, out, values);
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

void StepwiseDeep::EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                                 const WideDouble* dcx, const WideDouble* dcy,
                                                 int n, int* out, DeepEscapeValue* values) const {
  if (values == nullptr || !GivesValues()) return EvaluateWideOffsets(f, orbit, dcx, dcy, n, out);
  Runs& runs = RunsOf(f, *this, orbit);
  switch (number_) {
    case 100: return FollowWideWithValues<100>(*this, f, orbit, runs, dcx, dcy, n, out, values);
    case 105: return FollowWideWithValues<105>(*this, f, orbit, runs, dcx, dcy, n, out, values);
    case 107: return FollowWideWithValues<107>(*this, f, orbit, runs, dcx, dcy, n, out, values);
    case 119: return FollowWideWithValues<119>(*this, f, orbit, runs, dcx, dcy, n, out, values);
    case 121: return FollowWideWithValues<121>(*this, f, orbit, runs, dcx, dcy, n, out, values);
    case 128: return FollowWideWithValues<128>(*this, f, orbit, runs, dcx, dcy, n, out, values);
    default: return FollowWideWithValues<200>(*this, f, orbit, runs, dcx, dcy, n, out, values);
  }
}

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
