#include "deep_formula_brute_force.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "deep/formula.h"
#include "engine/deep_render.h"
#include "engine/escape_records.h"

void ConfigureFormula(Fractal& f, const DeepPicture& p) {
  f.formula = FormulaByNumber(p.formula);
  f.modifier1 = p.modifiers[0];
  f.modifier2 = p.modifiers[1];
  f.modifier3 = p.modifiers[2];
  f.modifier4 = p.modifiers[3];
  f.bailout = p.bailout;
  f.randomSeed = p.seed;
  f.record.customString1 = p.text;
}

namespace {
// With `value`: the continuous escape value of the escaping point from its test value
// X² + Y² and the one before (engine/escape_records.h), both of the points rounded to double.
template <class Deep>
int EscapeOf(const DeepParams& f, const Deep& deep, const BigFloat& cx, const BigFloat& cy,
             int iterations, long bits, double* value = nullptr) {
  BigFloat x(bits), y(bits);
  if (deep.StartsAtPoint()) {
    mpfr_set(x.get(), cx.get(), MPFR_RNDN);
    mpfr_set(y.get(), cy.get(), MPFR_RNDN);
  } else {
    double sx = 0, sy = 0;
    deep.StartPoint(f, sx, sy);
    mpfr_set_d(x.get(), sx, MPFR_RNDN);
    mpfr_set_d(y.get(), sy, MPFR_RNDN);
  }
  ReferenceScratch scratch(bits);
  FormulaRandom rng(f.randomSeed);
  double previous = x.ToDouble() * x.ToDouble() + y.ToDouble() * y.ToDouble();
  for (int i = 0; i < iterations; ++i) {
    deep.ReferenceStep(f, i, x, y, cx, cy, scratch);
    const double X = x.ToDouble(), Y = y.ToDouble();
    if (deep.EscapesAfter(f, i, X, Y, rng)) {
      if (value != nullptr) *value = ContinuousEscapeValue(i, X * X + Y * Y, previous, f.bailout);
      return i;
    }
    previous = X * X + Y * Y;
  }
  return -1;
}
}  // namespace

int FormulaEscapeOf(const Fractal& f, const deep_family::QuadraticDeep& deep, const BigFloat& cx,
                    const BigFloat& cy, int iterations, long bits, double* value) {
  return EscapeOf(DeepParamsOf(f), deep, cx, cy, iterations, bits, value);
}

int FormulaEscapeOf(const Fractal& f, const deep_stepwise::StepwiseDeep& deep, const BigFloat& cx,
                    const BigFloat& cy, int iterations, long bits, double* value) {
  return EscapeOf(DeepParamsOf(f), deep, cx, cy, iterations, bits, value);
}

int FormulaEscapeOf(const Fractal& f, const deep_coupled::CoupledDeep& deep, const BigFloat& cx,
                    const BigFloat& cy, int iterations, long bits, double* value) {
  BigFloat x(bits), y(bits), u(bits), v(bits);
  for (BigFloat* p : {&x, &u}) mpfr_set(p->get(), cx.get(), MPFR_RNDN);
  for (BigFloat* p : {&y, &v}) mpfr_set(p->get(), cy.get(), MPFR_RNDN);
  ReferenceScratch scratch(bits);
  const DeepParams p = DeepParamsOf(f);
  double previous = x.ToDouble() * x.ToDouble() + y.ToDouble() * y.ToDouble();
  for (int i = 0; i < iterations; ++i) {
    deep.ReferenceStepPair(p, i, x, y, u, v, cx, cy, scratch);
    const double X = x.ToDouble(), Y = y.ToDouble();
    if (deep.Escapes(p, X, Y)) {
      if (value != nullptr) *value = ContinuousEscapeValue(i, X * X + Y * Y, previous, p.bailout);
      return i;
    }
    previous = X * X + Y * Y;
  }
  return -1;
}

const DeepFormula* BruteForceDeepByNumber(int number) {
  if (const DeepFormula* d = deep_family::QuadraticDeepByNumber(number)) return d;
  if (const DeepFormula* d = deep_coupled::CoupledDeepByNumber(number)) return d;
  return deep_stepwise::StepwiseDeepByNumber(number);
}

namespace {
// The picture's formula and view as the deep library takes them. The derivatives are asked
// for on many threads at once; a Fractal is made one at a time, as making one sets the
// console's shared state.
DeepParams ParamsOfPicture(const DeepPicture& p) {
  static std::mutex making;
  const std::lock_guard<std::mutex> lock(making);
  Fractal fractal;
  ConfigureFormula(fractal, p);
  return DeepParamsOf(fractal);
}
}  // namespace

namespace {
// The picture's points in MPFR: its centre, height and width at the brute force's precision.
struct PicturePlane {
  BigFloat re, im, h, w, t;
  PicturePlane(const DeepPicture& p, long bits) : re(bits), im(bits), h(bits), w(bits), t(bits) {
    BigFloat::Parse(p.centreRe, bits, re);
    BigFloat::Parse(p.centreIm, bits, im);
    BigFloat::Parse(p.height, bits, h);
    mpfr_mul_si(w.get(), h.get(), p.width, MPFR_RNDN);
    mpfr_div_si(w.get(), w.get(), p.rows, MPFR_RNDN);
  }
  // IM + H/2 − r·H/Hpx
  void Row(const DeepPicture& p, int r, BigFloat& cy) {
    mpfr_mul_si(t.get(), h.get(), r, MPFR_RNDN);
    mpfr_div_si(t.get(), t.get(), p.rows, MPFR_RNDN);
    mpfr_div_2ui(cy.get(), h.get(), 1, MPFR_RNDN);
    mpfr_sub(cy.get(), cy.get(), t.get(), MPFR_RNDN);
    mpfr_add(cy.get(), cy.get(), im.get(), MPFR_RNDN);
  }
  // RE − W/2 + c·W/Wpx
  void Column(const DeepPicture& p, int c, BigFloat& cx) {
    mpfr_mul_si(t.get(), w.get(), c, MPFR_RNDN);
    mpfr_div_si(t.get(), t.get(), p.width, MPFR_RNDN);
    mpfr_div_2ui(cx.get(), w.get(), 1, MPFR_RNDN);
    mpfr_sub(cx.get(), t.get(), cx.get(), MPFR_RNDN);
    mpfr_add(cx.get(), cx.get(), re.get(), MPFR_RNDN);
  }
};

template <class Deep>
void Rows(DeepPicture& p, const Fractal& f, const Deep& deep, long bits, int first, int step,
          std::vector<double>* values) {
  PicturePlane plane(p, bits);
  BigFloat cx(bits), cy(bits);
  for (int r = first; r < p.rows; r += step) {
    plane.Row(p, r, cy);
    for (int c = 0; c < p.width; ++c) {
      plane.Column(p, c, cx);
      const size_t at = static_cast<size_t>(r) * p.width + c;
      p.escapes[at] = FormulaEscapeOf(f, deep, cx, cy, p.iterations, bits,
                                      values != nullptr ? &(*values)[at] : nullptr);
    }
  }
}
}  // namespace

namespace {
template <class Deep>
void AllRows(DeepPicture& p, const Fractal& f, const Deep& deep, int threads,
             std::vector<double>* values) {
  const long bits = BruteForcePrecision(p);
  threads = std::max(1, threads);
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t)
    workers.emplace_back(Rows<Deep>, std::ref(p), std::cref(f), std::cref(deep), bits, t,
                         threads, values);
  Rows(p, f, deep, bits, 0, threads, values);
  for (auto& w : workers) w.join();
}
}  // namespace

void BruteForceFormulaEscapes(DeepPicture& p, int threads, std::vector<double>* values) {
  p.escapes.assign(static_cast<size_t>(p.width) * p.rows, -1);
  if (values != nullptr) values->assign(p.escapes.size(), -1.0);
  Fractal f;
  ConfigureFormula(f, p);
  if (const auto* deep = deep_family::QuadraticDeepByNumber(p.formula))
    AllRows(p, f, *deep, threads, values);
  else if (const auto* stepwise = deep_stepwise::StepwiseDeepByNumber(p.formula))
    AllRows(p, f, *stepwise, threads, values);
  else if (const auto* coupled = deep_coupled::CoupledDeepByNumber(p.formula))
    AllRows(p, f, *coupled, threads, values);
}

namespace {
// Formula 7: z0 = w0 = c; z' = z² + w, w' = w·q + z' (q = M1 + i·M2), holomorphic: dz/dc and
// dw/dc at 64 bits, dz' = 2z·dz + dw, dw' = q·dw + dz' from 1 and 1; u and w are dz/dc times
// the column step and the row step as complex numbers.
BruteForceDerivative CoupledDerivativeAt(const DeepPicture& p, const BigFloat& cx,
                                         const BigFloat& cy, const BigFloat& col,
                                         const BigFloat& down) {
  BruteForceDerivative r;
  const DeepParams f = ParamsOfPicture(p);
  const deep_coupled::CoupledDeep& deep = *deep_coupled::CoupledDeepByNumber(7);
  const long bits = BruteForcePrecision(p);
  constexpr long kD = 64;
  BigFloat x(bits), y(bits), u(bits), v(bits);
  for (BigFloat* b : {&x, &u}) mpfr_set(b->get(), cx.get(), MPFR_RNDN);
  for (BigFloat* b : {&y, &v}) mpfr_set(b->get(), cy.get(), MPFR_RNDN);
  BigFloat ax(kD), ay(kD), bx(kD), by(kD), nx(kD), ny(kD), t(kD), s(kD);
  mpfr_set_d(ax.get(), 1, MPFR_RNDN);
  mpfr_set_d(ay.get(), 0, MPFR_RNDN);
  mpfr_set_d(bx.get(), 1, MPFR_RNDN);
  mpfr_set_d(by.get(), 0, MPFR_RNDN);
  const double qx = p.modifiers[0], qy = p.modifiers[1];
  ReferenceScratch scratch(bits);
  for (int i = 0; i < p.iterations; ++i) {
    // dz' = 2z·dz + dw
    mpfr_mul(nx.get(), x.get(), ax.get(), MPFR_RNDN);
    mpfr_mul(t.get(), y.get(), ay.get(), MPFR_RNDN);
    mpfr_sub(nx.get(), nx.get(), t.get(), MPFR_RNDN);
    mpfr_mul_2ui(nx.get(), nx.get(), 1, MPFR_RNDN);
    mpfr_add(nx.get(), nx.get(), bx.get(), MPFR_RNDN);
    mpfr_mul(ny.get(), x.get(), ay.get(), MPFR_RNDN);
    mpfr_mul(t.get(), y.get(), ax.get(), MPFR_RNDN);
    mpfr_add(ny.get(), ny.get(), t.get(), MPFR_RNDN);
    mpfr_mul_2ui(ny.get(), ny.get(), 1, MPFR_RNDN);
    mpfr_add(ny.get(), ny.get(), by.get(), MPFR_RNDN);
    // dw' = q·dw + dz'
    mpfr_mul_d(t.get(), bx.get(), qx, MPFR_RNDN);
    mpfr_mul_d(s.get(), by.get(), qy, MPFR_RNDN);
    mpfr_sub(t.get(), t.get(), s.get(), MPFR_RNDN);
    mpfr_mul_d(s.get(), bx.get(), qy, MPFR_RNDN);
    mpfr_mul_d(by.get(), by.get(), qx, MPFR_RNDN);
    mpfr_add(by.get(), by.get(), s.get(), MPFR_RNDN);
    mpfr_add(by.get(), by.get(), ny.get(), MPFR_RNDN);
    mpfr_add(bx.get(), t.get(), nx.get(), MPFR_RNDN);
    mpfr_swap(ax.get(), nx.get());
    mpfr_swap(ay.get(), ny.get());
    deep.ReferenceStepPair(f, i, x, y, u, v, cx, cy, scratch);
    const double X = x.ToDouble(), Y = y.ToDouble();
    if (deep.Escapes(f, X, Y)) {
      r.escape = i;
      r.x = X;
      r.y = Y;
      // u = dz·col (col real), w = dz·(i·down)
      mpfr_mul(t.get(), ax.get(), col.get(), MPFR_RNDN);
      r.ux = t.ToDouble();
      mpfr_mul(t.get(), ay.get(), col.get(), MPFR_RNDN);
      r.uy = t.ToDouble();
      mpfr_mul(t.get(), ay.get(), down.get(), MPFR_RNDN);
      r.wx = -t.ToDouble();
      mpfr_mul(t.get(), ax.get(), down.get(), MPFR_RNDN);
      r.wy = t.ToDouble();
      return r;
    }
  }
  return r;
}

// The record of a point escaped at step i at (x, y), with its derivative's columns.
BruteForceDerivative Escaped(int i, double x, double y, const BigFloat& ux, const BigFloat& uy,
                             const BigFloat& wx, const BigFloat& wy) {
  return {i, x, y, ux.ToDouble(), uy.ToDouble(), wx.ToDouble(), wy.ToDouble()};
}

// The quadratic family's rows with a distance (2, 3, 106, 108, 111, 112, 115, 129): the orbit
// by the row's reference step, D at 64 bits by each row's Jacobian at the point before the
// step, written out from its definition (115 followed before its folds, as its reference step
// is: A' = M1·A² + cx − M2·B², B' = −M3·|A|·|B| + cy); 2 and 3 have no c in their step and
// start at the pixel, D_0 = the steps.
BruteForceDerivative QuadraticDerivativeAt(const DeepPicture& p, const BigFloat& cx,
                                           const BigFloat& cy, const BigFloat& col,
                                           const BigFloat& down) {
  BruteForceDerivative r;
  const deep_family::QuadraticDeep* deep = deep_family::QuadraticDeepByNumber(p.formula);
  const DeepParams f = ParamsOfPicture(p);
  const long bits = BruteForcePrecision(p);
  constexpr long kD = 64;
  const bool atPoint = deep->StartsAtPoint();
  BigFloat x(bits), y(bits);
  BigFloat ux(kD), uy(kD), wx(kD), wy(kD), nx(kD), ny(kD), q(kD);
  for (BigFloat* v : {&ux, &uy, &wx, &wy}) mpfr_set_zero(v->get(), 1);
  if (atPoint) {
    mpfr_set(x.get(), cx.get(), MPFR_RNDN);
    mpfr_set(y.get(), cy.get(), MPFR_RNDN);
    mpfr_set(ux.get(), col.get(), MPFR_RNDN);
    mpfr_set(wy.get(), down.get(), MPFR_RNDN);
  } else {
    double sx = 0, sy = 0;
    deep->StartPoint(f, sx, sy);
    mpfr_set_d(x.get(), sx, MPFR_RNDN);
    mpfr_set_d(y.get(), sy, MPFR_RNDN);
  }
  const double M1 = p.modifiers[0], M2 = p.modifiers[1], M3 = p.modifiers[2],
               M4 = p.modifiers[3];
  BigFloat j[4] = {BigFloat(kD), BigFloat(kD), BigFloat(kD), BigFloat(kD)};
  auto sign = [](const BigFloat& v) { return mpfr_sgn(v.get()) < 0 ? -1.0 : 1.0; };
  // J·(vx, vy) + s into (vx, vy), s the step where c is in the formula's step.
  auto apply = [&](BigFloat& vx, BigFloat& vy, mpfr_srcptr sx, mpfr_srcptr sy) {
    mpfr_mul(nx.get(), j[0].get(), vx.get(), MPFR_RNDN);
    mpfr_mul(q.get(), j[1].get(), vy.get(), MPFR_RNDN);
    mpfr_add(nx.get(), nx.get(), q.get(), MPFR_RNDN);
    mpfr_mul(ny.get(), j[2].get(), vx.get(), MPFR_RNDN);
    mpfr_mul(q.get(), j[3].get(), vy.get(), MPFR_RNDN);
    mpfr_add(ny.get(), ny.get(), q.get(), MPFR_RNDN);
    if (!atPoint && sx != nullptr) mpfr_add(nx.get(), nx.get(), sx, MPFR_RNDN);
    if (!atPoint && sy != nullptr) mpfr_add(ny.get(), ny.get(), sy, MPFR_RNDN);
    mpfr_swap(vx.get(), nx.get());
    mpfr_swap(vy.get(), ny.get());
  };
  ReferenceScratch scratch(bits);
  FormulaRandom rng(f.randomSeed);
  for (int i = 0; i < p.iterations; ++i) {
    // J = [[dX/dx, dX/dy], [dY/dx, dY/dy]] at (x, y).
    double a = 1, b = 1;  // X = a·(x² − y²) …, Y = b·x·y …, for the unfolded quadratic rows
    switch (p.formula) {
      case 112:  // X = √M1·|x| − √M2·|y| + cx, Y = M3·x·y + cy
        mpfr_set_d(j[0].get(), std::sqrt(M1) * sign(x), MPFR_RNDN);
        mpfr_set_d(j[1].get(), -std::sqrt(M2) * sign(y), MPFR_RNDN);
        mpfr_mul_d(j[2].get(), y.get(), M3, MPFR_RNDN);
        mpfr_mul_d(j[3].get(), x.get(), M3, MPFR_RNDN);
        break;
      case 115:  // X = M1·x² + cx − M2·y², Y = −M3·|x|·|y| + cy
        mpfr_mul_d(j[0].get(), x.get(), 2.0 * M1, MPFR_RNDN);
        mpfr_mul_d(j[1].get(), y.get(), -2.0 * M2, MPFR_RNDN);
        mpfr_abs(j[2].get(), y.get(), MPFR_RNDN);
        mpfr_mul_d(j[2].get(), j[2].get(), -M3 * sign(x), MPFR_RNDN);
        mpfr_abs(j[3].get(), x.get(), MPFR_RNDN);
        mpfr_mul_d(j[3].get(), j[3].get(), -M3 * sign(y), MPFR_RNDN);
        break;
      case 129:  // X = M1·x² + cx + M2·y², Y = M3·x² + cy − M4·y²
        mpfr_mul_d(j[0].get(), x.get(), 2.0 * M1, MPFR_RNDN);
        mpfr_mul_d(j[1].get(), y.get(), 2.0 * M2, MPFR_RNDN);
        mpfr_mul_d(j[2].get(), x.get(), 2.0 * M3, MPFR_RNDN);
        mpfr_mul_d(j[3].get(), y.get(), -2.0 * M4, MPFR_RNDN);
        break;
      default:
        if (p.formula == 2 || p.formula == 3) b = M2;  // x² − y² − 0.7 + M1, M2·x·y + …
        if (p.formula == 106) a = M1, b = M2;
        if (p.formula == 108) b = M3;
        if (p.formula == 111) a = M2, b = M3;
        mpfr_mul_d(j[0].get(), x.get(), 2.0 * a, MPFR_RNDN);
        mpfr_mul_d(j[1].get(), y.get(), -2.0 * a, MPFR_RNDN);
        mpfr_mul_d(j[2].get(), y.get(), b, MPFR_RNDN);
        mpfr_mul_d(j[3].get(), x.get(), b, MPFR_RNDN);
        break;
    }
    apply(ux, uy, col.get(), nullptr);
    apply(wx, wy, nullptr, down.get());
    deep->ReferenceStep(f, i, x, y, cx, cy, scratch);
    const double X = x.ToDouble(), Y = y.ToDouble();
    if (deep->EscapesAfter(f, i, X, Y, rng)) {
      return Escaped(i, X, Y, ux, uy, wx, wy);
    }
  }
  return r;
}
}  // namespace

BruteForceDerivative FormulaDerivativeAt(const DeepPicture& p, int column, int row) {
  BruteForceDerivative r;
  const deep_stepwise::StepwiseDeep* deep = deep_stepwise::StepwiseDeepByNumber(p.formula);
  const bool quadratic = deep_family::QuadraticDeepByNumber(p.formula) != nullptr;
  if (deep == nullptr && p.formula != 7 && !quadratic) return r;
  const DeepParams f = ParamsOfPicture(p);
  const long bits = BruteForcePrecision(p);
  PicturePlane plane(p, bits);
  BigFloat cx(bits), cy(bits);
  plane.Row(p, row, cy);
  plane.Column(p, column, cx);
  const BigFloat& w = plane.w;
  const BigFloat& h = plane.h;
  // The steps: (W/Wpx, 0) for a column, (0, −H/Hpx) for a row.
  constexpr long kD = 64;
  BigFloat col(kD), down(kD);
  mpfr_div_si(col.get(), w.get(), p.width, MPFR_RNDN);
  mpfr_div_si(down.get(), h.get(), p.rows, MPFR_RNDN);
  mpfr_neg(down.get(), down.get(), MPFR_RNDN);
  if (p.formula == 7) return CoupledDerivativeAt(p, cx, cy, col, down);
  if (quadratic) return QuadraticDerivativeAt(p, cx, cy, col, down);

  const bool julia = p.formula == 200;
  BigFloat x(bits), y(bits);
  BigFloat ux(kD), uy(kD), wx(kD), wy(kD);
  for (BigFloat* v : {&ux, &uy, &wx, &wy}) mpfr_set_zero(v->get(), 1);
  if (julia) {
    mpfr_set(x.get(), cx.get(), MPFR_RNDN);
    mpfr_set(y.get(), cy.get(), MPFR_RNDN);
    mpfr_set(ux.get(), col.get(), MPFR_RNDN);
    mpfr_set(wy.get(), down.get(), MPFR_RNDN);
  } else {
    mpfr_set_zero(x.get(), 1);
    mpfr_set_zero(y.get(), 1);
  }
  const auto table = deep_stepwise::TableFor(f, *deep, p.iterations);
  const double M1 = p.modifiers[0], M2 = p.modifiers[1], M3 = p.modifiers[2],
               M4 = p.modifiers[3];
  BigFloat j[4] = {BigFloat(kD), BigFloat(kD), BigFloat(kD), BigFloat(kD)};
  BigFloat n[4] = {BigFloat(kD), BigFloat(kD), BigFloat(kD), BigFloat(kD)};
  BigFloat q(kD), fold(bits), fy(bits);
  // J·(vx, vy) + (sx, sy) into (nx, ny).
  auto apply = [&](BigFloat& vx, BigFloat& vy, mpfr_srcptr sx, mpfr_srcptr sy, BigFloat& nx,
                   BigFloat& ny) {
    mpfr_mul(nx.get(), j[0].get(), vx.get(), MPFR_RNDN);
    mpfr_mul(q.get(), j[1].get(), vy.get(), MPFR_RNDN);
    mpfr_add(nx.get(), nx.get(), q.get(), MPFR_RNDN);
    if (sx != nullptr && !julia) mpfr_add(nx.get(), nx.get(), sx, MPFR_RNDN);
    mpfr_mul(ny.get(), j[2].get(), vx.get(), MPFR_RNDN);
    mpfr_mul(q.get(), j[3].get(), vy.get(), MPFR_RNDN);
    mpfr_add(ny.get(), ny.get(), q.get(), MPFR_RNDN);
    if (sy != nullptr && !julia) mpfr_add(ny.get(), ny.get(), sy, MPFR_RNDN);
  };
  auto sign = [](const BigFloat& v) { return mpfr_sgn(v.get()) < 0 ? -1.0 : 1.0; };
  ReferenceScratch scratch(bits);
  FormulaRandom rng(f.randomSeed);
  for (int i = 0; i < p.iterations; ++i) {
    const double m = table->multiplier[i];
    // J = [[dX/dx, dX/dy], [dY/dx, dY/dy]] at (x, y).
    double qx = 1, qy = 1;  // X = qx·(x² − y²) …, Y = qy·x·y …, for the unfolded members
    switch (p.formula) {
      case 105:  // X = x² − y² + cx …, Y = m·|x|·|y| + cy …
        mpfr_mul_d(j[0].get(), x.get(), 2.0, MPFR_RNDN);
        mpfr_mul_d(j[1].get(), y.get(), -2.0, MPFR_RNDN);
        mpfr_abs(j[2].get(), y.get(), MPFR_RNDN);
        mpfr_mul_d(j[2].get(), j[2].get(), m * sign(x), MPFR_RNDN);
        mpfr_abs(j[3].get(), x.get(), MPFR_RNDN);
        mpfr_mul_d(j[3].get(), j[3].get(), m * sign(y), MPFR_RNDN);
        break;
      case 119:  // X = m·(|x| − |y|) + cx …, Y = (M4 + 2)·x·y + cy …
        mpfr_set_d(j[0].get(), m * sign(x), MPFR_RNDN);
        mpfr_set_d(j[1].get(), -m * sign(y), MPFR_RNDN);
        mpfr_mul_d(j[2].get(), y.get(), M4 + 2.0, MPFR_RNDN);
        mpfr_mul_d(j[3].get(), x.get(), M4 + 2.0, MPFR_RNDN);
        break;
      default:
        if (p.formula == 100 || p.formula == 200) qy = m;  // X = x² − y² …, Y = m·x·y …
        if (p.formula == 107) qx = m, qy = M2;              // X = i·M1·(x² − y²) + cx
        if (p.formula == 128) qx = M3, qy = M4;
        if (p.formula == 121) {  // X = |M1·(x² − y²)| + cx at even i, else unfolded
          qx = M1, qy = M2;
          mpfr_sqr(fold.get(), x.get(), MPFR_RNDN);
          mpfr_sqr(fy.get(), y.get(), MPFR_RNDN);
          mpfr_sub(fold.get(), fold.get(), fy.get(), MPFR_RNDN);
          mpfr_mul_d(fold.get(), fold.get(), M1, MPFR_RNDN);
          if (i % 2 == 0) qx *= sign(fold);
        }
        mpfr_mul_d(j[0].get(), x.get(), 2.0 * qx, MPFR_RNDN);
        mpfr_mul_d(j[1].get(), y.get(), -2.0 * qx, MPFR_RNDN);
        mpfr_mul_d(j[2].get(), y.get(), qy, MPFR_RNDN);
        mpfr_mul_d(j[3].get(), x.get(), qy, MPFR_RNDN);
        break;
    }
    apply(ux, uy, col.get(), nullptr, n[0], n[1]);
    apply(wx, wy, nullptr, down.get(), n[2], n[3]);
    mpfr_swap(ux.get(), n[0].get());
    mpfr_swap(uy.get(), n[1].get());
    mpfr_swap(wx.get(), n[2].get());
    mpfr_swap(wy.get(), n[3].get());
    deep->ReferenceStep(f, i, x, y, cx, cy, scratch);
    const double X = x.ToDouble(), Y = y.ToDouble();
    if (deep->EscapesAfter(f, i, X, Y, rng)) {
      return Escaped(i, X, Y, ux, uy, wx, wy);
    }
  }
  return r;
}
