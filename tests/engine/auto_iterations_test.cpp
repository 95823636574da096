// The automatic iteration count: the rule that takes a view's escape counts to the next count
// settles at a view at rest and stays within its bounds, and the program's engine follows a
// real deep view to one count and keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/auto_iterations.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "numbers/big_float.h"

namespace {
// A view as the rule sees it: every point's true escape step (INT_MAX: never), of which a
// computation with n iterations reports those below n.
struct View {
  const char* name;
  std::vector<int> steps;
  std::vector<int> Escapes(int n) const {
    std::vector<int> out;
    for (int s : steps)
      if (s < n) out.push_back(s);
    return out;
  }
};

// Steps spread geometrically from `low` to `high` (count points), plus `inside` points that
// never escape.
std::vector<int> Spread(int count, double low, double high, int inside = 0) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i)
    v.push_back(static_cast<int>(low * std::pow(high / low, i / (count - 1.0))));
  v.insert(v.end(), static_cast<size_t>(inside), INT_MAX);
  return v;
}

std::vector<View> Views() {
  std::vector<int> outliers = Spread(4000, 2, 300);
  outliers.insert(outliers.end(), {50000, 90000, 400000});  // fewer than a thousandth
  std::vector<int> twoBands = Spread(2000, 3, 40);
  const std::vector<int> far = Spread(2000, 5000, 60000, 500);
  twoBands.insert(twoBands.end(), far.begin(), far.end());
  return {
      {"quick escapes only", Spread(4000, 1, 12)},
      {"shallow boundary", Spread(4000, 1, 900, 1500)},
      {"deep boundary", Spread(4000, 800, 40000, 1000)},
      {"steps far beyond the cap", Spread(4000, 10000, 50000000, 100)},
      {"nothing escapes", std::vector<int>(4000, INT_MAX)},
      {"a few outliers", outliers},
      {"two bands far apart", twoBands},
      {"a single escaping point", std::vector<int>{700000}},
  };
}
}  // namespace

TEST(AutoIterations, SettlesAtAViewAtRestWithoutTurningBackAndStaysWithinItsBounds) {
  const int starts[] = {1, 64, 256, 1000, 5000, 100000, 999999, 5000000};
  const int mosts[] = {kMostAutoIterations, 20000};
  for (const View& v : Views()) {
    for (int most : mosts) {
      for (int start : starts) {
        SCOPED_TRACE(testing::Message() << v.name << ", from " << start << ", most " << most);
        std::vector<int> seen = {start};
        int n = start;
        for (int k = 0; k < 40; ++k) {
          n = NextAutoIterations(v.Escapes(n), n, most);
          seen.push_back(n);
          ASSERT_GE(n, kLeastAutoIterations);
          ASSERT_LE(n, std::max(kLeastAutoIterations, most));
        }
        // At rest: the last computations all kept one count.
        const int settled = seen.back();
        for (size_t k = seen.size() - 10; k < seen.size(); ++k) EXPECT_EQ(seen[k], settled);
        // After the first computation the counts only ever went one way.
        int direction = 0;
        for (size_t k = 2; k < seen.size(); ++k) {
          const int d = (seen[k] > seen[k - 1]) - (seen[k] < seen[k - 1]);
          if (d == 0) continue;
          if (direction == 0) direction = d;
          EXPECT_EQ(d, direction) << "turned back at computation " << k;
        }
        // A settled count lets all but a thousandth of the escaping points escape within
        // three quarters of it, or is at the cap.
        std::vector<int> escapes = v.Escapes(settled);
        const int q = EscapeQuantile(escapes);
        if (settled < most) {
          EXPECT_LT(4LL * q, 3LL * settled) << "settled at " << settled;
        }
      }
    }
  }
}

TEST(AutoIterations, TheRuleGrowsShrinksOrKeepsAsTheQuantileSays) {
  struct Case {
    std::vector<int> escapes;
    int n, most, expected;
  };
  const Case cases[] = {
      {{}, 1000, kMostAutoIterations, 4000},           // nothing escaped: grow
      {{}, 400000, kMostAutoIterations, kMostAutoIterations},
      {{750}, 1000, kMostAutoIterations, 4000},        // the quantile at 3/4: grow
      {{749}, 1000, kMostAutoIterations, 1000},        // just below: keep
      {{125}, 1000, kMostAutoIterations, 1000},        // an eighth: keep
      {{124}, 1000, kMostAutoIterations, 256},         // below: shrink to 2q, at least 256
      {{5000}, 40000, kMostAutoIterations, 40000},
      {{4999}, 40000, kMostAutoIterations, 9998},      // 2q
      {{10}, 64, kMostAutoIterations, 256},            // never below the least
      {{5}, 3000000, kMostAutoIterations, 256},
      {{2900000}, 3000000, kMostAutoIterations, kMostAutoIterations},  // never above the most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n);
    EXPECT_EQ(NextAutoIterations(c.escapes, c.n, c.most), c.expected);
  }
  // The quantile is that of all but a thousandth: two points in 2000 far out do not count,
  // three do.
  std::vector<int> many(2000, 300);
  many[0] = many[1] = 900;
  EXPECT_EQ(NextAutoIterations(many, 1000, kMostAutoIterations), 1000);
  many[2] = 900;
  EXPECT_EQ(NextAutoIterations(many, 1000, kMostAutoIterations), 4000);
}

namespace {
// The boundary near -0.7436 + 0.1318i, to far more digits than a view at 1e-30 needs.
const char* const kCentreX = "-0.743643887037158704752191506114774079799533293490801491743721";
const char* const kCentreY = "0.131825904205311970493132056385139083772650141215211140553257";

BigFloat Big(const char* text) {
  BigFloat v(256);
  EXPECT_TRUE(BigFloat::Parse(text, 256, v)) << text;
  return v;
}

// Formula 1 in Explore Mode on an 80 x 50 grid, at height h about the point above.
void DeepView(Fractal& f, const char* height) {
  f.formula = FormulaByNumber(1);
  f.deepZoom = 1;
  f.renderWidth = 640;
  f.renderHeight = 400;
  f.renderThreads = 2;
  f.SetMode(kExploreMode);
  f.SetGrid(80, 50, 0, 0);
  f.SetRotation(0);
  const BigFloat h = Big(height);
  BigFloat w(256);
  mpfr_mul_ui(w.get(), h.get(), 8, MPFR_RNDN);
  mpfr_div_ui(w.get(), w.get(), 5, MPFR_RNDN);
  f.SetPlaneView(PlaneView::FromCentre(Big(kCentreX), Big(kCentreY), w, h));
  f.SetIterations(64);
}
}  // namespace

TEST(AutoIterations, TheEngineFollowsADeepViewToOneCountAndKeepsIt) {
  Fractal f;
  DeepView(f, "1e-30");
  ASSERT_TRUE(DeepPathApplies(f));
  // Below double's precision the count is automatic unless the fractal says otherwise.
  EXPECT_TRUE(AutoIterationsOn(f));
  std::vector<int> counts = {f.iterations};
  for (int k = 0; k < 12 && FollowAutoIterations(f); ++k) counts.push_back(f.iterations);
  std::string trail;
  for (int n : counts) trail += std::to_string(n) + " ";
  SCOPED_TRACE("counts: " + trail);
  EXPECT_GT(f.iterations, 1000);  // a view this deep needs thousands
  EXPECT_LE(f.iterations, kMostAutoIterations);
  // At rest it stays.
  const int settled = f.iterations;
  for (int k = 0; k < 3; ++k) {
    EXPECT_FALSE(FollowAutoIterations(f));
    EXPECT_EQ(f.iterations, settled);
  }
  EXPECT_EQ(f.statusMessage, "Iteration Count set to " + std::to_string(settled) + " (automatic)");

  // Switched off, the count is the user's.
  SetIterationsByHand(f, 300);
  EXPECT_EQ(f.autoIterations, 0);
  EXPECT_FALSE(AutoIterationsOn(f));
  EXPECT_FALSE(FollowAutoIterations(f));
  EXPECT_EQ(f.iterations, 300);
  // On again, it follows again.
  f.autoIterations = 1;
  EXPECT_TRUE(FollowAutoIterations(f));
  EXPECT_NE(f.iterations, 300);
}

TEST(AutoIterations, AboveDoublePrecisionItIsOffUnlessSwitchedOn) {
  Fractal f;
  f.formula = FormulaByNumber(1);
  f.renderWidth = 640;
  f.renderHeight = 400;
  f.SetMode(kExploreMode);
  f.SetGrid(80, 50, 0, 0);
  f.SetView(-2.2, -1.5, 0.8, 1.5);
  f.SetIterations(64);
  ASSERT_FALSE(DeepPathApplies(f));
  EXPECT_FALSE(AutoIterationsOn(f));
  EXPECT_FALSE(FollowAutoIterations(f));
  EXPECT_EQ(f.iterations, 64);
  f.autoIterations = 1;
  EXPECT_TRUE(AutoIterationsOn(f));
  for (int k = 0; k < 12 && FollowAutoIterations(f); ++k) {
  }
  EXPECT_GE(f.iterations, kLeastAutoIterations);
  const int settled = f.iterations;
  EXPECT_FALSE(FollowAutoIterations(f));
  EXPECT_EQ(f.iterations, settled);
  // A deep view's default does not reach a fractal that said "off".
  f.autoIterations = 0;
  DeepView(f, "1e-30");
  EXPECT_FALSE(AutoIterationsOn(f));
}
