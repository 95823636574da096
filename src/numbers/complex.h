// The complex value type of the formula library.
//
// Every operation is written out by hand instead of using std::complex: the formulas' pictures
// depend on the exact sequence of roundings, and std::complex's division scales, its abs uses
// hypot and its transcendental functions differ between library versions. Keeping the
// definitions here, with the real functions of numbers/deterministic_math.h, makes a picture
// identical on every machine (together with -ffp-contract=off).
#pragma once

#include <cmath>

#include "numbers/deterministic_math.h"

struct Complex {
  double re = 0.0;
  double im = 0.0;
};

inline Complex operator+(Complex z, Complex w) { return {z.re + w.re, z.im + w.im}; }
inline Complex operator-(Complex z, Complex w) { return {z.re - w.re, z.im - w.im}; }
inline Complex operator*(Complex z, Complex w) {
  return {z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re};
}
// A real operand only shifts the real part.
inline Complex operator+(Complex z, double r) { return {z.re + r, z.im}; }
inline Complex operator-(Complex z, double r) { return {z.re - r, z.im}; }
inline Complex operator*(Complex z, double r) { return {z.re * r, z.im * r}; }

// Deliberately unscaled: near-zero and huge divisors give the infinities and NaNs that the
// escape tests are defined to handle.
inline Complex operator/(Complex z, Complex w) {
  const double d = w.re * w.re + w.im * w.im;
  return {(z.re * w.re + z.im * w.im) / d, (z.im * w.re - z.re * w.im) / d};
}
// Written as a·r / r² rather than a / r so that r = 0 gives 0/0 = NaN even for a = ±inf, and
// a finite a over 0 gives NaN rather than an infinity (formulas 12 and 13 rely on that).
inline Complex operator/(Complex z, double r) {
  const double r2 = r * r;
  return {z.re * r / r2, z.im * r / r2};
}

inline double norm(Complex z) { return z.re * z.re + z.im * z.im; }

// The overflow-safe modulus; 0 is special-cased because min/max would be 0/0.
inline double abs(Complex z) {
  const double p = std::fabs(z.re);
  const double q = std::fabs(z.im);
  if (p == 0.0 && q == 0.0) return 0.0;
  const double big = p > q ? p : q;
  const double small = p > q ? q : p;
  const double t = small / big;
  return big * std::sqrt(t * t + 1.0);
}

inline double arg(Complex z) { return dmath::atan2(z.im, z.re); }

inline Complex exp(Complex z) {
  const double e = dmath::exp(z.re);
  return {e * dmath::cos(z.im), e * dmath::sin(z.im)};
}

// log(0) is (-inf, atan2(0, 0)): the modulus is taken as exactly 0 there.
inline Complex log(Complex z) {
  const double modulus =
      (z.re == 0.0 && z.im == 0.0) ? 0.0 : std::sqrt(z.re * z.re + z.im * z.im);
  return {dmath::log(modulus), dmath::atan2(z.im, z.re)};
}

// cosh and sinh from two exponentials, so large imaginary parts overflow the same way
// everywhere instead of depending on the C library's cosh/sinh.
inline Complex sin(Complex z) {
  const double ep = dmath::exp(z.im);
  const double em = dmath::exp(-z.im);
  const double ch = (ep + em) / 2.0;
  const double sh = (ep - em) / 2.0;
  return {dmath::sin(z.re) * ch, dmath::cos(z.re) * sh};
}

inline Complex cos(Complex z) {
  const double ep = dmath::exp(z.im);
  const double em = dmath::exp(-z.im);
  const double ch = (ep + em) / 2.0;
  const double sh = (ep - em) / 2.0;
  return {dmath::cos(z.re) * ch, -dmath::sin(z.re) * sh};
}

// sin z / cos z from one set of the four real functions (not each quotient's own).
inline Complex tan(Complex z) {
  const double ep = dmath::exp(z.im);
  const double em = dmath::exp(-z.im);
  const double ch = (ep + em) / 2.0;
  const double sh = (ep - em) / 2.0;
  const double s = dmath::sin(z.re), c = dmath::cos(z.re);
  return Complex{s * ch, c * sh} / Complex{c * ch, -s * sh};
}

// z^p for real p through the squared modulus, which avoids one square root.
inline Complex pow(Complex z, double p) {
  const double m = dmath::pow(z.re * z.re + z.im * z.im, p / 2.0);
  const double theta = dmath::atan2(z.im, z.re);
  return {m * dmath::cos(p * theta), m * dmath::sin(p * theta)};
}

inline Complex pow(Complex z, Complex w) {
  const double l = dmath::log(abs(z));
  const double a = arg(z);
  const double m = dmath::exp(w.re * l - w.im * a);
  const double t = w.im * l + w.re * a;
  return {m * dmath::cos(t), m * dmath::sin(t)};
}
