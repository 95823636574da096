// The offset step of the quadratic family (deep/formulas.cpp) and its double and wide loops,
// shared by the loops without the distance estimate's derivative and those with it
// (deep/formulas_derivative.cpp), which are built apart.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "deep/bla.h"
#include "deep/delta.h"
#include "deep/derivative.h"
#include "deep/formulas.h"
#include "deep/params.h"
#include "deep/reference_orbit.h"
#include "deep/wide.h"
#include "numbers/formula_random.h"
#include "numbers/wide_double.h"

namespace deep_family {
namespace {

// The value of the offsets' number types as a double.
inline double AsDouble(double v) { return v; }
inline double AsDouble(const WideDouble& v) { return v.ToDouble(); }

// |X + z| − |X| by the signs of X and X + z: exact where both keep their sign, and where the
// sign changes both are smaller than z.
template <class O>
typename O::V AbsOffset(const typename O::V& X, const typename O::V& z) {
  const typename O::V w = O::Add(X, z);
  if (NonNegative(X)) return NonNegative(w) ? z : -O::Add(O::Add(X, X), z);
  return Negative(w) ? -z : O::Add(O::Add(X, X), z);
}

// The offset step z' = F(Z + z, C + dc) − F(Z, C) of a family member over an operations type
// (deep/delta.h): doubles down to about 1e-300, WideDouble and scaled doubles below.
struct FamilyOffset {
  // One coordinate's coefficients as numbers of O; which of them are there is told by the
  // Terms themselves.
  template <class O>
  struct Coefficients {
    using V = typename O::V;
    V xx, xy, yy, ab, a, b, x, y, c, rac, rbc;
    V sa, sb;  // √ra, √rb
    Coefficients(const Terms& k) {
      xx = O::Set(k.xx), xy = O::Set(k.xy), yy = O::Set(k.yy), ab = O::Set(k.ab);
      a = O::Set(k.a), b = O::Set(k.b), x = O::Set(k.x), y = O::Set(k.y), c = O::Set(k.c);
      rac = O::Set(k.rac), rbc = O::Set(k.rbc);
      sa = O::Set(std::sqrt(k.ra)), sb = O::Set(std::sqrt(k.rb));
    }
  };

  template <class O>
  struct Params {
    Terms tx, ty;
    Fold foldX = Fold::kNone, foldY = Fold::kNone;
    Coefficients<O> kx, ky;
    // The differences the step's terms need.
    bool squareX, squareY, product, absProduct, rootX, rootY;
    // Whether x or y changes its formula where it changes sign (a fold or a root term).
    bool kinkX, kinkY;
    Params(const Row& row, const DeepParams& f) : Params(Make(row, f), row) {}

   private:
    Params(std::pair<Terms, Terms> t, const Row& row)
        : tx(t.first), ty(t.second), foldX(row.foldX), foldY(row.foldY), kx(tx), ky(ty) {
      squareX = tx.xx != 0 || ty.xx != 0;
      squareY = tx.yy != 0 || ty.yy != 0;
      product = tx.xy != 0 || ty.xy != 0;
      absProduct = tx.ab != 0 || ty.ab != 0;
      rootX = tx.rac != 0 || ty.rac != 0;
      rootY = tx.rbc != 0 || ty.rbc != 0;
      kinkX = foldX == Fold::kAbs || rootX;
      kinkY = foldY == Fold::kAbs || rootY;
    }
    static std::pair<Terms, Terms> Make(const Row& row, const DeepParams& f) {
      std::pair<Terms, Terms> t;
      row.terms(f, t.first, t.second);
      return t;
    }
  };

  template <class O>
  [[gnu::always_inline]] static typename O::V Combine(
      const Terms& k, const Coefficients<O>& c, const typename O::V& dxx,
      const typename O::V& dxy, const typename O::V& dyy, const typename O::V& dab,
      const typename O::V& da, const typename O::V& db, const typename O::V& zx,
      const typename O::V& zy, const typename O::V& dc, const typename O::V& drx,
      const typename O::V& dry) {
    typename O::V v = O::Set(0.0);
    if (k.xx != 0) v = O::Add(v, O::Mul(c.xx, dxx));
    if (k.xy != 0) v = O::Add(v, O::Mul(c.xy, dxy));
    if (k.yy != 0) v = O::Add(v, O::Mul(c.yy, dyy));
    if (k.ab != 0) v = O::Add(v, O::Mul(c.ab, dab));
    if (k.rac != 0) v = O::Add(v, O::Mul(c.rac, O::Mul(c.sa, drx)));
    if (k.rbc != 0) v = O::Add(v, O::Mul(c.rbc, O::Mul(c.sb, dry)));
    if (k.a != 0) v = O::Add(v, O::Mul(c.a, da));
    if (k.b != 0) v = O::Add(v, O::Mul(c.b, db));
    if (k.x != 0) v = O::Add(v, O::Mul(c.x, zx));
    if (k.y != 0) v = O::Add(v, O::Mul(c.y, zy));
    if (k.c != 0) v = O::Add(v, O::Mul(c.c, dc));
    return v;
  }

  // z' = F(Z + z, C + dc) − F(Z, C), with the differences
  //   x² → (2X + zx)·zx,  x·y → (X + zx)·zy + Y·zx,  |x| → AbsOffset
  // so that no two large terms cancel.
  template <class O>
  [[gnu::always_inline]] static void Apply(const typename O::V& X, const typename O::V& Y,
                                           const typename O::V& zx, const typename O::V& zy,
                                           const typename O::V& dcx, const typename O::V& dcy,
                                           const Params<O>& p, typename O::V& nzx,
                                           typename O::V& nzy) {
    using V = typename O::V;
    const V zero = O::Set(0.0);
    const V dxx = p.squareX ? O::Mul(O::Add(O::Add(X, X), zx), zx) : zero;
    const V dyy = p.squareY ? O::Mul(O::Add(O::Add(Y, Y), zy), zy) : zero;
    const V dxy = p.product ? O::Add(O::Mul(O::Add(X, zx), zy), O::Mul(Y, zx)) : zero;
    const bool absX = p.foldX == Fold::kAbs, absY = p.foldY == Fold::kAbs;
    // The root terms are |x| and |y| scaled, whatever the folds.
    const V drx = absX || p.rootX ? AbsOffset<O>(X, zx) : zero;
    const V dry = absY || p.rootY ? AbsOffset<O>(Y, zy) : zero;
    const V da = absX ? drx : zx;
    const V db = absY ? dry : zy;
    V dab = zero;
    if (p.absProduct) {
      const V A = absX ? Magnitude(X) : X;
      const V B = absY ? Magnitude(Y) : Y;
      dab = O::Add(O::Mul(O::Add(A, da), db), O::Mul(B, da));
    }
    nzx = Combine<O>(p.tx, p.kx, dxx, dxy, dyy, dab, da, db, zx, zy, dcx, drx, dry);
    nzy = Combine<O>(p.ty, p.ky, dxx, dxy, dyy, dab, da, db, zx, zy, dcy, drx, dry);
  }

  // A step in scaled doubles compares the scaled offset (below 2^-470) with the reference
  // point at each fold: it is the scaled step only where the point is far from the fold.
  static bool ScaledStepHolds(const Params<DoubleOps>& p, double X, double Y) {
    return (!p.kinkX || std::fabs(X) >= 0x1p-400) && (!p.kinkY || std::fabs(Y) >= 0x1p-400);
  }
};

// ∂/∂x and ∂/∂y of one coordinate's terms at (X, Y), with sx, sy the signs the folds give
// X and Y (1 without a fold) and rx, ry the signs of X and Y (for the root terms).
inline void Gradient(const Terms& k, double X, double Y, double sx, double sy, double rx, double ry,
                     double& dx, double& dy) {
  dx = 2 * k.xx * X + k.xy * Y + k.ab * sx * (sy * Y) + k.rac * std::sqrt(k.ra) * rx +
       k.a * sx + k.x;
  dy = k.xy * X + 2 * k.yy * Y + k.ab * sy * (sx * X) + k.rbc * std::sqrt(k.rb) * ry +
       k.b * sy + k.y;
}

// The derivative of a row's step (deep/derivative.h): J = ∂F/∂z at the full point, the folds
// taking the sign of the full value (|x| → sign(x)), h added where c is in the step, and
// D_0 = h for the rows whose orbit starts at the pixel's own point.
class QuadraticDerivative : public PlaneDerivative {
 public:
  QuadraticDerivative(const Row& row, const DeepParams& f, const DeepPixelSteps& steps,
                      DeepEscapeDerivative* out)
      : PlaneDerivative(steps, out), foldX_(row.foldX == Fold::kAbs),
        foldY_(row.foldY == Fold::kAbs) {
    row.terms(f, tx_, ty_);
    withC_ = tx_.c != 0 || ty_.c != 0;
    if (row.start == Start::kPoint) StartAtPoint();
  }

  [[gnu::always_inline]] void Step(double x, double y) {
    double j[4];
    Jacobian(x, y, j);
    if (withC_) StepBy<true>(j[0], j[1], j[2], j[3]);
    else StepBy<false>(j[0], j[1], j[2], j[3]);
  }

  // The same from a full point of any size, in WideDouble.
  void StepWide(const WideDouble& x, const WideDouble& y) {
    const double rx = x.m >= 0 ? 1.0 : -1.0, ry = y.m >= 0 ? 1.0 : -1.0;
    const double sx = foldX_ ? rx : 1.0, sy = foldY_ ? ry : 1.0;
    WideDouble j[4];
    GradientWide(tx_, x, y, sx, sy, rx, ry, j[0], j[1]);
    GradientWide(ty_, x, y, sx, sy, rx, ry, j[2], j[3]);
    StepWideBy(j, withC_);
  }

 private:
  // J at (x, y), the signs of the folds and roots those of x and y.
  void Jacobian(double x, double y, double* j) const {
    const double rx = x >= 0 ? 1.0 : -1.0, ry = y >= 0 ? 1.0 : -1.0;
    const double sx = foldX_ ? rx : 1.0, sy = foldY_ ? ry : 1.0;
    Gradient(tx_, x, y, sx, sy, rx, ry, j[0], j[1]);
    Gradient(ty_, x, y, sx, sy, rx, ry, j[2], j[3]);
  }

  // Gradient in WideDouble.
  static void GradientWide(const Terms& k, const WideDouble& X, const WideDouble& Y, double sx,
                           double sy, double rx, double ry, WideDouble& dx, WideDouble& dy) {
    using W = WideDouble;
    dx = (W::Of(2 * k.xx) * X + W::Of(k.xy) * Y) + W::Of(k.ab * sx * sy) * Y +
         W::Of(k.rac * std::sqrt(k.ra) * rx + k.a * sx + k.x);
    dy = (W::Of(k.xy) * X + W::Of(2 * k.yy) * Y) + W::Of(k.ab * sy * sx) * X +
         W::Of(k.rbc * std::sqrt(k.rb) * ry + k.b * sy + k.y);
  }

  Terms tx_, ty_;
  bool foldX_, foldY_, withC_ = true;
};

// A pixel's derivative in the double loop: none, or the row's writing to derivatives[k].
template <class Derivative>
Derivative MakeDerivative(const Row& row, const DeepParams& f, const DeepPixelSteps* steps,
                          DeepEscapeDerivative* derivatives, int k) {
  if constexpr (Derivative::kOn) return Derivative(row, f, *steps, &derivatives[k]);
  else return Derivative{};
}

// The wide loop of a family member's deep path (QuadraticDeep::FollowWideOffsets): the colour
// indices of n points C + (dcx[k], dcy[k]) in WideDouble, with `values` each escaping point's
// test values into values[k], with a Derivative each escaping point's derivative along
// `steps` into derivatives[k]. Always inlined into its two callers, each in its own file, so
// that the loop without the derivative is built as if written there.
template <class Derivative>
[[gnu::always_inline]] inline void FollowWideOffsetsOf(
    const QuadraticDeep& deep, const DeepParams& f, const ReferenceOrbit& orbit,
    const WideDouble* dcx, const WideDouble* dcy, int n, int* out, DeepEscapeValue* values,
    const DeepPixelSteps* steps, DeepEscapeDerivative* derivatives) {
  const Row& row = deep.row();
  const FamilyOffset::Params<WideOps> pw(row, f);
  const FamilyOffset::Params<DoubleOps> pd(row, f);
  const int never = f.colourCount - 1;
  const bool atPoint = row.start == Start::kPoint;
  const auto bla = deep.Skips() ? WideBlaTableFor(f, deep, orbit) : nullptr;
  long long skipped = 0;
  for (int k = 0; k < n; ++k) {
    // A stopped picture is thrown away: its remaining pixels need no orbit.
    if (f.StopRequested()) {
      std::fill(out + k, out + n, never);
      break;
    }
    // The pixel's draws, taken one step at a time as the double loop takes them.
    FormulaRandom rng(f.randomSeed);
    auto escapes = [&](int i, const auto& x, const auto& y) {
      return deep.EscapesAfter(f, i, AsDouble(x), AsDouble(y), rng);
    };
    int i;
    if (!Derivative::kOn && values == nullptr) {
      i = deep_wide::FollowWide<FamilyOffset>(orbit, pw, pd, dcx[k], dcy[k], f.iterations,
                                              bla.get(), &skipped, atPoint, escapes);
    } else {
      // The value before step 0: the start point, the pixel's own for orbits that start
      // there.
      const WideDouble x0 = WideDouble::Of(orbit.re[0]) + (atPoint ? dcx[k] : WideDouble{});
      const WideDouble y0 = WideDouble::Of(orbit.im[0]) + (atPoint ? dcy[k] : WideDouble{});
      const double start = (x0 * x0 + y0 * y0).ToDouble();
      // Only the loop with the derivative comes here without values.
      DeepEscapeValue unused;
      DeepEscapeValue* const value =
          Derivative::kOn && values == nullptr ? &unused : &values[k];
      deep_wide::RecordingEscapes<decltype(escapes)&> test(escapes, value, start);
      double before = 0.0;
      if constexpr (Derivative::kOn) {
        // The test that also keeps the escaped point, for the derivative's record.
        double ex = 0.0, ey = 0.0;
        auto keeping = [&](int j, const auto& x, const auto& y) {
          const bool escaped = test(j, x, y);
          if (escaped) ex = AsDouble(x), ey = AsDouble(y);
          return escaped;
        };
        Derivative d(row, f, *steps, &derivatives[k]);
        i = deep_wide::FollowWide<FamilyOffset>(orbit, pw, pd, dcx[k], dcy[k], f.iterations,
                                                bla.get(), &skipped, atPoint, keeping, &d,
                                                &before);
        if (i >= 0) d.Escaped(ex, ey);
      } else {
        i = deep_wide::FollowWide<FamilyOffset>(orbit, pw, pd, dcx[k], dcy[k], f.iterations,
                                                bla.get(), &skipped, atPoint, test,
                                                static_cast<NoDerivative*>(nullptr), &before);
      }
      // A composed step ended at the escape: the value before from its stretch.
      if (test.unknown) value->previous = before;
    }
    out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
  }
  if (bla) bla->skipped.fetch_add(skipped, std::memory_order_relaxed);
}

}  // namespace

template <bool kValues, class Derivative>
void QuadraticDeep::Follow(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                           const double* dcy, int n, int* out, DeepEscapeValue* values,
                           const DeepPixelSteps* steps,
                           DeepEscapeDerivative* derivatives) const {
  const FamilyOffset::Params<DoubleOps> p(row_, f);
  const int never = f.colourCount - 1;
  const bool atPoint = row_.start == Start::kPoint;
  const auto table = Skips() ? BlaTableFor(f, *this, orbit) : nullptr;
  long long skipped = 0;
  for (int k = 0; k < n; ++k) {
    // The pixel's draws, taken one step at a time.
    FormulaRandom rng(f.randomSeed);
    [[maybe_unused]] Derivative d = MakeDerivative<Derivative>(row_, f, steps, derivatives, k);
    const int i = FollowOffsetOrbit<DoubleOps, FamilyOffset>(
        orbit, p, dcx[k], dcy[k], f.iterations, table.get(), &skipped, atPoint,
        [&](int j, double wx, double wy) { return EscapesAfter(f, j, wx, wy, rng); },
        f.iterationStop, kValues ? &values[k] : nullptr,
        Derivative::kOn ? &d : static_cast<Derivative*>(nullptr));
    out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
  }
  if (table) table->skipped.fetch_add(skipped, std::memory_order_relaxed);
}

}  // namespace deep_family
