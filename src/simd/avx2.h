// The AVX2 vector operations the vector loops are written over (engine/formula1_kernel.h,
// deep/kernel.h): four doubles a vector. Include it only in files built with -mavx2, whose
// code runs only after simd::Best() found the instructions.
#pragma once

#include <immintrin.h>
#include <sleef.h>

namespace simd {

struct Avx2 {
  static constexpr int kLanes = 4;
  using Element = double;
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
  // The lanes whose bit is set in `bits` (the bits above the vector's lanes left out).
  static M Lanes(unsigned bits) {
    const __m256i bit = _mm256_set_epi64x(8, 4, 2, 1);
    const __m256i on = _mm256_and_si256(_mm256_set1_epi64x(bits), bit);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(on, bit));
  }
  // The rest of what the formulas' lanes take (simd/lanes.h).
  static V Div(V a, V b) { return _mm256_div_pd(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V Abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  static V Trunc(V a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
  static V Neg(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
  // The lanes whose sign bit is set (-0.0 and negative NaNs included).
  static M SignBit(V a) {
    return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), _mm256_castpd_si256(a)));
  }
  template <int kPredicate>
  static M Compare(V a, V b) { return _mm256_cmp_pd(a, b, kPredicate); }
  static M And(M a, M b) { return _mm256_and_pd(a, b); }
  static M Or(M a, M b) { return _mm256_or_pd(a, b); }
  static M Not(M a) { return _mm256_xor_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(-1))); }
  static M MaskOf(bool on) { return _mm256_castsi256_pd(_mm256_set1_epi64x(on ? -1 : 0)); }
  // The lanes whose value truncated to an int is even (NaN and values out of the int range
  // convert to INT_MIN, which is even).
  static M TruncEven(V a) {
    const __m128i odd = _mm_and_si128(_mm256_cvttpd_epi32(a), _mm_set1_epi32(1));
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(odd, _mm_setzero_si128())));
  }
  // Whole doubles in [0, 2^51) as 64-bit integers (for Gather's index): added to 2^52 they
  // are its mantissa's low bits.
  static I ToIndex(V a) {
    const V magic = _mm256_set1_pd(4503599627370496.0);
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(a, magic)),
                            _mm256_castpd_si256(magic));
  }
  // SLEEF's deterministic functions, the same bits as their scalar versions.
  static V Sin(V a) { return Sleef_cinz_sind4_u10avx(a); }
  static V Cos(V a) { return Sleef_cinz_cosd4_u10avx(a); }
  static V Tan(V a) { return Sleef_cinz_tand4_u10avx(a); }
  static V Exp(V a) { return Sleef_cinz_expd4_u10avx(a); }
  static V Log(V a) { return Sleef_cinz_logd4_u10avx(a); }
  static V Atan2(V a, V b) { return Sleef_cinz_atan2d4_u10avx(a, b); }
  static V Pow(V a, V b) { return Sleef_cinz_powd4_u10avx(a, b); }
  // The lanes where a is not below b (a NaN counts as not below), one bit each.
  static int NotBelow(V a, V b) { return Bits(NotLess(a, b)); }
  // The same of two vectors, a's lanes in the low bits and c's above them.
  static int NotBelowPair(V a, V c, V b) { return NotBelow(a, b) | NotBelow(c, b) << kLanes; }
};

// Eight floats a vector, for the formulas computed in single precision (simd/lanes.h).
struct Avx2Float {
  static constexpr int kLanes = 8;
  using Element = float;
  using V = __m256;
  using M = __m256;  // all bits set in a lane that is on
  static V Set(float a) { return _mm256_set1_ps(a); }
  static V Load(const float* p) { return _mm256_load_ps(p); }
  static void Store(float* p, V a) { _mm256_store_ps(p, a); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm256_div_ps(a, b); }
  static V Sqrt(V a) { return _mm256_sqrt_ps(a); }
  template <int kPredicate>
  static M Compare(V a, V b) { return _mm256_cmp_ps(a, b, kPredicate); }
  static M And(M a, M b) { return _mm256_and_ps(a, b); }
  static M Not(M a) { return _mm256_xor_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(-1))); }
  static V Blend(M m, V a, V b) { return _mm256_blendv_ps(a, b, m); }
  static int Bits(M m) { return _mm256_movemask_ps(m); }
  // SLEEF's deterministic functions, the same bits as their scalar versions.
  static V Sin(V a) { return Sleef_cinz_sinf8_u10avx(a); }
  static V Cos(V a) { return Sleef_cinz_cosf8_u10avx(a); }
  static V Asin(V a) { return Sleef_cinz_asinf8_u10avx(a); }
  static V Atan2(V a, V b) { return Sleef_cinz_atan2f8_u10avx(a, b); }
  static V Log(V a) { return Sleef_cinz_logf8_u10avx(a); }
  static V Pow(V a, V b) { return Sleef_cinz_powf8_u10avx(a, b); }
};

}  // namespace simd
