// Makes the reference pictures of the quadratic formulas' deep-zoom tests, once: for each
// formula a place on the boundary of its set, and pictures of 32 x 18 pixels there at several
// depths, every pixel iterated in MPFR (tests/support/deep_formula_brute_force.h).
//
//   make_deep_formula_fixtures OUTDIR [FORMULA...]   writes OUTDIR/fN_DEPTH.txt
//   make_deep_formula_fixtures --locate FORMULA EXP  the centre of the formula's place for a
//                                                    view of height 10^EXP and its iteration
//                                                    count, one per line (for the shipped
//                                                    deep fractals)
//
// Formulas 2 and 115 also get pictures at 1e-600 (64 x 36) and 1e-2000, below double's range,
// formula 2 there at a second place too (f2_2_DEPTH.txt); the Julia-type formulas 2 and 200 at
// 1e-100; formula 7 gets a second place at 1e-30 and 1e-120 with its shipped modifiers, where
// no point stays (f7_2_DEPTH.txt, see Climb), and a third at 1e-600 (f7_3_1e-600.txt, see
// kFarCoupledRe).
//
//   make_deep_formula_fixtures --far OUTDIR FORMULA...
// writes only the pictures below double's range of formulas whose step changes with the
// iteration (24 x 16 pixels): 100, 105, 119 at 1e-600 from a boundary point bisected for that
// depth, 121 at 1e-600 and 1e-2000 about a preperiodic point of its steps' period, 2.
//
// The place: a survey of the formula's usual view names the escaping points nearest its set;
// from each in turn Newton's method (in MPFR, its Jacobian by differences) looks for a
// preperiodic point, z_(k+p)(c) = z_k(c) for a few small k and p, whose picture at 1e-30 shows
// both escaping and staying points. Around such points the pictures stay detailed at every
// depth while their escape counts grow slowly. The iteration count of each picture is just
// above the largest escape count of a survey of its view.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "deep_formula_brute_force.h"
#include "engine/deep_render.h"

namespace {

struct Formula {
  int number;
  double modifiers[4];
  int seed;
  double bailout;
  double re, im, height;  // the survey's view
  const char* text = "";  // the fractal's custom text
  bool juliaType = false;  // c only starts the orbit (located by LocateJulia)
};

// The bits of the deepest picture down to 1e-120, with a margin: a bisected point is used at
// every depth.
constexpr long kBisectBits = 560;

// How a place is looked for: a boundary point is bisected to `bits` between points that stay
// and escape within `stay` iterations, and must show detail at each of the `probe` depths
// (iteration counts up to `probeCap`); preperiodic points are looked for with periods that are
// multiples of `period` (1 but for the formulas whose steps repeat with a period, where a
// point is preperiodic only over whole periods).
struct Search {
  int stay = 4000;
  long bits = kBisectBits;
  std::vector<int> probe = {-30, -120};
  int probeCap = 6000;
  int period = 1;
};

const Formula kFormulas[] = {
    {2, {0, 2, 0, 0}, 0, 4, 0, 0, 3},
    {3, {0, 2, 0, 0}, 0, 4, 0, 0, 3},
    {4, {0.02, 2, 0, 0}, 0, 100, 0, 0, 3},
    {106, {1, 2, 0, 0}, 0, 4, -0.5, 0, 3},
    {108, {0.1, 0.05, 2.1, 0}, 0, 4, -0.5, 0, 3},
    {111, {0.001, 1, 2, 0}, 0, 4, -0.1, 0.95, 0.1},
    {112, {1, 1.2, 2, 0}, 0, 4, -0.5, 0, 3},
    {114, {1, 1.1, 1.9, 0}, 0, 100, -0.5, 0, 3},
    {115, {1, 1, 2, 0}, 0, 4, -0.5, -0.5, 3},
    {120, {1, 1, 1, 2}, 7, 4, -0.5, 0, 3},
    {129, {1, -1, 0.5, 0.3}, 0, 4, -0.5, 0, 3},
    // Steps that change with the iteration (deep/stepwise.h).
    {100, {0.01, 0.01, 0.05, 0}, 7, 4, -0.5, 0, 3},
    {104, {0.01, 0.01, 0.05, 0}, 7, 4, -0.5, 0, 3},
    {105, {0.01, 0.01, 0.05, 0}, 7, 4, -0.5, -0.5, 3},
    {107, {0.0002, 2, 0, 0}, 0, 4, -1, 0, 6},
    {119, {1, 0.1, 0.01, 0}, 7, 4, -0.5, 0, 3},
    {121, {1, 2, 0, 0}, 0, 4, -0.5, 0, 3},
    {128, {0.0001, 10, 1, 2}, 0, 4, -0.5, 0, 3},
    {131, {0.02, 0.01, 0, 0}, 0, 4, -0.5, 0, 3, "Mirabo"},
    {200, {0.002, 0.02, 2, 0}, 7, 4, 0, 0, 3, "", true},
    // A second point coupled to the orbit (deep/coupled.h), with a q whose set has
    // points that stay (with the shipped q = (0.0477, -0.2898) every point of the usual view
    // escapes within some 200 iterations).
    {7, {0.3, 0.2, 0, 0}, 0, 4, -0.5, 0, 3},
};

struct Depth {
  const char* name;
  int exponent;
};
const Depth kDepths[] = {{"1e-8", -8}, {"1e-30", -30}, {"1e-120", -120}};

long BitsFor(int exponent) { return static_cast<long>(-exponent * 3.33) + 256; }

// z_n of the formula from its start for the parameter c, n = 1 ... upTo into zs.
void Orbit(const DeepParams& f, const DeepFormula& d, const BigFloat& cx,
           const BigFloat& cy, int upTo, long bits, std::vector<BigFloat>& xs,
           std::vector<BigFloat>& ys) {
  BigFloat x(bits), y(bits);
  if (d.StartsAtPoint()) {
    mpfr_set(x.get(), cx.get(), MPFR_RNDN);
    mpfr_set(y.get(), cy.get(), MPFR_RNDN);
  } else {
    double sx, sy;
    d.StartPoint(f, sx, sy);
    mpfr_set_d(x.get(), sx, MPFR_RNDN);
    mpfr_set_d(y.get(), sy, MPFR_RNDN);
  }
  ReferenceScratch s(bits);
  xs.assign(1, x);
  ys.assign(1, y);
  for (int n = 0; n < upTo; ++n) {
    d.ReferenceStep(f, n, x, y, cx, cy, s);
    xs.push_back(x);
    ys.push_back(y);
  }
}

// g(c) = z_(k+p)(c) − z_k(c).
bool G(const Fractal& f, const DeepFormula& d, const BigFloat& cx,
       const BigFloat& cy, int k, int p, long bits, BigFloat& gx, BigFloat& gy) {
  std::vector<BigFloat> xs, ys;
  Orbit(DeepParamsOf(f), d, cx, cy, k + p, bits, xs, ys);
  for (const BigFloat& v : xs)
    if (!v.IsFinite() || std::fabs(v.ToDouble()) > 1e6) return false;
  for (const BigFloat& v : ys)
    if (!v.IsFinite() || std::fabs(v.ToDouble()) > 1e6) return false;
  mpfr_sub(gx.get(), xs[k + p].get(), xs[k].get(), MPFR_RNDN);
  mpfr_sub(gy.get(), ys[k + p].get(), ys[k].get(), MPFR_RNDN);
  return true;
}

// Newton's method on g from (cx, cy); true when it converged to a truly preperiodic point
// (z_k itself not already periodic one step earlier).
bool Newton(const Fractal& f, const DeepFormula& d, int k, int p, long bits,
            BigFloat& cx, BigFloat& cy, int rounds) {
  BigFloat gx(bits), gy(bits), hx(bits), hy(bits), ax(bits), ay(bits), t(bits);
  const long step = bits / 3;
  for (int round = 0; round < rounds; ++round) {
    if (!G(f, d, cx, cy, k, p, bits, gx, gy)) return false;
    // The Jacobian by differences of 2^-step in each coordinate.
    double J[2][2];
    for (int j = 0; j < 2; ++j) {
      mpfr_set(ax.get(), cx.get(), MPFR_RNDN);
      mpfr_set(ay.get(), cy.get(), MPFR_RNDN);
      BigFloat& moved = j == 0 ? ax : ay;
      mpfr_set_ui_2exp(t.get(), 1, -step, MPFR_RNDN);
      mpfr_add(moved.get(), moved.get(), t.get(), MPFR_RNDN);
      if (!G(f, d, ax, ay, k, p, bits, hx, hy)) return false;
      mpfr_sub(hx.get(), hx.get(), gx.get(), MPFR_RNDN);
      mpfr_sub(hy.get(), hy.get(), gy.get(), MPFR_RNDN);
      mpfr_mul_2si(hx.get(), hx.get(), step, MPFR_RNDN);
      mpfr_mul_2si(hy.get(), hy.get(), step, MPFR_RNDN);
      J[0][j] = hx.ToDouble();
      J[1][j] = hy.ToDouble();
    }
    const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    if (!std::isfinite(det) || det == 0) return false;
    // The step −J⁻¹ g, g kept in full precision.
    BigFloat sx(bits), sy(bits);
    mpfr_mul_d(sx.get(), gx.get(), J[1][1] / det, MPFR_RNDN);
    mpfr_mul_d(t.get(), gy.get(), -J[0][1] / det, MPFR_RNDN);
    mpfr_add(sx.get(), sx.get(), t.get(), MPFR_RNDN);
    mpfr_mul_d(sy.get(), gy.get(), J[0][0] / det, MPFR_RNDN);
    mpfr_mul_d(t.get(), gx.get(), -J[1][0] / det, MPFR_RNDN);
    mpfr_add(sy.get(), sy.get(), t.get(), MPFR_RNDN);
    mpfr_sub(cx.get(), cx.get(), sx.get(), MPFR_RNDN);
    mpfr_sub(cy.get(), cy.get(), sy.get(), MPFR_RNDN);
    const double size = std::max(sx.Log2Abs(), sy.Log2Abs());
    if (!std::isfinite(cx.ToDouble()) || std::fabs(cx.ToDouble()) > 100) return false;
    if (size < -(bits - 24)) {
      if (k == 0) return true;
      return G(f, d, cx, cy, k - 1, p, bits, gx, gy) &&
             std::max(gx.Log2Abs(), gy.Log2Abs()) > -(bits / 2);
    }
  }
  return false;
}

DeepPicture View(const Formula& fm, const BigFloat& cx, const BigFloat& cy, int exponent,
                 int width, int rows, const std::string& name) {
  DeepPicture p;
  p.name = name;
  p.formula = fm.number;
  p.seed = fm.seed;
  p.text = fm.text;
  p.bailout = fm.bailout;
  std::copy(fm.modifiers, fm.modifiers + 4, p.modifiers);
  const int digits = -exponent + 25;
  p.centreRe = cx.ToScientific(digits);
  p.centreIm = cy.ToScientific(digits);
  p.height = "1e" + std::to_string(exponent);
  p.width = width;
  p.rows = rows;
  return p;
}

// The iteration count of a view from a coarse survey below the cap: just above its largest
// escape count, but at most an eighth above its smallest, and at most 48 above it. Past that,
// near the sets of these formulas, neighbouring pixels' counts soon differ at random (the
// picture is finer than its pixels there), and no method short of the brute force's own
// precision resolves them: an orbit that has left the place's neighbourhood doubles its
// rounding about every step, so 53 bits last some 50 steps more at any depth. 0 when nothing
// in the view escapes.
int ChooseIterations(const DeepPicture& view, int threads, int cap, bool resolved = true) {
  DeepPicture survey = view;
  survey.width = 16;
  survey.rows = 9;
  survey.iterations = cap;
  BruteForceFormulaEscapes(survey, threads);
  int largest = -1, smallest = cap;
  for (int e : survey.escapes) {
    largest = std::max(largest, e);
    if (e >= 0) smallest = std::min(smallest, e);
  }
  if (largest < 0) return 0;
  if (!resolved) return largest + largest / 10 + 10;
  return std::min(largest + largest / 10 + 10, smallest + std::min(smallest / 8, 48) + 10);
}

// Distinct values of a picture.
size_t Variety(const DeepPicture& p) {
  return std::set<int>(p.escapes.begin(), p.escapes.end()).size();
}

// A point of the boundary of the set of points that stay for `stay` iterations, between
// (inX, inY), which stays, and (outX, outY), which escapes: bisected in MPFR to `bits`. For the
// formulas whose step changes with the iteration, whose orbits repeat nowhere, and for 7, whose
// orbits of two points from one parameter generally repeat nowhere either: near such a point
// the escape counts grow as the view narrows, like those about a preperiodic point.
template <class Deep>
bool Bisect(const Fractal& f, const Deep& d, double inX, double inY,
            double outX, double outY, int stay, long bits, BigFloat& x, BigFloat& y) {
  BigFloat ax(inX, bits), ay(inY, bits), bx(outX, bits), by(outY, bits);
  if (FormulaEscapeOf(f, d, ax, ay, stay, bits) >= 0) return false;
  if (FormulaEscapeOf(f, d, bx, by, stay, bits) < 0) return false;
  BigFloat mx(bits), my(bits);
  for (long step = 0; step < bits - 8; ++step) {
    mpfr_add(mx.get(), ax.get(), bx.get(), MPFR_RNDN);
    mpfr_add(my.get(), ay.get(), by.get(), MPFR_RNDN);
    mpfr_div_2ui(mx.get(), mx.get(), 1, MPFR_RNDN);
    mpfr_div_2ui(my.get(), my.get(), 1, MPFR_RNDN);
    if (FormulaEscapeOf(f, d, mx, my, stay, bits) >= 0) {
      mpfr_swap(bx.get(), mx.get());
      mpfr_swap(by.get(), my.get());
    } else {
      mpfr_swap(ax.get(), mx.get());
      mpfr_swap(ay.get(), my.get());
    }
  }
  x = ax;
  y = ay;
  return true;
}


// The bits of a pulled-back point (LocateJulia), and how many steps it is pulled back: it
// lies some 1e-450 from its Julia set (each step about doubles distances), held to 1e-360,
// finer than the pixels of the deepest view these formulas go to (about 1e-300).
constexpr long kJuliaBits = 1200;
constexpr int kPullBackSteps = 1500;

// (x, y) <- a preimage under formula 200's step i: with u = x² − y² and v = x·y taken back out
// of the step's X and Y, x + iy is a square root of u + 2iv; `other` takes the other root.
void PullBack200(const Fractal& f, const deep_stepwise::StepTable& t, int i, bool other,
                 BigFloat& x, BigFloat& y) {
  const long bits = x.Precision();
  BigFloat u(bits), v(bits), r(bits), a(bits);
  // u = X + 0.7 − r1·2M1 + M1;  2v = 2·(Y − 0.27015 − r3·2M1 + M1) / (M3 ±r2 M2)
  mpfr_add_d(u.get(), x.get(), 0.7, MPFR_RNDN);
  mpfr_sub_d(u.get(), u.get(), t.shiftX[i], MPFR_RNDN);
  mpfr_add_d(u.get(), u.get(), f.modifier1, MPFR_RNDN);
  mpfr_sub_d(v.get(), y.get(), 0.27015, MPFR_RNDN);
  mpfr_sub_d(v.get(), v.get(), t.shiftY[i], MPFR_RNDN);
  mpfr_add_d(v.get(), v.get(), f.modifier1, MPFR_RNDN);
  mpfr_div_d(v.get(), v.get(), t.multiplier[i], MPFR_RNDN);
  mpfr_mul_2ui(v.get(), v.get(), 1, MPFR_RNDN);
  // sqrt(u + iv') with v' = 2v: r = |u + iv'|; the larger part from (r ± u) / 2, the other as
  // v' / (2 · it), so nothing cancels.
  mpfr_hypot(r.get(), u.get(), v.get(), MPFR_RNDN);
  const bool realLarger = mpfr_sgn(u.get()) >= 0;
  if (realLarger) mpfr_add(a.get(), r.get(), u.get(), MPFR_RNDN);
  else mpfr_sub(a.get(), r.get(), u.get(), MPFR_RNDN);
  mpfr_div_2ui(a.get(), a.get(), 1, MPFR_RNDN);
  mpfr_sqrt(a.get(), a.get(), MPFR_RNDN);
  BigFloat& large = realLarger ? x : y;
  BigFloat& small = realLarger ? y : x;
  if (!realLarger && mpfr_sgn(v.get()) < 0) mpfr_neg(a.get(), a.get(), MPFR_RNDN);
  mpfr_set(large.get(), a.get(), MPFR_RNDN);
  if (mpfr_zero_p(a.get())) {
    mpfr_set_zero(small.get(), 1);
  } else {
    mpfr_div(small.get(), v.get(), a.get(), MPFR_RNDN);
    mpfr_div_2ui(small.get(), small.get(), 1, MPFR_RNDN);
  }
  if (other) {
    mpfr_neg(x.get(), x.get(), MPFR_RNDN);
    mpfr_neg(y.get(), y.get(), MPFR_RNDN);
  }
}

// A point of a Julia-type formula's Julia set, whose pictures show detail at 1e-30 and
// 1e-120. Its orbits never repeat and its set need not hold a point that stays, so neither
// the preperiodic points nor the bisection between staying and escaping pixels find one: 0
// pulled back kPullBackSteps steps through the draws, on the roots a generator of its own
// picks, lies that near the set (the steps expand, so their inverses contract onto it).
bool LocateJulia(const Formula& fm, int threads, BigFloat& bestX, BigFloat& bestY) {
  const auto* d = deep_stepwise::StepwiseDeepByNumber(fm.number);
  if (d == nullptr || fm.number != 200) return false;
  DeepPicture base = View(fm, BigFloat(0.0, 64), BigFloat(0.0, 64), -8, 1, 1, "");
  Fractal f;
  ConfigureFormula(f, base);
  const auto table = deep_stepwise::TableFor(DeepParamsOf(f), *d, kPullBackSteps);
  for (int attempt = 1; attempt <= 20; ++attempt) {
    FormulaRandom roots(attempt);
    BigFloat x(0.0, kJuliaBits), y(0.0, kJuliaBits);
    std::vector<double> backX(kPullBackSteps + 1), backY(kPullBackSteps + 1);
    for (int i = kPullBackSteps - 1; i >= 0; --i) {
      PullBack200(f, *table, i, roots.Draw() % 2 != 0, x, y);
      backX[i] = x.ToDouble();
      backY[i] = y.ToDouble();
    }
    // Forward again, the formula's own step must retrace the points pulled back, as far as
    // the bits carry it (each step about doubles the point's error).
    BigFloat fx = x, fy = y;
    const BigFloat zero(0.0, kJuliaBits);
    ReferenceScratch s(kJuliaBits);
    for (int i = 0; i < kJuliaBits / 4; ++i) {
      d->ReferenceStep(DeepParamsOf(f), i, fx, fy, zero, zero, s);
      if (std::hypot(fx.ToDouble() - backX[i + 1], fy.ToDouble() - backY[i + 1]) > 1e-9) {
        std::fprintf(stderr, "formula %d: a pulled-back point does not come back at step %d\n",
                     fm.number, i);
        return false;
      }
    }
    size_t least = 1000;
    for (int exponent : {-30, -120}) {
      DeepPicture probe = View(fm, x, y, exponent, 12, 7, "probe");
      probe.iterations = ChooseIterations(probe, threads, 6000, false);
      if (probe.iterations > 0) BruteForceFormulaEscapes(probe, threads);
      least = std::min(least, probe.iterations > 0 ? Variety(probe) : 0);
      if (getenv("FIXTURE_DEBUG"))
        std::fprintf(stderr, "  pulled back (%g, %g) at 1e%d: %d iterations, %zu counts\n",
                     x.ToDouble(), y.ToDouble(), exponent, probe.iterations,
                     probe.iterations > 0 ? Variety(probe) : 0);
      if (least < 6) break;
    }
    if (least < 6) continue;
    std::fprintf(stderr, "formula %d: Julia set point (%g, %g), roots of seed %d, %zu counts\n",
                 fm.number, x.ToDouble(), y.ToDouble(), attempt, least);
    bestX = x;
    bestY = y;
    return true;
  }
  return false;
}

// The first preperiodic point found from the survey with detail at 1e-30; with `avoid`, the
// first one farther than a thousandth of the survey's height from (avoid[0], avoid[1]).
bool Locate(const Formula& fm, int threads, BigFloat& bestX, BigFloat& bestY, int& K, int& P,
            const double* avoid = nullptr, const Search& search = Search()) {
  const DeepFormula* d = BruteForceDeepByNumber(fm.number);
  if (d == nullptr) return false;
  if (fm.juliaType) {
    K = P = 0;
    return LocateJulia(fm, threads, bestX, bestY);
  }
  // The survey of the usual view.
  DeepPicture survey;
  survey.formula = fm.number;
  survey.seed = fm.seed;
  survey.text = fm.text;
  survey.bailout = fm.bailout;
  std::copy(fm.modifiers, fm.modifiers + 4, survey.modifiers);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", fm.re);
  survey.centreRe = text;
  std::snprintf(text, sizeof text, "%.17g", fm.im);
  survey.centreIm = text;
  std::snprintf(text, sizeof text, "%.17g", fm.height);
  survey.height = text;
  survey.width = 48;
  survey.rows = 27;
  survey.iterations = 400;
  BruteForceFormulaEscapes(survey, threads);
  // Escaping pixels next to a staying one, the slowest first.
  std::vector<std::pair<int, int>> candidates;
  for (int r = 1; r + 1 < survey.rows; ++r)
    for (int c = 1; c + 1 < survey.width; ++c) {
      const int e = survey.escapes[r * survey.width + c];
      if (e < 3) continue;
      candidates.push_back({-e, r * survey.width + c});
    }
  std::sort(candidates.begin(), candidates.end());
  // The formulas whose step changes with the iteration: the fastest first from 10 (the slow
  // ones lie where escape counts grow by thousands and hardly differ between pixels).
  const bool bisecting = (deep_stepwise::StepwiseDeepByNumber(fm.number) != nullptr &&
                          search.period == 1) ||
                         deep_coupled::CoupledDeepByNumber(fm.number) != nullptr;
  if (bisecting) {
    std::reverse(candidates.begin(), candidates.end());
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const auto& c) { return -c.first < 10; }),
                     candidates.end());
  }
  if (getenv("FIXTURE_DEBUG"))
    std::fprintf(stderr, "  %zu candidates, slowest %d\n", candidates.size(),
                 candidates.empty() ? 0 : -candidates[0].first);
  Fractal f;
  ConfigureFormula(f, survey);
  const long bits = 320;
  const double w = fm.height * survey.width / survey.rows;
  int tried = 0;
  const deep_stepwise::StepwiseDeep* stepwise =
      search.period == 1 ? deep_stepwise::StepwiseDeepByNumber(fm.number) : nullptr;
  const deep_coupled::CoupledDeep* coupled = deep_coupled::CoupledDeepByNumber(fm.number);
  for (const auto& [minusEscape, at] : candidates) {
    if (++tried > 60) break;
    const double x0 = fm.re - w / 2 + (at % survey.width) * w / survey.width;
    const double y0 = fm.im + fm.height / 2 - (at / survey.width) * fm.height / survey.rows;
    if (bisecting) {
      // A staying neighbour, then the boundary between them.
      const int r = at / survey.width, c = at % survey.width;
      for (int n : {at - 1, at + 1, at - survey.width, at + survey.width}) {
        if (survey.escapes[n] >= 0) continue;
        const double x1 = fm.re - w / 2 + (n % survey.width) * w / survey.width;
        const double y1 = fm.im + fm.height / 2 - (n / survey.width) * fm.height / survey.rows;
        BigFloat px(search.bits), py(search.bits);
        const bool found =
            stepwise != nullptr
                ? Bisect(f, *stepwise, x1, y1, x0, y0, search.stay, search.bits, px, py)
                : Bisect(f, *coupled, x1, y1, x0, y0, search.stay, search.bits, px, py);
        if (!found) continue;
        // Detail at the shallowest and the deepest picture.
        size_t least = 1000;
        for (int exponent : search.probe) {
          DeepPicture probe = View(fm, px, py, exponent, 12, 7, "probe");
          probe.iterations = ChooseIterations(probe, threads, search.probeCap, false);
          if (probe.iterations > 0) BruteForceFormulaEscapes(probe, threads);
          least = std::min(least, probe.iterations > 0 ? Variety(probe) : 0);
          if (getenv("FIXTURE_DEBUG"))
            std::fprintf(stderr, "  bisected near (%g, %g) at 1e%d: %d iterations, %zu counts\n",
                         x0, y0, exponent, probe.iterations,
                         probe.iterations > 0 ? Variety(probe) : 0);
          if (least < 6) break;
        }
        if (least < 6) continue;
        std::fprintf(stderr, "formula %d: boundary point near (%g, %g) (%d, %d), %zu counts\n",
                     fm.number, x0, y0, r, c, least);
        bestX = px;
        bestY = py;
        K = P = 0;
        return true;
      }
      continue;
    }
    for (int k = 1; k <= 6; ++k) {
      for (int p = search.period; p <= 3 * search.period; p += search.period) {
        BigFloat cx(x0, bits), cy(y0, bits);
        if (!Newton(f, *d, k, p, bits, cx, cy, 60)) continue;
        if (getenv("FIXTURE_DEBUG")) std::fprintf(stderr, "  k=%d p=%d from (%g, %g): (%g, %g)\n", k, p, x0, y0, cx.ToDouble(), cy.ToDouble());
        if (std::hypot(cx.ToDouble() - x0, cy.ToDouble() - y0) > 0.05 * fm.height) continue;
        if (avoid != nullptr &&
            std::hypot(cx.ToDouble() - avoid[0], cy.ToDouble() - avoid[1]) < 1e-3 * fm.height)
          continue;
        // Detail at 1e-30: escaping and staying points, several counts.
        const long deepBits = BitsFor(-30);
        BigFloat px(deepBits), py(deepBits);
        mpfr_set(px.get(), cx.get(), MPFR_RNDN);
        mpfr_set(py.get(), cy.get(), MPFR_RNDN);
        if (!Newton(f, *d, k, p, deepBits, px, py, 20)) continue;
        DeepPicture probe = View(fm, px, py, -30, 12, 7, "probe");
        probe.iterations = ChooseIterations(probe, threads, 6000, false);
        if (probe.iterations == 0) continue;
        BruteForceFormulaEscapes(probe, threads);
        if (getenv("FIXTURE_DEBUG"))
          std::fprintf(stderr, "  probe: %d iterations, %zu counts\n", probe.iterations, Variety(probe));
        if (Variety(probe) < 6) continue;
        std::fprintf(stderr, "formula %d: preperiodic point k=%d p=%d near (%g, %g), %zu counts\n",
                     fm.number, k, p, x0, y0, Variety(probe));
        bestX = cx;
        bestY = cy;
        K = k;
        P = p;
        return true;
      }
    }
  }
  return false;
}

// Formula 7 with the modifiers of the shipped Orbit_Memory.ini: every point of its usual view
// escapes (within some 200 iterations), but ever more slowly towards the dust of points that
// stay, and its deep views are all spirals.
const Formula kShippedCoupled = {7, {0.0477, -0.2898, 0, 0}, 0, 4, -0.4875, 0, 2.7226};

// A place of a formula whose set has no inside to bisect towards: from the survey's view,
// each view narrowed eightfold about its pixel that escapes last (of 12 x 9, the first of
// equals), down to a height of 10^exponent. Escape counts grow by some 25 every tenfold
// there, and the views stay detailed.
bool Climb(const Formula& fm, int exponent, int threads, BigFloat& x, BigFloat& y) {
  const long bits = BitsFor(exponent);
  BigFloat cx(fm.re, bits), cy(fm.im, bits), h(fm.height, bits), t(bits);
  DeepPicture view;
  for (;;) {
    // The centre's decimals for a view a tenth of this height.
    const int decade = static_cast<int>(std::floor(h.Log2Abs() * 0.30102999566398120)) - 1;
    view = View(fm, cx, cy, decade, 12, 9, "climb");
    view.height = h.ToScientific(20);
    view.iterations = 60000;
    BruteForceFormulaEscapes(view, threads);
    int slowest = -1, at = -1;
    for (int k = 0; k < static_cast<int>(view.escapes.size()); ++k)
      if (view.escapes[k] > slowest) slowest = view.escapes[k], at = k;
    if (at < 0) return false;  // nothing escapes: no boundary to follow
    if (h.Log2Abs() < exponent * 3.3219280948873623) break;
    // The pixel's point: (c·W/12 − W/2, H/2 − r·H/9) from the centre, W = H·12/9.
    const int c = at % view.width, r = at / view.width;
    mpfr_mul_si(t.get(), h.get(), 2 * c - view.width, MPFR_RNDN);
    mpfr_div_si(t.get(), t.get(), 2 * view.rows, MPFR_RNDN);
    mpfr_add(cx.get(), cx.get(), t.get(), MPFR_RNDN);
    mpfr_mul_si(t.get(), h.get(), view.rows - 2 * r, MPFR_RNDN);
    mpfr_div_si(t.get(), t.get(), 2 * view.rows, MPFR_RNDN);
    mpfr_add(cy.get(), cy.get(), t.get(), MPFR_RNDN);
    mpfr_div_ui(h.get(), h.get(), 8, MPFR_RNDN);
    if (getenv("FIXTURE_DEBUG"))
      std::fprintf(stderr, "  climb: height %s, slowest %d\n", h.ToScientific(3).c_str(), slowest);
  }
  x = cx;
  y = cy;
  return true;
}

// A place of the shipped modifiers' dust at 1e-600, far below double's range: followed inward
// as Climb does from f7_2's place, but with the program's own deep pictures of each view (the
// brute force of some 400 views down there would take hours); the picture there is the brute
// force's.
const char* const kFarCoupledRe =
    "-7.8756758367154609028082099751611523602065781429505420991583144931009147111524054232973"
    "7344492313699800587936905545731418730933009787613805147999196366781144983846092058687314"
    "4303546894852057989955459507131368911525538647127597779061496770604139004372090669502045"
    "7544312386449778839971646851917945922104804971367332386161318117772142237489688145552359"
    "5808374671474212054458803203607759154829561815474490724004488619959697690230636985703795"
    "8681792894664031555838657761786469257745559652167363807418033554992320646229809043679298"
    "3506304357091960717896148107249141291028218575867436186370297158616460324713980593954819"
    "81683620633e-01";
const char* const kFarCoupledIm =
    "3.87920705226761403116025834911584468727531146842507107466504709430240425149781310631205"
    "5311298079061094626590464362562222126379052089517137055589872995345871900833813232469122"
    "9667675581766435416366375480465042692389818184636815329781740797411417158899194391698257"
    "9146593117740205719294180148362289727547455098712697024705495461443175077951829071528047"
    "8013383299874234762438283148151686671651984132889542232690184789444762431981278763657109"
    "9307021800821789754262363821638738213083840293911799406167994596329941604718944619535533"
    "5115001767356386233924458045518288653211235836240262947478459397845849086228856061898787"
    "1134506629e-01";

bool Write(const std::string& dir, const DeepPicture& p) {
  std::ofstream out(dir + "/" + p.name + ".txt", std::ios::binary);
  out << FixtureText(p);
  return static_cast<bool>(out);
}
}  // namespace

// The pictures of the place (x, y), preperiodic with (k, p), at each depth: fN<suffix>_DEPTH;
// with `shift`, centred that many of the picture's heights right of the place.
bool WritePictures(const std::string& dir, const Formula& fm, int threads, const BigFloat& x,
                   const BigFloat& y, int k, int p, const std::vector<Depth>& depths,
                   const std::string& suffix, double shift = 0, int width = 0, int rows = 0,
                   int cap = 20000) {
  const DeepFormula* d = BruteForceDeepByNumber(fm.number);
  Fractal f;
  DeepPicture base = View(fm, x, y, -8, 1, 1, "");
  ConfigureFormula(f, base);
  for (const Depth& depth : depths) {
    const long bits = BitsFor(depth.exponent);
    BigFloat cx(bits), cy(bits);
    mpfr_set(cx.get(), x.get(), MPFR_RNDN);
    mpfr_set(cy.get(), y.get(), MPFR_RNDN);
    // Refined at the depth's precision (the point found at 320 bits is only that exact).
    // The Jacobian is a double's: each round gains about 50 bits once near.
    // A bisected point (p = 0) is exact enough already.
    if (p > 0 && !Newton(f, *d, k, p, bits, cx, cy, 20 + static_cast<int>(bits / 40))) {
      std::fprintf(stderr, "formula %d: the point does not refine\n", fm.number);
      return false;
    }
    if (shift != 0) {
      BigFloat h(bits);
      mpfr_ui_pow_ui(h.get(), 10, -depth.exponent, MPFR_RNDN);
      mpfr_d_div(h.get(), shift, h.get(), MPFR_RNDN);
      mpfr_add(cx.get(), cx.get(), h.get(), MPFR_RNDN);
    }
    const std::string name = "f" + std::to_string(fm.number) + suffix + "_" + depth.name;
    // The shallow picture is larger: the double loop is compared there pixel for pixel; so
    // is the first below double's range, where the wide offsets take over.
    const bool shallow = depth.exponent > -16 || depth.exponent == -600;
    DeepPicture pic = View(fm, cx, cy, depth.exponent, width > 0 ? width : shallow ? 64 : 32,
                           width > 0 ? rows : shallow ? 36 : 18, name);
    pic.iterations = std::max(20, ChooseIterations(pic, threads, cap));
    BruteForceFormulaEscapes(pic, threads);
    if (!Write(dir, pic)) {
      std::fprintf(stderr, "cannot write %s/%s.txt\n", dir.c_str(), name.c_str());
      return false;
    }
    int low = pic.iterations, high = -1, never = 0;
    for (int e : pic.escapes) {
      if (e < 0) ++never;
      else low = std::min(low, e), high = std::max(high, e);
    }
    std::fprintf(stderr, "%s: %d iterations, escapes %d..%d, %d never, %zu counts\n",
                 name.c_str(), pic.iterations, low, high, never, Variety(pic));
  }
  return true;
}

// The place of the formula refined for a view of height 10^exponent, its iteration count
// just above the largest escape count of a survey; false when the formula has no place.
bool LocateAt(const Formula& fm, int exponent, int threads, DeepPicture& view) {
  BigFloat x(64), y(64);
  int k = 0, p = 0;
  if (!Locate(fm, threads, x, y, k, p)) return false;
  const DeepFormula* d = BruteForceDeepByNumber(fm.number);
  Fractal f;
  ConfigureFormula(f, View(fm, x, y, -8, 1, 1, ""));
  const long bits = BitsFor(exponent);
  BigFloat cx(bits), cy(bits);
  mpfr_set(cx.get(), x.get(), MPFR_RNDN);
  mpfr_set(cy.get(), y.get(), MPFR_RNDN);
  if (p > 0 && !Newton(f, *d, k, p, bits, cx, cy, 20 + static_cast<int>(bits / 40)))
    return false;
  view = View(fm, cx, cy, exponent, 32, 18, "");
  view.iterations = ChooseIterations(view, threads, 60000, false);
  return view.iterations > 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--locate") {
    const int number = std::atoi(argv[2]), exponent = std::atoi(argv[3]);
    const int threads = std::max(1u, std::thread::hardware_concurrency());
    for (const Formula& fm : kFormulas) {
      DeepPicture view;
      if (fm.number != number || exponent > -1 || exponent < -4000) continue;
      if (!LocateAt(fm, exponent, threads, view)) break;
      std::printf("%s\n%s\n%d\n", view.centreRe.c_str(), view.centreIm.c_str(),
                  view.iterations);
      return 0;
    }
    std::fprintf(stderr, "no place of formula %s at 1e%s\n", argv[2], argv[3]);
    return 1;
  }
  if (argc >= 4 && std::string(argv[1]) == "--far") {
    const std::string dir = argv[2];
    const int threads = std::max(1u, std::thread::hardware_concurrency());
    for (int a = 3; a < argc; ++a) {
      const int number = std::atoi(argv[a]);
      const Formula* fm = nullptr;
      for (const Formula& candidate : kFormulas)
        if (candidate.number == number) fm = &candidate;
      if (fm == nullptr || deep_stepwise::StepwiseDeepByNumber(number) == nullptr) {
        std::fprintf(stderr, "formula %d: not one whose step changes with the iteration\n",
                     number);
        return 1;
      }
      const auto start = std::chrono::steady_clock::now();
      Search search;
      std::vector<Depth> depths = {{"1e-600", -600}};
      if (number == 121) {
        search.period = 2;
        depths.push_back({"1e-2000", -2000});
      } else {
        // About these places the escape counts grow by some 14 a decade once the orbit of a
        // boundary point of those that stay `stay` iterations leaves the neighbourhood where
        // it lingers, which it does after about half of them: the point must stay well past
        // the count of 1e-600, and be that exact.
        search.stay = 24000;
        search.bits = BitsFor(-600) + 64;
        search.probe = {-600};
        search.probeCap = 32000;
      }
      BigFloat x(64), y(64);
      int k = 0, p = 0;
      if (!Locate(*fm, threads, x, y, k, p, nullptr, search)) {
        std::fprintf(stderr, "formula %d: no detailed place found\n", number);
        return 1;
      }
      if (!WritePictures(dir, *fm, threads, x, y, k, p, depths, "", 0, 24, 16,
                         search.probeCap))
        return 1;
      std::fprintf(stderr, "formula %d: %.1f s\n", number,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                       .count());
    }
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_deep_formula_fixtures OUTDIR [FORMULA...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int threads = std::max(1u, std::thread::hardware_concurrency());
  int failures = 0;
  for (const Formula& fm : kFormulas) {
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || std::atoi(argv[i]) == fm.number;
    if (!wanted) continue;
    const auto start = std::chrono::steady_clock::now();
    BigFloat x(64), y(64);
    int k = 0, p = 0;
    if (!Locate(fm, threads, x, y, k, p)) {
      std::fprintf(stderr, "formula %d: no detailed place found\n", fm.number);
      ++failures;
      continue;
    }
    std::vector<Depth> depths(std::begin(kDepths), std::end(kDepths));
    // The Julia-type formulas, one with the same step at every iteration and one with draws.
    if (fm.number == 2 || fm.number == 200) depths.push_back({"1e-100", -100});
    const std::vector<Depth> far = {{"1e-600", -600}, {"1e-2000", -2000}};
    // A Julia-type and an abs-folded formula also far below double's range, where their
    // offsets need a wide exponent; the Julia-type one there at a second place too. (The
    // next place of 115, k = 4, p = 2, stays inside to the count at nearly every pixel, and
    // its few escaping ones come later than doubles resolve after the approach.)
    const bool wide = fm.number == 2 || fm.number == 115;
    if (wide) depths.insert(depths.end(), far.begin(), far.end());
    if (!WritePictures(dir, fm, threads, x, y, k, p, depths, "")) return 1;
    // A Julia-type formula's place is a point of its Julia set, whose orbit stays; beside it,
    // a picture whose centre escapes before most of its pixels do.
    if (fm.juliaType &&
        !WritePictures(dir, fm, threads, x, y, k, p, {{"1e-120", -120}}, "_2", 0.37))
      return 1;
    if (fm.number == 2) {
      const double first[2] = {x.ToDouble(), y.ToDouble()};
      if (!Locate(fm, threads, x, y, k, p, first)) {
        std::fprintf(stderr, "formula %d: no second place found\n", fm.number);
        ++failures;
        continue;
      }
      if (!WritePictures(dir, fm, threads, x, y, k, p, far, "_2")) return 1;
    }
    if (fm.number == 7) {
      if (!Climb(kShippedCoupled, -120, threads, x, y)) {
        std::fprintf(stderr, "formula 7: no place of the shipped modifiers found\n");
        ++failures;
        continue;
      }
      const std::vector<Depth> shipped = {{"1e-30", -30}, {"1e-120", -120}};
      if (!WritePictures(dir, kShippedCoupled, threads, x, y, 0, 0, shipped, "_2")) return 1;
      const long bits = BitsFor(-600);
      BigFloat fx(bits), fy(bits);
      BigFloat::Parse(kFarCoupledRe, bits, fx);
      BigFloat::Parse(kFarCoupledIm, bits, fy);
      DeepPicture far = View(kShippedCoupled, fx, fy, -600, 32, 18, "f7_3_1e-600");
      far.iterations = ChooseIterations(far, threads, 60000);
      BruteForceFormulaEscapes(far, threads);
      if (far.iterations == 0 || !Write(dir, far)) return 1;
      std::fprintf(stderr, "%s: %d iterations\n", far.name.c_str(), far.iterations);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "formula %d: %.1f s\n", fm.number, seconds);
  }
  return failures == 0 ? 0 : 1;
}
