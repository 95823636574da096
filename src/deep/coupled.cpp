// The deep path of formula 7 and its coupled second point (deep/coupled.h).
#include "deep/coupled.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>

#include "deep/bla.h"
#include "deep/derivative.h"
#include "deep/follow.h"
#include "deep/params.h"
#include "deep/plane_view.h"
#include "deep/reference_orbit.h"

namespace deep_coupled {
namespace {

const int kNumbers[] = {7};
const CoupledDeep kFormula7;

// A pixel rebases where its full values are less than this many times its offsets (the
// larger coordinate of the four each): plain doubles then lose at most that factor against
// the offsets.
constexpr double kRebaseRatio = 2.0;

std::atomic<long long> rebasedCount{0}, pixelCount{0};

// The formula's test, kind B: |z|² at least the bailout (a NaN does not escape).
inline bool Outside(double x, double y, double bailout) { return x * x + y * y >= bailout; }

// The larger magnitude of two numbers.
inline double Larger(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

void CoupledDeep::StartPoint(const DeepParams&, double& x, double& y) const { x = y = 0; }

void CoupledDeep::ReferenceStep(const DeepParams& f, int i, BigFloat& x, BigFloat& y,
                                const BigFloat& cx, const BigFloat& cy,
                                ReferenceScratch& scratch) const {
  BigFloat u = cx, v = cy;
  ReferenceStepPair(f, i, x, y, u, v, cx, cy, scratch);
}

void CoupledDeep::ReferenceStepPair(const DeepParams& f, int, BigFloat& x, BigFloat& y, BigFloat& u,
                                    BigFloat& v, const BigFloat&, const BigFloat&,
                                    ReferenceScratch& s) const {
  const double qx = f.modifier1, qy = f.modifier2;
  mpfr_ptr a = s.a.get(), b = s.b.get(), c = s.c.get();
  // z' = z² + w
  mpfr_sqr(a, x.get(), MPFR_RNDN);
  mpfr_sqr(b, y.get(), MPFR_RNDN);
  mpfr_sub(a, a, b, MPFR_RNDN);
  mpfr_mul(c, x.get(), y.get(), MPFR_RNDN);
  mpfr_mul_2ui(c, c, 1, MPFR_RNDN);
  mpfr_add(x.get(), a, u.get(), MPFR_RNDN);
  mpfr_add(y.get(), c, v.get(), MPFR_RNDN);
  // w' = w·q + z'
  mpfr_mul_d(a, u.get(), qx, MPFR_RNDN);
  mpfr_mul_d(b, v.get(), qy, MPFR_RNDN);
  mpfr_sub(a, a, b, MPFR_RNDN);
  mpfr_add(a, a, x.get(), MPFR_RNDN);
  mpfr_mul_d(c, u.get(), qy, MPFR_RNDN);
  mpfr_mul_d(b, v.get(), qx, MPFR_RNDN);
  mpfr_add(c, c, b, MPFR_RNDN);
  mpfr_add(c, c, y.get(), MPFR_RNDN);
  mpfr_swap(u.get(), a);
  mpfr_swap(v.get(), c);
}

bool CoupledDeep::Escapes(const DeepParams& f, double x, double y) const {
  return Outside(x, y, f.bailout);
}

namespace {

// Composed steps. Along the start run a pixel's step is, to first order in its offsets
// v = (dz, dw), the complex 2 x 2 matrix
//     A = [[2Z, 1], [2Z, 1 + q]],   remainder (dz², dz²)
// (c is not in the step, so there is no term in dc). With |v| the Euclidean norm of the four
// coordinates, the remainder is at most √2·|v|² and |A·v| at least σ·|v| (σ the smaller
// singular value of A), so the remainder stays below tolerance·|A·v| while |v| < tolerance·σ/√2.
// A step's radius is also at most a third of the larger coordinate of its point's (Z, W)
// (no offset within it rebases there: its full values stay at least twice its offsets) and
// keeps the square it spans about Z inside the bailout (0 where Z escapes), so no point a
// pixel skips is one where it escapes or rebases. Steps x then y compose into
//     A = Ay·Ax,   r = min(rx, ry / |Ax|)   (|Ax| the larger singular value)
// and pairs of pairs into a binary tree over the start run from point 0: level l, entry j
// the 2^l steps from point j·2^l. A pixel at point i tries the levels that start there
// (i a multiple of 2^l), lowest first, takes the highest its offsets fit and that stays within
// its iteration count, and lands 2^l points on, where it is tested as after every exact step.
// The run from (0, 0) has A singular at every point: pixels that went on with their full
// values take every step.
struct Composed {
  double a[8];  // (dz, dw) -> (a0·dz + a1·dw, a2·dz + a3·dw), a0 … a3 as (re, im) pairs
  double r;     // while each coordinate of the offsets is below r (|v| < 2r)
  double norm;  // |A|
};

struct Table {
  // levels[l - 1]: the steps of 2^l iterations.
  std::vector<std::vector<Composed>> levels;
  mutable std::atomic<long long> skipped{0};

  // The highest step from point i whose radius the offsets' largest coordinate fits
  // (fits(r)), at most `remaining` iterations long, and its length; null when none.
  template <class Fits>
  const Composed* Find(int i, int remaining, Fits fits, int& length) const {
    const Composed* best = nullptr;
    for (size_t l = 1; l <= levels.size(); ++l) {
      const unsigned q = static_cast<unsigned>(i) >> l;
      if ((q << l) != static_cast<unsigned>(i) || q >= levels[l - 1].size() ||
          (1 << l) > remaining)
        break;
      const Composed& s = levels[l - 1][q];
      if (!fits(s.r)) break;
      best = &s;
      length = 1 << l;
    }
    return best;
  }
};

// The larger and the smaller singular value of a complex 2 x 2 matrix (scaled first, so that
// no square overflows).
void Singular(const double a[8], double& larger, double& smaller) {
  double s = 0;
  for (int k = 0; k < 8; ++k) s = std::max(s, std::fabs(a[k]));
  if (!(s > 0) || !std::isfinite(s)) {
    larger = s;
    smaller = 0;
    return;
  }
  double m[8], f2 = 0;
  for (int k = 0; k < 8; ++k) {
    m[k] = a[k] / s;
    f2 += m[k] * m[k];
  }
  // det = a0·a3 − a1·a2 (a0 at m[0], m[1], and so on)
  const double dx = (m[0] * m[6] - m[1] * m[7]) - (m[2] * m[4] - m[3] * m[5]);
  const double dy = (m[0] * m[7] + m[1] * m[6]) - (m[2] * m[5] + m[3] * m[4]);
  const double det = std::hypot(dx, dy);
  const double root = std::sqrt(std::max(0.0, (f2 - 2 * det) * (f2 + 2 * det)));
  const double top = std::sqrt((f2 + root) / 2);
  larger = s * top;
  smaller = top > 0 ? s * (det / top) : 0;
}

// The complex product p·q of 2 x 2 matrices.
void Product(const double p[8], const double q[8], double out[8]) {
  const auto mul = [](const double* x, const double* y, double& re, double& im) {
    re += x[0] * y[0] - x[1] * y[1];
    im += x[0] * y[1] + x[1] * y[0];
  };
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      double re = 0, im = 0;
      mul(p + 4 * row, q + 2 * col, re, im);
      mul(p + 4 * row + 2, q + 4 + 2 * col, re, im);
      out[4 * row + 2 * col] = re;
      out[4 * row + 2 * col + 1] = im;
    }
}

// The table of the orbit's start run, from the orbit alone (its q and bailout are the plan's).
std::shared_ptr<const Table> BuildTable(const ReferenceOrbit& orbit) {
  const int steps = orbit.startLength - 1;  // from points 0 … startLength − 2
  if (steps < 2) return nullptr;
  const double qx = orbit.modifiers[0], qy = orbit.modifiers[1], bailout = orbit.bailout;
  std::vector<Composed> singles(steps);
  for (int k = 0; k < steps; ++k) {
    const double X = orbit.re[k], Y = orbit.im[k], U = orbit.re2[k], V = orbit.im2[k];
    Composed& s = singles[k];
    const double a[8] = {2 * X, 2 * Y, 1, 0, 2 * X, 2 * Y, 1 + qx, qy};
    std::copy(a, a + 8, s.a);
    double smaller;
    Singular(s.a, s.norm, smaller);
    double r = kBlaTolerance * smaller / std::sqrt(2.0);
    r = std::min(r, std::max(Larger(X, Y), Larger(U, V)) / 3);
    if (!(r > 0) || Outside(X, Y, bailout)) r = 0;
    for (int corner = 0; corner < 4 && r > 0; ++corner)
      if (Outside(X + (corner & 1 ? r : -r), Y + (corner & 2 ? r : -r), bailout)) r = 0;
    s.r = r;
  }
  auto table = std::make_shared<Table>();
  const std::vector<Composed>* below = &singles;
  while (below->size() >= 2) {
    std::vector<Composed> level(below->size() / 2);
    for (size_t j = 0; j < level.size(); ++j) {
      const Composed &x = (*below)[2 * j], &y = (*below)[2 * j + 1];
      Composed& z = level[j];
      Product(y.a, x.a, z.a);
      double smaller;
      Singular(z.a, z.norm, smaller);
      double r = x.norm > 0 ? std::min(x.r, y.r / x.norm) : x.r;
      // A step whose coefficients overflowed is never taken.
      bool finite = std::isfinite(r) && std::isfinite(z.norm);
      for (double v : z.a) finite = finite && std::isfinite(v);
      z.r = finite ? r : 0;
    }
    table->levels.push_back(std::move(level));
    below = &table->levels.back();
  }
  // Each of the four coordinates below r/2 puts |v| below r.
  for (auto& level : table->levels)
    for (Composed& s : level) s.r *= 0.5;
  return table;
}

// The orbit's table, built on first use and kept with it; null without steps.
std::shared_ptr<const Table> OrbitTable(const ReferenceOrbit& orbit) {
  if (orbit.re2.size() != orbit.re.size()) return nullptr;
  std::lock_guard<std::mutex> lock(orbit.blaMutex);
  if (!orbit.coupledBla) {
    std::shared_ptr<const Table> table;
    try {
      table = BuildTable(orbit);
    } catch (const std::bad_alloc&) {
      // An iteration count beyond memory: the pixels take every step.
    }
    orbit.coupledBla = table ? table : std::make_shared<const Table>();
  }
  auto table = std::static_pointer_cast<const Table>(orbit.coupledBla);
  return table->levels.empty() ? nullptr : table;
}

// The same, null when skipping is off.
std::shared_ptr<const Table> TableFor(const DeepParams& f, const ReferenceOrbit& orbit) {
  return f.deepBla == 0 ? nullptr : OrbitTable(orbit);
}

// (dz, dw) -> A·(dz, dw) of a composed step.
inline void Apply(const Composed& s, double zx, double zy, double ux, double uy, double& nzx,
                  double& nzy, double& nux, double& nuy) {
  const double* a = s.a;
  nzx = (a[0] * zx - a[1] * zy) + (a[2] * ux - a[3] * uy);
  nzy = (a[0] * zy + a[1] * zx) + (a[2] * uy + a[3] * ux);
  nux = (a[4] * zx - a[5] * zy) + (a[6] * ux - a[7] * uy);
  nuy = (a[4] * zy + a[5] * zx) + (a[6] * uy + a[7] * ux);
}

// A pixel's derivative by c, (dz, dw) as complex numbers (a[0] + i·a[1], a[2] + i·a[3]) times
// 2^e, the doubles kept between 2^-400 and 2^400 by exact powers of two: the step is
// holomorphic, dz' = 2z·dz + dw, dw' = q·dw + dz', with (dz, dw) = (1, 1) where z = w = c;
// through a composed step (dz, dw) -> A·(dz, dw). At the escape, u = dz·(column step) and
// w = dz·(row step) as complex products.
class CoupledDerivative {
 public:
  static constexpr bool kOn = true;

  CoupledDerivative(double qx, double qy, const DeepPixelSteps& steps, DeepEscapeDerivative* out)
      : qx_(qx), qy_(qy), steps_(&steps), out_(out) {}

  // The step from the full point (x, y).
  [[gnu::always_inline]] void Step(double x, double y) {
    const double zx = (2 * x * d_[0] - 2 * y * d_[1]) + d_[2];
    const double zy = (2 * x * d_[1] + 2 * y * d_[0]) + d_[3];
    const double wx = (qx_ * d_[2] - qy_ * d_[3]) + zx;
    const double wy = (qx_ * d_[3] + qy_ * d_[2]) + zy;
    d_[0] = zx, d_[1] = zy, d_[2] = wx, d_[3] = wy;
    Keep();
  }
  // A composed step, (dz, dw) -> A·(dz, dw), from (dz, dw) brought near 1 (A's entries are
  // finite, so its product is).
  void Compose(const double a[8]) {
    Normalise();
    double n[4];
    for (int row = 0; row < 2; ++row) {
      const double* r = a + 4 * row;
      n[2 * row] = (r[0] * d_[0] - r[1] * d_[1]) + (r[2] * d_[2] - r[3] * d_[3]);
      n[2 * row + 1] = (r[0] * d_[1] + r[1] * d_[0]) + (r[2] * d_[3] + r[3] * d_[2]);
    }
    std::copy(n, n + 4, d_);
    Keep();
  }
  // The pixel escaped at the full point (x, y): its record.
  void Escaped(double x, double y) const {
    if (out_ == nullptr) return;
    using W = WideDouble;
    const W ax = W::Normal(d_[0], e_), ay = W::Normal(d_[1], e_);
    const DeepPixelSteps& h = *steps_;
    *out_ = {x,
             y,
             (ax * h.colX - ay * h.colY).ToDouble(),
             (ax * h.colY + ay * h.colX).ToDouble(),
             (ax * h.rowX - ay * h.rowY).ToDouble(),
             (ax * h.rowY + ay * h.rowX).ToDouble()};
  }

 private:
  double Largest() const {
    return std::max(std::max(std::fabs(d_[0]), std::fabs(d_[1])),
                    std::max(std::fabs(d_[2]), std::fabs(d_[3])));
  }
  [[gnu::always_inline]] void Keep() {
    const double m = Largest();
    if (!(m <= 0x1p400 && m >= 0x1p-400)) [[unlikely]] Normalise();
  }
  [[gnu::noinline]] void Normalise() {
    const double m = Largest();
    if (!(m > 0) || !std::isfinite(m)) return;
    const int k = std::ilogb(m);
    for (double& v : d_) v = std::ldexp(v, -k);
    e_ += k;
  }

  double qx_, qy_;
  double d_[4] = {1, 0, 1, 0};
  int64_t e_ = 0;
  const DeepPixelSteps* steps_;
  DeepEscapeDerivative* out_;
};

// The reference orbit's start run as a pixel reads it, and the formula's constants.
struct Frame {
  const double* re;
  const double* im;
  const double* re2;
  const double* im2;
  int length;  // of the start run
  double qx, qy, bailout;
  bool rebasing;
  const Table* table;  // null: every step taken
};

// Wide offsets go on in doubles once one of them is this large (2^-900): the others then lose
// at most what lies below double's range, some 2^-170 of it.
constexpr int kDoublesFromLog2 = -900;

// The escaping point's test value and the one before (v given, as the pixel's values are
// asked for): `previous` 0 where a composed step landed on the escape.
inline void KeepValues(DeepEscapeValue* v, double wx, double wy, bool known, double px,
                       double py) {
  if (v == nullptr) return;
  v->last = wx * wx + wy * wy;
  v->previous = known ? px * px + py * py : 0.0;
}

// The runs of formula 7's pixels (the Runs of deep/follow.h): the orbit's start run and, once
// a pixel goes on from near (0, 0), the run from there, which stays at (0, 0) and never ends:
// the pixel then steps its full values alone (CoupledOffsets).
class CoupledRuns {
 public:
  CoupledRuns(const DeepParams& f, const Frame& fr) : f_(f), fr_(fr) {}

  // Each pixel starts on the start run.
  void Begin() { end_ = fr_.length; }
  bool Stopped() const { return f_.StopRequested(); }
  // The start run's point of iteration i (the run from (0, 0) reads none).
  static int Index(int i) { return i; }
  bool Ends(int idx) const { return idx + 1 >= end_; }
  const Frame& Current() const { return fr_; }
  // Onto the run from (0, 0): the pixel's full values go on, to its last iteration.
  OntoZero FromZero(int) {
    end_ = std::numeric_limits<int>::max();
    ++rebased;
    return OntoZero::kOn;
  }
  // On by a step or composed step of `length` iterations, length − 1 of them skipped.
  void Stepped(int length) { skipped += length - 1; }

  long long rebased = 0, skipped = 0;

 private:
  const DeepParams& f_;
  const Frame& fr_;
  int end_ = 0;
};

// What a pixel's four doubles hold: its offsets (dz, dw) from the start run scaled by
// 2^scale (a view below double's range), its offsets as they are, or its full values (z, w)
// (on the run from (0, 0)).
enum class Held { kScaled, kDoubles, kFull };

// The offsets of formula 7's pixels (the Offsets of deep/follow.h, on CoupledRuns): each step
// the pair's own, dz' = (2Z + dz)·dz + dw, dw' = dw·q + dz', or a composed step of the table
// where the offsets fit one (at even points), and the step z' = z² + w, w' = w·q + z' of the
// full values once the pixel is on the run from (0, 0). With kScaled, pixels whose dc lies
// below 2^-900 start as offsets scaled by a power of 2 (dz' = 2Z·dz + dz·dz + dw and
// dw' = dw·q + dz' are linear in them but for dz·dz, which takes the factor 2^-scale, 0 once
// that leaves double's range, where it lies far below the last bit of 2Z·dz), brought back
// near 1 by whole powers of 2 as they grow or shrink, and go on in doubles once they reach
// 2^-900. Advance writes an escaping pixel's test values itself (Begin's `value`).
template <bool kScaled>
class CoupledOffsets {
 public:
  static constexpr bool kValues = false;
  struct Pixel {
    double zx, zy, ux, uy;  // (dz, dw) or (z, w), as `held` says
    Held held;
    // While scaled: the scale, 2^-scale (0 below double's range), and the largest offset
    // from which the pixel goes on in doubles, 2^(scale − 900) (HUGE_VAL beyond double's).
    int64_t scale;
    double down, handAt;
  };

  explicit CoupledOffsets(int iterations) : iterations_(iterations) {}

  // A pixel's start, z1 = w1 = dc, in doubles.
  [[gnu::always_inline]] Pixel Begin(double dcx, double dcy, DeepEscapeValue* value) {
    value_ = value;
    return {dcx, dcy, dcx, dcy, Held::kDoubles, 0, 1.0, 0.0};
  }
  // The same from a wide dc: scaled where dc is below 2^-900 (the larger part scaled near 1),
  // in doubles where they hold it as it is.
  [[gnu::always_inline]] Pixel Begin(const WideDouble& dcx, const WideDouble& dcy,
                                     DeepEscapeValue* value) {
    value_ = value;
    const int64_t top = std::max(dcx.Exponent(), dcy.Exponent());
    if (top == WideDouble::kZeroExponent || top >= kDoublesFromLog2)
      return Begin(dcx.ToDouble(), dcy.ToDouble(), value);
    Pixel p;
    p.held = Held::kScaled;
    p.scale = -top;
    p.zx = p.ux = WideDouble{dcx.m, dcx.e + p.scale}.ToDouble();
    p.zy = p.uy = WideDouble{dcy.m, dcy.e + p.scale}.ToDouble();
    Rescaled(p);
    return p;
  }

  // Where the start run ends (its reference escaped): (z, w) = (Z + dz, W + dw), the offsets
  // unscaled first, and the full values from then on.
  [[gnu::always_inline]] static void OntoZero(Pixel& p, const Frame& fr, int idx) {
    if (kScaled && p.held == Held::kScaled) Unscale(p);
    p.zx += fr.re[idx];
    p.zy += fr.im[idx];
    p.ux += fr.re2[idx];
    p.uy += fr.im2[idx];
    p.held = Held::kFull;
  }
  // (A landing that goes on from (0, 0) has made the full values already.)
  static void Restarted(Pixel&) {}

  // The step of iteration i from the run's point idx (the same as i on the start run), in
  // the way the pixel is held.
  template <class Derivative>
  [[gnu::always_inline]] Landing Advance(Pixel& p, const Frame& fr, int idx, int i,
                                         int& length, Derivative& d) {
    if (p.held == Held::kFull) return FullStep(p, fr, d);
    if constexpr (kScaled)
      if (p.held == Held::kScaled) return OffsetStep<true>(p, fr, idx, i, length, d);
    return OffsetStep<false>(p, fr, idx, i, length, d);
  }

 private:
  // (Every member that takes the pixel is inlined, and none takes the address of its parts:
  // the pixel stays in registers.)

  // An offset as held brought back to its value (scaled ones times 2^-scale).
  template <bool kScaledNow>
  [[gnu::always_inline]] static double Value(const Pixel& p, double v) {
    if constexpr (kScaledNow) return v * p.down;
    else return v;
  }
  // The pixel's four doubles set.
  [[gnu::always_inline]] static void Put(Pixel& p, double zx, double zy, double ux, double uy) {
    p.zx = zx;
    p.zy = zy;
    p.ux = ux;
    p.uy = uy;
  }
  // The four doubles times 2^by (exact).
  [[gnu::always_inline]] static void ScaleBy(Pixel& p, int by) {
    Put(p, std::ldexp(p.zx, by), std::ldexp(p.zy, by), std::ldexp(p.ux, by),
        std::ldexp(p.uy, by));
  }
  // Scaled offsets brought back to their values (the scale itself left as it was).
  [[gnu::always_inline]] static void Unscale(Pixel& p) {
    ScaleBy(p, static_cast<int>(-p.scale));
  }
  // down and handAt after the scale changed.
  [[gnu::always_inline]] static void Rescaled(Pixel& p) {
    p.down = p.scale <= 1074 ? std::ldexp(1.0, static_cast<int>(-p.scale)) : 0.0;
    p.handAt = p.scale + kDoublesFromLog2 < 1024
                   ? std::ldexp(1.0, static_cast<int>(p.scale + kDoublesFromLog2))
                   : HUGE_VAL;
  }

  // The full values' step, as the formula's own loop computes it.
  template <class Derivative>
  [[gnu::always_inline]] Landing FullStep(Pixel& p, const Frame& fr, Derivative& d) const {
    if constexpr (Derivative::kOn) d.Step(p.zx, p.zy);
    const double wx = (p.zx * p.zx - p.zy * p.zy) + p.ux;
    const double wy = (p.zx * p.zy + p.zy * p.zx) + p.uy;
    const double nux = (p.ux * fr.qx - p.uy * fr.qy) + wx;
    const double nuy = (p.ux * fr.qy + p.uy * fr.qx) + wy;
    if (Outside(wx, wy, fr.bailout)) [[unlikely]] {
      KeepValues(value_, wx, wy, true, p.zx, p.zy);
      if constexpr (Derivative::kOn) d.Escaped(wx, wy);
      return Landing::kEscaped;
    }
    Put(p, wx, wy, nux, nuy);
    return Landing::kGoOn;
  }

  // The highest composed step from point idx the offsets fit, at most `remaining` iterations
  // long, and its length; null where there is none.
  template <bool kScaledNow>
  [[gnu::always_inline]] static const Composed* Find(const Pixel& p, const Table& table,
                                                     int idx, int remaining, int& length) {
    const double m = std::max(Larger(p.zx, p.zy), Larger(p.ux, p.uy));
    if constexpr (!kScaledNow) {
      return table.Find(idx, remaining, [m](double r) { return m < r; }, length);
    } else {
      // The offsets' largest coordinate unscaled against the radius (exact while that stays
      // above double's subnormals, and far below a radius that does not where it does not),
      // and the landing offsets kept well inside double's range at the scale.
      const double down = p.down;
      const Composed* s = table.Find(
          idx, remaining, [m, down](double r) { return r >= 0x1p-1000 && m * down < r; },
          length);
      if (s != nullptr && !(m * s->norm < 0x1p900)) {
        s = nullptr;
        length = 1;
      }
      return s;
    }
  }

  // The offsets' step, or composed step, from point idx.
  template <bool kScaledNow, class Derivative>
  [[gnu::always_inline]] Landing OffsetStep(Pixel& p, const Frame& fr, int idx, int i,
                                            int& length, Derivative& d) const {
    double nzx, nzy, nux, nuy;
    const Composed* s = nullptr;
    if (fr.table != nullptr && (idx & 1) == 0)
      s = Find<kScaledNow>(p, *fr.table, idx, iterations_ - i, length);
    if (s != nullptr) {
      // The composed step is linear: it applies to scaled offsets as they are.
      Apply(*s, p.zx, p.zy, p.ux, p.uy, nzx, nzy, nux, nuy);
      if constexpr (Derivative::kOn) d.Compose(s->a);
    } else {
      const double X = fr.re[idx], Y = fr.im[idx];
      const double zx = Value<kScaledNow>(p, p.zx), zy = Value<kScaledNow>(p, p.zy);
      // dz' = (2Z + dz)·dz + dw, dw' = dw·q + dz'
      if constexpr (Derivative::kOn) d.Step(X + zx, Y + zy);
      const double ax = (X + X) + zx, ay = (Y + Y) + zy;
      nzx = (ax * p.zx - ay * p.zy) + p.ux;
      nzy = (ax * p.zy + ay * p.zx) + p.uy;
      nux = (p.ux * fr.qx - p.uy * fr.qy) + nzx;
      nuy = (p.ux * fr.qy + p.uy * fr.qx) + nzy;
    }
    if constexpr (kScaledNow) return LandScaled(p, fr, idx, length, nzx, nzy, nux, nuy, d);
    else return Land(p, fr, idx, length, nzx, nzy, nux, nuy, d);
  }

  // The landing of offsets in doubles `length` points on from idx: the escape test, and the
  // pixel goes on from (0, 0) with its full values where they are less than twice as large
  // as its offsets.
  template <class Derivative>
  [[gnu::always_inline]] Landing Land(Pixel& p, const Frame& fr, int idx, int length,
                                      double nzx, double nzy, double nux, double nuy,
                                      Derivative& d) const {
    const int to = idx + length;
    const double wx = fr.re[to] + nzx, wy = fr.im[to] + nzy;
    if (Outside(wx, wy, fr.bailout)) {
      KeepValues(value_, wx, wy, length == 1, fr.re[idx] + p.zx, fr.im[idx] + p.zy);
      if constexpr (Derivative::kOn) d.Escaped(wx, wy);
      return Landing::kEscaped;
    }
    const double vx = fr.re2[to] + nux, vy = fr.im2[to] + nuy;
    const double full = std::max(Larger(wx, wy), Larger(vx, vy));
    const double offset = std::max(Larger(nzx, nzy), Larger(nux, nuy));
    if (fr.rebasing && full < kRebaseRatio * offset) {
      // About as near (0, 0) as the offsets are small: go on from it with the full values.
      Put(p, wx, wy, vx, vy);
      p.held = Held::kFull;
      return Landing::kRestart;
    }
    Put(p, nzx, nzy, nux, nuy);
    return Landing::kGoOn;
  }

  // The same for scaled offsets (below 2^-900): a pixel's full value is its reference point's
  // plus the offset brought back. From 2^-900 on the offsets go on in doubles, unscaled;
  // before, they are brought back near 1 where they have left 2^-100 … 2^100.
  template <class Derivative>
  [[gnu::always_inline]] Landing LandScaled(Pixel& p, const Frame& fr, int idx, int length,
                                            double nzx, double nzy, double nux, double nuy,
                                            Derivative& d) const {
    const int to = idx + length;
    const double down = p.down;
    const double WX = fr.re[to], WY = fr.im[to];
    if (Outside(WX + nzx * down, WY + nzy * down, fr.bailout)) {
      KeepValues(value_, WX + nzx * down, WY + nzy * down, length == 1,
                 fr.re[idx] + p.zx * down, fr.im[idx] + p.zy * down);
      if constexpr (Derivative::kOn) d.Escaped(WX + nzx * down, WY + nzy * down);
      return Landing::kEscaped;
    }
    Put(p, nzx, nzy, nux, nuy);
    const double offset = std::max(Larger(nzx, nzy), Larger(nux, nuy));
    const double full = std::max(Larger(WX, WY), Larger(fr.re2[to], fr.im2[to]));
    // The offsets are below 2^-900 here: only a full value below 2^-899 can be less than
    // twice them.
    if (fr.rebasing && full < 0x1p-899 && RebasesScaled(p, fr, to, offset))
      return Landing::kRestart;
    if (offset >= p.handAt) {
      Unscale(p);
      p.held = Held::kDoubles;
      return Landing::kGoOn;
    }
    if (offset > 0x1p100 || (offset < 0x1p-100 && offset > 0)) {
      const int by = offset > 0x1p100 ? -100 : 100;
      ScaleBy(p, by);
      p.scale += by;
      Rescaled(p);
    }
    return Landing::kGoOn;
  }

  // Whether scaled offsets (of largest coordinate `offset` as held) at point `to` are more
  // than half the pixel's full values there; if so, those full values, held as such.
  [[gnu::always_inline]] static bool RebasesScaled(Pixel& p, const Frame& fr, int to,
                                                   double offset) {
    const double s = static_cast<double>(p.scale);
    double wx = fr.re[to], wy = fr.im[to], vx = fr.re2[to], vy = fr.im2[to];
    const auto back = [&](double v) { return std::ldexp(v, static_cast<int>(-p.scale)); };
    wx += back(p.zx);
    wy += back(p.zy);
    vx += back(p.ux);
    vy += back(p.uy);
    const double w = std::max(Larger(wx, wy), Larger(vx, vy));
    if (!(std::ldexp(w, static_cast<int>(std::min(s, 2000.0))) < kRebaseRatio * offset))
      return false;
    Put(p, wx, wy, vx, vy);
    p.held = Held::kFull;
    return true;
  }

  const int iterations_;
  DeepEscapeValue* value_ = nullptr;  // the pixel's test values, or null
};

// The pixels' colour indices from their offsets dc[k] (double or WideDouble), each pixel
// followed by FollowOrbit on CoupledRuns with `Offsets`. With values, each escaping pixel's
// test values too; with a Derivative (CoupledDerivative), its derivative along `steps`.
template <class Offsets, class Number, class Derivative = NoDerivative>
void Evaluate(const DeepParams& f, const ReferenceOrbit& orbit, const Number* dcx,
              const Number* dcy, int n, int* out, DeepEscapeValue* values,
              const DeepPixelSteps* steps = nullptr,
              DeepEscapeDerivative* derivatives = nullptr) {
  const std::shared_ptr<const Table> table = TableFor(f, orbit);
  const Frame fr{orbit.re.data(), orbit.im.data(), orbit.re2.data(), orbit.im2.data(),
                 orbit.startLength, f.modifier1, f.modifier2, f.bailout,
                 !f.options.disableRebasing, table.get()};
  const int never = f.colourCount - 1;
  CoupledRuns runs(f, fr);
  Offsets o(f.iterations);
  for (int k = 0; k < n; ++k) {
    runs.Begin();
    typename Offsets::Pixel p = o.Begin(dcx[k], dcy[k], values != nullptr ? values + k : nullptr);
    int i;
    if constexpr (Derivative::kOn) {
      Derivative d(f.modifier1, f.modifier2, *steps, derivatives + k);
      i = FollowOrbit(runs, o, p, f.iterations, d);
    } else {
      NoDerivative none;
      i = FollowOrbit(runs, o, p, f.iterations, none);
    }
    if (i == kOrbitNever && runs.Stopped()) return;  // a stopped computation is thrown away
    out[k] = i >= 0 ? static_cast<int>(i * f.colourScale) : never;
  }
  rebasedCount.fetch_add(runs.rebased, std::memory_order_relaxed);
  if (table) table->skipped.fetch_add(runs.skipped, std::memory_order_relaxed);
  pixelCount.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace

void CoupledDeep::EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                            const double* dcx, const double* dcy, int n,
                                            int* out, DeepEscapeValue* values) const {
  Evaluate<CoupledOffsets<false>>(f, orbit, dcx, dcy, n, out, values);
}

void CoupledDeep::EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                                const WideDouble* dcx, const WideDouble* dcy,
                                                int n, int* out, DeepEscapeValue* values) const {
  Evaluate<CoupledOffsets<true>>(f, orbit, dcx, dcy, n, out, values);
}

void CoupledDeep::EvaluateOffsetsWithDerivatives(const DeepParams& f,
                                                 const ReferenceOrbit& orbit, const double* dcx,
                                                 const double* dcy, int n, int* out,
                                                 DeepEscapeValue* values,
                                                 const DeepPixelSteps& steps,
                                                 DeepEscapeDerivative* derivatives) const {
  if (derivatives == nullptr) return EvaluateOffsetsWithValues(f, orbit, dcx, dcy, n, out, values);
  Evaluate<CoupledOffsets<false>, double, CoupledDerivative>(f, orbit, dcx, dcy, n, out, values,
                                                             &steps, derivatives);
}

void CoupledDeep::EvaluateWideOffsetsWithDerivatives(
    const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
    const WideDouble* dcy, int n, int* out, DeepEscapeValue* values, const DeepPixelSteps& steps,
    DeepEscapeDerivative* derivatives) const {
  if (derivatives == nullptr)
    return EvaluateWideOffsetsWithValues(f, orbit, dcx, dcy, n, out, values);
  Evaluate<CoupledOffsets<true>, WideDouble, CoupledDerivative>(f, orbit, dcx, dcy, n, out,
                                                                values, &steps, derivatives);
}

void CoupledDeep::EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                  const double* dcx, const double* dcy, int n, int* out) const {
  EvaluateOffsetsWithValues(f, orbit, dcx, dcy, n, out, nullptr);
}

void CoupledDeep::EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                      const WideDouble* dcx, const WideDouble* dcy, int n,
                                      int* out) const {
  EvaluateWideOffsetsWithValues(f, orbit, dcx, dcy, n, out, nullptr);
}

double CoupledDeep::DeepestWidePixelLog2() const { return 2 * PlaneView::kDeepestLog2; }

const DeepFormula* CoupledDeepOf(const DeepParams& f) { return CoupledDeepByNumber(f.formula); }

const CoupledDeep* CoupledDeepByNumber(int number) {
  return number == 7 ? &kFormula7 : nullptr;
}

const std::vector<int>& CoupledNumbers() {
  static const std::vector<int> numbers(std::begin(kNumbers), std::end(kNumbers));
  return numbers;
}


Counts CountsSoFar() {
  return {rebasedCount.load(), pixelCount.load()};
}

long long Skipped(const ReferenceOrbit& orbit) {
  std::lock_guard<std::mutex> lock(orbit.blaMutex);
  const auto table = std::static_pointer_cast<const Table>(orbit.coupledBla);
  return table ? table->skipped.load() : 0;
}

bool ComposedStepOf(const ReferenceOrbit& orbit, int point, int level, ComposedStep& out) {
  const auto table = OrbitTable(orbit);
  if (!table || level < 1 || level > static_cast<int>(table->levels.size()) || point < 0 ||
      (point >> level << level) != point)
    return false;
  const std::vector<Composed>& steps = table->levels[level - 1];
  if (static_cast<size_t>(point >> level) >= steps.size()) return false;
  const Composed& s = steps[point >> level];
  std::copy(s.a, s.a + 8, out.a);
  out.radius = s.r;
  return s.r > 0;
}

}  // namespace deep_coupled
