// The formula rows' steps over dual numbers of vector lanes, Dual<2, Lanes<Isa>>: each lane
// performs exactly the operations of the scalar step over PixelDual (engine/formula_rows.h),
// values and derivative parts alike, in the same order, so each lane gives the bits of the
// scalar dual loop of engine/formula_duals.cpp; and the lane loop of the distance records,
// a lane whose point ends taking the next point.
//
// Included only by the files built for one instruction set each, after simd/avx2.h or
// simd/avx512.h.
#pragma once

#include <type_traits>

#include "engine/escape_records.h"
#include "engine/formula1_kernel.h"
#include "engine/formula_duals.h"
#include "engine/formula_lanes.h"
#include "engine/formula_rows.h"
#include "engine/fractal.h"
#include "numbers/dual.h"
#include "simd/lanes.h"

// A lanes constant mixed with a dual of lanes. These live beside Lanes so that the rows'
// generic steps find them by argument-dependent lookup (the rows are written before this
// file); each is a template of the instruction set, so no two builds share one. The functions
// over duals are engine/formula_rows.h's, written once for doubles and lanes.
namespace simd {

template <class Isa>
using LaneDual = Dual<2, Lanes<Isa>>;

// A lanes constant (a draw, the step number) mixed with a dual, as a double mixes with one in
// numbers/dual.h: the same operation on the value, the parts as there.
template <class Isa>
LaneDual<Isa> operator+(Lanes<Isa> c, const LaneDual<Isa>& a) {
  return {c + a.v, a.d};
}
template <class Isa>
LaneDual<Isa> operator+(const LaneDual<Isa>& a, Lanes<Isa> c) {
  return {a.v + c, a.d};
}
template <class Isa>
LaneDual<Isa> operator-(const LaneDual<Isa>& a, Lanes<Isa> c) {
  return {a.v - c, a.d};
}
template <class Isa>
LaneDual<Isa> operator-(Lanes<Isa> c, const LaneDual<Isa>& a) {
  return {c - a.v, {-a.d[0], -a.d[1]}};
}
template <class Isa>
LaneDual<Isa> operator*(Lanes<Isa> c, const LaneDual<Isa>& a) {
  return {c * a.v, {c * a.d[0], c * a.d[1]}};
}
template <class Isa>
LaneDual<Isa> operator*(const LaneDual<Isa>& a, Lanes<Isa> c) {
  return {a.v * c, {a.d[0] * c, a.d[1] * c}};
}
template <class Isa>
LaneDual<Isa> operator/(const LaneDual<Isa>& a, Lanes<Isa> c) {
  return {a.v / c, {a.d[0] / c, a.d[1] / c}};
}

}  // namespace simd

namespace {

// DualComplex (engine/formula_rows.h) over dual lanes: the same template, so every
// operation is the same as its.
template <class Isa>
using LaneDualComplex = DualComplexOf<simd::Lanes<Isa>>;

// A complex dual of lanes kept lane by lane: its six parts (value, by the column, by the row
// of the real part, then of the imaginary part) in arrays of one double a lane.
template <class Isa>
struct DualSlots : PartSlots<6, Isa::kLanes> {
  using C = LaneDualComplex<Isa>;
  using L = simd::Lanes<Isa>;
  using PartSlots<6, Isa::kLanes>::p;

  void Put(int l, const DualComplex& z) {
    p[0][l] = z.re.v, p[1][l] = z.re.d[0], p[2][l] = z.re.d[1];
    p[3][l] = z.im.v, p[4][l] = z.im.d[0], p[5][l] = z.im.d[1];
  }
  void Store(const C& z) {
    z.re.v.Store(p[0]), z.re.d[0].Store(p[1]), z.re.d[1].Store(p[2]);
    z.im.v.Store(p[3]), z.im.d[0].Store(p[4]), z.im.d[1].Store(p[5]);
  }
  C Load() const {
    return C{{L::Load(p[0]), {L::Load(p[1]), L::Load(p[2])}},
             {L::Load(p[3]), {L::Load(p[4]), L::Load(p[5])}}};
  }
  double Re(int l) const { return p[0][l]; }
  double Im(int l) const { return p[3][l]; }
};

// The dual orbit of the lane loop: c as a function of the pixel, as DualRecord makes it (d the
// plane's step of one column and one row), and the distance kept in the escape record.
template <class Isa>
struct DualOrbit {
  using Slots = DualSlots<Isa>;
  using Value = simd::LaneDual<Isa>;
  formula1_kernel::Steps d;

  static simd::Lanes<Isa> Plain(const Value& v) { return v.v; }
  DualComplex Point(double x, double y) const {
    return {PixelDual{x, {d.colX, d.rowX}}, PixelDual{y, {d.colY, d.rowY}}};
  }
  void Keep(EscapeRecord& r, const Slots& ns, int l) const {
    KeepDistance(r, ns.p[0][l], ns.p[3][l], ns.p[1][l], ns.p[4][l], ns.p[2][l], ns.p[5][l]);
  }
};

// The row's distance records of n points (xs[k], ys[k]), d the plane's step of one column and
// one row: exactly DualRecord's of engine/formula_duals.cpp for each, in the lane loop of
// engine/formula_lanes.h (RunOrbitLanes). Everything it calls is inlined (flatten): the
// compiler's limits on a large file's growth otherwise leave the small helpers of the duals
// as calls, which cost up to a quarter of the time.
template <class Isa, class Row>
[[gnu::flatten]] void RunDualRowLanes(const Fractal& f, const double* xs, const double* ys, int n,
                                      const formula1_kernel::Steps& d, EscapeRecord* out) {
  RunOrbitLanes<Isa, Row, LaneKeep::kRecord>(f, xs, ys, n, DualOrbit<Isa>{d}, out);
}

// One step of the row over dual lanes for n orbits (DualStepFn; n a multiple of the lanes).
template <class Isa, class Row>
void StepDualRowLanes(const Fractal& f, int n, const double* const* z, const double* const* c,
                      const int* is, double* const* next, double* v) {
  using L = simd::Lanes<Isa>;
  using C = LaneDualComplex<Isa>;
  constexpr int N = Isa::kLanes;
  const auto step = Row::Step(f);
  const auto value = Row::Value(f);
  DualSlots<Isa> zs, cs, ns;
  alignas(64) double t[N], vv[N];
  for (int k = 0; k + N <= n; k += N) {
    for (int l = 0; l < N; ++l) {
      for (int p = 0; p < 6; ++p) zs.p[p][l] = z[p][k + l], cs.p[p][l] = c[p][k + l];
      t[l] = is[k + l];
    }
    const L i = L::Load(t);
    const C zl = zs.Load(), cl = cs.Load();
    [[maybe_unused]] auto draw = DrawsOfSteps<Isa, Row>(f, is + k);
    C state = Row::State(f, cl);
    simd::LaneDual<Isa> val;
    const C w = StepRow<Row>(step, value, zl, Row::StepPoint(f, cl), i, state, draw, val);
    ns.Store(w);
    val.v.Store(vv);
    for (int l = 0; l < N; ++l) {
      for (int p = 0; p < 6; ++p) next[p][k + l] = ns.p[p][l];
      v[k + l] = vv[l];
    }
  }
}

// One instruction set's loops of the row numbered `number`, nulls for a row without a
// distance.
template <class Isa, class... Rows>
DualLaneFns FindDualLaneFns(int number, RowList<Rows...>) {
  DualLaneFns found;
  (void)((number == Rows::kNumber
        ? (Rows::kDistance
               ? (found = DualLaneFns{&RunDualRowLanes<Isa, Rows>, &StepDualRowLanes<Isa, Rows>})
               : found,
           true)
        : false) ||
   ...);
  return found;
}

}  // namespace
