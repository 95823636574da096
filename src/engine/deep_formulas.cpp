// Which formulas zoom below double's precision, and the deep paths of the quadratic family
// (engine/deep_formulas.h).
//
// A formula can go deep when its step, start point and escape test can be followed as an
// offset from one reference orbit, exactly: the step polynomial in the orbit and c (abs folds
// through the signs of the reference and the pixel), the start point shared by all pixels or
// the pixel itself, and the step the same at every iteration, since rebasing restarts a pixel
// on the shared rebase run at another iteration than its own. The test may be anything of
// the full value, the iteration and draws that are the same for every pixel.
//
//   1    deep: M1·x² + cx − M1·y², M2·x·y + cy from (M3, M4) (engine/deep_formula1.cpp)
//   2    deep: Julia quadratic x² − y² − 0.7 + M1, M2·x·y + 0.27015 + M1 from the pixel
//   3    deep: the same step, test x² − y²
//   4    deep: the same step, test x² / y²
//   5    no: |x|^M2 with any real M2, and (i + M3) changes the step every iteration
//   6    no: exp, cos, sin
//   7    no (not done): the second point w' = w·q + z' is polynomial, but it needs an orbit
//        of four coordinates, which the reference orbit does not hold, and a pixel could only
//        rebase where both of its points come near the rebase run's start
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
//   100  no: its draws are the same for every pixel, but they change the step every
//        iteration, so a rebased pixel would need the rebase run stepped with its own draws
//   101  no: |x|^p with a drawn p
//   102  no: as 101
//   103  no: as 101
//   104  no: as 100
//   105  no: as 100
//   106  deep: M1·x² + cx − M1·y², M2·x·y + cy from 0, test X² − Y²
//   107  no: i·M1 changes the step every iteration (as 100)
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
//   119  no: as 100 (drawn k on |x| and |y|)
//   120  deep: M3·(x² − y²) + cx, M4·x·y + cy; the draws are all in the test, taken by the
//        pixel at its own iteration
//   121  no: the step alternates with the iteration's parity (as 100)
//   122  no: sin, tan
//   123  no: a complex power, draws
//   124  no: division
//   125  no: complex powers, division
//   126  no: a complex power
//   127  no: log
//   128  no: the added shift grows with the iteration (as 100)
//   129  deep: M1·x² + cx + M2·y², M3·x² + cy − M4·y², test X + Y
//   130  no: division
//   131  no: the custom text switches the shift with the iteration (as 100)
//   132  no: integer parity of X·Y jumps
//   133  no: integer parity of X / Y
//   134  no: c is scaled every iteration (M3^i·cx), a pixel's own iteration again
//   135  no: a real power
//   136  no: cos, sin
//   137  no: a complex power
//   138  no: division
//   200  no: as 100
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
#include "engine/deep_formulas.h"

#include <cmath>

#include "engine/deep_delta.h"
#include "engine/fractal.h"
#include "engine/reference_orbit.h"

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

void JuliaTerms(const Fractal& f, Terms& x, Terms& y) {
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
     [](const Fractal& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier1, -f.modifier1, f.modifier2);
     }},
    {108, Start::kModifiers12, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kSumSq,
     [](const Fractal& f, Terms& x, Terms& y) { Quadratic(x, y, 1, -1, f.modifier3); }},
    {111, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kIndexedSumSq,
     [](const Fractal& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier2, -f.modifier2, f.modifier3);
     }},
    {112, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kSumSq,
     [](const Fractal& f, Terms& x, Terms& y) {
       x.ra = f.modifier1;
       x.rac = 1;
       x.rb = f.modifier2;
       x.rbc = -1;
       x.c = 1;
       y.xy = f.modifier3;
       y.c = 1;
     }},
    {114, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kRatioSq,
     [](const Fractal& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier1, -f.modifier2, f.modifier3);
     }},
    {115, Start::kZero, Fold::kAbs, Fold::kAbs, Test::kNotBelow, Value::kSumSq,
     [](const Fractal& f, Terms& x, Terms& y) {
       x.xx = f.modifier1;
       x.yy = -f.modifier2;
       x.c = 1;
       y.ab = -f.modifier3;
       y.c = 1;
     }},
    {120, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kDrawnRatios,
     [](const Fractal& f, Terms& x, Terms& y) {
       Quadratic(x, y, f.modifier3, -f.modifier3, f.modifier4);
     }},
    {129, Start::kZero, Fold::kNone, Fold::kNone, Test::kNotBelow, Value::kSum,
     [](const Fractal& f, Terms& x, Terms& y) {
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

// |X + z| − |X| by the signs of X and X + z: exact where both keep their sign, and where the
// sign changes both are smaller than z.
inline double AbsOffset(double X, double z) {
  const double w = X + z;
  if (X >= 0) return w >= 0 ? z : -(X + X + z);
  return w < 0 ? -z : X + X + z;
}

struct Offsets {
  Terms tx, ty;
  double sa = 0, sb = 0;  // √ra, √rb of X's and Y's root terms
  double sya = 0, syb = 0;
  Fold foldX, foldY;
};

inline double Combine(const Terms& k, double sa, double sb, double dxx, double dxy, double dyy,
                      double dab, double da, double db, double zx, double zy, double dc,
                      double drx, double dry) {
  double v = 0;
  if (k.xx != 0) v = v + k.xx * dxx;
  if (k.xy != 0) v = v + k.xy * dxy;
  if (k.yy != 0) v = v + k.yy * dyy;
  if (k.ab != 0) v = v + k.ab * dab;
  if (k.rac != 0) v = v + k.rac * (sa * drx);
  if (k.rbc != 0) v = v + k.rbc * (sb * dry);
  if (k.a != 0) v = v + k.a * da;
  if (k.b != 0) v = v + k.b * db;
  if (k.x != 0) v = v + k.x * zx;
  if (k.y != 0) v = v + k.y * zy;
  if (k.c != 0) v = v + k.c * dc;
  return v;
}

// z' = F(Z + z, C + dc) − F(Z, C).
inline void Step(const Offsets& p, double X, double Y, double zx, double zy, double dcx,
                 double dcy, double& nzx, double& nzy) {
  const double dxx = (X + X + zx) * zx;
  const double dyy = (Y + Y + zy) * zy;
  const double dxy = (X + zx) * zy + Y * zx;
  const double A = p.foldX == Fold::kAbs ? std::fabs(X) : X;
  const double B = p.foldY == Fold::kAbs ? std::fabs(Y) : Y;
  const double da = p.foldX == Fold::kAbs ? AbsOffset(X, zx) : zx;
  const double db = p.foldY == Fold::kAbs ? AbsOffset(Y, zy) : zy;
  const double dab = (A + da) * db + B * da;
  // The root terms are |x| and |y| scaled, whatever the folds.
  const double drx = AbsOffset(X, zx), dry = AbsOffset(Y, zy);
  nzx = Combine(p.tx, p.sa, p.sb, dxx, dxy, dyy, dab, da, db, zx, zy, dcx, drx, dry);
  nzy = Combine(p.ty, p.sya, p.syb, dxx, dxy, dyy, dab, da, db, zx, zy, dcy, drx, dry);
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

void QuadraticDeep::StartPoint(const Fractal& f, double& x, double& y) const {
  x = y = 0;
  if (row_.start == Start::kModifiers12) {
    x = f.modifier1;
    y = f.modifier2;
  }
}

void QuadraticDeep::ReferenceStep(const Fractal& f, int, BigFloat& x, BigFloat& y,
                                  const BigFloat& cx, const BigFloat& cy,
                                  ReferenceScratch& s) const {
  Terms tx, ty;
  row_.terms(f, tx, ty);
  Coordinate(tx, row_.foldX, row_.foldY, x.get(), y.get(), cx.get(), s.a.get(), s.c.get());
  Coordinate(ty, row_.foldX, row_.foldY, x.get(), y.get(), cy.get(), s.b.get(), s.c.get());
  mpfr_swap(x.get(), s.a.get());
  mpfr_swap(y.get(), s.b.get());
}

bool QuadraticDeep::Escapes(const Fractal& f, double x, double y) const {
  // Only a test of the point's size ends the reference where its pixels end too. Any other
  // (x² − y², x² / y², x + y, the iteration's, the draws') can pass the reference while
  // pixels a hair away stay, and these must go on along the reference with their offsets.
  if (row_.value != Value::kSumSq) return !(std::fabs(x) < kEnormous && std::fabs(y) < kEnormous);
  FormulaRandom unused(0);
  return EscapesAfter(f, 0, x, y, unused);
}

bool QuadraticDeep::EscapesAfter(const Fractal& f, int i, double X, double Y,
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

void QuadraticDeep::EvaluateOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                    const double* dcx, const double* dcy, int n,
                                    int* out) const {
  Offsets p;
  row_.terms(f, p.tx, p.ty);
  p.foldX = row_.foldX;
  p.foldY = row_.foldY;
  p.sa = std::sqrt(p.tx.ra);
  p.sb = std::sqrt(p.tx.rb);
  p.sya = std::sqrt(p.ty.ra);
  p.syb = std::sqrt(p.ty.rb);
  const double* re = orbit.re.data();
  const double* im = orbit.im.data();
  const int never = f.colourCount - 1;
  const bool atPoint = row_.start == Start::kPoint;
  for (int k = 0; k < n; ++k) {
    FormulaRandom rng(f.randomSeed);
    int idx = 0, end = orbit.startLength;
    double zx = atPoint ? dcx[k] : 0.0, zy = atPoint ? dcy[k] : 0.0;
    int result = never;
    for (int i = 0; i < f.iterations; ++i) {
      if ((i & (kStopCheckSteps - 1)) == kStopCheckSteps - 1 && f.StopRequested()) break;
      if (idx + 1 >= end) {
        // The run has no next point: go on from the rebase run's start with the pixel's own
        // value.
        zx = re[idx] + zx;
        zy = im[idx] + zy;
        idx = orbit.rebaseStart;
        end = orbit.rebaseEnd;
      }
      double nzx, nzy;
      Step(p, re[idx], im[idx], zx, zy, dcx[k], dcy[k], nzx, nzy);
      ++idx;
      const double wx = re[idx] + nzx, wy = im[idx] + nzy;
      if (EscapesAfter(f, i, wx, wy, rng)) {
        result = static_cast<int>(i * f.colourScale);
        break;
      }
      // Rebase when the pixel is closer to 0 than to the reference.
      if (wx * wx + wy * wy < nzx * nzx + nzy * nzy) {
        zx = wx;
        zy = wy;
        idx = orbit.rebaseStart;
        end = orbit.rebaseEnd;
      } else {
        zx = nzx;
        zy = nzy;
      }
    }
    out[k] = result;
  }
}

const QuadraticDeep* QuadraticDeepOf(const Fractal& f) {
  const QuadraticDeep* members = Members();
  for (size_t k = 0; k < std::size(kRows); ++k)
    if (f.formula == FormulaByNumber(kRows[k].number)) return &members[k];
  return nullptr;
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
    return all;
  }();
  return numbers;
}

}  // namespace deep_family
