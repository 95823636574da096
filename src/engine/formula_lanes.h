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
    const T ep = Exp(z.im);
    const T em = Exp(-z.im);
    const T ch = (ep + em) / 2.0;
    const T sh = (ep - em) / 2.0;
    return {Sin(z.re) * ch, Cos(z.re) * sh};
  }
  friend LaneComplex cos(LaneComplex z) {
    const T ep = Exp(z.im);
    const T em = Exp(-z.im);
    const T ch = (ep + em) / 2.0;
    const T sh = (ep - em) / 2.0;
    return {Cos(z.re) * ch, -Sin(z.re) * sh};
  }
  friend LaneComplex tan(LaneComplex z) { return sin(z) / cos(z); }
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

// The row's loop over n points: exactly the scalar Iterate's index (or record) for each. A
// stop request gives up the points in the lanes (their values are never shown).
template <class Isa, class Row, LaneKeep kKeep, class Out>
void RunRowLanes(const Fractal& f, const double* xs, const double* ys, int n, Out* out) {
  using L = simd::Lanes<Isa>;
  using C = LaneComplex<Isa>;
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
  const int never = f.colourCount - 1;

  alignas(64) double zr[N], zi[N], cr[N], ci[N], it[N], sr[N], si[N];
  alignas(64) double nr[N], ni[N], vv[N];
  int point[N];
  long long start[N];
  int next = 0, active = 0, on = 0;  // on: one bit for each lane that holds a point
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
  auto load = [&](int l, long long s) {
    if (next < n) {
      const Complex c{xs[next], ys[next]};
      const Complex z = Row::Start(f, c), state = Row::State(f, c);
      zr[l] = z.re, zi[l] = z.im, cr[l] = c.re, ci[l] = c.im, it[l] = 0.0;
      sr[l] = state.re, si[l] = state.im;
      stepOf[l] = 0;
      point[l] = next++;
      start[l] = s;
      ++active;
      on |= 1 << l;
    } else {
      zr[l] = zi[l] = cr[l] = ci[l] = it[l] = sr[l] = si[l] = 0.0;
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
  long long check = kStopCheckSteps - 1;  // the next step that looks at a stop request
  C z{L::Load(zr), L::Load(zi)}, c{L::Load(cr), L::Load(ci)};
  [[maybe_unused]] C state{L::Load(sr), L::Load(si)};
  L i = L::Load(it);
  // The step, with the row's state when it has one (changed in place), and its test value.
  auto advance = [&](L& v) {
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
    L v;
    const C w = advance(v);
    const int escaped = Escapes<K>(v, b).Bits() & on;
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
    w.re.Store(nr);
    w.im.Store(ni);
    v.Store(vv);
    z.re.Store(zr);
    z.im.Store(zi);
    i.Store(it);
    if constexpr (Row::kState) {
      state.re.Store(sr);
      state.im.Store(si);
    }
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
            if constexpr (kReports) {
              const double previous = zr[l] * zr[l] + zi[l] * zi[l];
              r.fraction = static_cast<float>(
                  ContinuousEscapeValue(index, vv[l], previous, bailout) - index);
            }
          }
          out[point[l]] = r;
        }
      } else if (k == last) {
        if constexpr (kKeep == LaneKeep::kIndex)
          out[point[l]] = never;
        else
          out[point[l]] = EscapeRecord();
      } else {
        zr[l] = nr[l];
        zi[l] = ni[l];
        it[l] = it[l] + 1.0;
        stepOf[l] += draws;
        continue;
      }
      --active;
      load(l, s + 1);
    }
    limit = limitStep();
    z = C{L::Load(zr), L::Load(zi)};
    c = C{L::Load(cr), L::Load(ci)};
    if constexpr (Row::kState) state = C{L::Load(sr), L::Load(si)};
    if constexpr (Row::kRandom) {
      drawAt = Isa::LoadI(stepOf);
      drawStep = drawSteps();
    }
    i = L::Load(it);
  }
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
    C w;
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
      w = step(z, c, i, draw);
      value(w, i).Store(t[5]);
    } else if constexpr (Row::kState) {
      C state = Row::State(f, c);
      w = step(z, c, i, state);
      (Row::kValueOfState ? state.re : value(w, i)).Store(t[5]);
    } else {
      w = step(z, c, i);
      value(w, i).Store(t[5]);
    }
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
