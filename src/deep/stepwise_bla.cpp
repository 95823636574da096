// Skipping iterations of the formulas whose step changes with the iteration
// (deep/stepwise.h): each step's linearisation with the constants of its own iteration,
// and the composed steps of one run of points.
//
// The step of every one of them is polynomial in the orbit with B = ∂F/∂c = 1 (0 for 200, a
// Julia-type step); A = ∂F/∂z at
// the run point with the iteration's multiplier. Their terms of second order in the offset
// are at most K·|z|² (K from the coefficients of x², y² and x·y of each coordinate), so the
// remainder stays below tolerance·|A·z| while |z| < tolerance·σ/K (σ the smallest singular
// value of A). The folds (105: |x|·|y|, 119: |x| and |y|, 121: |P| at even iterations) take
// the sign of the run point, and the radius keeps every offset within it on that side.
#include <algorithm>
#include <cmath>
#include <vector>

#include "deep/stepwise.h"
#include "deep/params.h"

namespace deep_stepwise {
namespace {

// The folded formulas' orbits part faster (as the quadratic family's folded members do): a
// thousandth of the common tolerance.
constexpr double kFoldedTolerance = 0x1p-10;

inline double SquareMax(double lo, double hi) { return std::max(lo * lo, hi * hi); }
inline double SquareMin(double lo, double hi) {
  return lo <= 0 && hi >= 0 ? 0.0 : std::min(lo * lo, hi * hi);
}

// True when no point of the square [X − r, X + r] x [Y − r, Y + r] passes the formula's test
// (X² − Y² or X² + Y²), by intervals, with room for the rounding of the pixel's own test.
bool SquareStaysInside(StepTest test, double bailout, double X, double Y, double r) {
  const double x0 = X - r, x1 = X + r, y0 = Y - r, y1 = Y + r;
  const double scale = SquareMax(x0, x1) + SquareMax(y0, y1);
  const double v =
      test == StepTest::kDifference ? SquareMax(x0, x1) - SquareMin(y0, y1) : scale;
  return std::isfinite(v) && std::isfinite(scale) && v + 1e-13 * scale < bailout;
}

}  // namespace

bool StepwiseDeep::LineariseAt(const DeepParams& f, const StepTable& t, int i, double X, double Y,
                               double P, double tolerance, StepLinearisation& out) const {
  out = StepLinearisation();
  out.b[0] = out.b[3] = 1;
  if (!std::isfinite(X) || !std::isfinite(Y)) return true;  // radius 0: never skipped
  const double sx = X >= 0 ? 1.0 : -1.0, sy = Y >= 0 ? 1.0 : -1.0;
  const Modifiers m = ModifiersOf(f);
  double q = CoefficientAt(row_.q, t, i, m);
  const double w = CoefficientAt(row_.w, t, i, m);
  if (!row_.withC) out.b[0] = out.b[3] = 0;  // c has no part in its step
  double* a = out.a;
  double kx = 0, ky = 0;  // the second-order bound of each coordinate
  double fold = HUGE_VAL;  // how far an offset may go without crossing a fold
  switch (row_.shape) {
    case StepShape::kSquare:  // q·(x² − y²), w·x·y
      if (row_.Unfolds() && i % 2 == 0) {
        // |P| through P's sign; the pixel's P + p keeps it while
        // |p| <= |q|·(2|Z|·|z| + |z|²) < |P|, that is |z| < |P| / (|q|·(|Z| + √(|Z|² + |P|/|q|))).
        if (q != 0) {
          const double z = std::hypot(X, Y), u = std::fabs(P) / std::fabs(q);
          fold = std::isfinite(u) ? u / (z + std::sqrt(z * z + u)) : 0.0;
        }
        if (P < 0) q = -q;
      }
      a[0] = 2 * q * X;
      a[1] = -2 * q * Y;
      a[2] = w * Y;
      a[3] = w * X;
      kx = std::fabs(q);
      ky = std::fabs(w) / 2;
      break;
    case StepShape::kAbsProduct:  // x² − y², w·|x|·|y|
      a[0] = 2 * X;
      a[1] = -2 * Y;
      a[2] = w * sx * std::fabs(Y);
      a[3] = w * sy * std::fabs(X);
      fold = std::min(std::fabs(X), std::fabs(Y));
      kx = 1;
      ky = std::fabs(w) / 2;
      break;
    case StepShape::kAbsLinear:  // q·(|x| − |y|), w·x·y
      a[0] = q * sx;
      a[1] = -q * sy;
      a[2] = w * Y;
      a[3] = w * X;
      ky = std::fabs(w) / 2;
      fold = std::min(std::fabs(X), std::fabs(Y));
      break;
  }
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(a[k])) return true;
  // The smallest singular value of A: |det A| over the largest.
  const double f2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
  const double det = std::fabs(a[0] * a[3] - a[1] * a[2]);
  const double largest =
      std::sqrt((f2 + std::sqrt(std::max(0.0, (f2 - 2 * det) * (f2 + 2 * det)))) / 2);
  const double sigma = largest > 0 ? det / largest : 0.0;
  if (fold != HUGE_VAL) tolerance *= kFoldedTolerance;
  const double k = std::hypot(kx, ky);
  double r = k > 0 ? tolerance * sigma / k : (sigma > 0 ? HUGE_VAL : 0.0);
  r = std::min(r, fold);
  out.radius = r > 0 && std::isfinite(sigma) ? r : 0.0;
  return true;
}

std::shared_ptr<BlaTable> RunBlaTable(const DeepParams& f, const StepwiseDeep& deep,
                                      const StepTable& t, const double* re, const double* im,
                                      const double* unfolded, int first, int length,
                                      double dcMax, int threads) {
  // The step from the run's first point stays exact (from a restart's 0 it has no part in z):
  // a pixel that restarted is then at the root of every level.
  const int start = 1;
  const int steps = std::min(length, t.Length() - first) - 1 - start;
  if (steps < 2) return nullptr;
  std::vector<BlaStep> singles(steps);
  for (int k = 0; k < steps; ++k) {
    const int idx = start + k, i = first + idx;
    const double X = re[idx], Y = im[idx];
    StepLinearisation lin;
    if (!deep.LineariseAt(f, t, i, X, Y, unfolded != nullptr ? unfolded[idx] : 0.0,
                          kBlaTolerance, lin))
      return nullptr;
    BlaStep& s = singles[k];
    std::copy(lin.a, lin.a + 4, s.a);
    std::copy(lin.b, lin.b + 4, s.b);
    // No pixel within the radius restarts here (with |z| <= |W|/3, W + z keeps more than half
    // of W's larger coordinate, far above a thousandth of it), nor passes the formula's test
    // anywhere in the square about W the radius spans.
    double r = std::min(lin.radius, std::hypot(X, Y) / 3);
    if (!(r > 0) || !SquareStaysInside(deep.row().test, f.bailout, X, Y, 0)) r = 0;
    for (int halvings = 0;
         r > 0 && !SquareStaysInside(deep.row().test, f.bailout, X, Y, r * 1.000001); ++halvings)
      r = halvings < 64 ? r / 2 : 0.0;
    s.r = r;
    s.landX = re[idx + 1];
    s.landY = im[idx + 1];
  }
  return BlaTableOfSteps(std::move(singles), start, dcMax, kBlaTolerance, threads);
}

}  // namespace deep_stepwise
