// Dual numbers with N first-order parts: v + d[0]·e0 + ... + d[N-1]·e(N-1), where every
// product of two of the e's is 0. Computing a function over them gives its value and, in d,
// its partial derivatives by the N variables at once (variable k is Variable(a, k)), exactly
// the derivative of the operations performed, each part rounded like an operation of T
// (double by default; long double or a big float where more precision is needed).
// So a formula's step run over duals gives its linearisation about a point.
#pragma once

#include <array>

template <int N, class T = double>
struct Dual {
  T v{};
  std::array<T, N> d{};

  static Dual Constant(const T& a) { return Dual{a, {}}; }
  // The k-th variable at the value a.
  static Dual Variable(const T& a, int k) {
    Dual x{a, {}};
    x.d[k] = T(1.0);
    return x;
  }

  friend Dual operator-(const Dual& a) {
    Dual r{-a.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = -a.d[k];
    return r;
  }
  friend Dual operator+(const Dual& a, const Dual& b) {
    Dual r{a.v + b.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = a.d[k] + b.d[k];
    return r;
  }
  friend Dual operator-(const Dual& a, const Dual& b) {
    Dual r{a.v - b.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = a.d[k] - b.d[k];
    return r;
  }
  // (a + a'e)(b + b'e) = ab + (a'b + ab')e.
  friend Dual operator*(const Dual& a, const Dual& b) {
    Dual r{a.v * b.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
    return r;
  }
  // A constant factor or term.
  friend Dual operator*(double c, const Dual& a) {
    Dual r{c * a.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = c * a.d[k];
    return r;
  }
  friend Dual operator+(const Dual& a, double c) { return Dual{a.v + c, a.d}; }
  // The other mixings with a constant: the value part is the plain operation on a.v, so a
  // step over duals computes exactly the bits of the same step over T.
  friend Dual operator+(double c, const Dual& a) { return Dual{c + a.v, a.d}; }
  friend Dual operator-(const Dual& a, double c) { return Dual{a.v - c, a.d}; }
  friend Dual operator-(double c, const Dual& a) {
    Dual r{c - a.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = -a.d[k];
    return r;
  }
  friend Dual operator*(const Dual& a, double c) {
    Dual r{a.v * c, {}};
    for (int k = 0; k < N; ++k) r.d[k] = a.d[k] * c;
    return r;
  }
  // a / b = q with q' = (a' − q b') / b.
  friend Dual operator/(const Dual& a, const Dual& b) {
    Dual r{a.v / b.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = (a.d[k] - r.v * b.d[k]) / b.v;
    return r;
  }
  friend Dual operator/(const Dual& a, double c) {
    Dual r{a.v / c, {}};
    for (int k = 0; k < N; ++k) r.d[k] = a.d[k] / c;
    return r;
  }
  // c / b = q with q' = −q b' / b.
  friend Dual operator/(double c, const Dual& b) {
    Dual r{c / b.v, {}};
    for (int k = 0; k < N; ++k) r.d[k] = -(r.v * b.d[k]) / b.v;
    return r;
  }
  // Orders compare the values alone, giving what T's comparison gives (a bool, or a mask of
  // lanes for a T of vector lanes).
  friend auto operator<(const Dual& a, const Dual& b) { return a.v < b.v; }
  friend auto operator>(const Dual& a, const Dual& b) { return a.v > b.v; }
  friend auto operator<=(const Dual& a, const Dual& b) { return a.v <= b.v; }
  friend auto operator>=(const Dual& a, const Dual& b) { return a.v >= b.v; }
  friend auto operator<(const Dual& a, double c) { return a.v < c; }
  friend auto operator>(const Dual& a, double c) { return a.v > c; }
  friend auto operator<=(const Dual& a, double c) { return a.v <= c; }
  friend auto operator>=(const Dual& a, double c) { return a.v >= c; }
  friend auto operator==(const Dual& a, double c) { return a.v == c; }
};
