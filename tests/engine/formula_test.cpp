// The formula library: the complex operations, the formulas' generator, the number table,
// the escape tests and their NaN rules, the special formulas and the colour range of every
// formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "numbers/complex.h"
#include "numbers/deterministic_math.h"
#include "numbers/formula_random.h"
#include "engine/fractal.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kRootY = std::sin(2.0943951023933334);

struct Mods {
  double m1, m2, m3, m4;
};

void UseFormula(Fractal& f, int formula, Mods m, int iterations = 64, double bailout = 100.0,
           int colours = 256, int seed = 0) {
  f.formula = FormulaByNumber(formula);
  f.iterations = iterations;
  f.bailout = bailout;
  f.colourCount = colours;
  f.colourCountReal = colours;
  f.colourScale = static_cast<double>(colours) / iterations;
  f.modifier1 = m.m1;
  f.modifier2 = m.m2;
  f.modifier3 = m.m3;
  f.modifier4 = m.m4;
  f.randomSeed = seed;
  f.overlayPixels = nullptr;
}

// A square grid over [-2.5, 2.5]², which includes the origin and both axes.
std::vector<std::pair<double, double>> Grid(int side = 21) {
  std::vector<std::pair<double, double>> points;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      points.push_back({-2.5 + 5.0 * c / (side - 1), -2.5 + 5.0 * r / (side - 1)});
  return points;
}

std::vector<int> Picture(const Fractal& f, const std::vector<std::pair<double, double>>& grid) {
  std::vector<int> out;
  for (const auto& [x, y] : grid) out.push_back(f.formula(f, x, y));
  return out;
}

void ExpectComplex(Complex got, double re, double im, const char* what) {
  if (std::isnan(re)) {
    EXPECT_TRUE(std::isnan(got.re)) << what;
  } else if (std::isinf(re)) {
    EXPECT_EQ(got.re, re) << what;
  } else {
    EXPECT_NEAR(got.re, re, 1e-12 * std::max(1.0, std::fabs(re))) << what;
  }
  if (std::isnan(im)) {
    EXPECT_TRUE(std::isnan(got.im)) << what;
  } else {
    EXPECT_NEAR(got.im, im, 1e-12 * std::max(1.0, std::fabs(im))) << what;
  }
}

}  // namespace

// ---- Complex operations ------------------------------------------------------------------

TEST(Complex, OperationsFollowTheirDefinitions) {
  const double nan = std::nan("");
  const double pi = std::acos(-1.0);
  struct Case {
    const char* what;
    Complex got;
    double re, im;
  } cases[] = {
      {"product", Complex{1, 2} * Complex{3, 4}, -5, 10},
      {"quotient", Complex{1, 2} / Complex{3, 4}, 11.0 / 25, 2.0 / 25},
      // No scaling: the divisor's squared norm overflows and the quotient collapses to 0.
      {"unscaled quotient", Complex{1, 1} / Complex{1e200, 1e200}, 0, 0},
      {"quotient by complex 0", Complex{1, 0} / Complex{0, 0}, nan, nan},
      {"real quotient", Complex{3, -6} / 1.5, 2, -4},
      {"real quotient by 0", Complex{1, 0} / 0.0, nan, nan},
      {"real shift", Complex{1, 2} + 3.0, 4, 2},
      {"real scale", Complex{1, 2} * 3.0, 3, 6},
      {"log of 0", log(Complex{0, 0}), -kInf, 0},
      {"log", log(Complex{0, std::exp(1.0)}), 1, pi / 2},
      {"exp", exp(Complex{std::log(2.0), pi / 2}), 0, 2},
      {"sin", sin(Complex{pi / 2, 1}), std::cosh(1.0), 0},
      {"cos", cos(Complex{0, 1}), std::cosh(1.0), 0},
      {"tan", tan(Complex{pi / 4, 0}), 1, 0},
      {"real power", pow(Complex{0, 2}, 2.0), -4, 0},
      {"real power of 0", pow(Complex{0, 0}, 2.0), 0, 0},
      {"complex power", pow(Complex{std::exp(1.0), 0}, Complex{0, pi}), -1, 0},
      {"complex power, integer exponent", pow(Complex{1, 1}, Complex{2, 0}), 0, 2},
  };
  for (const Case& c : cases) ExpectComplex(c.got, c.re, c.im, c.what);
}

TEST(Complex, AbsIsOverflowSafeAndZeroAtZero) {
  EXPECT_EQ(abs(Complex{0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(abs(Complex{3, -4}), 5.0);
  EXPECT_DOUBLE_EQ(abs(Complex{-4, 3}), 5.0);
  // The squared norm overflows; the modulus does not.
  EXPECT_DOUBLE_EQ(abs(Complex{1e300, 1e300}), 1e300 * std::sqrt(2.0));
  EXPECT_EQ(norm(Complex{1e300, 0}), kInf);
  EXPECT_DOUBLE_EQ(arg(Complex{-1, 0}), std::acos(-1.0));
}

// ---- The formulas' generator ----------------------------------------------------------------

TEST(FormulaRandom, FollowsItsLinearCongruentialSequence) {
  struct Case {
    int seed;
    int draws[5];
  } cases[] = {
      {0, {38, 7719, 21238, 2437, 8855}},
      {1, {41, 18467, 6334, 26500, 19169}},
      {-1, {35, 29739, 3374, 11141, 31308}},
      {123456789, {13259, 26974, 13551, 30354, 18709}},
  };
  for (const Case& c : cases) {
    FormulaRandom a(c.seed), b(c.seed);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(a.Draw(), c.draws[k]) << "seed " << c.seed << " draw " << k;
      EXPECT_EQ(b.Next(), c.draws[k] / 32767.0);
    }
  }
}

// ---- The number table -----------------------------------------------------------------------

TEST(FormulaTable, HasSeventySevenAscendingNumbers) {
  const std::vector<int>& numbers = FormulaNumbers();
  ASSERT_EQ(numbers.size(), 77u);
  for (size_t k = 0; k < numbers.size(); ++k) {
    EXPECT_TRUE(IsFormulaNumber(numbers[k])) << numbers[k];
    EXPECT_NE(FormulaByNumber(numbers[k]), nullptr) << numbers[k];
    if (k > 0) {
      EXPECT_LT(numbers[k - 1], numbers[k]);
    }
  }
  EXPECT_EQ(numbers.front(), 1);
  EXPECT_EQ(numbers.back(), 999);
}

TEST(FormulaTable, UnknownNumbersSelectFormulaOne) {
  for (int number : {0, 26, 99, 139, 199, 206, 301, 405, 500, 998, 1000, -1, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(IsFormulaNumber(number)) << number;
    EXPECT_EQ(FormulaByNumber(number), FormulaByNumber(1)) << number;
    EXPECT_FALSE(IsRandomFormula(number)) << number;
  }
}

TEST(FormulaTable, DistinctNumbersHaveDistinctFunctionsExceptTheAlias) {
  // 76 functions for 77 numbers: only 999 repeats 138.
  const std::vector<int>& numbers = FormulaNumbers();
  for (size_t a = 0; a < numbers.size(); ++a)
    for (size_t b = a + 1; b < numbers.size(); ++b) {
      const bool alias = numbers[a] == 138 && numbers[b] == 999;
      EXPECT_EQ(FormulaByNumber(numbers[a]) == FormulaByNumber(numbers[b]), alias)
          << numbers[a] << " and " << numbers[b];
    }
}

TEST(FormulaTable, RandomFormulasAreExactlyTheSeededOnes) {
  const std::vector<int> random = {100, 101, 102, 103, 104, 105, 117, 119, 120, 123,
                                   200, 201, 202, 203, 204, 205};
  for (int number : FormulaNumbers()) {
    const bool expected = std::find(random.begin(), random.end(), number) != random.end();
    EXPECT_EQ(IsRandomFormula(number), expected) << number;
  }
}

// ---- Escape tests ---------------------------------------------------------------------------

// Points whose first test value is known exactly, with the bailout set to it or beside it: a
// test kind that is off by one comparison shows here.
TEST(Formulas, EscapeTestKindsAtTheBoundary) {
  struct Case {
    const char* kind;
    int formula;
    Mods m;
    double x, y, bailout;
    bool escapesAtZero;  // otherwise the point never escapes
  } cases[] = {
      // 1 with M1 = M2 = 0 from (0, 0): the test value stays cx² + cy² = 25.
      {"A at B", 1, {0, 0, 0, 0}, 3, 4, 25, true},
      {"A below", 1, {0, 0, 0, 0}, 3, 4, 25.5, false},
      // 14 with q = 1 and M3 = 0 leaves the point where it is: test 25.
      {"B at B", 14, {1, 0, 0, 0}, 3, 4, 25, true},
      {"B below", 14, {1, 0, 0, 0}, 3, 4, 25.5, false},
      // 8 from (1, 0) with M1 = M2 = 0 stays at (1, 0): test 1.
      {"C at B", 8, {0, 0, 0, 0}, 1, 0, 1, false},
      {"C below B", 8, {0, 0, 0, 0}, 1, 0, 0.5, true},
      // 20 from (1, 0) with M1 = M2 = 0 stays at (1, 0): test 1.
      {"D at B", 20, {0, 0, 0, 0}, 1, 0, 1, false},
      {"D above B", 20, {0, 0, 0, 0}, 1, 0, 1.5, true},
      // 22 with q = 0 maps everything to 0: test 0.
      {"E at B", 22, {0, 0, 0, 0}, 1, 1, 0, true},
  };
  for (const Case& c : cases) {
    Fractal f;
    UseFormula(f, c.formula, c.m, 64, c.bailout);
    EXPECT_EQ(f.formula(f, c.x, c.y), c.escapesAtZero ? 0 : 255) << c.kind;
  }
}

TEST(Formulas, OnlyKindALetsNotANumberEscape) {
  struct Case {
    const char* kind;
    int formula;
    double x, y;
    int expected;
  } cases[] = {
      {"A: 114, 0/0 at the origin", 114, 0, 0, 0},
      {"B: 13, division by a·b = 0", 13, 0, 1, 255},
      {"C: 8, 0/0 at the origin", 8, 0, 0, 255},
      {"D: 20, 0/0 at the origin", 20, 0, 0, 255},
      {"E: 12, division by a·b = 0", 12, 0, 1, 255},
  };
  for (const Case& c : cases) {
    Fractal f;
    UseFormula(f, c.formula, {1, 2, 0, 0});
    EXPECT_EQ(f.formula(f, c.x, c.y), c.expected) << c.kind;
  }
}

// ---- Known points -----------------------------------------------------------------------------

TEST(Formulas, KnownPoints) {
  struct Case {
    const char* what;
    int formula;
    Mods m;
    double x, y, bailout;
    int iterations;
    int expected;  // 256 colours
  } cases[] = {
      {"Mandelbrot origin never escapes", 1, {1, 2, 0, 0}, 0, 0, 100, 64, 255},
      {"Mandelbrot (2, 2) escapes at i = 1", 1, {1, 2, 0, 0}, 2, 2, 100, 64, 4},
      {"Mandelbrot (2, 2), 100 iterations", 1, {1, 2, 0, 0}, 2, 2, 100, 100, 2},
      {"Mandelbrot starts at (M3, M4)", 1, {1, 2, 10, 0}, 0, 0, 100, 64, 0},
      // With M4 huge the hybrid is the Mandelbrot set, but it tests the norm left by the
      // previous step, so (2, 2) escapes one iteration later than under formula 1.
      {"hybrid tests before it steps", 138, {0, 0, 0, 1e300}, 2, 2, 100, 64, 8},
      {"111's test value is 0 at i = 0", 111, {1, 1, 2, 0}, 5, 5, 1e-9, 64, 4},
      {"Newton at root 1", 118, {3, 1e-6, 0, 0}, 1, 0, 100, 64, 0},
      {"Newton at root 3", 118, {3, 1e-6, 0, 0}, -0.5, -kRootY, 100, 64, 0},
      {"Newton reaches a root", 118, {3, 1e-6, 0, 0}, 2, 0, 100, 64, 20},
      {"Newton never reaches a root", 118, {3, 0, 0, 0}, 2, 0, 100, 64, 252},
      // The first step divides by z² = 0; the NaN distance stops the next iteration.
      {"Newton stops on not a number", 118, {3, 1e-6, 0, 0}, 0, 0, 100, 64, 4},
  };
  for (const Case& c : cases) {
    Fractal f;
    UseFormula(f, c.formula, c.m, c.iterations, c.bailout);
    EXPECT_EQ(f.formula(f, c.x, c.y), c.expected) << c.what;
  }
}

TEST(Formulas, NewtonWithOneIterationIsZeroEverywhere) {
  Fractal f;
  UseFormula(f, 118, {3, 1e-3, 0, 0}, 1);
  for (const auto& [x, y] : Grid()) EXPECT_EQ(f.formula(f, x, y), 0) << x << ", " << y;
}

TEST(Formulas, HybridAliasDrawsTheSamePicture) {
  Fractal a, b;
  UseFormula(a, 138, {0.2, -0.3, 0.5, 4.0});
  UseFormula(b, 999, {0.2, -0.3, 0.5, 4.0});
  EXPECT_EQ(Picture(a, Grid()), Picture(b, Grid()));
}

// ---- Special rules ----------------------------------------------------------------------------

TEST(Formulas, TextDrivenShiftFollowsTheParityOfEachCharacter) {
  const double M1 = 0.15, M2 = -0.25, bailout = 100.0;
  const int iterations = 40;
  // Character codes above 127 count by their signed value, which has the same parity.
  for (const std::string& text : {std::string(), std::string("ab"), std::string("\x80\xff\x01"),
                                 std::string("Mirabo")}) {
    Fractal f;
    UseFormula(f, 131, {M1, M2, 0, 0}, iterations, bailout);
    f.record.customString1 = text;
    for (const auto& [cx, cy] : Grid()) {
      int expected = 255;
      double x = cx, y = cy;
      for (int i = 0; i < iterations; ++i) {
        double X = x * x - y * y + cx, Y = 2.0 * x * y + cy;
        const int k = text.empty() ? 0 : static_cast<signed char>(text[i % text.size()]);
        if (k % 2 == 0) {
          X += M1;
          Y += M2;
        }
        if (!(X * X + Y * Y < bailout)) {
          expected = static_cast<int>(i * f.colourScale);
          break;
        }
        x = X;
        y = Y;
      }
      EXPECT_EQ(f.formula(f, cx, cy), expected) << '"' << text << "\" at " << cx << ", " << cy;
    }
  }
}

// One iteration only: 0 when the parity rule took the branch that escapes, 255 otherwise.
// Conversions that overflow or meet NaN count as INT_MIN, which is even.
TEST(Formulas, ParityRulesTreatOverflowAsEven) {
  struct Case {
    const char* what;
    int formula;
    Mods m;
    double x, y, bailout;
    int expected;
  } cases[] = {
      // 132 from (1, 0) at c = (0, 3): X·Y = 3 is odd, the odd branch keeps the test at 10.
      {"132 odd", 132, {0, 0.1, 1, 1}, 0, 3, 100, 255},
      // X·Y = 1e18 overflows: even, divided by M2 = 1e6 the test is about 1e12.
      {"132 overflow", 132, {0, 1e6, 1, 1e6}, 0, 1e6, 1e13, 255},
      // X / Y = 1e6 / 0 is infinite: even, divided by M2.
      {"133 infinite", 133, {0, 1e3, 1, 1e3}, 0, 0, 1e7, 255},
      // X / Y = 0 / 0 is NaN: even, the point stays at 0; the odd branch would escape.
      {"133 not a number", 133, {10, 1, 0, 0}, 0, 0, 100, 255},
      // 23 at (1, 0): x / y is infinite: even, divided by 1.4; odd would give (100, 100).
      {"23 infinite", 23, {0, 1, 100, 0}, 1, 0, 100, 255},
      // 23 at (3, 1): x / y = 3 is odd.
      {"23 odd", 23, {0, 1, 100, 0}, 3, 1, 100, 0},
  };
  for (const Case& c : cases) {
    Fractal f;
    UseFormula(f, c.formula, c.m, 1, c.bailout);
    EXPECT_EQ(f.formula(f, c.x, c.y), c.expected) << c.what;
  }
}

// A negative M3 must not produce a negative index: the remainder is taken non-negative, so
// the pictures for M3 and −M3 mirror each other around 0.
TEST(Formulas, OrbitSumWithNegativeScaleStaysInRange) {
  Fractal plus, minus;
  UseFormula(plus, 21, {0.4, 0.3, 37.3, 1.5}, 64, 4.0, 16);
  UseFormula(minus, 21, {0.4, 0.3, -37.3, 1.5}, 64, 4.0, 16);
  int mirrored = 0;
  for (const auto& [x, y] : Grid(41)) {
    const int a = plus.formula(plus, x, y);
    const int b = minus.formula(minus, x, y);
    ASSERT_GE(b, 0) << x << ", " << y;
    ASSERT_LT(b, 16) << x << ", " << y;
    if (a != 15 && b != 15) {
      EXPECT_EQ((a + b) % 16, 0) << x << ", " << y;
      if (a != 0) ++mirrored;
    }
  }
  EXPECT_GT(mirrored, 0);  // the grid does reach the sum path
}

// ---- Random formulas ----------------------------------------------------------------------------

namespace {
Mods RandomMods(int formula) {
  // 201-203 draw their exponent around M3, so M3 must be a useful power there.
  if (formula >= 201 && formula <= 203) return {0.3, 0.2, 2.0, 0};
  if (formula == 123 || formula == 204) return {2.0, 0.1, 0.5, 0};
  if (formula == 205) return {2.0, -0.4, 0.3, 0.5};
  return {0.4, 0.3, 0.5, 0.2};
}
}  // namespace

TEST(Formulas, RandomFormulasDependOnlyOnTheSeed) {
  const auto grid = Grid(31);
  for (int number : FormulaNumbers()) {
    if (!IsRandomFormula(number)) continue;
    Fractal f;
    UseFormula(f, number, RandomMods(number), 64, 100.0, 256, 1234);
    const std::vector<int> first = Picture(f, grid);
    // The same points in reverse order: nothing carries over from one call to the next.
    std::vector<int> reversed;
    for (size_t k = grid.size(); k-- > 0;)
      reversed.push_back(f.formula(f, grid[k].first, grid[k].second));
    std::vector<int> again(reversed.rbegin(), reversed.rend());
    EXPECT_EQ(first, again) << number;

    f.randomSeed = 99;
    EXPECT_NE(Picture(f, grid), first) << number << " ignores its seed";
  }
}

TEST(Formulas, RandomPicturesDoNotDependOnTheThreads) {
  const auto grid = Grid(41);
  for (int number : {100, 120, 201, 205}) {
    Fractal f;
    UseFormula(f, number, RandomMods(number), 64, 100.0, 256, 7);
    const std::vector<int> serial = Picture(f, grid);
    constexpr int kThreads = 4;
    std::vector<int> parallel(grid.size());
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([&, t] {
        for (size_t k = t; k < grid.size(); k += kThreads)
          parallel[k] = f.formula(f, grid[k].first, grid[k].second);
      });
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(parallel, serial) << number;
  }
}

TEST(Formulas, FoldedPowerIgnoresTheSeedWithoutJitter) {
  Fractal f;
  UseFormula(f, 205, {2.0, -0.4, 0.3, 0.0}, 64, 100.0, 256, 1);
  const std::vector<int> one = Picture(f, Grid(31));
  f.randomSeed = 987654;
  EXPECT_EQ(Picture(f, Grid(31)), one);
}

// ---- Colour range ---------------------------------------------------------------------------------

// Every formula, for parameter sets from tame to hostile, only returns indices the palette and
// the gradient can show.
TEST(Formulas, EveryFormulaStaysInTheColourRange) {
  const Mods sets[] = {
      {1, 2, 0, 0},        {0, 0, 0, 0},       {-1.5, 0.5, -2, 3}, {0.3, -0.7, 1.1, -0.2},
      {2, 3, 4, 5},        {1, 1e-3, -37, 1},  {-4, -4, -4, -4},   {8, 0.5, 0.9, 1.2},
  };
  // Extremes overflow every intermediate; 402 is left out, its inner loop runs 10·M4 times.
  const Mods extremes[] = {{1e10, -1e10, 1e10, 1e10}, {1e300, 1e-300, -1e300, 0.1}};
  const auto grid = Grid(17);
  for (int colours : {256, 16}) {
    for (int number : FormulaNumbers()) {
      std::vector<Mods> all(std::begin(sets), std::end(sets));
      if (number != 402) all.insert(all.end(), std::begin(extremes), std::end(extremes));
      for (const Mods& m : all) {
        Fractal f;
        UseFormula(f, number, m, 50, 100.0, colours, 5);
        f.record.customString1 = "text";
        for (const auto& [x, y] : grid) {
          const int v = f.formula(f, x, y);
          ASSERT_TRUE(v >= 0 && v < colours)
              << "formula " << number << " gives " << v << " at " << x << ", " << y
              << " with M = " << m.m1 << ", " << m.m2 << ", " << m.m3 << ", " << m.m4;
        }
      }
    }
  }
}

// Formula 136 leaves out the sine and cosine calls of steps that must escape, also several
// steps ahead where they share one colour index; it must give every point the index the
// plain step gives, with one colour a step or several, also where the bounds do not hold (a
// NaN from a huge modifier, a bailout below zero) and where the first step's constant could
// differ.
TEST(Formulas, WaveStarSkipsOnlyStepsThatMustEscape) {
  auto plain = [](const Fractal& f, double cx, double cy) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    double x = 0.0, y = 0.0;
    for (int i = 0; i < f.iterations; ++i) {
      const double X = x - M1 * dmath::cos(y - dmath::cos(M3 * y)) + cx;
      const double Y = y - M2 * dmath::sin(X - dmath::sin(M4 * X)) + cy;
      if (X * X + Y * Y >= f.bailout) return static_cast<int>(i * f.colourScale);
      x = X;
      y = Y;
    }
    return f.colourCount - 1;
  };
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Mods m;
    double bailout, scale;  // the grid spans [-2.5, 2.5]² times scale
    bool someEscape;        // a check that the grid reaches the bailout at all
    int iterations = 64, colours = 256;  // fewer colours than steps: several steps an index
  } cases[] = {
      {"the intro's colours", {2.6, 1.6418, 0.6558, -0.6677}, 100, 2.4, true, 64, 19},
      {"the intro's colours at its middle", {0.1, 1.6418, 0.6558, -0.6677}, 100, 2.4, true, 64, 19},
      {"two colours in 1000 steps", {-1.2, 1.6418, 0.6558, -0.6677}, 100, 2.4, true, 1000, 2},
      {"three colours, turned heights", {-0.5, -1.1, 2, 0.3}, 30, 2, true, 200, 3},
      {"the intro's start", {2.6, 1.6418, 0.6558, -0.6677}, 100, 2.4, true},
      {"the intro's end", {-2.6, 1.6418, 0.6558, -0.6677}, 100, 2.4, true},
      {"small bailout", {0.844, 1.6418, 0.6558, -0.6677}, 4, 1, true},
      {"no waves", {0, 0, 0, 0}, 100, 3, true},
      {"negative heights", {-1.5, -2.5, -3, 4}, 9, 2, true},
      {"bailout at zero", {1, 1, 1, 1}, 0, 1, true},
      {"negative bailout", {1, 1, 1, 1}, -1, 1, true},
      {"huge bailout", {1, 1, 1, 1}, 1e200, 1, false},
      {"huge inner frequency", {1, 1, 1e300, 1}, 100, 1, true},
      {"infinite inner frequency", {1, 1, kInf, 1}, 100, 3, false},
      {"infinite height", {kInf, 1, 1, 1}, 100, 3, false},
      {"not a number", {1, kNaN, 1, 1}, 100, 3, false},
      {"huge points", {1, 1, 1, 1}, 100, 1e120, true},
  };
  for (const Case& c : cases) {
    Fractal f;
    UseFormula(f, 136, c.m, c.iterations, c.bailout, c.colours);
    int differing = 0, escaped = 0;
    for (auto [x, y] : Grid(41)) {
      x *= c.scale;
      y *= c.scale;
      const int expected = plain(f, x, y);
      if (f.formula(f, x, y) != expected) ++differing;
      if (expected != c.colours - 1) ++escaped;
    }
    EXPECT_EQ(differing, 0) << c.what;
    EXPECT_EQ(escaped > 0, c.someEscape) << c.what;
  }
}
