// Formula 1's record loop for processors with AVX-512 (this file is built with -mavx512f
// and only ever called after a run-time check of the processor).
#include <immintrin.h>

#include "engine/escape_records_kernel.h"

namespace {
struct Avx512 {
  static constexpr int kLanes = 8;
  using V = __m512d;
  static V Set(double a) { return _mm512_set1_pd(a); }
  static V Load(const double* p) { return _mm512_load_pd(p); }
  static void Store(double* p, V a) { _mm512_store_pd(p, a); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  // "Not below", unordered: a NaN counts as escaped, as in the scalar test.
  static int NotBelow(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
};
}  // namespace

void Formula1Records512(const Fractal& f, const double* xs, const double* ys, int n,
                        const escape_records_kernel::Steps& d, bool distance, EscapeRecord* out) {
  if (distance)
    escape_records_kernel::RunRecords<Avx512, true>(f, xs, ys, n, d, out);
  else
    escape_records_kernel::RunRecords<Avx512, false>(f, xs, ys, n, d, out);
}
