// The float functions' vector versions that the single-precision formulas take in lanes
// (simd/lanes.h over float: eight floats with AVX2, sixteen with AVX-512) give the bits of the
// scalar functions of numbers/deterministic_math.h, over a sweep of every binade of both
// signs and the special values (zeros, subnormals, infinities, NaN, the edges of asin's
// domain, pow's integral and negative bases).
//
// sleef.h declares its vector functions only to files built for the instruction set; they
// are declared here as the library exports them, and only the functions marked for an
// instruction set call them, after the processor was asked.
#include <immintrin.h>
#define MIRABO_FOR_AVX2 __attribute__((target("avx2")))
#define MIRABO_FOR_AVX512 __attribute__((target("avx512f")))
extern "C" {
MIRABO_FOR_AVX2 __m256 Sleef_cinz_sinf8_u10avx(__m256);
MIRABO_FOR_AVX2 __m256 Sleef_cinz_cosf8_u10avx(__m256);
MIRABO_FOR_AVX2 __m256 Sleef_cinz_asinf8_u10avx(__m256);
MIRABO_FOR_AVX2 __m256 Sleef_cinz_logf8_u10avx(__m256);
MIRABO_FOR_AVX2 __m256 Sleef_cinz_atan2f8_u10avx(__m256, __m256);
MIRABO_FOR_AVX2 __m256 Sleef_cinz_powf8_u10avx(__m256, __m256);
MIRABO_FOR_AVX512 __m512 Sleef_cinz_sinf16_u10avx512fnofma(__m512);
MIRABO_FOR_AVX512 __m512 Sleef_cinz_cosf16_u10avx512fnofma(__m512);
MIRABO_FOR_AVX512 __m512 Sleef_cinz_asinf16_u10avx512fnofma(__m512);
MIRABO_FOR_AVX512 __m512 Sleef_cinz_logf16_u10avx512fnofma(__m512);
MIRABO_FOR_AVX512 __m512 Sleef_cinz_atan2f16_u10avx512fnofma(__m512, __m512);
MIRABO_FOR_AVX512 __m512 Sleef_cinz_powf16_u10avx512fnofma(__m512, __m512);
}

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "numbers/deterministic_math.h"
#include "test_support.h"

namespace {

using Unary = void (*)(const float*, float*);
using Binary = void (*)(const float*, const float*, float*);

// One vector's worth (8 or 16 floats) through each function.
#define MIRABO_AVX2_1(name, fn)                                                          \
  __attribute__((target("avx2"))) void name(const float* a, float* out) {                 \
    _mm256_storeu_ps(out, fn(_mm256_loadu_ps(a)));                                        \
  }
#define MIRABO_AVX2_2(name, fn)                                                          \
  __attribute__((target("avx2"))) void name(const float* a, const float* b, float* out) { \
    _mm256_storeu_ps(out, fn(_mm256_loadu_ps(a), _mm256_loadu_ps(b)));                    \
  }
#define MIRABO_AVX512_1(name, fn)                                                        \
  __attribute__((target("avx512f"))) void name(const float* a, float* out) {              \
    _mm512_storeu_ps(out, fn(_mm512_loadu_ps(a)));                                        \
  }
#define MIRABO_AVX512_2(name, fn)                                                          \
  __attribute__((target("avx512f"))) void name(const float* a, const float* b, float* out) { \
    _mm512_storeu_ps(out, fn(_mm512_loadu_ps(a), _mm512_loadu_ps(b)));                      \
  }
MIRABO_AVX2_1(SinAvx2, Sleef_cinz_sinf8_u10avx)
MIRABO_AVX2_1(CosAvx2, Sleef_cinz_cosf8_u10avx)
MIRABO_AVX2_1(AsinAvx2, Sleef_cinz_asinf8_u10avx)
MIRABO_AVX2_1(LogAvx2, Sleef_cinz_logf8_u10avx)
MIRABO_AVX2_2(Atan2Avx2, Sleef_cinz_atan2f8_u10avx)
MIRABO_AVX2_2(PowAvx2, Sleef_cinz_powf8_u10avx)
MIRABO_AVX512_1(SinAvx512, Sleef_cinz_sinf16_u10avx512fnofma)
MIRABO_AVX512_1(CosAvx512, Sleef_cinz_cosf16_u10avx512fnofma)
MIRABO_AVX512_1(AsinAvx512, Sleef_cinz_asinf16_u10avx512fnofma)
MIRABO_AVX512_1(LogAvx512, Sleef_cinz_logf16_u10avx512fnofma)
MIRABO_AVX512_2(Atan2Avx512, Sleef_cinz_atan2f16_u10avx512fnofma)
MIRABO_AVX512_2(PowAvx512, Sleef_cinz_powf16_u10avx512fnofma)

struct Width {
  const char* name;
  const char* feature;
  int lanes;
  Unary sin, cos, asin, log;
  Binary atan2, pow;
};
const Width kWidths[] = {
    {"AVX2", "avx2", 8, SinAvx2, CosAvx2, AsinAvx2, LogAvx2, Atan2Avx2, PowAvx2},
    {"AVX-512", "avx512f", 16, SinAvx512, CosAvx512, AsinAvx512, LogAvx512, Atan2Avx512,
     PowAvx512},
};

bool Same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Every binade of both signs at a few mantissas each, and the special values; padded to a
// whole number of the widest vectors.
std::vector<float> Inputs() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> v = {0.0f,  -0.0f, inf,   -inf,  std::numeric_limits<float>::quiet_NaN(),
                          1.0f,  -1.0f, 0.5f,  2.0f,  3.0f, -3.0f, 4.0f, 8.0f, 1e-45f, -1e-45f,
                          1e-40f, 3.4028235e38f, std::nextafter(1.0f, 0.0f),
                          std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, 0.0f),
                          1.5707964f, 3.1415927f, 6.2831855f, 1e10f, -1e10f, 105414.35f};
  for (int e = -149; e <= 127; ++e)
    for (float m : {1.0f, 1.1f, 1.3337f, 1.5f, 1.7071f, 1.9999f}) {
      const float x = std::ldexp(m, e);
      v.push_back(x);
      v.push_back(-x);
    }
  // Dense where the formulas live: [-8, 8] in fine steps.
  for (int k = -8000; k <= 8000; ++k) v.push_back(static_cast<float>(k) * 0.001f + 1e-4f);
  while (v.size() % 16 != 0) v.push_back(0.25f);
  return v;
}

TEST(FloatVectorMath, EveryWidthGivesTheScalarBits) {
  const std::vector<float> x = Inputs();
  // The second argument: the inputs in another order, so that every kind meets every kind.
  std::vector<float> y(x.size());
  for (size_t k = 0; k < x.size(); ++k) y[k] = x[(k * 7919 + 13) % x.size()];
  struct One {
    const char* name;
    float (*scalar)(float);
    Unary Width::*vector;
  };
  const One ones[] = {{"sin", dmath::sleef::sin, &Width::sin},
                      {"cos", dmath::sleef::cos, &Width::cos},
                      {"asin", dmath::sleef::asin, &Width::asin},
                      {"log", dmath::sleef::log, &Width::log}};
  struct Two {
    const char* name;
    float (*scalar)(float, float);
    Binary Width::*vector;
  };
  const Two twos[] = {{"atan2", dmath::sleef::atan2, &Width::atan2},
                      {"pow", dmath::sleef::pow, &Width::pow}};
  for (const Width& w : kWidths) {
    if (!CpuHas(w.feature)) {
      std::printf("the processor lacks %s: its functions are not checked\n", w.name);
      continue;
    }
    float out[16];
    for (const One& f : ones) {
      for (size_t k = 0; k < x.size(); k += static_cast<size_t>(w.lanes)) {
        (w.*f.vector)(&x[k], out);
        for (int l = 0; l < w.lanes; ++l)
          ASSERT_TRUE(Same(out[l], f.scalar(x[k + l])))
              << w.name << " " << f.name << "(" << std::hexfloat << x[k + l] << "): "
              << out[l] << " against " << f.scalar(x[k + l]);
      }
    }
    for (const Two& f : twos) {
      // Both orders, and against the constant powers the bulb takes.
      for (int pass = 0; pass < 3; ++pass) {
        for (size_t k = 0; k < x.size(); k += static_cast<size_t>(w.lanes)) {
          float a[16], b[16];
          for (int l = 0; l < w.lanes; ++l) {
            a[l] = pass == 1 ? y[k + l] : x[k + l];
            b[l] = pass == 0 ? y[k + l] : pass == 1 ? x[k + l] : (l % 2 ? 4.785f : 7.0f);
          }
          (w.*f.vector)(a, b, out);
          for (int l = 0; l < w.lanes; ++l)
            ASSERT_TRUE(Same(out[l], f.scalar(a[l], b[l])))
                << w.name << " " << f.name << "(" << std::hexfloat << a[l] << ", " << b[l]
                << "): " << out[l] << " against " << f.scalar(a[l], b[l]);
        }
      }
    }
  }
}

}  // namespace
