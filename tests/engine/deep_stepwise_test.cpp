// The deep paths of the formulas whose step changes with the iteration
// (engine/deep_stepwise.h): pixels that restart do so at their own iteration, on runs made for
// it, and what that repairs; the runs an orbit keeps stay within their budget, whatever is
// dropped; the custom text of 131 is part of its orbit; below double's range, where their
// offsets take a wide exponent, their pictures stay the brute force's. Their pictures
// against the brute force and the formula's own loop above it, and on 1, 2 and 3 threads, are
// in deep_formulas_test.cpp with every deep formula's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <set>

#include <string>
#include <vector>

#include "deep_formula_brute_force.h"
#include "deep_pictures.h"
#include "engine/deep_formula.h"
#include "engine/deep_render.h"
#include "engine/deep_stepwise.h"
#include "engine/fractal.h"
#include "engine/reference_orbit.h"

namespace {
const std::string kFixtures =
    std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep_formulas/";

// The pictures of these formulas far below double's precision.
std::vector<DeepPicture> StepwisePictures() {
  std::vector<DeepPicture> all;
  for (const char* depth : {"1e-30", "1e-120"})
    for (DeepPicture& p : LoadPictures(kFixtures, "_" + std::string(depth) + ".txt"))
      if (deep_stepwise::StepwiseDeepByNumber(p.formula) != nullptr) all.push_back(std::move(p));
  return all;
}

struct RestartsOff {
  RestartsOff() { deep_stepwise::DisableRestarts(true); }
  ~RestartsOff() { deep_stepwise::DisableRestarts(false); }
};

// Sets the bytes of runs an orbit keeps, for one test; the default again after.
struct RunBudget {
  explicit RunBudget(std::size_t bytes) { deep_stepwise::SetRunBudget(bytes); }
  ~RunBudget() { deep_stepwise::SetRunBudget(0); }
};

// A picture of a fixture's place, larger than the fixture, so that its pixels restart at
// several iterations.
DeepPicture Larger(const char* name) {
  DeepPicture p = LoadPicture(kFixtures + name + ".txt");
  p.width = 128;
  p.rows = 72;
  return p;
}

// The points of a run, copied.
std::vector<double> Points(const deep_stepwise::HeldRun& run) {
  std::vector<double> out;
  for (int k = 0; k < run.length; ++k) {
    out.push_back(run.re[k]);
    out.push_back(run.im[k]);
  }
  return out;
}
}  // namespace

// Pixels restart where their run ends before they do (the reference escaped) and where they
// come much nearer 0 than the reference point (104, whose reference goes on far past its
// pixels: without the restarts about half of its 1e-30 picture is wrong). Each restart goes on
// at the pixel's own iteration, so the pictures stay the brute force's; the runs for later
// iterations stay few.
TEST(DeepStepwise, PixelsRestartAtTheirOwnIteration) {
  struct Case {
    const char* picture;
    double withoutRestarts;  // the agreement with the brute force is below this without them
  };
  const Case cases[] = {
      {"f104_1e-30", 0.9},   // glitches: the reference's point is enormous beside the pixels'
      {"f104_1e-120", 0.9},
      {"f100_1e-30", 1.01},  // the reference escapes before 44 % of the pixels do
      {"f105_1e-120", 1.01},
      {"f119_1e-30", 1.01},
      {"f128_1e-120", 1.01},
      {"f131_1e-120", 1.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const DeepPicture p = LoadPicture(kFixtures + c.picture + ".txt");
    const std::vector<int> exact = AsIndices(p);
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    EXPECT_GE(Agreement(Render(f, 2), exact), 0.995);
    const auto orbit = f.referenceCache.Get(f, *DeepFormulaOf(f));
    EXPECT_GT(deep_stepwise::Restarts(*orbit), 0);
    EXPECT_GE(deep_stepwise::RestartRuns(*orbit), 1);
    EXPECT_LE(deep_stepwise::RestartRuns(*orbit), 4);
    RestartsOff off;
    Fractal g;
    ShowFormulaPicture(g, p);
    EXPECT_LT(Agreement(Render(g, 2), exact), c.withoutRestarts);
  }
}

// 131's steps follow the fractal's text: another text is another orbit and another picture,
// the brute force's for that text.
TEST(DeepStepwise, TextDrivenFormulaFollowsItsText) {
  DeepPicture p = LoadPicture(kFixtures + "f131_1e-30.txt");
  ASSERT_EQ(p.text, "Mirabo");
  Fractal f;
  ShowFormulaPicture(f, p);
  const std::vector<int> first = Render(f, 2);
  EXPECT_GE(Agreement(first, AsIndices(p)), 0.995);
  const auto firstOrbit = f.referenceCache.Kept();
  for (const char* text : {"Mirabo!", ""}) {
    SCOPED_TRACE(std::string("text \"") + text + "\"");
    p.text = text;
    f.record.customString1 = text;
    BruteForceFormulaEscapes(p, 2);
    const std::vector<int> other = Render(f, 2);
    EXPECT_NE(f.referenceCache.Kept(), firstOrbit);
    EXPECT_GE(Agreement(other, AsIndices(p)), 0.995);
    EXPECT_LT(Agreement(other, first), 0.9) << "the text changes nothing here";
  }
}


// Runs dropped to stay within the budget are made again with the same points: pictures whose
// pixels restart at several iterations (and 121, whose start run is one of these runs too) are
// the default budget's on 1, 2 and 3 threads with a budget that keeps half their runs or none,
// and the runs kept never exceed the budget.
TEST(DeepStepwise, PicturesStayTheSameWhateverRunsAreDropped) {
  struct Case {
    const char* picture;
    bool keepSome;  // a budget of half the runs the default keeps, else of 1 byte
    int restartRuns;
  };
  const Case cases[] = {
      {"f104_1e-30", false, 3},  // every restart makes its run, dropped at once
      {"f131_1e-120", true, 3},  // the least recently used ones dropped
      {"f121_1e-30", false, 0},  // the start run every pixel is on, dropped as it is made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const DeepPicture p = Larger(c.picture);
    Fractal f;
    ShowFormulaPicture(f, p);
    const std::vector<int> reference = Render(f, 2);
    const auto orbit = f.referenceCache.Get(f, *DeepFormulaOf(f));
    const deep_stepwise::RunMemory all = deep_stepwise::RunsKept(*orbit);
    ASSERT_EQ(all.dropped, 0);
    ASSERT_GT(all.kept, 0u);
    ASSERT_EQ(deep_stepwise::RestartRuns(*orbit), c.restartRuns);
    const std::size_t budget = c.keepSome ? all.kept / 2 : 1;
    RunBudget small(budget);
    for (int threads : {1, 2, 3}) {
      SCOPED_TRACE(threads);
      Fractal g;
      ShowFormulaPicture(g, p);
      EXPECT_EQ(Render(g, threads), reference);
      const deep_stepwise::RunMemory m =
          deep_stepwise::RunsKept(*g.referenceCache.Get(g, *DeepFormulaOf(g)));
      EXPECT_GT(m.dropped, 0);
      EXPECT_LE(m.peak, budget);
      EXPECT_LE(m.kept, budget);
      if (c.keepSome) EXPECT_GT(m.peak, 0u);
    }
  }
}

// A run dropped from the orbit's runs while held stays readable, and is made again with the
// same points; a run is made only as long as the iteration count needs, a longer count makes
// it again longer, with the same points first.
TEST(DeepStepwise, HeldRunsOutliveTheirDropAndAreOnlyAsLongAsNeeded) {
  const DeepPicture p = LoadPicture(kFixtures + "f104_1e-30.txt");
  Fractal f;
  ShowFormulaPicture(f, p);
  Render(f, 2);
  const auto orbit = f.referenceCache.Get(f, *DeepFormulaOf(f));
  const int n = 1500;
  const deep_stepwise::HeldRun full = deep_stepwise::RunFor(f, *orbit, n);
  ASSERT_EQ(full.first, n);
  ASSERT_GE(full.length, 20);
  {
    RunBudget none(1);
    const int dropped = deep_stepwise::RunsKept(*orbit).dropped;
    const deep_stepwise::HeldRun held = deep_stepwise::RunFor(f, *orbit, n + 1);
    const std::vector<double> made = Points(held);
    EXPECT_GE(deep_stepwise::RunsKept(*orbit).dropped, dropped + 2);  // it, the full one, …
    EXPECT_EQ(deep_stepwise::RunsKept(*orbit).kept, 0u);
    // Others made and dropped meanwhile, the memory of the dropped ones reused.
    for (int k = 2; k < 12; ++k) deep_stepwise::RunFor(f, *orbit, n + k);
    const deep_stepwise::HeldRun again = deep_stepwise::RunFor(f, *orbit, n + 1);
    EXPECT_NE(again.hold, held.hold);
    EXPECT_EQ(Points(held), made);
    EXPECT_EQ(Points(again), made);
    EXPECT_EQ(deep_stepwise::RunsKept(*orbit).kept, 0u);
  }
  Fractal g;
  ShowFormulaPicture(g, p);
  const auto fresh = g.referenceCache.Get(g, *DeepFormulaOf(g));
  const std::vector<double> whole = Points(full);
  for (int more : {1, 5, 19, full.length + 50}) {
    SCOPED_TRACE(more);
    SetCount(g, n + more);
    const deep_stepwise::HeldRun run = deep_stepwise::RunFor(g, *fresh, n);
    EXPECT_EQ(run.length, std::min(more + 1, full.length));
    EXPECT_EQ(Points(run), std::vector<double>(whole.begin(), whole.begin() + 2 * run.length));
  }
}

// Below double's range (pixels of 1e-600 and 1e-2000 / 16) a pixel's offset and its dc take a
// wide exponent while they are small: the random 100 and the random folded 105 and 119 at
// 1e-600 (places bisected for that depth; 105's escapes only at a few pixels before the count
// that doubles still resolve), the parity-folded 121 at 1e-600 and 1e-2000 (about a
// preperiodic point), each the brute force's picture on 1, 2 and 3 threads, in views that only
// the wide offsets resolve.
TEST(DeepStepwise, WideOffsetsKeepThePictureFarBelowDoublesRange) {
  for (const char* name :
       {"f100_1e-600", "f105_1e-600", "f119_1e-600", "f121_1e-600", "f121_1e-2000"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = LoadPicture(kFixtures + name + ".txt");
    const std::vector<int> exact = AsIndices(p);
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    ASSERT_LT(Decimal(p.height, 64).Log2Abs() - std::log2(p.rows),
              DeepFormulaOf(f)->DeepestPixelLog2());
    const std::vector<int> one = Render(f, 1);
    EXPECT_GE(Agreement(one, exact), 0.995);
    EXPECT_GE(std::set<int>(exact.begin(), exact.end()).size(), 4u) << "a flat picture";
    EXPECT_EQ(Render(f, 2), one);
    EXPECT_EQ(Render(f, 3), one);
  }
}
