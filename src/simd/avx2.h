// The AVX2 vector operations the vector loops are written over (engine/formula1_kernel.h,
// deep/kernel.h): four doubles a vector. Include it only in files built with -mavx2, whose
// code runs only after simd::Best() found the instructions.
#pragma once

#include <immintrin.h>

namespace simd {

struct Avx2 {
  static constexpr int kLanes = 4;
  using V = __m256d;
  using I = __m256i;
  using M = __m256d;  // all bits set in a lane that is on
  static V Set(double a) { return _mm256_set1_pd(a); }
  static V Load(const double* p) { return _mm256_load_pd(p); }
  static void Store(double* p, V a) { _mm256_store_pd(p, a); }
  static I SetI(long long a) { return _mm256_set1_epi64x(a); }
  static I LoadI(const long long* p) { return _mm256_load_si256(reinterpret_cast<const I*>(p)); }
  static void StoreI(long long* p, I a) { _mm256_store_si256(reinterpret_cast<I*>(p), a); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static I AddI(I a, I b) { return _mm256_add_epi64(a, b); }
  static V Gather(const double* base, I index) { return _mm256_i64gather_pd(base, index, 8); }
  static M GreaterEqualI(I a, I b) {
    // a >= b is not (b > a).
    const I less = _mm256_cmpgt_epi64(b, a);
    return _mm256_castsi256_pd(_mm256_xor_si256(less, _mm256_set1_epi64x(-1)));
  }
  static M Less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  // Unordered: a NaN counts as not below, as in the scalar tests.
  static M NotLess(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
  static V Blend(M m, V a, V b) { return _mm256_blendv_pd(a, b, m); }
  static I BlendI(M m, I a, I b) {
    return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(a), _mm256_castsi256_pd(b), m));
  }
  static int Bits(M m) { return _mm256_movemask_pd(m); }
  // The lanes where a is not below b (a NaN counts as not below), one bit each.
  static int NotBelow(V a, V b) { return Bits(NotLess(a, b)); }
};

}  // namespace simd
