// The wide loop's search for a composed step from the level its last one took (FindFrom,
// deep/bla.h) against the search from the lowest level up (Find): the same step, for offsets
// at and about every radius, zero radii and zero offsets among them; and the double loop's
// comparison of an offset with the radii (WithinRadii, deep/delta.h) against Within's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "deep/bla.h"
#include "deep/delta.h"
#include "deep/formula.h"
#include "deep/params.h"
#include "deep/reference_orbit.h"
#include "deep/wide.h"
#include "numbers/wide_double.h"

namespace {
using W = WideDouble;

// Reference points of size about 1, turning, through 0 once a period (radius 0 there and in
// every composed step over it); with `second`, a rebase run of its own after the start run.
std::shared_ptr<ReferenceOrbit> TurningOrbit(int period, int length, bool second) {
  auto orbit = std::make_shared<ReferenceOrbit>();
  const int start = second ? 901 : length;
  const int n = second ? start + length : length;
  for (int k = 0; k < n; ++k) {
    const int q = k < start ? k : k - start;
    if (q % period == 0) {
      orbit->re.push_back(0.0);
      orbit->im.push_back(0.0);
      continue;
    }
    const double r = 0.6 + 0.9 * std::fabs(std::sin(0.37 * k)), a = 2.1 * k + 0.3;
    orbit->re.push_back(r * std::cos(a));
    orbit->im.push_back(r * std::sin(a));
  }
  orbit->startLength = start;
  orbit->rebaseStart = second ? start : 0;
  orbit->rebaseEnd = n;
  return orbit;
}
}  // namespace

TEST(DeepBlaSearch, FromTheLastLevelFindsTheStepFindFinds) {
  DeepParams f;
  f.formula = 1;
  f.bailout = 4.0;
  const DeepFormula* deep = DeepFormulaByNumber(1);
  ASSERT_NE(deep, nullptr);
  std::mt19937_64 random(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int found = 0, searched = 0, zeroRadii = 0;
  for (const bool second : {false, true}) {
    const auto orbit = TurningOrbit(second ? 300 : 5000, 12000, second);
    const W dcMax = W::Normal(1.0, -1400);
    const auto table = BuildWideBlaTable(f, *deep, *orbit, dcMax);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->runCount, second ? 2 : 1);
    // What the search rests on: the radii from each point shrink with the level.
    for (int k = 0; k < table->runCount; ++k) {
      const auto& run = table->runs[k];
      for (size_t q = 0; q + 1 < run.radiusFirst.size(); ++q) {
        for (int j = run.radiusFirst[q]; j < run.radiusFirst[q + 1]; ++j) {
          zeroRadii += run.radii[j].IsZero();
          if (j > run.radiusFirst[q]) {
            ASSERT_FALSE(run.radii[j - 1] < run.radii[j]) << q;
          }
        }
      }
    }
    const int points = static_cast<int>(orbit->re.size());
    const int remainders[] = {-1, 0, 1, 2, 3, 4, 7, 8, 255, 256, 1 << 20};
    for (int n = 0; n < 200000; ++n) {
      // Edge cases first: below the tree's start, every remainder, every hint; then random.
      const int idx = n < 64 ? n : static_cast<int>(unit(random) * points);
      const int remaining = n % 3 == 0 ? remainders[n % 11] : static_cast<int>(unit(random) * 20000);
      const int hint = n % 7 == 0 ? -1 + n % 40 : static_cast<int>(unit(random) * 16);
      // An offset at, just below, just above or about a radius from this point, or 0.
      const auto& run = table->runs[table->RunOf(idx)];
      W size = W::Normal(1.0, -1400 - static_cast<int>(unit(random) * 4000));
      if (idx >= run.start && idx - run.start + 1 < static_cast<int>(run.radiusFirst.size())) {
        const int q = idx - run.start, levels = run.radiusFirst[q + 1] - run.radiusFirst[q];
        if (levels > 0) {
          const W r = run.radii[run.radiusFirst[q] + static_cast<int>(unit(random) * levels)];
          const double factors[] = {1.0, 1.0 - 0x1p-52, 1.0 + 0x1p-52, 0.5, 2.0, unit(random) * 3};
          if (!r.IsZero()) size = r * W::Of(factors[n % 6]);
        }
      }
      if (n % 13 == 0) size = W{};
      const W zx = size * W::Of(n % 2 ? 1.0 : -0.7), zy = size * W::Of(unit(random) * 2 - 1);
      auto wide = [&](const W& r) { return deep_wide::AbsBelow(zx, r) && deep_wide::AbsBelow(zy, r); };
      auto scaled = [&](const W& r) { return deep_wide::AbsBelow(size, r); };
      int lowLength = 0, fromLength = 0, level = hint;
      const WideBlaStep* low = n % 2 ? table->Find(idx, remaining, wide, lowLength)
                                     : table->Find(idx, remaining, scaled, lowLength);
      const WideBlaStep* from = n % 2 ? table->FindFrom(idx, remaining, wide, fromLength, level)
                                      : table->FindFrom(idx, remaining, scaled, fromLength, level);
      ASSERT_EQ(from, low) << "point " << idx << " remaining " << remaining << " hint " << hint;
      if (low != nullptr) {
        ASSERT_EQ(fromLength, lowLength);
        ASSERT_EQ(1 << level, lowLength);
        ++found;
      }
      ++searched;
    }
  }
  EXPECT_GT(found, searched / 10);
  EXPECT_GT(zeroRadii, 0);
}

TEST(DeepBlaSearch, OneComparisonWithTheLargerPartIsWithin) {
  // The double loop's search compares the radii with the larger of |zx| and |zy| alone: the
  // same answer as the four comparisons of Within for every offset and radius, at and about
  // each other, signed zeros, infinities and NaNs in either part among them.
  const double inf = HUGE_VAL, nan = std::nan("");
  const double r0 = 0x1.8p-3;
  const double values[] = {0.0,  -0.0, r0, -r0, std::nextafter(r0, 0.0), -std::nextafter(r0, 0.0),
                           std::nextafter(r0, 1.0), 1e-310, -1e300, inf, -inf, nan};
  for (const double zx : values) {
    for (const double zy : values) {
      const WithinRadii fits(zx, zy);
      for (const double r : values)
        EXPECT_EQ(fits(r), Within<DoubleOps>(zx, zy, r)) << zx << ", " << zy << " within " << r;
    }
  }
}
