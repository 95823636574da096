// The deep paths of the quadratic formulas (engine/deep_formulas.h): each formula's pictures
// at a preperiodic point on the boundary of its set (fixtures made once by
// tools/make_deep_formula_fixtures.cpp), against the formula's own double loop where doubles
// still resolve the view, against the MPFR brute force far below it, on any thread count;
// and which formulas may zoom below double's precision at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "deep_formula_brute_force.h"
#include "engine/deep_formulas.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "engine/row_evaluator.h"

namespace {
const std::string kFixtures =
    std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep_formulas/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every picture of the given depth ("1e-30"), by formula.
std::vector<DeepPicture> Pictures(const std::string& depth) {
  std::vector<std::string> names;
  const std::string suffix = "_" + depth + ".txt";
  if (DIR* d = opendir(kFixtures.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<DeepPicture> all;
  for (const std::string& n : names) {
    DeepPicture p;
    EXPECT_TRUE(ParseFixture(ReadFile(kFixtures + n), p)) << n;
    all.push_back(p);
  }
  return all;
}

BigFloat Decimal(const std::string& text, long bits) {
  BigFloat v(bits);
  EXPECT_TRUE(BigFloat::Parse(text, bits, v)) << text;
  return v;
}

// A Render Mode engine showing the picture's view of its formula, colour index = escape
// iteration.
void ShowPicture(Fractal& f, const DeepPicture& p) {
  f.renderWidth = p.width;
  f.renderHeight = p.rows;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
  f.SetIterations(p.iterations);
  ConfigureFormula(f, p);
  f.SetBailout(p.bailout);
  const long bits = BruteForcePrecision(p);
  const BigFloat height = Decimal(p.height, 64);
  BigFloat width(64);
  mpfr_mul_si(width.get(), height.get(), p.width, MPFR_RNDN);
  mpfr_div_si(width.get(), width.get(), p.rows, MPFR_RNDN);
  f.SetPlaneView(PlaneView::FromCentre(Decimal(p.centreRe, bits), Decimal(p.centreIm, bits),
                                       width, height));
  f.colourCount = p.iterations;
  f.colourCountReal = p.iterations;
  f.colourScale = 1.0;
}

std::vector<int> AsIndices(const DeepPicture& p) {
  std::vector<int> v = p.escapes;
  for (int& e : v)
    if (e < 0) e = p.iterations - 1;
  return v;
}

double Agreement(const std::vector<int>& a, const std::vector<int>& b) {
  size_t same = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) same += a[i] == b[i];
  return a.empty() || a.size() != b.size() ? 0.0 : static_cast<double>(same) / a.size();
}

std::vector<int> Render(Fractal& f, int threads) {
  f.renderThreads = threads;
  EXPECT_EQ(RenderPicture(f, 0), 1);
  return f.iterationBuffer;
}

std::vector<int> DeepRows(const Fractal& f) {
  std::vector<int> out(static_cast<size_t>(f.renderWidth) * f.renderHeight);
  for (int r = 0; r < f.renderHeight; ++r)
    EvaluateDeepRow(f, r, 0, 1, f.renderWidth,
                    out.data() + static_cast<size_t>(r) * f.renderWidth);
  return out;
}

size_t Variety(const std::vector<int>& v) { return std::set<int>(v.begin(), v.end()).size(); }
}  // namespace

TEST(DeepFormulas, EveryFormulaWithADeepPathHasItsPictures) {
  for (const char* depth : {"1e-8", "1e-30", "1e-120"}) {
    std::set<int> pictured;
    for (const DeepPicture& p : Pictures(depth)) pictured.insert(p.formula);
    for (int n : deep_family::DeepFormulaNumbers()) {
      if (n != 1) EXPECT_EQ(pictured.count(n), 1u) << "formula " << n << " at " << depth;
    }
  }
}

// Where doubles still resolve the view the formula's own loop is the reference: the deep path,
// forced, must give its picture (this also checks the MPFR step the brute force is made of).
TEST(DeepFormulas, AgreeWithTheFormulasOwnLoopWhereDoublesStillWork) {
  for (const DeepPicture& p : Pictures("1e-8")) {
    SCOPED_TRACE("formula " + std::to_string(p.formula));
    Fractal f;
    ShowPicture(f, p);
    ASSERT_FALSE(DeepPathApplies(f));
    const std::vector<int> doubles = Render(f, 2);
    const std::vector<int> deep = DeepRows(f);
    EXPECT_GE(Agreement(deep, doubles), 0.999);
    EXPECT_GE(Agreement(deep, AsIndices(p)), 0.995);
    EXPECT_GE(Variety(doubles), 4u) << "a flat picture checks nothing";
  }
}

TEST(DeepFormulas, MatchTheBruteForceFarBelowDoublePrecision) {
  for (const char* depth : {"1e-30", "1e-100", "1e-120"}) {
    for (const DeepPicture& p : Pictures(depth)) {
      SCOPED_TRACE(p.name);
      Fractal f;
      ShowPicture(f, p);
      ASSERT_TRUE(DeepPathApplies(f));
      const std::vector<int> exact = AsIndices(p);
      EXPECT_GE(Agreement(Render(f, 2), exact), 0.995);
      EXPECT_GE(Variety(exact), 4u) << "a flat picture checks nothing";
    }
  }
}

TEST(DeepFormulas, JuliaTypeFormulaAtOneInTenToTheHundred) {
  const std::vector<DeepPicture> pictures = Pictures("1e-100");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].formula, 2);
  EXPECT_TRUE(deep_family::QuadraticDeepByNumber(2)->StartsAtPoint());
}

TEST(DeepFormulas, SamePictureOnOneTwoAndThreeThreads) {
  for (const DeepPicture& p : Pictures("1e-30")) {
    SCOPED_TRACE(p.name);
    Fractal f;
    ShowPicture(f, p);
    const std::vector<int> one = Render(f, 1);
    EXPECT_EQ(Render(f, 2), one);
    EXPECT_EQ(Render(f, 3), one);
  }
}

// Every formula number: the ones with a deep path zoom to about 1e-300 a pixel unless
// DEEP_ZOOM=0; every other keeps double's limit (and its "End of precision" there).
TEST(DeepFormulas, OnlyFormulasWithADeepPathGoBelowDoublePrecision) {
  const std::vector<int>& deep = deep_family::DeepFormulaNumbers();
  for (int number : FormulaNumbers()) {
    SCOPED_TRACE("formula " + std::to_string(number));
    Fractal f;
    f.formula = FormulaByNumber(number);
    const bool expected = std::find(deep.begin(), deep.end(), number) != deep.end();
    EXPECT_EQ(DeepZoomAvailable(f), expected);
    if (expected) {
      EXPECT_LT(DeepestPixelLog2(f), -990);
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
