// The AVX-512 vector operations the vector loops are written over (engine/formula1_kernel.h,
// deep/kernel.h): eight doubles a vector. Include it only in files built with -mavx512f,
// whose code runs only after simd::Best() found the instructions.
#pragma once

#include <immintrin.h>

namespace simd {

struct Avx512 {
  static constexpr int kLanes = 8;
  using V = __m512d;
  using I = __m512i;
  using M = __mmask8;
  static V Set(double a) { return _mm512_set1_pd(a); }
  static V Load(const double* p) { return _mm512_load_pd(p); }
  static void Store(double* p, V a) { _mm512_store_pd(p, a); }
  static I SetI(long long a) { return _mm512_set1_epi64(a); }
  static I LoadI(const long long* p) { return _mm512_load_si512(p); }
  static void StoreI(long long* p, I a) { _mm512_store_si512(p, a); }
  static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static I AddI(I a, I b) { return _mm512_add_epi64(a, b); }
  static V Gather(const double* base, I index) {
    // The masked form: the plain one leaves GCC warning about its own unset operand.
    return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, index, base, 8);
  }
  static M GreaterEqualI(I a, I b) { return _mm512_cmpge_epi64_mask(a, b); }
  static M Less(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  // Unordered: a NaN counts as not below, as in the scalar tests.
  static M NotLess(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
  static V Blend(M m, V a, V b) { return _mm512_mask_blend_pd(m, a, b); }
  static I BlendI(M m, I a, I b) { return _mm512_mask_blend_epi64(m, a, b); }
  static int Bits(M m) { return static_cast<int>(m); }
  // The lanes where a is not below b (a NaN counts as not below), one bit each.
  static int NotBelow(V a, V b) { return Bits(NotLess(a, b)); }
};

}  // namespace simd
