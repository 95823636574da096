// The number type of offsets below double's range: every operation at any exponent rounds as
// the same operation on doubles does, and the conversions to and from double keep the value.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "numbers/wide_double.h"

namespace {
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// x·2^shift as a WideDouble, exactly.
WideDouble Scaled(double x, long shift) {
  WideDouble w = WideDouble::Of(x);
  if (!w.IsZero()) w.e += shift;
  return w;
}

// The value of w scaled back by 2^-shift as a double (w must lie within double's range then).
double Unscaled(const WideDouble& w, long shift) {
  if (w.IsZero()) return w.m;
  WideDouble v = w;
  v.e -= shift;
  return v.ToDouble();
}
}  // namespace

TEST(WideDouble, OperationsRoundAsDoublesDoAtEveryExponent) {
  // Pairs that exercise rounding: cancellation, ties, terms far apart, signs, zero.
  const struct {
    double a, b;
  } pairs[] = {
      {1.0, 1e-16},
      {1.0, 1.1102230246251565e-16},  // half a unit of 1: a tie, to even
      {1.0000000000000002, 1.1102230246251565e-16},
      {1.0, -1.1102230246251565e-16 / 2},
      {3.0, 1e-17 * 3},
      {0.1, 0.2},
      {0.1, -0.1},
      {1.5, -1.4999999999999998},
      {-2.7182818284590451, 3.1415926535897931},
      {1e10, -1e-10},
      {4.0, 0x1p-58},  // just inside the alignment the sum looks at
      {4.0, 0x1p-62},
      {1.9999999999999998, 1.9999999999999998},
      {0.0, -0.75},
      {1.25, 0.0},
  };
  const long shifts[] = {0, -700, -1500, -5000, -60000, 900};
  for (const auto& p : pairs) {
    for (long shift : shifts) {
      SCOPED_TRACE(testing::Message() << p.a << ", " << p.b << " at 2^" << shift);
      const WideDouble a = Scaled(p.a, shift), b = Scaled(p.b, shift);
      EXPECT_TRUE(SameBits(Unscaled(a + b, shift), p.a + p.b));
      EXPECT_TRUE(SameBits(Unscaled(a - b, shift), p.a - p.b));
      EXPECT_TRUE(SameBits(Unscaled(b - a, shift), p.b - p.a));
      // A product scales by the square (both at the shift), or once (one of them at 1).
      EXPECT_TRUE(SameBits(Unscaled(a * b, 2 * shift), p.a * p.b));
      EXPECT_TRUE(SameBits(Unscaled(a * WideDouble::Of(p.b), shift), p.a * p.b));
      EXPECT_EQ(a < b, p.a < p.b);
      EXPECT_EQ(b < a, p.b < p.a);
    }
  }
}

TEST(WideDouble, KeepsValuesAcrossTheEdgesOfDoublesRange) {
  const struct {
    double x;
  } cases[] = {{1.0},
               {-0.3},
               {std::numeric_limits<double>::min()},         // the smallest normal
               {std::numeric_limits<double>::denorm_min()},  // the smallest subnormal
               {-3.5e-320},
               {std::numeric_limits<double>::max()},
               {0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const WideDouble w = WideDouble::Of(c.x);
    EXPECT_TRUE(SameBits(w.ToDouble(), c.x));
    if (c.x != 0) {
      EXPECT_TRUE(std::fabs(w.m) >= 1.0 && std::fabs(w.m) < 2.0);
    }
  }
  // A subnormal's square has no double, but keeps its 53 bits here.
  const WideDouble tiny = WideDouble::Of(3e-320);
  const WideDouble square = tiny * tiny;
  EXPECT_EQ(square.ToDouble(), 0.0);
  const WideDouble lifted = WideDouble::Of(std::ldexp(3e-320, 600));  // exact: few bits
  const WideDouble liftedSquare = lifted * lifted;
  EXPECT_TRUE(SameBits(square.m, liftedSquare.m));
  EXPECT_EQ(square.Exponent(), liftedSquare.Exponent() - 1200);
  // Far below double's range the nearest double is a signed zero; far above, infinity.
  EXPECT_TRUE(SameBits(Scaled(-1.5, -5000).ToDouble(), -0.0));
  EXPECT_EQ(Scaled(1.5, 5000).ToDouble(), std::numeric_limits<double>::infinity());
  // Below double's range order still holds, against zero too.
  EXPECT_TRUE(Scaled(1.0, -4000) < Scaled(1.0, -3999));
  EXPECT_TRUE(Scaled(-1.0, -3999) < Scaled(-1.0, -4000));
  EXPECT_TRUE(WideDouble{} < Scaled(1.0, -40000));
  EXPECT_FALSE(Scaled(1.0, -40000) < WideDouble{});
}

TEST(WideDouble, NotANumberComparesFalse) {
  const WideDouble nan = WideDouble::Of(std::nan(""));
  const WideDouble one = WideDouble::Of(1.0);
  EXPECT_FALSE(nan < one);
  EXPECT_FALSE(one < nan);
  EXPECT_TRUE(std::isnan((nan * one + one).m));
  EXPECT_TRUE(std::isnan((one + nan).m));
  // However far below it the other term lies.
  EXPECT_TRUE(std::isnan((Scaled(1.0, -5000) + nan).m));
  EXPECT_TRUE(std::isnan((nan + Scaled(1.0, 5000)).m));
}

namespace {
// Doubles at the edges of every range the powers of 2 and exponents cross, both signs.
std::vector<double> EdgeDoubles() {
  using L = std::numeric_limits<double>;
  const double positive[] = {
      0.0,
      L::denorm_min(),                 // 2^-1074
      3 * L::denorm_min(),             // subnormals that round when halved
      0x1.8p-1073,
      0x0.8000000000001p-1022,
      0x0.fffffffffffffp-1022,         // the largest subnormal
      L::min(),                        // 2^-1022
      0x1.0000000000001p-1022,
      0x1.fffffffffffffp-1000,         // all mantissa bits: every step down rounds
      0x1.8p-54,
      0x1p-53,
      0x1.0000000000001p-53,
      0.1,
      1.0,
      0x1.0000000000001p0,
      1.5,
      0x1.fffffffffffffp0,
      0x1p512,
      0x1.fffffffffffffp1022,
      L::max(),
      L::infinity(),
  };
  std::vector<double> all;
  for (double x : positive) {
    all.push_back(x);
    all.push_back(-x);
  }
  all.push_back(L::quiet_NaN());
  return all;
}

std::vector<int64_t> EdgePowers() {
  std::vector<int64_t> all = {0, 1, 52, 53, 54, 969, 1022, 1023, 1024, 1074, 1075, 1076,
                              1938, 2045, 2046, 2047, 2098, 2099, 2200, 3069, 3070, 4000,
                              int64_t{1} << 31, int64_t{1} << 60};
  const size_t n = all.size();
  for (size_t k = 0; k < n; ++k) all.push_back(-all[k]);
  return all;
}

// std::ldexp at an exponent of any size (beyond int's range the result is the same as at
// its ends: 0 or infinity for every finite x other than 0).
double Ldexp(double x, int64_t n) {
  return std::ldexp(x, static_cast<int>(std::clamp<int64_t>(n, INT_MIN, INT_MAX)));
}
}  // namespace

TEST(WideDouble, PowersOfTwoRoundAsLdexpDoes) {
  for (double x : EdgeDoubles()) {
    for (int64_t n : EdgePowers()) {
      SCOPED_TRACE(testing::Message() << std::hexfloat << x << " * 2^" << std::dec << n);
      EXPECT_TRUE(SameBits(TimesPow2(x, n), Ldexp(x, n)));
    }
  }
  // Random bit patterns (every sign, exponent and mantissa, also not-a-number), with powers
  // around the ranges' edges and anywhere between.
  std::mt19937_64 random(20261214);
  std::uniform_int_distribution<int64_t> power(-2300, 2300);
  std::uniform_int_distribution<int64_t> edge(-80, 80);
  const int64_t edges[] = {-1022, -1074, -2044, -1938, 1023, 2046, 0};
  int wrong = 0;
  for (int k = 0; k < 2000000; ++k) {
    const double x = std::bit_cast<double>(random());
    // (odd k: powers that bring x's own exponent near an edge)
    const int64_t own = static_cast<int64_t>(std::bit_cast<uint64_t>(x) >> 52 & 0x7ff) - 1023;
    const int64_t n = k % 2 == 0 ? power(random) : edges[k % 7] + edge(random) - own;
    if (!SameBits(TimesPow2(x, n), Ldexp(x, n)) && ++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << x << " * 2^" << std::dec << n;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(WideDouble, FloorLog2IsIlogb) {
  for (double x : EdgeDoubles()) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << x);
    EXPECT_EQ(FloorLog2(x), std::ilogb(x));
  }
  std::mt19937_64 random(7);
  int wrong = 0;
  for (int k = 0; k < 1000000; ++k) {
    uint64_t bits = random();
    if (k % 4 == 0) bits &= ~(uint64_t{0x7ff} << 52);   // subnormals
    if (k % 4 == 1) bits |= uint64_t{0x7ff} << 52;      // infinities and not-a-number
    const double x = std::bit_cast<double>(bits);
    if (FloorLog2(x) != std::ilogb(x) && ++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << x;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(WideDouble, NearestDoubleIsLdexpOfTheMantissa) {
  // Normal WideDoubles at exponents across double's range and its ends, and the ones the
  // number never makes (mantissas outside [1, 2)) that the conversion still takes.
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int64_t> exponent(-1200, 1200);
  int wrong = 0;
  for (int k = 0; k < 500000; ++k) {
    const double x = std::bit_cast<double>(random());
    const WideDouble w = k % 2 == 0 ? WideDouble::Normal(x, exponent(random))
                                    : WideDouble{x, exponent(random)};
    const double want = w.m == 0.0 ? 0.0 : Ldexp(w.m, std::clamp<int64_t>(w.e, -1100, 1100));
    if (!SameBits(w.ToDouble(), want) && ++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << w.m << " * 2^" << std::dec << w.e;
  }
  EXPECT_EQ(wrong, 0);
  for (double x : EdgeDoubles()) {
    for (int64_t n : EdgePowers()) {
      const WideDouble w{x, n};
      const double want = x == 0.0 ? 0.0 : Ldexp(x, std::clamp<int64_t>(n, -1100, 1100));
      EXPECT_TRUE(SameBits(w.ToDouble(), want)) << std::hexfloat << x << " * 2^" << std::dec << n;
    }
  }
}
