// The numbers the finder (deep/finder.h) runs a formula's step over: an MPFR real with
// operators, and dual numbers (numbers/dual.h) carrying the two partial derivatives of a value with respect to
// the two coordinates of one point (the parameter c, or a Julia set's start point). A step
// written once as a template gives the orbit (over Real), its Jacobian along the orbit in
// long double (over Dual<long double>) and Newton's Jacobian in full precision (over
// Dual<Real>); abs folds take the sign of the value, so a folded step yields the Jacobian of
// the sign case it is in.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <string>
#include <utility>

#include "numbers/dual.h"

namespace finder {

// A real number of the precision Real::Bits() had when it was made (per thread).
class Real {
 public:
  static long& Bits() {
    thread_local long bits = 64;
    return bits;
  }

  Real() { mpfr_init2(v_, Bits()); mpfr_set_zero(v_, 1); }
  Real(double d) { mpfr_init2(v_, Bits()); mpfr_set_d(v_, d, MPFR_RNDN); }  // NOLINT
  Real(long double d) { mpfr_init2(v_, Bits()); mpfr_set_ld(v_, d, MPFR_RNDN); }  // NOLINT
  Real(int d) { mpfr_init2(v_, Bits()); mpfr_set_si(v_, d, MPFR_RNDN); }  // NOLINT
  Real(const Real& o) { mpfr_init2(v_, mpfr_get_prec(o.v_)); mpfr_set(v_, o.v_, MPFR_RNDN); }
  Real(Real&& o) noexcept {
    mpfr_init2(v_, 2);
    mpfr_swap(v_, o.v_);
  }
  Real& operator=(const Real& o) {
    if (this != &o) {
      mpfr_set_prec(v_, mpfr_get_prec(o.v_));
      mpfr_set(v_, o.v_, MPFR_RNDN);
    }
    return *this;
  }
  Real& operator=(Real&& o) noexcept {
    mpfr_swap(v_, o.v_);
    return *this;
  }
  ~Real() { mpfr_clear(v_); }

  // Reads a decimal number; false (value unchanged) for anything else.
  static bool Parse(const std::string& text, Real& out) {
    if (text.empty()) return false;
    mpfr_t t;
    mpfr_init2(t, Bits());
    char* end = nullptr;
    mpfr_strtofr(t, text.c_str(), &end, 10, MPFR_RNDN);
    const bool ok = end && *end == '\0' && end != text.c_str() && mpfr_number_p(t);
    if (ok) {
      mpfr_set_prec(out.v_, Bits());
      mpfr_set(out.v_, t, MPFR_RNDN);
    }
    mpfr_clear(t);
    return ok;
  }

  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }
  int Sign() const { return mpfr_sgn(v_); }
  long double ToLongDouble() const { return mpfr_get_ld(v_, MPFR_RNDN); }
  // Scientific decimal text with `digits` significant digits.
  std::string ToText(int digits) const {
    std::string format = "%." + std::to_string(digits > 1 ? digits - 1 : 1) + "Re";
    char* out = nullptr;
    if (mpfr_asprintf(&out, format.c_str(), v_) < 0 || !out) return "0";
    std::string text(out);
    mpfr_free_str(out);
    return text;
  }

  friend Real operator+(const Real& a, const Real& b) {
    Real r;
    mpfr_add(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }
  friend Real operator-(const Real& a, const Real& b) {
    Real r;
    mpfr_sub(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }
  friend Real operator*(const Real& a, const Real& b) {
    Real r;
    if (&a == &b) mpfr_sqr(r.v_, a.v_, MPFR_RNDN);
    else mpfr_mul(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }
  friend Real operator/(const Real& a, const Real& b) {
    Real r;
    mpfr_div(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }
  friend Real operator*(double k, const Real& a) {
    Real r;
    mpfr_mul_d(r.v_, a.v_, k, MPFR_RNDN);
    return r;
  }
  friend Real operator+(const Real& a, double k) {
    Real r;
    mpfr_add_d(r.v_, a.v_, k, MPFR_RNDN);
    return r;
  }
  friend Real operator-(const Real& a) {
    Real r;
    mpfr_neg(r.v_, a.v_, MPFR_RNDN);
    return r;
  }
  friend Real Abs(const Real& a) {
    Real r;
    mpfr_abs(r.v_, a.v_, MPFR_RNDN);
    return r;
  }
  friend Real Sqrt(const Real& a) {
    Real r;
    mpfr_sqrt(r.v_, a.v_, MPFR_RNDN);
    return r;
  }

 private:
  mpfr_t v_;
};

inline int SignOf(const Real& a) { return a.Sign(); }
inline int SignOf(long double a) { return (a > 0) - (a < 0); }
inline long double Abs(long double a) { return std::fabs(a); }

// |a| of a dual through the sign of its value: the derivative of the sign case it is in.
template <int N, class T>
Dual<N, T> Abs(const Dual<N, T>& a) {
  return SignOf(a.v) < 0 ? -a : a;
}

// Values with their partial derivatives by the two coordinates of the point looked for.
template <class T>
using Dual2 = Dual<2, T>;

}  // namespace finder
