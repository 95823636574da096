// The deep paths of the formulas whose step changes with the iteration
// (deep/stepwise.h): pixels that restart do so at their own iteration, on runs made for
// it, and what that repairs; the runs an orbit keeps stay within their budget, whatever is
// dropped; the custom text of 131 is part of its orbit; below double's range, where their
// offsets take a wide exponent, their pictures stay the brute force's. Their pictures
// against the brute force and the formula's own loop above it, and on 1, 2 and 3 threads, are
// in deep_formulas_test.cpp with every deep formula's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <set>

#include <string>
#include <type_traits>
#include <vector>

#include "deep_formula_brute_force.h"
#include "deep_pictures.h"
#include "deep/formula.h"
#include "engine/deep_render.h"
#include "deep/stepwise.h"
#include "deep/stepwise_internal.h"
#include "engine/fractal.h"
#include "deep/reference_orbit.h"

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
// iterations stay few. (200's c only starts the orbit: its runs from 0 are the same for every
// view, and its pixels go on along them from their own points.)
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
      {"f200_2_1e-120", 1.01},  // the centre escapes beside a Julia set, before 44 % of them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const DeepPicture p = LoadPicture(kFixtures + c.picture + ".txt");
    const std::vector<int> exact = AsIndices(p);
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    EXPECT_GE(Agreement(Render(f, 2), exact), 0.995);
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *DeepFormulaOf(f));
    EXPECT_GT(deep_stepwise::Restarts(*orbit), 0);
    EXPECT_GE(deep_stepwise::RestartRuns(*orbit), 1);
    EXPECT_LE(deep_stepwise::RestartRuns(*orbit), 4);
    Fractal g;
    ShowFormulaPicture(g, p);
    g.deepOptions.disableRestarts = true;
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
      {"f200_2_1e-120", false, 1},  // Julia-type: the run from 0 where the centre escaped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const DeepPicture p = Larger(c.picture);
    Fractal f;
    ShowFormulaPicture(f, p);
    const std::vector<int> reference = Render(f, 2);
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *DeepFormulaOf(f));
    const deep_stepwise::RunMemory all = deep_stepwise::RunsKept(*orbit);
    ASSERT_EQ(all.dropped, 0);
    ASSERT_GT(all.kept, 0u);
    ASSERT_EQ(deep_stepwise::RestartRuns(*orbit), c.restartRuns);
    const std::size_t budget = c.keepSome ? all.kept / 2 : 1;
    for (int threads : {1, 2, 3}) {
      SCOPED_TRACE(threads);
      Fractal g;
      ShowFormulaPicture(g, p);
      g.deepOptions.runBudget = budget;
      EXPECT_EQ(Render(g, threads), reference);
      const deep_stepwise::RunMemory m =
          deep_stepwise::RunsKept(*g.referenceCache.Get(DeepParamsOf(g), *DeepFormulaOf(g)));
      EXPECT_GT(m.dropped, 0);
      EXPECT_LE(m.peak, budget);
      EXPECT_LE(m.kept, budget);
      if (c.keepSome) {
        EXPECT_GT(m.peak, 0u);
      }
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
  const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *DeepFormulaOf(f));
  const int n = 1500;
  const deep_stepwise::HeldRun full = deep_stepwise::RunFor(DeepParamsOf(f), *orbit, n);
  ASSERT_EQ(full.first, n);
  ASSERT_GE(full.length, 20);
  {
    f.deepOptions.runBudget = 1;
    const int dropped = deep_stepwise::RunsKept(*orbit).dropped;
    const deep_stepwise::HeldRun held = deep_stepwise::RunFor(DeepParamsOf(f), *orbit, n + 1);
    const std::vector<double> made = Points(held);
    EXPECT_GE(deep_stepwise::RunsKept(*orbit).dropped, dropped + 2);  // it, the full one, …
    EXPECT_EQ(deep_stepwise::RunsKept(*orbit).kept, 0u);
    // Others made and dropped meanwhile, the memory of the dropped ones reused.
    for (int k = 2; k < 12; ++k) deep_stepwise::RunFor(DeepParamsOf(f), *orbit, n + k);
    const deep_stepwise::HeldRun again = deep_stepwise::RunFor(DeepParamsOf(f), *orbit, n + 1);
    EXPECT_NE(again.hold, held.hold);
    EXPECT_EQ(Points(held), made);
    EXPECT_EQ(Points(again), made);
    EXPECT_EQ(deep_stepwise::RunsKept(*orbit).kept, 0u);
    f.deepOptions.runBudget = 0;
  }
  Fractal g;
  ShowFormulaPicture(g, p);
  const auto fresh = g.referenceCache.Get(DeepParamsOf(g), *DeepFormulaOf(g));
  const std::vector<double> whole = Points(full);
  for (int more : {1, 5, 19, full.length + 50}) {
    SCOPED_TRACE(more);
    SetCount(g, n + more);
    const deep_stepwise::HeldRun run = deep_stepwise::RunFor(DeepParamsOf(g), *fresh, n);
    EXPECT_EQ(run.length, std::min(more + 1, full.length));
    EXPECT_EQ(Points(run), std::vector<double>(whole.begin(), whole.begin() + 2 * run.length));
  }
}

// Each formula's own escape test on the point after a step, at and about the bailout, with
// the value a NaN: kind A (100, 131) lets it escape, 200's kind B keeps it (v ≥ B); 104 takes
// X² − Y². The reference runs end and the pixels escape by these.
TEST(DeepStepwise, EscapeTestsAreTheFormulasOwnKinds) {
  const double nan = std::nan("");
  const double below = std::nextafter(2.0, 0.0);  // (below, 0) is just inside a bailout of 4
  struct Case {
    int formula;
    double X, Y;
    bool escapes;
  };
  const Case cases[] = {
      {100, 2, 0, true},          {100, below, 0, false}, {100, nan, 0, true},
      {100, 0, nan, true},        {131, nan, nan, true},  {104, 3, 2.5, false},
      {104, 2, 0, true},          {104, nan, 0, true},    {200, 2, 0, true},
      {200, 0, -2, true},         {200, below, 0, false}, {200, 1.5, 1.5, true},
      {200, nan, 0, false},       {200, 0, nan, false},   {200, nan, nan, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("formula " + std::to_string(c.formula) + " at " + std::to_string(c.X) + ", " +
                 std::to_string(c.Y));
    Fractal f;
    f.formula = FormulaByNumber(c.formula);
    f.bailout = 4;
    const deep_stepwise::StepwiseDeep& deep = *deep_stepwise::StepwiseDeepByNumber(c.formula);
    FormulaRandom rng(0);
    EXPECT_EQ(deep.EscapesAfter(DeepParamsOf(f), 3, c.X, c.Y, rng), c.escapes);
  }
}

// Skipping by composed steps, a table of them on each run (the start run and every restart
// run, with the constants of the run's own iterations): every picture of these formulas is
// still the brute force's with it, the same as without it but for a few pixels, and the same
// on 1, 2 and 3 threads.
TEST(DeepStepwise, SkippingKeepsThePictures) {
  for (const DeepPicture& p : StepwisePictures()) {
    SCOPED_TRACE(p.name);
    const std::vector<int> exact = AsIndices(p);
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    f.deepBla = 0;
    const std::vector<int> every = Render(f, 2);
    EXPECT_EQ(Skipped(f), 0);
    f.deepBla = 1;
    const std::vector<int> one = Render(f, 1);
    EXPECT_GE(Agreement(one, exact), 0.995);
    EXPECT_GE(Agreement(one, every), 0.999);
    EXPECT_EQ(Render(f, 2), one);
    EXPECT_EQ(Render(f, 3), one);
  }
}

// Pixels skip most of their iterations where their runs allow, on the runs they restarted on
// too (larger pictures of places whose pixels restart at several iterations; more iterations
// than the fixture's where pixels that stay go on past their first run's end), and the
// pictures stay those of every step taken, on 1, 2 and 3 threads where restart runs skip.
TEST(DeepStepwise, PixelsSkipOnTheStartRunAndOnRunsTheyRestartOn) {
  struct Case {
    const char* picture;
    int iterations;          // 0: the fixture's
    double least;            // the least share of the iterations done that is skipped
    double leastOnRestarts;  // the same of those skipped on restart runs
  };
  const Case cases[] = {
      {"f100_1e-30", 10000, 0.7, 0.03},  // after the reference escaped (91 % never escape)
      {"f105_1e-30", 10000, 0.8, 0.4},   // two thirds of the picture stays past the run's end
      {"f104_1e-120", 0, 0.8, 0.0},
      {"f107_1e-30", 10000, 0.8, 0.0},
      {"f119_1e-120", 0, 0.7, 0.0},
      {"f121_1e-30", 0, 0.8, 0.0},       // its start run is one of the runs it makes
      {"f128_1e-30", 0, 0.7, 0.0},
      {"f131_1e-120", 0, 0.7, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    DeepPicture p = Larger(c.picture);
    if (c.iterations > 0) p.iterations = c.iterations;
    Fractal f;
    ShowFormulaPicture(f, p);
    const std::vector<int> picture = Render(f, 2);
    long long done = 0;  // (the colour index is the escape iteration)
    for (int i : picture) done += i + 1;
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *DeepFormulaOf(f));
    EXPECT_GE(static_cast<double>(deep_stepwise::Skipped(*orbit)),
              c.least * static_cast<double>(done));
    EXPECT_GE(static_cast<double>(deep_stepwise::Skipped(*orbit, true)),
              c.leastOnRestarts * static_cast<double>(done));
    if (c.leastOnRestarts > 0) {
      EXPECT_GT(deep_stepwise::Skipped(*orbit, true), 0);
      // Whichever thread makes a run and its table first, the same picture.
      for (int threads : {1, 3}) {
        Fractal h;
        ShowFormulaPicture(h, p);
        EXPECT_EQ(Render(h, threads), picture) << threads << " threads";
      }
    }
    Fractal g;
    ShowFormulaPicture(g, p);
    g.deepBla = 0;
    EXPECT_GE(Agreement(picture, Render(g, 2)), 0.999);
    // A restart run's table counts with its points in the runs' budget.
    const std::size_t kept = deep_stepwise::RunsKept(*orbit).kept;
    const std::size_t points = deep_stepwise::RunsKept(*g.referenceCache.Kept()).kept;
    if (points > 0) {
      EXPECT_GT(kept, points);
    }
  }
}

namespace {
// The difference F_(n+L−1) ∘ … ∘ F_n(W + z, C + dc) − F_(n+L−1) ∘ … ∘ F_n(W, C) in MPFR.
void ExactSteps(const Fractal& f, const deep_stepwise::StepwiseDeep& deep,
                const deep_stepwise::StepTable& t, const BigFloat& cx, const BigFloat& cy,
                int n, int steps, double X, double Y, double zx, double zy, double dcx,
                double dcy, double& ox, double& oy) {
  const long bits = 600;
  BigFloat rx(X, bits), ry(Y, bits), px(X, bits), py(Y, bits), qx(bits), qy(bits);
  mpfr_add_d(px.get(), px.get(), zx, MPFR_RNDN);
  mpfr_add_d(py.get(), py.get(), zy, MPFR_RNDN);
  mpfr_set(qx.get(), cx.get(), MPFR_RNDN);
  mpfr_set(qy.get(), cy.get(), MPFR_RNDN);
  mpfr_add_d(qx.get(), qx.get(), dcx, MPFR_RNDN);
  mpfr_add_d(qy.get(), qy.get(), dcy, MPFR_RNDN);
  ReferenceScratch s(bits);
  for (int i = n; i < n + steps; ++i) {
    deep.StepWith(DeepParamsOf(f), t, i, rx, ry, cx, cy, s, nullptr);
    deep.StepWith(DeepParamsOf(f), t, i, px, py, qx, qy, s, nullptr);
  }
  mpfr_sub(px.get(), px.get(), rx.get(), MPFR_RNDN);
  mpfr_sub(py.get(), py.get(), ry.get(), MPFR_RNDN);
  ox = px.ToDouble();
  oy = py.ToDouble();
}
}  // namespace

// The composed steps of a run that starts at a later iteration against the formula's own
// steps in MPFR from that iteration on: for offsets within a step's radius (in every
// direction) and points within the table's reach, A·z + B·dc is the exact difference of the
// steps it stands for, with the constants of those iterations (the draws, i·M1, the parity
// and the shifts of the run's own iterations), through the folds on the side of the run's
// points. Runs at even and odd start iterations, levels from 2 to 512 steps.
TEST(DeepStepwise, ComposedStepsOfALaterRunAreTheFormulasOwnSteps) {
  struct Case {
    const char* picture;  // its formula, parameters and point
    int n;                // the run's first iteration
  };
  const Case cases[] = {
      {"f100_1e-30", 1501}, {"f104_1e-30", 700},  {"f105_1e-30", 1201}, {"f107_1e-30", 600},
      {"f119_1e-30", 901},  {"f121_1e-30", 1200}, {"f121_1e-30", 1201}, {"f128_1e-30", 101},
      {"f131_1e-30", 1003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " from " + std::to_string(c.n));
    const DeepPicture p = LoadPicture(kFixtures + c.picture + ".txt");
    Fractal f;
    ShowFormulaPicture(f, p);
    const deep_stepwise::StepwiseDeep& deep = *deep_stepwise::StepwiseDeepOf(DeepParamsOf(f));
    const int most = 1025;
    const auto table = deep_stepwise::TableFor(DeepParamsOf(f), deep, c.n + most);
    const long bits = 400;
    const BigFloat cx = Decimal(p.centreRe, bits), cy = Decimal(p.centreIm, bits);
    // The run from 0 at n, as the pixel loop keeps it (121: with the unfolded values).
    std::vector<double> re{0.0}, im{0.0}, unfolded;
    BigFloat x(0.0, bits), y(0.0, bits);
    ReferenceScratch s(bits);
    for (int i = c.n; i < c.n + most - 1; ++i) {
      double u = 0;
      deep.StepWith(DeepParamsOf(f), *table, i, x, y, cx, cy, s, &u);
      unfolded.push_back(u);
      re.push_back(x.ToDouble());
      im.push_back(y.ToDouble());
      if (deep.Escapes(DeepParamsOf(f), re.back(), im.back())) break;
    }
    unfolded.push_back(0.0);
    ASSERT_GE(re.size(), 300u) << "the run escapes early";
    const double dcMax = 1e-20;
    const auto bla = deep_stepwise::RunBlaTable(DeepParamsOf(f), deep, *table, re.data(), im.data(), deep.number() == 121 ? unfolded.data() : nullptr,
        c.n, static_cast<int>(re.size()), dcMax, 1);
    ASSERT_NE(bla, nullptr);
    const BlaTable::Run& run = bla->runs[0];
    int tried = 0;
    for (int l = 1; l < run.levels && l <= 9; ++l) {
      for (int j : {0, run.count[l] / 2, run.count[l] - 1}) {
        const BlaStep& step = run.At(l, j);
        if (!(step.r > 0)) continue;
        const int q = run.start + j * (1 << l);
        EXPECT_EQ(step.landX, re[q + (1 << l)]);
        for (int d = 0; d < 8; ++d) {
          const double r = 0.999 * step.r, angle = d * M_PI / 4 + 0.3;
          const double zx = r * std::cos(angle), zy = r * std::sin(angle);
          const double dcx = 0.7 * dcMax * std::sin(angle), dcy = -0.7 * dcMax * std::cos(angle);
          double ox, oy;
          ExactSteps(f, deep, *table, cx, cy, c.n + q, 1 << l, re[q], im[q], zx, zy, dcx, dcy, ox,
                     oy);
          const double lx = (step.a[0] * zx + step.a[1] * zy) + (step.b[0] * dcx + step.b[1] * dcy);
          const double ly = (step.a[2] * zx + step.a[3] * zy) + (step.b[2] * dcx + step.b[3] * dcy);
          EXPECT_LE(std::hypot(ox - lx, oy - ly), 1e-6 * std::hypot(lx, ly))
              << "level " << l << " from point " << q << " direction " << d;
          ++tried;
        }
      }
    }
    EXPECT_GE(tried, 8 * 12);
  }
}

// One step's linearisation a hair off its fold, on both sides, and on it (and well off it on
// the fold's negative side): within its radius
// the remainder stays within the tolerance in every direction (so no offset within it crosses
// the fold, which would leave a remainder of the size of the step itself); on the fold the
// step is never skipped. 121 folds only at even iterations, through the sign of its unfolded
// value M1·(X² − Y²).
TEST(DeepStepwise, LinearisedStepStaysOnItsSideOfTheFold) {
  struct Case {
    const char* picture;
    int i;
    double X, Y;
    bool skippable;  // false: the radius must be 0
  };
  const double tiny = 3e-17;
  const Case cases[] = {
      {"f105_1e-30", 10, tiny, -0.6, true},        {"f105_1e-30", 11, -0.7, -tiny, true},
      {"f105_1e-30", 12, 0.0, 0.4, false},         {"f119_1e-30", 10, -tiny, 0.3, true},
      {"f119_1e-30", 11, 0.5, tiny, true},         {"f119_1e-30", 12, 0.5, 0.0, false},
      {"f121_1e-30", 10, 0.5, 0.5 + 1e-16, true},  {"f121_1e-30", 12, -0.5 - 1e-16, 0.5, true},
      {"f121_1e-30", 14, 0.5, -0.5, false},        {"f121_1e-30", 11, 0.5, 0.5, true},
      {"f105_1e-30", 13, -0.4, 0.3, true},         {"f119_1e-30", 13, 0.2, -0.45, true},
  };
  const double tolerance = kBlaTolerance;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " at " + std::to_string(c.i));
    const DeepPicture p = LoadPicture(kFixtures + c.picture + ".txt");
    Fractal f;
    ShowFormulaPicture(f, p);
    const deep_stepwise::StepwiseDeep& deep = *deep_stepwise::StepwiseDeepOf(DeepParamsOf(f));
    const auto table = deep_stepwise::TableFor(DeepParamsOf(f), deep, c.i + 1);
    const double P = f.modifier1 * (c.X * c.X - c.Y * c.Y);
    StepLinearisation lin;
    ASSERT_TRUE(deep.LineariseAt(DeepParamsOf(f), *table, c.i, c.X, c.Y, P, tolerance, lin));
    if (!c.skippable) {
      EXPECT_EQ(lin.radius, 0.0);
      continue;
    }
    ASSERT_GT(lin.radius, 0.0);
    const BigFloat cx(0.1, 200), cy(-0.2, 200);
    for (int d = 0; d < 16; ++d) {
      const double r = 0.999 * lin.radius;
      const double zx = r * std::cos(d * M_PI / 8), zy = r * std::sin(d * M_PI / 8);
      double ox, oy;
      ExactSteps(f, deep, *table, cx, cy, c.i, 1, c.X, c.Y, zx, zy, 0, 0, ox, oy);
      const double lx = lin.a[0] * zx + lin.a[1] * zy, ly = lin.a[2] * zx + lin.a[3] * zy;
      EXPECT_LE(std::hypot(ox - lx, oy - ly), 1.01 * tolerance * std::hypot(lx, ly))
          << "direction " << d;
    }
  }
}

// Below double's range (pixels of 1e-600 and 1e-2000 / 16) a pixel's offset and its dc take a
// wide exponent while they are small: the random 100 and the random folded 105 and 119 at
// 1e-600 (places bisected for that depth; 105's escapes only at a few pixels before the count
// that doubles still resolve), the parity-folded 121 at 1e-600 and 1e-2000 (about a
// preperiodic point), each the brute force's picture in views that only the wide offsets
// resolve, taking every step and skipping by its runs' composed steps (which it does, and
// keeps the picture), skipping on 1, 2 and 3 threads alike.
TEST(DeepStepwise, WideOffsetsKeepThePictureFarBelowDoublesRange) {
  for (const char* name :
       {"f100_1e-600", "f105_1e-600", "f119_1e-600", "f121_1e-600", "f121_1e-2000"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = LoadPicture(kFixtures + name + ".txt");
    const std::vector<int> exact = AsIndices(p);
    EXPECT_GE(std::set<int>(exact.begin(), exact.end()).size(), 4u) << "a flat picture";
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    ASSERT_LT(Decimal(p.height, 64).Log2Abs() - std::log2(p.rows),
              DeepFormulaOf(f)->DeepestPixelLog2());
    f.deepBla = 0;
    const std::vector<int> every = Render(f, 2);
    EXPECT_GE(Agreement(every, exact), 0.995);
    EXPECT_EQ(Skipped(f), 0);
    f.deepBla = 1;
    const std::vector<int> one = Render(f, 1);
    EXPECT_GE(Agreement(one, exact), 0.995);
    EXPECT_GE(Agreement(one, every), 0.999);
    EXPECT_GT(Skipped(f), 0);
    EXPECT_EQ(Render(f, 2), one);
    EXPECT_EQ(Render(f, 3), one);
  }
}

// Each member's row (the shape and coefficients of its step, whether c is in it, its fold)
// against the member's own step in MPFR: the offset step of doubles is the exact difference
// of the steps from W and W + z (with c and c + dc) to the rounding, and the Jacobian at the
// full point with B (1, or 0 where c is not in the step) is its linear part, at even and odd
// iterations (the parity fold) and in every quadrant (the sign folds).
TEST(DeepStepwise, EachMembersRowIsItsOwnStep) {
  struct Point {
    int i;
    double X, Y;
  };
  const Point points[] = {{10, 0.3, -0.45}, {11, -0.7, 0.2}, {12, -0.25, -0.6}, {13, 0.55, 0.35}};
  const double zx = 3e-9, zy = -2e-9, dcx = 1e-9, dcy = 2.5e-9;
  for (const int number : deep_stepwise::StepwiseNumbers()) {
    SCOPED_TRACE("formula " + std::to_string(number));
    const DeepPicture p = LoadPicture(kFixtures + "f" + std::to_string(number) + "_1e-30.txt");
    Fractal f;
    ShowFormulaPicture(f, p);
    const DeepParams params = DeepParamsOf(f);
    const deep_stepwise::StepwiseDeep& deep = *deep_stepwise::StepwiseDeepOf(params);
    ASSERT_EQ(deep.number(), number);
    const auto table = deep_stepwise::TableFor(params, deep, 16);
    const BigFloat cx(0.1, 600), cy(-0.2, 600);
    for (const Point& c : points) {
      SCOPED_TRACE("at " + std::to_string(c.i));
      double ox, oy;
      ExactSteps(f, deep, *table, cx, cy, c.i, 1, c.X, c.Y, zx, zy, dcx, dcy, ox, oy);
      // The unfolded value of the step from W and from W + z, as the runs keep them.
      double P = 0, full = 0;
      {
        BigFloat x(c.X, 600), y(c.Y, 600), px(c.X, 600), py(c.Y, 600);
        mpfr_add_d(px.get(), px.get(), zx, MPFR_RNDN);
        mpfr_add_d(py.get(), py.get(), zy, MPFR_RNDN);
        ReferenceScratch s(600);
        deep.StepWith(params, *table, c.i, x, y, cx, cy, s, &P);
        deep.StepWith(params, *table, c.i, px, py, cx, cy, s, &full);
      }
      double nzx = 0, nzy = 0, j[4] = {};
      deep_stepwise::WithMember(number, [&]<int N>(std::integral_constant<int, N>) {
        const deep_stepwise::OffsetStep<N> step{deep_stepwise::ModifiersOf(params)};
        step(*table, c.i, c.X, c.Y, P, zx, zy, dcx, dcy, nzx, nzy);
        deep_stepwise::StepJacobian<N, double>(*table, params, c.i, c.X + zx, c.Y + zy, full, j);
      });
      EXPECT_LE(std::hypot(nzx - ox, nzy - oy), 1e-12 * std::hypot(ox, oy));
      const double b = deep.row().withC ? 1.0 : 0.0;
      const double lx = j[0] * zx + j[1] * zy + b * dcx, ly = j[2] * zx + j[3] * zy + b * dcy;
      EXPECT_LE(std::hypot(lx - ox, ly - oy), 1e-6 * std::hypot(ox, oy));
    }
  }
}
