// The formula rows' lane loops for processors with AVX2 (this file is built with -mavx2 and
// only ever called after a run-time check of the processor).
#include "simd/avx2.h"
#include "engine/formula402_lanes.h"
#include "engine/formula_lanes.h"
#include "engine/own_loop_lanes.h"
#include "engine/row_lanes.h"

LaneRowFns LaneRowFnsAvx2(int number) {
  if (number == 402) return BulbMarchFns<simd::Avx2Float>();
  const LaneRowFns own = OwnLoopLaneFns<simd::Avx2>(number);
  if (own.index != nullptr) return own;
  return FindLaneFns<simd::Avx2>(number, LaneRows{});
}
