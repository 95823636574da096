#include "deep/bla.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/worker_pool.h"
#include "deep/formula.h"
#include "deep/params.h"
#include "deep/reference_orbit.h"

namespace {
// Below this many steps in a level the composition is done on one thread (a few
// microseconds a thousand steps; a thread costs more than that).
constexpr int kParallelSteps = 1 << 15;

// The largest singular value of a 2 x 2 matrix (scaled first, so that no square overflows).
double Norm(const double m[4]) {
  const double s = std::max(std::max(std::fabs(m[0]), std::fabs(m[1])),
                            std::max(std::fabs(m[2]), std::fabs(m[3])));
  if (!(s > 0) || !std::isfinite(s)) return s;
  const double a = m[0] / s, b = m[1] / s, c = m[2] / s, d = m[3] / s;
  const double f2 = a * a + b * b + c * c + d * d;
  const double det = std::fabs(a * d - b * c);
  const double root = std::sqrt(std::max(0.0, (f2 - 2 * det) * (f2 + 2 * det)));
  return s * std::sqrt((f2 + root) / 2);
}

// The largest singular value of a matrix of WideDouble: its entries brought to doubles by one
// power of 2 (entries below 2^-1000 of the largest count as 0 in the norm).
WideDouble Norm(const WideDouble m[4]) {
  int64_t top = WideDouble::kZeroExponent;
  for (int k = 0; k < 4; ++k) top = std::max(top, m[k].Exponent());
  if (top == WideDouble::kZeroExponent) return WideDouble{};
  if (top >= WideDouble::kNotFiniteExponent) return WideDouble::Of(HUGE_VAL);
  double d[4];
  for (int k = 0; k < 4; ++k)
    d[k] = m[k].IsZero() ? 0.0 : WideDouble{m[k].m, m[k].e - top}.ToDouble();
  return WideDouble::Normal(Norm(d), top);
}

double Of(double x, double) { return x; }
WideDouble Of(double x, const WideDouble&) { return WideDouble::Of(x); }
bool Positive(double x) { return x > 0; }
bool Positive(const WideDouble& x) { return x.m > 0; }
bool Finite(double x) { return std::isfinite(x); }
bool Finite(const WideDouble& x) {
  return std::isfinite(x.m) && x.e < WideDouble::kNotFiniteExponent;
}
double Quotient(double x, double y) { return x / y; }
WideDouble Quotient(const WideDouble& x, const WideDouble& y) {
  return WideDouble::Normal(x.m / y.m, x.e - y.e);
}
template <class T>
T Smaller(const T& x, const T& y) { return y < x ? y : x; }
double AsDouble(double x) { return x; }
double AsDouble(const WideDouble& x) { return x.ToDouble(); }

template <class T>
void Product(const T p[4], const T q[4], T out[4]) {
  out[0] = p[0] * q[0] + p[1] * q[2];
  out[1] = p[0] * q[1] + p[1] * q[3];
  out[2] = p[2] * q[0] + p[3] * q[2];
  out[3] = p[2] * q[1] + p[3] * q[3];
}

// x then y as one step (radii in r until the table is finished).
template <class S, class T>
S Compose(const S& x, const S& y, const T& dcMax) {
  S z;
  Product(y.a, x.a, z.a);
  Product(y.a, x.b, z.b);
  for (int k = 0; k < 4; ++k) z.b[k] = z.b[k] + y.b[k];
  z.landX = y.landX;
  z.landY = y.landY;
  const T room = y.r - Norm(x.b) * dcMax;
  const T ax = Norm(x.a);
  T r = Of(0.0, dcMax);
  if (Positive(room)) r = Positive(ax) ? Smaller(x.r, Quotient(room, ax)) : x.r;
  // A step whose coefficients overflowed is never taken.
  bool finite = Finite(r);
  for (int k = 0; k < 4; ++k) finite = finite && Finite(z.a[k]) && Finite(z.b[k]);
  z.r = finite ? r : Of(0.0, dcMax);
  return z;
}

// Runs body(first, last) over [0, n) in parts on `threads` workers of the pool (the parts and
// their results do not depend on the thread count); a short table is made on this thread.
template <class Body>
void InParts(int n, int threads, Body body) {
  if (threads <= 1 || n < kParallelSteps) {
    body(0, n);
    return;
  }
  ParallelFor(n, threads, body);
}

// The single steps of one run into `steps`, or false when the formula gives none.
template <class T, class Run, class S>
bool SingleSteps(const DeepParams& f, const DeepFormula& deep, const ReferenceOrbit& orbit,
                 const Run& run, const T& dcMax, double tolerance,
                 int threads, S* steps) {
  std::atomic<bool> given{true};
  InParts(run.steps, threads, [&](int first, int last) {
    for (int k = first; k < last; ++k) {
      const double X = orbit.re[run.start + k], Y = orbit.im[run.start + k];
      StepLinearisation lin;
      if (!deep.LineariseStep(f, k + 1, X, Y, AsDouble(dcMax), tolerance, lin)) {
        given = false;
        return;
      }
      S& s = steps[k];
      for (int c = 0; c < 4; ++c) {
        s.a[c] = Of(lin.a[c], dcMax);
        s.b[c] = Of(lin.b[c], dcMax);
      }
      // No pixel within the radius rebases here (|Z + z| >= 2|z| when |z| <= |Z|/3), nor
      // escapes: the square about Z the radius spans does not escape anywhere (the region
      // that does not escape is convex for every test the formulas use, so its corners
      // decide).
      double r = std::min(lin.radius, std::hypot(X, Y) / 3);
      if (!(r > 0) || deep.Escapes(f, X, Y)) r = 0;
      for (int corner = 0; corner < 4 && r > 0; ++corner)
        if (deep.Escapes(f, X + (corner & 1 ? r : -r), Y + (corner & 2 ? r : -r))) r = 0;
      s.r = Of(r, dcMax);
      s.landX = orbit.re[run.start + k + 1];
      s.landY = orbit.im[run.start + k + 1];
    }
  });
  return given;
}

// What a table keeps besides coefficients and radii (the wide one: double copies).
void Finish(BlaTable&, int) {}
void Finish(WideBlaTable& table, int k) {
  auto& run = table.runs[k];
  table.doubles[k].resize(run.nodes.size());
  for (size_t j = 0; j < run.nodes.size(); ++j) {
    WideBlaStep& s = run.nodes[j];
    s.KeepDoubles();
    WideBlaTable::Doubles& d = table.doubles[k][j];
    for (int c = 0; c < 4; ++c) {
      d.a[c] = s.da[c];
      d.b[c] = s.db[c];
    }
    if (!s.inDoubles) d.a[0] = std::nan("");
  }
}

// The levels of run k of the table composed from its single steps (their radii as the
// formula and the pixel loop's tests bound them; consumed).
template <class Table, class T>
void ComposeRun(std::vector<typename Table::Step>& singles, const T& dcMax, int threads,
                Table& table, int k) {
  using Step = typename Table::Step;
  typename Table::Run& run = table.runs[k];
  run.steps = static_cast<int>(singles.size());
  // The levels from 1 on one after the other in one array: steps / 2, steps / 4, ... (pixels
  // take single steps exactly, so the table keeps none).
  int total = 0;
  run.levels = 1;
  for (int n = run.steps / 2; n >= 1 && run.levels < 32; n /= 2) {
    run.first[run.levels] = total;
    run.count[run.levels] = n;
    total += n;
    ++run.levels;
  }
  run.nodes.resize(total);
  for (int l = 1; l < run.levels; ++l) {
    const Step* below = l == 1 ? singles.data() : run.nodes.data() + run.first[l - 1];
    Step* level = run.nodes.data() + run.first[l];
    InParts(run.count[l], threads, [&](int first, int last) {
      for (int j = first; j < last; ++j) level[j] = Compose(below[2 * j], below[2 * j + 1], dcMax);
    });
  }
  // |zx| and |zy| below r/√2 put |z| below r.
  for (Step& s : run.nodes) s.r = s.r * Of(0.70710678118654752, dcMax);
  Finish(table, k);
  run.radiusFirst.assign(run.steps + 1, 0);
  run.radii.reserve(total);
  for (int q = 0; q < run.steps; ++q) {
    run.radiusFirst[q] = static_cast<int>(run.radii.size());
    for (int l = 1; l < run.levels && (q & ((1 << l) - 1)) == 0 && (q >> l) < run.count[l]; ++l)
      run.radii.push_back(run.At(l, q >> l).r);
  }
  run.radiusFirst[run.steps] = static_cast<int>(run.radii.size());
}

template <class Table, class T>
std::shared_ptr<const Table> Build(const DeepParams& f, const DeepFormula& deep,
                                   const ReferenceOrbit& orbit, const T& dcMax,
                                   double tolerance) {
  using Step = typename Table::Step;
  if (!orbit.Usable()) return nullptr;
  auto table = std::make_shared<Table>();
  table->dcMax = dcMax;
  table->tolerance = tolerance;
  // Each run's tree starts at its second point (see Run).
  table->runs[0].start = 1;
  table->runs[0].steps = orbit.startLength - 2;
  table->runCount = 1;
  if (orbit.rebaseStart != 0) {
    table->runs[1].start = orbit.rebaseStart + 1;
    table->runs[1].steps = orbit.rebaseEnd - orbit.rebaseStart - 2;
    table->runCount = 2;
  }
  const int threads = std::max(1, std::min(f.renderThreads, 8));
  for (int k = 0; k < table->runCount; ++k) {
    typename Table::Run& run = table->runs[k];
    if (run.steps < 1) {
      run.steps = 0;
      continue;
    }
    std::vector<Step> singles(run.steps);
    if (!SingleSteps<T>(f, deep, orbit, run, dcMax, tolerance, threads, singles.data()))
      return nullptr;
    ComposeRun(singles, dcMax, threads, *table, k);
  }
  return table;
}
}  // namespace

void WideBlaStep::KeepDoubles() {
  auto inRange = [](const WideDouble& v) {
    return v.IsZero() || (v.e >= -1022 && v.e <= 1023 && std::isfinite(v.m));
  };
  inDoubles = true;
  bTop = WideDouble::kZeroExponent;
  for (int k = 0; k < 4; ++k) {
    inDoubles = inDoubles && inRange(a[k]) && inRange(b[k]);
    // (A zero keeps its sign, as in WideDouble.)
    da[k] = a[k].IsZero() ? a[k].m : inRange(a[k]) ? a[k].ToDouble() : 0.0;
    db[k] = b[k].IsZero() ? b[k].m : inRange(b[k]) ? b[k].ToDouble() : 0.0;
    if (!b[k].IsZero()) bTop = std::max(bTop, b[k].e);
  }
}

std::shared_ptr<const BlaTable> BuildBlaTable(const DeepParams& f, const DeepFormula& deep,
                                              const ReferenceOrbit& orbit, double dcMax,
                                              double tolerance) {
  return Build<BlaTable>(f, deep, orbit, dcMax, tolerance);
}

std::shared_ptr<const WideBlaTable> BuildWideBlaTable(const DeepParams& f, const DeepFormula& deep,
                                                      const ReferenceOrbit& orbit,
                                                      const WideDouble& dcMax, double tolerance) {
  return Build<WideBlaTable>(f, deep, orbit, dcMax, tolerance);
}

std::shared_ptr<BlaTable> BlaTableOfSteps(std::vector<BlaStep> singles, int start,
                                          double dcMax, double tolerance, int threads) {
  if (singles.empty()) return nullptr;
  auto table = std::make_shared<BlaTable>();
  table->dcMax = dcMax;
  table->tolerance = tolerance;
  table->runs[0].start = start;
  table->runCount = 1;
  ComposeRun(singles, dcMax, std::max(1, std::min(threads, 8)), *table, 0);
  return table;
}

std::size_t BlaTableBytes(const BlaTable& table) {
  std::size_t bytes = sizeof table;
  for (int k = 0; k < table.runCount; ++k) {
    const BlaTable::Run& run = table.runs[k];
    bytes += run.nodes.capacity() * sizeof(BlaStep) + run.radii.capacity() * sizeof(double) +
             run.radiusFirst.capacity() * sizeof(int);
  }
  return bytes;
}

double BlaReach(const DeepParams& f, const ReferencePlan& plan) {
  // The largest offset of the view's samples from the point iterated, rounded up to a power
  // of 2 so that a zoom on the centre keeps the table for a while.
  const double w = f.view.Width().ToDouble(), h = f.view.Height().ToDouble();
  double ox = 0, oy = 0;
  ReferenceOffset(f, plan, ox, oy);
  const double reach = 0.5 * std::hypot(w, h) + std::hypot(ox, oy);
  if (!(reach > 0) || !std::isfinite(reach)) return 0;
  return std::ldexp(1.0, std::ilogb(reach) + 1);
}

std::shared_ptr<const BlaTable> BlaTableFor(const DeepParams& f, const DeepFormula& deep,
                                            const ReferenceOrbit& orbit) {
  if (f.deepBla == 0) return nullptr;
  const double dcMax = BlaReach(f, orbit);
  if (dcMax == 0) return nullptr;
  std::lock_guard<std::mutex> lock(orbit.blaMutex);
  if (!orbit.bla || orbit.bla->dcMax != dcMax) {
    orbit.bla.reset();
    try {
      orbit.bla = BuildBlaTable(f, deep, orbit, dcMax);
    } catch (const std::bad_alloc&) {
      // An iteration count beyond memory: the pixels take every step.
    }
    if (!orbit.bla) {
      // Kept empty, so the next call does not ask the formula again.
      auto none = std::make_shared<BlaTable>();
      none->dcMax = dcMax;
      orbit.bla = none;
    }
  }
  return orbit.bla->runCount > 0 ? orbit.bla : nullptr;
}

std::shared_ptr<const WideBlaTable> WideBlaTableFor(const DeepParams& f, const DeepFormula& deep,
                                                    const ReferenceOrbit& orbit) {
  if (f.deepBla == 0) return nullptr;
  // As BlaTableFor, with the view's extents and the centre's offset brought to doubles by
  // one power of 2.
  const WideDouble w = ToWide(f.view.Width()), h = ToWide(f.view.Height());
  WideDouble ox, oy;
  ReferenceOffsetWide(f, orbit, ox, oy);
  int64_t top = WideDouble::kZeroExponent;
  for (const int64_t e : {w.Exponent(), h.Exponent(), ox.Exponent(), oy.Exponent()})
    top = std::max(top, e);
  if (top == WideDouble::kZeroExponent || top >= WideDouble::kNotFiniteExponent) return nullptr;
  auto scaled = [&](const WideDouble& v) {
    return v.IsZero() ? 0.0 : WideDouble{v.m, v.e - top}.ToDouble();
  };
  const double reach =
      0.5 * std::hypot(scaled(w), scaled(h)) + std::hypot(scaled(ox), scaled(oy));
  if (!(reach > 0) || !std::isfinite(reach)) return nullptr;
  const WideDouble dcMax{1.0, top + std::ilogb(reach) + 1};
  std::lock_guard<std::mutex> lock(orbit.blaMutex);
  auto same = [&](const WideDouble& a) { return a.m == dcMax.m && a.e == dcMax.e; };
  if (!orbit.wideBla || !same(orbit.wideBla->dcMax)) {
    orbit.wideBla.reset();
    try {
      orbit.wideBla = BuildWideBlaTable(f, deep, orbit, dcMax);
    } catch (const std::bad_alloc&) {
    }
    if (!orbit.wideBla) {
      auto none = std::make_shared<WideBlaTable>();
      none->dcMax = dcMax;
      orbit.wideBla = none;
    }
  }
  return orbit.wideBla->runCount > 0 ? orbit.wideBla : nullptr;
}
