// The formula rows whose step is written once, over double (the scalar loop of
// engine/formulas.cpp) and over vector lanes (engine/formula_lanes.h): every lane performs
// the scalar step's operations in the same order, so both give the same bits.
//
// A row is a struct: its number, its escape test, its start z0 from the point c, its step
// (z, c, i) -> next z and its test value (next z, i) -> v. Over doubles z and c are Complex
// and i the int step; over lanes z and c are LaneComplex and i the step as a double (exact).
// The branches of a step are Select(condition, a, b) with both sides computed: for doubles
// the same value as the branch itself.
//
// The conventions of engine/formulas.cpp hold here too (x² is x*x as one operand, left to
// right as written otherwise).
//
// Everything is in an unnamed namespace: the file is included by the scalar formulas and by
// the files built for each instruction set, and no function may be shared between them (the
// linker could otherwise keep a copy built with vector instructions for the scalar path).
#pragma once

#include <climits>
#include <cmath>
#include <type_traits>
#include <utility>

#include "numbers/complex.h"
#include "numbers/deterministic_math.h"
#include "numbers/dual.h"
#include "engine/fractal.h"

namespace {

// ---- The common frame's pieces -------------------------------------------------------------

// The five escape tests. Only kind A lets a NaN test value escape: !(v < B) is true for NaN.
enum class Test { A, B, C, D, E };

template <Test K, class V>
inline auto Escapes(V v, V b) {
  if constexpr (K == Test::A) return !(v < b);
  if constexpr (K == Test::B) return v >= b;
  if constexpr (K == Test::C) return v > b;
  if constexpr (K == Test::D) return v < b;
  if constexpr (K == Test::E) return v <= b;
}

// Truncation toward zero that never invokes undefined behaviour: NaN and values outside the
// int range give INT_MIN, which is what the processor's own conversion yields and what the
// parity rules of formulas 23, 132 and 133 are defined with (INT_MIN is even).
inline int TruncToInt(double t) {
  if (t > -2147483649.0 && t < 2147483648.0) return static_cast<int>(t);
  return INT_MIN;
}

// The real helpers of the generic steps, for doubles (the lanes' own are simd/lanes.h's).
inline double Abs(double x) { return std::fabs(x); }
inline double Trunc(double x) { return std::trunc(x); }
inline double Sqrt(double x) { return std::sqrt(x); }
inline double Sin(double x) { return dmath::sin(x); }
inline double Cos(double x) { return dmath::cos(x); }
inline double Tan(double x) { return dmath::tan(x); }
inline double Exp(double x) { return dmath::exp(x); }
inline double Log(double x) { return dmath::log(x); }
inline double Atan2(double y, double x) { return dmath::atan2(y, x); }
inline double Pow(double x, double y) { return dmath::pow(x, y); }
inline double Select(bool c, double a, double b) { return c ? a : b; }
inline Complex Select(bool c, Complex a, Complex b) { return c ? a : b; }
// TruncToInt(t) % 2 == 0.
inline bool Even(double t) { return TruncToInt(t) % 2 == 0; }
// i % 2 != 0 for a step number.
inline bool OddStep(int i) { return i % 2 != 0; }
// i % period == 0 for a step number (period not 0).
inline bool MultipleOf(int i, int period) { return i % period == 0; }

// ---- The same helpers over dual numbers --------------------------------------------------------
//
// A step run over DualComplex (below) carries, beside every value, its derivatives by the
// pixel's column and row. The value parts perform exactly the double step's operations (the
// same functions of numbers/deterministic_math.h, in the same order), so the orbit, its count
// and its test values are the double loop's bit for bit; the parts follow the chain rule.
//
// The helpers are written once over the value type V: double for the scalar loop, vector
// lanes for engine/formula_dual_lanes.h (where each lane performs the scalar operations in the
// same order). A branch is Select(condition, a, b) with both sides computed, which for doubles
// gives the branch's own value.
using PixelDual = Dual<2, double>;

inline bool SignBit(double x) { return std::signbit(x); }
// Whether the condition holds anywhere: itself for a bool, any lane for a mask of lanes.
inline bool Any(bool c) { return c; }
template <class Mask>
inline bool Any(const Mask& c) {
  return c.Bits() != 0;
}

// f(x) with the parts f'(x)·x'. A part that is 0 stays 0 even where f' is infinite (the
// square root or a power below 1 of 0, the logarithm of 0): a constant stays a constant, as
// formula 112's first step sqrt(M1·0²) from z0 = 0 needs.
template <class V>
inline Dual<2, V> Scaled(V v, const Dual<2, V>& x, V factor) {
  Dual<2, V> r{v, {}};
  for (int k = 0; k < 2; ++k) r.d[k] = Select(x.d[k] == 0.0, V(0.0), factor * x.d[k]);
  return r;
}
// fabs of the value (so −0 gives +0 as the double step does); the parts of the side it is on.
template <class V>
inline Dual<2, V> Abs(const Dual<2, V>& x) {
  return Scaled(Abs(x.v), x, Select(SignBit(x.v), V(-1.0), V(1.0)));
}
template <class V>
inline Dual<2, V> Sqrt(const Dual<2, V>& x) {
  const V v = Sqrt(x.v);
  return Scaled(v, x, V(0.5 / v));
}
template <class V>
inline Dual<2, V> Sin(const Dual<2, V>& x) {
  return Scaled(Sin(x.v), x, Cos(x.v));
}
template <class V>
inline Dual<2, V> Cos(const Dual<2, V>& x) {
  return Scaled(Cos(x.v), x, V(-Sin(x.v)));
}
template <class V>
inline Dual<2, V> Tan(const Dual<2, V>& x) {
  const V v = Tan(x.v);
  return Scaled(v, x, V(1.0 + v * v));
}
template <class V>
inline Dual<2, V> Exp(const Dual<2, V>& x) {
  const V v = Exp(x.v);
  return Scaled(v, x, v);
}
template <class V>
inline Dual<2, V> Log(const Dual<2, V>& x) {
  return Scaled(Log(x.v), x, V(1.0 / x.v));
}
template <class V>
inline Dual<2, V> Atan2(const Dual<2, V>& y, const Dual<2, V>& x) {
  Dual<2, V> r{Atan2(y.v, x.v), {}};
  const V q = x.v * x.v + y.v * y.v;
  for (int k = 0; k < 2; ++k) {
    const V t = x.v * y.d[k] - y.v * x.d[k];
    r.d[k] = Select(t == 0.0, V(0.0), V(t / q));  // a constant's angle, also at the origin
  }
  return r;
}
// (x^p)' = p x^p / x, one power less than p x^(p-1) (which serves at x = 0, computed only
// where a value is 0). p a double, or lanes of powers over lanes.
template <class V, class P>
  requires std::is_convertible_v<P, V>
inline Dual<2, V> Pow(const Dual<2, V>& x, P power) {
  const V p(power);
  const V v = Pow(x.v, p);
  const auto zero = x.v == 0.0;
  V factor = p * v / x.v;
  if (Any(zero)) factor = Select(zero, V(p * Pow(x.v, V(p - 1.0))), factor);
  return Scaled(v, x, factor);
}
// Sin(t) and Cos(t) at once: the same values, two real functions instead of four.
template <class V>
inline void SinCos(const Dual<2, V>& t, Dual<2, V>& s, Dual<2, V>& c) {
  const V sv = Sin(t.v), cv = Cos(t.v);
  s = Scaled(sv, t, cv);
  c = Scaled(cv, t, V(-sv));
}
template <class Mask, class V>
inline Dual<2, V> Select(Mask c, const Dual<2, V>& a, const Dual<2, V>& b) {
  return {Select(c, a.v, b.v), {Select(c, a.d[0], b.d[0]), Select(c, a.d[1], b.d[1])}};
}
template <class V>
inline auto Even(const Dual<2, V>& t) {
  return Even(t.v);
}

// numbers/complex.h's complex over dual parts of V: every operation the same as Complex's.
template <class V>
struct DualComplexOf {
  using T = Dual<2, V>;
  using Mask = decltype(std::declval<V>() == 0.0);
  T re, im;

  static T Constant(V a) { return T{a, {V(0.0), V(0.0)}}; }

  DualComplexOf() = default;
  DualComplexOf(T r, T i) : re(r), im(i) {}
  DualComplexOf(double r, double i) : re(Constant(r)), im(Constant(i)) {}
  DualComplexOf(V r, V i)
    requires(!std::is_same_v<V, double>)
      : re(Constant(r)), im(Constant(i)) {}
  DualComplexOf(T r, double i) : re(r), im(Constant(i)) {}
  DualComplexOf(double r, T i) : re(Constant(r)), im(i) {}
  // A constant (no derivative).
  DualComplexOf(Complex z)  // NOLINT(google-explicit-constructor)
      : DualComplexOf(z.re, z.im) {}

  friend DualComplexOf operator+(const DualComplexOf& z, const DualComplexOf& w) {
    return {z.re + w.re, z.im + w.im};
  }
  friend DualComplexOf operator-(const DualComplexOf& z, const DualComplexOf& w) {
    return {z.re - w.re, z.im - w.im};
  }
  friend DualComplexOf operator*(const DualComplexOf& z, const DualComplexOf& w) {
    return {z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re};
  }
  friend DualComplexOf operator+(const DualComplexOf& z, double r) { return {z.re + r, z.im}; }
  friend DualComplexOf operator-(const DualComplexOf& z, double r) { return {z.re - r, z.im}; }
  friend DualComplexOf operator*(const DualComplexOf& z, double r) {
    return {z.re * r, z.im * r};
  }
  friend DualComplexOf operator+(const DualComplexOf& z, const T& r) { return {z.re + r, z.im}; }
  friend DualComplexOf operator-(const DualComplexOf& z, const T& r) { return {z.re - r, z.im}; }
  friend DualComplexOf operator*(const DualComplexOf& z, const T& r) {
    return {z.re * r, z.im * r};
  }
  friend DualComplexOf operator/(const DualComplexOf& z, const DualComplexOf& w) {
    const T d = w.re * w.re + w.im * w.im;
    return {(z.re * w.re + z.im * w.im) / d, (z.im * w.re - z.re * w.im) / d};
  }
  friend DualComplexOf operator/(const DualComplexOf& z, double r) {
    const double r2 = r * r;
    return {z.re * r / r2, z.im * r / r2};
  }
  friend DualComplexOf operator/(const DualComplexOf& z, const T& r) {
    const T r2 = r * r;
    return {z.re * r / r2, z.im * r / r2};
  }
  friend DualComplexOf Select(Mask c, const DualComplexOf& a, const DualComplexOf& b) {
    return {Select(c, a.re, b.re), Select(c, a.im, b.im)};
  }

  friend T abs(const DualComplexOf& z) {
    const T p = Abs(z.re);
    const T q = Abs(z.im);
    const Mask larger = p.v > q.v;
    const T big = Select(larger, p, q);
    const T small = Select(larger, q, p);
    const T t = small / big;
    return Select(p.v == 0.0 && q.v == 0.0, Constant(0.0), big * Sqrt(t * t + 1.0));
  }
  friend T arg(const DualComplexOf& z) { return Atan2(z.im, z.re); }
  friend DualComplexOf exp(const DualComplexOf& z) {
    const T e = Exp(z.re);
    T s, c;
    SinCos(z.im, s, c);
    return {e * c, e * s};
  }
  friend DualComplexOf log(const DualComplexOf& z) {
    const T modulus = Select(z.re.v == 0.0 && z.im.v == 0.0, Constant(0.0),
                             Sqrt(z.re * z.re + z.im * z.im));
    return {Log(modulus), Atan2(z.im, z.re)};
  }
  // sin z = (sin x cosh y, cos x sinh y), cos z = (cos x cosh y, −sin x sinh y).
  friend DualComplexOf sin(const DualComplexOf& z) {
    T ch, sh, s, c;
    CoshSinhSinCos(z, ch, sh, s, c);
    return {s * ch, c * sh};
  }
  friend DualComplexOf cos(const DualComplexOf& z) {
    T ch, sh, s, c;
    CoshSinhSinCos(z, ch, sh, s, c);
    return {c * ch, -s * sh};
  }
  // sin z / cos z from one set of the four real functions (not each quotient's own).
  friend DualComplexOf tan(const DualComplexOf& z) {
    T ch, sh, s, c;
    CoshSinhSinCos(z, ch, sh, s, c);
    return DualComplexOf{s * ch, c * sh} / DualComplexOf{c * ch, -s * sh};
  }
  friend DualComplexOf pow(const DualComplexOf& z, double p) {
    const T m = Pow(z.re * z.re + z.im * z.im, p / 2.0);
    const T theta = Atan2(z.im, z.re);
    T s, c;
    SinCos(p * theta, s, c);
    return {m * c, m * s};
  }
  friend DualComplexOf pow(const DualComplexOf& z, const DualComplexOf& w) {
    const T l = Log(abs(z));
    const T a = arg(z);
    const T m = Exp(w.re * l - w.im * a);
    const T t = w.im * l + w.re * a;
    T s, c;
    SinCos(t, s, c);
    return {m * c, m * s};
  }

 private:
  // cosh and sinh of the imaginary part (from its two exponentials), sin and cos of the real.
  static void CoshSinhSinCos(const DualComplexOf& z, T& ch, T& sh, T& s, T& c) {
    const T ep = Exp(z.im);
    const T em = Exp(-z.im);
    ch = (ep + em) / 2.0;
    sh = (ep - em) / 2.0;
    SinCos(z.re, s, c);
  }
};
using DualComplex = DualComplexOf<double>;
// t' = |t|, reflected at M4 into M3 − t'.
template <class T>
inline T AbsFold(T t, double m3, double m4) {
  const T a = Abs(t);
  return Select(a > m4, m3 - a, a);
}

// "a ±R M": R·(2·M) + a − M, in that order.
template <class A, class R>
inline auto Jitter(A a, R r, double m) {
  return r * (2.0 * m) + a - m;
}

template <class C>
inline C AbsParts(C z) {
  return C{Abs(z.re), Abs(z.im)};
}

// A base fixed for a point's whole orbit, kept as its log modulus and angle (the row's state)
// so that pow(b, w) takes them once a point rather than at every step.
template <class C>
inline C LogAndArg(const C& b) {
  return C{Log(abs(b)), arg(b)};
}
// pow(b, w) from b's LogAndArg: the operations of b's own pow(b, w) after those two.
template <class C>
inline C PowFromLogAndArg(const C& logAndArg, const C& w) {
  const auto l = logAndArg.re, a = logAndArg.im;
  const auto m = Exp(w.re * l - w.im * a);
  const auto t = w.im * l + w.re * a;
  return C{m * Cos(t), m * Sin(t)};
}

// arg((d, d)) = atan2(d, d): the quotient of the two parts is exactly 1 wherever d is finite
// and not 0, and the angle one of two values by d's sign, taken once; the function decides
// for 0, the infinities and NaN. Over doubles or lanes.
struct DiagonalArg {
  double positive = Atan2(1.0, 1.0), negative = Atan2(-1.0, -1.0);
  template <class T>
  T operator()(const T& d) const {
    const auto ordinary = Abs(d) <= 1.7976931348623157e308 && d != 0.0;  // false for NaN
    if (Any(!ordinary)) return Atan2(d, d);
    return Select(d > 0.0, T(positive), T(negative));
  }
};

// Test values. Lambdas rather than functions so each row's loop inlines its own.
constexpr auto SumSq = [](auto z, auto) { return z.re * z.re + z.im * z.im; };
constexpr auto DiffSq = [](auto z, auto) { return z.re * z.re - z.im * z.im; };
constexpr auto RatioSq = [](auto z, auto) { return z.re * z.re / (z.im * z.im); };

// Whether |tan s| >= b, mostly without the tangent: |tan s| < b exactly where s lies within
// atan b of a multiple of pi. s's distance r from the nearest multiple k pi comes from pi in
// four parts, the first three short enough that k times each is exact below 2^36 (then r is
// good to 1e-9). Where r is clearly on one side of atan b, that side is the answer; within
// kMargin of it, beyond 2^36, and for a bailout whose atan lies too near 0 or pi/2, the
// tangent decides. kMargin moves the tangent by many thousand units in the last place, and
// the tangent is within one of the true value: both ways give the same answer. The tangent
// of NaN and of the infinities is NaN, never at least b. Over doubles or lanes (a mask).
struct TangentAtLeast {
  static constexpr double kMargin = 1e-7;
  static constexpr double kRange = 68719476736.0;  // 2^36
  static constexpr double kPi[4] = {0x1.921f8p+1, 0x1.aa22p-18, 0x1.68c2p-38,
                                    0x1.a62633145c06ep-57};
  double b, below = -1.0, above = kRange;  // |tan s| < b where r < below, >= b where r > above

  explicit TangentAtLeast(double bailout) : b(bailout) {
    if (bailout > 1e-3 && bailout < 1e5) {
      const double a = Atan2(bailout, 1.0);
      below = a - kMargin;
      above = a + kMargin;
    }
  }
  template <class T>
  auto operator()(T s) const {
    const T t = Abs(s);
    const T k = Trunc(t * (1.0 / 3.141592653589793) + 0.5);
    const T r = Abs((((t - k * kPi[0]) - k * kPi[1]) - k * kPi[2]) - k * kPi[3]);
    const auto inRange = t < kRange;  // false for NaN
    const auto at = inRange && r > above;
    const auto decided = at || (inRange && r < below) || !(t <= 1.7976931348623157e308);
    if (Any(!decided)) return Abs(Tan(s)) >= T(b);
    return at;
  }
};

// Whether the row's orbit, once NaN in both parts, never escapes (kNaNStays): NaN in, NaN
// out of every step (the real functions of NaN are NaN, and the rows that take pow(NaN, 0)
// = 1 still multiply it by a NaN or keep one part NaN), and the test value NaN fails every
// test but kind A's.
template <class Row>
constexpr bool kNaNStays = requires { requires Row::kNaNStays; };

// Whether an orbit whose step gives back its own z stays there for good (kFixedPointStays):
// the step is a function of z and the point alone (no step number, no state that changes,
// no draws), and so is the test value, which did not escape there.
template <class Row>
constexpr bool kFixedPointStays = requires { requires Row::kFixedPointStays; };

// The loops' common pieces, over doubles, lanes and duals alike.

// Whether the row's record reports the continuous escape value: an outward test on |z|².
template <class Row>
constexpr bool kReportsFraction =
    (Row::kTest == Test::A || Row::kTest == Test::B || Row::kTest == Test::C) &&
    std::is_same_v<std::remove_cvref_t<decltype(Row::Value(std::declval<const Fractal&>()))>,
                   std::remove_cvref_t<decltype(SumSq)>>;

// One step of the row from z: the next z, and its test value in v. A row with a state
// changes state in place (its test value may be the state's real part); a random row takes
// its draws from draw. The other rows ignore state and draw.
template <class Row, class Step, class ValueFn, class C, class I, class Draw, class V>
inline C StepRow(const Step& step, const ValueFn& value, const C& z, const C& c, I i,
                 [[maybe_unused]] C& state, [[maybe_unused]] Draw& draw, V& v) {
  if constexpr (Row::kRandom) {
    const C w = step(z, c, i, draw);
    v = value(w, i);
    return w;
  } else if constexpr (Row::kState) {
    const C w = step(z, c, i, state);
    if constexpr (Row::kValueOfState)
      v = state.re;
    else
      v = value(w, i);
    return w;
  } else {
    const C w = step(z, c, i);
    v = value(w, i);
    return w;
  }
}

// ---- The rows --------------------------------------------------------------------------------

// What most rows share: z0 = c, the test value |z|^2, nothing carried beside z. A row may
// add EscapeTest(f), a test (next z, i) -> whether it escapes that answers exactly as the
// escape test on Value does, for the loops that need no test value. A row with
// kState carries a complex state from step to step (its step takes it as a fourth argument
// and may change it; State gives its start), and with kValueOfState its test value is the
// state's real part as the step left it.
template <int kN, Test kK>
struct RowOf {
  static constexpr int kNumber = kN;
  static constexpr Test kTest = kK;
  static constexpr bool kState = false;
  static constexpr bool kValueOfState = false;
  // Whether the record's distance estimate 2 |z| ln|z| / |dz| applies (engine/formula_duals.h):
  // an outward test, whose test value grows with |z|.
  static constexpr bool kDistance = kK == Test::A || kK == Test::B || kK == Test::C;
  // A random row draws Draws(f) numbers a step from the generator seeded with the fractal's
  // seed, the same sequence for every point: its step takes draw, draw(k) the step's k-th
  // number, as a fourth argument (the scalar loop draws them in the order 0, 1, ...).
  static constexpr bool kRandom = false;
  static int Draws(const Fractal&) { return 0; }
  template <class C>
  static C State(const Fractal&, C) { return C{0.0, 0.0}; }
  template <class C>
  static C Start(const Fractal&, C c) { return c; }
  // What the step takes as its point (its second argument): c itself, or for a row whose
  // step reads only a value made of c alone, that value, made once a point rather than at
  // every step.
  template <class C>
  static C StepPoint(const Fractal&, C c) { return c; }
  static auto Value(const Fractal&) { return SumSq; }
};

template <int kN, Test kK>
struct FromZero : RowOf<kN, kK> {
  template <class C>
  static C Start(const Fractal&, C) { return C{0.0, 0.0}; }
};

template <int kN, Test kK>
struct FromM1M2 : RowOf<kN, kK> {
  template <class C>
  static C Start(const Fractal& f, C) { return C{f.modifier1, f.modifier2}; }
};

template <int kN, Test kK>
struct Julia2 : RowOf<kN, kK> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {x * x - y * y - 0.7 + M1, M2 * x * y + 0.27015 + M1};
    };
  }
};
struct Row2 : Julia2<2, Test::B> {};
struct Row3 : Julia2<3, Test::B> {
  static auto Value(const Fractal&) { return DiffSq; }
};
struct Row4 : Julia2<4, Test::B> {
  static constexpr bool kDistance = false;  // escapes on x^2 / y^2, not on |z|
  static auto Value(const Fractal&) { return RatioSq; }
};

struct Row5 : RowOf<5, Test::B> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto, auto i) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {Pow(Abs(x), M2) - Pow(Abs(y), M2) - M1, (i + M3) * x * y - M4};
    };
  }
};

struct Row6 : RowOf<6, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto, auto) -> decltype(z) {
      const auto e = Exp(z.re);
      const auto a = e * Cos(z.im);
      const auto b = e * Sin(z.im);
      return {M1 - 2.0 * a * b, b * b - a * a + M2};
    };
  }
};

struct Row7 : RowOf<7, Test::B> {
  static constexpr bool kState = true;
  template <class C>
  static C State(const Fractal&, C c) { return c; }
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    return [=](auto z, auto, auto, auto& w) -> decltype(z) {
      const decltype(z) next = z * z + w;
      w = w * q + next;
      return next;
    };
  }
};

struct Row8 : RowOf<8, Test::C> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto, auto) -> decltype(z) {
      const auto a = Abs(z.re), b = Abs(z.im);
      const auto s = a * a + b * b;
      return {a / s + M1, b / s + M2};
    };
  }
};

// The test value is the folded point's s, which the step does not return: the state keeps it.
struct Row9 : RowOf<9, Test::D> {
  static constexpr bool kState = true;
  static constexpr bool kValueOfState = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto, auto, auto& s) -> decltype(z) {
      const auto a = AbsFold(z.re, M3, M4), b = AbsFold(z.im, M3, M4);
      s.re = a * a + b * b;
      return {a / s.re + M1, b / s.re + M2};
    };
  }
};

struct Row10 : FromM1M2<10, Test::B> {
  static auto Step(const Fractal& f) {
    const double M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto c, auto) -> decltype(z) {
      using C = decltype(z);
      const C s = z * z + C{c.re - M3, c.im};
      const C t = z * 2.0 + C{c.re - M4, c.im};
      const C u = s / t;
      return u * u;
    };
  }
};

struct Row11 : RowOf<11, Test::B> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1;
    return [=](auto z, auto, auto) -> decltype(z) { return {Abs(z.re) + M1 - z.im, z.re}; };
  }
};

template <int kN, Test kK>
struct Inverted : RowOf<kN, kK> {
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    return [=](auto z, auto, auto) -> decltype(z) {
      using C = decltype(z);
      const auto a = Abs(z.re), b = Abs(z.im);
      return C{a, b} / (a * b) + q;
    };
  }
};
struct Row12 : Inverted<12, Test::E> {};
struct Row13 : Inverted<13, Test::B> {};

struct Row14 : RowOf<14, Test::B> {
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    const double M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto, auto) -> decltype(z) {
      return Select(z.re >= M4, (z - M3) * q, (z + M3) * q);
    };
  }
};

struct Row15 : RowOf<15, Test::B> {
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto, auto) -> decltype(z) {
      return Select(z.im * M1 + M2 * z.re >= M4, (z - M3) * q, (z + M3) * q);
    };
  }
};

struct Row16 : RowOf<16, Test::B> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto, auto) -> decltype(z) {
      using C = decltype(z);
      const auto x = z.re, y = z.im;
      return Select(x > M1, C{x * x - y * y - M2, 2.0 * x * y},
                    C{x * x - y * y - M2 + x * M3, 2.0 * x * y + x * M4});
    };
  }
};

// q / f(z) to the power M3, f one of sin, cos, tan.
template <int kN, int kFunction>
struct PowerOfQuotient : RowOf<kN, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    const double M3 = f.modifier3;
    return [=](auto z, auto, auto) -> decltype(z) {
      using C = decltype(z);
      C w;
      if constexpr (kFunction == 0) w = q / sin(z);
      if constexpr (kFunction == 1) w = q / cos(z);
      if constexpr (kFunction == 2) w = q / tan(z);
      return pow(w, M3);
    };
  }
};
struct Row17 : PowerOfQuotient<17, 0> {};
struct Row18 : PowerOfQuotient<18, 1> {};
struct Row19 : PowerOfQuotient<19, 2> {};

struct Row20 : RowOf<20, Test::D> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto, auto) -> decltype(z) {
      const auto s = z.re * z.re - z.im * z.im;
      return {Abs(z.re) / s - M1, Abs(z.im) / s - M2};
    };
  }
};

struct Row22 : RowOf<22, Test::E> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    return [=](auto z, auto, auto) -> decltype(z) { return q * exp(z); };
  }
};

struct Row23 : RowOf<23, Test::B> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    const bool divide = M2 != 0.0;
    return [=](auto z, auto, auto) -> decltype(z) {
      using C = decltype(z);
      const auto x = z.re, y = z.im;
      const auto even = Even(x / y);
      const auto h = x * x - y * y - M4;
      const auto g = 2.0 * x * y + M2;
      const C onEven = divide ? C{h / 1.4, g / 1.4} : C{h, g};
      return Select(even, onEven, C{M1 + h * M3, g * M3 + M1});
    };
  }
};

struct Row24 : RowOf<24, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    const Complex p{f.modifier3, f.modifier4};
    return [=](auto z, auto, auto) -> decltype(z) { return z + p * z / sin(z) + q; };
  }
};

struct Row25 : RowOf<25, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    const double M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto, auto) -> decltype(z) {
      const decltype(z) w = z * z;
      return pow(w + q, M4) / z * pow(w - q, M3);
    };
  }
};

struct Row106 : FromZero<106, Test::A> {
  static auto Value(const Fractal&) { return DiffSq; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {M1 * (x * x) + c.re - M1 * (y * y), M2 * x * y + c.im};
    };
  }
};

struct Row107 : FromZero<107, Test::A> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto c, auto i) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {i * M1 * (x * x) + c.re - M1 * i * (y * y), M2 * x * y + c.im};
    };
  }
};

struct Row108 : FromM1M2<108, Test::A> {
  static auto Step(const Fractal& f) {
    const double M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {x * x + c.re - y * y, M3 * x * y + c.im};
    };
  }
};

struct Row109 : FromZero<109, Test::A> {
  static constexpr bool kFixedPointStays = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {Cos(x) - M2 * Sin(x) + c.re - (Cos(y) - M3 * Sin(y)), M1 * x * y + c.im};
    };
  }
};

struct Row110 : FromZero<110, Test::A> {
  static constexpr bool kFixedPointStays = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {M2 * Sin(x) + c.re + M3 * Cos(y), M1 * x * y + c.im};
    };
  }
};

struct Row111 : FromZero<111, Test::A> {
  static auto Step(const Fractal& f) {
    const double M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {M2 * (x * x) + c.re - M2 * (y * y), M3 * x * y + c.im};
    };
  }
  static auto Value(const Fractal& f) {
    const double M1 = f.modifier1;
    return [=](auto z, auto i) { return i * M1 * (z.re * z.re) + i * M1 * (z.im * z.im); };
  }
};

struct Row112 : FromZero<112, Test::A> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {Sqrt(M1 * (x * x)) + c.re - Sqrt(M2 * (y * y)), M3 * x * y + c.im};
    };
  }
};

struct Row113 : FromZero<113, Test::A> {
  static constexpr bool kFixedPointStays = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {Tan(M1 * (x * x)) + c.re - Tan(M2 * (y * y)), M3 * x * y + c.im};
    };
  }
};

struct Row114 : FromZero<114, Test::A> {
  static constexpr bool kDistance = false;  // escapes on x^2 / y^2, not on |z|
  static auto Value(const Fractal&) { return RatioSq; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {M1 * (x * x) + c.re - M2 * (y * y), M3 * x * y + c.im};
    };
  }
};

struct Row115 : FromZero<115, Test::A> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto Y = Abs(M3 * x * y + c.im);
      const auto X = -Abs(M1 * (x * x) + c.re - M2 * (y * y));
      return {X, Y};
    };
  }
};

struct Row116 : RowOf<116, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const Complex shift{f.modifier1, f.modifier3};
    const double M2 = f.modifier2;
    return [=](auto z, auto, auto) -> decltype(z) { return pow(z, M2) - shift; };
  }
};

struct Row121 : FromZero<121, Test::A> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto c, auto i) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto X = Select(OddStep(i), c.re + M1 * (x * x) - M1 * (y * y),
                            c.re + Abs(M1 * (x * x) - M1 * (y * y)));
      return {X, M2 * x * y + c.im};
    };
  }
};

struct Row122 : RowOf<122, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto, auto) -> decltype(z) {
      const auto x = z.re, y = z.im;
      return {x + M2 * Sin(y + Tan(M1 * y)), y + M2 * Sin(x + Tan(M1 * x))};
    };
  }
};

struct Row124 : FromM1M2<124, Test::B> {
  static auto Step(const Fractal& f) {
    const Complex m{f.modifier3, 0.0};
    return [=](auto z, auto c, auto) -> decltype(z) {
      const decltype(z) z2 = z * z;
      return c * (z2 + m / z2);
    };
  }
};

// pow((d, d), q) takes (d, d)'s angle from DiagonalArg (the duals from their function).
struct Row125 : RowOf<125, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  template <class C>
  static C Start(const Fractal& f, C c) { return c + Complex{f.modifier3, f.modifier4}; }
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    const Complex e{2.0, 4.0};
    const DiagonalArg diagonal;
    return [=](auto z, auto c, auto) -> decltype(z) {
      using C = decltype(z);
      const auto d = z.re / z.im;
      const C dd{d, d};
      if constexpr (requires { d.d; })
        return pow(z, e) - pow(dd, q) + c;
      else
        return pow(z, e) - PowFromLogAndArg(C{Log(abs(dd)), diagonal(d)}, C{q}) + c;
    };
  }
};

// pow(c, z) + z; the state is c's LogAndArg.
struct Row126 : FromM1M2<126, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kDistance = false;  // escapes on |tan |z|^2|, not on |z|
  static constexpr bool kNaNStays = true;   // exp, cos, sin and tan of NaN are NaN
  static constexpr bool kState = true;
  template <class C>
  static C State(const Fractal&, C c) { return LogAndArg(c); }
  static auto Step(const Fractal&) {
    return [=](auto z, auto, auto, auto& logC) -> decltype(z) {
      return PowFromLogAndArg(logC, z) + z;
    };
  }
  static auto Value(const Fractal&) {
    return [](auto z, auto) { return Abs(Tan(SumSq(z, 0))); };
  }
  // The escape test on Value without the tangent where the bailout's side is clear.
  static auto EscapeTest(const Fractal& f) {
    const TangentAtLeast atLeast(f.bailout);
    return [=](auto z, auto) { return atLeast(SumSq(z, 0)); };
  }
};

struct Row127 : FromM1M2<127, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static auto Step(const Fractal&) {
    return [=](auto z, auto c, auto) -> decltype(z) { return log(z * z) + c; };
  }
};

// The state's real part is the shift, grown by M1 every `period` steps.
struct Row128 : FromZero<128, Test::A> {
  static constexpr bool kState = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    const int period = (M2 > -1.0 && M2 < 1.0) ? 1 : TruncToInt(M2);
    return [=](auto z, auto c, auto i, auto& state) -> decltype(z) {
      const auto x = z.re, y = z.im;
      state.re = Select(MultipleOf(i, period), state.re + M1, state.re);
      const auto shift = state.re;
      return {shift + M3 * (x * x - y * y) + c.re, shift + M4 * x * y + c.im};
    };
  }
};

struct Row129 : FromZero<129, Test::A> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto c, auto) -> decltype(z) {
      const auto xx = z.re * z.re, yy = z.im * z.im;
      return {M1 * xx + c.re + M2 * yy, M3 * xx + c.im - M4 * yy};
    };
  }
  static auto Value(const Fractal&) {
    return [](auto z, auto) { return z.re + z.im; };
  }
};

struct Row130 : RowOf<130, Test::D> {
  static constexpr bool kState = true;
  static constexpr bool kValueOfState = true;
  template <class C>
  static C Start(const Fractal& f, C) { return C{f.modifier2, f.modifier2}; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto c, auto, auto& s) -> decltype(z) {
      const auto a = AbsFold(z.re, M3, M4), b = AbsFold(z.im, M3, M4);
      s.re = a * a + b * b;
      return {a / s.re * M1 + c.re, b / s.re * M1 + c.im};
    };
  }
};

// The parity of the new point decides the step (132: of X·Y, 133: of X / Y).
template <int kN, bool kProduct>
struct ParityOfNewPoint : RowOf<kN, Test::A> {
  template <class C>
  static C Start(const Fractal& f, C) { return C{f.modifier4, 0.0}; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    const bool divide = M2 != 0.0;
    return [=](auto z, auto c, auto) -> decltype(z) {
      using C = decltype(z);
      const auto x = z.re, y = z.im;
      const auto X = x * x + c.re - y * y;
      const auto Y = 2.0 * x * y + c.im;
      const auto even = Even(kProduct ? X * Y : X / Y);
      const C onEven = divide ? C{X / M2, Y / M2} : C{X, Y};
      return Select(even, onEven, C{M1 + X * M3, Y * M3 + M1});
    };
  }
};
struct Row132 : ParityOfNewPoint<132, true> {};
struct Row133 : ParityOfNewPoint<133, false> {};

// The state is the point, scaled at every step.
struct Row134 : FromM1M2<134, Test::B> {
  static constexpr bool kState = true;
  template <class C>
  static C State(const Fractal&, C c) { return c; }
  static auto Step(const Fractal& f) {
    const double M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto, auto, auto& c) -> decltype(z) {
      using C = decltype(z);
      const C z2 = z * z;
      c = C{M3 * c.re, M4 * c.im};
      return AbsParts(z2) + c;
    };
  }
};

struct Row135 : RowOf<135, Test::B> {
  static constexpr bool kState = true;
  template <class C>
  static C Start(const Fractal& f, C) { return C{f.modifier3, f.modifier4}; }
  template <class C>
  static C State(const Fractal&, C c) { return c; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto, auto, auto& c) -> decltype(z) {
      using C = decltype(z);
      const C p = pow(z, M2);
      c = C{M1 * c.re, M1 * c.im};
      return AbsParts(p) + c;
    };
  }
};

// pow(M3 / c, z) + M4 / c; the state is the base M3 / c's LogAndArg, the step's point the
// shift M4 / c.
struct Row137 : FromM1M2<137, Test::B> {
  static constexpr bool kFixedPointStays = true;
  static constexpr bool kNaNStays = true;
  static constexpr bool kState = true;
  template <class C>
  static C State(const Fractal& f, C c) { return LogAndArg(C{Complex{f.modifier3, 0.0}} / c); }
  template <class C>
  static C StepPoint(const Fractal& f, C c) { return C{Complex{f.modifier4, 0.0}} / c; }
  static auto Step(const Fractal&) {
    return [=](auto z, auto shift, auto, auto& logBase) -> decltype(z) {
      return PowFromLogAndArg(logBase, z) + shift;
    };
  }
};

struct Row300 : RowOf<300, Test::B> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2;
    return [=](auto z, auto, auto) -> decltype(z) {
      using C = decltype(z);
      const auto x = z.re, y = z.im;
      const auto u = M1 * x;
      return Select(y > M2, C{u, M1 * y - 2.0 * M2},
                    C{Select(x > M2, u - 2.0 * M2, u), M1 * y});
    };
  }
};

// ---- Random rows ------------------------------------------------------------------------------

template <int kN, Test kK, int kDraws>
struct RandomRow : RowOf<kN, kK> {
  static constexpr bool kRandom = true;
  static int Draws(const Fractal&) { return kDraws; }
};

template <int kN>
struct Random100 : RandomRow<kN, Test::A, 3> {
  template <class C>
  static C Start(const Fractal&, C) { return C{0.0, 0.0}; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto, auto& draw) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto r1 = draw(0);
      const auto r2 = draw(1);
      const auto r3 = draw(2);
      const auto X = Jitter(x * x + c.re - y * y, r1, M1);
      const auto Y = Jitter(Jitter(2.0, r2, M3) * x * y + c.im, r3, M2);
      return {X, Y};
    };
  }
};
// A random row whose step's result has its parts' signs taken off.
template <class Base>
struct AbsPartsOf : Base {
  static auto Step(const Fractal& f) {
    const auto step = Base::Step(f);
    return [=](auto z, auto c, auto i, auto& draw) -> decltype(z) {
      return AbsParts(step(z, c, i, draw));
    };
  }
};
struct Row100 : Random100<100> {};
struct Row104 : Random100<104> {
  static auto Value(const Fractal&) { return DiffSq; }
};
struct Row105 : AbsPartsOf<Random100<105>> {};

template <int kN>
struct Random101 : RandomRow<kN, Test::A, 3> {
  template <class C>
  static C Start(const Fractal&, C) { return C{0.0, 0.0}; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto c, auto, auto& draw) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto p = Jitter(2.0, draw(0), M1);
      const auto g = Jitter(0.0, draw(1), M2);
      const auto r3 = draw(2);
      const auto X = Pow(Abs(x), p) + c.re - Pow(Abs(y), p) + g;
      const auto Y = Jitter(2.0, r3, M3) * x * y + c.im + g;
      return {X, Y};
    };
  }
};
struct Row101 : Random101<101> {};
struct Row102 : Random101<102> {
  static auto Value(const Fractal&) { return DiffSq; }
};
struct Row103 : AbsPartsOf<Random101<103>> {};
struct Row117 : Random101<117> {
  static constexpr bool kDistance = false;  // escapes on x^2 / y^2, not on |z|
  static auto Value(const Fractal&) { return RatioSq; }
};

struct Row119 : RandomRow<119, Test::A, 3> {
  template <class C>
  static C Start(const Fractal&, C) { return C{0.0, 0.0}; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
    return [=](auto z, auto c, auto, auto& draw) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto k = Jitter(M1, draw(0), M2);
      const auto r2 = draw(1);
      const auto r3 = draw(2);
      const auto X = Jitter(k * Abs(x) + c.re - k * Abs(y), r2, M3);
      const auto Y = Jitter((M4 + 2.0) * x * y + c.im, r3, M3);
      return {X, Y};
    };
  }
};

struct Row123 : RandomRow<123, Test::B, 2> {
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const Complex q{f.modifier1, f.modifier2};
    const double M3 = f.modifier3;
    return [=](auto z, auto, auto, auto& draw) -> decltype(z) {
      const decltype(z) p = pow(z, q);
      const auto r1 = draw(0);
      const auto r2 = draw(1);
      return {Jitter(p.re, r1, M3), Jitter(p.im, r2, M3)};
    };
  }
};

struct Row200 : RandomRow<200, Test::B, 3> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto, auto, auto& draw) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto r1 = draw(0);
      const auto r2 = draw(1);
      const auto r3 = draw(2);
      const auto X = Jitter(x * x - y * y - 0.7, r1, M1);
      const auto Y = Jitter(Jitter(M3, r2, M2) * x * y + 0.27015, r3, M1);
      return {X, Y};
    };
  }
};

template <int kN>
struct Random201 : RandomRow<kN, Test::B, 4> {
  static constexpr bool kNaNStays = true;
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto, auto, auto& draw) -> decltype(z) {
      const auto x = z.re, y = z.im;
      const auto px = Jitter(M3, draw(0), M1);
      const auto py = Jitter(M3, draw(1), M1);
      const auto r3 = draw(2);
      const auto r4 = draw(3);
      const auto X = Jitter(Pow(Abs(x), px) - Pow(Abs(y), py) - 0.7, r3, M2);
      const auto Y = Jitter(2.0 * x * y + 0.27015, r4, M2);
      return {X, Y};
    };
  }
};
struct Row201 : Random201<201> {};
struct Row202 : Random201<202> {
  static auto Value(const Fractal&) { return DiffSq; }
};
struct Row203 : Random201<203> {
  static constexpr bool kDistance = false;  // escapes on x^2 / y^2, not on |z|
  static auto Value(const Fractal&) { return RatioSq; }
};

struct Row204 : RandomRow<204, Test::B, 2> {
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
    return [=](auto z, auto, auto, auto& draw) -> decltype(z) {
      using C = decltype(z);
      const auto r1 = draw(0);
      const auto r2 = draw(1);
      return pow(z, M1) + Complex{-0.7, 0.27015} + C{M2 + M3 * r2, M2 + M3 * r1};
    };
  }
};

// Random only when M4 != 0 (no draw at all otherwise).
struct Row205 : RandomRow<205, Test::B, 1> {
  static int Draws(const Fractal& f) { return f.modifier4 != 0.0 ? 1 : 0; }
  static auto Step(const Fractal& f) {
    const double M1 = f.modifier1, M4 = f.modifier4;
    const Complex shift{f.modifier2, f.modifier3};
    const bool jitter = M4 != 0.0;
    return [=](auto z, auto, auto, auto& draw) -> decltype(z) {
      decltype(z) p = pow(z, M1) + shift;
      if (jitter) p.re = Jitter(p.re, draw(0), M4);
      return AbsParts(p);
    };
  }
};

// Every row above, for the tables that list them.
template <class... Rows>
struct RowList {};
using LaneRows =
    RowList<Row2, Row3, Row4, Row5, Row6, Row7, Row8, Row9, Row10, Row11, Row12, Row13, Row14,
            Row15, Row16, Row17, Row18, Row19, Row20, Row22, Row23, Row24, Row25, Row106,
            Row107, Row108, Row109, Row110, Row111, Row112, Row113, Row114, Row115, Row116,
            Row121, Row122, Row124, Row125, Row126, Row127, Row128, Row129, Row130, Row132,
            Row133, Row134, Row135, Row137, Row300, Row100, Row101, Row102, Row103, Row104,
            Row105, Row117, Row119, Row123, Row200, Row201, Row202, Row203, Row204, Row205>;

}  // namespace
