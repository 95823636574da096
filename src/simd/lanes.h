// A vector of doubles or floats that reads like one: the formulas' steps are written once,
// over double or over Lanes<Isa> (four doubles with AVX2, eight with AVX-512), and the
// formulas computed in single precision over float or over Lanes<Isa> with a float
// instruction set (eight floats with simd::Avx2Float, sixteen with simd::Avx512Float). Each
// lane performs exactly the operations its element would, in the same order (nothing is
// fused, the build has no contraction, and the real functions are SLEEF's deterministic
// family, whose vector versions give the bits of the scalar ones). An operation the
// instruction set lacks (a float set has no Tan, Exp or Neg) is only an error where it is
// used. Include it only in files built for the instruction set, after simd/avx2.h or
// simd/avx512.h.
//
// A comparison gives a LaneMask; the branches of a step become Select(mask, a, b), each
// lane taking a where its comparison held, b elsewhere (both sides computed).
#pragma once

#include <cmath>
#include <type_traits>

namespace simd {

template <class Isa>
struct LaneMask {
  typename Isa::M m;

  friend LaneMask operator!(LaneMask a) { return {Isa::Not(a.m)}; }
  friend LaneMask operator&&(LaneMask a, LaneMask b) { return {Isa::And(a.m, b.m)}; }
  friend LaneMask operator||(LaneMask a, LaneMask b) { return {Isa::Or(a.m, b.m)}; }
  int Bits() const { return Isa::Bits(m); }
};

template <class Isa>
struct Lanes {
  static constexpr int kCount = Isa::kLanes;
  using Element = typename Isa::Element;  // double or float
  using V = typename Isa::V;
  using Mask = LaneMask<Isa>;
  V v;

  Lanes() = default;
  // Implicit, so that a row's constants mix with lanes as they do with doubles or floats.
  Lanes(Element a) : v(Isa::Set(a)) {}  // NOLINT(google-explicit-constructor)
  static Lanes Of(V a) {
    Lanes l;
    l.v = a;
    return l;
  }
  static Lanes Load(const Element* p) { return Of(Isa::Load(p)); }
  void Store(Element* p) const { Isa::Store(p, v); }

  friend Lanes operator+(Lanes a, Lanes b) { return Of(Isa::Add(a.v, b.v)); }
  friend Lanes operator-(Lanes a, Lanes b) { return Of(Isa::Sub(a.v, b.v)); }
  friend Lanes operator*(Lanes a, Lanes b) { return Of(Isa::Mul(a.v, b.v)); }
  friend Lanes operator/(Lanes a, Lanes b) { return Of(Isa::Div(a.v, b.v)); }
  // The sign flipped, as -x on a double (not 0 - x, which differs at zero).
  friend Lanes operator-(Lanes a) { return Of(Isa::Neg(a.v)); }

  // Ordered comparisons are false for NaN, != true, as on doubles.
  friend Mask operator<(Lanes a, Lanes b) { return {Isa::template Compare<_CMP_LT_OQ>(a.v, b.v)}; }
  friend Mask operator<=(Lanes a, Lanes b) { return {Isa::template Compare<_CMP_LE_OQ>(a.v, b.v)}; }
  friend Mask operator>(Lanes a, Lanes b) { return {Isa::template Compare<_CMP_GT_OQ>(a.v, b.v)}; }
  friend Mask operator>=(Lanes a, Lanes b) { return {Isa::template Compare<_CMP_GE_OQ>(a.v, b.v)}; }
  friend Mask operator==(Lanes a, Lanes b) { return {Isa::template Compare<_CMP_EQ_OQ>(a.v, b.v)}; }
  friend Mask operator!=(Lanes a, Lanes b) { return {Isa::template Compare<_CMP_NEQ_UQ>(a.v, b.v)}; }

  // c ? a : b, lane by lane.
  friend Lanes Select(Mask c, Lanes a, Lanes b) { return Of(Isa::Blend(c.m, b.v, a.v)); }

  // The value truncated to an int (INT_MIN out of range and for NaN) is even; the step
  // numbers (whole doubles) that are odd.
  friend Mask Even(Lanes a) { return {Isa::TruncEven(a.v)}; }
  friend Mask OddStep(Lanes i) { return !Even(i); }
  // i % period == 0 for the step numbers (whole doubles below 2^31) and a period not 0: the
  // quotient rounds to a whole number only where it is one.
  friend Mask MultipleOf(Lanes i, int period) {
    const Lanes p(static_cast<Element>(period));
    return Of(Isa::Trunc(Isa::Div(i.v, p.v))) * p == i;
  }

  // std::signbit, lane by lane.
  friend Mask SignBit(Lanes a) { return {Isa::SignBit(a.v)}; }
  friend Lanes Abs(Lanes a) { return Of(Isa::Abs(a.v)); }
  // Toward zero, to a whole number.
  friend Lanes Trunc(Lanes a) { return Of(Isa::Trunc(a.v)); }
  friend Lanes Sqrt(Lanes a) { return Of(Isa::Sqrt(a.v)); }

  // The real functions of numbers/deterministic_math.h: SLEEF's vector functions where the
  // formulas take SLEEF's, else the C library's lane by lane.
#if defined(MIRABO_DETERMINISTIC_MATH) && MIRABO_DETERMINISTIC_MATH
  friend Lanes Sin(Lanes a) { return Of(Isa::Sin(a.v)); }
  friend Lanes Cos(Lanes a) { return Of(Isa::Cos(a.v)); }
  friend Lanes Tan(Lanes a) { return Of(Isa::Tan(a.v)); }
  friend Lanes Asin(Lanes a) { return Of(Isa::Asin(a.v)); }
  friend Lanes Exp(Lanes a) { return Of(Isa::Exp(a.v)); }
  friend Lanes Log(Lanes a) { return Of(Isa::Log(a.v)); }
  friend Lanes Atan2(Lanes y, Lanes x) { return Of(Isa::Atan2(y.v, x.v)); }
  // As numbers/deterministic_math.h's pow, a lane of doubles whose y is 1 and x from 0 to
  // below 2^1023 is x itself; the call is left out where every lane is such.
  friend Lanes Pow(Lanes a, Lanes b) {
    if constexpr (std::is_same_v<Element, double>) {
      const Mask itself = b == Lanes(1.0) && a >= Lanes(0.0) && a < Lanes(0x1p1023);
      if (itself.Bits() == (1 << kCount) - 1) return a;
    }
    return Of(Isa::Pow(a.v, b.v));
  }
#else
  template <class Fn>
  static Lanes Each(Lanes a, Fn fn) {
    alignas(64) Element t[kCount];
    a.Store(t);
    for (Element& x : t) x = fn(x);
    return Load(t);
  }
  template <class Fn>
  static Lanes Each(Lanes a, Lanes b, Fn fn) {
    alignas(64) Element t[kCount], u[kCount];
    a.Store(t);
    b.Store(u);
    for (int l = 0; l < kCount; ++l) t[l] = fn(t[l], u[l]);
    return Load(t);
  }
  friend Lanes Sin(Lanes a) { return Each(a, [](Element x) { return std::sin(x); }); }
  friend Lanes Cos(Lanes a) { return Each(a, [](Element x) { return std::cos(x); }); }
  friend Lanes Tan(Lanes a) { return Each(a, [](Element x) { return std::tan(x); }); }
  friend Lanes Asin(Lanes a) { return Each(a, [](Element x) { return std::asin(x); }); }
  friend Lanes Exp(Lanes a) { return Each(a, [](Element x) { return std::exp(x); }); }
  friend Lanes Log(Lanes a) { return Each(a, [](Element x) { return std::log(x); }); }
  friend Lanes Atan2(Lanes y, Lanes x) {
    return Each(y, x, [](Element a, Element b) { return std::atan2(a, b); });
  }
  friend Lanes Pow(Lanes a, Lanes b) {
    return Each(a, b, [](Element x, Element y) { return std::pow(x, y); });
  }
#endif
};

}  // namespace simd
