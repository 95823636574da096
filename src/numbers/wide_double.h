// A number with a double's mantissa and a wide integer exponent: m·2^e with |m| in [1, 2)
// (or m = 0), so that numbers far below double's smallest (1e-308), such as the offsets of
// pixels of a view 1e-1000 wide and their products, keep a double's 53 bits.
//
// Each operation rounds once, like the double operation on the mantissas: a sum whose smaller
// term lies below half a unit of the larger is the larger, as with doubles. Non-finite
// mantissas (NaN) pass through, and a NaN compares false.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

// x·2^n as a double, rounded once, as std::ldexp rounds it (0 or infinity where it leaves
// double's range), for any n: by powers of 2 made from their bits, at most three products of
// which only the last can round. A step down first goes by 2^-969 at a time: where that lands
// below double's normal range (and rounds), what is left of n is at most -54, so the result
// is 0 both ways.
inline double TimesPow2(double x, int64_t n) {
  auto pow2 = [](int64_t k) {
    return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
  };
  if (n >= -1022 && n <= 1023) [[likely]]
    return x * pow2(n);
  if (n > 1023) {
    x *= 0x1p1023;
    n -= 1023;
    if (n > 1023) {
      x *= 0x1p1023;
      n = std::min<int64_t>(n - 1023, 1023);
    }
  } else {
    x *= 0x1p-969;
    n += 969;
    if (n < -1022) {
      x *= 0x1p-969;
      n = std::max<int64_t>(n + 969, -1022);
    }
  }
  return x * pow2(n);
}

// std::ilogb from the bits: e with |x| in [2^e, 2^(e+1)) for finite x other than 0 (also
// subnormal); FP_ILOGB0 for 0, INT_MAX for infinity and FP_ILOGBNAN for not a number.
inline int FloorLog2(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int ex = static_cast<int>((bits >> 52) & 0x7ff);
  if (ex != 0 && ex != 0x7ff) [[likely]]
    return ex - 1023;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (ex == 0) return fraction == 0 ? FP_ILOGB0 : -1011 - std::countl_zero(fraction);
  return fraction == 0 ? INT_MAX : FP_ILOGBNAN;
}

struct WideDouble {
  double m = 0.0;
  int64_t e = kZeroExponent;

  // The exponent of zero: far below every other, and still safe to add to another.
  static constexpr int64_t kZeroExponent = -(int64_t{1} << 60);
  static constexpr int64_t kNotFiniteExponent = int64_t{1} << 60;

  // m·2^e brought to |m| in [1, 2).
  [[gnu::always_inline]] static WideDouble Normal(double m, int64_t e) {
    uint64_t bits = std::bit_cast<uint64_t>(m);
    int64_t ex = static_cast<int64_t>((bits >> 52) & 0x7ff);
    if (ex == 0) {
      if (m == 0.0) return WideDouble{m, kZeroExponent};  // keeps the sign, as doubles do
      // Subnormal: bring it into the normal range first.
      m *= 0x1p64;
      e -= 64;
      bits = std::bit_cast<uint64_t>(m);
      ex = static_cast<int64_t>((bits >> 52) & 0x7ff);
    }
    // Infinity or NaN: above every finite number, so that a sum keeps it.
    if (ex == 0x7ff) return WideDouble{m, kNotFiniteExponent};
    bits = (bits & ~(uint64_t{0x7ff} << 52)) | (uint64_t{1023} << 52);
    return WideDouble{std::bit_cast<double>(bits), e + ex - 1023};
  }

  static WideDouble Of(double a) { return Normal(a, 0); }

  // The nearest double (0 below double's range, infinity above it).
  double ToDouble() const {
    if (m == 0.0) return 0.0;
    return TimesPow2(m, std::clamp<int64_t>(e, -1100, 1100));
  }

  bool IsZero() const { return m == 0.0; }
  // e with |x| in [2^e, 2^(e+1)); kZeroExponent for zero.
  int64_t Exponent() const { return e; }

  friend WideDouble operator-(const WideDouble& a) { return WideDouble{-a.m, a.e}; }

  friend WideDouble operator*(const WideDouble& a, const WideDouble& b) {
    return Normal(a.m * b.m, a.e + b.e);
  }

  [[gnu::always_inline]] friend WideDouble operator+(WideDouble a, WideDouble b) {
    if (b.m == 0.0) return a.m == 0.0 ? WideDouble{a.m + b.m, kZeroExponent} : a;
    if (a.m == 0.0) return b;
    if (a.e < b.e) std::swap(a, b);
    const int64_t d = a.e - b.e;
    // b is below half a unit of a's last place: the sum rounds to a.
    if (d > 60) return a;
    const double scale = std::bit_cast<double>(static_cast<uint64_t>(1023 - d) << 52);
    return Normal(a.m + b.m * scale, a.e);
  }

  friend WideDouble operator-(const WideDouble& a, const WideDouble& b) { return a + (-b); }

  // a < b; false when either is NaN.
  friend bool operator<(const WideDouble& a, const WideDouble& b) { return (a - b).m < 0.0; }
};
