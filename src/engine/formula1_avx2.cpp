// Formula 1's vector loops for processors with AVX2, the colour indices and the records (this
// file is built with -mavx2 and only ever called after a run-time check of the processor).
#include "engine/formula1_kernel.h"
#include "simd/avx2.h"

using simd::Avx2;

void Formula1Kernel256(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  formula1_kernel::RunKernel<Avx2>(f, xs, ys, n, out);
}

void Formula1Records256(const Fractal& f, const double* xs, const double* ys, int n,
                        const formula1_kernel::Steps& d, bool distance, EscapeRecord* out) {
  formula1_kernel::RunRecords<Avx2>(f, xs, ys, n, d, distance, out);
}
