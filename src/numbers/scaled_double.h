// Scaled doubles: numbers below double's range kept as plain doubles times one power of two
// 2^scale held apart, between doubles and WideDouble (numbers/wide_double.h) in cost. A
// complex number's two parts share one scale, so that a step of first order in them (a sum
// of products by unscaled doubles) is made in doubles and comes out at the same scale, exact
// as far as the doubles are. Moving between scales and to and from WideDouble is by powers of
// two, exact while the doubles stay within double's normal range.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numbers/wide_double.h"

// x·2^-k as a double.
inline double Unscale(const WideDouble& x, int64_t k) {
  return x.IsZero() ? 0.0 : WideDouble{x.m, x.e - k}.ToDouble();
}

// Whether x·2^-k is a double to the bit (0, or within double's normal range).
inline bool ExactAt(const WideDouble& x, int64_t k) {
  return x.IsZero() || (x.e - k >= -1022 && x.e - k <= 1023);
}

// A complex number (x, y)·2^scale.
//
// (The scale lies between the two parts in memory: as neighbours, the compiler pairs x and y
// in one vector register in the loops that keep them, and the shuffles that takes cost those
// loops a fifth of their time.)
struct ScaledComplex {
  double x = 0;
  int64_t scale = 0;
  double y = 0;

  ScaledComplex() = default;
  ScaledComplex(double re, double im, int64_t s) : x(re), scale(s), y(im) {}

  // The scale (never above 0) that brings the larger part of (wx, wy) to about 2^log2, or
  // false where both are 0 or one is not finite.
  static bool ScaleFor(const WideDouble& wx, const WideDouble& wy, int64_t log2,
                       int64_t& scale) {
    const int64_t top = std::max(wx.Exponent(), wy.Exponent());
    if (top == WideDouble::kZeroExponent || top >= WideDouble::kNotFiniteExponent) return false;
    scale = std::min<int64_t>(0, top - log2);
    return true;
  }

  // (wx, wy) at the given scale.
  static ScaledComplex Of(const WideDouble& wx, const WideDouble& wy, int64_t scale) {
    return {Unscale(wx, scale), Unscale(wy, scale), scale};
  }

  WideDouble Re() const { return WideDouble::Normal(x, scale); }
  WideDouble Im() const { return WideDouble::Normal(y, scale); }

  // The larger magnitude of the two doubles (at the scale).
  double Larger() const { return std::max(std::fabs(x), std::fabs(y)); }

  // The same number at the scale `next` (exact where both parts stay normal doubles).
  void Rescale(int64_t next) {
    x = TimesPow2(x, scale - next);
    y = TimesPow2(y, scale - next);
    scale = next;
  }
};

// A complex number that stays the same (a pixel's distance from its reference point), kept in
// WideDouble with its doubles at the scale last asked for, made again only when the scale
// changes.
// (x and y apart in memory, as in ScaledComplex.)
struct ScaledConstant {
  WideDouble wx, wy;
  double x = 0;
  int64_t scale = WideDouble::kNotFiniteExponent;  // none asked for yet
  double y = 0;
  bool exact = false;  // whether (x, y)·2^scale is (wx, wy) to the bit
  bool made = false;   // whether x and y are those of the scale

  ScaledConstant() = default;
  ScaledConstant(const WideDouble& re, const WideDouble& im) : wx(re), wy(im) {}

  void At(int64_t s) {
    ExactlyAt(s);
    Make();
  }

  // The scale and `exact`, with x and y made at once only where they are exact: a pixel far
  // below its dc takes the doubles of dc at few of its scales, and asks for them with Make.
  [[gnu::always_inline]] void ExactlyAt(int64_t s) {
    if (s == scale) return;
    scale = s;
    // Each part 0 or m·2^(e − s) with e − s in double's normal range: then the double is m
    // times that power of 2, exactly.
    const int64_t ex = wx.e - s, ey = wy.e - s;
    const bool inX = static_cast<uint64_t>(ex + 1022) <= 2045;
    const bool inY = static_cast<uint64_t>(ey + 1022) <= 2045;
    exact = (inX || wx.IsZero()) && (inY || wy.IsZero());
    made = exact;
    if (exact) {
      x = wx.IsZero() ? 0.0 : wx.m * Pow2(ex);
      y = wy.IsZero() ? 0.0 : wy.m * Pow2(ey);
    }
  }

  // 2^k for k in double's normal range.
  static double Pow2(int64_t k) {
    return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
  }

  void Make() {
    if (made) return;
    x = Unscale(wx, scale);
    y = Unscale(wy, scale);
    made = true;
  }
};
