// Landings of the wide loop (deep/wide.h) made in doubles instead of WideDouble: a step whose
// offset lies far below the point it lands on, and the reference passing through 0, give what
// WideDouble gives, escape counts and test values to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <random>
#include <vector>

#include "deep/delta.h"
#include "deep/formula1.h"
#include "deep/reference_orbit.h"
#include "deep/wide.h"
#include "numbers/wide_double.h"

namespace {
using W = WideDouble;

bool Same(const W& a, const W& b) {
  if (a.IsZero() || b.IsZero()) return a.IsZero() && b.IsZero();
  return a.m == b.m && a.e == b.e;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// What the wide loop does with w = Z + z' without FarAbove: the sum, the escape test with its
// value, and the rebase test, all in WideDouble; against the same from the point in doubles.
void ExpectLandingIsThePoint(const W& zx, const W& zy, double X, double Y, double bailout) {
  const W wx = W::Of(X) + zx, wy = W::Of(Y) + zy;
  EXPECT_TRUE(Same(wx, W::Of(X)) && Same(wy, W::Of(Y)));
  EXPECT_FALSE(wx * wx + wy * wy < W::Of(kRebaseRatio2) * (zx * zx + zy * zy));
  using Test = deep_wide::RecordingEscapes<deep_wide::StepEscapes<Formula1Offset>>;
  DeepEscapeValue wideValue, doubleValue;
  Test wide(deep_wide::StepEscapes<Formula1Offset>(bailout), &wideValue, 1.0);
  Test doubles(deep_wide::StepEscapes<Formula1Offset>(bailout), &doubleValue, 1.0);
  EXPECT_EQ(wide(0, wx, wy), doubles(0, X, Y));
  EXPECT_TRUE(SameBits(wide.lastValue, doubles.lastValue))
      << wide.lastValue << " against " << doubles.lastValue;
}
}  // namespace

TEST(DeepWideLanding, FarAboveOnlyWhereTheSumIsThePoint) {
  struct Case {
    const char* what;
    double zx;
    int64_t zExp;  // z = (zx, zy)·2^zExp
    double zy;
    double X, Y;
    bool far;
  } cases[] = {
      {"a rebased offset beside the orbit's second point", 1.25, -3322, -1.5, -0.228, 1.115,
       true},
      {"an offset just below the doubles' start", 1.9, -482, 1.0, 0.5, -0.75, true},
      {"a coordinate 61 powers of 2 above z", 1.0, -600, 1.0, 0x1p-400, 0x1p-539, true},
      {"a coordinate 60 powers of 2 above z", 1.0, -600, 1.0, 0x1p-400, 0x1p-540, false},
      {"the point below kScaledPointLeast", 1.0, -3000, 1.0, 0x1.fffffffffffffp-401,
       0x1p-500, false},
      {"a point with a zero coordinate", 1.0, -3000, 1.0, 0.0, 1.0, false},
      {"the reference through 0", 1.0, -3000, 1.0, 0.0, 0.0, false},
      {"z 0", 0.0, 0, 0.0, 0.5, 0.5, false},
      {"z with one zero coordinate", 0.0, -200, 1.5, 0.5, 0.5, true},
      {"z not a number", std::numeric_limits<double>::quiet_NaN(), 0, 1.0, 0.5, 0.5, false},
      {"z infinite", std::numeric_limits<double>::infinity(), 0, 1.0, 0.5, 0.5, false},
      {"an infinite point", 1.0, -3000, 1.0, std::numeric_limits<double>::infinity(), 0.5,
       false},
      {"a point not a number", 1.0, -3000, 1.0, 0.5, std::numeric_limits<double>::quiet_NaN(),
       false},
      {"a subnormal part", 1.0, -3000, 1.0, 1.5, 0x1p-1070, true},
      {"a grown offset", 1.0, -50, 1.0, 1.5, 1.5, false},
      {"an escaping point", 1.0, -2000, 1.0, 1e200, -3.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const W zx = c.zx == 0 ? W::Of(0.0) : W::Normal(c.zx, c.zExp);
    const W zy = c.zy == 0 ? W::Of(0.0) : W::Normal(c.zy, c.zExp);
    EXPECT_EQ(deep_wide::FarAbove(zx, zy, c.X, c.Y), c.far);
    if (c.far) ExpectLandingIsThePoint(zx, zy, c.X, c.Y, 4.0);
  }
  // Random offsets and points over the whole range, near the boundary of 60 powers of 2 most.
  std::mt19937_64 random(61);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> zExp(-4000, -300), gap(40, 80), pointExp(-1074, 3);
  int far = 0;
  for (int n = 0; n < 100000; ++n) {
    const int64_t e = zExp(random);
    const W zx = W::Normal(mantissa(random), e), zy = W::Normal(mantissa(random), e - n % 5);
    const int xExp = n % 2 ? pointExp(random) : static_cast<int>(std::max<int64_t>(e + gap(random), -1074));
    const double X = std::ldexp(mantissa(random), xExp);
    const double Y = std::ldexp(mantissa(random), n % 3 ? pointExp(random) : xExp - n % 7);
    if (!deep_wide::FarAbove(zx, zy, X, Y)) continue;
    ++far;
    ExpectLandingIsThePoint(zx, zy, X, Y, n % 4 ? 4.0 : 1e6);
    if (testing::Test::HasFailure()) FAIL() << "case " << n;
  }
  EXPECT_GT(far, 10000);
}

namespace {
// An orbit of reference points that passes through 0 once a period (the classic set's orbits
// near a minibrot at its nucleus), the points between of size about 1, turning.
std::shared_ptr<ReferenceOrbit> OrbitThroughZero(int period, int periods, double atZero) {
  auto orbit = std::make_shared<ReferenceOrbit>();
  const int n = period * periods + 1;
  for (int k = 0; k < n; ++k) {
    const int q = k % period;
    if (q == 0) {
      orbit->re.push_back(k == 0 ? 0.0 : atZero);
      orbit->im.push_back(k == 0 ? 0.0 : -atZero);
      continue;
    }
    const double r = 0.9 + 0.2 * std::fabs(std::sin(0.37 * q)), a = 2.1 * q + 0.3;
    orbit->re.push_back(r * std::cos(a));
    orbit->im.push_back(r * std::sin(a));
  }
  orbit->startLength = n;
  orbit->rebaseStart = 0;
  orbit->rebaseEnd = n;
  return orbit;
}

// The escape test that also counts the landings tested in doubles.
struct CountingEscapes {
  deep_wide::RecordingEscapes<deep_wide::StepEscapes<Formula1Offset>>& test;
  int* inDoubles;
  int* inWide;
  bool operator()(int i, double x, double y) {
    ++*inDoubles;
    return test(i, x, y);
  }
  bool operator()(int i, const W& x, const W& y) {
    ++*inWide;
    return test(i, x, y);
  }
};
}  // namespace

// Pixels whose offsets grow from far below double's range to escaping, through rebases where
// the reference passes through 0 (or next to it): the wide loop, which lands in doubles at
// those points, gives the escape count and test values of the orbit followed in WideDouble
// alone.
TEST(DeepWideLanding, OrbitsThroughZeroAreTheWideOrbits) {
  const auto pw = Formula1Offset::Params<WideOps>{W::Of(1.0), W::Of(2.0)};
  const auto pd = Formula1Offset::Params<DoubleOps>{1.0, 2.0};
  const double bailout = 4.0;
  std::mt19937_64 random(62);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  struct Orbit {
    int period;
    double atZero;  // the point once a period
    int dcExp;
  } orbits[] = {{700, 0.0, -1560}, {640, 0.0, -1440}, {700, 0x1p-1000, -1560},
                {700, 0x1p-700, -1560}, {1500, 0.0, -3200}};
  const int iterations = 9000;
  int escaped = 0, never = 0, inDoubles = 0, inWide = 0, periods = 0;
  for (const Orbit& o : orbits) {
    const auto orbit = OrbitThroughZero(o.period, iterations / o.period + 2, o.atZero);
    for (int n = 0; n < 24; ++n) {
      SCOPED_TRACE(testing::Message() << "period " << o.period << " pixel " << n);
      // Pixels from 2^dcExp to 2^210 times that: those whose offset squared at the end of a
      // period is below dc do not escape, the others do.
      const int64_t e = o.dcExp + (n % 8) * 30;
      const W dcx = W::Normal(mantissa(random) + 1.5, e), dcy = W::Normal(mantissa(random), e);
      DeepEscapeValue wideValue{-1, -1};
      const int wide = FollowOffsetOrbit<WideOps, Formula1Offset>(
          *orbit, pw, dcx, dcy, iterations, bailout, nullptr, nullptr, nullptr, &wideValue);
      DeepEscapeValue value{-1, -1};
      deep_wide::RecordingEscapes<deep_wide::StepEscapes<Formula1Offset>> test(
          deep_wide::StepEscapes<Formula1Offset>(bailout), &value, 0.0);
      const int mixed = deep_wide::FollowWide<Formula1Offset>(
          *orbit, pw, pd, dcx, dcy, iterations, nullptr, nullptr, false,
          CountingEscapes{test, &inDoubles, &inWide});
      ASSERT_EQ(mixed, wide);
      periods += (wide < 0 ? iterations : wide) / o.period;
      if (wide < 0) {
        ++never;
        continue;
      }
      ++escaped;
      EXPECT_TRUE(SameBits(value.last, wideValue.last)) << value.last << " " << wideValue.last;
      EXPECT_TRUE(SameBits(value.previous, wideValue.previous))
          << value.previous << " " << wideValue.previous;
    }
  }
  EXPECT_GT(escaped, 20);
  EXPECT_GT(never, 10);
  // The landings in doubles but for at most one a period: the rebase's beside 0 is tested in
  // WideDouble (the steps into and out of it are not).
  EXPECT_GT(inDoubles, 100 * periods);
  EXPECT_LE(inWide, periods);
}
