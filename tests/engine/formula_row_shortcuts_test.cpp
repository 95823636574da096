// The shortcuts the formula rows take in place of a real function: each gives exactly the
// answer (or the bits) the function would, at the edges where the two could part (the
// bailout's boundary to the last unit, the edges of their ranges, every binade, the special
// values) and over wide sweeps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/formula_rows.h"
#include "numbers/deterministic_math.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// s and its neighbours a few units in the last place away, and a few absolute steps away.
void AddAround(std::vector<double>& out, double s) {
  for (const double step : {0.0, 1e-9, 5e-8, 9.9e-8, 1.01e-7, 2e-7, 1e-6, 1e-3}) {
    out.push_back(s + step);
    out.push_back(s - step);
  }
  double up = s, down = s;
  for (int k = 0; k < 4; ++k) {
    up = std::nextafter(up, kInf), down = std::nextafter(down, -kInf);
    out.push_back(up), out.push_back(down);
  }
}

TEST(TangentAtLeast, AgreesWithTheTangentAtTheBailoutsEdgesAndSpecialValues) {
  // Bailouts the shortcut takes, and those it leaves to the tangent (too small, too large,
  // not positive, not a number).
  const double bailouts[] = {100.0, 4.0, 0.39611, 1.0, 2e-3, 9e4, 1e-3, 1e5, 1e9, 0.0, -2.0,
                             kNaN};
  // Multiples of pi from 0 to the edge of the reduction's range (2^36) and past it.
  const double multiples[] = {0.0, 1.0, 2.0, 7.0, 1000.0, 123456.0, 341782637.0,
                              21874302871.0, 21874302872.0, 21874302873.0, 4.0e10, 1.0e15};
  int cases = 0;
  for (const double b : bailouts) {
    const TangentAtLeast atLeast(b);
    const double a = dmath::atan2(b, 1.0);
    std::vector<double> s;
    for (const double k : multiples) {
      for (const double offset : {0.0, a, -a, kPi / 2.0, -kPi / 2.0}) AddAround(s, k * kPi + offset);
    }
    for (const double special : {0.0, -0.0, 4.9e-324, 68719476736.0, 1e20, 1e300,
                                 std::numeric_limits<double>::max(), kInf, -kInf, kNaN})
      AddAround(s, special);
    for (const double x : s) {
      const bool expected = std::fabs(dmath::tan(x)) >= b;
      EXPECT_EQ(atLeast(x), expected) << "s " << x << " bailout " << b;
      ++cases;
    }
  }
  EXPECT_GT(cases, 10000);
}

TEST(TangentAtLeast, AgreesWithTheTangentOverEveryScaleOfArgument) {
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> exponent(-12.0, 40.0);
  for (const double b : {100.0, 4.0, 0.39611}) {
    const TangentAtLeast atLeast(b);
    int differ = 0;
    for (int k = 0; k < 200000; ++k) {
      const double x = std::exp2(exponent(rng)) * ((k & 1) ? -1.0 : 1.0);
      if (atLeast(x) != (std::fabs(dmath::tan(x)) >= b)) ++differ;
    }
    EXPECT_EQ(differ, 0) << "bailout " << b;
  }
}

// The same bits, NaN as NaN.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

TEST(DiagonalArg, GivesTheAngleOfEveryDiagonalPointToTheBit) {
  const DiagonalArg diagonal;
  std::vector<double> ds = {0.0, -0.0, kInf, -kInf, kNaN, 4.9e-324, 2.2250738585072009e-308,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max()};
  // Every binade, subnormal ones included, at its edges and inside.
  for (int e = -1074; e <= 1023; ++e) {
    for (const double m : {1.0, 1.2345678901234567, 1.5, 1.9999999999999998}) {
      const double d = std::ldexp(m, e);
      if (d != 0.0 && std::isfinite(d)) ds.push_back(d);
    }
  }
  const size_t positive = ds.size();
  for (size_t k = 0; k < positive; ++k) ds.push_back(-ds[k]);
  for (const double d : ds)
    EXPECT_TRUE(SameBits(diagonal(d), dmath::atan2(d, d))) << "d " << d;
}

}  // namespace
