// The overlay injection step every formula calls once per iteration from overlayInjection
// on: the image's brightness at the orbit point, (R + G + B) / 3.0 scaled by
// overlayStrength / 100, changes both coordinates by the calc method. Included by the
// formulas (and the loader, for the remainder constants).
//
// The step lies on the orbit's chain of dependent operations, so it is kept short: the
// 32-bit truncation is the processor's own conversion, the remainders by the image's size
// are two multiplications with a constant made when the image loads, and a loop that knows
// its method at compile time (WithOverlayMethod) reads the image's fields once per point.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numbers/deterministic_math.h"
#include "engine/fractal.h"

// 2^64 / size rounded up, wrapped to 0 for size 1: the constant of overlay_detail::Wrap.
constexpr uint64_t OverlayRemainderMagic(uint32_t size) {
  return size == 0 ? 0 : UINT64_MAX / size + 1;
}

namespace overlay_detail {
// The calc methods, as their numbers; kNone is "no injection at all".
inline constexpr int kMultiply = 0, kDivide = 1, kAdd = 2, kPower = 3, kHypotenuse = 4,
                     kRemainder = 5, kNone = -1;

// (R + G + B) / 3.0 for every sum 0 to 765: the brightness without a division.
struct ThirdsTable {
  double value[766];
  constexpr ThirdsTable() : value() {
    for (int i = 0; i < 766; ++i) value[i] = i / 3.0;
  }
};
inline constexpr ThirdsTable kThirds{};

// v truncated toward zero to 32 bits. A value outside the 32-bit range, or NaN, gives
// INT_MIN: what the processor's conversion yields (the C++ conversion would be undefined).
[[gnu::always_inline]] inline int32_t Trunc32(double v) {
#if defined(__SSE2__)
  return _mm_cvttsd_si32(_mm_set_sd(v));
#else
  return (v > -2147483649.0 && v < 2147483648.0) ? static_cast<int32_t>(v) : INT32_MIN;
#endif
}

// |trunc32(v) mod size|, the column or row of v, with magic = OverlayRemainderMagic(size).
// |n mod size| equals |n| mod size for the C remainder, and |trunc32(v)| is trunc32(|v|) read
// as unsigned: INT_MIN, from |v| >= 2^31 or NaN, reads as 2^31 = |INT_MIN|. For 32-bit |n|
// and size the remainder is exactly the high half of ((magic · |n|) mod 2^64) · size. The
// result is below size whatever magic holds, so no read leaves the table.
[[gnu::always_inline]] inline uint32_t Wrap(double v, uint32_t size, uint64_t magic) {
  const uint32_t a = static_cast<uint32_t>(Trunc32(std::fabs(v)));
  const uint64_t low = magic * a;
  return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * size) >> 64);
}

// fmod(x, d), exact like fmod, without the call where the quotient is below 2: |x| < |d|
// leaves x, and for |d| <= |x| < 2|d| the difference |x| - |d| is exact (Sterbenz).
[[gnu::always_inline]] inline double Remainder(double x, double d) {
  const double ax = std::fabs(x), ad = std::fabs(d);
  if (ax < ad) return x;
  if (ax < 2 * ad) return std::copysign(ax - ad, x);
  return std::fmod(x, d);  // also NaN, infinities and d = 0
}

// True when the formulas inject: an image is loaded and switched on.
inline bool Active(const Fractal& f) {
  return f.record.hasImage != 0 && f.overlayPixels != nullptr && f.overlayWidth >= 1 &&
         f.overlayHeight >= 1;
}

// What the step reads from the Fractal, taken once per point.
struct Sampler {
  const uint16_t* pixels;
  uint32_t width, height;
  uint64_t widthMagic, heightMagic;
  double zoom, scale;
  explicit Sampler(const Fractal& f)
      : pixels(f.overlayPixels),
        width(static_cast<uint32_t>(f.overlayWidth)),
        height(static_cast<uint32_t>(f.overlayHeight)),
        widthMagic(f.overlayWidthMagic),
        heightMagic(f.overlayHeightMagic),
        zoom(f.overlayZoom),
        scale(f.overlayStrength / 100) {}

  // e = overlayStrength / 100 × the brightness at column |trunc(x · zoom · 100) mod width|,
  // row |trunc(y · zoom · 100) mod height|.
  [[gnu::always_inline]] double At(double x, double y) const {
    const uint32_t column = Wrap(x * zoom * 100, width, widthMagic);
    const uint32_t row = Wrap(y * zoom * 100, height, heightMagic);
    const unsigned sum = pixels[static_cast<size_t>(row) * width + column];
    return scale * kThirds.value[sum < 766 ? sum : 765];
  }

  template <int Method>
  [[gnu::always_inline]] void Inject(double& x, double& y) const {
    if constexpr (Method == kNone) return;
    else Apply<Method>(At(x, y), x, y);
  }

  // The same with the method known only at run time; any other method leaves the orbit alone.
  [[gnu::always_inline]] void Inject(int method, double& x, double& y) const {
    switch (method) {
      case kMultiply: Inject<kMultiply>(x, y); break;
      case kDivide: Inject<kDivide>(x, y); break;
      case kAdd: Inject<kAdd>(x, y); break;
      case kPower: Inject<kPower>(x, y); break;
      case kHypotenuse: Inject<kHypotenuse>(x, y); break;
      case kRemainder: Inject<kRemainder>(x, y); break;
      default: break;
    }
  }

  template <int Method>
  [[gnu::always_inline]] static void Apply(double e, double& x, double& y) {
    if constexpr (Method == kMultiply) {
      x *= e;
      y *= e;
    } else if constexpr (Method == kDivide) {
      x /= e;
      y /= e;
    } else if constexpr (Method == kAdd) {
      x += e;
      y += e;
    } else if constexpr (Method == kPower) {
      // Any value to the power 0 is exactly 1 (black pixels).
      x = e == 0 ? 1.0 : dmath::pow(std::fabs(x), e);
      y = e == 0 ? 1.0 : dmath::pow(std::fabs(y), e);
    } else if constexpr (Method == kHypotenuse) {
      x = dmath::hypot(x, e);
      y = dmath::hypot(y, e);
    } else if constexpr (Method == kRemainder) {
      x = Remainder(x, 5 * e);
      y = Remainder(y, 5 * e);
    }
  }
};
}  // namespace overlay_detail

// Calls body(std::integral_constant<int, M>{}) with M the calc method of f when the formulas
// inject, or overlay_detail::kNone when they do not (no image, switched off, a method number
// outside 0 to 5). A formula's loop written over M has no test of the method inside it.
template <class Body>
inline decltype(auto) WithOverlayMethod(const Fractal& f, Body&& body) {
  namespace od = overlay_detail;
  if (od::Active(f)) {
    switch (f.record.imageCalcMethod) {
      case od::kMultiply: return body(std::integral_constant<int, od::kMultiply>{});
      case od::kDivide: return body(std::integral_constant<int, od::kDivide>{});
      case od::kAdd: return body(std::integral_constant<int, od::kAdd>{});
      case od::kPower: return body(std::integral_constant<int, od::kPower>{});
      case od::kHypotenuse: return body(std::integral_constant<int, od::kHypotenuse>{});
      case od::kRemainder: return body(std::integral_constant<int, od::kRemainder>{});
      default: break;
    }
  }
  return body(std::integral_constant<int, od::kNone>{});
}

// The step for formulas that test the method on every call.
[[gnu::always_inline]] inline void InjectOverlay(const Fractal& f, double& x, double& y) {
  if (overlay_detail::Active(f)) overlay_detail::Sampler(f).Inject(f.record.imageCalcMethod, x, y);
}
