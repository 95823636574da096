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
struct DualSlots {
  static constexpr int N = Isa::kLanes;
  using C = LaneDualComplex<Isa>;
  using L = simd::Lanes<Isa>;
  alignas(64) double p[6][N];

  void Put(int l, const DualComplex& z) {
    p[0][l] = z.re.v, p[1][l] = z.re.d[0], p[2][l] = z.re.d[1];
    p[3][l] = z.im.v, p[4][l] = z.im.d[0], p[5][l] = z.im.d[1];
  }
  void Clear(int l) {
    for (auto& part : p) part[l] = 0.0;
  }
  void Copy(int l, const DualSlots& from) {
    for (int k = 0; k < 6; ++k) p[k][l] = from.p[k][l];
  }
  void Store(const C& z) {
    z.re.v.Store(p[0]), z.re.d[0].Store(p[1]), z.re.d[1].Store(p[2]);
    z.im.v.Store(p[3]), z.im.d[0].Store(p[4]), z.im.d[1].Store(p[5]);
  }
  C Load() const {
    return C{{L::Load(p[0]), {L::Load(p[1]), L::Load(p[2])}},
             {L::Load(p[3]), {L::Load(p[4]), L::Load(p[5])}}};
  }
};

// The row's distance records of n points (xs[k], ys[k]), d the plane's step of one column and
// one row: exactly DualRecord's of engine/formula_duals.cpp for each. It keeps the lane loop's
// order of engine/formula_lanes.h (RunRowLanes): the steps in lanes until a lane escapes,
// reaches its last step or a stop check is due, then those lanes are settled lane by lane
// and take the next points. A stop request gives up the points in the lanes. Everything it
// calls is inlined (flatten): the compiler's limits on a large file's growth otherwise leave
// the small helpers of the duals as calls, which cost up to a quarter of the time.
template <class Isa, class Row>
[[gnu::flatten]] void RunDualRowLanes(const Fractal& f, const double* xs, const double* ys, int n,
                     const formula1_kernel::Steps& d, EscapeRecord* out) {
  using L = simd::Lanes<Isa>;
  using C = LaneDualComplex<Isa>;
  constexpr int N = Isa::kLanes;
  constexpr Test K = Row::kTest;
  const auto step = Row::Step(f);
  const auto value = Row::Value(f);
  constexpr bool kReports =
      (K == Test::A || K == Test::B || K == Test::C) &&
      std::is_same_v<std::remove_cvref_t<decltype(value)>, std::remove_cvref_t<decltype(SumSq)>>;
  const double bailout = f.bailout;
  const L b(bailout);
  const int last = f.iterations - 1;

  DualSlots<Isa> zs, cs, ss, ns;
  alignas(64) double it[N], vv[N];
  int point[N];
  long long start[N];
  int next = 0, active = 0, on = 0;  // on: one bit for each lane that holds a point
  alignas(64) long long stepOf[N] = {};
  [[maybe_unused]] const int draws = Row::Draws(f);
  [[maybe_unused]] const double* table =
      Row::kRandom ? DrawTable(f.randomSeed, static_cast<long long>(f.iterations) * draws)
                   : nullptr;
  [[maybe_unused]] typename Isa::I drawAt = Isa::SetI(0), drawStep = Isa::SetI(0);
  auto drawSteps = [&] {
    alignas(64) long long a[N];
    for (int l = 0; l < N; ++l) a[l] = ((on >> l) & 1) ? draws : 0;
    return Isa::LoadI(a);
  };
  [[maybe_unused]] auto draw = [&](int k) { return L::Of(Isa::Gather(table + k, drawAt)); };
  auto load = [&](int l, long long s) {
    if (next < n) {
      // c as a function of the pixel, as DualRecord makes it; the start and state from it.
      const DualComplex c{PixelDual{xs[next], {d.colX, d.rowX}},
                          PixelDual{ys[next], {d.colY, d.rowY}}};
      zs.Put(l, Row::Start(f, c));
      cs.Put(l, c);
      ss.Put(l, Row::State(f, c));
      it[l] = 0.0;
      stepOf[l] = 0;
      point[l] = next++;
      start[l] = s;
      ++active;
      on |= 1 << l;
    } else {
      zs.Clear(l), cs.Clear(l), ss.Clear(l);
      it[l] = 0.0;
      stepOf[l] = 0;
      point[l] = -1;
      start[l] = kNoStep;
      on &= ~(1 << l);
    }
  };
  for (int l = 0; l < N; ++l) load(l, 0);
  if constexpr (Row::kRandom) drawStep = drawSteps();
  auto limitStep = [&] {
    long long limit = kNoStep;
    for (int l = 0; l < N; ++l)
      if (point[l] >= 0 && start[l] + last < limit) limit = start[l] + last;
    return limit;
  };
  long long limit = limitStep();
  long long check = kStopCheckSteps - 1;
  C z = zs.Load(), c = cs.Load();
  [[maybe_unused]] C state = ss.Load();
  L i = L::Load(it);
  auto advance = [&](simd::LaneDual<Isa>& v) {
    if constexpr (Row::kRandom) {
      const C w = step(z, c, i, draw);
      v = value(w, i);
      return w;
    } else if constexpr (Row::kState) {
      const C w = step(z, c, i, state);
      if constexpr (Row::kValueOfState)
        v = state.re;
      else
        v = value(w, i);
      return w;
    } else {
      const C w = step(z, c, i);
      v = value(w, i);
      return w;
    }
  };
  for (long long s = 0; active > 0; ++s) {
    simd::LaneDual<Isa> v;
    const C w = advance(v);
    const int escaped = Escapes<K>(v.v, b).Bits() & on;
    if (escaped == 0 && s != limit && s != check) {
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
    v.v.Store(vv);
    zs.Store(z);
    i.Store(it);
    if constexpr (Row::kState) ss.Store(state);
    if constexpr (Row::kRandom) Isa::StoreI(stepOf, drawAt);
    for (int l = 0; l < N; ++l) {
      if (point[l] < 0) continue;
      const int k = static_cast<int>(s - start[l]);
      if ((escaped >> l) & 1) {
        const int index = static_cast<int>(k * f.colourScale);
        EscapeRecord r;
        if (index >= 0 && index < f.iterations) {
          r.count = index;
          if constexpr (kReports) {
            const double previous = zs.p[0][l] * zs.p[0][l] + zs.p[3][l] * zs.p[3][l];
            r.fraction = static_cast<float>(
                ContinuousEscapeValue(index, vv[l], previous, bailout) - index);
          }
          KeepDistance(r, ns.p[0][l], ns.p[3][l], ns.p[1][l], ns.p[4][l], ns.p[2][l],
                       ns.p[5][l]);
        }
        out[point[l]] = r;
      } else if (k == last) {
        out[point[l]] = EscapeRecord();
      } else {
        zs.Copy(l, ns);
        it[l] = it[l] + 1.0;
        stepOf[l] += draws;
        continue;
      }
      --active;
      load(l, s + 1);
    }
    limit = limitStep();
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
    C w;
    simd::LaneDual<Isa> val;
    if constexpr (Row::kRandom) {
      const int draws = Row::Draws(f);
      int most = 0;
      for (int l = 0; l < N; ++l) most = std::max(most, is[k + l]);
      const double* table = DrawTable(f.randomSeed, static_cast<long long>(most + 1) * draws);
      auto draw = [&](int d) {
        alignas(64) double u[N];
        for (int l = 0; l < N; ++l) u[l] = table[static_cast<size_t>(is[k + l]) * draws + d];
        return L::Load(u);
      };
      w = step(zl, cl, i, draw);
      val = value(w, i);
    } else if constexpr (Row::kState) {
      C state = Row::State(f, cl);
      w = step(zl, cl, i, state);
      if constexpr (Row::kValueOfState)
        val = state.re;
      else
        val = value(w, i);
    } else {
      w = step(zl, cl, i);
      val = value(w, i);
    }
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
  ((number == Rows::kNumber
        ? (Rows::kDistance
               ? (found = DualLaneFns{&RunDualRowLanes<Isa, Rows>, &StepDualRowLanes<Isa, Rows>})
               : found,
           true)
        : false) ||
   ...);
  return found;
}

}  // namespace
