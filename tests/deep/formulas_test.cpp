// The deep paths of the quadratic formulas (deep/formulas.h): each formula's pictures
// at a preperiodic point on the boundary of its set (fixtures made once by
// tools/make_deep_formula_fixtures.cpp), against the formula's own double loop where doubles
// still resolve the view, against the MPFR brute force far below it, on any thread count;
// and which formulas may zoom below double's precision at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "deep_formula_brute_force.h"
#include "deep_pictures.h"
#include "deep/bla.h"
#include "deep/formulas.h"
#include "engine/deep_render.h"
#include "deep/stepwise.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "deep/plane_view.h"
#include "deep/reference_orbit.h"
#include "engine/row_evaluator.h"

namespace {
const std::string kFixtures =
    std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep_formulas/";

// Every picture of the given depth ("1e-30"), by formula.
std::vector<DeepPicture> Pictures(const std::string& depth) {
  return LoadPictures(kFixtures, "_" + depth + ".txt");
}

// The pictures far below double's precision, shallowest first (those of 1e-600 and 1e-2000
// below double's range, where offsets take a wide exponent).
std::vector<DeepPicture> FarPictures() {
  std::vector<DeepPicture> all;
  for (const char* depth : {"1e-30", "1e-100", "1e-120", "1e-600", "1e-2000"})
    for (DeepPicture& p : Pictures(depth)) all.push_back(std::move(p));
  return all;
}

size_t Variety(const std::vector<int>& v) { return std::set<int>(v.begin(), v.end()).size(); }

// One step of the formula in MPFR from (x, y) at the point (cx, cy).
void ExactStep(const Fractal& f, const deep_family::QuadraticDeep& deep, double x, double y,
               double cx, double cy, double dx, double dy, double dcx, double dcy, BigFloat& ox,
               BigFloat& oy) {
  const long bits = 400;
  ox = BigFloat(x, bits);
  oy = BigFloat(y, bits);
  mpfr_add_d(ox.get(), ox.get(), dx, MPFR_RNDN);
  mpfr_add_d(oy.get(), oy.get(), dy, MPFR_RNDN);
  BigFloat bx(cx, bits), by(cy, bits);
  mpfr_add_d(bx.get(), bx.get(), dcx, MPFR_RNDN);
  mpfr_add_d(by.get(), by.get(), dcy, MPFR_RNDN);
  ReferenceScratch scratch(bits);
  deep.ReferenceStep(DeepParamsOf(f), 0, ox, oy, bx, by, scratch);
}

// F(Z + z, C + dc) − F(Z, C) in doubles (the difference taken in MPFR).
void ExactOffset(const Fractal& f, const deep_family::QuadraticDeep& deep, double X, double Y,
                 double zx, double zy, double dcx, double dcy, double& ox, double& oy) {
  const double cx = 0.1, cy = -0.2;
  BigFloat ax, ay, bx, by;
  ExactStep(f, deep, X, Y, cx, cy, 0, 0, 0, 0, ax, ay);
  ExactStep(f, deep, X, Y, cx, cy, zx, zy, dcx, dcy, bx, by);
  mpfr_sub(bx.get(), bx.get(), ax.get(), MPFR_RNDN);
  mpfr_sub(by.get(), by.get(), ay.get(), MPFR_RNDN);
  ox = bx.ToDouble();
  oy = by.ToDouble();
}
}  // namespace

TEST(DeepFormulas, EveryFormulaWithADeepPathHasItsPictures) {
  for (const char* depth : {"1e-8", "1e-30", "1e-120"}) {
    std::set<int> pictured;
    for (const DeepPicture& p : Pictures(depth)) pictured.insert(p.formula);
    for (int n : deep_family::DeepFormulaNumbers()) {
      if (n != 1) {
        EXPECT_EQ(pictured.count(n), 1u) << "formula " << n << " at " << depth;
      }
    }
  }
}

// Where doubles still resolve the view the formula's own loop is the reference: the deep path,
// forced, must give its picture (this also checks the MPFR step the brute force is made of).
TEST(DeepFormulas, AgreeWithTheFormulasOwnLoopWhereDoublesStillWork) {
  for (const DeepPicture& p : Pictures("1e-8")) {
    SCOPED_TRACE("formula " + std::to_string(p.formula));
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_FALSE(DeepPathApplies(f));
    const std::vector<int> doubles = Render(f, 2);
    const std::vector<int> deep = DeepRows(f);
    // 119's orbits wander for a long time after its pixels part, and by 1e-8 its own loop
    // misses the escape count of a pixel in a hundred there (the deep path keeps the brute
    // force's), so its loop is a rougher check of the step.
    EXPECT_GE(Agreement(deep, doubles), p.formula == 119 ? 0.98 : 0.999);
    EXPECT_GE(Agreement(deep, AsIndices(p)), 0.995);
    EXPECT_GE(Variety(doubles), 4u) << "a flat picture checks nothing";
  }
}

TEST(DeepFormulas, MatchTheBruteForceFarBelowDoublePrecision) {
  for (const DeepPicture& p : FarPictures()) {
    SCOPED_TRACE(p.name);
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    const std::vector<int> exact = AsIndices(p);
    EXPECT_GE(Agreement(Render(f, 2), exact), 0.995);
    EXPECT_GE(Variety(exact), 4u) << "a flat picture checks nothing";
  }
}

// The pictures at 1e-100 (against the brute force above) are of Julia-type formulas, whose
// orbits start at the pixel's own point: 2, the same step at every iteration, and 200, whose
// draws change it at every iteration.
TEST(DeepFormulas, JuliaTypeFormulasAtOneInTenToTheHundred) {
  std::set<int> formulas;
  for (const DeepPicture& p : Pictures("1e-100")) {
    formulas.insert(p.formula);
    const DeepFormula* deep = BruteForceDeepByNumber(p.formula);
    ASSERT_NE(deep, nullptr) << p.name;
    EXPECT_TRUE(deep->StartsAtPoint()) << p.name;
  }
  EXPECT_EQ(formulas, (std::set<int>{2, 200}));
}

TEST(DeepFormulas, SamePictureOnOneTwoAndThreeThreads) {
  std::vector<DeepPicture> pictures = Pictures("1e-30");
  for (DeepPicture& p : Pictures("1e-2000")) pictures.push_back(std::move(p));
  for (const DeepPicture& p : pictures) {
    SCOPED_TRACE(p.name);
    Fractal f;
    ShowFormulaPicture(f, p);
    const std::vector<int> one = Render(f, 1);
    EXPECT_EQ(Render(f, 2), one);
    EXPECT_EQ(Render(f, 3), one);
  }
}

// Below double's range every member follows its offsets with a wide exponent. Forced where
// doubles still work, that path gives the double loop's picture: the same start (the pixel's
// own point for the Julia-type formulas), the same test at the same iteration (111), the same
// draws taken in the same order (120), and the same folds (112, 115).
TEST(DeepFormulas, WideOffsetsGiveTheDoublePictureAboveTheirLimit) {
  struct View {
    std::string fixture;
    const char* height;     // another depth at the fixture's centre, or its own
    int iterations;         // at that depth, or the fixture's own
    double least;           // the share of pixels that must be the same
  };
  std::vector<View> views;
  // Offsets of 1e-120 are plain doubles in the wide loop too: every pixel is the same.
  for (const DeepPicture& p : Pictures("1e-120")) views.push_back({p.name, nullptr, 0, 1.0});
  // At 1e-250 the wide loop scales its offsets, and leaves out what lies far below their
  // last bit (terms of second order while they are tiny).
  views.push_back({"f2_1e-600", "1e-250", 1000, 0.999});
  views.push_back({"f115_1e-600", "1e-250", 1000, 0.999});
  // 7 keeps its offsets wide below 2^-900 (1e-271) and hands them to doubles from there.
  views.push_back({"f7_3_1e-600", "1e-290", 11000, 0.999});
  // Formulas whose step changes with the iteration, scaled the same way on their own runs.
  views.push_back({"f121_1e-600", "1e-250", 1600, 0.999});
  views.push_back({"f100_1e-600", "1e-250", 0, 0.999});
  views.push_back({"f119_1e-600", "1e-250", 0, 0.999});
  for (const View& v : views) {
    SCOPED_TRACE(v.fixture + (v.height ? std::string(" at ") + v.height : std::string()));
    DeepPicture p = LoadPicture(kFixtures + v.fixture + ".txt");
    if (v.height) p.height = v.height;
    if (v.iterations) p.iterations = v.iterations;
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    const std::vector<int> doubles = Render(f, 2);
    f.deepOptions.forceWideOffsets = true;
    const std::vector<int> wide = Render(f, 2);
    f.deepOptions.forceWideOffsets = false;
    EXPECT_GE(Agreement(wide, doubles), v.least);
    EXPECT_GE(Variety(doubles), 4u) << "a flat picture checks nothing";
  }
}

// Every formula number: the ones with a deep path zoom as deep as the view goes (about
// 1e-4000, their offsets past 1e-300 with a wide exponent) unless DEEP_ZOOM=0; every other
// keeps double's limit (and its "End of precision" there).
TEST(DeepFormulas, OnlyFormulasWithADeepPathGoBelowDoublePrecision) {
  const std::vector<int>& deep = deep_family::DeepFormulaNumbers();
  for (int number : FormulaNumbers()) {
    SCOPED_TRACE("formula " + std::to_string(number));
    Fractal f;
    f.formula = FormulaByNumber(number);
    const bool expected = std::find(deep.begin(), deep.end(), number) != deep.end();
    EXPECT_EQ(DeepZoomAvailable(f), expected);
    if (expected) {
      EXPECT_LE(DeepestPixelLog2(f), PlaneView::kDeepestLog2);
    } else {
      EXPECT_GT(DeepestPixelLog2(f), -60);
    }
    f.deepZoom = 0;
    EXPECT_FALSE(DeepZoomAvailable(f));
    EXPECT_GT(DeepestPixelLog2(f), -60);
  }
  // The numbers are the table's own.
  for (int number : deep) EXPECT_TRUE(IsFormulaNumber(number)) << number;
}

// Skipping by linearised steps: at each formula's deep views the pictures with and without it
// are the same but for a few pixels, still those of the brute force, and the formulas that
// can skip do (111 and 120, whose tests belong to the pixel's own iteration, never do).
TEST(DeepFormulas, SkippingKeepsThePicturesAndSkipsWhereTheFormulaAllows) {
  for (const DeepPicture& p : FarPictures()) {
    SCOPED_TRACE(p.name);
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    f.deepBla = 0;
    const std::vector<int> every = Render(f, 2);
    f.deepBla = 1;
    const std::vector<int> skipping = Render(f, 2);
    EXPECT_GE(Agreement(skipping, every), 0.999);
    EXPECT_GE(Agreement(skipping, AsIndices(p)), 0.995);
    // The formulas whose step changes with the iteration (deep/stepwise.h) skip by a
    // table on each of their runs, with their offsets in doubles or below double's range.
    const deep_family::QuadraticDeep* quadratic = deep_family::QuadraticDeepByNumber(p.formula);
    const bool stepwise = deep_stepwise::StepwiseDeepByNumber(p.formula) != nullptr;
    // 7 skips by a table of its pair of points (deep/coupled.cpp).
    const bool skips =
        stepwise || p.formula == 7 || (quadratic != nullptr && quadratic->Skips());
    EXPECT_EQ(p.formula != 111 && p.formula != 120, skips);
    if (skips) {
      EXPECT_GT(Skipped(f), 0);
    } else {
      EXPECT_EQ(Skipped(f), 0);
    }
  }
}

TEST(DeepFormulas, SkippingPictureIsTheSameOnOneTwoAndThreeThreads) {
  const std::vector<DeepPicture> pictures = Pictures("1e-120");
  const auto p = std::find_if(pictures.begin(), pictures.end(),
                              [](const DeepPicture& q) { return q.formula == 115; });
  ASSERT_NE(p, pictures.end());
  Fractal f;
  ShowFormulaPicture(f, *p);
  f.deepBla = 1;
  const std::vector<int> one = Render(f, 1);
  EXPECT_EQ(Render(f, 2), one);
  EXPECT_EQ(Render(f, 3), one);
  EXPECT_GT(Skipped(f), 0);
}

// One step's linearisation against the formula's own step in MPFR: A and B are its
// derivatives, the remainder at the radius stays within the tolerance (so the radius stops
// short of a fold), and no point of the square the radius spans passes the formula's test
// (the cases put the reference point just inside the test's boundary or a hair off a fold).
TEST(DeepFormulas, LinearisedStepIsTheFormulasOwnWithinItsRadius) {
  struct Case {
    int formula;
    double m1, m2, m3, m4, bailout, X, Y;
    bool skippable;  // false: the radius must be 0
  };
  const Case cases[] = {
      {2, 0.05, 1.3, 0, 0, 4, -0.4, 0.7, true},
      {3, 0, 1, 0, 0, 4, std::sqrt(4.0 + 0.25 - 2e-12), 0.5, true},   // x² − y² just below 4
      {4, 0, 1, 0, 0, 100, 9.999999999999, 1.0, true},               // x² / y² just below 100
      {4, 0, 1, 0, 0, 100, 0.3, 0.0, false},                         // x² / y² has no bound
      {106, 1.2, 0.8, 0, 0, 4, 0.3, -0.9, true},
      {108, 0.1, 0.2, 1.7, 0, 4, -1.1, 0.4, true},
      {112, 2.0, 0.5, 1.5, 0, 4, 3e-17, -0.6, true},                 // a hair right of |x|
      {112, 2.0, 0.5, 1.5, 0, 4, -0.7, -2e-18, true},                // a hair below |y|
      {114, 1.0, 0.7, 2.0, 0, 100, 0.8, 0.6, true},
      {115, 1.0, 1.0, 2.0, 0, 4, -0.9, 5e-18, true},                 // a hair above a fold
      {115, 1.3, 0.6, 1.0, 0, 4, 0.0, 0.5, false},                   // on the fold
      {129, 1.0, 1.0, 1.0, 1.0, 4, 1.5, 2.5 - 2e-12, true},          // x + y just below 4
      {129, 1.0, 1.0, 1.0, 1.0, 4, 1.5, 2.6, false},                 // past the test
  };
  const double tolerance = kBlaTolerance;
  for (const Case& c : cases) {
    SCOPED_TRACE("formula " + std::to_string(c.formula) + " at " + std::to_string(c.X) + ", " +
                 std::to_string(c.Y));
    Fractal f;
    f.formula = FormulaByNumber(c.formula);
    f.modifier1 = c.m1;
    f.modifier2 = c.m2;
    f.modifier3 = c.m3;
    f.modifier4 = c.m4;
    f.bailout = c.bailout;
    const deep_family::QuadraticDeep& deep = *deep_family::QuadraticDeepByNumber(c.formula);
    StepLinearisation lin;
    ASSERT_TRUE(deep.LineariseStep(DeepParamsOf(f), 1, c.X, c.Y, 1e-20, tolerance, lin));
    if (!c.skippable) {
      EXPECT_EQ(lin.radius, 0.0);
      continue;
    }
    ASSERT_GT(lin.radius, 0.0);
    // Derivatives: differences of a step far smaller than the radius.
    const double h = lin.radius * 1e-3;
    const double probes[4][4] = {{h, 0, 0, 0}, {0, h, 0, 0}, {0, 0, h, 0}, {0, 0, 0, h}};
    const double expected[4][2] = {{lin.a[0], lin.a[2]}, {lin.a[1], lin.a[3]},
                                   {lin.b[0], lin.b[2]}, {lin.b[1], lin.b[3]}};
    for (int k = 0; k < 4; ++k) {
      double ox, oy;
      ExactOffset(f, deep, c.X, c.Y, probes[k][0], probes[k][1], probes[k][2], probes[k][3], ox,
                  oy);
      EXPECT_NEAR(ox / h, expected[k][0], 1e-6) << "derivative " << k;
      EXPECT_NEAR(oy / h, expected[k][1], 1e-6) << "derivative " << k;
    }
    // The remainder at the radius, in every direction.
    const double r = lin.radius * 0.999;
    for (int d = 0; d < 16; ++d) {
      const double zx = r * std::cos(d * M_PI / 8), zy = r * std::sin(d * M_PI / 8);
      double ox, oy;
      ExactOffset(f, deep, c.X, c.Y, zx, zy, 0, 0, ox, oy);
      const double lx = lin.a[0] * zx + lin.a[1] * zy, ly = lin.a[2] * zx + lin.a[3] * zy;
      EXPECT_LE(std::hypot(ox - lx, oy - ly), 1.01 * tolerance * std::hypot(lx, ly))
          << "direction " << d;
    }
    // The formula's own test nowhere in the square.
    FormulaRandom rng(0);
    for (int u = 0; u <= 8; ++u)
      for (int v = 0; v <= 8; ++v) {
        const double x = c.X + lin.radius * (u / 4.0 - 1), y = c.Y + lin.radius * (v / 4.0 - 1);
        EXPECT_FALSE(deep.EscapesAfter(DeepParamsOf(f), 0, x, y, rng)) << x << ", " << y;
      }
  }
  // Tests of the pixel's own iteration or draws: no linearisation.
  for (int number : {111, 120}) {
    Fractal f;
    f.formula = FormulaByNumber(number);
    StepLinearisation lin;
    EXPECT_FALSE(deep_family::QuadraticDeepByNumber(number)->LineariseStep(DeepParamsOf(f), 1, 0.3, 0.2, 1e-20,
                                                                           tolerance, lin));
  }
}
