// A pixel's orbit below double's range: the offsets of a view smaller than about 1e-290 (and
// their squares) no longer fit doubles. Each step is made in the cheapest of three ways that
// gives what WideDouble (numbers/wide_double.h) gives:
//   - doubles, once the offset z has grown to 2^-480 and more: what they drop (the point's
//     own offset dc, squares below double's range) lies far below the offset's last bit;
//   - scaled doubles (numbers/scaled_double.h), while z is smaller: z and dc are kept as
//     doubles times one power of two 2^k (k < 0) so that z stays near 2^-500 to 2^-480. A
//     step's terms of first order in z and dc come out scaled exactly; those of higher order
//     are at most 2^-960 of the scale, far below the result's last bit as long as the result
//     is at least 2^-540. The next
//     reference point is then at least 2^-400 in one part, so Z + z is Z to the last bit: no
//     rebase, and the escape test is the reference point's own. Whenever a result or a
//     reference point is too small for that, the step is made in WideDouble instead;
//   - WideDouble, for the steps between: the start of the orbit when the point lies on the
//     reference itself, passes near the reference's 0 and rebases to near 0.
// The step and the escape test are the formula's own, over WideOps and DoubleOps alike
// (deep/delta.h), so any formula whose step is a polynomial in z and dc with bounded
// coefficients can use it, folds by absolute values included (a scaled step is taken only
// far from a fold, ScaledStepHolds); the sequence of reference points, rebases and escapes is
// that of FollowOffsetOrbit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <type_traits>

#include "deep/delta.h"
#include "deep/derivative.h"
#include "deep/follow.h"
#include "deep/params.h"
#include "numbers/scaled_double.h"

namespace deep_wide {

// Offsets whose larger part is at least 2^kDoubleFromLog2 go on in plain doubles (scale 1);
// smaller ones are scaled to about 2^kScaledLog2.
constexpr int kDoubleFromLog2 = -480;
constexpr double kDoubleFrom = 0x1p-480;
constexpr int kScaledLog2 = -500;
// The smallest result of a scaled step, and the smallest reference point after it.
constexpr double kScaledResultLeast = 0x1p-540;
constexpr double kScaledPointLeast = 0x1p-400;
// How far a scale moves at a time once the scaled offset has grown to kDoubleFrom.
constexpr int kScaleStep = 60;
// The smallest part of a scaled step's result that lands beside a reference point too small
// for the scale: dc at the scale, where it is not a double, lies below half its last bit.
constexpr double kScaledPartLeast = 0x1p-900;

inline double Larger(double x, double y) { return std::max(std::fabs(x), std::fabs(y)); }

// Whether the point (X, Y) plus the offset (zx, zy) is (X, Y) itself in WideDouble, far from
// rebasing, and a point whose escape test doubles make as WideDouble does: z neither 0 nor
// infinite, each part of (X, Y) a finite number more than 60 powers of 2 above z's larger
// part (WideDouble's sum then keeps the point whole), the larger at least kScaledPointLeast
// (as after a scaled step).
inline bool FarAbove(const WideDouble& zx, const WideDouble& zy, double X, double Y) {
  const int64_t top = std::max(zx.Exponent(), zy.Exponent());
  if (top == WideDouble::kZeroExponent || top >= WideDouble::kNotFiniteExponent) return false;
  if (!std::isfinite(X) || !std::isfinite(Y) || X == 0.0 || Y == 0.0 ||
      Larger(X, Y) < kScaledPointLeast)
    return false;
  return FloorLog2(X) > top + 60 && FloorLog2(Y) > top + 60;
}

// Doubles that note each product outside double's normal range (0 from a factor 0 aside) and
// each sum that is not finite: where none is noted, a step made with them gives what the same step gives in
// WideDouble, to the bit (each WideDouble operation rounds as the double one does in that range,
// and sums that cancel below it are exact in both).
struct NotingDoubleOps : DoubleOps {
  static inline thread_local bool lost = false;
  static V Add(V a, V b) {
    const V r = a + b;
    if (!std::isfinite(r)) lost = true;
    return r;
  }
  static V Sub(V a, V b) {
    const V r = a - b;
    if (!std::isfinite(r)) lost = true;
    return r;
  }
  static V Mul(V a, V b) {
    const V r = a * b;
    const double m = std::fabs(r);
    if (!(m >= 0x1p-1022 && m <= 0x1.fffffffffffffp+1023) && !(r == 0.0 && (a == 0.0 || b == 0.0)))
      lost = true;
    return r;
  }
};

// The step z' = F(Z + z, C + dc) − F(Z, C) in doubles, unscaled: true when it is the WideDouble
// step to the bit (see NotingDoubleOps).
template <class Step>
bool ExactDoubleStep(double X, double Y, double zx, double zy, double dcx, double dcy,
                     const typename Step::template Params<NotingDoubleOps>& p, double& nzx,
                     double& nzy) {
  NotingDoubleOps::lost = false;
  Step::template Apply<NotingDoubleOps>(X, Y, zx, zy, dcx, dcy, p, nzx, nzy);
  return !NotingDoubleOps::lost;
}

// |x| < r for r > 0, by exponents first.
inline bool AbsBelow(const WideDouble& x, const WideDouble& r) {
  if (x.IsZero()) return true;
  return x.e != r.e ? x.e < r.e : std::fabs(x.m) < r.m;
}

// The step's own escape test, Step::Escapes against the bailout, for formulas whose test is
// a function of the orbit point alone.
template <class Step>
struct StepEscapes {
  double bailout;
  WideDouble bailoutW;
  explicit StepEscapes(double b) : bailout(b), bailoutW(WideDouble::Of(b)) {}
  bool operator()(int, double x, double y) const {
    return Step::template Escapes<DoubleOps>(x, y, bailout);
  }
  bool operator()(int, const WideDouble& x, const WideDouble& y) const {
    return Step::template Escapes<WideOps>(x, y, bailoutW);
  }
  // The same from |w|² = x·x + y·y, for steps whose test is that square against the bailout.
  bool BySquare(const WideDouble& square) const
    requires Step::kEscapesBySquare
  {
    return WideOps::NotLess(square, bailoutW);
  }
};

// A formula's test (such as StepEscapes) that also keeps the test values (deep/params.h):
// each test's |w|² as a double, so that at the escape the value before is there when the
// step before was a single step; after a composed step it is 0 and `unknown` is set (the
// caller may follow the pixel again without the table for it). `start` is the value before
// step 0.
template <class Test>
struct RecordingEscapes {
  Test test;
  DeepEscapeValue* value;
  int lastStep = -1;
  double lastValue;
  bool unknown = false;
  RecordingEscapes(Test t, DeepEscapeValue* v, double start)
      : test(t), value(v), lastValue(start) {}
  [[gnu::always_inline]] bool operator()(int i, double x, double y) {
    return Note(i, x * x + y * y, test(i, x, y));
  }
  bool operator()(int i, const WideDouble& x, const WideDouble& y) {
    const WideDouble square = x * x + y * y;
    // (The test's own square where it is the same one.)
    if constexpr (requires { test.BySquare(square); })
      return Note(i, square.ToDouble(), test.BySquare(square));
    else
      return Note(i, square.ToDouble(), test(i, x, y));
  }
  [[gnu::always_inline]] bool Note(int i, double v, bool escaped) {
    if (escaped) [[unlikely]] {
      value->last = v;
      value->previous = i == lastStep + 1 ? lastValue : 0.0;
      unknown = i != lastStep + 1;
    }
    lastStep = i;
    lastValue = v;
    return escaped;
  }
};

// Whether a step made in scaled doubles from the reference point (X, Y) gives the scaled
// step: a step that folds the plane must not change its side of a fold there (a scaled offset
// is compared with an unscaled point). Steps without folds say nothing and always may.
template <class Step, class P>
bool ScaledStepHolds(const P& p, double X, double Y) {
  if constexpr (requires { Step::ScaledStepHolds(p, X, Y); }) {
    return Step::ScaledStepHolds(p, X, Y);
  } else {
    (void)p, (void)X, (void)Y;
    return true;
  }
}

// The derivative's step (deep/derivative.h) from the full point before the step, (fullX,
// fullY) as doubles, or, where both its parts lie below 2^-1000 (as after a rebase), with a
// wide exponent: (X, Y) plus the offset, wide or scaled.
template <class Derivative>
[[gnu::always_inline]] inline void DerivativeStep(Derivative& d, double fullX, double fullY,
                                                  double X, double Y, bool wide,
                                                  const WideDouble& zx, const WideDouble& zy,
                                                  const ScaledComplex& sz) {
  if (std::fabs(fullX) >= 0x1p-1000 || std::fabs(fullY) >= 0x1p-1000) [[likely]] {
    d.Step(fullX, fullY);
  } else {
    d.StepWide(WideDouble::Of(X) + (wide ? zx : sz.Re()),
               WideDouble::Of(Y) + (wide ? zy : sz.Im()));
  }
}

// The offsets of FollowWide (the Offsets of deep/follow.h, on the orbit's RebaseRun): each
// step in the cheapest of doubles, scaled doubles and WideDouble that gives WideDouble's step
// (see the top of this file). With a table of linearised steps (deep/bla.h), the pixel tries
// its composed steps before each exact step as FollowOffsetOrbit does. A composed step taken
// while the offset is scaled is made in doubles at the scale where that gives the WideDouble
// step to the bit (WideBlaStep::ApplyScaled), else in WideDouble; when it lands small beside a
// large reference point, the pixel stays scaled as after a scaled step.
template <class Step, class Test>
class RebasingWideOffsets {
 public:
  using W = WideDouble;
  static constexpr bool kValues = false;
  // The pixel's state is kept in the object itself (one object a pixel).
  struct Pixel {};

  RebasingWideOffsets(const typename Step::template Params<WideOps>& pw,
                      const typename Step::template Params<DoubleOps>& pd, const W& dcx,
                      const W& dcy, int iterations, const WideBlaTable* bla, bool atPoint,
                      Test& escapes, double* before)
      : pw_(pw),
        pd_(pd),
        pn_(std::bit_cast<typename Step::template Params<NotingDoubleOps>>(pd)),
        dcx_(dcx),
        dcy_(dcy),
        iterations_(iterations),
        bla_(bla),
        escapes_(escapes),
        before_(before),
        sdc_(dcx, dcy),
        dcTop_(std::max(dcx.Exponent(), dcy.Exponent()) + 1),
        dcUnscaled_(ExactAt(dcx, 0) && ExactAt(dcy, 0)),
        dc0x_(Unscale(dcx, 0)),
        dc0y_(Unscale(dcy, 0)) {
    if (bla_ != nullptr && !WithinReach(dcx, dcy, bla_->dcMax)) bla_ = nullptr;
    // Scaled from the first step (z1 = dc), unless the point is the reference's own: then
    // wide.
    if (ScaleFor(dcx, dcy)) wide_ = false;
    if (atPoint) {
      zx_ = dcx;
      zy_ = dcy;
      sdc_.Make();
      sz_.x = sdc_.x;
      sz_.y = sdc_.y;
    }
  }

  // z = W + z in WideDouble, where the run ended at W.
  void OntoZero(Pixel&, double X, double Y) {
    ToWide();
    zx_ = W::Of(X) + zx_;
    zy_ = W::Of(Y) + zy_;
  }
  // (Each landing has already settled the offset it goes on from near 0 with.)
  static void Restarted(Pixel&) {}
  static double Square(const Pixel&) { return 0.0; }

  template <class Derivative>
  [[gnu::always_inline]] Landing Advance(Pixel&, const RebaseRun& run, int idx, int i,
                                         int& length, Derivative& d) {
    const double* re = run.re;
    const double* im = run.im;
    // The full point before the step as a double, for the derivative's step.
    [[maybe_unused]] double fullX, fullY;
    if constexpr (Derivative::kOn) {
      fullX = re[idx] + (wide_ ? zx_.ToDouble() : TimesPow2(sz_.x, sz_.scale));
      fullY = im[idx] + (wide_ ? zy_.ToDouble() : TimesPow2(sz_.y, sz_.scale));
    }
    const WideBlaStep* s = nullptr;
    if (bla_ != nullptr && wide_) {
      s = bla_->FindFrom(
          idx, iterations_ - i, [&](const W& r) { return AbsBelow(zx_, r) && AbsBelow(zy_, r); },
          length, level_);
    } else if (bla_ != nullptr) {
      // The larger part of the scaled offset against the radii, brought to WideDouble once.
      const W larger = W::Normal(sz_.Larger(), sz_.scale);
      s = bla_->FindFrom(idx, iterations_ - i, [&](const W& r) { return AbsBelow(larger, r); },
                         length, level_);
      double nx, ny;
      if (s != nullptr) {
        const WideBlaTable::Doubles& ab = bla_->DoublesOf(s, idx);
        if (sdc_.exact ? WideBlaStep::ApplyScaled(ab.a, ab.b, sz_.x, sz_.y, sdc_.x, sdc_.y, nx, ny)
                       : WideBlaStep::ApplyScaledWithoutDc(ab.a, s->bTop, sz_.x, sz_.y,
                                                           dcTop_ - sz_.scale, nx, ny)) {
          // (The landing point is the orbit's own, read from the orbit.)
          if constexpr (Derivative::kOn) d.Compose(s->a, s->b);
          // (Where the step started, for the value before an escape.)
          const ScaledComplex start = sz_;
          const Landing landing =
              LandedComposed(i + length - 1, nx, ny, re[idx + length], im[idx + length]);
          if (landing == Landing::kEscaped && before_ != nullptr) [[unlikely]]
            *before_ = StretchBefore(re, im, idx, start.Re(), start.Im(), length);
          return landing;
        }
      }
      if (s != nullptr) ToWide();  // only WideDouble has this step
    }
    if (s == nullptr && !wide_ && sz_.scale == 0 && sz_.Larger() < kDoubleFrom) {
      // Unscaled below 2^-480 (as after rebasing): in doubles where they give the WideDouble
      // step to the bit, however small its result; else in WideDouble.
      double nx, ny;
      if (sdc_.exact &&
          ExactDoubleStep<Step>(re[idx], im[idx], sz_.x, sz_.y, sdc_.x, sdc_.y, pn_, nx, ny)) {
        if constexpr (Derivative::kOn)
          DerivativeStep(d, fullX, fullY, re[idx], im[idx], wide_, zx_, zy_, sz_);
        return Landed(i, nx, ny, re[idx + 1], im[idx + 1]);
      }
      wide_ = true;
      zx_ = W::Of(sz_.x);
      zy_ = W::Of(sz_.y);
    }
    if (s == nullptr && !wide_) {
      double nzx, nzy;
      sdc_.Make();
      Step::template Apply<DoubleOps>(re[idx], im[idx], sz_.x, sz_.y, sdc_.x, sdc_.y, pd_, nzx,
                                      nzy);
      const double large = Larger(nzx, nzy);
      const double Wx = re[idx + 1], Wy = im[idx + 1];
      if (sz_.scale == 0 && large >= kDoubleFrom) {
        if constexpr (Derivative::kOn)
          DerivativeStep(d, fullX, fullY, re[idx], im[idx], wide_, zx_, zy_, sz_);
        return LandedUnscaled(i, nzx, nzy, Wx, Wy);
      }
      if (sz_.scale < 0 && large >= kScaledResultLeast && Larger(Wx, Wy) >= kScaledPointLeast &&
          ScaledStepHolds<Step>(pd_, re[idx], im[idx])) {
        if constexpr (Derivative::kOn)
          DerivativeStep(d, fullX, fullY, re[idx], im[idx], wide_, zx_, zy_, sz_);
        if (escapes_(i, Wx, Wy)) return Landing::kEscaped;
        sz_.x = nzx;
        sz_.y = nzy;
        if (large >= kDoubleFrom) {
          // Grown out of its scale: the next one up (exact, powers of two).
          const int64_t next = std::min<int64_t>(0, sz_.scale + kScaleStep);
          sz_.Rescale(next);
          sdc_.ExactlyAt(sz_.scale);
        }
        return Landing::kGoOn;
      }
      // Too small a result or reference point for this scale: unscaled in doubles where they
      // give the WideDouble step to the bit, else in WideDouble.
      if (dcUnscaled_ && ExactAt(sz_.Re(), 0) && ExactAt(sz_.Im(), 0)) {
        const double ux = TimesPow2(sz_.x, sz_.scale), uy = TimesPow2(sz_.y, sz_.scale);
        double nx, ny;
        if (ExactDoubleStep<Step>(re[idx], im[idx], ux, uy, dc0x_, dc0y_, pn_, nx, ny)) {
          if constexpr (Derivative::kOn)
            DerivativeStep(d, fullX, fullY, re[idx], im[idx], wide_, zx_, zy_, sz_);
          sz_.scale = 0;
          sdc_.ExactlyAt(sz_.scale);
          return Landed(i, nx, ny, re[idx + 1], im[idx + 1]);
        }
      }
      if (sz_.scale < 0 && large >= kScaledResultLeast && large < kDoubleFrom &&
          std::min(std::fabs(nzx), std::fabs(nzy)) >= kScaledPartLeast &&
          ScaledStepHolds<Step>(pd_, re[idx], im[idx])) {
        // The reference passing near 0: the scaled step holds as above (neither part of its
        // result is near dc's last bit at the scale), and Landed settles the landing beside
        // the small point as WideDouble would.
        if constexpr (Derivative::kOn)
          DerivativeStep(d, fullX, fullY, re[idx], im[idx], wide_, zx_, zy_, sz_);
        return Landed(i, nzx, nzy, Wx, Wy);
      }
      ToWide();
    }
    W nzx, nzy, wx, wy;
    if (s != nullptr) {
      // A composed step: z' = A·z + B·dc, landing `length` points on.
      nzx = (s->a[0] * zx_ + s->a[1] * zy_) + (s->b[0] * dcx_ + s->b[1] * dcy_);
      nzy = (s->a[2] * zx_ + s->a[3] * zy_) + (s->b[2] * dcx_ + s->b[3] * dcy_);
      if constexpr (Derivative::kOn) d.Compose(s->a, s->b);
    } else {
      if constexpr (Derivative::kOn)
        DerivativeStep(d, fullX, fullY, re[idx], im[idx], wide_, zx_, zy_, sz_);
      Step::template Apply<WideOps>(W::Of(re[idx]), W::Of(im[idx]), zx_, zy_, dcx_, dcy_, pw_,
                                    nzx, nzy);
    }
    // The reference point landed on (the composed step's is the orbit's own).
    const double Lx = s != nullptr ? s->landX : re[idx + 1];
    const double Ly = s != nullptr ? s->landY : im[idx + 1];
    if (FarAbove(nzx, nzy, Lx, Ly)) {
      // w = Z + z' is Z itself in WideDouble: its test in doubles as after a scaled step, no
      // rebase, and on scaled, as LandedWide goes on.
      if (escapes_(i + length - 1, Lx, Ly)) {
        if (s != nullptr && before_ != nullptr)
          *before_ = StretchBefore(re, im, idx, zx_, zy_, length);
        return Landing::kEscaped;
      }
      const int64_t top = std::max(nzx.Exponent(), nzy.Exponent());
      wide_ = false;
      sz_ = ScaledComplex::Of(nzx, nzy, std::min<int64_t>(0, top - kScaledLog2));
      sdc_.ExactlyAt(sz_.scale);
      return Landing::kGoOn;
    }
    wx = W::Of(Lx) + nzx;
    wy = W::Of(Ly) + nzy;
    if (escapes_(i + length - 1, wx, wy)) {
      // (z is still where the step started.)
      if (s != nullptr && before_ != nullptr)
        *before_ = StretchBefore(re, im, idx, zx_, zy_, length);
      return Landing::kEscaped;
    }
    return LandedWide(nzx, nzy, wx, wy);
  }

 private:
  // Leaves WideDouble for the scale that brings the larger part of (x, y) to 2^kScaledLog2
  // (or to doubles at scale 1); stays when both are 0 or not finite.
  bool ScaleFor(const W& x, const W& y) {
    if (!ScaledComplex::ScaleFor(x, y, kScaledLog2, sz_.scale)) return false;
    sdc_.ExactlyAt(sz_.scale);
    return true;
  }
  void ToWide() {
    if (wide_) return;
    wide_ = true;
    zx_ = sz_.Re();
    zy_ = sz_.Im();
  }

  // |w|² after length − 1 steps from the offset (x, y) at the orbit's point `from`.
  double StretchBefore(const double* re, const double* im, int from, W x, W y,
                       int length) const {
    for (int k = 1; k < length; ++k, ++from) {
      W ax, ay;
      Step::template Apply<WideOps>(W::Of(re[from]), W::Of(im[from]), x, y, dcx_, dcy_, pw_, ax,
                                    ay);
      x = ax;
      y = ay;
    }
    const W px = W::Of(re[from]) + x, py = W::Of(im[from]) + y;
    return (px * px + py * py).ToDouble();
  }

  // The landing of a step made in unscaled doubles at w = (Wx, Wy) + z', z' = (nx, ny) of
  // 2^-480 and more: tested, and gone on from in doubles (unscaled however small after a
  // rebase: the next step tells whether doubles hold it).
  [[gnu::always_inline]] Landing LandedUnscaled(int i, double nx, double ny, double Wx,
                                                double Wy) {
    const double wx = Wx + nx, wy = Wy + ny;
    if (escapes_(i, wx, wy)) return Landing::kEscaped;
    if (wx * wx + wy * wy < kRebaseRatio2 * (nx * nx + ny * ny)) {
      sz_.x = wx;
      sz_.y = wy;
      return Landing::kRestart;
    }
    sz_.x = nx;
    sz_.y = ny;
    return Landing::kGoOn;
  }

  // The landing of a step made in WideDouble, z' = (nx, ny), w = Z + z' = (wx, wy), not
  // escaped: the rebase test, and doubles again where the offset allows.
  Landing LandedWide(const W& nx, const W& ny, const W& wx, const W& wy) {
    Landing landing = Landing::kGoOn;
    if (wx * wx + wy * wy < W::Of(kRebaseRatio2) * (nx * nx + ny * ny)) {
      zx_ = wx;
      zy_ = wy;
      landing = Landing::kRestart;
    } else {
      zx_ = nx;
      zy_ = ny;
    }
    if (ScaleFor(zx_, zy_)) {
      wide_ = false;
      sz_ = ScaledComplex::Of(zx_, zy_, sz_.scale);
    }
    return landing;
  }

  // Landed (below) after a composed step: its common case, a result that is a normal double at
  // the scale and stays scaled, made here, inline; the rest by Landed.
  [[gnu::always_inline]] Landing LandedComposed(int i, double nx, double ny, double Wx,
                                                double Wy) {
    const double large = Larger(nx, ny);
    if (large >= 0x1p-1022 && large <= 0x1.fffffffffffffp+1023) [[likely]] {
      const int64_t top = FloorLog2(large) + sz_.scale;
      if (top < kDoubleFromLog2 && Larger(Wx, Wy) >= kScaledPointLeast) [[likely]] {
        if (escapes_(i, Wx, Wy)) return Landing::kEscaped;
        const int64_t next = std::min<int64_t>(0, top - kScaledLog2);
        sz_ = {nx, ny, sz_.scale};
        sz_.Rescale(next);
        sdc_.ExactlyAt(sz_.scale);
        return Landing::kGoOn;
      }
    }
    return Landed(i, nx, ny, Wx, Wy);
  }

  // The landing on the reference point (Wx, Wy) of a step made in doubles whose result is
  // (nx, ny) at the scale of sz_ to the bit, tested and gone on from as the exact steps do:
  // scaled (or unscaled from 2^-500 on) when the result is below 2^-480 beside a point of
  // 2^-400 (the point is the landing's to the last bit, far from rebasing), in doubles when it
  // has grown to 2^-480, else in WideDouble. (i: the iteration the step ends.)
  Landing Landed(int i, double nx, double ny, double Wx, double Wy) {
    const int64_t top = W::Normal(Larger(nx, ny), sz_.scale).Exponent();
    const int64_t next = std::min<int64_t>(0, top - kScaledLog2);
    if (top != W::kZeroExponent && top < kDoubleFromLog2 &&
        Larger(Wx, Wy) >= kScaledPointLeast) {
      if (escapes_(i, Wx, Wy)) return Landing::kEscaped;
      sz_ = {nx, ny, sz_.scale};
      sz_.Rescale(next);
      sdc_.ExactlyAt(sz_.scale);
      return Landing::kGoOn;
    }
    if (top >= kDoubleFromLog2) {
      nx = TimesPow2(nx, sz_.scale);
      ny = TimesPow2(ny, sz_.scale);
      sz_.scale = 0;
      sdc_.ExactlyAt(sz_.scale);
      return LandedUnscaled(i, nx, ny, Wx, Wy);
    }
    const W nzx = W::Normal(nx, sz_.scale), nzy = W::Normal(ny, sz_.scale);
    if (ExactAt(W::Of(Wx), sz_.scale) && ExactAt(W::Of(Wy), sz_.scale)) {
      // A point small enough to be a double at the scale (the reference passing near 0):
      // w = W + z there, and the rebase test (the same at any scale) in doubles where they
      // give WideDouble's answer.
      const double ux = TimesPow2(Wx, -sz_.scale) + nx, uy = TimesPow2(Wy, -sz_.scale) + ny;
      if (escapes_(i, W::Normal(ux, sz_.scale), W::Normal(uy, sz_.scale)))
        return Landing::kEscaped;
      NotingDoubleOps::lost = false;
      using N = NotingDoubleOps;
      const bool rebase = N::Less(N::Add(N::Mul(ux, ux), N::Mul(uy, uy)),
                                  N::Mul(kRebaseRatio2, N::Add(N::Mul(nx, nx), N::Mul(ny, ny))));
      if (!NotingDoubleOps::lost) {
        const double ox = rebase ? ux : nx, oy = rebase ? uy : ny;
        const Landing landing = rebase ? Landing::kRestart : Landing::kGoOn;
        const int64_t to = W::Normal(Larger(ox, oy), sz_.scale).Exponent();
        if (to != W::kZeroExponent) {
          const int64_t scale = std::min<int64_t>(0, to - kScaledLog2);
          sz_ = {ox, oy, sz_.scale};
          sz_.Rescale(scale);
          sdc_.ExactlyAt(sz_.scale);
          return landing;
        }
        wide_ = true;
        zx_ = W::Normal(ox, sz_.scale);
        zy_ = W::Normal(oy, sz_.scale);
        return landing;
      }
    }
    const W wx = W::Of(Wx) + nzx, wy = W::Of(Wy) + nzy;
    if (escapes_(i, wx, wy)) return Landing::kEscaped;
    wide_ = true;
    return LandedWide(nzx, nzy, wx, wy);
  }

  const typename Step::template Params<WideOps>& pw_;
  const typename Step::template Params<DoubleOps>& pd_;
  // The step's constants for NotingDoubleOps: the same doubles.
  const typename Step::template Params<NotingDoubleOps> pn_;
  const W dcx_, dcy_;
  const int iterations_;
  const WideBlaTable* bla_;
  // The level of the pixel's last composed step, where the next search starts.
  int level_ = 0;
  Test& escapes_;
  double* const before_;
  // The offset is zx_, zy_ while `wide_`, else the scaled doubles sz_, with the point's dc at
  // their scale in sdc_ (made again only when the scale changes), and |dc| < 2^dcTop_ in each
  // part.
  bool wide_ = true;
  W zx_, zy_;
  ScaledComplex sz_;
  ScaledConstant sdc_;
  const int64_t dcTop_;
  // dc unscaled, and whether it is a double to the bit.
  const bool dcUnscaled_;
  const double dc0x_, dc0y_;
};

// The iteration at which the pixel (offset dc from the reference point) escapes, or -1: the
// pixel loop (deep/follow.h) on the orbit's rebase run with RebasingWideOffsets; with a table
// of linearised steps (deep/bla.h), `skipped` counts the iterations it skipped.
//
// The orbit's offset starts at 0, or at dc itself when `atPoint` (orbits that start at their
// own point). `escapes(i, x, y)` is the formula's test of the full point after step i, called
// once for each step and composed step in order, with doubles or WideDouble: a test that
// takes the iteration or draws numbers for each step gets them as the double loop does.
// With `derivative` (deep/derivative.h) the pixel's derivative goes along each step and
// composed step, from the full point as a double; the caller takes it at the escape. With
// `before`, where a composed step lands on the escape, |w|² of the point one short of its
// end goes there (the stretch followed again one step at a time from where it started; the
// pixel never rebases within a composed step), for the test value before the escape.
template <class Step, class Test, class Derivative = NoDerivative>
int FollowWide(const ReferenceOrbit& orbit, const typename Step::template Params<WideOps>& pw,
               const typename Step::template Params<DoubleOps>& pd, const WideDouble& dcx,
               const WideDouble& dcy, int iterations, const WideBlaTable* bla,
               long long* skipped, bool atPoint, Test&& escapes,
               Derivative* derivative = nullptr, double* before = nullptr) {
  RebaseRun run(orbit, nullptr);
  RebasingWideOffsets<Step, std::remove_reference_t<Test>> offsets(
      pw, pd, dcx, dcy, iterations, bla, atPoint, escapes, before);
  typename decltype(offsets)::Pixel pixel;
  const int i = FollowOrbitWith(run, offsets, pixel, iterations, derivative);
  if (skipped != nullptr) *skipped += run.skipped;
  return i;
}

// The same for a formula whose orbit starts at a point shared by every pixel and whose test
// is Step::Escapes against the bailout.
template <class Step>
int FollowWide(const ReferenceOrbit& orbit, const typename Step::template Params<WideOps>& pw,
               const typename Step::template Params<DoubleOps>& pd, const WideDouble& dcx,
               const WideDouble& dcy, int iterations, double bailout,
               const WideBlaTable* bla = nullptr, long long* skipped = nullptr) {
  return FollowWide<Step>(orbit, pw, pd, dcx, dcy, iterations, bla, skipped, false,
                          StepEscapes<Step>(bailout));
}

// EvaluateOffsets of a formula's deep path for offsets in WideDouble: the colour indices of
// n points C + (dcx[k], dcy[k]).
// With the formula's deep path `deep`, its table of linearised steps skips iterations; with
// `values`, each escaping point's test values go to values[k] (deep/params.h); with
// `derivatives` (and a Derivative type, deep/derivative.h), each escaping point's derivative
// along `steps` goes to derivatives[k].
template <class Step, class Derivative = NoDerivative>
void EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                         const WideDouble* dcy, int n, int* out,
                         const DeepFormula* deep = nullptr, DeepEscapeValue* values = nullptr,
                         const DeepPixelSteps* steps = nullptr,
                         DeepEscapeDerivative* derivatives = nullptr) {
  const auto pw = Step::template MakeParams<WideOps>(f);
  const auto pd = Step::template MakeParams<DoubleOps>(f);
  const int never = f.colourCount - 1;
  const auto bla = deep != nullptr ? WideBlaTableFor(f, *deep, orbit) : nullptr;
  if (steps == nullptr) derivatives = nullptr;
  long long skipped = 0;
  for (int k = 0; k < n; ++k) {
    // A stopped picture is thrown away: its remaining pixels need no orbit.
    if (f.StopRequested()) {
      std::fill(out + k, out + n, never);
      break;
    }
    int i = -1;  // set by one of the calls below
    if (values == nullptr && derivatives == nullptr) {
      i = FollowWide<Step>(orbit, pw, pd, dcx[k], dcy[k], f.iterations, f.bailout, bla.get(),
                           &skipped);
    } else {
      const double x0 = orbit.re[0], y0 = orbit.im[0];
      DeepEscapeValue unused;
      RecordingEscapes<StepEscapes<Step>> test(StepEscapes<Step>(f.bailout),
                                               values != nullptr ? &values[k] : &unused,
                                               x0 * x0 + y0 * y0);
      bool followed = false;
      double before = 0.0;  // the value before the escape, after a composed step
      if constexpr (Derivative::kOn) {
        if (derivatives != nullptr) {
          // The test that also keeps the escaped point, for the derivative's record.
          Derivative d(f, *steps, &derivatives[k]);
          double ex = 0.0, ey = 0.0;
          auto keeping = [&](int j, const auto& x, const auto& y) {
            const bool escaped = test(j, x, y);
            if (escaped) ex = TestValueOf(x), ey = TestValueOf(y);
            return escaped;
          };
          i = FollowWide<Step>(orbit, pw, pd, dcx[k], dcy[k], f.iterations, bla.get(), &skipped,
                               false, keeping, &d, &before);
          if (i >= 0) d.Escaped(ex, ey);
          followed = true;
        }
      }
      if (!followed)
        i = FollowWide<Step>(orbit, pw, pd, dcx[k], dcy[k], f.iterations, bla.get(), &skipped,
                             false, test, static_cast<NoDerivative*>(nullptr), &before);
      // A composed step ended at the escape: the value before from its stretch.
      if (values != nullptr && test.unknown) values[k].previous = before;
    }
    out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
  }
  if (bla) bla->skipped.fetch_add(skipped, std::memory_order_relaxed);
}

}  // namespace deep_wide
