// Which formulas zoom below double's precision, and the deep paths of the quadratic family
// (deep/formulas.h).
//
// A formula can go deep when its step, start point and escape test can be followed as an
// offset from one reference orbit, exactly: the step polynomial in the orbit and c (abs folds
// through the signs of the reference and the pixel), the start point shared by all pixels or
// the pixel itself. The test may be anything of the full value, the iteration and draws that
// are the same for every pixel. A step the same at every iteration rebases on the shared
// rebase run; a step that changes with the iteration (draws, i, parity, a shift) restarts a
// pixel on a run that starts at the pixel's own iteration (deep/stepwise.h).
//
// Skipping iterations by linearised steps (deep/bla.h): every deep formula below skips
// but 111 and 120 (those whose step changes with the iteration by a table on each run their
// pixels follow, deep/stepwise_bla.cpp). A step's radius keeps every point it passes
// over short of the formula's test, bounded over the square about the reference point,
// whatever the test (x² − y², x² / y² and x + y too, which the reference itself goes on
// past). That bound cannot be had for
//   111  its test i·M1·(X² + Y²) grows with the pixel's own iteration, which after a rebase
//        is not the reference's, and the table kept with an orbit also serves pictures of
//        more iterations than it was made for: no radius fixed when it is made holds for all
//   120  its test takes four draws at the pixel's iteration and divides by draws times the
//        point: over the draws' range the divisions pass 0 anywhere, so no square is safe
// and their pixels take every step. 7, whose offsets are of two points, skips by a table of
// its own (complex 2 x 2 matrices, deep/coupled.cpp).
//
// The continuous escape value (the escape test's last two values, deep/params.h): formula 1
// gives it on every path (double and wide offsets, the vector loops, with and without
// skipping), and so do the rows of the quadratic family here whose test is X² + Y² against
// the bailout (2, 108, 112, 115 and the others with Value::kSumSq), and the stepwise family
// (deep/stepwise.h) but 104 (tested on X² − Y²) and 131 (whose double loop gives none either),
// and 7 (deep/coupled.cpp). The other rows give none, as their double loops give none, so
// their records keep the integer count (fraction 0).
//
// The distance estimate's derivative (deep/derivative.h): formula 1 carries it through its
// double and wide loops, with and without skipping (asked for it, its pixels take the scalar
// loop, not the vector loops); so do the stepwise family but 104 and 131
// (deep/stepwise_derivative.cpp), formula 7 (deep/coupled.cpp) and the rows here with a
// distance, 2, 3, 106, 108, 111, 112, 115 and 129 (deep/formulas_derivative.cpp; 4, 114 and
// 120, tested on X² / Y² and on draws, have none). The double loops of the other rows of the
// common frame give it through their steps over dual numbers (engine/formula_duals.cpp);
// their deep loops carry none, so below double's precision their records keep none.
//
//   1    deep: M1·x² + cx − M1·y², M2·x·y + cy from (M3, M4) (deep/formula1.cpp)
//   2    deep: Julia quadratic x² − y² − 0.7 + M1, M2·x·y + 0.27015 + M1 from the pixel
//   3    deep: the same step, test x² − y²
//   4    deep: the same step, test x² / y²
//   5    no: |x|^M2 with any real M2, and (i + M3) changes the step every iteration
//   6    no: exp, cos, sin
//   7    deep: z² + w with a second point w' = w·q + z' from the pixel, both kept in the
//        reference orbit and followed as offsets; the run from (0, 0) stays there, so pixels
//        rebase onto it with their full values (deep/coupled.h)
//   8    no: division by |z|²
//   9    no: division, and a fold at M4 that jumps (M3 − |t|)
//   10   no: division
//   11   no (not done): |x| + M1 − y, x is piecewise linear and could follow an offset, but
//        its pixels part by a bounded factor a step and escape within a few steps, so no
//        view below double's precision shows anything to zoom for (or to test it by)
//   12   no: division
//   13   no: division
//   14   no: a branch on x ≥ M4 that jumps by 2·M3·q
//   15   no: the same kind of jump on a line
//   16   no: the branch x > M1 jumps unless M3 = M4 = 0
//   17   no: sin and a complex power
//   18   no: cos and a complex power
//   19   no: tan and a complex power
//   20   no: division
//   21   no: division, exp, colour from an orbit sum
//   22   no: exp
//   23   no: integer parity of x / y, a division
//   24   no: sin, division
//   25   no: complex powers, division
//   100  deep: x² + cx − y² and (2 ±R2 M3)·x·y + cy with shifts of the iteration's draws,
//        which are the same for every pixel (deep/stepwise.cpp: the step changes
//        with the iteration, so pixels restart on runs from 0 at their own iteration)
//   101  no: |x|^p with a drawn p
//   102  no: as 101
//   103  no: as 101
//   104  deep: as 100, test X² − Y²
//   105  deep: as 100 followed before its folds, |x|·|y| through the signs (as 115)
//   106  deep: M1·x² + cx − M1·y², M2·x·y + cy from 0, test X² − Y²
//   107  deep: i·M1·x² + cx − M1·i·y², M2·x·y + cy (as 100)
//   108  deep: x² + cx − y², M3·x·y + cy from (M1, M2)
//   109  no: cos, sin
//   110  no: sin, cos
//   111  deep: M2·x² + cx − M2·y², M3·x·y + cy, test i·M1·X² + i·M1·Y²
//   112  deep: √(M1·x²) + cx − √(M2·y²) is √M1·|x| − √M2·|y| (an abs fold), M3·x·y + cy
//   113  no: tan
//   114  deep: M1·x² + cx − M2·y², M3·x·y + cy, test X² / Y²
//   115  deep: −|M1·x² + cx − M2·y²|, |M3·x·y + cy|, followed before its folds: with
//        (A, B) the unfolded point, A' = M1·A² + cx − M2·B², B' = −M3·|A|·|B| + cy
//   116  no: a complex power with a real exponent
//   117  no: as 101
//   118  no: Newton's method, a division
//   119  deep: drawn k on |x| − |y| through the signs, (M4 + 2)·x·y + cy, drawn shifts
//        (as 100)
//   120  deep: M3·(x² − y²) + cx, M4·x·y + cy; the draws are all in the test, taken by the
//        pixel at its own iteration
//   121  deep: M1·x² − M1·y² folded at even iterations through the sign of the
//        reference's unfolded value, M2·x·y + cy (as 100)
//   122  no: sin, tan
//   123  no: a complex power, draws
//   124  no: division
//   125  no: complex powers, division
//   126  no: a complex power
//   127  no: log
//   128  deep: M3·(x² − y²) + cx, M4·x·y + cy, the grown shift cancels (as 100)
//   129  deep: M1·x² + cx + M2·y², M3·x² + cy − M4·y², test X + Y
//   130  no: division
//   131  deep: x² − y² + cx, 2·x·y + cy from the pixel, the text's shift cancels (as 100)
//   132  no: integer parity of X·Y jumps
//   133  no: integer parity of X / Y
//   134  no: c is scaled every iteration (M3^i·cx), a pixel's own iteration again
//   135  no: a real power
//   136  no: cos, sin
//   137  no: a complex power
//   138  no: division
//   200  deep: x² − y² − 0.7 and (M3 ±R2 M2)·x·y + 0.27015 from the pixel, with shifts of
//        the iteration's draws, the same for every pixel; c is not in the step, so the runs
//        from 0 at a pixel's own iteration are the same for every view (as 100)
//   201  no: as 101
//   202  no: as 101
//   203  no: as 101
//   204  no: a real power, draws
//   205  no: a real power
//   300  no: branches that jump by 2·M2
//   400  no: division
//   401  no: division
//   402  no: a ray-marched bulb in single precision, trig
//   403  no: box folds that jump, division
//   404  no: as 403
//   999  no: as 138
#include "deep/formulas.h"
#include "deep/formulas_internal.h"

#include <algorithm>
#include <cmath>

#include "deep/bla.h"
#include "deep/coupled.h"
#include "deep/delta.h"
#include "deep/stepwise.h"
#include "deep/wide.h"
#include "deep/params.h"
#include "deep/plane_view.h"
#include "deep/reference_orbit.h"

namespace deep_family {
namespace {

// A point this large squares to about 1e200 and still fits doubles; no pixel near it is still
// inside by any of the family's tests.
constexpr double kEnormous = 1e100;

void Quadratic(Terms& x, Terms& y, double xx, double yy, double xy) {
  x.xx = xx;
  x.yy = yy;
  x.c = 1;
  y.xy = xy;
  y.c = 1;
}

void JuliaTerms(const DeepParams& f, Terms& x, Terms& y) {
  x.xx = 1;
  x.yy = -1;
  x.k1 = -0.7;
  x.k2 = f.modifier1;
  y.xy = f.modifier2;
  y.k1 = 0.27015;
  y.k2 = f.modifier1;
}

const Row kRows[] = {
    {2, Start::kPoint, Fold::kNone, Fold::kNone, Test::kAtLeast, Value::kSumSq, JuliaTerms},
    {3, Start::kPoint, Fold::kNone, Fold::kNone, Test::kAtLeast, Value::kDiffSq, JuliaTerms},
    {4, Start::kPoint, Fold::kNone, Fold::kNone, Test::kAtLeast, Value::kRatioSq, JuliaTerms},
    {106, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kDiffSq,
     [](const DeepParams& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier1, -f.modifier1, f.modifier2);
     }},
    {108, Start::kModifiers12, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kSumSq,
     [](const DeepParams& f, Terms& x, Terms& y) { Quadratic(x, y, 1, -1, f.modifier3); }},
    {111, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kIndexedSumSq,
     [](const DeepParams& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier2, -f.modifier2, f.modifier3);
     }},
    {112, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kSumSq,
     [](const DeepParams& f, Terms& x, Terms& y) {
       x.ra = f.modifier1;
       x.rac = 1;
       x.rb = f.modifier2;
       x.rbc = -1;
       x.c = 1;
       y.xy = f.modifier3;
       y.c = 1;
     }},
    {114, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kRatioSq,
     [](const DeepParams& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier1, -f.modifier2, f.modifier3);
     }},
    {115, Start::kZero, Fold::kAbs, Fold::kAbs, Test::kNotBelow, Value::kSumSq,
     [](const DeepParams& f, Terms& x, Terms& y) {
       x.xx = f.modifier1;
       x.yy = -f.modifier2;
       x.c = 1;
       y.ab = -f.modifier3;
       y.c = 1;
     }},
    {120, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kDrawnRatios,
     [](const DeepParams& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier3, -f.modifier3, f.modifier4);
     }},
    {129, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kSum,
     [](const DeepParams& f, Terms& x, Terms& y) {
       x.xx = f.modifier1;
       x.yy = f.modifier2;
       x.c = 1;
       y.xx = f.modifier3;
       y.yy = -f.modifier4;
       y.c = 1;
     }},
};

// acc += coefficient · t (t is clobbered).
void AddScaled(mpfr_ptr acc, mpfr_ptr t, double coefficient) {
  mpfr_mul_d(t, t, coefficient, MPFR_RNDN);
  mpfr_add(acc, acc, t, MPFR_RNDN);
}

// acc = the coordinate's terms at (x, y), using t as scratch.
void Coordinate(const Terms& k, Fold foldX, Fold foldY, mpfr_srcptr x, mpfr_srcptr y,
                mpfr_srcptr c, mpfr_ptr acc, mpfr_ptr t) {
  mpfr_set_zero(acc, 1);
  if (k.xx != 0) {
    mpfr_sqr(t, x, MPFR_RNDN);
    AddScaled(acc, t, k.xx);
  }
  if (k.xy != 0) {
    mpfr_mul(t, x, y, MPFR_RNDN);
    AddScaled(acc, t, k.xy);
  }
  if (k.yy != 0) {
    mpfr_sqr(t, y, MPFR_RNDN);
    AddScaled(acc, t, k.yy);
  }
  if (k.ab != 0) {
    mpfr_mul(t, x, y, MPFR_RNDN);
    if (foldX == Fold::kAbs && foldY == Fold::kAbs) mpfr_abs(t, t, MPFR_RNDN);
    else if (foldX == Fold::kAbs && mpfr_sgn(x) < 0) mpfr_neg(t, t, MPFR_RNDN);
    else if (foldY == Fold::kAbs && mpfr_sgn(y) < 0) mpfr_neg(t, t, MPFR_RNDN);
    AddScaled(acc, t, k.ab);
  }
  if (k.rac != 0) {
    mpfr_sqr(t, x, MPFR_RNDN);
    mpfr_mul_d(t, t, k.ra, MPFR_RNDN);
    mpfr_sqrt(t, t, MPFR_RNDN);
    AddScaled(acc, t, k.rac);
  }
  if (k.rbc != 0) {
    mpfr_sqr(t, y, MPFR_RNDN);
    mpfr_mul_d(t, t, k.rb, MPFR_RNDN);
    mpfr_sqrt(t, t, MPFR_RNDN);
    AddScaled(acc, t, k.rbc);
  }
  if (k.a != 0) {
    if (foldX == Fold::kAbs) mpfr_abs(t, x, MPFR_RNDN);
    else mpfr_set(t, x, MPFR_RNDN);
    AddScaled(acc, t, k.a);
  }
  if (k.b != 0) {
    if (foldY == Fold::kAbs) mpfr_abs(t, y, MPFR_RNDN);
    else mpfr_set(t, y, MPFR_RNDN);
    AddScaled(acc, t, k.b);
  }
  if (k.x != 0) {
    mpfr_set(t, x, MPFR_RNDN);
    AddScaled(acc, t, k.x);
  }
  if (k.y != 0) {
    mpfr_set(t, y, MPFR_RNDN);
    AddScaled(acc, t, k.y);
  }
  if (k.c != 0) {
    mpfr_set(t, c, MPFR_RNDN);
    AddScaled(acc, t, k.c);
  }
  if (k.k1 != 0) mpfr_add_d(acc, acc, k.k1, MPFR_RNDN);
  if (k.k2 != 0) mpfr_add_d(acc, acc, k.k2, MPFR_RNDN);
}


// The largest value of v² over v in [lo, hi], and the smallest.
inline double SquareMax(double lo, double hi) { return std::max(lo * lo, hi * hi); }
inline double SquareMin(double lo, double hi) {
  return lo <= 0 && hi >= 0 ? 0.0 : std::min(lo * lo, hi * hi);
}

// True when no point of the square [X − r, X + r] x [Y − r, Y + r] passes the escape test
// `value` against the bailout: an upper bound of the test's value over the square, by
// intervals, stays below the bailout by more than the rounding of the pixel's own test (a
// few units in the last place of its largest term).
bool SquareStaysInside(Value value, double bailout, double X, double Y, double r) {
  const double x0 = X - r, x1 = X + r, y0 = Y - r, y1 = Y + r;
  double v, scale;
  switch (value) {
    case Value::kSumSq:
      scale = SquareMax(x0, x1) + SquareMax(y0, y1);
      v = scale;
      break;
    case Value::kDiffSq:
      scale = SquareMax(x0, x1) + SquareMax(y0, y1);
      v = SquareMax(x0, x1) - SquareMin(y0, y1);
      break;
    case Value::kRatioSq:
      if (y0 <= 0 && y1 >= 0) return false;
      v = SquareMax(x0, x1) / SquareMin(y0, y1);
      scale = v;
      break;
    case Value::kSum:
      scale = std::max(std::fabs(x0), std::fabs(x1)) + std::max(std::fabs(y0), std::fabs(y1));
      v = x1 + y1;
      break;
    default: return false;
  }
  return std::isfinite(v) && std::isfinite(scale) && v + 1e-13 * scale < bailout;
}


// A bound on the coordinate's terms of second order in z, over |z|²: x², y² and the
// products x·y, |x|·|y| (|zx·zy| <= |z|² / 2).
double SecondOrder(const Terms& k) {
  return std::max(std::fabs(k.xx), std::fabs(k.yy)) + (std::fabs(k.xy) + std::fabs(k.ab)) / 2;
}

const QuadraticDeep* Members() {
  static const std::vector<QuadraticDeep> members = [] {
    std::vector<QuadraticDeep> all;
    for (const Row& row : kRows) all.emplace_back(row);
    return all;
  }();
  return members.data();
}
}  // namespace

void QuadraticDeep::StartPoint(const DeepParams& f, double& x, double& y) const {
  x = y = 0;
  if (row_.start == Start::kModifiers12) {
    x = f.modifier1;
    y = f.modifier2;
  }
}

void QuadraticDeep::ReferenceStep(const DeepParams& f, int, BigFloat& x, BigFloat& y,
                                  const BigFloat& cx, const BigFloat& cy,
                                  ReferenceScratch& s) const {
  Terms tx, ty;
  row_.terms(f, tx, ty);
  Coordinate(tx, row_.foldX, row_.foldY, x.get(), y.get(), cx.get(), s.a.get(), s.c.get());
  Coordinate(ty, row_.foldX, row_.foldY, x.get(), y.get(), cy.get(), s.b.get(), s.c.get());
  mpfr_swap(x.get(), s.a.get());
  mpfr_swap(y.get(), s.b.get());
}

bool QuadraticDeep::Escapes(const DeepParams& f, double x, double y) const {
  // Only a test of the point's size ends the reference where its pixels end too. Any other
  // (x² − y², x² / y², x + y, the iteration's, the draws') can pass the reference while
  // pixels a hair away stay, and these must go on along the reference with their offsets.
  if (row_.value != Value::kSumSq) return !(std::fabs(x) < kEnormous && std::fabs(y) < kEnormous);
  FormulaRandom unused(0);
  return EscapesAfter(f, 0, x, y, unused);
}

bool QuadraticDeep::EscapesAfter(const DeepParams& f, int i, double X, double Y,
                                 FormulaRandom& rng) const {
  double v = 0;
  switch (row_.value) {
    case Value::kSumSq: v = X * X + Y * Y; break;
    case Value::kDiffSq: v = X * X - Y * Y; break;
    case Value::kRatioSq: v = X * X / (Y * Y); break;
    case Value::kSum: v = X + Y; break;
    case Value::kIndexedSumSq:
      v = i * f.modifier1 * (X * X) + i * f.modifier1 * (Y * Y);
      break;
    case Value::kDrawnRatios: {
      const double M1 = f.modifier1, M2 = f.modifier2;
      const double r1 = rng.Next(), r2 = rng.Next(), r3 = rng.Next(), r4 = rng.Next();
      const double a = r1 * (2.0 * M1) * X - M1;
      const double b = r2 * (2.0 * M2) * Y - M2;
      const double d = r3 * (2.0 * M1) * Y - M1;
      const double e = r4 * (2.0 * M2) * X - M2;
      v = a / b + d / e;
      break;
    }
  }
  if (row_.test == Test::kNotBelow) return !(v < f.bailout);
  return v >= f.bailout;
}

bool QuadraticDeep::Skips() const {
  // A test of the iteration (i·M1·(X² + Y²)) or of the iteration's draws can hold anywhere
  // at a later iteration than the one the table was made for.
  return row_.value != Value::kIndexedSumSq && row_.value != Value::kDrawnRatios;
}

bool QuadraticDeep::LineariseStep(const DeepParams& f, int, double X, double Y, double,
                                  double tolerance, StepLinearisation& out) const {
  if (!Skips()) return false;
  Terms tx, ty;
  row_.terms(f, tx, ty);
  // A root of a negative number has no derivative (and the orbit is not a number).
  if ((tx.rac != 0 && !(tx.ra >= 0)) || (tx.rbc != 0 && !(tx.rb >= 0)) ||
      (ty.rac != 0 && !(ty.ra >= 0)) || (ty.rbc != 0 && !(ty.rb >= 0)))
    return false;
  out = StepLinearisation();
  if (!std::isfinite(X) || !std::isfinite(Y)) return true;  // radius 0: never skipped
  const double rx = X >= 0 ? 1.0 : -1.0, ry = Y >= 0 ? 1.0 : -1.0;
  const double sx = row_.foldX == Fold::kAbs ? rx : 1.0;
  const double sy = row_.foldY == Fold::kAbs ? ry : 1.0;
  Gradient(tx, X, Y, sx, sy, rx, ry, out.a[0], out.a[1]);
  Gradient(ty, X, Y, sx, sy, rx, ry, out.a[2], out.a[3]);
  out.b[0] = tx.c;
  out.b[3] = ty.c;
  for (double a : out.a)
    if (!std::isfinite(a)) return true;
  // The smallest singular value of A: |det A| over the largest.
  const double* a = out.a;
  const double f2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
  const double det = std::fabs(a[0] * a[3] - a[1] * a[2]);
  const double largest =
      std::sqrt((f2 + std::sqrt(std::max(0.0, (f2 - 2 * det) * (f2 + 2 * det)))) / 2);
  const double sigma = largest > 0 ? det / largest : 0.0;
  // No offset within the radius crosses a fold: |x| (a fold or a root term) changes its
  // formula where X + zx changes sign.
  const bool kinkX = row_.foldX == Fold::kAbs || tx.rac != 0 || ty.rac != 0;
  const bool kinkY = row_.foldY == Fold::kAbs || tx.rbc != 0 || ty.rbc != 0;
  // The folded formulas' orbits part faster: at 1e-120 the common tolerance changed one
  // pixel in 600 of 112 and 115, a thousandth of it (2^-50) none.
  if (kinkX || kinkY) tolerance *= 0x1p-10;
  const double k = std::hypot(SecondOrder(tx), SecondOrder(ty));
  double r = k > 0 ? tolerance * sigma / k : (sigma > 0 ? HUGE_VAL : 0.0);
  if (kinkX) r = std::min(r, std::fabs(X));
  if (kinkY) r = std::min(r, std::fabs(Y));
  // Pixels within the radius stay well away from rebasing (the table keeps it below |Z| / 3
  // too), and no finite radius is needed beyond that.
  r = std::min(r, std::hypot(X, Y) / 3);
  // Nor does any of them pass the formula's own test there (the reference goes on past it
  // where the test is not X² + Y²): halve the radius until the square it spans stays inside.
  if (!(r > 0) || !SquareStaysInside(row_.value, f.bailout, X, Y, 0)) r = 0;
  for (int halvings = 0; r > 0 && !SquareStaysInside(row_.value, f.bailout, X, Y, r * 1.000001);
       ++halvings)
    r = halvings < 64 ? r / 2 : 0.0;
  out.radius = r;
  return true;
}

// Each pixel's orbit is FollowOffsetOrbit's (deep/delta.h) with the family's start and test
// (QuadraticDeep::Follow, deep/formulas_internal.h).
void QuadraticDeep::EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                    const double* dcx, const double* dcy, int n,
                                    int* out) const {
  Follow<false>(f, orbit, dcx, dcy, n, out, nullptr);
}

void QuadraticDeep::EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                              const double* dcx, const double* dcy, int n,
                                              int* out, DeepEscapeValue* values) const {
  if (row_.value == Value::kSumSq) Follow<true>(f, orbit, dcx, dcy, n, out, values);
  else Follow<false>(f, orbit, dcx, dcy, n, out, nullptr);
}


void QuadraticDeep::EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                        const WideDouble* dcx, const WideDouble* dcy, int n,
                                        int* out) const {
  FollowWideOffsets(f, orbit, dcx, dcy, n, out, nullptr);
}

void QuadraticDeep::EvaluateWideOffsetsWithValues(const DeepParams& f,
                                                  const ReferenceOrbit& orbit,
                                                  const WideDouble* dcx, const WideDouble* dcy,
                                                  int n, int* out,
                                                  DeepEscapeValue* values) const {
  FollowWideOffsets(f, orbit, dcx, dcy, n, out,
                    row_.value == Value::kSumSq ? values : nullptr);
}

void QuadraticDeep::FollowWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                      const WideDouble* dcx, const WideDouble* dcy, int n,
                                      int* out, DeepEscapeValue* values) const {
  FollowWideOffsetsOf<NoDerivative>(*this, f, orbit, dcx, dcy, n, out, values, nullptr, nullptr);
}

double QuadraticDeep::DeepestWidePixelLog2() const { return 2 * PlaneView::kDeepestLog2; }

const QuadraticDeep* QuadraticDeepOf(const DeepParams& f) {
  return QuadraticDeepByNumber(f.formula);
}

const QuadraticDeep* QuadraticDeepByNumber(int number) {
  const QuadraticDeep* members = Members();
  for (size_t k = 0; k < std::size(kRows); ++k)
    if (kRows[k].number == number) return &members[k];
  return nullptr;
}

const std::vector<int>& DeepFormulaNumbers() {
  static const std::vector<int> numbers = [] {
    std::vector<int> all{1};
    for (const Row& row : kRows) all.push_back(row.number);
    for (int n : deep_stepwise::StepwiseNumbers()) all.push_back(n);
    for (int n : deep_coupled::CoupledNumbers()) all.push_back(n);
    std::sort(all.begin(), all.end());
    return all;
  }();
  return numbers;
}

}  // namespace deep_family
