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

#include "deep/delta.h"
#include "deep/derivative.h"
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

inline double Larger(double x, double y) { return std::max(std::fabs(x), std::fabs(y)); }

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
  bool operator()(int i, double x, double y) { return Note(i, x * x + y * y, test(i, x, y)); }
  bool operator()(int i, const WideDouble& x, const WideDouble& y) {
    return Note(i, (x * x + y * y).ToDouble(), test(i, x, y));
  }
  bool Note(int i, double v, bool escaped) {
    if (escaped) {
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

// The iteration at which the pixel (offset dc from the reference point) escapes, or -1. With
// a table of linearised steps (deep/bla.h), the pixel tries its composed steps before
// each exact step as FollowOffsetOrbit does, and `skipped` counts the iterations it skipped.
// A composed step taken while the offset is scaled is made in doubles at the scale where that
// gives the WideDouble step to the bit (WideBlaStep::ApplyScaled), else in WideDouble; when it
// lands small beside a large reference point, the pixel stays scaled as after a scaled step.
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
  using W = WideDouble;
  const double* re = orbit.re.data();
  const double* im = orbit.im.data();
  // The step's constants for NotingDoubleOps: the same doubles.
  const auto pn = std::bit_cast<typename Step::template Params<NotingDoubleOps>>(pd);
  int idx = 0, end = orbit.startLength;
  // The offset is zx, zy while `wide`, else the scaled doubles sz, with the point's dc at
  // their scale in sdc (made again only when the scale changes), and |dc| < 2^dcTop in each
  // part.
  bool wide = true;
  W zx, zy;
  ScaledComplex sz;
  ScaledConstant sdc(dcx, dcy);
  const int64_t dcTop = std::max(dcx.Exponent(), dcy.Exponent()) + 1;
  // dc unscaled, and whether it is a double to the bit.
  const bool dcUnscaled = ExactAt(dcx, 0) && ExactAt(dcy, 0);
  const double dc0x = Unscale(dcx, 0), dc0y = Unscale(dcy, 0);
  // Leaves WideDouble for the scale that brings the larger part of (x, y) to 2^kScaledLog2
  // (or to doubles at scale 1); stays when both are 0 or not finite.
  auto scaleFor = [&](const W& x, const W& y) {
    if (!ScaledComplex::ScaleFor(x, y, kScaledLog2, sz.scale)) return false;
    sdc.At(sz.scale);
    return true;
  };
  if (bla != nullptr) {
    const W r = bla->dcMax * W::Of(0.70710678118654752);
    if (!AbsBelow(dcx, r) || !AbsBelow(dcy, r)) bla = nullptr;
  }
  long long skips = 0;
  auto escaped = [&](int i) {
    if (skipped != nullptr) *skipped += skips;
    return i;
  };
  // |w|² after length − 1 steps from the offset (x, y) at the orbit's point `from`.
  auto stretchBefore = [&](int from, W x, W y, int length) {
    for (int k = 1; k < length; ++k, ++from) {
      W ax, ay;
      Step::template Apply<WideOps>(W::Of(re[from]), W::Of(im[from]), x, y, dcx, dcy, pw, ax,
                                    ay);
      x = ax;
      y = ay;
    }
    const W px = W::Of(re[from]) + x, py = W::Of(im[from]) + y;
    return (px * px + py * py).ToDouble();
  };
  // The landing on the reference point (Wx, Wy) of a step made in doubles whose result is
  // (nx, ny) at the scale of sz to the bit, tested and gone on from as the exact steps do:
  // scaled (or unscaled from 2^-500 on) when the result is below 2^-480 beside a point of
  // 2^-400 (the point is the landing's to the last bit, far from rebasing), in doubles when it
  // has grown to 2^-480, else in WideDouble. True when the pixel escapes there.
  // (i: the iteration the step ends.)
  auto landed = [&](int i, double nx, double ny, double Wx, double Wy) {
    const int64_t top = W::Normal(Larger(nx, ny), sz.scale).Exponent();
    const int64_t next = std::min<int64_t>(0, top - kScaledLog2);
    if (top != W::kZeroExponent && top < kDoubleFromLog2 &&
        Larger(Wx, Wy) >= kScaledPointLeast) {
      if (escapes(i, Wx, Wy)) return true;
      sz = {nx, ny, sz.scale};
      sz.Rescale(next);
      sdc.At(sz.scale);
      return false;
    }
    if (top >= kDoubleFromLog2) {
      nx = TimesPow2(nx, sz.scale);
      ny = TimesPow2(ny, sz.scale);
      sz.scale = 0;
      sdc.At(sz.scale);
      const double wx = Wx + nx, wy = Wy + ny;
      if (escapes(i, wx, wy)) return true;
      if (wx * wx + wy * wy < kRebaseRatio2 * (nx * nx + ny * ny)) {
        idx = orbit.rebaseStart;
        end = orbit.rebaseEnd;
        // Unscaled however small: the next step tells whether doubles hold it.
        sz.x = wx;
        sz.y = wy;
      } else {
        sz.x = nx;
        sz.y = ny;
      }
      return false;
    }
    const W nzx = W::Normal(nx, sz.scale), nzy = W::Normal(ny, sz.scale);
    if (ExactAt(W::Of(Wx), sz.scale) && ExactAt(W::Of(Wy), sz.scale)) {
      // A point small enough to be a double at the scale (the reference passing near 0):
      // w = W + z there, and the rebase test (the same at any scale) in doubles where they
      // give WideDouble's answer.
      const double ux = TimesPow2(Wx, -sz.scale) + nx, uy = TimesPow2(Wy, -sz.scale) + ny;
      if (escapes(i, W::Normal(ux, sz.scale), W::Normal(uy, sz.scale))) return true;
      NotingDoubleOps::lost = false;
      using N = NotingDoubleOps;
      const bool rebase = N::Less(N::Add(N::Mul(ux, ux), N::Mul(uy, uy)),
                                  N::Mul(kRebaseRatio2, N::Add(N::Mul(nx, nx), N::Mul(ny, ny))));
      if (!NotingDoubleOps::lost) {
        double ox = nx, oy = ny;
        if (rebase) {
          ox = ux;
          oy = uy;
          idx = orbit.rebaseStart;
          end = orbit.rebaseEnd;
        }
        const int64_t to = W::Normal(Larger(ox, oy), sz.scale).Exponent();
        if (to != W::kZeroExponent) {
          const int64_t scale = std::min<int64_t>(0, to - kScaledLog2);
          sz = {ox, oy, sz.scale};
          sz.Rescale(scale);
          sdc.At(sz.scale);
          return false;
        }
        wide = true;
        zx = W::Normal(ox, sz.scale);
        zy = W::Normal(oy, sz.scale);
        return false;
      }
    }
    const W wx = W::Of(Wx) + nzx, wy = W::Of(Wy) + nzy;
    if (escapes(i, wx, wy)) return true;
    zx = nzx;
    zy = nzy;
    if (wx * wx + wy * wy < W::Of(kRebaseRatio2) * (nzx * nzx + nzy * nzy)) {
      zx = wx;
      zy = wy;
      idx = orbit.rebaseStart;
      end = orbit.rebaseEnd;
    }
    wide = !scaleFor(zx, zy);
    if (!wide) {
      sz = ScaledComplex::Of(zx, zy, sz.scale);
    }
    return false;
  };
  // Scaled from the first step (z1 = dc), unless the point is the reference's own: then wide.
  if (scaleFor(dcx, dcy)) wide = false;
  if (atPoint) {
    zx = dcx;
    zy = dcy;
    sz.x = sdc.x;
    sz.y = sdc.y;
  }
  for (int i = 0; i < iterations; ++i) {
    if (idx + 1 >= end) {
      // The run has no next point: go on from the rebase run's start with the pixel's value.
      if (!wide) {
        wide = true;
        zx = sz.Re();
        zy = sz.Im();
      }
      zx = W::Of(re[idx]) + zx;
      zy = W::Of(im[idx]) + zy;
      idx = orbit.rebaseStart;
      end = orbit.rebaseEnd;
    }
    // The full point before the step as a double, for the derivative's step.
    [[maybe_unused]] double fullX, fullY;
    if constexpr (Derivative::kOn) {
      fullX = re[idx] + (wide ? zx.ToDouble() : TimesPow2(sz.x, sz.scale));
      fullY = im[idx] + (wide ? zy.ToDouble() : TimesPow2(sz.y, sz.scale));
    }
    const WideBlaStep* s = nullptr;
    int length = 1;
    if (bla != nullptr && wide) {
      s = bla->Find(idx, iterations - i,
                    [&](const W& r) { return AbsBelow(zx, r) && AbsBelow(zy, r); }, length);
    } else if (bla != nullptr) {
      // The larger part of the scaled offset against the radii, brought to WideDouble once.
      const W larger = W::Normal(sz.Larger(), sz.scale);
      s = bla->Find(idx, iterations - i, [&](const W& r) { return AbsBelow(larger, r); },
                    length);
      double nx, ny;
      if (s != nullptr) {
        const WideBlaTable::Doubles& d = bla->DoublesOf(s, idx);
        if (sdc.exact ? WideBlaStep::ApplyScaled(d.a, d.b, sz.x, sz.y, sdc.x, sdc.y, nx, ny)
                      : WideBlaStep::ApplyScaledWithoutDc(d.a, s->bTop, sz.x, sz.y,
                                                          dcTop - sz.scale, nx, ny)) {
          // (The landing point is the orbit's own, read from the orbit.)
          if constexpr (Derivative::kOn) derivative->Compose(s->a, s->b);
          W startX, startY;
          if (before != nullptr) startX = sz.Re(), startY = sz.Im();
          idx += length;
          i += length - 1;
          skips += length - 1;
          if (landed(i, nx, ny, re[idx], im[idx])) {
            if (before != nullptr) *before = stretchBefore(idx - length, startX, startY, length);
            return escaped(i);
          }
          continue;
        }
      }
      if (s != nullptr) {
        // Only WideDouble has this step.
        wide = true;
        zx = sz.Re();
        zy = sz.Im();
      }
    }
    if (s == nullptr && !wide && sz.scale == 0 && sz.Larger() < kDoubleFrom) {
      // Unscaled below 2^-480 (as after rebasing): in doubles where they give the WideDouble
      // step to the bit, however small its result; else in WideDouble.
      double nx, ny;
      if (sdc.exact &&
          ExactDoubleStep<Step>(re[idx], im[idx], sz.x, sz.y, sdc.x, sdc.y, pn, nx, ny)) {
        if constexpr (Derivative::kOn)
          DerivativeStep(*derivative, fullX, fullY, re[idx], im[idx], wide, zx, zy, sz);
        ++idx;
        if (landed(i, nx, ny, re[idx], im[idx])) return escaped(i);
        continue;
      }
      wide = true;
      zx = W::Of(sz.x);
      zy = W::Of(sz.y);
    }
    if (s == nullptr && !wide) {
      double nzx, nzy;
      Step::template Apply<DoubleOps>(re[idx], im[idx], sz.x, sz.y, sdc.x, sdc.y, pd, nzx,
                                      nzy);
      const double large = Larger(nzx, nzy);
      const double Wx = re[idx + 1], Wy = im[idx + 1];
      if (sz.scale == 0 && large >= kDoubleFrom) {
        if constexpr (Derivative::kOn)
          DerivativeStep(*derivative, fullX, fullY, re[idx], im[idx], wide, zx, zy, sz);
        ++idx;
        const double wx = Wx + nzx, wy = Wy + nzy;
        if (escapes(i, wx, wy)) return escaped(i);
        if (wx * wx + wy * wy < kRebaseRatio2 * (nzx * nzx + nzy * nzy)) {
          idx = orbit.rebaseStart;
          end = orbit.rebaseEnd;
          // Unscaled however small: the next step tells whether doubles hold it.
          sz.x = wx;
          sz.y = wy;
        } else {
          sz.x = nzx;
          sz.y = nzy;
        }
        continue;
      }
      if (sz.scale < 0 && large >= kScaledResultLeast && Larger(Wx, Wy) >= kScaledPointLeast &&
          ScaledStepHolds<Step>(pd, re[idx], im[idx])) {
        if constexpr (Derivative::kOn)
          DerivativeStep(*derivative, fullX, fullY, re[idx], im[idx], wide, zx, zy, sz);
        ++idx;
        if (escapes(i, Wx, Wy)) return escaped(i);
        sz.x = nzx;
        sz.y = nzy;
        if (large >= kDoubleFrom) {
          // Grown out of its scale: the next one up (exact, powers of two).
          const int64_t next = std::min<int64_t>(0, sz.scale + kScaleStep);
          sz.Rescale(next);
          sdc.At(sz.scale);
        }
        continue;
      }
      // Too small a result or reference point for this scale: unscaled in doubles where they
      // give the WideDouble step to the bit, else in WideDouble.
      if (dcUnscaled && ExactAt(sz.Re(), 0) && ExactAt(sz.Im(), 0)) {
        const double ux = TimesPow2(sz.x, sz.scale), uy = TimesPow2(sz.y, sz.scale);
        double nx, ny;
        if (ExactDoubleStep<Step>(re[idx], im[idx], ux, uy, dc0x, dc0y, pn, nx, ny)) {
          if constexpr (Derivative::kOn)
          DerivativeStep(*derivative, fullX, fullY, re[idx], im[idx], wide, zx, zy, sz);
          ++idx;
          sz.scale = 0;
          sdc.At(sz.scale);
          if (landed(i, nx, ny, re[idx], im[idx])) return escaped(i);
          continue;
        }
      }
      wide = true;
      zx = sz.Re();
      zy = sz.Im();
    }
    W nzx, nzy, wx, wy;
    if (s != nullptr) {
      // A composed step: z' = A·z + B·dc, landing `length` points on.
      nzx = (s->a[0] * zx + s->a[1] * zy) + (s->b[0] * dcx + s->b[1] * dcy);
      nzy = (s->a[2] * zx + s->a[3] * zy) + (s->b[2] * dcx + s->b[3] * dcy);
      if constexpr (Derivative::kOn) derivative->Compose(s->a, s->b);
      idx += length;
      i += length - 1;
      skips += length - 1;
      wx = W::Of(s->landX) + nzx;
      wy = W::Of(s->landY) + nzy;
    } else {
      if constexpr (Derivative::kOn)
          DerivativeStep(*derivative, fullX, fullY, re[idx], im[idx], wide, zx, zy, sz);
      Step::template Apply<WideOps>(W::Of(re[idx]), W::Of(im[idx]), zx, zy, dcx, dcy, pw, nzx,
                                    nzy);
      ++idx;
      wx = W::Of(re[idx]) + nzx;
      wy = W::Of(im[idx]) + nzy;
    }
    if (escapes(i, wx, wy)) {
      // (z is still where the step started.)
      if (s != nullptr && before != nullptr)
        *before = stretchBefore(idx - length, zx, zy, length);
      return escaped(i);
    }
    if (wx * wx + wy * wy < W::Of(kRebaseRatio2) * (nzx * nzx + nzy * nzy)) {
      zx = wx;
      zy = wy;
      idx = orbit.rebaseStart;
      end = orbit.rebaseEnd;
    } else {
      zx = nzx;
      zy = nzy;
    }
    if (scaleFor(zx, zy)) {
      wide = false;
      sz = ScaledComplex::Of(zx, zy, sz.scale);
    }
  }
  if (skipped != nullptr) *skipped += skips;
  return -1;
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
