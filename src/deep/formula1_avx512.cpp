// Formula 1's offset loop for processors with AVX-512 (built with -mavx512f, called only
// after a run-time check of the processor).
#include "deep/formula1.h"
#include "deep/kernel.h"
#include "simd/avx512.h"

using simd::Avx512;

void Formula1OffsetsAvx512(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                           const double* dcy, int n, int* out, DeepEscapeValue* values) {
  deep_kernel::RunForParams<Avx512, Formula1Offset>(f, orbit, dcx, dcy, n, out, values);
}
