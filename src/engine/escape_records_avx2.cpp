// Formula 1's record loop for processors with AVX2 (this file is built with -mavx2 and only
// ever called after a run-time check of the processor).
#include <immintrin.h>

#include "engine/escape_records_kernel.h"

namespace {
struct Avx2 {
  static constexpr int kLanes = 4;
  using V = __m256d;
  static V Set(double a) { return _mm256_set1_pd(a); }
  static V Load(const double* p) { return _mm256_load_pd(p); }
  static void Store(double* p, V a) { _mm256_store_pd(p, a); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  // "Not below", unordered: a NaN counts as escaped, as in the scalar test.
  static int NotBelow(V a, V b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_NLT_UQ)); }
};
}  // namespace

void Formula1Records256(const Fractal& f, const double* xs, const double* ys, int n,
                        const escape_records_kernel::Steps& d, bool distance, EscapeRecord* out) {
  if (distance)
    escape_records_kernel::RunRecords<Avx2, true>(f, xs, ys, n, d, out);
  else
    escape_records_kernel::RunRecords<Avx2, false>(f, xs, ys, n, d, out);
}
