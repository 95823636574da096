// Pictures below double's precision: the perturbation of formula 1 against the independent
// MPFR brute force (fixtures made by tools/make_deep_fixtures.cpp), against today's double
// loop where both work, across thread counts and instruction sets, and the kept reference.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "deep_brute_force.h"
#include "deep_pictures.h"
#include "deep/bla.h"
#include "deep/delta.h"
#include "deep/formula.h"
#include "deep/formula1.h"
#include "engine/deep_render.h"
#include "deep/wide.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "engine/row_evaluator.h"
#include "test_support.h"

namespace {
const std::string kFixtures = std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep/";

std::vector<DeepPicture> Fixtures() { return LoadPictures(kFixtures, ".txt"); }

// The power of ten of the picture's height (written 1eN).
int HeightExponent(const DeepPicture& p) {
  return std::stoi(p.height.substr(p.height.find('e') + 1));
}

}  // namespace

TEST(DeepRender, MatchesTheBruteForceAtEveryDepth) {
  const auto fixtures = Fixtures();
  ASSERT_GE(fixtures.size(), 8u);
  for (const int skipping : {1, 0}) {
    for (const DeepPicture& p : fixtures) {
      Fractal f;
      ShowPicture(f, p);
      f.deepBla = skipping;
      ASSERT_TRUE(DeepPathApplies(f)) << p.name;
      const std::vector<int> picture = Render(f, 2);
      EXPECT_GE(Agreement(picture, AsIndices(p)), 0.995) << p.name << " skipping " << skipping;
    }
  }
}

TEST(DeepRender, SamePictureOnOneTwoAndThreeThreads) {
  for (const DeepPicture& p : Fixtures()) {
    Fractal f;
    ShowPicture(f, p);
    const std::vector<int> one = Render(f, 1);
    EXPECT_EQ(Render(f, 2), one) << p.name;
    EXPECT_EQ(Render(f, 3), one) << p.name;
  }
  // Supersampled pixels too (their samples come through another path).
  DeepPicture p;
  ASSERT_TRUE(ParseFixture(ReadFile(kFixtures + "spiral_1e-20.txt"), p));
  Fractal f;
  ShowPicture(f, p);
  const std::vector<int> one = Render(f, 1, 3);
  EXPECT_EQ(Render(f, 2, 3), one);
  EXPECT_EQ(Render(f, 3, 3), one);
}

DeepPicture Minibrot200();

TEST(DeepRender, VectorLoopsGiveTheScalarLoopsIndices) {
  __builtin_cpu_init();
  auto views = Fixtures();
  DeepPicture minibrot = Minibrot200();  // orbits of 110,000 steps
  minibrot.width = 32;
  minibrot.rows = 18;
  views.push_back(minibrot);
  for (const DeepPicture& p : views) {
    if (HeightExponent(p) < -300) continue;  // offsets below double's range: no double loops
    Fractal f;
    ShowPicture(f, p);
    const DeepFormula* deep = DeepFormulaOf(f);
    ASSERT_NE(deep, nullptr);
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
    // Offsets of every pixel (a plain grid about the centre is all the loops see).
    const int n = p.width * p.rows;
    std::vector<double> dx(n), dy(n);
    const double w = f.view.Width().ToDouble(), h = f.view.Height().ToDouble();
    for (int k = 0; k < n; ++k) {
      dx[k] = (k % p.width) * (w / p.width) - w / 2;
      dy[k] = h / 2 - (k / p.width) * (h / p.rows);
    }
    std::vector<int> scalar(n);
    // The escaping pixels' test values too, bit for bit (-1 where a pixel never escapes).
    std::vector<double> scalarValues(2 * n, -1.0);
    const auto params = Formula1Offset::MakeParams<DoubleOps>(DeepParamsOf(f));
    for (int k = 0; k < n; ++k) {
      DeepEscapeValue value;
      const int i = FollowOffsetOrbit<DoubleOps, Formula1Offset>(
          *orbit, params, dx[k], dy[k], f.iterations, f.bailout, nullptr, nullptr, nullptr,
          &value);
      scalar[k] = i < 0 ? f.colourCount - 1 : static_cast<int>(i * f.colourScale);
      if (i >= 0) {
        scalarValues[2 * k] = value.last;
        scalarValues[2 * k + 1] = value.previous;
      }
    }
    using Kernel = void (*)(const DeepParams&, const ReferenceOrbit&, const double*,
                            const double*, int, int*, DeepEscapeValue*);
    const struct {
      const char* name;
      bool supported;
      Kernel kernel;
    } kernels[] = {{"AVX2", __builtin_cpu_supports("avx2") != 0, Formula1OffsetsAvx2},
                   {"AVX-512", __builtin_cpu_supports("avx512f") != 0, Formula1OffsetsAvx512}};
    for (const auto& kernel : kernels) {
      if (!kernel.supported) continue;
      std::vector<int> vector(n, -7);
      kernel.kernel(DeepParamsOf(f), *orbit, dx.data(), dy.data(), n, vector.data(), nullptr);
      EXPECT_EQ(vector, scalar) << p.name << " " << kernel.name;
      std::vector<DeepEscapeValue> values(n, DeepEscapeValue{-1.0, -1.0});
      std::fill(vector.begin(), vector.end(), -7);
      kernel.kernel(DeepParamsOf(f), *orbit, dx.data(), dy.data(), n, vector.data(),
                    values.data());
      EXPECT_EQ(vector, scalar) << p.name << " " << kernel.name << " with values";
      std::vector<double> vectorValues(2 * n);
      for (int k = 0; k < n; ++k) {
        vectorValues[2 * k] = values[k].last;
        vectorValues[2 * k + 1] = values[k].previous;
      }
      EXPECT_EQ(vectorValues, scalarValues) << p.name << " " << kernel.name;
    }
  }
}

TEST(DeepRender, AgreesWithTheDoubleLoopWhereTheDoubleLoopIsRight) {
  // Views of 1e-12 on the boundary are still above double's limit, so the engine's own
  // pictures are the double loop's. Orbits of a thousand steps and more carry its rounding
  // into some escape counts there; the deep path, followed exactly, must agree with the
  // brute force, and with the double loop on every pixel where that one is right.
  struct View {
    const char* re;
    const char* im;
    double m[4];
    int iterations;
  } views[] = {
      {"-0.72861754565272563", "0.167469137501845", {1, 2, 0, 0}, 2192},
      {"-0.027311609323771635", "0.64110367926998579", {1, 2, 0, 0}, 1701},
      // The skewed set: another square, another twist and a start off 0.
      {"0.13881820999033145", "0.49635173983614972", {1.1205, 2.4517, 0.2394, -0.5031}, 900},
  };
  for (const View& v : views) {
    DeepPicture p;
    p.name = v.re;
    p.centreRe = v.re;
    p.centreIm = v.im;
    p.height = "1e-12";
    p.iterations = v.iterations;
    std::copy(v.m, v.m + 4, p.modifiers);
    Fractal f;
    ShowPicture(f, p);
    ASSERT_FALSE(DeepPathApplies(f));
    const std::vector<int> doubles = Render(f, 2);
    const std::vector<int> deep = DeepRows(f);
    // The brute force (a few seconds a picture under the sanitizers, so not for all of it) at
    // every pixel where the two disagree, and at every fifth pixel.
    std::vector<char> asked(doubles.size(), 0);
    for (size_t i = 0; i < asked.size(); ++i) asked[i] = doubles[i] != deep[i] || i % 5 == 0;
    BruteForceEscapes(p, 2, &asked);
    const std::vector<int> exact = AsIndices(p);
    size_t disagreements = 0, deepRight = 0, sampled = 0, sampledRight = 0;
    for (size_t i = 0; i < exact.size(); ++i) {
      if (doubles[i] != deep[i]) {
        ++disagreements;
        deepRight += deep[i] == exact[i];
      }
      if (i % 5 == 0) {
        ++sampled;
        sampledRight += deep[i] == exact[i];
      }
    }
    EXPECT_GE(sampledRight, 0.999 * sampled) << v.re;
    EXPECT_GE(deepRight, 0.99 * disagreements) << v.re;
    EXPECT_GE(Agreement(deep, doubles), 0.85) << v.re;
    // Not a flat picture: the views lie on the boundary.
    std::vector<int> distinct = deep;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 50) << v.re;
  }
}

// A pixel's rebase test leaves the squares out where w is far beyond the offset: the decision
// is still theirs, |w|² < 4·|z|² as rounded, for offsets down to double's subnormals (whose
// squares round to 0 or to a few steps) and below double's range in the wide type, and for
// points that have left double's range.
TEST(DeepRender, RebaseTestGivesTheSquaresDecision) {
  const auto squares = [](double wx, double wy, double zx, double zy) {
    return wx * wx + wy * wy < kRebaseRatio2 * (zx * zx + zy * zy);
  };
  const double inf = HUGE_VAL, nan = std::nan("");
  struct Case {
    double wx, wy, zx, zy;
  } cases[] = {
      {3.0, 0.0, 1.0, 1.0},                  // |w|² 9 >= 8: no rebase
      {2.5, 0.0, 1.0, 1.0},                  // 6.25 < 8: rebase
      {0x1p-600, 0.0, 0x1p-603, 0x1p-603},   // w exactly 8 times z: the squares decide
      {0x1.000001p-600, 0.0, 0x1p-603, 0.0}, // just beyond: no rebase
      {0x1p-1070, 0x1p-1074, 0x1p-1074, 0.0},
      {0x1p-1071, 0.0, 0x1p-1074, 0x1p-1074},
      {-0x1p-530, 0x1p-531, 0x1p-531, -0x1p-531},
      {0x1p-540, -0x1p-560, 0.0, 0x1p-600},
      {0.0, 0.0, 0.0, 0.0},
      {inf, 0.0, 0x1p-700, 0.0},
      {nan, 1.0, 0x1p-700, 0.0},
      {1e300, 1e300, 0x1p-700, 0x1p-700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wx << " " << c.wy << " " << c.zx << " " << c.zy);
    EXPECT_EQ(Rebases<DoubleOps>(c.wx, c.wy, c.zx, c.zy), squares(c.wx, c.wy, c.zx, c.zy));
  }
  // Offsets from 2^-1074 to 2^-400 (both ways of the test), with w from a tenth of z to a
  // hundred times it: each decision the squares', and some of each kind among those the
  // squares are left out of.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1074, -400);
  int rebased = 0, kept = 0;
  for (int k = 0; k < 200000; ++k) {
    const int e = exponent(random);
    const double zx = std::ldexp(unit(random), e), zy = std::ldexp(unit(random), e - k % 4);
    const double r = std::pow(10.0, 3 * (unit(random) + 1) / 2 - 1);  // 0.1 to 100
    const double wx = r * zx * 4 * unit(random), wy = r * zy * 4 * unit(random);
    const bool expected = squares(wx, wy, zx, zy);
    ASSERT_EQ(Rebases<DoubleOps>(wx, wy, zx, zy), expected)
        << std::hexfloat << wx << " " << wy << " " << zx << " " << zy;
    (expected ? rebased : kept) += 1;
  }
  EXPECT_GT(rebased, 1000);
  EXPECT_GT(kept, 1000);
  // The same in the wide type, at offsets far below double's range.
  for (int k = 0; k < 20000; ++k) {
    const WideDouble zx = WideDouble::Normal(unit(random), -3000 - k % 7);
    const WideDouble zy = WideDouble::Normal(unit(random), -3000);
    const double r = 12 * (unit(random) + 1);
    const WideDouble wx = WideDouble::Of(r * unit(random)) * zx;
    const WideDouble wy = WideDouble::Of(r * unit(random)) * zy;
    const bool expected =
        wx * wx + wy * wy < WideDouble::Of(kRebaseRatio2) * (zx * zx + zy * zy);
    ASSERT_EQ(Rebases<WideOps>(wx, wy, zx, zy), expected) << k;
  }
}

// Offsets with a wide exponent, forced where doubles still work, give the doubles' picture:
// the same samples (the same operations on the view's extents) and the same orbits; down to
// pixels of 2^-1009, where offsets (about the pixel's size) still have their 53 bits and what
// underflows in their products lies some 2^-64 of a pixel below them.
TEST(DeepRender, WideOffsetsGiveTheDoubleOffsetsPictureAboveTheirLimit) {
  struct View {
    const char* fixture;
    const char* height;  // the fixture's centre, another depth
  } views[] = {
      {"spiral_1e-290.txt", "1e-250"},
      {"minibrot_1e-290.txt", "1e-250"},
      {"minibrot_1e-150.txt", nullptr},
      {"spiral_1e-20.txt", nullptr},
      // Pixels of 2^-1000 to 2^-1009, whose offsets doubles still hold.
      {"spiral_1e-290.txt", "3e-300"},
      {"spiral_1e-290.txt", "1e-301"},
      {"spiral_1e-290.txt", "1e-302"},
  };
  for (const View& v : views) {
    DeepPicture p;
    ASSERT_TRUE(ParseFixture(ReadFile(kFixtures + v.fixture), p));
    if (v.height) p.height = v.height;
    SCOPED_TRACE(testing::Message() << v.fixture << " at " << p.height);
    Fractal f;
    ShowPicture(f, p);
    const std::vector<int> doubles = Render(f, 2);
    // Drawn with double offsets: no table for wide ones was asked for.
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *DeepFormulaOf(f));
    EXPECT_EQ(orbit->wideBla, nullptr);
    f.deepOptions.forceWideOffsets = true;
    const std::vector<int> wide = Render(f, 2);
    EXPECT_NE(orbit->wideBla, nullptr);
    const std::vector<int> wideSupersampled = Render(f, 2, 2);
    f.deepOptions.forceWideOffsets = false;
    EXPECT_GE(Agreement(wide, doubles), 0.999);
    EXPECT_GE(Agreement(wideSupersampled, Render(f, 2, 2)), 0.999);
    std::vector<int> distinct = doubles;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 10);
  }
}

// Below double's range a pixel goes on in doubles once its offset is large: what it drops
// there (the point's own tiny offset, squares below double's range) never changes an index
// against following it in the wide type all the way.
TEST(DeepRender, DoublesTakeOverOnlyWhereTheWideTypeGivesTheSame) {
  int pictures = 0;
  for (const DeepPicture& p : Fixtures()) {
    if (HeightExponent(p) > -300) continue;  // only views below double's range
    ++pictures;
    SCOPED_TRACE(p.name);
    Fractal f;
    ShowPicture(f, p);
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *DeepFormulaOf(f));
    const int n = p.width * p.rows;
    // The pixels' offsets as the brute force places them (plain grid about the centre).
    const WideDouble h = ToWide(f.view.Height()), w = ToWide(f.view.Width());
    const WideDouble half = WideDouble::Of(0.5);
    std::vector<WideDouble> dx(n), dy(n);
    for (int k = 0; k < n; ++k) {
      dx[k] = WideDouble::Of(k % p.width) * w * WideDouble::Of(1.0 / p.width) - w * half;
      dy[k] = h * half - WideDouble::Of(k / p.width) * h * WideDouble::Of(1.0 / p.rows);
    }
    std::vector<int> mixed(n);
    deep_wide::EvaluateWideOffsets<Formula1Offset>(DeepParamsOf(f), *orbit, dx.data(), dy.data(), n,
                                                   mixed.data());
    const auto params = Formula1Offset::MakeParams<WideOps>(DeepParamsOf(f));
    // Every second pixel (the wide type alone is slow), the others as the mixed loop gives them.
    std::vector<int> wideOnly = mixed;
    for (int k = 0; k < n; k += 2) {
      const int i = FollowOffsetOrbit<WideOps, Formula1Offset>(*orbit, params, dx[k], dy[k],
                                                               f.iterations, f.bailout);
      wideOnly[k] = i < 0 ? f.colourCount - 1 : i;
    }
    EXPECT_GE(Agreement(mixed, wideOnly), 0.9995);
    EXPECT_GE(Agreement(wideOnly, AsIndices(p)), 0.995);
  }
  EXPECT_GE(pictures, 4);
}

TEST(DeepRender, TakesOverOnlyBelowThePrecisionLimitForAFormulaWithADeepPath) {
  const DeepPicture p = Fixtures().front();
  Fractal f;
  ShowPicture(f, p);
  EXPECT_TRUE(DeepPathApplies(f));
  f.deepZoom = 0;  // DEEP_ZOOM=0
  EXPECT_FALSE(DeepPathApplies(f));
  f.deepZoom = 1;
  f.formula = FormulaByNumber(6);  // exp and cos: no deep path
  EXPECT_FALSE(DeepPathApplies(f));
  f.formula = FormulaByNumber(1);
  const uint16_t pixel = 300;
  f.overlayPixels = &pixel;
  f.overlayWidth = f.overlayHeight = 1;
  f.record.hasImage = 1;
  EXPECT_FALSE(DeepPathApplies(f));  // an injected image needs the pixel's own orbit
  f.record.hasImage = 0;
  EXPECT_TRUE(DeepPathApplies(f));
  // The edges assigned directly are a double view again.
  f.x1 = -2.2;
  EXPECT_FALSE(DeepPathApplies(f));
  // A double view just above the limit stays with doubles, one just below goes deep.
  f.SetView(0.25, 0.0, 0.25 + 64 * 1.01e-16, 36 * 1.01e-16);
  EXPECT_FALSE(DeepPathApplies(f));
  f.SetView(0.25, 0.0, 0.25 + 64 * 0.99e-16, 36 * 0.99e-16);
  EXPECT_TRUE(DeepPathApplies(f));
}

TEST(DeepRender, KeepsTheReferenceWhileItServes) {
  const DeepPicture p = Fixtures().back();
  Fractal f;
  ShowPicture(f, p);
  const std::vector<int> first = Render(f, 2);
  EXPECT_EQ(f.referenceCache.Builds(), 1);
  EXPECT_EQ(Render(f, 2), first);
  EXPECT_EQ(f.referenceCache.Builds(), 1);
  // Zooming on the centre, in and out, and fewer iterations keep it.
  PlaneView v = f.view;
  v.MoveEdgesInwards(0.2, 0.2);
  f.SetPlaneView(v);
  Render(f, 2);
  v.MoveEdgesInwards(-0.4, -0.4);
  f.SetPlaneView(v);
  f.iterations -= 10;
  Render(f, 2);
  EXPECT_EQ(f.referenceCache.Builds(), 1);
  // More iterations continue it; a centre moved off the view and a changed modifier each
  // need a new one.
  f.iterations += 100;
  Render(f, 2);
  EXPECT_EQ(f.referenceCache.Builds(), 1);
  EXPECT_EQ(f.referenceCache.Extensions(), 1);
  v.ShiftCentre(0.6, 0.0);
  f.SetPlaneView(v);
  Render(f, 2);
  EXPECT_EQ(f.referenceCache.Builds(), 2);
  f.modifier2 = 2.0000001;
  Render(f, 2);
  EXPECT_EQ(f.referenceCache.Builds(), 3);
}

// The minibrot of make_deep_fixtures --locate minibrot -200 in a view of 2e-201, whose
// inside (a tenth of the pixels) takes every one of 110,000 iterations.
DeepPicture Minibrot200() {
  DeepPicture p;
  p.name = "minibrot_1e-200";
  p.centreRe =
      "-2.2815549365396181921457201409912600673739835117450803237959798108441566303601306675742"
      "1042711970437235520661164005498092107597983881292432091635591722591472128491767395433192"
      "5126667044688846689951750445570425362016166947763240e-01";
  p.centreIm =
      "1.11514250803993735974576463631501406818877809046795460362746803348104090929463551685725"
      "7200687476522862853429183935628319044336395665296493946861405958955722749635503096670549"
      "813388655745828294927358292730808013464678540884023e+00";
  p.height = "2e-201";
  p.iterations = 110000;
  return p;
}

namespace {

// The iterations the pixels of the last pictures skipped.
struct BlaView {
  DeepPicture picture;
  double shift;  // the centre moved by this fraction of the width (off the reference's point)
};

std::vector<BlaView> BlaViews() {
  std::vector<BlaView> views;
  for (const DeepPicture& p : Fixtures()) views.push_back({p, 0.0});
  views.push_back({Minibrot200(), 0.0});
  // Centred beside the 1e-20 minibrot: the reference escapes while the minibrot's pixels
  // go on past the end of its run.
  DeepPicture beside;
  EXPECT_TRUE(ParseFixture(ReadFile(kFixtures + "minibrot_1e-20.txt"), beside));
  beside.name += " beside";
  views.push_back({beside, 0.17});
  // The skewed set from a start point off 0 at 1e-12 (through the deep path all the same):
  // pixels rebase onto the second run, whose steps are not the first run's.
  DeepPicture skewed;
  skewed.name = "skewed";
  skewed.centreRe = "0.13881820999033145";
  skewed.centreIm = "0.49635173983614972";
  skewed.height = "1e-12";
  skewed.iterations = 900;
  const double m[4] = {1.1205, 2.4517, 0.2394, -0.5031};
  std::copy(m, m + 4, skewed.modifiers);
  views.push_back({skewed, 0.0});
  for (double shift : {0.3, 0.45}) {
    skewed.name = "skewed beside " + std::to_string(shift);
    views.push_back({skewed, shift});
  }
  return views;
}

// The view's picture, its centre moved by the view's shift.
void ShowBlaView(Fractal& f, const BlaView& v) {
  ShowPicture(f, v.picture);
  if (v.shift != 0) {
    PlaneView view = f.view;
    view.ShiftCentre(v.shift, 0.0);
    f.SetPlaneView(view);
  }
}
}  // namespace

TEST(DeepBla, SkippingKeepsThePictures) {
  for (const BlaView& v : BlaViews()) {
    const DeepPicture& p = v.picture;
    Fractal f;
    ShowBlaView(f, v);
    f.deepBla = 1;
    const std::vector<int> skipping = DeepRows(f);
    const long long skipped = Skipped(f);
    f.deepBla = 0;
    const std::vector<int> stepping = DeepRows(f);
    EXPECT_GE(Agreement(skipping, stepping), 0.999) << p.name;
    EXPECT_GT(skipped, 0) << p.name;
    // Not a flat picture: escapes of many counts, and pixels that never escape.
    std::vector<int> distinct = stepping;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 20) << p.name;
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *DeepFormulaOf(f));
    if (v.shift != 0) {
      // The reference escaped, and pixels went on past its run's end.
      EXPECT_LT(orbit->startLength, p.iterations) << p.name;
      EXPECT_NE(std::count(stepping.begin(), stepping.end(), p.iterations - 1), 0) << p.name;
    }
    if (p.modifiers[2] != 0) {
      EXPECT_NE(orbit->rebaseStart, 0);
    }
  }
}

// Below double's range the composed steps' coefficients and radii leave double's range too:
// in the wide type they still follow the exact steps.
TEST(DeepBla, WideComposedStepsFollowTheExactSteps) {
  using W = WideDouble;
  int pictures = 0;
  int64_t largest = W::kZeroExponent;
  for (const DeepPicture& p : Fixtures()) {
    if (HeightExponent(p) > -300) continue;
    ++pictures;
    SCOPED_TRACE(p.name);
    Fractal f;
    ShowPicture(f, p);
    const DeepFormula* deep = DeepFormulaOf(f);
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
    const W dcMax = ToWide(f.view.Height()) * W::Of(1.0 / 16);
    const auto table = BuildWideBlaTable(DeepParamsOf(f), *deep, *orbit, dcMax);
    ASSERT_NE(table, nullptr);
    const auto params = Formula1Offset::MakeParams<WideOps>(DeepParamsOf(f));
    // Offsets within the table's reach: one inside, and one of a pixel near the side of a
    // wide view, with a part beyond dcMax/sqrt(2). That pixel takes the table too.
    const double offsets[][2] = {{-0.56, 0.42}, {0.95, -0.25}};
    const DeepParams params0 = DeepParamsOf(f);
    long long sideSkipped = 0;
    deep_wide::FollowWide<Formula1Offset>(
        *orbit, params, Formula1Offset::MakeParams<DoubleOps>(params0),
        W::Of(offsets[1][0]) * dcMax, W::Of(offsets[1][1]) * dcMax, params0.iterations,
        params0.bailout, table.get(), &sideSkipped);
    EXPECT_GT(sideSkipped, 0);
    int checked = 0;
    for (const auto& offset : offsets) {
      const W dcx = W::Of(offset[0]) * dcMax, dcy = W::Of(offset[1]) * dcMax;
      for (int r = 0; r < table->runCount; ++r) {
        const WideBlaTable::Run& run = table->runs[r];
        for (int l = 1; l < run.levels; ++l) {
          for (int j = 0; j < run.count[l]; ++j) largest = std::max(largest, run.At(l, j).b[0].e);
          if (l > 10) continue;
          for (const int j : {0, run.count[l] / 2}) {
            const WideBlaTable::Step& s = run.At(l, j);
            if (!(s.r.m > 0)) continue;
            W zx = W::Of(0.9) * s.r, zy = W::Of(-0.95) * s.r;
            const W lx = (s.a[0] * zx + s.a[1] * zy) + (s.b[0] * dcx + s.b[1] * dcy);
            const W ly = (s.a[2] * zx + s.a[3] * zy) + (s.b[2] * dcx + s.b[3] * dcy);
            const int first = run.start + (j << l);
            for (int k = first; k < first + (1 << l); ++k) {
              W nx, ny;
              Formula1Offset::Apply<WideOps>(W::Of(orbit->re[k]), W::Of(orbit->im[k]), zx, zy, dcx,
                                             dcy, params, nx, ny);
              zx = nx;
              zy = ny;
            }
            // Both measured against the exact result's scale, brought to doubles.
            const int64_t scale = std::max(zx.e, zy.e);
            auto d = [&](const W& v) { return v.IsZero() ? 0.0 : W{v.m, v.e - scale}.ToDouble(); };
            const double error = std::hypot(d(lx - zx), d(ly - zy));
            const double size = std::hypot(d(zx), d(zy));
            EXPECT_LE(error, 4.0 * (1 << l) * table->tolerance * size)
                << "run " << r << " level " << l << " entry " << j;
            ++checked;
          }
        }
      }
    }
    EXPECT_GE(checked, 8);
  }
  EXPECT_GE(pictures, 2);
  // Coefficients that doubles could not hold.
  EXPECT_GT(largest, 1023);
}

// A pixel takes the table when |dc| is below the reach it was made for, at any depth: in
// doubles near the bottom of their range too, where the squares of dc and dcMax themselves
// would be 0.
TEST(DeepBla, PixelsWithinTheReachTakeTheTable) {
  struct Case {
    double x, y;  // dc as parts of dcMax
    bool within;
  } cases[] = {{0.0, 0.0, true},    {0.95, -0.25, true}, {-0.8, 0.0, true},  {0.0, 0.99, true},
               {0.75, 0.75, false}, {1.0, 0.0, false},   {-0.6, -0.85, false}};
  for (const int log2 : {0, -100, -600, -1000, -1060}) {
    const double dcMax = std::ldexp(1.0, log2);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "2^" << log2 << " (" << c.x << ", " << c.y << ")");
      EXPECT_EQ(WithinReach(c.x * dcMax, c.y * dcMax, dcMax), c.within);
      const WideDouble wide{1.0, log2 * 5 - 1};
      EXPECT_EQ(WithinReach(WideDouble::Of(c.x) * wide, WideDouble::Of(c.y) * wide, wide),
                c.within);
    }
  }
}

TEST(DeepBla, DeepMinibrotIsTheSameOnOneTwoAndThreeThreads) {
  Fractal f;
  ShowPicture(f, Minibrot200());
  ASSERT_TRUE(DeepPathApplies(f));
  const std::vector<int> one = Render(f, 1);
  EXPECT_EQ(Render(f, 2), one);
  EXPECT_EQ(Render(f, 3), one);
  // The minibrot's inside took all 110,000 iterations, mostly skipped.
  EXPECT_GT(std::count(one.begin(), one.end(), 110000 - 1), 100);
  EXPECT_GT(Skipped(f), 100LL * 100000);
}

TEST(DeepBla, ComposedStepsFollowTheExactSteps) {
  // The skewed set, whose steps do not commute (its second run apart from the first, and
  // beside the view, the first run ending where the reference escapes), and the classic one
  // at a minibrot.
  for (const BlaView& v : BlaViews()) {
    const DeepPicture& p = v.picture;
    if (p.name.rfind("skewed", 0) != 0 && p.name != "minibrot_1e-60") continue;
    Fractal f;
    ShowBlaView(f, v);
    const DeepFormula* deep = DeepFormulaOf(f);
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
    const double dcMax = f.view.Height().ToDouble() / 16;
    const auto table = BuildBlaTable(DeepParamsOf(f), *deep, *orbit, dcMax);
    ASSERT_NE(table, nullptr);
    const auto params = Formula1Offset::MakeParams<DoubleOps>(DeepParamsOf(f));
    int checked = 0;
    for (int r = 0; r < table->runCount; ++r) {
      const BlaTable::Run& run = table->runs[r];
      for (int l = 1; l < run.levels && l <= 10; ++l) {
        for (const int j : {0, run.count[l] / 2}) {
          const BlaStep& s = run.At(l, j);
          if (!(s.r > 0)) continue;
          const double radius = s.r;
          const double dcx = -0.56 * dcMax, dcy = 0.42 * dcMax;
          double zx = 0.9 * radius, zy = -0.95 * radius;
          const double lx = s.a[0] * zx + s.a[1] * zy + s.b[0] * dcx + s.b[1] * dcy;
          const double ly = s.a[2] * zx + s.a[3] * zy + s.b[2] * dcx + s.b[3] * dcy;
          const int first = run.start + (j << l);
          for (int k = first; k < first + (1 << l); ++k) {
            double nx, ny;
            Formula1Offset::Apply<DoubleOps>(orbit->re[k], orbit->im[k], zx, zy, dcx, dcy,
                                             params, nx, ny);
            zx = nx;
            zy = ny;
          }
          const double error = std::hypot(lx - zx, ly - zy), size = std::hypot(zx, zy);
          EXPECT_LE(error, 4.0 * (1 << l) * table->tolerance * size)
              << p.name << " run " << r << " level " << l << " entry " << j;
          ++checked;
        }
      }
    }
    EXPECT_GE(checked, 4) << p.name;
    // Every step a pixel may take from any point of a run, whatever its offset, lands on the
    // orbit point as many steps on in the same run: never past the run's end, never on the
    // other run.
    const int runs[2][2] = {{0, orbit->startLength}, {orbit->rebaseStart, orbit->rebaseEnd}};
    int found = 0;
    for (const auto& run : runs) {
      for (int idx = run[0]; idx < run[1]; ++idx) {
        int length = 0;
        const BlaStep* s = table->Find(idx, 1 << 30, [](double) { return true; }, length);
        if (s == nullptr) continue;
        ++found;
        ASSERT_LT(idx + length, run[1]) << p.name << " from " << idx;
        EXPECT_EQ(s->landX, orbit->re[idx + length]) << p.name << " from " << idx;
        EXPECT_EQ(s->landY, orbit->im[idx + length]) << p.name << " from " << idx;
      }
    }
    EXPECT_GT(found, 0) << p.name;
  }
}

TEST(DeepFixtures, TheToolStillMakesTheSmallestPicture) {
  TempDir dir;
  const std::string name = "spiral_1e-20";
  const std::string command = std::string(MIRABO_DEEP_FIXTURE_TOOL) + " " + dir.path() + " " +
                              name + " 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::string made = dir.read(name + ".txt");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made, ReadFile(kFixtures + name + ".txt"));
}
