// The formula rows' distance record loops in vector lanes for processors with AVX-512 (this
// file is built with -mavx512f and only ever called after a run-time check of the processor).
#include "simd/avx512.h"
#include "engine/formula_dual_lanes.h"

DualLaneFns DualLaneFnsAvx512(int number) {
  return FindDualLaneFns<simd::Avx512>(number, LaneRows{});
}
