// Which vector instructions the processor has, found once for every vector loop: each loop is
// built for AVX-512 and AVX2 in files of their own and called only where Best() says so.
#pragma once

namespace simd {

enum class Level { kNone, kAvx2, kAvx512 };

// The widest of the instruction sets the vector loops are built for that this processor has.
Level Best();

}  // namespace simd
