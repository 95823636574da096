// Formula 1's offset loop for processors with AVX2 (built with -mavx2, called only after a
// run-time check of the processor).
#include "deep/formula1.h"
#include "deep/kernel.h"
#include "simd/avx2.h"

using simd::Avx2;

void Formula1OffsetsAvx2(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                           const double* dcy, int n, int* out, DeepEscapeValue* values) {
  deep_kernel::RunForParams<Avx2, Formula1Offset>(f, orbit, dcx, dcy, n, out, values);
}
