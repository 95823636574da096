// Formula 1's vector loops for processors with AVX-512, the colour indices and the records
// (this file is built with -mavx512f and only ever called after a run-time check of the
// processor).
#include "engine/formula1_kernel.h"
#include "simd/avx512.h"

using simd::Avx512;

void Formula1Kernel512(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  formula1_kernel::RunKernel<Avx512>(f, xs, ys, n, out);
}

void Formula1Records512(const Fractal& f, const double* xs, const double* ys, int n,
                        const formula1_kernel::Steps& d, bool distance, EscapeRecord* out) {
  formula1_kernel::RunRecords<Avx512>(f, xs, ys, n, d, distance, out);
}
