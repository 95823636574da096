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
// coefficients can use it; the sequence of reference points, rebases and escapes is that of
// FollowOffsetOrbit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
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

// x·2^s, exact where the result is a normal double.
inline double TimesPow2(double x, int64_t s) {
  if (s >= -1022 && s <= 1023) return x * std::bit_cast<double>(static_cast<uint64_t>(s + 1023) << 52);
  return std::ldexp(x, static_cast<int>(std::clamp<int64_t>(s, -2200, 2200)));
}

// Whether x·2^-k is a double to the bit (0, or within double's normal range).
inline bool ExactAt(const WideDouble& x, int64_t k) {
  return x.IsZero() || (x.e - k >= -1022 && x.e - k <= 1023);
}

// |x| < r for r > 0, by exponents first.
inline bool AbsBelow(const WideDouble& x, const WideDouble& r) {
  if (x.IsZero()) return true;
  return x.e != r.e ? x.e < r.e : std::fabs(x.m) < r.m;
}

// The iteration at which the pixel (offset dc from the reference point) escapes, or -1. With
// a table of linearised steps (engine/deep_bla.h), the pixel tries its composed steps before
// each exact step as FollowOffsetOrbit does, and `skipped` counts the iterations it skipped.
// A composed step taken while the offset is scaled is made in doubles at the scale where that
// gives the WideDouble step to the bit (WideBlaStep::ApplyScaled), else in WideDouble; when it
// lands small beside a large reference point, the pixel stays scaled as after a scaled step.
template <class Step>
int FollowWide(const ReferenceOrbit& orbit, const typename Step::template Params<WideOps>& pw,
               const typename Step::template Params<DoubleOps>& pd, const WideDouble& dcx,
               const WideDouble& dcy, int iterations, double bailout,
               const WideBlaTable* bla = nullptr, long long* skipped = nullptr) {
  using W = WideDouble;
  const double* re = orbit.re.data();
  const double* im = orbit.im.data();
  const W bailW = W::Of(bailout);
  int idx = 0, end = orbit.startLength;
  // The offset is zx, zy while `wide`, else (sx, sy)·2^k with the point's (sdx, sdy)·2^k.
  bool wide = true;
  W zx, zy;
  double sx = 0, sy = 0, sdx = 0, sdy = 0;
  int64_t k = 0;
  // The scale sdx, sdy were made for (they are kept while it stays), whether they are dc
  // to the bit there, and |dc| < 2^dcTop in each part.
  int64_t dcScale = W::kNotFiniteExponent;
  bool dcExact = false;
  const int64_t dcTop = std::max(dcx.Exponent(), dcy.Exponent()) + 1;
  auto scaleDc = [&]() {
    if (k == dcScale) return;
    dcScale = k;
    sdx = Unscale(dcx, k);
    sdy = Unscale(dcy, k);
    dcExact = ExactAt(dcx, k) && ExactAt(dcy, k);
  };
  // Leaves WideDouble for the scale that brings the larger part of (x, y) to 2^kScaledLog2
  // (or to doubles at scale 1); stays when both are 0 or not finite.
  auto scaleFor = [&](const W& x, const W& y) {
    const int64_t top = std::max(x.Exponent(), y.Exponent());
    if (top == W::kZeroExponent || top >= W::kNotFiniteExponent) return false;
    k = std::min<int64_t>(0, top - kScaledLog2);
    scaleDc();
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
    const WideBlaStep* s = nullptr;
    int length = 1;
    // A composed step's result, when it was made in doubles and its landing is tested below.
    W nzx, nzy;
    bool made = false;
    if (bla != nullptr && wide) {
      s = bla->Find(idx, iterations - i,
                    [&](const W& r) { return AbsBelow(zx, r) && AbsBelow(zy, r); }, length);
    } else if (bla != nullptr) {
      // The larger part of the scaled offset against the radii, brought to WideDouble once.
      const W larger = W::Normal(Larger(sx, sy), k);
      s = bla->Find(idx, iterations - i, [&](const W& r) { return AbsBelow(larger, r); },
                    length);
      double nx, ny;
      if (s != nullptr && (dcExact ? s->ApplyScaled(sx, sy, sdx, sdy, nx, ny)
                                   : s->ApplyScaledWithoutDc(sx, sy, dcTop - k, nx, ny))) {
        // The landing offset's exponent, and the scale it takes (as scaleFor gives it).
        const int64_t top = W::Normal(Larger(nx, ny), k).Exponent();
        const int64_t next = std::min<int64_t>(0, top - kScaledLog2);
        if (top != W::kZeroExponent && next < 0 &&
            Larger(s->landX, s->landY) >= kScaledPointLeast) {
          // Below 2^-500 beside a point of 2^-400: the point is the landing's to the last
          // bit, far from rebasing, as after a scaled step.
          idx += length;
          i += length - 1;
          skips += length - 1;
          if (Step::template Escapes<DoubleOps>(s->landX, s->landY, bailout)) return escaped(i);
          sx = TimesPow2(nx, k - next);
          sy = TimesPow2(ny, k - next);
          k = next;
          scaleDc();
          continue;
        }
        if (top >= kDoubleFromLog2) {
          // Grown to doubles: the landing's tests as after an exact step in doubles.
          idx += length;
          i += length - 1;
          skips += length - 1;
          nx = TimesPow2(nx, k);
          ny = TimesPow2(ny, k);
          k = 0;
          scaleDc();
          const double wx = s->landX + nx, wy = s->landY + ny;
          if (Step::template Escapes<DoubleOps>(wx, wy, bailout)) return escaped(i);
          if (wx * wx + wy * wy < kRebaseRatio2 * (nx * nx + ny * ny)) {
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
            sx = nx;
            sy = ny;
          }
          continue;
        }
        // The landing's tests in WideDouble, below.
        nzx = W::Normal(nx, k);
        nzy = W::Normal(ny, k);
        made = true;
      }
      if (s != nullptr) {
        wide = true;
        if (!made) {
          // Only WideDouble has this step.
          zx = W::Normal(sx, k);
          zy = W::Normal(sy, k);
        }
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
        if (Step::template Escapes<DoubleOps>(wx, wy, bailout)) return escaped(i);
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
      if (k < 0 && large >= kScaledResultLeast && Larger(Wx, Wy) >= kScaledPointLeast) {
        ++idx;
        if (Step::template Escapes<DoubleOps>(Wx, Wy, bailout)) return escaped(i);
        sx = nzx;
        sy = nzy;
        if (large >= kDoubleFrom) {
          // Grown out of its scale: the next one up (exact, powers of two).
          const int64_t next = std::min<int64_t>(0, k + kScaleStep);
          sx = TimesPow2(sx, k - next);
          sy = TimesPow2(sy, k - next);
          k = next;
          scaleDc();
        }
        continue;
      }
      // Too small a result or reference point for this scale: the step in WideDouble.
      wide = true;
      zx = W::Normal(sx, k);
      zy = W::Normal(sy, k);
    }
    W wx, wy;
    if (s != nullptr) {
      // A composed step: z' = A·z + B·dc, landing `length` points on.
      if (!made) {
        nzx = (s->a[0] * zx + s->a[1] * zy) + (s->b[0] * dcx + s->b[1] * dcy);
        nzy = (s->a[2] * zx + s->a[3] * zy) + (s->b[2] * dcx + s->b[3] * dcy);
      }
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
    if (Step::template Escapes<WideOps>(wx, wy, bailW)) return escaped(i);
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
