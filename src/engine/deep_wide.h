// A pixel's orbit below double's range: the offsets of a view smaller than about 1e-290 (and
// their squares) no longer fit doubles. Each step is made in the cheapest of three ways that
// gives what WideDouble (engine/wide_double.h) gives:
//   - doubles, once the offset z has grown to 2^-480 and more: what they drop (the point's
//     own offset dc, squares below double's range) lies far below the offset's last bit;
//   - scaled doubles, while z is smaller: z and dc are kept as doubles times one power of two
//     2^k (k < 0) so that z stays near 2^-500 to 2^-480. A step's terms of first order in z
//     and dc come out scaled exactly; those of higher order are at most 2^-960 of the scale,
//     far below the result's last bit as long as the result is at least 2^-540. The next
//     reference point is then at least 2^-400 in one part, so Z + z is Z to the last bit: no
//     rebase, and the escape test is the reference point's own. Whenever a result or a
//     reference point is too small for that, the step is made in WideDouble instead;
//   - WideDouble, for the steps between: the start of the orbit when the point lies on the
//     reference itself, passes near the reference's 0 and rebases to near 0.
// The step and the escape test are the formula's own, over WideOps and DoubleOps alike
// (engine/deep_delta.h), so any formula whose step is a polynomial in z and dc with bounded
// coefficients can use it, folds by absolute values included (a scaled step is taken only
// far from a fold, ScaledStepHolds); the sequence of reference points, rebases and escapes is
// that of FollowOffsetOrbit.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/deep_delta.h"
#include "engine/fractal.h"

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

// x·2^-k as a double.
inline double Unscale(const WideDouble& x, int64_t k) {
  return x.IsZero() ? 0.0 : WideDouble{x.m, x.e - k}.ToDouble();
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

// The iteration at which the pixel (offset dc from the reference point) escapes, or -1. With
// a table of linearised steps (engine/deep_bla.h), the pixel tries its composed steps before
// each exact step as FollowOffsetOrbit does, applied in WideDouble, and `skipped` counts the
// iterations it skipped.
//
// The orbit's offset starts at 0, or at dc itself when `atPoint` (orbits that start at their
// own point). `escapes(i, x, y)` is the formula's test of the full point after step i, called
// once for each step and composed step in order, with doubles or WideDouble: a test that
// takes the iteration or draws numbers for each step gets them as the double loop does.
template <class Step, class Test>
int FollowWide(const ReferenceOrbit& orbit, const typename Step::template Params<WideOps>& pw,
               const typename Step::template Params<DoubleOps>& pd, const WideDouble& dcx,
               const WideDouble& dcy, int iterations, const WideBlaTable* bla,
               long long* skipped, bool atPoint, Test&& escapes) {
  using W = WideDouble;
  const double* re = orbit.re.data();
  const double* im = orbit.im.data();
  int idx = 0, end = orbit.startLength;
  // The offset is zx, zy while `wide`, else (sx, sy)·2^k with the point's (sdx, sdy)·2^k.
  bool wide = true;
  W zx, zy;
  double sx = 0, sy = 0, sdx = 0, sdy = 0;
  int64_t k = 0;
  // The scale sdx, sdy were made for (they are kept while it stays).
  int64_t dcScale = W::kNotFiniteExponent;
  // Leaves WideDouble for the scale that brings the larger part of (x, y) to 2^kScaledLog2
  // (or to doubles at scale 1); stays when both are 0 or not finite.
  auto scaleFor = [&](const W& x, const W& y) {
    const int64_t top = std::max(x.Exponent(), y.Exponent());
    if (top == W::kZeroExponent || top >= W::kNotFiniteExponent) return false;
    k = std::min<int64_t>(0, top - kScaledLog2);
    if (k != dcScale) {
      dcScale = k;
      sdx = Unscale(dcx, k);
      sdy = Unscale(dcy, k);
    }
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
  // Scaled from the first step (z1 = dc), unless the point is the reference's own: then wide.
  if (scaleFor(dcx, dcy)) wide = false;
  if (atPoint) {
    zx = dcx;
    zy = dcy;
    sx = sdx;
    sy = sdy;
  }
  for (int i = 0; i < iterations; ++i) {
    if (idx + 1 >= end) {
      // The run has no next point: go on from the rebase run's start with the pixel's value.
      if (!wide) {
        wide = true;
        zx = W::Normal(sx, k);
        zy = W::Normal(sy, k);
      }
      zx = W::Of(re[idx]) + zx;
      zy = W::Of(im[idx]) + zy;
      idx = orbit.rebaseStart;
      end = orbit.rebaseEnd;
    }
    const typename WideBlaTable::Step* s = nullptr;
    int length = 1;
    if (bla != nullptr) {
      W ox, oy;
      bool known = false;
      s = bla->Find(idx, iterations - i, [&](const W& r) {
        if (!known) {
          ox = wide ? zx : W::Normal(sx, k);
          oy = wide ? zy : W::Normal(sy, k);
          known = true;
        }
        return AbsBelow(ox, r) && AbsBelow(oy, r);
      }, length);
      if (s != nullptr) {
        zx = ox;
        zy = oy;
        wide = true;
      }
    }
    if (s == nullptr && !wide) {
      double nzx, nzy;
      Step::template Apply<DoubleOps>(re[idx], im[idx], sx, sy, sdx, sdy, pd, nzx, nzy);
      const double large = Larger(nzx, nzy);
      const double Wx = re[idx + 1], Wy = im[idx + 1];
      if (k == 0 && large >= kDoubleFrom) {
        ++idx;
        const double wx = Wx + nzx, wy = Wy + nzy;
        if (escapes(i, wx, wy)) return escaped(i);
        if (wx * wx + wy * wy < kRebaseRatio2 * (nzx * nzx + nzy * nzy)) {
          idx = orbit.rebaseStart;
          end = orbit.rebaseEnd;
          if (Larger(wx, wy) >= kDoubleFrom) {
            sx = wx;
            sy = wy;
          } else {
            wide = true;
            zx = W::Of(wx);
            zy = W::Of(wy);
          }
        } else {
          sx = nzx;
          sy = nzy;
        }
        continue;
      }
      if (k < 0 && large >= kScaledResultLeast && Larger(Wx, Wy) >= kScaledPointLeast &&
          ScaledStepHolds<Step>(pd, re[idx], im[idx])) {
        ++idx;
        if (escapes(i, Wx, Wy)) return escaped(i);
        sx = nzx;
        sy = nzy;
        if (large >= kDoubleFrom) {
          // Grown out of its scale: the next one up (exact, powers of two).
          const int64_t next = std::min<int64_t>(0, k + kScaleStep);
          sx = std::ldexp(sx, static_cast<int>(k - next));
          sy = std::ldexp(sy, static_cast<int>(k - next));
          k = next;
          dcScale = k;
          sdx = Unscale(dcx, k);
          sdy = Unscale(dcy, k);
        }
        continue;
      }
      // Too small a result or reference point for this scale: the step in WideDouble.
      wide = true;
      zx = W::Normal(sx, k);
      zy = W::Normal(sy, k);
    }
    W nzx, nzy, wx, wy;
    if (s != nullptr) {
      // A composed step: z' = A·z + B·dc, landing `length` points on.
      nzx = (s->a[0] * zx + s->a[1] * zy) + (s->b[0] * dcx + s->b[1] * dcy);
      nzy = (s->a[2] * zx + s->a[3] * zy) + (s->b[2] * dcx + s->b[3] * dcy);
      idx += length;
      i += length - 1;
      skips += length - 1;
      wx = W::Of(s->landX) + nzx;
      wy = W::Of(s->landY) + nzy;
    } else {
      Step::template Apply<WideOps>(W::Of(re[idx]), W::Of(im[idx]), zx, zy, dcx, dcy, pw, nzx,
                                    nzy);
      ++idx;
      wx = W::Of(re[idx]) + nzx;
      wy = W::Of(im[idx]) + nzy;
    }
    if (escapes(i, wx, wy)) return escaped(i);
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
      sx = Unscale(zx, k);
      sy = Unscale(zy, k);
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
// With the formula's deep path `deep`, its table of linearised steps skips iterations.
template <class Step>
void EvaluateWideOffsets(const Fractal& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                         const WideDouble* dcy, int n, int* out,
                         const DeepFormula* deep = nullptr) {
  const auto pw = Step::template MakeParams<WideOps>(f);
  const auto pd = Step::template MakeParams<DoubleOps>(f);
  const int never = f.colourCount - 1;
  const auto bla = deep != nullptr ? WideBlaTableFor(f, *deep, orbit) : nullptr;
  long long skipped = 0;
  for (int k = 0; k < n; ++k) {
    // A stopped picture is thrown away: its remaining pixels need no orbit.
    if (f.StopRequested()) {
      std::fill(out + k, out + n, never);
      break;
    }
    const int i = FollowWide<Step>(orbit, pw, pd, dcx[k], dcy[k], f.iterations, f.bailout,
                                   bla.get(), &skipped);
    out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
  }
  if (bla) bla->skipped.fetch_add(skipped, std::memory_order_relaxed);
}

}  // namespace deep_wide
