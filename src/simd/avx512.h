// The AVX-512 vector operations the vector loops are written over (engine/formula1_kernel.h,
// deep/kernel.h): eight doubles a vector. Include it only in files built with -mavx512f,
// whose code runs only after simd::Best() found the instructions.
#pragma once

#include <immintrin.h>
#include <sleef.h>

namespace simd {

struct Avx512 {
  static constexpr int kLanes = 8;
  using Element = double;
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
  // The lanes whose bit is set in `bits` (the bits above the vector's lanes left out).
  static M Lanes(unsigned bits) { return static_cast<M>(bits); }
  // The rest of what the formulas' lanes take (simd/lanes.h).
  static V Div(V a, V b) { return _mm512_div_pd(a, b); }
  // The masked forms here: the plain ones leave GCC warning about their own unset operand.
  static V Sqrt(V a) { return _mm512_mask_sqrt_pd(_mm512_setzero_pd(), 0xFF, a); }
  static V Trunc(V a) {
    return _mm512_mask_roundscale_pd(_mm512_setzero_pd(), 0xFF, a,
                                     _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  static V Abs(V a) {
    return _mm512_castsi512_pd(
        _mm512_and_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(0x7fffffffffffffffLL)));
  }
  static V Neg(V a) {
    return _mm512_castsi512_pd(
        _mm512_xor_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ULL))));
  }
  // The lanes whose sign bit is set (-0.0 and negative NaNs included).
  static M SignBit(V a) {
    return _mm512_cmplt_epi64_mask(_mm512_castpd_si512(a), _mm512_setzero_si512());
  }
  template <int kPredicate>
  static M Compare(V a, V b) { return _mm512_cmp_pd_mask(a, b, kPredicate); }
  static M And(M a, M b) { return static_cast<M>(a & b); }
  static M Or(M a, M b) { return static_cast<M>(a | b); }
  static M Not(M a) { return static_cast<M>(~a); }
  static M MaskOf(bool on) { return static_cast<M>(on ? 0xFF : 0); }
  // The lanes whose value truncated to an int is even (NaN and values out of the int range
  // convert to INT_MIN, which is even).
  static M TruncEven(V a) {
    const __m256i narrow = _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), 0xFF, a);
    const __m512i t = _mm512_mask_cvtepi32_epi64(_mm512_setzero_si512(), 0xFF, narrow);
    return _mm512_testn_epi64_mask(t, _mm512_set1_epi64(1));
  }
  // Whole doubles in [0, 2^51) as 64-bit integers (for Gather's index): added to 2^52 they
  // are its mantissa's low bits.
  static I ToIndex(V a) {
    const V magic = _mm512_set1_pd(4503599627370496.0);
    return _mm512_sub_epi64(_mm512_castpd_si512(_mm512_add_pd(a, magic)),
                            _mm512_castpd_si512(magic));
  }
  // SLEEF's deterministic functions, the same bits as their scalar versions.
  static V Sin(V a) { return Sleef_cinz_sind8_u10avx512fnofma(a); }
  static V Cos(V a) { return Sleef_cinz_cosd8_u10avx512fnofma(a); }
  static V Tan(V a) { return Sleef_cinz_tand8_u10avx512fnofma(a); }
  static V Exp(V a) { return Sleef_cinz_expd8_u10avx512fnofma(a); }
  static V Log(V a) { return Sleef_cinz_logd8_u10avx512fnofma(a); }
  static V Atan2(V a, V b) { return Sleef_cinz_atan2d8_u10avx512fnofma(a, b); }
  static V Pow(V a, V b) { return Sleef_cinz_powd8_u10avx512fnofma(a, b); }
  // The lanes where a is not below b (a NaN counts as not below), one bit each.
  static int NotBelow(V a, V b) { return Bits(NotLess(a, b)); }
  // The same of two vectors, a's lanes in the low bits and c's above them.
  static int NotBelowPair(V a, V c, V b) {
    return static_cast<int>(_mm512_kunpackb(NotLess(c, b), NotLess(a, b)));
  }
};

// Sixteen floats a vector, for the formulas computed in single precision (simd/lanes.h).
struct Avx512Float {
  static constexpr int kLanes = 16;
  using Element = float;
  using V = __m512;
  using M = __mmask16;
  static V Set(float a) { return _mm512_set1_ps(a); }
  static V Load(const float* p) { return _mm512_load_ps(p); }
  static void Store(float* p, V a) { _mm512_store_ps(p, a); }
  static V Add(V a, V b) { return _mm512_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm512_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm512_div_ps(a, b); }
  // The masked form: the plain one leaves GCC warning about its own unset operand.
  static V Sqrt(V a) { return _mm512_mask_sqrt_ps(_mm512_setzero_ps(), 0xFFFF, a); }
  template <int kPredicate>
  static M Compare(V a, V b) { return _mm512_cmp_ps_mask(a, b, kPredicate); }
  static M And(M a, M b) { return static_cast<M>(a & b); }
  static M Not(M a) { return static_cast<M>(~a); }
  static V Blend(M m, V a, V b) { return _mm512_mask_blend_ps(m, a, b); }
  static int Bits(M m) { return static_cast<int>(m); }
  // SLEEF's deterministic functions, the same bits as their scalar versions.
  static V Sin(V a) { return Sleef_cinz_sinf16_u10avx512fnofma(a); }
  static V Cos(V a) { return Sleef_cinz_cosf16_u10avx512fnofma(a); }
  static V Asin(V a) { return Sleef_cinz_asinf16_u10avx512fnofma(a); }
  static V Atan2(V a, V b) { return Sleef_cinz_atan2f16_u10avx512fnofma(a, b); }
  static V Log(V a) { return Sleef_cinz_logf16_u10avx512fnofma(a); }
  static V Pow(V a, V b) { return Sleef_cinz_powf16_u10avx512fnofma(a, b); }
};

}  // namespace simd
