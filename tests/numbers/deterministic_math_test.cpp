// The formulas' real functions (numbers/deterministic_math.h) give the bits recorded here,
// once, from the library they are built on: a library of another version, or a function
// taken from the C library again, changes pictures and fails here first. The inputs cover
// small and large arguments, negative ones, values near zero, the poles of the tangent,
// overflow and underflow, in double and in float.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numbers/deterministic_math.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// The same bits, or both not a number (whose sign and payload carry no meaning).
::testing::AssertionResult SameBits(double got, double expected) {
  if (std::isnan(expected) ? std::isnan(got)
                           : std::bit_cast<std::uint64_t>(got) ==
                                 std::bit_cast<std::uint64_t>(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << got << " instead of " << expected;
}

::testing::AssertionResult SameBits(float got, float expected) {
  if (std::isnan(expected) ? std::isnan(got)
                           : std::bit_cast<std::uint32_t>(got) ==
                                 std::bit_cast<std::uint32_t>(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << got << " instead of " << expected;
}

}  // namespace

TEST(DeterministicMath, OneArgumentFunctionsGiveTheirRecordedBits) {
  struct Case {
    const char* name;
    double (*fn)(double);
    double x, expected;
  };
  double (*const sin)(double) = dmath::sleef::sin;
  double (*const cos)(double) = dmath::sleef::cos;
  double (*const tan)(double) = dmath::sleef::tan;
  double (*const asin)(double) = dmath::sleef::asin;
  double (*const exp)(double) = dmath::sleef::exp;
  double (*const log)(double) = dmath::sleef::log;
  const Case cases[] = {
      {"sin", sin, 0.5, 0x1.eaee8744b05fp-2},
      {"sin", sin, -2.5, -0x1.326af0dcfcabp-1},
      {"sin", sin, 1e-300, 0x1.56e1fc2f8f359p-997},
      {"sin", sin, -0.0, -0x0p+0},
      {"sin", sin, 3.141592653589793, 0x1.1a62633145c07p-53},
      {"sin", sin, 355.0, -0x1.f9bd0307d1de3p-16},
      {"sin", sin, 1e22, -0x1.b453ab76bf397p-1},
      {"sin", sin, 1e300, -0x1.a2c16b010e385p-1},
      {"sin", sin, -1.7976931348623157e308, -0x1.452fc98b34e97p-8},
      {"sin", sin, kInf, kNaN},
      {"sin", sin, kNaN, kNaN},
      {"cos", cos, 0.5, 0x1.c1528065b7d5p-1},
      {"cos", cos, -2.5, -0x1.9a2f7ef858b7dp-1},
      {"cos", cos, 1e-300, 0x1p+0},
      {"cos", cos, -1.0, 0x1.14a280fb5068cp-1},
      {"cos", cos, 1.5707963267948966, 0x1.1a62633145c07p-54},
      {"cos", cos, 1e22, 0x1.0be2cef01c8f4p-1},
      {"cos", cos, 1e300, -0x1.2699022adc4c1p-1},
      {"cos", cos, -kInf, kNaN},
      {"tan", tan, 0.5, 0x1.17b4f5bf3474ap-1},
      {"tan", tan, -2.5, 0x1.7e79b4e00bb15p-1},
      {"tan", tan, 1e-300, 0x1.56e1fc2f8f359p-997},
      // The doubles on either side of pi/2, -pi/2 and 3pi/2.
      {"tan", tan, 1.5707963267948966, 0x1.d02967c31cdb5p+53},
      {"tan", tan, 1.5707963267948968, -0x1.617a15494767ap+52},
      {"tan", tan, -1.5707963267948966, -0x1.d02967c31cdb5p+53},
      {"tan", tan, 4.71238898038469, 0x1.3570efd768923p+52},
      {"tan", tan, 1e22, -0x1.a0f79c1b6b257p+0},
      {"tan", tan, 1e300, 0x1.6be411f37ac77p+0},
      {"tan", tan, kInf, kNaN},
      {"asin", asin, 0.5, 0x1.0c152382d7366p-1},
      {"asin", asin, -1.0, -0x1.921fb54442d18p+0},
      {"asin", asin, 1e-300, 0x1.56e1fc2f8f359p-997},
      {"asin", asin, 0.9999999999999999, 0x1.921fb50442d18p+0},
      {"asin", asin, 1.0000001, kNaN},
      {"exp", exp, 0.5, 0x1.a61298e1e069cp+0},
      {"exp", exp, -2.5, 0x1.50385c094f425p-4},
      {"exp", exp, 1e-300, 0x1p+0},
      {"exp", exp, 30.0, 0x1.370470aec28edp+43},
      {"exp", exp, 709.78, 0x1.fe9ce5c4c52b4p+1023},
      {"exp", exp, 710.0, kInf},
      {"exp", exp, -708.5, 0x0.e6cf6d08897acp-1022},  // below the normal range
      {"exp", exp, -745.1, 0x0.0000000000001p-1022},  // the smallest double
      {"exp", exp, -746.0, 0.0},
      {"exp", exp, -kInf, 0.0},
      {"log", log, 0.5, -0x1.62e42fefa39efp-1},
      {"log", log, 2.5, 0x1.d5240f0e0e078p-1},
      {"log", log, 0.1, -0x1.26bb1bbb55515p+1},
      {"log", log, 1.0000000000000002, 0x1.fffffffffffffp-53},
      {"log", log, 5e-324, -0x1.74385446d71c3p+9},
      {"log", log, 1e300, 0x1.5963447f87fb5p+9},
      {"log", log, 0.0, -kInf},
      {"log", log, -1.0, kNaN},
      {"log", log, kInf, kInf},
      // Where glibc 2.36 gives the neighbouring double.
      {"sin", sin, 0x1.1648567004ffcp+1, 0x1.a59e98562b63dp-1},
      {"cos", cos, -0x1.450d7788e1b54p+2, 0x1.6f0182eaea805p-2},
      {"tan", tan, -0x1.e73a5883cec0ep+2, -0x1.045903d2916e5p+2},
      {"asin", asin, -0x1.76e90a81125e4p-1, -0x1.a4aabb0f81bacp-1},
      {"exp", exp, 0x1.72c1284942fdap+2, 0x1.48022a34e3794p+8},
      {"log", log, 0x1.6eed34bbaca3p+2, 0x1.bf0c1f0d07d32p+0},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(SameBits(c.fn(c.x), c.expected)) << c.name << "(" << c.x << ")";
}

TEST(DeterministicMath, TwoArgumentFunctionsGiveTheirRecordedBits) {
  struct Case {
    const char* name;
    double (*fn)(double, double);
    double x, y, expected;
  };
  double (*const pow)(double, double) = dmath::sleef::pow;
  double (*const atan2)(double, double) = dmath::sleef::atan2;
  double (*const hypot)(double, double) = dmath::sleef::hypot;
  const Case cases[] = {
      {"pow", pow, 2.0, 0.5, 0x1.6a09e667f3bcdp+0},
      {"pow", pow, 0.1, 3.7, 0x1.a26fd472780c3p-13},
      {"pow", pow, 1e-5, -2.3, 0x1.2682931c03595p+38},
      {"pow", pow, 10.0, 308.2, 0x1.c3647f1d600b6p+1023},
      {"pow", pow, 2.5, -1074.5, 0.0},
      {"pow", pow, 1.0000001, 1e9, 0x1.349445c228792p+144},
      {"pow", pow, 7.3, 1e-300, 0x1p+0},
      {"pow", pow, 1e300, 0.5, 0x1.38d352e5096afp+498},
      // Negative bases: integer exponents keep their sign, others give not a number.
      {"pow", pow, -2.0, 3.0, -0x1p+3},
      {"pow", pow, -0.5, -7.0, -0x1p+7},
      {"pow", pow, -2.0, 0.5, kNaN},
      {"pow", pow, 0.0, -1.0, kInf},
      {"pow", pow, -0.0, -3.0, -kInf},
      {"pow", pow, 1.0, kNaN, 1.0},
      {"pow", pow, kNaN, 0.0, 1.0},
      {"atan2", atan2, 1.0, 1.0, 0x1.921fb54442d18p-1},
      {"atan2", atan2, -3.0, -4.0, -0x1.3fc176b7a856p+1},
      {"atan2", atan2, 0.5, -2.5, 0x1.78db734b4bab8p+1},
      {"atan2", atan2, 0.0, -0.0, 0x1.921fb54442d18p+1},
      {"atan2", atan2, -0.0, -1.0, -0x1.921fb54442d18p+1},
      {"atan2", atan2, 1e-300, 1e300, 0.0},
      {"atan2", atan2, 1e300, 1e-300, 0x1.921fb54442d18p+0},
      {"atan2", atan2, kInf, kInf, 0x1.921fb54442d18p-1},
      {"hypot", hypot, 3.0, 4.0, 0x1.4p+2},
      {"hypot", hypot, -2.7, 0.3, 0x1.5bba0edd25cf8p+1},
      {"hypot", hypot, 1e300, 1e300, 0x1.0e4d50f99b211p+997},
      {"hypot", hypot, 1e-320, 3e-320, 0x0.00000000019p-1022},
      {"hypot", hypot, kInf, kNaN, kInf},
      // Where glibc 2.36 gives the neighbouring double.
      {"pow", pow, 0x1.659e0e03e3178p+0, 0x1.5a3121988eadp+0, 0x1.9250ca5fcdc7dp+0},
      {"atan2", atan2, 0x1.9c09b9783fab8p+1, 0x1.a5f9cdf1a3ep-2, 0x1.718782e7acec3p+0},
      {"hypot", hypot, -0x1.6bdb9a9cd97cp+0, 0x1.1a160de77e012p+2, 0x1.2863e1abffd23p+2},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(SameBits(c.fn(c.x, c.y), c.expected))
        << c.name << "(" << c.x << ", " << c.y << ")";
}

// The formulas' pow takes x itself for pow(x, 1) from 0 to below 2^1023, without the call:
// those are the function's own bits over every binade, subnormals included, and the edges
// where it calls the function again (the top binade, the infinities, NaN, negative x).
TEST(DeterministicMath, PowerOfOneIsTheFunctionsOwnOverEveryBinade) {
  std::vector<double> xs = {0.0, -0.0, kInf, -kInf, kNaN, std::numeric_limits<double>::max(),
                            0x1p1023, std::nextafter(0x1p1023, 0.0), -1.0, -0x1p-1074};
  std::mt19937_64 rng(7);
  for (int e = -1074; e <= 1023; ++e) {
    for (int k = 0; k < 16; ++k) {
      const double m = 1.0 + static_cast<double>(rng() >> 11) * 0x1p-53;
      xs.push_back(std::ldexp(k == 0 ? 1.0 : m, e));
    }
  }
  for (const double x : xs)
    EXPECT_TRUE(SameBits(dmath::pow(x, 1.0), dmath::sleef::pow(x, 1.0))) << "x " << x;
}

// The float overloads compute in single precision (pow(1.7f, 8.3f) is not the double result
// rounded to float).
TEST(DeterministicMath, FloatFunctionsGiveTheirRecordedBits) {
  struct Case1 {
    const char* name;
    float (*fn)(float);
    float x, expected;
  };
  float (*const sin)(float) = dmath::sleef::sin;
  float (*const cos)(float) = dmath::sleef::cos;
  float (*const asin)(float) = dmath::sleef::asin;
  float (*const log)(float) = dmath::sleef::log;
  const Case1 cases1[] = {
      {"sin", sin, 0.5f, 0x1.eaee88p-2f},
      {"sin", sin, 1e10f, -0x1.f334c8p-2f},
      {"sin", sin, -3.0e-30f, -0x1.e6c72p-99f},
      {"cos", cos, 100.0f, 0x1.b981dcp-1f},
      {"cos", cos, 1.5707964f, -0x1.777a5cp-25f},
      {"asin", asin, 0.75f, 0x1.b23532p-1f},
      {"asin", asin, -1e-20f, -0x1.79ca1p-67f},
      {"log", log, 0.75f, -0x1.269622p-2f},
      {"log", log, 1e-40f, -0x1.7069e4p+6f},  // below the normal range
      {"log", log, 3.4e38f, 0x1.62e356p+6f},
      {"log", log, 0.0f, -kInfF},
      {"log", log, -1.0f, kNaNF},
      // Where glibc 2.36 gives the neighbouring float.
      {"sin", sin, -0x1.38b82ep+3f, 0x1.5ceb34p-2f},
      {"cos", cos, 0x1.62d17p+1f, -0x1.dd6e18p-1f},
      {"asin", asin, 0x1.289a86p-1f, 0x1.3c5a0ap-1f},
      {"log", log, 0x1.040706p+0f, 0x1.ff7faap-7f},
  };
  for (const Case1& c : cases1)
    EXPECT_TRUE(SameBits(c.fn(c.x), c.expected)) << c.name << "(" << c.x << "f)";

  struct Case2 {
    const char* name;
    float (*fn)(float, float);
    float x, y, expected;
  };
  float (*const atan2)(float, float) = dmath::sleef::atan2;
  float (*const pow)(float, float) = dmath::sleef::pow;
  const Case2 cases2[] = {
      {"atan2", atan2, 1.0f, -1.0f, 0x1.2d97c8p+1f},
      {"atan2", atan2, -1e-30f, 3.0f, -0x1.b0b1p-102f},
      {"pow", pow, 1.7f, 8.3f, 0x1.472df8p+6f},
      {"pow", pow, 0.3f, -40.0f, 0x1.64b6ap+69f},
      {"pow", pow, 4.0f, 7.5f, 0x1p+15f},
      {"pow", pow, -4.0f, 7.5f, kNaNF},
      // Where glibc 2.36 gives the neighbouring float.
      {"atan2", atan2, -0x1.06bffep+3f, 0x1.1fa2cep-1f, -0x1.80a2bep+0f},
      {"pow", pow, 0x1.0a5014p-1f, 0x1.fb10eep+1f, 0x1.33761ep-4f},
  };
  for (const Case2& c : cases2)
    EXPECT_TRUE(SameBits(c.fn(c.x, c.y), c.expected))
        << c.name << "(" << c.x << "f, " << c.y << "f)";
}

// Formula 136 skips steps by bounding its sines and cosines by 1; near every peak, where a
// result within an ulp of the true value could round past 1, they must stay within [-1, 1].
TEST(DeterministicMath, SineAndCosineNeverLeaveTheUnitRange) {
  const double halfPi = 1.5707963267948966;
  for (int k = -20000; k <= 20000; ++k) {
    double x = k * halfPi;
    for (int step = 0; step < 8; ++step) x = std::nextafter(x, -kInf);
    for (int step = 0; step < 17; ++step, x = std::nextafter(x, kInf)) {
      const double s = dmath::sleef::sin(x), c = dmath::sleef::cos(x);
      ASSERT_TRUE(s >= -1.0 && s <= 1.0) << std::hexfloat << "sin(" << x << ") = " << s;
      ASSERT_TRUE(c >= -1.0 && c <= 1.0) << std::hexfloat << "cos(" << x << ") = " << c;
    }
  }
  // Huge arguments, whose reduction is the hard part.
  for (double x = 1e10; x < 1e300; x *= 1.37) {
    ASSERT_TRUE(std::fabs(dmath::sleef::sin(x)) <= 1.0) << x;
    ASSERT_TRUE(std::fabs(dmath::sleef::cos(x)) <= 1.0) << x;
  }
}
