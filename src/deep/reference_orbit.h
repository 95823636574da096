// The reference orbit of a deep picture: the orbit of one point P inside the view, computed
// once in arbitrary precision and kept as doubles, against which every pixel's orbit is
// followed as a small offset (deep/formula.h). A pixel's offset from P is its offset
// from the view's centre plus (centre − P), taken exactly and rounded once
// (ReferenceOffset), so one orbit serves every view that still holds P, at a precision its
// depth allows, and any iteration count up to the orbit's own (a larger count continues the
// orbit from its last point in full precision).
//
// It holds two runs of points in one array:
//   - the start run: Z0 = the formula's start point (P itself for formulas whose orbits start
//     at their own point), Z1 = F(Z0, P), ... ;
//   - the rebase run: R0 = 0 (the critical point), R1 = F(0, P), ... , which a pixel's orbit
//     restarts on whenever it comes near 0, less than twice as far from it as from the
//     reference (rebasing), so no glitch correction is ever needed. When the start point is 0
//     both runs are the same points.
// Each run ends after its first point that escapes (kept, since a pixel one step behind still
// steps onto it), or when the iteration count is reached.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "numbers/big_float.h"
#include "numbers/wide_double.h"

struct DeepParams;
class DeepFormula;
struct BlaTable;
struct WideBlaTable;

// What an orbit is computed for: the point iterated, the formula and its parameters.
struct ReferencePlan {
  BigFloat pointX, pointY;  // at `precision` bits
  const DeepFormula* formula = nullptr;
  long precision = 0;
  int iterations = 0;
  double bailout = 0;
  double modifiers[4] = {0, 0, 0, 0};
  int randomSeed = 0;
  std::string text;  // DeepFormula::PlanText

  // The same formula and parameters, enough precision for the view, and the point inside
  // the view: an orbit of this plan serves the view once it holds enough iterations.
  bool Fits(const DeepParams& f, const DeepFormula& deep) const;
  // Fits, and holds at least the fractal's iteration count.
  bool Serves(const DeepParams& f, const DeepFormula& deep) const;
};

// The full-precision last point of a run that reached its iteration count still bounded.
struct ReferenceRunEnd {
  BigFloat x, y;
  BigFloat u, v;  // the second point's (DeepFormula::HasSecondPoint)
};

struct ReferenceOrbit : ReferencePlan {
  // The points, start run first: indices [0, startLength), then [rebaseStart, rebaseEnd).
  std::vector<double> re, im;
  // The second point at the same indices, for a formula whose orbit carries one
  // (DeepFormula::HasSecondPoint); empty for every other.
  std::vector<double> re2, im2;
  int startLength = 0;
  int rebaseStart = 0, rebaseEnd = 0;
  // Where each run goes on when the iteration count grows (null for a run that ended by
  // escaping or leaving doubles' range; the rebase run shares the start run's when both are
  // the same points).
  std::shared_ptr<const ReferenceRunEnd> startRunEnd, rebaseRunEnd;

  // The table of linearised steps of the last pictures (deep/bla.h), built on first use.
  mutable std::mutex blaMutex;
  mutable std::shared_ptr<const BlaTable> bla;
  mutable std::shared_ptr<const WideBlaTable> wideBla;  // the same for wide offsets
  // Formula 7's composed steps of its pair of points (deep/coupled.cpp), built once.
  mutable std::shared_ptr<const void> coupledBla;

  // The runs that start at later iterations, of the formulas whose step changes with the
  // iteration (deep/stepwise.h), made on demand and kept within a budget of bytes.
  mutable std::mutex runsMutex;
  mutable std::shared_ptr<void> stepwiseRuns;

  // False for an orbit pixels cannot follow (its rebase run has no second point: parameters
  // that are not numbers, or no memory for it).
  bool Usable() const;
};

// The nearest WideDouble of an arbitrary-precision number.
WideDouble ToWide(const BigFloat& x);

// Bits a reference orbit at the view's centre needs: the view's depth below the centre's
// magnitude, the finest sample (16383 pixels, 6 x 6 supersampling) and a margin, rounded up
// to 64 so that zooming on the reference keeps one orbit for a long way.
long ReferencePrecision(const DeepParams& f);

// (view centre − the orbit's point), exactly, rounded once to doubles: what every pixel's
// offset from the centre is moved by.
void ReferenceOffset(const DeepParams& f, const ReferencePlan& plan, double& x, double& y);
// The same with a wide exponent, for views below double's range.
void ReferenceOffsetWide(const DeepParams& f, const ReferencePlan& plan, WideDouble& x,
                         WideDouble& y);

// The plan of an orbit at the view's centre rounded to `precision` bits, for the fractal's
// formula parameters and iteration count.
ReferencePlan PlanAtCentre(const DeepParams& f, const DeepFormula& deep, long precision);

// The orbit of the plan (whose point and parameters are taken from the plan, the formula's
// other constants from f). When `from` is an orbit of the same point, precision and
// parameters, its points are kept and its runs continued. Null when `stop` was set (or
// f.iterationStop) before it was done.
std::shared_ptr<const ReferenceOrbit> ComputeReferenceOrbit(
    const DeepParams& f, const DeepFormula& deep, const ReferencePlan& plan,
    const ReferenceOrbit* from = nullptr, const std::atomic<int>* stop = nullptr);

// The orbit at the view's centre for the fractal's current view, formula and parameters.
std::shared_ptr<const ReferenceOrbit> BuildReferenceOrbit(const DeepParams& f,
                                                          const DeepFormula& deep,
                                                          long precision);

// The engine's kept reference orbit and the computation of new ones.
//
// Get may be called from every worker at once: the first caller that finds the kept orbit
// unfit computes the new one (or continues the kept one to more iterations) while the others
// wait, so all of them work against the same points whatever the thread count.
//
// Request never waits: it gives the kept orbit when it serves, else sets the computation of
// the orbit the view needs going on the cache's own thread (Explore Mode keeps its previous
// frame meanwhile) and gives null. A computation that a newer view makes useless is stopped.
class ReferenceCache {
 public:
  ReferenceCache() = default;
  ~ReferenceCache();
  ReferenceCache(const ReferenceCache&) = delete;
  ReferenceCache& operator=(const ReferenceCache&) = delete;

  // Null only when `stop` (or f.iterationStop) was set while waiting or computing.
  std::shared_ptr<const ReferenceOrbit> Get(const DeepParams& f, const DeepFormula& deep,
                                            const std::atomic<int>* stop = nullptr);
  std::shared_ptr<const ReferenceOrbit> Request(const DeepParams& f, const DeepFormula& deep);
  // Keeps this orbit (as if it had just been computed here).
  void Keep(std::shared_ptr<const ReferenceOrbit> orbit);
  std::shared_ptr<const ReferenceOrbit> Kept() const;
  void Clear();
  // How many orbits have been computed anew, and how many continued to a larger iteration
  // count (reuse shows as unchanged counts).
  int Builds() const;
  int Extensions() const;
  // Waits until no computation is under way or waiting for the thread (for tests).
  void WaitIdle();

 private:
  struct Job;
  std::shared_ptr<Job> NewJob(const DeepParams& f, const DeepFormula& deep, bool ownThread);
  void Finish(const Job& job, std::shared_ptr<const ReferenceOrbit> orbit);
  void ThreadLoop();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<const ReferenceOrbit> orbit_;
  std::shared_ptr<Job> running_;  // computed now, here or on the thread
  std::shared_ptr<Job> waiting_;  // for the thread
  std::thread thread_;
  bool quit_ = false;
  int builds_ = 0;
  int extensions_ = 0;
};
