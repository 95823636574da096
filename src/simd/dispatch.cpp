/*
 * Probes the processor only on the first call; later calls return the cached level.
 */
#include "simd/dispatch.h"

namespace simd {

Level Best() {
  static const Level best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return Level::kAvx512;
    if (__builtin_cpu_supports("avx2")) return Level::kAvx2;
    return Level::kNone;
  }();
  return best;
}

}  // namespace simd
