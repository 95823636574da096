// Steps of offsets below double's range made in doubles instead of WideDouble: a composed step
// at the offset's scale and an unscaled exact step give WideDouble's numbers to the bit, and
// say so only when they do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "deep/bla.h"
#include "deep/formula1.h"
#include "deep/wide.h"
#include "numbers/wide_double.h"

namespace {
using W = WideDouble;

// The same number, zero of either sign alike.
bool Same(const W& a, const W& b) {
  if (a.IsZero() || b.IsZero()) return a.IsZero() && b.IsZero();
  return a.m == b.m && a.e == b.e;
}

WideBlaStep StepOf(const W a[4], const W b[4]) {
  WideBlaStep s;
  for (int c = 0; c < 4; ++c) {
    s.a[c] = a[c];
    s.b[c] = b[c];
  }
  s.KeepDoubles();
  return s;
}

// The composed step in WideDouble, as the wide loop makes it.
void WideStep(const WideBlaStep& s, const W& zx, const W& zy, const W& dcx, const W& dcy, W& nx,
              W& ny) {
  nx = (s.a[0] * zx + s.a[1] * zy) + (s.b[0] * dcx + s.b[1] * dcy);
  ny = (s.a[2] * zx + s.a[3] * zy) + (s.b[2] * dcx + s.b[3] * dcy);
}
}  // namespace

TEST(DeepScaledSteps, ComposedStepInDoublesIsTheWideStepOrDeclines) {
  struct Case {
    const char* what;
    double a[4];
    int aExp;  // every entry of A times 2^aExp
    double b[4];
    int bExp;
    double zx, zy, dcx, dcy;  // at the scale 2^k
    int k;
    bool inDoubles;  // the doubles give the step
  } cases[] = {
      {"a pixel's usual step", {1.5, -0.25, 0.25, 1.5}, 40, {1.1, 0.3, -0.3, 1.1}, 20,
       0x1.3p-500, -0x1.7p-501, 0x1.9p-506, 0x1.1p-507, -500, true},
      {"unscaled, grown offset", {1.5, -0.25, 0.25, 1.5}, 3, {1.1, 0.3, -0.3, 1.1}, 2,
       0x1.3p-300, -0x1.7p-301, 0x1.9p-1006, 0x1.1p-1007, 0, true},
      {"A beyond double's range", {1.5, -0.25, 0.25, 1.5}, 1100, {1, 0, 0, 1}, 0, 0x1p-900,
       0x1p-900, 0x1p-950, 0x1p-950, -1500, false},
      {"A below double's range", {1.5, -0.25, 0.25, 1.5}, -1030, {1, 0, 0, 1}, 0, 0x1p-10,
       0x1p-10, 0x1p-500, 0x1p-500, -500, false},
      {"a product below double's normal range", {1.5, -0.25, 0.25, 1.5}, -600, {1, 0, 0, 1}, 0,
       0x1p-500, 0x1p-500, 0x1p-500, 0x1p-500, -500, false},
      {"a product beyond double's range", {1.5, -0.25, 0.25, 1.5}, 900, {1, 0, 0, 1}, 0,
       0x1p200, 0x1p200, 0x1p-500, 0x1p-500, -1500, false},
      {"a sum beyond double's range", {1.5, 1.5, 1.5, 1.5}, 1023, {1, 0, 0, 1}, 0, 1.0, 1.0,
       0.0, 0.0, -2000, false},
      {"z cancels exactly", {1, -1, 1, 1}, 0, {1, 0, 0, 1}, -600, 0x1p-500, 0x1p-500, 0x1p-420,
       0x1p-420, -500, true},
      {"z cancels below the normal range", {1, -1, 0, 0}, 0, {1, 0, 0, 1}, 0, 0x1.8p-1000,
       0x1.7fffffp-1000, 0.0, 0.0, -100, true},
      {"zero coefficients and offsets", {0, -0.0, 0, 1}, 0, {0, 0, 0, -0.0}, 0, 0.0, -0.0, 0.0,
       0x1p-500, -500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    W a[4], b[4];
    for (int j = 0; j < 4; ++j) {
      a[j] = W::Normal(c.a[j], c.aExp);
      b[j] = W::Normal(c.b[j], c.bExp);
    }
    const WideBlaStep s = StepOf(a, b);
    double nx = 7, ny = 7;
    const bool made = s.ApplyScaled(c.zx, c.zy, c.dcx, c.dcy, nx, ny);
    EXPECT_EQ(made, c.inDoubles);
    W wx, wy;
    WideStep(s, W::Normal(c.zx, c.k), W::Normal(c.zy, c.k), W::Normal(c.dcx, c.k),
             W::Normal(c.dcy, c.k), wx, wy);
    if (made) {
      EXPECT_TRUE(Same(W::Normal(nx, c.k), wx)) << nx << " against " << wx.m << "·2^" << wx.e;
      EXPECT_TRUE(Same(W::Normal(ny, c.k), wy)) << ny << " against " << wy.m << "·2^" << wy.e;
    } else {
      EXPECT_EQ(nx, 7.0);  // nothing written
    }
  }
}

// Random steps over the whole range of scales: whenever the doubles say they give the step,
// they give WideDouble's numbers; and they say so for most steps of a pixel's usual sizes.
TEST(DeepScaledSteps, ComposedStepSweepOverScales) {
  std::mt19937_64 random(35);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> coefficientExp(-1100, 1100), offsetExp(-1060, 60);
  int made = 0, usual = 0, usualMade = 0, withoutDc = 0;
  for (int n = 0; n < 200000; ++n) {
    const bool isUsual = n % 4 == 0;  // coefficients and offsets as a deep pixel has them
    W a[4], b[4];
    for (int j = 0; j < 4; ++j) {
      a[j] = W::Normal(mantissa(random), isUsual ? coefficientExp(random) / 20 : coefficientExp(random));
      b[j] = W::Normal(mantissa(random), isUsual ? coefficientExp(random) / 20 : coefficientExp(random));
    }
    if (n % 7 == 0) a[n % 4] = W::Of(0.0);
    const WideBlaStep s = StepOf(a, b);
    const int zExp = isUsual ? -500 : offsetExp(random);
    const double zx = std::ldexp(mantissa(random), zExp), zy = std::ldexp(mantissa(random), zExp);
    const int dcExp = isUsual ? -506 : offsetExp(random);
    const double dcx = std::ldexp(mantissa(random), dcExp);
    const double dcy = std::ldexp(mantissa(random), dcExp);
    const int k = -(n % 3000);
    W wx, wy;
    WideStep(s, W::Normal(zx, k), W::Normal(zy, k), W::Normal(dcx, k), W::Normal(dcy, k), wx, wy);
    double nx, ny;
    if (s.ApplyScaled(zx, zy, dcx, dcy, nx, ny)) {
      ++made;
      usualMade += isUsual;
      ASSERT_TRUE(Same(W::Normal(nx, k), wx) && Same(W::Normal(ny, k), wy))
          << "step " << n << ": " << nx << ", " << ny;
    }
    usual += isUsual;
    // dc far below z at the scale (not a double there): B·dc must vanish in WideDouble too.
    const W farX = W::Normal(mantissa(random), k - 2000), farY = W::Normal(mantissa(random), k - 2100);
    const int64_t dcTop = std::max(farX.e, farY.e) + 1 - k;
    if (s.ApplyScaledWithoutDc(zx, zy, dcTop, nx, ny)) {
      ++withoutDc;
      WideStep(s, W::Normal(zx, k), W::Normal(zy, k), farX, farY, wx, wy);
      ASSERT_TRUE(Same(W::Normal(nx, k), wx) && Same(W::Normal(ny, k), wy))
          << "step " << n << " without dc: " << nx << ", " << ny;
    }
  }
  EXPECT_GT(usualMade, usual * 9 / 10);
  EXPECT_GT(made, 50000);
  EXPECT_GT(withoutDc, 20000);
}

namespace {
// The composed step in doubles as its rule reads, one product at a time: each product a
// normal double or 0 from a factor 0, each sum finite.
bool ProductKept(double x, double y, double p) {
  const double a = std::fabs(p);
  return (a >= 0x1p-1022 && a <= std::numeric_limits<double>::max()) ||
         (p == 0.0 && (x == 0.0 || y == 0.0));
}
bool RuleStep(const double* a, const double* b, double zx, double zy, double dcx, double dcy,
              bool withDc, int64_t below, double& nx, double& ny) {
  const double f[4] = {zx, zy, dcx, dcy};
  const double* m[4] = {a, a + 1, b, b + 1};  // the column each factor multiplies
  double p[2][4];
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < (withDc ? 4 : 2); ++k) {
      const double c = m[k][2 * row];
      p[row][k] = c * f[k];
      if (!ProductKept(c, f[k], p[row][k])) return false;
    }
  }
  const double x = withDc ? (p[0][0] + p[0][1]) + (p[0][2] + p[0][3]) : p[0][0] + p[0][1];
  const double y = withDc ? (p[1][0] + p[1][1]) + (p[1][2] + p[1][3]) : p[1][0] + p[1][1];
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (!withDc && (x == 0.0 || y == 0.0 || std::ilogb(x) < below || std::ilogb(y) < below))
    return false;
  nx = x;
  ny = y;
  return true;
}
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// Both composed steps in doubles decide as the rule does for every product and give its bits,
// at the edges of double's range too: zeros of both signs, subnormals, the largest doubles,
// infinities and not-a-number among coefficients and factors, each in either row and column.
TEST(DeepScaledSteps, ComposedStepInDoublesDecidesByEachProduct) {
  using L = std::numeric_limits<double>;
  const double edges[] = {0.0, -0.0, L::denorm_min(), -0x1.8p-1050, L::min(), -0x1.8p-1000,
                          0x1.3p-500, -0x1.7p-23, 1.0, -1.5, 0x1.1p+500, -0x1.fp+1000,
                          L::max(), L::infinity(), -L::infinity(), L::quiet_NaN()};
  std::mt19937_64 random(37);
  std::uniform_int_distribution<size_t> pick(0, std::size(edges) - 1);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> exponent(-1080, 1030);
  auto any = [&] {
    return random() % 3 == 0 ? edges[pick(random)] : std::ldexp(mantissa(random), exponent(random));
  };
  int made[2] = {0, 0}, declined[2] = {0, 0};
  for (int n = 0; n < 400000; ++n) {
    double a[4], b[4];
    for (int k = 0; k < 4; ++k) {
      a[k] = any();
      b[k] = any();
    }
    const double zx = any(), zy = any(), dcx = any(), dcy = any();
    const int64_t below = -1100 + n % 2200;
    for (int withDc = 0; withDc < 2; ++withDc) {
      double wantX = 0, wantY = 0, nx = 7, ny = 7;
      const bool want = RuleStep(a, b, zx, zy, dcx, dcy, withDc, below, wantX, wantY);
      // (ApplyScaledWithoutDc takes bTop + dcTop + 63 as the least exponent of the result.)
      const bool got = withDc ? WideBlaStep::ApplyScaled(a, b, zx, zy, dcx, dcy, nx, ny)
                              : WideBlaStep::ApplyScaledWithoutDc(a, below - 63, zx, zy, 0, nx, ny);
      ASSERT_EQ(got, want) << "step " << n << (withDc ? " with dc" : " without dc");
      if (got) {
        ASSERT_TRUE(SameBits(nx, wantX) && SameBits(ny, wantY)) << "step " << n;
        ++made[withDc];
      } else {
        ASSERT_TRUE(nx == 7 && ny == 7) << "step " << n << ": written, yet declined";
        ++declined[withDc];
      }
    }
  }
  // Both answers come up often in both forms.
  for (int withDc = 0; withDc < 2; ++withDc) {
    EXPECT_GT(made[withDc], 10000);
    EXPECT_GT(declined[withDc], 10000);
  }
}

// A composed step without dc takes a result from the least exponent on, through the
// subnormal range and below it, and never a part 0: results that cancel to k·2^-1074 exactly
// (x = zx + zy, y = zx) and normal ones (zy = 0), against least exponents around them.
TEST(DeepScaledSteps, ComposedStepWithoutDcTakesResultsFromTheLeastExponentOn) {
  const double a[4] = {1.0, 1.0, 1.0, 0.0};
  struct Case {
    double zx, zy;
    int64_t below;
    bool taken;
  } cases[] = {
      {0x1p-1022 + 0x1p-1054, -0x1p-1022, -1054, true},
      {0x1p-1022 + 0x1p-1054, -0x1p-1022, -1053, false},
      {0x1p-1022 + 0x1.8p-1073, -0x1p-1022, -1073, true},
      {0x1p-1022 + 0x1.8p-1073, -0x1p-1022, -1072, false},
      {0x1p-1022 + 0x1p-1074, -0x1p-1022, -1074, true},
      {0x1p-1022 + 0x1p-1074, -0x1p-1022, -1073, false},
      {0x1p-1022 + 0x1p-1074, -0x1p-1022, -1075, true},
      {0x1p-1022 + 0x1p-1074, -0x1p-1022, -4000, true},
      {0x1p-1022, -0x1p-1022, -4000, false},  // x = 0
      {0x1.8p-1000, 0.0, -1000, true},
      {0x1.8p-1000, 0.0, -999, false},
      {-0x1.fp+1000, 0.0, 1000, true},
      {-0x1.fp+1000, 0.0, 1001, false},
      {0x1.8p-1000, 0.0, 1030, false},
  };
  for (const Case& c : cases) {
    double nx = 7, ny = 7;
    // (bTop + dcTop + 63 is the least exponent.)
    const bool taken = WideBlaStep::ApplyScaledWithoutDc(a, c.below - 63, c.zx, c.zy, 0, nx, ny);
    EXPECT_EQ(taken, c.taken) << c.zx << " + " << c.zy << " from 2^" << c.below;
    if (taken) {
      EXPECT_TRUE(nx == c.zx + c.zy && ny == c.zx);
    }
  }
}

// The unscaled exact step in doubles against the same step in WideDouble: equal wherever it
// claims to be, and declining where a square falls below double's normal range.
TEST(DeepScaledSteps, UnscaledExactStepIsTheWideStepOrDeclines) {
  const Formula1Offset::Params<deep_wide::NotingDoubleOps> pn{1.0, 2.0};
  const auto pw = Formula1Offset::Params<WideOps>{W::Of(1.0), W::Of(2.0)};
  struct Case {
    const char* what;
    double X, Y, zx, zy, dcx, dcy;
    bool inDoubles;
  } cases[] = {
      {"after rebasing at 0, squares in range", 0, 0, 0x1.3p-505, -0x1.1p-506, 0x1.2p-1006,
       0x1.7p-1007, true},
      {"after rebasing at 0, a square below the normal range", 0, 0, 0x1.3p-512, 0x1.1p-530,
       0x1.2p-1006, 0x1.7p-1007, false},
      {"beside a point near 0", 0x1p-590, 0, 0x1.3p-460, 0x1.1p-462, 0x1.2p-1006,
       0x1.7p-1007, true},
      {"a grown offset", 0.25, -0.5, 0x1.3p-200, 0x1.1p-201, 0x1.2p-1006, 0x1.7p-1007, true},
      {"a product of the point and the offset below the range", 0, 0x1p-600, 0x1p-480, 0x1p-481,
       0x1.2p-1006, 0x1.7p-1007, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double nx, ny;
    const bool made = deep_wide::ExactDoubleStep<Formula1Offset>(c.X, c.Y, c.zx, c.zy, c.dcx,
                                                                 c.dcy, pn, nx, ny);
    EXPECT_EQ(made, c.inDoubles);
    W wx, wy;
    Formula1Offset::Apply<WideOps>(W::Of(c.X), W::Of(c.Y), W::Of(c.zx), W::Of(c.zy),
                                   W::Of(c.dcx), W::Of(c.dcy), pw, wx, wy);
    if (made) {
      EXPECT_TRUE(Same(W::Of(nx), wx));
      EXPECT_TRUE(Same(W::Of(ny), wy));
    }
  }
  // Random steps about rebasing sizes: equal wherever claimed.
  std::mt19937_64 random(36);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> exp(-560, -440), pointExp(-700, 1);
  int made = 0;
  for (int n = 0; n < 100000; ++n) {
    const double X = n % 3 == 0 ? 0.0 : std::ldexp(mantissa(random), pointExp(random));
    const double Y = n % 3 == 0 ? 0.0 : std::ldexp(mantissa(random), pointExp(random));
    const double zx = std::ldexp(mantissa(random), exp(random));
    const double zy = std::ldexp(mantissa(random), exp(random));
    const double dcx = std::ldexp(mantissa(random), -1006), dcy = std::ldexp(mantissa(random), -1007);
    double nx, ny;
    if (!deep_wide::ExactDoubleStep<Formula1Offset>(X, Y, zx, zy, dcx, dcy, pn, nx, ny)) continue;
    ++made;
    W wx, wy;
    Formula1Offset::Apply<WideOps>(W::Of(X), W::Of(Y), W::Of(zx), W::Of(zy), W::Of(dcx),
                                   W::Of(dcy), pw, wx, wy);
    ASSERT_TRUE(Same(W::Of(nx), wx) && Same(W::Of(ny), wy)) << "step " << n;
  }
  EXPECT_GT(made, 20000);
}
