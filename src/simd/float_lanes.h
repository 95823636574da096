// A vector of floats that reads like a float, for the formulas computed in single precision:
// eight floats with AVX2 (simd::Avx2Float), sixteen with AVX-512 (simd::Avx512Float). As
// with simd/lanes.h, each lane performs exactly the operations a float would, in the same
// order, and the real functions are SLEEF's deterministic vector versions of the scalar
// functions numbers/deterministic_math.h gives the formulas (the same bits). Include it only
// in files built for the instruction set, after simd/avx2.h or simd/avx512.h.
#pragma once

#include <cmath>

namespace simd {

template <class Isa>
struct FloatLanes {
  static constexpr int kCount = Isa::kLanes;
  using V = typename Isa::V;
  struct Mask {
    typename Isa::M m;
    friend Mask operator&&(Mask a, Mask b) { return {Isa::And(a.m, b.m)}; }
    int Bits() const { return Isa::Bits(m); }
  };
  V v;

  FloatLanes() = default;
  // Implicit, so that constants mix with lanes as they do with floats.
  FloatLanes(float a) : v(Isa::Set(a)) {}  // NOLINT(google-explicit-constructor)
  static FloatLanes Of(V a) {
    FloatLanes l;
    l.v = a;
    return l;
  }
  static FloatLanes Load(const float* p) { return Of(Isa::Load(p)); }
  void Store(float* p) const { Isa::Store(p, v); }

  friend FloatLanes operator+(FloatLanes a, FloatLanes b) { return Of(Isa::Add(a.v, b.v)); }
  friend FloatLanes operator-(FloatLanes a, FloatLanes b) { return Of(Isa::Sub(a.v, b.v)); }
  friend FloatLanes operator*(FloatLanes a, FloatLanes b) { return Of(Isa::Mul(a.v, b.v)); }
  friend FloatLanes operator/(FloatLanes a, FloatLanes b) { return Of(Isa::Div(a.v, b.v)); }
  // Ordered: false for NaN, as on floats.
  friend Mask operator<(FloatLanes a, FloatLanes b) {
    return {Isa::template Compare<_CMP_LT_OQ>(a.v, b.v)};
  }
  // c ? a : b, lane by lane.
  friend FloatLanes Select(Mask c, FloatLanes a, FloatLanes b) {
    return Of(Isa::Blend(c.m, b.v, a.v));
  }
  friend FloatLanes Sqrt(FloatLanes a) { return Of(Isa::Sqrt(a.v)); }

#if defined(MIRABO_DETERMINISTIC_MATH) && MIRABO_DETERMINISTIC_MATH
  friend FloatLanes Sin(FloatLanes a) { return Of(Isa::Sin(a.v)); }
  friend FloatLanes Cos(FloatLanes a) { return Of(Isa::Cos(a.v)); }
  friend FloatLanes Asin(FloatLanes a) { return Of(Isa::Asin(a.v)); }
  friend FloatLanes Log(FloatLanes a) { return Of(Isa::Log(a.v)); }
  friend FloatLanes Atan2(FloatLanes y, FloatLanes x) { return Of(Isa::Atan2(y.v, x.v)); }
  friend FloatLanes Pow(FloatLanes a, FloatLanes b) { return Of(Isa::Pow(a.v, b.v)); }
#else
  // The C library's, lane by lane, as the scalar formulas take them in such a build.
  template <class Fn>
  static FloatLanes Each(FloatLanes a, FloatLanes b, Fn fn) {
    alignas(64) float t[kCount], u[kCount];
    a.Store(t);
    b.Store(u);
    for (int l = 0; l < kCount; ++l) t[l] = fn(t[l], u[l]);
    return Load(t);
  }
  friend FloatLanes Sin(FloatLanes a) { return Each(a, a, [](float x, float) { return std::sin(x); }); }
  friend FloatLanes Cos(FloatLanes a) { return Each(a, a, [](float x, float) { return std::cos(x); }); }
  friend FloatLanes Asin(FloatLanes a) { return Each(a, a, [](float x, float) { return std::asin(x); }); }
  friend FloatLanes Log(FloatLanes a) { return Each(a, a, [](float x, float) { return std::log(x); }); }
  friend FloatLanes Atan2(FloatLanes y, FloatLanes x) {
    return Each(y, x, [](float a, float b) { return std::atan2(a, b); });
  }
  friend FloatLanes Pow(FloatLanes a, FloatLanes b) {
    return Each(a, b, [](float x, float y) { return std::pow(x, y); });
  }
#endif
};

}  // namespace simd
