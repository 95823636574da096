#include "deep_formula_brute_force.h"

#include <algorithm>
#include <functional>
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
template <class Deep>
void Rows(DeepPicture& p, const Fractal& f, const Deep& deep, long bits, int first, int step,
          std::vector<double>* values) {
  BigFloat re(bits), im(bits), h(bits), w(bits), cx(bits), cy(bits), t(bits);
  BigFloat::Parse(p.centreRe, bits, re);
  BigFloat::Parse(p.centreIm, bits, im);
  BigFloat::Parse(p.height, bits, h);
  mpfr_mul_si(w.get(), h.get(), p.width, MPFR_RNDN);
  mpfr_div_si(w.get(), w.get(), p.rows, MPFR_RNDN);
  for (int r = first; r < p.rows; r += step) {
    // IM + H/2 − r·H/Hpx
    mpfr_mul_si(t.get(), h.get(), r, MPFR_RNDN);
    mpfr_div_si(t.get(), t.get(), p.rows, MPFR_RNDN);
    mpfr_div_2ui(cy.get(), h.get(), 1, MPFR_RNDN);
    mpfr_sub(cy.get(), cy.get(), t.get(), MPFR_RNDN);
    mpfr_add(cy.get(), cy.get(), im.get(), MPFR_RNDN);
    for (int c = 0; c < p.width; ++c) {
      // RE − W/2 + c·W/Wpx
      mpfr_mul_si(t.get(), w.get(), c, MPFR_RNDN);
      mpfr_div_si(t.get(), t.get(), p.width, MPFR_RNDN);
      mpfr_div_2ui(cx.get(), w.get(), 1, MPFR_RNDN);
      mpfr_sub(cx.get(), t.get(), cx.get(), MPFR_RNDN);
      mpfr_add(cx.get(), cx.get(), re.get(), MPFR_RNDN);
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
