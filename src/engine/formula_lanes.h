// The formula rows of engine/formula_rows.h over vector lanes: the complex value of lanes,
// whose every operation is numbers/complex.h's written over Lanes (the same operations in
// the same order, so each lane gives Complex's bits), and the lane loop that runs a row's step
// and test for many points, a lane whose point ends taking the next point.
//
// Included only by the files built for one instruction set each, after simd/avx2.h or
// simd/avx512.h; everything is in an unnamed namespace for the reason formula_rows.h gives.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>
#include <type_traits>

#include "engine/escape_records.h"
#include "engine/formula_rows.h"
#include "engine/fractal.h"
#include "engine/row_lanes.h"
#include "numbers/formula_random.h"
#include "simd/lanes.h"

namespace {

template <class Isa>
struct LaneComplex {
  using T = simd::Lanes<Isa>;
  using Mask = typename T::Mask;
  T re, im;

  LaneComplex() = default;
  LaneComplex(T r, T i) : re(r), im(i) {}
  // A constant in every lane.
  LaneComplex(Complex z) : re(z.re), im(z.im) {}  // NOLINT(google-explicit-constructor)

  friend LaneComplex operator+(LaneComplex z, LaneComplex w) { return {z.re + w.re, z.im + w.im}; }
  friend LaneComplex operator-(LaneComplex z, LaneComplex w) { return {z.re - w.re, z.im - w.im}; }
  friend LaneComplex operator*(LaneComplex z, LaneComplex w) {
    return {z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re};
  }
  friend LaneComplex operator+(LaneComplex z, T r) { return {z.re + r, z.im}; }
  friend LaneComplex operator-(LaneComplex z, T r) { return {z.re - r, z.im}; }
  friend LaneComplex operator*(LaneComplex z, T r) { return {z.re * r, z.im * r}; }
  friend LaneComplex operator/(LaneComplex z, LaneComplex w) {
    const T d = w.re * w.re + w.im * w.im;
    return {(z.re * w.re + z.im * w.im) / d, (z.im * w.re - z.re * w.im) / d};
  }
  friend LaneComplex operator/(LaneComplex z, T r) {
    const T r2 = r * r;
    return {z.re * r / r2, z.im * r / r2};
  }
  friend LaneComplex Select(Mask c, LaneComplex a, LaneComplex b) {
    return {Select(c, a.re, b.re), Select(c, a.im, b.im)};
  }

  friend T abs(LaneComplex z) {
    const T p = Abs(z.re);
    const T q = Abs(z.im);
    const Mask larger = p > q;
    const T big = Select(larger, p, q);
    const T small = Select(larger, q, p);
    const T t = small / big;
    return Select(p == 0.0 && q == 0.0, T(0.0), big * Sqrt(t * t + 1.0));
  }
  friend T arg(LaneComplex z) { return Atan2(z.im, z.re); }
  friend LaneComplex exp(LaneComplex z) {
    const T e = Exp(z.re);
    return {e * Cos(z.im), e * Sin(z.im)};
  }
  friend LaneComplex log(LaneComplex z) {
    const T modulus =
        Select(z.re == 0.0 && z.im == 0.0, T(0.0), Sqrt(z.re * z.re + z.im * z.im));
    return {Log(modulus), Atan2(z.im, z.re)};
  }
  friend LaneComplex sin(LaneComplex z) {
    T ch, sh;
    CoshSinh(z, ch, sh);
    return {Sin(z.re) * ch, Cos(z.re) * sh};
  }
  friend LaneComplex cos(LaneComplex z) {
    T ch, sh;
    CoshSinh(z, ch, sh);
    return {Cos(z.re) * ch, -Sin(z.re) * sh};
  }
  // sin z / cos z from one set of the four real functions (not each quotient's own).
  friend LaneComplex tan(LaneComplex z) {
    T ch, sh;
    CoshSinh(z, ch, sh);
    const T s = Sin(z.re), c = Cos(z.re);
    return LaneComplex{s * ch, c * sh} / LaneComplex{c * ch, -s * sh};
  }
  friend LaneComplex pow(LaneComplex z, T p) {
    const T m = Pow(z.re * z.re + z.im * z.im, p / 2.0);
    const T theta = Atan2(z.im, z.re);
    return {m * Cos(p * theta), m * Sin(p * theta)};
  }
  friend LaneComplex pow(LaneComplex z, LaneComplex w) {
    const T l = Log(abs(z));
    const T a = arg(z);
    const T m = Exp(w.re * l - w.im * a);
    const T t = w.im * l + w.re * a;
    return {m * Cos(t), m * Sin(t)};
  }

 private:
  // cosh and sinh of the imaginary part, from its two exponentials.
  static void CoshSinh(LaneComplex z, T& ch, T& sh) {
    const T ep = Exp(z.im);
    const T em = Exp(-z.im);
    ch = (ep + em) / 2.0;
    sh = (ep - em) / 2.0;
  }
};

// The random rows' draws, Next() of the generator seeded with `seed` from its start, at least
// count of them (the sequence is the same for every point; built once a thread and seed).
const double* DrawTable(int seed, long long count) {
  thread_local std::vector<double> table;
  thread_local int tableSeed = 0;
  if (static_cast<long long>(table.size()) < count || tableSeed != seed) {
    FormulaRandom rng(seed);
    table.resize(static_cast<size_t>(count));
    for (double& d : table) d = rng.Next();
    tableSeed = seed;
  }
  return table.data();
}

// What a lane loop keeps of each point: the colour index, or the escape record (count and
// continuous value, as EvaluateRecordRow's scalar sampling gives them).
enum class LaneKeep { kIndex, kRecord };

constexpr long long kNoStep = LLONG_MAX / 4;

// The test value of a loop that tests by the row's EscapeTest: never read.
constexpr auto kNoTestValue = [](auto z, auto) { return z.re; };

// The lane loops' bookkeeping: the point each of N lanes holds (-1 for none) and the step at
// which it started there, the next of the n points to take, a bit for each lane holding one.
template <int N>
struct LanePoints {
  int point[N];
  long long start[N];
  int next = 0, on = 0;

  // Lane l takes the next point at step s (true), or is left empty when none is left.
  bool Take(int l, int n, long long s) {
    if (next < n) {
      point[l] = next++;
      start[l] = s;
      on |= 1 << l;
      return true;
    }
    point[l] = -1;
    start[l] = kNoStep;
    on &= ~(1 << l);
    return false;
  }
  // The first step at which a lane's point takes its last step (step `last` of its own).
  long long Limit(int last) const {
    long long limit = kNoStep;
    for (int l = 0; l < N; ++l)
      if (point[l] >= 0 && start[l] + last < limit) limit = start[l] + last;
    return limit;
  }
};

// K parts of N lanes kept lane by lane, an array of one double a lane for each part: the
// storage of the lane loop's orbits, which add how a value is put, stored and loaded.
template <int K, int N>
struct PartSlots {
  alignas(64) double p[K][N];

  void Clear(int l) {
    for (auto& part : p) part[l] = 0.0;
  }
  void Copy(int l, const PartSlots& from) {
    for (int k = 0; k < K; ++k) p[k][l] = from.p[k][l];
  }
};

// A complex of lanes kept lane by lane: its real and imaginary parts.
template <class Isa>
struct ComplexSlots : PartSlots<2, Isa::kLanes> {
  using C = LaneComplex<Isa>;
  using L = simd::Lanes<Isa>;
  using PartSlots<2, Isa::kLanes>::p;

  void Put(int l, Complex z) { p[0][l] = z.re, p[1][l] = z.im; }
  void Store(const C& z) { z.re.Store(p[0]), z.im.Store(p[1]); }
  C Load() const { return C{L::Load(p[0]), L::Load(p[1])}; }
  double Re(int l) const { return p[0][l]; }
  double Im(int l) const { return p[1][l]; }
};

// The plain orbit of the lane loop: the point c = (x, y), z and the test value of lanes of
// doubles, nothing kept beside the escape record.
template <class Isa>
struct PlainOrbit {
  using Slots = ComplexSlots<Isa>;
  using Value = simd::Lanes<Isa>;
  static Value Plain(Value v) { return v; }
  Complex Point(double x, double y) const { return {x, y}; }
  void Keep(EscapeRecord&, const Slots&, int) const {}
};

// The row's states of the n points c = (xs[k], ys[k]) in lanes, re and im of point k at 2k
// and 2k + 1 (the thread's table, valid until its next call).
template <class Isa, class Row>
const double* PointStates(const Fractal& f, const double* xs, const double* ys, int n) {
  using L = simd::Lanes<Isa>;
  using C = LaneComplex<Isa>;
  constexpr int N = Isa::kLanes;
  thread_local std::vector<double> states;
  states.resize(2 * static_cast<size_t>(n));
  alignas(64) double x[N], y[N];
  for (int k = 0; k < n; k += N) {
    const int count = std::min(N, n - k);
    for (int l = 0; l < N; ++l) {
      x[l] = xs[k + std::min(l, count - 1)];
      y[l] = ys[k + std::min(l, count - 1)];
    }
    const C state = Row::State(f, C{L::Load(x), L::Load(y)});
    state.re.Store(x);
    state.im.Store(y);
    for (int l = 0; l < count; ++l) {
      states[2 * static_cast<size_t>(k + l)] = x[l];
      states[2 * static_cast<size_t>(k + l) + 1] = y[l];
    }
  }
  return states.data();
}

// The row's loop over n points: exactly the scalar Iterate's index (or record) for each, over
// the orbit Orbit (PlainOrbit, or the duals of engine/formula_dual_lanes.h): the steps in
// lanes until a lane escapes, reaches its last step or a stop check is due, then those lanes
// are settled lane by lane and take the next points. A stop request gives up the points in
// the lanes (their values are never shown).
template <class Isa, class Row, LaneKeep kKeep, class Orbit, class Out>
inline void RunOrbitLanes(const Fractal& f, const double* xs, const double* ys, int n,
                          const Orbit& orbit, Out* out) {
  using L = simd::Lanes<Isa>;
  using Slots = typename Orbit::Slots;
  using C = typename Slots::C;
  using Value = typename Orbit::Value;
  constexpr int N = Isa::kLanes;
  constexpr Test K = Row::kTest;
  const auto step = Row::Step(f);
  const auto value = Row::Value(f);
  const double bailout = f.bailout;
  const L b(bailout);
  // A row's own escape test, where nothing needs the test values: they are then not computed.
  constexpr bool kOwnTest =
      requires { Row::EscapeTest(f); } && std::is_same_v<Orbit, PlainOrbit<Isa>> &&
      !(kKeep == LaneKeep::kRecord && kReportsFraction<Row>);
  const auto escapeTest = [&] {
    if constexpr (kOwnTest)
      return Row::EscapeTest(f);
    else
      return 0;
  }();
  const int last = f.iterations - 1;
  [[maybe_unused]] const int never = f.colourCount - 1;

  Slots zs, cs, ss, ns;  // z, the step's point (StepPoint), the row's state, the next z
  alignas(64) double it[N], vv[N];
  LanePoints<N> lanes;
  int& on = lanes.on;
  const int* const point = lanes.point;
  const long long* const start = lanes.start;
  // The random rows: where each lane's step starts in the table of draws (0 for no point).
  alignas(64) long long stepOf[N] = {};
  [[maybe_unused]] const int draws = Row::Draws(f);
  [[maybe_unused]] const double* table =
      Row::kRandom ? DrawTable(f.randomSeed, static_cast<long long>(f.iterations) * draws)
                   : nullptr;
  [[maybe_unused]] typename Isa::I drawAt = Isa::SetI(0), drawStep = Isa::SetI(0);
  auto drawSteps = [&] {  // draws for a lane with a point, 0 for one without
    alignas(64) long long a[N];
    for (int l = 0; l < N; ++l) a[l] = ((on >> l) & 1) ? draws : 0;
    return Isa::LoadI(a);
  };
  // The k-th draw of each lane's step.
  [[maybe_unused]] auto draw = [&](int k) { return L::Of(Isa::Gather(table + k, drawAt)); };
  // The plain points' states, all taken in lanes before the loop (a state may cost real
  // functions, which one lane at a time would take at the scalar functions' pace).
  constexpr bool kStatesAhead = Row::kState && std::is_same_v<Orbit, PlainOrbit<Isa>>;
  [[maybe_unused]] const double* states = nullptr;
  if constexpr (kStatesAhead) states = PointStates<Isa, Row>(f, xs, ys, n);
  auto load = [&](int l, long long s) {
    it[l] = 0.0;
    stepOf[l] = 0;
    if (lanes.Take(l, n, s)) {
      const auto c = orbit.Point(xs[point[l]], ys[point[l]]);
      zs.Put(l, Row::Start(f, c));
      cs.Put(l, Row::StepPoint(f, c));
      if constexpr (kStatesAhead)
        ss.Put(l, Complex{states[2 * point[l]], states[2 * point[l] + 1]});
      else
        ss.Put(l, Row::State(f, c));
    } else {
      zs.Clear(l), cs.Clear(l), ss.Clear(l);
    }
  };
  for (int l = 0; l < N; ++l) load(l, 0);
  if constexpr (Row::kRandom) drawStep = drawSteps();
  long long limit = lanes.Limit(last);
  long long check = kStopCheckSteps - 1;  // the next step that looks at a stop request
  C z = zs.Load(), c = cs.Load();
  [[maybe_unused]] C state = ss.Load();
  L i = L::Load(it);
  for (long long s = 0; on != 0; ++s) {
    Value v;
    C w;
    int escaped;
    if constexpr (kOwnTest) {
      w = StepRow<Row>(step, kNoTestValue, z, c, i, state, draw, v);
      escaped = escapeTest(w, i).Bits() & on;
    } else {
      w = StepRow<Row>(step, value, z, c, i, state, draw, v);
      escaped = Escapes<K>(Orbit::Plain(v), b).Bits() & on;
    }
    // The lanes whose orbit became NaN in both parts, where the row keeps it so for good
    // without escaping, and those whose step gave back their z (the same bits: no zero part,
    // whose sign == cannot see) where the row stays there: their last step's answer is known.
    int lost = 0;
    if constexpr (std::is_same_v<Orbit, PlainOrbit<Isa>>) {
      if constexpr (kNaNStays<Row>)
        lost = ((w.re != w.re) && (w.im != w.im)).Bits() & on & ~escaped;
      if constexpr (kFixedPointStays<Row>)
        lost |= ((w.re == z.re) && (w.im == z.im) && (z.re != 0.0) && (z.im != 0.0)).Bits() &
                on & ~escaped;
    }
    if ((escaped | lost) == 0 && s != limit && s != check) {
      z = w;
      i = i + 1.0;
      if constexpr (Row::kRandom) drawAt = Isa::AddI(drawAt, drawStep);
      continue;
    }
    if (s == check) {
      check += kStopCheckSteps;
      if (f.StopRequested()) return;
    }
    ns.Store(w);
    Orbit::Plain(v).Store(vv);
    zs.Store(z);
    i.Store(it);
    if constexpr (Row::kState) ss.Store(state);
    if constexpr (Row::kRandom) Isa::StoreI(stepOf, drawAt);
    for (int l = 0; l < N; ++l) {
      if (point[l] < 0) continue;
      const int k = static_cast<int>(s - start[l]);
      if ((escaped >> l) & 1) {
        const int index = static_cast<int>(k * f.colourScale);
        if constexpr (kKeep == LaneKeep::kIndex) {
          out[point[l]] = index;
        } else {
          EscapeRecord r;
          if (index >= 0 && index < f.iterations) {
            r.count = index;
            if constexpr (kReportsFraction<Row>) {
              const double previous = zs.Re(l) * zs.Re(l) + zs.Im(l) * zs.Im(l);
              r.fraction = static_cast<float>(
                  ContinuousEscapeValue(index, vv[l], previous, bailout) - index);
            }
            orbit.Keep(r, ns, l);
          }
          out[point[l]] = r;
        }
      } else if (k == last || ((lost >> l) & 1)) {
        if constexpr (kKeep == LaneKeep::kIndex)
          out[point[l]] = never;
        else
          out[point[l]] = EscapeRecord();
      } else {
        zs.Copy(l, ns);
        it[l] = it[l] + 1.0;
        stepOf[l] += draws;
        continue;
      }
      load(l, s + 1);
    }
    limit = lanes.Limit(last);
    z = zs.Load();
    c = cs.Load();
    if constexpr (Row::kState) state = ss.Load();
    if constexpr (Row::kRandom) {
      drawAt = Isa::LoadI(stepOf);
      drawStep = drawSteps();
    }
    i = L::Load(it);
  }
}

// The row's loop over n plain points (see RunOrbitLanes).
template <class Isa, class Row, LaneKeep kKeep, class Out>
void RunRowLanes(const Fractal& f, const double* xs, const double* ys, int n, Out* out) {
  RunOrbitLanes<Isa, Row, kKeep>(f, xs, ys, n, PlainOrbit<Isa>{}, out);
}

// The draws of one step of a random row in lanes, lane l at step steps[l]: draw(d) the d-th
// draw of each lane's step. Nothing for the other rows.
template <class Isa, class Row>
auto DrawsOfSteps(const Fractal& f, const int* steps) {
  using L = simd::Lanes<Isa>;
  constexpr int N = Isa::kLanes;
  const int draws = Row::Draws(f);
  const double* table = nullptr;
  if constexpr (Row::kRandom) {
    int most = 0;
    for (int l = 0; l < N; ++l) most = std::max(most, steps[l]);
    table = DrawTable(f.randomSeed, static_cast<long long>(most + 1) * draws);
  }
  return [=](int d) {
    alignas(64) double u[N];
    for (int l = 0; l < N; ++l) u[l] = table[static_cast<size_t>(steps[l]) * draws + d];
    return L::Load(u);
  };
}

// One step of the row in lanes, for n orbits (n a multiple of the lane count).
template <class Isa, class Row>
void StepRowLanes(const Fractal& f, int n, const double* zr, const double* zi, const double* cr,
                  const double* ci, const int* is, double* nr, double* ni, double* v) {
  using L = simd::Lanes<Isa>;
  using C = LaneComplex<Isa>;
  constexpr int N = Isa::kLanes;
  const auto step = Row::Step(f);
  const auto value = Row::Value(f);
  alignas(64) double t[6][N];
  for (int k = 0; k + N <= n; k += N) {
    for (int l = 0; l < N; ++l) {
      t[0][l] = zr[k + l], t[1][l] = zi[k + l], t[2][l] = cr[k + l], t[3][l] = ci[k + l];
      t[4][l] = is[k + l];
    }
    const L i = L::Load(t[4]);
    const C z{L::Load(t[0]), L::Load(t[1])}, c{L::Load(t[2]), L::Load(t[3])};
    [[maybe_unused]] auto draw = DrawsOfSteps<Isa, Row>(f, is + k);
    C state = Row::State(f, c);
    L val;
    const C w = StepRow<Row>(step, value, z, Row::StepPoint(f, c), i, state, draw, val);
    val.Store(t[5]);
    w.re.Store(t[0]);
    w.im.Store(t[1]);
    for (int l = 0; l < N; ++l) nr[k + l] = t[0][l], ni[k + l] = t[1][l], v[k + l] = t[5][l];
  }
}

// One instruction set's loops of the row numbered `number` in the list: the index loop and
// the record loop, or nulls.
template <class Isa, class... Rows>
LaneRowFns FindLaneFns(int number, RowList<Rows...>) {
  LaneRowFns found;
  ((number == Rows::kNumber
        ? (found = LaneRowFns{&RunRowLanes<Isa, Rows, LaneKeep::kIndex, int>,
                           &RunRowLanes<Isa, Rows, LaneKeep::kRecord, EscapeRecord>,
                              &StepRowLanes<Isa, Rows>},
           true)
        : false) ||
   ...);
  return found;
}

}  // namespace
