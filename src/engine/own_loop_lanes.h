// The formulas with loops of their own in engine/formulas.cpp whose loop is the common
// frame's all the same: written here as rows (engine/formula_rows.h) for the lane loop of
// engine/formula_lanes.h only, each performing its scalar loop's operations in the same
// order, so that every point gets the scalar loop's colour index and escape record.
//
//   136  the plain loop that formula's bounds shortcut stands for (the shortcut answers
//        with the index the full steps give, and reports no test values)
//   400, 401  the coupled orbits: the Julia orbit w is the row's state
//   403, 404  the folds and inversions
//
// Their scalar loops report no test values (no continuous escape value): their rows' test
// values are therefore not the common SumSq, which the lane loop would report.
//
// Included only by the files built for one instruction set each, after simd/avx2.h or
// simd/avx512.h, after engine/formula_lanes.h.
#pragma once

#include <cmath>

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

// The loops of the own-loop formula `number` that run in lanes (no step of their own, their
// rows are not the scalar formula's); nulls for the others.
template <class Isa>
LaneRowFns OwnLoopLaneFns(int number) {
  LaneRowFns fns = FindLaneFns<Isa>(number, OwnLoopRows{});
  fns.step = nullptr;
  if (number == 136 && fns.index != nullptr) fns.record = &Records136<Isa>;
  return fns;
}

}  // namespace
