/*
 * Builds a table once, on first use, that pairs each formula with its AVX-512 or AVX2 lane loops,
 * whichever level simd::Best reports. Fractals are then looked up in it by formula. With no vector
 * level the table stays empty.
 */
#include "engine/row_lanes.h"

#include <vector>

#include "engine/overlay_step.h"
#include "simd/dispatch.h"

namespace {
struct Entry {
  FormulaFn formula;
  LaneRowFns fns;
};

const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = [] {
    std::vector<Entry> entries;
    const simd::Level level = simd::Best();
    if (level == simd::Level::kNone) return entries;
    for (int number : FormulaNumbers()) {
      const LaneRowFns fns =
          level == simd::Level::kAvx512 ? LaneRowFnsAvx512(number) : LaneRowFnsAvx2(number);
      // A formula with no index loop stays scalar and is left out of the table.
      if (fns.index != nullptr) entries.push_back({FormulaByNumber(number), fns});
    }
    return entries;
  }();
  return table;
}
}  // namespace

LaneRowFns LaneRowsFor(const Fractal& f) {
  if (f.iterations < 1 || overlay_detail::Active(f)) return {};
  for (const Entry& e : Table())
    if (e.formula == f.formula) return e.fns;
  return {};
}
