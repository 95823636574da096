// Scaled doubles: a complex number as doubles times a power of two that the parts share, and
// a constant kept at the scale last asked for. Moving between scales and to and from
// WideDouble keeps the value to the bit while the doubles stay normal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "numbers/scaled_double.h"

namespace {
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const WideDouble& a, const WideDouble& b) {
  return SameBits(a.m, b.m) && (a.IsZero() || a.e == b.e);
}
}  // namespace

TEST(ScaledDouble, PowersOfTwoAreExactWhereTheResultIsNormalOrSubnormalExactly) {
  const struct {
    double x;
    int64_t s;
    double want;
  } cases[] = {
      {1.5, -3, 0.1875},
      {-0x1.8p-500, 480, -0x1.8p-20},
      {0x1p1000, -1500, 0x1p-500},        // beyond the bits' range: ldexp
      {0x1p-1000, -30, 0x1p-1030},        // into the subnormals, still exact
      {0x1.fffffffffffffp-1, 1024, 0x1.fffffffffffffp+1023},
      {3.0, -5000, 0.0},                  // far below: clamped, 0
      {-3.0, 5000, -std::numeric_limits<double>::infinity()},
      {0.0, -700, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " * 2^" << c.s);
    EXPECT_TRUE(SameBits(TimesPow2(c.x, c.s), c.want));
  }
  // Unscale and ExactAt on one WideDouble at several scales.
  const WideDouble w = WideDouble::Normal(1.25, -3000);
  EXPECT_TRUE(SameBits(Unscale(w, -3000), 1.25));
  EXPECT_TRUE(SameBits(Unscale(w, -2000), 0x1.4p-1000));
  EXPECT_TRUE(ExactAt(w, -3000));
  EXPECT_TRUE(ExactAt(w, -2000 + 22));
  EXPECT_FALSE(ExactAt(w, -2000 + 23));  // a subnormal: would drop bits of another mantissa
  EXPECT_FALSE(ExactAt(w, -5000));       // above double's range
  EXPECT_TRUE(ExactAt(WideDouble{}, 123456));
}

TEST(ScaledDouble, ComplexKeepsItsValueThroughScalesAndBackToWide) {
  const struct {
    WideDouble x, y;
  } cases[] = {
      {WideDouble::Normal(1.75, -2000), WideDouble::Normal(-1.0000000000000002, -2010)},
      {WideDouble::Normal(-1.5, -800), WideDouble{}},
      {WideDouble{}, WideDouble::Normal(1.125, -100000)},
      {WideDouble::Normal(1.3, -520), WideDouble::Normal(1.9, -521)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x.e << ", " << c.y.e);
    int64_t scale = 7;
    ASSERT_TRUE(ScaledComplex::ScaleFor(c.x, c.y, -500, scale));
    EXPECT_EQ(scale, std::max(c.x.e, c.y.e) + 500);  // the larger part near 2^-500
    ScaledComplex z = ScaledComplex::Of(c.x, c.y, scale);
    EXPECT_EQ(std::ilogb(z.Larger()), -500);
    EXPECT_TRUE(Same(z.Re(), c.x));
    EXPECT_TRUE(Same(z.Im(), c.y));
    // Up by 60 and back down: the same doubles, the same number.
    z.Rescale(scale + 60);
    EXPECT_TRUE(Same(z.Re(), c.x));
    EXPECT_TRUE(Same(z.Im(), c.y));
    z.Rescale(scale);
    EXPECT_TRUE(Same(z.Re(), c.x));
    EXPECT_TRUE(Same(z.Im(), c.y));
  }
  // Nothing to scale: 0, or a part that is not a number; the scale is left as it was.
  int64_t scale = 7;
  EXPECT_FALSE(ScaledComplex::ScaleFor(WideDouble{}, WideDouble{}, -500, scale));
  EXPECT_FALSE(ScaledComplex::ScaleFor(WideDouble::Of(std::nan("")), WideDouble::Of(1.0), -500,
                                       scale));
  EXPECT_EQ(scale, 7);
  // Large numbers stay unscaled: the scale never goes above 1.
  ASSERT_TRUE(ScaledComplex::ScaleFor(WideDouble::Of(0x1p-400), WideDouble{}, -500, scale));
  EXPECT_EQ(scale, 0);
}

TEST(ScaledDouble, ConstantFollowsTheScaleAskedForAndSaysWhenItIsExact) {
  ScaledConstant dc(WideDouble::Normal(1.5, -1400), WideDouble::Normal(-1.25, -1420));
  dc.At(-900);
  EXPECT_TRUE(SameBits(dc.x, 0x1.8p-500));
  EXPECT_TRUE(SameBits(dc.y, -0x1.4p-520));
  EXPECT_TRUE(dc.exact);
  dc.At(-380);  // the smaller part becomes subnormal: no longer dc to the bit
  EXPECT_TRUE(SameBits(dc.x, 0x1.8p-1020));
  EXPECT_TRUE(SameBits(dc.y, -0x1.4p-1040));
  EXPECT_FALSE(dc.exact);
  dc.At(0);  // unscaled: both below double's range
  EXPECT_TRUE(SameBits(dc.x, 0.0));
  EXPECT_FALSE(dc.exact);
  dc.At(-900);
  EXPECT_TRUE(SameBits(dc.x, 0x1.8p-500));
  EXPECT_TRUE(dc.exact);
}

// ExactlyAt leaves the doubles of an inexact scale until Make asks for them; whatever is made
// is what At makes, and `exact` is At's at once (and ExactAt's of both parts, with the doubles
// Unscale's where it holds), over scales in and out of double's range asked for in any order,
// by At and ExactlyAt alike.
TEST(ScaledDouble, ConstantMadeWhenAskedIsTheConstantAtTheScale) {
  std::mt19937_64 random(90);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> exponent(-4000, 100), scaleStep(-1500, 1500);
  for (int n = 0; n < 2000; ++n) {
    const WideDouble wx = n % 11 == 0 ? WideDouble{} : WideDouble::Normal(mantissa(random), exponent(random));
    const WideDouble wy = WideDouble::Normal(mantissa(random), wx.e - n % 1200);
    ScaledConstant lazy(wx, wy);
    int64_t scale = wx.IsZero() ? wy.e : wx.e;
    for (int k = 0; k < 20; ++k) {
      // Near the exponents (exact and not), and the same scale again now and then.
      if (k % 5 != 4) scale += scaleStep(random) / (k % 3 == 0 ? 100 : 1);
      ScaledConstant eager(wx, wy);
      eager.At(scale);
      if (k % 4 == 3) lazy.At(scale);
      else lazy.ExactlyAt(scale);
      ASSERT_EQ(lazy.exact, eager.exact) << n << " at " << scale;
      ASSERT_EQ(lazy.exact, ExactAt(wx, scale) && ExactAt(wy, scale)) << n << " at " << scale;
      ASSERT_EQ(lazy.scale, scale);
      if (lazy.exact) {
        ASSERT_TRUE(lazy.made);
        ASSERT_TRUE(SameBits(lazy.x, Unscale(wx, scale)) && SameBits(lazy.y, Unscale(wy, scale)))
            << n << " at " << scale;
      }
      if (!lazy.made && k % 2 == 0) continue;  // left unmade: the next scale must not mind
      lazy.Make();
      ASSERT_TRUE(SameBits(lazy.x, eager.x) && SameBits(lazy.y, eager.y)) << n << " at " << scale;
    }
  }
}
