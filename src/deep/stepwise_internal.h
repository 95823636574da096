// What the doubles of deep/stepwise.cpp and the wide offsets of deep/stepwise_wide.cpp share
// for the formulas whose step changes with the iteration: the runs an orbit keeps, how a pixel
// gets one, the tests, each formula's offset step, written once over an operations type
// (deep/delta.h), and the pixel loop, written once over the offsets' number type.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include "deep/delta.h"
#include "deep/derivative.h"
#include "deep/follow.h"
#include "deep/params.h"
#include "deep/stepwise.h"
#include "numbers/wide_double.h"

struct BlaTable;

namespace deep_stepwise {

// A pixel restarts where its point is nearer 0 than a thousandth of its reference point (in
// the larger coordinate, so that no square leaves double's range).
constexpr double kGlitchRatio = 1e-3;


// |X + z| − |X| by the signs of X and X + z: exact where both keep their sign, and where the
// sign changes both are smaller than z. (Doubles by value: the compiler keeps the branches,
// which the loop of doubles predicts well, instead of selecting without them.)
inline double AbsOffset(double X, double z) {
  const double w = X + z;
  if (X >= 0) return w >= 0 ? z : -(X + X + z);
  return w < 0 ? -z : X + X + z;
}
inline WideDouble AbsOffset(const WideDouble& X, const WideDouble& z) {
  const WideDouble w = X + z;
  if (NonNegative(X)) return NonNegative(w) ? z : -(X + X + z);
  return Negative(w) ? -z : X + X + z;
}

// The formula's test on the point after a step (its row's; 105's point before its folds has
// the same squares).
template <int N>
inline bool Outside(double X, double Y, double bailout) {
  constexpr StepTest kTest = RowOf(N).test;
  if constexpr (kTest == StepTest::kDifference) return !(X * X - Y * Y < bailout);
  if constexpr (kTest == StepTest::kSumAtLeast) return X * X + Y * Y >= bailout;
  return !(X * X + Y * Y < bailout);
}

// One run a pixel can be on (deep_stepwise.cpp).
struct Slot;

// A run of the orbit that starts at iteration `first`: its points W_first, W_first+1, …, and
// (formula 121) the unfolded value of each even step from them; `hold` keeps them while used.
struct Run {
  const double* re = nullptr;
  const double* im = nullptr;
  const double* unfolded = nullptr;
  int first = 0, length = 0;
  std::shared_ptr<const Slot> hold;
  std::shared_ptr<const BlaTable> bla;  // its composed steps, or null
};

// The runs kept with one reference orbit.
struct Runs {
  std::shared_ptr<const StepTable> table;
  std::mutex mutex;
  std::map<int, std::shared_ptr<Slot>> slots;  // by start iteration (-1: the start run)
  std::list<int> recent;                       // kept slots, most recently used first
  std::size_t keptBytes = 0, peakBytes = 0;
  int dropped = 0;
  std::atomic<int> made{0};
  std::atomic<long long> restarts{0};
  // The composed steps of the orbit's own two runs (outside the budget, as their points are),
  // by the run's first point.
  std::mutex ownBlaMutex;
  std::map<const double*, std::shared_ptr<const BlaTable>> ownBla;
  std::atomic<long long> skipped{0}, skippedOnRestarts{0};
};

// The runs of the orbit, made with it on first use.
Runs& RunsOf(const DeepParams& f, const StepwiseDeep& deep, const ReferenceOrbit& orbit);

// The run of the orbit that starts at 0 at iteration n (n = -1: the start run), long enough
// for pixels that go to `iterations`, made on first use or after it was dropped. False when
// stopped while it was made.
bool RunAt(const DeepParams& f, const StepwiseDeep& deep, const ReferenceOrbit& orbit, Runs& runs,
           int n, int iterations, Run& run);

// RunAt, with the run's composed steps (deep/bla.h) for pixels with |dc| <= dcMax
// when dcMax is not 0.
bool RunWithBla(const DeepParams& f, const StepwiseDeep& deep, const ReferenceOrbit& orbit,
                Runs& runs, int n, int iterations, double dcMax, Run& run);

// z' = F_i(Z + z, C + dc) − F_i(Z, C), the shifts cancelled, over the operations type O, by
// the shape and coefficients of the member's row. (X, Y) is the run's point, P its unfolded
// value of the step where the row folds at it.
template <int N, class O = DoubleOps>
struct OffsetStep : Modifiers {
  using V = typename O::V;
  void operator()(const StepTable& t, int i, const V& X, const V& Y, const V& P, const V& zx,
                  const V& zy, const V& dcx, const V& dcy, V& nzx, V& nzy) const {
    constexpr StepRow kRow = RowOf(N);
    const auto set = [&](Coefficient c) { return O::Set(CoefficientAt(c, t, i, *this)); };
    const V dxx = O::Mul(O::Add(O::Add(X, X), zx), zx);
    const V dyy = O::Mul(O::Add(O::Add(Y, Y), zy), zy);
    const V dxy = O::Add(O::Mul(O::Add(X, zx), zy), O::Mul(Y, zx));
    if constexpr (kRow.shape == StepShape::kSquare) {
      const V d = O::Sub(dxx, dyy);
      if constexpr (kRow.q == Coefficient::kOne) {
        WithC(d, O::Mul(set(kRow.w), dxy), dcx, dcy, nzx, nzy);
      } else {
        const V p = O::Mul(set(kRow.q), d);
        if constexpr (kRow.Unfolds())
          WithC(i % 2 == 0 ? AbsOffset(P, p) : p, O::Mul(set(kRow.w), dxy), dcx, dcy, nzx, nzy);
        else
          WithC(p, O::Mul(set(kRow.w), dxy), dcx, dcy, nzx, nzy);
      }
    } else if constexpr (kRow.shape == StepShape::kAbsProduct) {
      const V da = AbsOffset(X, zx), db = AbsOffset(Y, zy);
      const V dab = O::Add(O::Mul(O::Add(Magnitude(X), da), db), O::Mul(Magnitude(Y), da));
      WithC(O::Sub(dxx, dyy), O::Mul(set(kRow.w), dab), dcx, dcy, nzx, nzy);
    } else {
      const V q = set(kRow.q);
      WithC(O::Sub(O::Mul(q, AbsOffset(X, zx)), O::Mul(q, AbsOffset(Y, zy))),
            O::Mul(set(kRow.w), dxy), dcx, dcy, nzx, nzy);
    }
  }
  // z' from the step's parts (x, y): plus dc where c is in the step, else as they are (the
  // pixel only gives the start).
  static void WithC(const V& x, const V& y, const V& dcx, const V& dcy, V& nzx, V& nzy) {
    if constexpr (RowOf(N).withC) {
      nzx = O::Add(x, dcx);
      nzy = O::Add(y, dcy);
    } else {
      (void)dcx, (void)dcy;
      nzx = x;
      nzy = y;
    }
  }
  // Whether the step from (X, Y) may be made with an offset scaled by a power of two
  // (deep/wide.h): where the step folds the plane, the point it folds must be far from
  // the fold, so that no offset below 2^-470 takes it across.
  static bool FarFromFolds(int i, double X, double Y, double P) {
    constexpr double kFar = 0x1p-400;
    constexpr StepFold kFold = RowOf(N).fold;
    if constexpr (kFold == StepFold::kAxes) return std::fabs(X) >= kFar && std::fabs(Y) >= kFar;
    if constexpr (kFold == StepFold::kUnfolded) return i % 2 != 0 || std::fabs(P) >= kFar;
    (void)i, (void)X, (void)Y, (void)P;
    return true;
  }
};

// The signs of the folds: the derivative of |v| is sign(v) (+1 at 0, the side the offsets
// take there too).
inline double SignOf(double v) { return v >= 0 ? 1.0 : -1.0; }
inline WideDouble SignOf(const WideDouble& v) { return WideDouble::Of(NonNegative(v) ? 1.0 : -1.0); }

// The Jacobian of step i of formula N at the full point (x, y), row-major, with the
// iteration's coefficients and the folds' signs taken at the full point (P its unfolded
// value, whose sign folds the step at even i where the row folds there). V is double or
// WideDouble.
template <int N, class V>
inline void StepJacobian(const StepTable& t, const DeepParams& f, int i, const V& x, const V& y,
                         const V& P, V j[4]) {
  auto k = [](double v) {
    if constexpr (std::is_same_v<V, double>) return v;
    else return WideDouble::Of(v);
  };
  constexpr StepRow kRow = RowOf(N);
  const Modifiers m = ModifiersOf(f);
  const V w = k(CoefficientAt(kRow.w, t, i, m));
  (void)P;
  if constexpr (kRow.shape == StepShape::kSquare) {  // q·(x² − y²), w·x·y
    double q = CoefficientAt(kRow.q, t, i, m);
    if constexpr (kRow.Unfolds())
      if (i % 2 == 0 && Negative(P)) q = -q;
    j[0] = k(2.0 * q) * x, j[1] = k(-2.0 * q) * y, j[2] = w * y, j[3] = w * x;
  } else if constexpr (kRow.shape == StepShape::kAbsProduct) {  // w·|x|·|y|
    j[0] = k(2.0) * x, j[1] = k(-2.0) * y;
    j[2] = w * SignOf(x) * Magnitude(y), j[3] = w * SignOf(y) * Magnitude(x);
  } else {  // q·(|x| − |y|), w·x·y
    const V q = k(CoefficientAt(kRow.q, t, i, m));
    j[0] = q * SignOf(x), j[1] = -(q * SignOf(y)), j[2] = w * y, j[3] = w * x;
  }
}

// Formula N's derivative for the distance estimate (deep/derivative.h): D -> J·D + h by the
// Jacobian of its full step, J·D alone for 200 (c has no part in its step; its orbit starts
// at the pixel's point, D_0 = h). A restart changes nothing in it: D is of the full point.
template <int N>
class StepwiseDerivative : public PlaneDerivative {
 public:
  StepwiseDerivative(const DeepParams& f, const StepTable& table, const DeepPixelSteps& steps,
                     DeepEscapeDerivative* out, bool atPoint)
      : PlaneDerivative(steps, out), f_(f), table_(table) {
    if (atPoint) StartAtPoint();
  }

  // Step i from the full point (x, y) (121: P, its unfolded value).
  [[gnu::always_inline]] void Step(int i, double x, double y, double P) {
    double j[4];
    StepJacobian<N, double>(table_, f_, i, x, y, P, j);
    StepBy<kWithC>(j[0], j[1], j[2], j[3]);
  }
  // The same from a full point of any size, in WideDouble.
  void StepWide(int i, const WideDouble& x, const WideDouble& y, const WideDouble& P) {
    WideDouble j[4];
    StepJacobian<N, WideDouble>(table_, f_, i, x, y, P, j);
    StepWideBy(j, kWithC);
  }

 private:
  static constexpr bool kWithC = RowOf(N).withC;
  const DeepParams& f_;
  const StepTable& table_;
};

// A pixel's derivative of formula N in FollowRuns: none (NoDerivative), or StepwiseDerivative
// writing to `out`.
template <class Derivative>
Derivative PixelDerivative(const DeepParams& f, const StepTable& table,
                           const DeepPixelSteps* steps, DeepEscapeDerivative* out, bool atPoint) {
  if constexpr (Derivative::kOn) {
    return Derivative(f, table, *steps, out, atPoint);
  } else {
    (void)f, (void)table, (void)steps, (void)out, (void)atPoint;
    return Derivative{};
  }
}

// The runs of FollowRuns (the Runs of deep/follow.h): the orbit's start run and, wherever a
// pixel goes on from near 0, the run from 0 at its own iteration, made on first use.
class RestartingRuns {
 public:
  // `restarted` holds a pixel's latest restart run while it is on it (kept apart, so that
  // this object, whose members the loop reads at every step, stays in registers).
  RestartingRuns(const StepwiseDeep& deep, const DeepParams& f, const ReferenceOrbit& orbit,
                 Runs& runs, int iterations, double dcMax, const Run& start, Run& restarted)
      : deep_(deep), f_(f), orbit_(orbit), runs_(runs), iterations_(iterations), dcMax_(dcMax),
        start_(start), restarted_(restarted) {}

  // Each pixel starts on the start run.
  void Begin() { run_ = &start_; }
  bool Stopped() const { return f_.StopRequested(); }
  int Index(int i) const { return i - run_->first; }
  bool Ends(int idx) const { return idx + 1 >= run_->length; }
  const Run& Current() const { return *run_; }
  OntoZero FromZero(int i) {
    if (!RunWithBla(f_, deep_, orbit_, runs_, i, iterations_, dcMax_, restarted_))
      return OntoZero::kUnmade;
    run_ = &restarted_;
    ++restarts;
    return run_->length < 2 ? OntoZero::kNoPoint : OntoZero::kOn;
  }
  // On by a step or composed step of `length` iterations: its skipped ones counted.
  void Stepped(int length) {
    if (length != 1) [[unlikely]] {
      skipped += length - 1;
      if (run_ == &restarted_) skippedOnRestarts += length - 1;
    }
  }

  long long restarts = 0, skipped = 0, skippedOnRestarts = 0;

 private:
  const StepwiseDeep& deep_;
  const DeepParams& f_;
  const ReferenceOrbit& orbit_;
  Runs& runs_;
  const int iterations_;
  const double dcMax_;
  const Run& start_;
  Run& restarted_;
  const Run* run_ = nullptr;
};

// Each pixel from its start, one step at a time or, where its run's table (deep/bla.h) has a
// composed step its offset fits, many at once: no point a composed step passes over escapes or
// restarts (its radius), so only its landing point is tested, at the iteration it stands for.
// Where its run ends, or where its step lands much nearer 0 than the run's point, it goes on
// on the run from 0 at its own iteration.
//
// The loop is FollowOrbit's (deep/follow.h) on these runs; `Offsets` makes a pixel's steps
// (the doubles of deep/stepwise.cpp, the wide offsets of deep/stepwise_wide.cpp) and holds,
// besides FollowOrbit's members:
//   using Number                        the type of dc
//   static double DcMax(f, orbit)       the |dc| the runs' composed steps are made for
//   Offsets(f, table, iterations, dcMax)
//   Pixel Begin(dcx, dcy, atPoint)      a pixel's start: z = 0, or dc where the orbit starts
//                                       at the pixel's own point
// Advance takes the pixel's derivative (NoDerivative, or StepwiseDerivative<N>): the step's
// Jacobian at the full point before each exact step, the composed step's A and B, and the
// escaped point at the escape.
// With values (Offsets made with Values), each escaping point's test value and the one before
// it go to values[k]; the one before is 0 where a composed step landed on the escape. With a
// Derivative, each escaping point's derivative along `steps` goes to derivatives[k].
template <int N, class Offsets, class Derivative = NoDerivative>
void FollowRuns(const StepwiseDeep& deep, const DeepParams& f, const ReferenceOrbit& orbit,
                Runs& runs, const typename Offsets::Number* dcx,
                const typename Offsets::Number* dcy, int n, int* out,
                DeepEscapeValue* values = nullptr, const DeepPixelSteps* steps = nullptr,
                DeepEscapeDerivative* derivatives = nullptr) {
  constexpr bool kValues = Offsets::kValues;
  const int never = f.colourCount - 1;
  const int iterations = std::min(f.iterations, runs.table->Length());
  const bool atPoint = deep.StartsAtPoint();
  const double dcMax = Offsets::DcMax(f, orbit);
  Offsets o(f, *runs.table, iterations, dcMax);
  Run start;
  if (!RunWithBla(f, deep, orbit, runs, -1, iterations, dcMax, start)) return;  // stopped
  Run restarted;
  RestartingRuns r(deep, f, orbit, runs, iterations, dcMax, start, restarted);
  for (int k = 0; k < n; ++k) {
    r.Begin();
    typename Offsets::Pixel p = o.Begin(dcx[k], dcy[k], atPoint);
    Derivative d = PixelDerivative<Derivative>(f, *runs.table, steps,
                                               Derivative::kOn ? &derivatives[k] : nullptr,
                                               atPoint);
    const int i = FollowOrbit(r, o, p, iterations, d, kValues ? &values[k] : nullptr);
    if (i == kOrbitUnmade) return;
    out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
  }
  runs.restarts.fetch_add(r.restarts, std::memory_order_relaxed);
  runs.skipped.fetch_add(r.skipped, std::memory_order_relaxed);
  runs.skippedOnRestarts.fetch_add(r.skippedOnRestarts, std::memory_order_relaxed);
}

}  // namespace deep_stepwise
