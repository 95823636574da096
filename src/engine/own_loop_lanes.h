// The formulas with loops of their own in engine/formulas.cpp, in vector lanes: each lane
// performs its scalar loop's operations in the same order, so that every point gets the
// scalar loop's colour index and escape record.
//
// Those whose loop is the common frame's all the same are rows (engine/formula_rows.h) for
// the lane loop of engine/formula_lanes.h:
//   136  the plain loop that formula's bounds shortcut stands for (the shortcut answers
//        with the index the full steps give, and reports no test values)
//   400, 401  the coupled orbits: the Julia orbit w is the row's state
//   403, 404  the folds and inversions
// Their scalar loops report no test values (no continuous escape value): their rows' test
// values are therefore not the common SumSq, which the lane loop would report.
//
// The others run in a lane loop of their own below: 21 (coloured by an orbit sum), 118
// (Newton's method, the test before the step), 120 (draws in the test value), 131 (a step
// that reads the fractal's text) and 138 (the hybrid, the test before the step).
//
// Included only by the files built for one instruction set each, after simd/avx2.h or
// simd/avx512.h, after engine/formula_lanes.h.
#pragma once

#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/escape_records.h"
#include "engine/formula_lanes.h"
#include "engine/formula_rows.h"
#include "engine/fractal.h"
#include "engine/row_lanes.h"
#include "engine/wave_bounds.h"

namespace {

// |z|^2 as the own loops write it, reported to nobody.
constexpr auto Norm = [](auto z, auto) { return z.re * z.re + z.im * z.im; };

struct OwnRow136 : FromZero<136, Test::B> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto X = x - M1 * Cos(y - Cos(M3 * y)) + c.re;
      const auto Y = y - M2 * Sin(X - Sin(M4 * X)) + c.im;
      return {X, Y};
    };
  }
};

// 400: z over w, 401: w over z.
template <int kN, bool kZOverW>
struct CoupledRow : FromZero<kN, Test::A> {
  static constexpr bool kState = true;
  template <class C>
  static C State(const Fractal&, C c) { return c; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto c, auto, auto& w) -> decltype(z) {
      const decltype(z) W{w.re * w.re - w.im * w.im - 0.7 + M3, w.im * w.re * M4 + 0.27015 + M3};
      const auto x = z.re, y = z.im;
      const auto mx = c.re + M1 * (x * x) - M1 * (y * y);
      const auto my = c.im + M2 * x * y;
      w = W;
      if constexpr (kZOverW)
        return {mx / W.re, my / W.im};
      else
        return {W.re / mx, W.im / my};
    };
  }
  static auto Value(const Fractal&) { return Norm; }
};
struct OwnRow400 : CoupledRow<400, true> {};
struct OwnRow401 : CoupledRow<401, false> {};

// Box fold of one component at ±limit onto ±value.
template <class T>
T FoldBox(T t, double limit, double value) {
  return Select(t > limit, value - t, Select(t < -limit, -value - t, t));
}

struct OwnRow403 : RowOf<403, Test::C> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    const double inner = M1 * M1 / (M2 * M2);
    return [=](auto z, auto c, auto) -> decltype(z) {
      using C = decltype(z);
      using T = decltype(z.re);
      z = C{FoldBox(z.re, M4, M3), FoldBox(z.im, M4, M3)};
      const T r = Sqrt(z.re * z.re + z.im * z.im);
      z = Select(r < M2, z * T(inner), Select(r < M1, z * (M1 * M1 / (r * r)), z));
      return z * T(M3) + c;
    };
  }
  static auto Value(const Fractal&) { return Norm; }
};

struct OwnRow404 : RowOf<404, Test::C> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto c, auto) -> decltype(z) {
      using C = decltype(z);
      using T = decltype(z.re);
      z = C{FoldBox(z.re, M2, M3), FoldBox(z.im, M4, M3)};
      const T r = Sqrt(z.re * z.re + z.im * z.im);
      z = z * (M1 * M1 / (r * r));
      return z * T(M3) + c;
    };
  }
  static auto Value(const Fractal&) { return Norm; }
};

using OwnLoopRows = RowList<OwnRow136, OwnRow400, OwnRow401, OwnRow403, OwnRow404>;

// 136's records: the lane loop reports the test values of every escape, the scalar loop only
// where its bounds shortcut is off (then it takes the common frame's loop, which reports;
// the lanes never run with an image injected, the shortcut's other condition).
template <class Isa>
void Records136(const Fractal& f, const double* xs, const double* ys, int n, EscapeRecord* out) {
  RunRowLanes<Isa, OwnRow136, LaneKeep::kRecord, EscapeRecord>(f, xs, ys, n, out);
  for (int k = 0; k < n; ++k)
    if (WaveBoundsInRange(f, xs[k], ys[k])) out[k].fraction = 0.0f;
}

// ---- Loops that are not the common frame ------------------------------------------------
//
// A loop of its own over lanes: its state is kVars doubles a point (Start sets them from the
// point), Step performs one pass of the scalar loop's body for every lane (the state changed
// in place) and gives the lanes whose loop ends in this pass, and Index the colour index of
// such a lane from its step number and state. A point that has not ended after the last
// step gets colourCount - 1. None of these loops reports test values. A loop with Applies
// may decline a fractal: its points then take the scalar formula one by one.

template <class Isa, class Loop, class Out>
void RunOwnLoopLanes(const Fractal& f, const double* xs, const double* ys, int n, Out* out) {
  using L = simd::Lanes<Isa>;
  constexpr int N = Isa::kLanes;
  constexpr int K = Loop::kVars;
  const Loop loop(f);
  const int last = f.iterations - 1;
  const int never = f.colourCount - 1;
  alignas(64) double vars[K][N], cr[N], ci[N], it[N];
  LanePoints<N> lanes;
  int* const point = lanes.point;
  const long long* const start = lanes.start;
  auto finish = [&](int l, int index) { KeepIndex(out[point[l]], index, f.iterations); };
  auto load = [&](int l, long long s) {
    double v[K] = {};
    if (lanes.Take(l, n, s)) {
      cr[l] = xs[point[l]], ci[l] = ys[point[l]], it[l] = 0.0;
      loop.Start(cr[l], ci[l], v);
    } else {
      cr[l] = ci[l] = it[l] = 0.0;
    }
    for (int k = 0; k < K; ++k) vars[k][l] = v[k];
  };
  if constexpr (requires { Loop::Applies(f); }) {
    if (!Loop::Applies(f)) {  // the scalar loop, point by point
      for (int k = 0; k < n; ++k) {
        point[0] = k;
        finish(0, f.formula(f, xs[k], ys[k]));
      }
      return;
    }
  }
  for (int l = 0; l < N; ++l) load(l, 0);
  long long limit = lanes.Limit(last);
  long long check = kStopCheckSteps - 1;  // the next step that looks at a stop request
  L v[K];
  for (int k = 0; k < K; ++k) v[k] = L::Load(vars[k]);
  L cx = L::Load(cr), cy = L::Load(ci), i = L::Load(it);
  for (long long s = 0; lanes.on != 0; ++s) {
    const int ended = loop.Step(v, cx, cy, i).Bits() & lanes.on;
    if (ended == 0 && s != limit && s != check) {
      i = i + 1.0;
      continue;
    }
    if (s == check) {
      check += kStopCheckSteps;
      if (f.StopRequested()) return;  // the points in the lanes are given up
    }
    for (int k = 0; k < K; ++k) v[k].Store(vars[k]);
    i.Store(it);
    for (int l = 0; l < N; ++l) {
      if (point[l] < 0) continue;
      const int step = static_cast<int>(s - start[l]);
      if ((ended >> l) & 1) {
        double laneVars[K];
        for (int k = 0; k < K; ++k) laneVars[k] = vars[k][l];
        finish(l, loop.Index(f, step, laneVars));
      } else if (step == last) {
        finish(l, never);
      } else {
        it[l] = it[l] + 1.0;
        continue;
      }
      load(l, s + 1);
    }
    limit = lanes.Limit(last);
    for (int k = 0; k < K; ++k) v[k] = L::Load(vars[k]);
    cx = L::Load(cr), cy = L::Load(ci), i = L::Load(it);
  }
}

inline int StepIndex(const Fractal& f, int i) { return static_cast<int>(i * f.colourScale); }

// 138 (and its old number 999): a Mandelbrot step while the norm left by the previous step
// is below M4, an inversion step after; the test comes before the step.
template <class Isa>
struct Hybrid138 {
  using L = simd::Lanes<Isa>;
  static constexpr int kVars = 3;  // z, and the norm h left by the previous step
  double m1, m2, m3, m4, b;
  explicit Hybrid138(const Fractal& f)
      : m1(f.modifier1), m2(f.modifier2), m3(f.modifier3), m4(f.modifier4), b(f.bailout) {}
  void Start(double, double, double* v) const { v[0] = m1, v[1] = m2, v[2] = 0.0; }
  auto Step(L* v, L cx, L cy, L) const {
    const L x = v[0], y = v[1], h = v[2];
    const auto ended = !(h < b);
    const auto small = h < m4;
    const L X = Select(small, x * x + cx - y * y, Abs(x) / h - m3);
    const L Y = Select(small, 2.0 * x * y + cy, Abs(y) / h - m3);
    v[0] = X, v[1] = Y, v[2] = X * X + Y * Y;
    return ended;
  }
  static int Index(const Fractal& f, int i, const double*) { return StepIndex(f, i); }
};

// 21: coloured by an orbit sum, the index its remainder.
template <class Isa>
struct OrbitSum21 {
  using L = simd::Lanes<Isa>;
  static constexpr int kVars = 4;  // z, the sum, the previous step's h
  double m1, m2, m3, m4, b;
  explicit OrbitSum21(const Fractal& f)
      : m1(f.modifier1), m2(f.modifier2), m3(f.modifier3), m4(f.modifier4), b(f.bailout) {}
  void Start(double cx, double cy, double* v) const { v[0] = cx, v[1] = cy, v[2] = v[3] = 0.0; }
  auto Step(L* v, L, L, L) const {
    L a = Abs(v[0]), c = Abs(v[1]);
    a = Select(a > 1.0, m4 - a, a);
    c = Select(c > 1.0, m4 - c, c);
    const L h = a * a + c * c;
    const L X = a / h + m1;
    const L Y = c / h + m2;
    v[2] = v[2] + Exp(L(-1.0) / Abs(v[3] - h));
    v[3] = h;
    v[0] = X, v[1] = Y;
    return X * X + Y * Y < b;
  }
  int Index(const Fractal& f, int, const double* v) const {
    const int count = f.colourCount;
    if (count <= 0) return 0;
    const int r = TruncToInt(v[2] * m3) % count;
    return r < 0 ? r + count : r;
  }
};

// 118: Newton's method for z^3 = 1, ended on reaching a root (or NaN), the index the step
// it took; the last step's index where none was reached.
template <class Isa>
struct Newton118 {
  using L = simd::Lanes<Isa>;
  using C = LaneComplex<Isa>;
  static constexpr int kVars = 2;
  double m1, m2, last;
  Complex roots[3];
  explicit Newton118(const Fractal& f)
      : m1(f.modifier1), m2(f.modifier2), last(f.iterations - 1) {
    const double s = dmath::sin(2.0943951023933334);
    roots[0] = {1.0, 0.0}, roots[1] = {-0.5, s}, roots[2] = {-0.5, -s};
  }
  void Start(double cx, double cy, double* v) const { v[0] = cx, v[1] = cy; }
  auto Step(L* v, L, L, L i) const {
    const C z{v[0], v[1]};
    auto ended = i == last;
    for (const Complex& root : roots) {
      const L d = abs(z - C(root));
      ended = ended || d < m2 || d != d;
    }
    const C z2 = z * z;
    const C z3 = z2 * z;
    const C next = z - (z3 - L(1.0)) / (z2 * L(m1));
    v[0] = next.re, v[1] = next.im;
    return ended;
  }
  static int Index(const Fractal& f, int i, const double*) { return StepIndex(f, i); }
};

// 131: the fractal's text switches the constant shift on and off, one character a step
// (its character i mod length at step i; an even character shifts, an empty text always).
template <class Isa>
struct Text131 {
  using L = simd::Lanes<Isa>;
  static constexpr int kVars = 2;
  double m1, m2, b, length;
  std::vector<double> even;  // 1 where the character is even, 0 where odd
  explicit Text131(const Fractal& f)
      : m1(f.modifier1), m2(f.modifier2), b(f.bailout),
        length(static_cast<double>(f.record.customString1.size())) {
    for (const char ch : f.record.customString1)
      even.push_back(static_cast<unsigned char>(ch) % 2 == 0 ? 1.0 : 0.0);
  }
  void Start(double cx, double cy, double* v) const { v[0] = cx, v[1] = cy; }
  auto Step(L* v, L cx, L cy, L i) const {
    const L x = v[0], y = v[1];
    L X = x * x - y * y + cx;
    L Y = 2.0 * x * y + cy;
    typename L::Mask shift{Isa::MaskOf(true)};
    if (length > 0.0) {
      // i mod length, exactly (the quotient may round up to a whole number: one length back).
      const L n(length);
      L j = i - L::Of(Isa::Trunc(Isa::Div(i.v, n.v))) * n;
      j = Select(j < 0.0, j + n, j);
      shift = L::Of(Isa::Gather(even.data(), Isa::ToIndex(j.v))) != 0.0;
    }
    X = Select(shift, X + m1, X);
    Y = Select(shift, Y + m2, Y);
    v[0] = X, v[1] = Y;
    return !(X * X + Y * Y < b);
  }
  static int Index(const Fractal& f, int i, const double*) { return StepIndex(f, i); }
};

// 120: the randomness all in the test value, four draws a step after the step (draws 4i to
// 4i + 3 of the sequence at step i, the same for every point). The table of draws is kept
// to 32 MiB a thread: more iterations take the scalar loop, which draws as it goes.
template <class Isa>
struct TestDraws120 {
  using L = simd::Lanes<Isa>;
  static constexpr int kVars = 2;
  static bool Applies(const Fractal& f) { return f.iterations <= (1 << 20); }
  double m1, m2, m3, m4, b;
  const double* draws;
  explicit TestDraws120(const Fractal& f)
      : m1(f.modifier1), m2(f.modifier2), m3(f.modifier3), m4(f.modifier4), b(f.bailout),
        draws(DrawTable(f.randomSeed, 4LL * f.iterations)) {}
  void Start(double, double, double* v) const { v[0] = v[1] = 0.0; }
  auto Step(L* v, L cx, L cy, L i) const {
    const L x = v[0], y = v[1];
    const L X = m3 * (x * x - y * y) + cx;
    const L Y = m4 * x * y + cy;
    const auto at = Isa::ToIndex((i * 4.0).v);
    const L r1 = L::Of(Isa::Gather(draws, at)), r2 = L::Of(Isa::Gather(draws + 1, at));
    const L r3 = L::Of(Isa::Gather(draws + 2, at)), r4 = L::Of(Isa::Gather(draws + 3, at));
    const L a = r1 * (2.0 * m1) * X - m1;
    const L bb = r2 * (2.0 * m2) * Y - m2;
    const L d = r3 * (2.0 * m1) * Y - m1;
    const L e = r4 * (2.0 * m2) * X - m2;
    v[0] = X, v[1] = Y;
    return !(a / bb + d / e < b);
  }
  static int Index(const Fractal& f, int i, const double*) { return StepIndex(f, i); }
};

template <class Isa, template <class> class Loop>
LaneRowFns OwnLoopFns() {
  return {&RunOwnLoopLanes<Isa, Loop<Isa>, int>, &RunOwnLoopLanes<Isa, Loop<Isa>, EscapeRecord>,
          nullptr};
}

// The loops of the own-loop formula `number` that run in lanes (no step of their own: their
// rows are not the scalar formula's); nulls for the others.
template <class Isa>
LaneRowFns OwnLoopLaneFns(int number) {
  switch (number) {
    case 21: return OwnLoopFns<Isa, OrbitSum21>();
    case 118: return OwnLoopFns<Isa, Newton118>();
    case 120: return OwnLoopFns<Isa, TestDraws120>();
    case 131: return OwnLoopFns<Isa, Text131>();
    case 138: case 999: return OwnLoopFns<Isa, Hybrid138>();
    default: break;
  }
  LaneRowFns fns = FindLaneFns<Isa>(number, OwnLoopRows{});
  fns.step = nullptr;
  if (number == 136 && fns.index != nullptr) fns.record = &Records136<Isa>;
  return fns;
}

}  // namespace
