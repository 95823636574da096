// The offsets of the stepwise family's pixel loop (FollowRuns, deep/stepwise_internal.h): in
// doubles (deep/stepwise.cpp) and with a wide exponent (deep/stepwise_wide.cpp, whose top
// tells how), shared with the loops that carry the distance estimate's derivative
// (deep/stepwise_derivative.cpp), which are built apart so that the loops without it are
// built as they were. (Each file keeps its own copy, as when they were its own: the compiler
// then inlines them into its loops as it did.)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "deep/bla.h"
#include "deep/delta.h"
#include "deep/params.h"
#include "deep/plane_view.h"
#include "deep/reference_orbit.h"
#include "deep/stepwise.h"
#include "deep/stepwise_internal.h"
#include "deep/wide.h"
#include "numbers/scaled_double.h"
#include "numbers/wide_double.h"

namespace deep_stepwise {
namespace {  // NOLINT(build/namespaces): each file's own copy

// The offsets of FollowRuns in doubles, for views in double's range; with Values, each
// landing's test value is kept.
template <int N, bool Values = false>
class DoubleOffsets {
 public:
  using Number = double;
  static constexpr bool kValues = Values;
  static double DcMax(const DeepParams& f, const ReferenceOrbit& orbit) {
    return f.deepBla != 0 ? BlaReach(f, orbit) : 0.0;
  }

  DoubleOffsets(const DeepParams& f, const StepTable& table, int iterations, double dcMax)
      : table_(table),
        step_{ModifiersOf(f)},
        bailout_(f.bailout),
        iterations_(iterations),
        restarting_(!f.options.disableRestarts),
        dcMax_(dcMax) {}

  // A pixel's dc and offset, and whether it may take composed steps (small, so that the
  // compiler keeps it in registers).
  struct Pixel {
    double dcx, dcy, zx, zy;
    bool skipping;
    double square;  // the last landing's test value (Values only)
  };

  Pixel Begin(double dcx, double dcy, bool atPoint) const {
    // Pixels beyond the tables' reach take every step.
    return {dcx, dcy, atPoint ? dcx : 0.0, atPoint ? dcy : 0.0,
            dcMax_ > 0 && WithinReach(dcx, dcy, dcMax_), 0.0};
  }
  static double Square(const Pixel& p) { return p.square; }
  static void OntoZero(Pixel& p, double X, double Y) {
    p.zx = X + p.zx;
    p.zy = Y + p.zy;
  }
  static void Restarted(Pixel&) {}

  template <class Derivative>
  [[gnu::always_inline]] Landing Advance(Pixel& p, const Run& run, int idx, int i, int& length,
                                         Derivative& d) const {
    double nzx, nzy, WX, WY;
    const BlaStep* s = nullptr;
    if (p.skipping && run.bla != nullptr)
      s = run.bla->Find(idx, iterations_ - i, [&](double r) { return Within(p.zx, p.zy, r); },
                        length);
    if (s != nullptr) {
      nzx = (s->a[0] * p.zx + s->a[1] * p.zy) + (s->b[0] * p.dcx + s->b[1] * p.dcy);
      nzy = (s->a[2] * p.zx + s->a[3] * p.zy) + (s->b[2] * p.dcx + s->b[3] * p.dcy);
      WX = s->landX;
      WY = s->landY;
      if constexpr (Derivative::kOn) d.Compose(s->a, s->b);
    } else {
      const double X = run.re[idx], Y = run.im[idx];
      const double P = run.unfolded != nullptr ? run.unfolded[idx] : 0.0;
      if constexpr (Derivative::kOn)
        d.Step(i, X + p.zx, Y + p.zy, FullUnfolded(X, Y, P, p.zx, p.zy));
      step_(table_, i, X, Y, P, p.zx, p.zy, p.dcx, p.dcy, nzx, nzy);
      WX = run.re[idx + 1];
      WY = run.im[idx + 1];
    }
    const double wx = WX + nzx, wy = WY + nzy;
    if constexpr (Values) p.square = wx * wx + wy * wy;
    if (Outside<N>(wx, wy, bailout_)) [[unlikely]] {
      if constexpr (Derivative::kOn) d.Escaped(wx, wy);
      return Landing::kEscaped;
    }
    if (restarting_ && i + length < iterations_ &&
        std::max(std::fabs(wx), std::fabs(wy)) <
            kGlitchRatio * std::max(std::fabs(WX), std::fabs(WY))) [[unlikely]] {
      p.zx = wx;
      p.zy = wy;
      return Landing::kRestart;
    }
    p.zx = nzx;
    p.zy = nzy;
    return Landing::kGoOn;
  }

 private:
  // |v| < r in each coordinate (no squares, which leave double's range first).
  static bool Within(double vx, double vy, double r) {
    return vx < r && -r < vx && vy < r && -r < vy;
  }

  // 121's unfolded value M1·(x² − y²) of the full point (X + zx, Y + zy), from the run's P
  // and the offset's part of it (the step's own sum, so that its sign is the fold's).
  double FullUnfolded(double X, double Y, double P, double zx, double zy) const {
    if constexpr (!RowOf(N).Unfolds()) return 0.0;
    return P + step_.M1 * ((X + X + zx) * zx - (Y + Y + zy) * zy);
  }

  const StepTable& table_;
  const OffsetStep<N> step_;
  const double bailout_;
  const int iterations_;
  const bool restarting_;
  const double dcMax_;
};

using W = WideDouble;
using deep_wide::AbsBelow;
using deep_wide::kDoubleFrom;
using deep_wide::kScaledLog2;
using deep_wide::kScaledPointLeast;
using deep_wide::kScaledResultLeast;
using deep_wide::kScaleStep;
using deep_wide::Larger;

// The larger magnitude of x and y.
[[maybe_unused]] W LargerWide(const W& x, const W& y) {
  const W a = Magnitude(x), b = Magnitude(y);
  return a < b ? b : a;
}

// The |dc| the runs' composed steps are made for in pictures with wide offsets (0: none).
[[maybe_unused]] double WideDcMax(const DeepParams& f, const ReferenceOrbit& orbit) {
  if (f.deepBla == 0) return 0;
  return std::max(BlaReach(f, orbit), 0x1p-1022);
}

// The exponent of the largest of a composed step's B (WideDouble::kZeroExponent when B is 0).
[[maybe_unused]] int64_t TopOf(const double b[4]) {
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
        step_{ModifiersOf(f)},
        stepWide_{ModifiersOf(f)},
        bailout_(f.bailout),
        iterations_(iterations),
        restarting_(!f.options.disableRestarts),
        dcMax_(dcMax),
        dcMaxWide_(W::Of(dcMax)) {}

  // A pixel's state is kept in the object itself (too large for registers either way).
  struct Pixel {};
  double Square(const Pixel&) const { return square_; }

  Pixel Begin(const W& dx, const W& dy, bool atPoint) {
    dx_ = dx;
    dy_ = dy;
    // Pixels beyond the tables' reach take every step.
    skipping_ = dcMax_ > 0 && WithinReach(dx, dy, dcMaxWide_);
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
          RowOf(N).Unfolds() ? P + step_.M1 * ((X + X + zx) * zx - (Y + Y + zy) * zy) : 0.0;
      d.Step(i, x, y, full);
    } else {
      const W wx = W::Of(X) + (wide_ ? zx_ : sz_.Re()), wy = W::Of(Y) + (wide_ ? zy_ : sz_.Im());
      const W full = RowOf(N).Unfolds() ? W::Of(step_.M1) * (wx * wx - wy * wy) : W{};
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
  const W dcMaxWide_;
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

// Member N's pixel loop on the offsets `Offsets`, a function of its own whichever way the
// member was picked (WithMember), so that the compiler builds each loop alone.
template <int N, class Offsets>
[[gnu::noinline]] void FollowMember(const StepwiseDeep& deep, const DeepParams& f,
                                    const ReferenceOrbit& orbit, Runs& runs,
                                    const typename Offsets::Number* dcx,
                                    const typename Offsets::Number* dcy, int n, int* out,
                                    DeepEscapeValue* values) {
  FollowRuns<N, Offsets>(deep, f, orbit, runs, dcx, dcy, n, out, values);
}

}  // namespace
}  // namespace deep_stepwise
