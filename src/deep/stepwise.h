// Deep paths of the formulas whose step changes with the iteration: the random formulas whose
// draws are the same for every pixel (100, 104, 105, 119, and the Julia-type 200), the
// iteration's own multiplier (107), its parity (121), a shift that grows with it (128) and one
// the fractal's text switches (131).
//
// Each of them is polynomial in the orbit and c (abs folds through the signs of the
// reference and the pixel), with coefficients and shifts that depend only on the iteration
// and the fractal, never on the pixel: a table of them per iteration (StepTable) serves the
// reference runs and every pixel. The shifts cancel in the offsets; the coefficients do not.
//
// Since the step belongs to the iteration, a pixel must always be followed at its own
// iteration. It never rebases onto the shared run that starts at iteration 0; instead, where
// it comes much nearer 0 than its reference point (|Z + z| below a thousandth of |Z|, the
// usual sign of a glitch), or where its run ends before it does, it restarts on a run that
// starts at 0 at the pixel's own iteration n, with the same c: R_n = 0, R_(k+1) = F_k(R_k, C).
// Those runs are made in arbitrary precision on demand, each only as long as the pixels' count
// of iterations needs, and kept with the reference orbit, one per n, up to a budget of bytes
// (RunBudget): beyond it the least recently used runs are dropped and made again when needed.
// Runs are the same points however often they are made, so a picture is the same whatever
// threads asked for them first and whatever was dropped; a pixel on a run holds it, so
// dropping it from the cache never takes its points from under the pixel.
//
// Pixels skip iterations by composed linearised steps (deep/bla.h) as the other deep
// formulas do, but on a table of each run (the start run and every restart run), made from
// its points and the constants of its own iterations on first use for the view's reach of
// offsets, and kept with it: a restart run's table counts in the budget with its points and is
// dropped with them (deep/stepwise_bla.cpp).
//
// Constants that do not depend on the pixel (a draw times a modifier, the jittered multiplier,
// i·M1, the accumulated shift) are computed in doubles exactly as the formula's own loop
// computes them; everything of the orbit in arbitrary precision. Below double's range the
// offsets take a wide exponent while they are small (deep/stepwise_wide.cpp), on the
// same runs and their tables.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "deep/bla.h"
#include "deep/formula.h"
#include "deep/params.h"
#include "deep/stepwise_rows.h"
#include "numbers/formula_random.h"

struct ReferenceOrbit;

namespace deep_stepwise {

// The constants of each iteration i of one fractal's formula.
struct StepTable {
  // The multiplier of the step's quadratic term (100, 104, 105: the jittered 2 of x·y; 107:
  // i·M1; 119: the jittered k of |x| and |y|; 200: the jittered M3 of x·y), and the shifts
  // added to X and Y before the modifier is taken off (r·2M of the draws; 128: the grown
  // shift; 131: 1 where the character is even).
  std::vector<double> multiplier, shiftX, shiftY;
  int Length() const { return static_cast<int>(multiplier.size()); }
};

// The fractal's modifiers, as a step's coefficients read them (c4 = M4 + 2).
struct Modifiers {
  double M1, M2, M3, M4, c4;
};
inline Modifiers ModifiersOf(const DeepParams& f) {
  return {f.modifier1, f.modifier2, f.modifier3, f.modifier4, f.modifier4 + 2.0};
}

// The value of coefficient c at iteration i.
[[gnu::always_inline]] inline double CoefficientAt(Coefficient c, const StepTable& t, int i,
                                                   const Modifiers& m) {
  switch (c) {
    case Coefficient::kOne: return 1.0;
    case Coefficient::kTwo: return 2.0;
    case Coefficient::kTable: return t.multiplier[i];
    case Coefficient::kM1: return m.M1;
    case Coefficient::kM2: return m.M2;
    case Coefficient::kM3: return m.M3;
    case Coefficient::kM4: return m.M4;
    case Coefficient::kM4Plus2: return m.c4;
  }
  return 0.0;
}

class StepwiseDeep final : public DeepFormula {
 public:
  explicit StepwiseDeep(const StepRow& row) : row_(row) {}
  int number() const { return row_.number; }
  const StepRow& row() const { return row_; }

  void StartPoint(const DeepParams& f, double& x, double& y) const override;
  bool StartsAtPoint() const override { return row_.startsAtPoint; }
  void ReferenceStep(const DeepParams& f, int i, BigFloat& x, BigFloat& y, const BigFloat& cx,
                     const BigFloat& cy, ReferenceScratch& scratch) const override;
  bool Escapes(const DeepParams& f, double x, double y) const override;
  // The formula's own test on the point after step i (none of these draws for its test; rng
  // is left untouched and only there to match the other families).
  bool EscapesAfter(const DeepParams& f, int i, double x, double y, FormulaRandom& rng) const;
  void EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                       const double* dcy, int n, int* out) const override;
  double DeepestPixelLog2() const override { return -996.0; }
  // Below double's range (deep/stepwise_wide.cpp): the same runs, composed steps,
  // restarts and tests, the offsets with a wide exponent where doubles would lose them.
  void EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                           const WideDouble* dcy, int n, int* out) const override;
  double DeepestWidePixelLog2() const override;
  // With each escaping point's test values, for the members tested on X² + Y² as their
  // double loops are (StepRow::givesValues).
  bool GivesValues() const { return row_.givesValues; }
  void EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                 const double* dcx, const double* dcy, int n, int* out,
                                 DeepEscapeValue* values) const override;
  void EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                     const WideDouble* dcx, const WideDouble* dcy, int n,
                                     int* out, DeepEscapeValue* values) const override;

  // With each escaping point's derivative for the distance estimate too (deep/derivative.h),
  // for the members that give values.
  void EvaluateOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                      const double* dcx, const double* dcy, int n, int* out,
                                      DeepEscapeValue* values, const DeepPixelSteps& steps,
                                      DeepEscapeDerivative* derivatives) const override;
  void EvaluateWideOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                          const WideDouble* dcx, const WideDouble* dcy, int n,
                                          int* out, DeepEscapeValue* values,
                                          const DeepPixelSteps& steps,
                                          DeepEscapeDerivative* derivatives) const override;
  // The step from (x, y) at iteration i with the table's constants (the table holds i).
  // (121: `unfolded`, when given, gets M1·(x² − y²) before its fold.)
  void StepWith(const DeepParams& f, const StepTable& t, int i, BigFloat& x, BigFloat& y,
                const BigFloat& cx, const BigFloat& cy, ReferenceScratch& s,
                double* unfolded) const;
  // 131's text: its orbits are made for one text.
  std::string PlanText(const DeepParams& f) const override;

  // The linearisation of step i from a run point (X, Y) with the table's constants (121: P
  // the point's unfolded value M1·(X² − Y²), whose sign folds the step at even i): A and B,
  // and a radius kept within the tolerance and short of every fold; its tests are left to
  // the run's table (RunBlaTable). False for a formula that gives none.
  bool LineariseAt(const DeepParams& f, const StepTable& t, int i, double X, double Y, double P,
                   double tolerance, StepLinearisation& out) const;

 private:
  // The formula's test on the point after a step (StepRow::test).
  bool Test(const DeepParams& f, double X, double Y) const;

  StepRow row_;
};

// The composed steps of one run of points W_first, W_first+1, … (length of them; 121: the
// unfolded value of each step from them) for pixels with |dc| <= dcMax: the tree starts at
// the run's second point (the one after a restart's 0), and each single step's radius also
// keeps every pixel within it short of the formula's test and of a restart there. Null when
// the formula gives no linearisation or the run has no step to compose.
std::shared_ptr<BlaTable> RunBlaTable(const DeepParams& f, const StepwiseDeep& deep,
                                      const StepTable& t, const double* re, const double* im,
                                      const double* unfolded, int first, int length,
                                      double dcMax, int threads);

// The formula's constants for iterations 0 … at least `iterations` − 1, shared while the
// formula's parameters stay.
std::shared_ptr<const StepTable> TableFor(const DeepParams& f, const StepwiseDeep& deep,
                                          int iterations);

// The deep path of the fractal's formula among these, or null.
const StepwiseDeep* StepwiseDeepOf(const DeepParams& f);
// The member of a formula number, or null.
const StepwiseDeep* StepwiseDeepByNumber(int number);
// Their numbers, ascending.
const std::vector<int>& StepwiseNumbers();

// How many restart runs were made for the orbit so far (each one start iteration; a run made
// again after it was dropped counts again), and how many pixel restarts used them.
int RestartRuns(const ReferenceOrbit& orbit);
long long Restarts(const ReferenceOrbit& orbit);
// How many iterations the orbit's pixels skipped by composed steps so far (or only those on
// the runs they restarted on).
long long Skipped(const ReferenceOrbit& orbit, bool onRestartRuns = false);

// The bytes of the runs the orbit keeps now, the most it ever kept at once, and how many runs
// were dropped to stay within the budget.
struct RunMemory {
  std::size_t kept = 0, peak = 0;
  int dropped = 0;
};
RunMemory RunsKept(const ReferenceOrbit& orbit);

// The bytes of runs each orbit keeps at most: DeepOptions::runBudget, 256 MiB when that is 0.
// A run larger than the whole budget is still made for the pixels that need it, and not kept.
std::size_t RunBudget(const DeepParams& f);

// The run from 0 at iteration n > 0 (or -1: the start run) of the orbit, for the fractal's
// iteration count, as its pixels get it: the points stay readable while `hold` is kept,
// whatever the orbit's runs drop meanwhile (`hold` is empty for the orbit's own two runs, which
// the orbit keeps). Empty (no points) when stopped.
struct HeldRun {
  std::shared_ptr<const void> hold;
  const double* re = nullptr;
  const double* im = nullptr;
  int first = 0, length = 0;
};
HeldRun RunFor(const DeepParams& f, const ReferenceOrbit& orbit, int n);

}  // namespace deep_stepwise
