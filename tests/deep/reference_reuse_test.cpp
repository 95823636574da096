// One reference orbit for many views: kept while the iteration count grows (continued from its
// last full-precision point) and while the view still holds its point; pictures from a kept
// orbit are those of a fresh orbit at the same point; computations that are stopped end
// within a few steps, on the caller's thread and on the cache's own.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "deep_brute_force.h"
#include "deep_pictures.h"
#include "deep/delta.h"
#include "deep/formula.h"
#include "deep/formula1.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"

namespace {
const std::string kFixtures = std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep/";

DeepPicture Fixture(const std::string& name) { return LoadPicture(kFixtures + name + ".txt"); }

// Formula 1 at (x, y), a square view of this size.
void ShowPoint(Fractal& f, double x, double y, double size, int iterations) {
  f.renderWidth = f.renderHeight = 64;
  f.SetMode(kRenderMode);
  f.modifier1 = 1;
  f.modifier2 = 2;
  f.modifier3 = f.modifier4 = 0;
  f.SetBailout(4);
  f.SetIterations(iterations);
  f.SetPlaneView(PlaneView::FromCentre(BigFloat(x, 64), BigFloat(y, 64), BigFloat(size, 64),
                                       BigFloat(size, 64)));
}

void Zoom(Fractal& f, double fraction) {
  PlaneView v = f.view;
  v.MoveEdgesInwards(fraction, fraction);
  f.SetPlaneView(v);
}

void Shift(Fractal& f, double fx, double fy) {
  PlaneView v = f.view;
  v.ShiftCentre(fx, fy);
  f.SetPlaneView(v);
}
}  // namespace

TEST(ReferenceReuse, KeptWhileTheIterationsGrowAndTheViewHoldsItsPoint) {
  const DeepPicture p = Fixture("spiral_1e-60");
  Fractal f;
  ShowPicture(f, p, p.iterations - 200);
  const std::vector<int> first = Render(f, 2);
  const auto base = f.referenceCache.Kept();
  ASSERT_TRUE(base && base->Usable());
  struct Step {
    const char* what;
    void (*change)(Fractal&);
    int builds, extensions;
  };
  const Step steps[] = {
      {"the same view again", [](Fractal&) {}, 1, 0},
      {"zoomed in on the centre", [](Fractal& g) { Zoom(g, 0.3); }, 1, 0},
      {"zoomed out past the start", [](Fractal& g) { Zoom(g, -2.0); }, 1, 0},
      {"fewer iterations", [](Fractal& g) { SetCount(g, g.iterations - 50); }, 1, 0},
      {"more iterations than it holds", [](Fractal& g) { SetCount(g, g.iterations + 250); },
       1, 1},
      {"moved with its point inside", [](Fractal& g) { Shift(g, 0.3, -0.2); }, 1, 1},
      {"zoomed in off its point, the point still inside",
       [](Fractal& g) { Zoom(g, 0.15); }, 1, 1},
      {"moved until its point is outside", [](Fractal& g) { Shift(g, 0.4, 0.0); }, 2, 1},
      {"a changed modifier", [](Fractal& g) { g.modifier2 = 2.0000001; }, 3, 1},
  };
  for (const Step& s : steps) {
    s.change(f);
    Render(f, 2);
    EXPECT_EQ(f.referenceCache.Builds(), s.builds) << s.what;
    EXPECT_EQ(f.referenceCache.Extensions(), s.extensions) << s.what;
  }
  // Zooming on far past what its precision resolves needs a new one.
  const int builds = f.referenceCache.Builds();
  BigFloat w = f.view.Width(), h = f.view.Height();
  mpfr_mul_2si(w.get(), w.get(), -200, MPFR_RNDN);
  mpfr_mul_2si(h.get(), h.get(), -200, MPFR_RNDN);
  PlaneView deeper = f.view;
  deeper.SetExtents(w, h);
  f.SetPlaneView(deeper);
  Render(f, 2);
  EXPECT_EQ(f.referenceCache.Builds(), builds + 1);
  EXPECT_GE(f.referenceCache.Kept()->precision, ReferencePrecision(DeepParamsOf(f)));
}

// The picture of a kept orbit, continued to more iterations and seen from a moved and zoomed
// view, against the picture of an orbit computed afresh at the same point and precision;
// on 1, 2 and 3 threads.
TEST(ReferenceReuse, KeptOrbitGivesTheFreshOrbitsPicture) {
  for (const char* name : {"minibrot_1e-20", "spiral_1e-60", "minibrot_1e-150", "spiral_1e-290"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = Fixture(name);
    Fractal kept;
    ShowPicture(kept, p, p.iterations / 2);
    Render(kept, 2);
    Shift(kept, 0.2, 0.1);
    Zoom(kept, 0.2);
    SetCount(kept, p.iterations);
    const std::vector<int> one = Render(kept, 1);
    ASSERT_EQ(kept.referenceCache.Builds(), 1);
    ASSERT_EQ(kept.referenceCache.Extensions(), 1);
    EXPECT_EQ(Render(kept, 2), one);
    EXPECT_EQ(Render(kept, 3), one);
    const auto orbit = kept.referenceCache.Kept();

    Fractal fresh;
    ShowPicture(fresh, p, p.iterations);
    fresh.SetPlaneView(kept.view);
    const DeepFormula& deep = *DeepFormulaOf(fresh);
    const auto again = ComputeReferenceOrbit(DeepParamsOf(fresh), deep, *orbit);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->re, orbit->re);
    EXPECT_EQ(again->im, orbit->im);
    EXPECT_EQ(again->startLength, orbit->startLength);
    fresh.referenceCache.Keep(again);
    EXPECT_EQ(Render(fresh, 2), one);
    EXPECT_EQ(fresh.referenceCache.Builds(), 0);
  }
}

// The fixture's own view computed against an orbit of a point a third of the way to its edge:
// as close to the brute force as an orbit at its centre.
TEST(ReferenceReuse, OrbitOffTheCentreMatchesTheBruteForce) {
  for (const char* name : {"spiral_1e-20", "minibrot_1e-60", "spiral_1e-150", "minibrot_1e-290"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = Fixture(name);
    Fractal f;
    ShowPicture(f, p, p.iterations);
    Shift(f, 0.33, -0.3);
    Render(f, 2);
    ShowPicture(f, p, p.iterations);
    const std::vector<int> picture = Render(f, 2);
    EXPECT_EQ(f.referenceCache.Builds(), 1);
    EXPECT_GE(Agreement(picture, AsIndices(p)), 0.995);
  }
}

namespace {
// Formula 1's deep path, which at one step of its reference orbit says so and waits until the
// test lets it go on, and which counts the steps it takes after that.
class HeldFormula final : public DeepFormula {
 public:
  // Holds the first computation that reaches step holdAt, once armed.
  HeldFormula(const DeepFormula& real, int holdAt, bool armed = true)
      : real_(real), holdAt_(holdAt), held_(!armed) {}
  void Arm() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }
  void StartPoint(const DeepParams& f, double& x, double& y) const override {
    real_.StartPoint(f, x, y);
  }
  void ReferenceStep(const DeepParams& f, int i, BigFloat& x, BigFloat& y, const BigFloat& cx,
                     const BigFloat& cy, ReferenceScratch& s) const override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (released_ && i == 0) counting_ = false;  // the next computation has begun
    if (counting_) ++stepsAfterRelease_;
    if (i == holdAt_ && !held_) {
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
      counting_ = true;
    }
    lock.unlock();
    real_.ReferenceStep(f, i, x, y, cx, cy, s);
  }
  bool Escapes(const DeepParams& f, double x, double y) const override { return real_.Escapes(f, x, y); }
  void EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                       const double* dcy, int n, int* out) const override {
    real_.EvaluateOffsets(f, orbit, dcx, dcy, n, out);
  }
  double DeepestPixelLog2() const override { return real_.DeepestPixelLog2(); }

  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int StepsAfterRelease() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stepsAfterRelease_;
  }

 private:
  const DeepFormula& real_;
  const int holdAt_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool held_, released_ = false, counting_ = false;
  mutable int stepsAfterRelease_ = 0;
};
}  // namespace

// A view inside the set (its orbit never escapes) with far more iterations than any test
// should compute: each way of stopping must end the computation within a few hundred steps
// of the moment it is asked to, and keep nothing.
TEST(ReferenceReuse, StoppedComputationEndsWithinAFewSteps) {
  enum class Way { kCallerFlag, kIterationStop, kViewThatMakesItUseless };
  for (Way way : {Way::kCallerFlag, Way::kIterationStop, Way::kViewThatMakesItUseless}) {
    SCOPED_TRACE(static_cast<int>(way));
    Fractal f;
    ShowPoint(f, -0.1, 0.1, 1e-20, 50'000'000);
    HeldFormula held(*DeepFormulaOf(f), 1000);
    std::atomic<int> stop{0};
    std::shared_ptr<const ReferenceOrbit> got = std::make_shared<ReferenceOrbit>();
    std::thread caller;
    if (way == Way::kViewThatMakesItUseless) {
      EXPECT_EQ(f.referenceCache.Request(DeepParamsOf(f), held), nullptr);
      held.WaitUntilHeld();
      f.SetIterations(100);
      f.modifier1 = 1.5;  // another formula: a new orbit, which is quick
      EXPECT_EQ(f.referenceCache.Request(DeepParamsOf(f), held), nullptr);
      held.Release();
      f.referenceCache.WaitIdle();
      EXPECT_EQ(f.referenceCache.Builds(), 1);  // the second only
      EXPECT_EQ(f.referenceCache.Kept()->iterations, 100);
    } else {
      if (way == Way::kIterationStop) f.iterationStop = &stop;
      const std::atomic<int>* own = way == Way::kCallerFlag ? &stop : nullptr;
      caller = std::thread([&] { got = f.referenceCache.Get(DeepParamsOf(f), held, own); });
      held.WaitUntilHeld();
      stop.store(1);
      held.Release();
      caller.join();
      f.iterationStop = nullptr;
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(f.referenceCache.Builds(), 0);
      EXPECT_EQ(f.referenceCache.Kept(), nullptr);
    }
    EXPECT_LE(held.StepsAfterRelease(), 300);
  }
}

// The scalar offset loop gives a pixel up once its stop flag is set: a point that escapes
// only after about 140,000 iterations (just right of the cusp, against the orbit of 0).
TEST(ReferenceReuse, ScalarOffsetLoopLooksAtItsStopFlag) {
  Fractal f;
  ShowPoint(f, 0.0, 0.0, 1e-20, 400'000);
  const DeepFormula& deep = *DeepFormulaOf(f);
  const auto orbit = ComputeReferenceOrbit(DeepParamsOf(f), deep, PlanAtCentre(DeepParamsOf(f), deep, 64));
  ASSERT_TRUE(orbit && orbit->Usable());
  const auto params = Formula1Offset::MakeParams<DoubleOps>(DeepParamsOf(f));
  const double dc = 0.25 + 5e-10;
  std::atomic<int> stop{0};
  const int free = FollowOffsetOrbit<DoubleOps, Formula1Offset>(
      *orbit, params, dc, 0.0, f.iterations, f.bailout, nullptr, nullptr, &stop);
  EXPECT_GT(free, 3 * kStopCheckSteps / 2);
  stop.store(1);
  EXPECT_EQ((FollowOffsetOrbit<DoubleOps, Formula1Offset>(*orbit, params, dc, 0.0, f.iterations,
                                                           f.bailout, nullptr, nullptr, &stop)),
            -1);
}

// Explore Mode asks without waiting: nothing until the cache's thread has the orbit; and a
// computation for a view the user has already left again is stopped, so it never replaces
// the orbit that serves the view shown.
TEST(ReferenceReuse, ExploreModeAsksWithoutWaiting) {
  Fractal f;
  ShowPoint(f, -0.1, 0.1, 1e-20, 5000);
  HeldFormula held(*DeepFormulaOf(f), 1000, false);
  EXPECT_EQ(f.referenceCache.Request(DeepParamsOf(f), held), nullptr);
  f.referenceCache.WaitIdle();
  const auto shown = f.referenceCache.Request(DeepParamsOf(f), held);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(f.referenceCache.Builds(), 1);

  held.Arm();
  Shift(f, 0.8, 0.0);
  EXPECT_EQ(f.referenceCache.Request(DeepParamsOf(f), held), nullptr);
  held.WaitUntilHeld();
  Shift(f, -0.8, 0.0);
  EXPECT_EQ(f.referenceCache.Request(DeepParamsOf(f), held), shown);
  held.Release();
  f.referenceCache.WaitIdle();
  EXPECT_EQ(f.referenceCache.Kept(), shown);
  EXPECT_EQ(f.referenceCache.Builds(), 1);
  EXPECT_LE(held.StepsAfterRelease(), 300);
}

// Moving on: once the view has taken the orbit's point halfway to its edge, the orbit of the
// new centre is computed ahead while the kept one still serves, so the view never waits.
TEST(ReferenceReuse, OrbitAheadWhenThePointNearsTheEdge) {
  struct Case {
    double shift;
    int builds;
  };
  for (const Case c : {Case{0.2, 1}, Case{-0.35, 2}}) {
    SCOPED_TRACE(c.shift);
    Fractal f;
    ShowPoint(f, -0.1, 0.1, 1e-20, 2000);
    const DeepFormula& deep = *DeepFormulaOf(f);
    EXPECT_EQ(f.referenceCache.Request(DeepParamsOf(f), deep), nullptr);
    f.referenceCache.WaitIdle();
    const auto first = f.referenceCache.Kept();
    Shift(f, c.shift, 0.0);
    EXPECT_EQ(f.referenceCache.Request(DeepParamsOf(f), deep), first);
    f.referenceCache.WaitIdle();
    EXPECT_EQ(f.referenceCache.Builds(), c.builds);
    const auto now = f.referenceCache.Request(DeepParamsOf(f), deep);
    ASSERT_NE(now, nullptr);
    double x = 1, y = 1;
    ReferenceOffset(DeepParamsOf(f), *now, x, y);
    if (c.builds == 2) {
      EXPECT_EQ(std::hypot(x, y), 0.0);  // the new orbit is the centre's
    }
  }
}
