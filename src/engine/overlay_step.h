// The overlay injection step every formula calls once per iteration from overlayInjection
// on: the image's brightness at the orbit point, (R + G + B) / 3.0 scaled by
// overlayStrength / 100, changes both coordinates by the calc method. Included by fractal.h.
#pragma once

#include <cmath>
#include <cstddef>

namespace overlay_detail {
// (R + G + B) / 3.0 for every sum 0 to 765: the brightness without a division.
struct ThirdsTable {
  double value[766];
  constexpr ThirdsTable() : value() {
    for (int i = 0; i < 766; ++i) value[i] = i / 3.0;
  }
};
inline constexpr ThirdsTable kThirds{};


// |trunc32(v) mod size|, the column or row of v. A value outside the 32-bit range, or NaN,
// counts as INT_MIN, which is what the processor's own conversion yields (the C++ conversion
// would be undefined). |n mod w| equals |n| mod w for the C remainder, and that remainder
// needs a multiplication by the stored 1 / size, not a division.
inline int Wrap(double v, int size, double inverse) {
  const long long n = (v > -2147483649.0 && v < 2147483648.0) ? static_cast<long long>(v)
                                                               : 2147483648LL;  // |INT_MIN|
  const long long a = n < 0 ? -n : n;
  long long r = a - static_cast<long long>(static_cast<double>(a) * inverse) * size;
  // The product may round across an integer: one step corrects it; anything else (an
  // inverse that was never set) takes the plain remainder.
  if (r < 0) r += size;
  else if (r >= size) r -= size;
  if (r < 0 || r >= size) r = a % size;
  return static_cast<int>(r);
}
}  // namespace overlay_detail

[[gnu::always_inline]] inline void InjectOverlay(const Fractal& f, double& x, double& y) {
  if (f.record.hasImage == 0 || !f.overlayPixels || f.overlayWidth < 1 || f.overlayHeight < 1)
    return;
  const int column = overlay_detail::Wrap(x * f.overlayZoom * 100, f.overlayWidth, f.overlayInverseWidth);
  const int row = overlay_detail::Wrap(y * f.overlayZoom * 100, f.overlayHeight, f.overlayInverseHeight);
  const unsigned sum = f.overlayPixels[static_cast<size_t>(row) * f.overlayWidth + column];
  const double e = f.overlayStrength / 100 * overlay_detail::kThirds.value[sum < 766 ? sum : 765];
  switch (f.record.imageCalcMethod) {
    case 0:
      x *= e;
      y *= e;
      break;
    case 1:
      x /= e;
      y /= e;
      break;
    case 2:
      x += e;
      y += e;
      break;
    case 3:
      x = std::pow(std::fabs(x), e);
      y = std::pow(std::fabs(y), e);
      break;
    case 4:
      x = std::hypot(x, e);
      y = std::hypot(y, e);
      break;
    case 5:
      x = std::fmod(x, 5 * e);
      y = std::fmod(y, 5 * e);
      break;
    default:
      break;
  }
}
