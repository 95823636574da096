// The number type of offsets below double's range: every operation at any exponent rounds as
// the same operation on doubles does, and the conversions to and from double keep the value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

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
