// The formula rows' distance record loops in vector lanes for processors with AVX2 (this
// file is built with -mavx2 and only ever called after a run-time check of the processor).
#include "simd/avx2.h"
#include "engine/formula_dual_lanes.h"

DualLaneFns DualLaneFnsAvx2(int number) {
  return FindDualLaneFns<simd::Avx2>(number, LaneRows{});
}
