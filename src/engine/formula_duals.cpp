#include "engine/formula_duals.h"

#include <type_traits>
#include <vector>

#include "engine/formula_rows.h"
#include "engine/fractal.h"
#include "engine/overlay_step.h"
#include "engine/row_lanes.h"
#include "numbers/formula_random.h"
#include "simd/dispatch.h"

// Which formulas carry the distance estimate:
//   | formulas                                   | distance and slope                       |
//   |--------------------------------------------|------------------------------------------|
//   | 1                                          | its own loop (escape_records.cpp, and    |
//   |                                            | the deep loops)                          |
//   | every row of formula_rows.h tested A, B or | from the step over duals (below): 2-3,   |
//   | C, random rows included (their draws are   | 5-8, 10-11, 13-19, 23-25, 100-113, 115,  |
//   | the same for every point)                  | 116, 119, 121-125, 127-129, 132-135,     |
//   |                                            | 137, 200-202, 204, 205, 300              |
//   | rows whose escape is the test value        | none: 9, 12, 20, 22, 130 (tests D, E);   |
//   | falling below the bailout, or whose test   | 4, 114, 117, 203 (x^2 / y^2); 126        |
//   | value does not grow with |z|               | (|tan |z|^2|): |z| ln|z| means nothing   |
//   | formulas with their own loops              | none: 21, 118, 120, 131, 136, 138,       |
//   |                                            | 400-404 (no step written once)           |
//   | an injected image                          | none (the image moves z by a table)      |
//   | any formula but 1 below double's precision | none (no other deep loop carries the     |
//   |                                            | derivative, deep/formulas.cpp)           |

// Every row with a distance also runs over dual lanes (engine/formula_dual_lanes.h, the same
// records bit for bit), taken where the processor has AVX2 or AVX-512; the loop below serves
// processors without them and supersampled pixels.

namespace {

inline bool GiveUp(const Fractal& f, int i) {
  return (i & (kStopCheckSteps - 1)) == kStopCheckSteps - 1 && f.StopRequested();
}

// The row's common frame over duals: the same steps, tests and stop checks as RunRow of
// formulas.cpp, the count and continuous value as EvaluateRecordRow's sampling makes them.
template <class Row>
EscapeRecord DualRecord(const Fractal& f, double cx, double cy, const formula1_kernel::Steps& d) {
  using C = DualComplex;
  using T = PixelDual;
  constexpr Test K = Row::kTest;
  const auto step = Row::Step(f);
  const auto value = Row::Value(f);
  const double b = f.bailout;
  const int n = f.iterations;
  // c as a function of the pixel: its column moves it by (colX, colY), its row by (rowX, rowY).
  const C c{T{cx, {d.colX, d.rowX}}, T{cy, {d.colY, d.rowY}}};
  C z = Row::Start(f, c);
  [[maybe_unused]] C state = Row::State(f, c);
  const C p = Row::StepPoint(f, c);
  [[maybe_unused]] FormulaRandom rng(f.randomSeed);
  [[maybe_unused]] auto draw = [&](int) { return rng.Next(); };
  for (int i = 0; i < n; ++i) {
    if (GiveUp(f, i)) break;
    T v;
    const C next = StepRow<Row>(step, value, z, p, i, state, draw, v);
    if (Escapes<K>(v.v, b)) {
      EscapeRecord r;
      const int index = static_cast<int>(i * f.colourScale);
      if (index < 0 || index >= f.iterations) return r;
      r.count = index;
      if constexpr (kReportsFraction<Row>) {
        const double previous = z.re.v * z.re.v + z.im.v * z.im.v;
        r.fraction = static_cast<float>(ContinuousEscapeValue(index, v.v, previous, b) - index);
      }
      if constexpr (Row::kDistance)
        KeepDistance(r, next.re.v, next.im.v, next.re.d[0], next.im.d[0], next.re.d[1],
                     next.im.d[1]);
      return r;
    }
    z = next;
  }
  return EscapeRecord();
}

// One step of the row over duals for each of n orbits (DualStepFn).
template <class Row>
void DualStep(const Fractal& f, int n, const double* const* z, const double* const* c,
              const int* is, double* const* next, double* v) {
  const auto step = Row::Step(f);
  const auto value = Row::Value(f);
  for (int k = 0; k < n; ++k) {
    auto part = [&](const double* const* p, int o) {
      return PixelDual{p[o][k], {p[o + 1][k], p[o + 2][k]}};
    };
    const DualComplex zk{part(z, 0), part(z, 3)}, ck{part(c, 0), part(c, 3)};
    const int i = is[k];
    DualComplex state = Row::State(f, ck);
    FormulaRandom rng(f.randomSeed);  // the draws of step i
    if constexpr (Row::kRandom)
      for (long long j = 0; j < static_cast<long long>(i) * Row::Draws(f); ++j) rng.Next();
    auto draw = [&](int) { return rng.Next(); };
    PixelDual t;
    const DualComplex w =
        StepRow<Row>(step, value, zk, Row::StepPoint(f, ck), i, state, draw, t);
    next[0][k] = w.re.v, next[1][k] = w.re.d[0], next[2][k] = w.re.d[1];
    next[3][k] = w.im.v, next[4][k] = w.im.d[0], next[5][k] = w.im.d[1];
    v[k] = t.v;
  }
}

// What `of` gives for the row numbered `number` in the list (of<Row>()), null for a row
// without a distance or a number without a row.
template <class Fn, class Of, class... Rows>
Fn OfDistanceRow(int number, RowList<Rows...>, Of of) {
  Fn found = nullptr;
  (void)((number == Rows::kNumber
        ? (found = Rows::kDistance ? of.template operator()<Rows>() : nullptr, true)
        : false) ||
   ...);
  return found;
}

DualRecordFn FindDualRecord(int number) {
  return OfDistanceRow<DualRecordFn>(number, LaneRows{},
                                     []<class Row>() { return &DualRecord<Row>; });
}

struct Entry {
  FormulaFn formula;
  DualRecordFn record;
  DualLaneRecordFn lanes;  // the widest instruction set's, null without one
};

const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = [] {
    std::vector<Entry> entries;
    const simd::Level level = simd::Best();
    for (int number : FormulaNumbers()) {
      const DualRecordFn fn = FindDualRecord(number);
      if (fn == nullptr) continue;
      const DualLaneRecordFn lanes =
          level == simd::Level::kAvx512 ? DualLaneFnsAvx512(number).record
          : level == simd::Level::kAvx2 ? DualLaneFnsAvx2(number).record
                                        : nullptr;
      entries.push_back({FormulaByNumber(number), fn, lanes});
    }
    return entries;
  }();
  return table;
}

}  // namespace

DualRecordFn DualRecordFor(const Fractal& f) {
  if (f.iterations < 1 || overlay_detail::Active(f)) return nullptr;
  for (const Entry& e : Table())
    if (e.formula == f.formula) return e.record;
  return nullptr;
}

DualStepFn ScalarDualStep(int number) {
  return OfDistanceRow<DualStepFn>(number, LaneRows{}, []<class Row>() { return &DualStep<Row>; });
}

DualLaneRecordFn DualLaneRecordsFor(const Fractal& f) {
  if (f.iterations < 1 || overlay_detail::Active(f)) return nullptr;
  for (const Entry& e : Table())
    if (e.formula == f.formula) return e.lanes;
  return nullptr;
}
