// The formula rows' lane loops for processors with AVX-512 (this file is built with -mavx512f
// and only ever called after a run-time check of the processor).
#include "simd/avx512.h"
#include "engine/formula402_lanes.h"
#include "engine/formula_lanes.h"
#include "engine/own_loop_lanes.h"
#include "engine/row_lanes.h"

LaneRowFns LaneRowFnsAvx512(int number) {
  if (number == 402) return BulbMarchFns<simd::Avx512Float>();
  const LaneRowFns own = OwnLoopLaneFns<simd::Avx512>(number);
  if (own.index != nullptr) return own;
  return FindLaneFns<simd::Avx512>(number, LaneRows{});
}
