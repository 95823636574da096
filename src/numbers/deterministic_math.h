// The transcendental functions and real powers of the formulas, the same bits on every
// machine.
//
// The C library's sine, exponential or power may differ in the last bit between library
// versions, and a fractal file would then draw another picture elsewhere. These come from
// SLEEF's deterministic family instead ("cinz": no fused multiply-add, so the same result
// on every x86-64 processor, and the same bits as that family's vector versions of any
// width), each the variant with at most 1.0 ULP of error (hypot has no such variant: its
// 0.5 ULP one). Special values (infinities, NaN, poles, signed zeros) follow C99 as the C
// library's do.
//
// Square roots and fabs stay std::sqrt and std::fabs: IEEE rounding makes them exact on
// every machine already.
#pragma once

#include <sleef.h>

#include <cmath>

namespace dmath {

// SLEEF's functions themselves, whichever the formulas take.
namespace sleef {
inline double sin(double x) { return Sleef_cinz_sind1_u10purec(x); }
inline double cos(double x) { return Sleef_cinz_cosd1_u10purec(x); }
inline double tan(double x) { return Sleef_cinz_tand1_u10purec(x); }
inline double asin(double x) { return Sleef_cinz_asind1_u10purec(x); }
inline double atan2(double y, double x) { return Sleef_cinz_atan2d1_u10purec(y, x); }
inline double exp(double x) { return Sleef_cinz_expd1_u10purec(x); }
inline double log(double x) { return Sleef_cinz_logd1_u10purec(x); }
inline double pow(double x, double y) { return Sleef_cinz_powd1_u10purec(x, y); }
inline double hypot(double x, double y) { return Sleef_cinz_hypotd1_u05purec(x, y); }

// Single precision, for the formulas computed in floats.
inline float sin(float x) { return Sleef_cinz_sinf1_u10purec(x); }
inline float cos(float x) { return Sleef_cinz_cosf1_u10purec(x); }
inline float asin(float x) { return Sleef_cinz_asinf1_u10purec(x); }
inline float atan2(float y, float x) { return Sleef_cinz_atan2f1_u10purec(y, x); }
inline float log(float x) { return Sleef_cinz_logf1_u10purec(x); }
inline float pow(float x, float y) { return Sleef_cinz_powf1_u10purec(x, y); }
}  // namespace sleef

// What the formulas call: SLEEF's functions in a build with MIRABO_DETERMINISTIC_MATH (the
// default), else the C library's. The formulas' vector lanes (simd/lanes.h) take SLEEF's vector
// versions of the same family, so scalar and vector loops give the same bits.
#if defined(MIRABO_DETERMINISTIC_MATH) && MIRABO_DETERMINISTIC_MATH
using sleef::asin;
using sleef::atan2;
using sleef::cos;
using sleef::exp;
using sleef::hypot;
using sleef::log;
using sleef::sin;
using sleef::tan;
// x^y. Where y is 1 and x runs from 0 to below 2^1023 that is x itself, the function's own
// rounding landing on x (its top binade's edge overflows, a NaN comes back with another
// sign): the formulas with a power of 2 of the squared modulus take it there without the
// call.
inline double pow(double x, double y) {
  if (y == 1.0 && x >= 0.0 && x < 0x1p1023) return x;
  return sleef::pow(x, y);
}
inline float pow(float x, float y) { return sleef::pow(x, y); }
#else
inline double sin(double x) { return std::sin(x); }
inline double cos(double x) { return std::cos(x); }
inline double tan(double x) { return std::tan(x); }
inline double asin(double x) { return std::asin(x); }
inline double atan2(double y, double x) { return std::atan2(y, x); }
inline double exp(double x) { return std::exp(x); }
inline double log(double x) { return std::log(x); }
inline double pow(double x, double y) { return std::pow(x, y); }
inline double hypot(double x, double y) { return std::hypot(x, y); }
inline float sin(float x) { return std::sin(x); }
inline float cos(float x) { return std::cos(x); }
inline float asin(float x) { return std::asin(x); }
inline float atan2(float y, float x) { return std::atan2(y, x); }
inline float log(float x) { return std::log(x); }
inline float pow(float x, float y) { return std::pow(x, y); }
#endif

}  // namespace dmath
