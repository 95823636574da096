// The derivative of a pixel's orbit for the distance estimate, carried beside its offset.
//
// It is taken with respect to the picture's column and row, not to c: D = (u, w), u = dz/ds
// and w = dz/dr for the column s and row r, so D_0 = 0 and
//     D_{n+1} = J(z_n) D_n + h
// with J the step's Jacobian at the full point z_n and h the plane's step of one column and
// of one row (DeepPixelSteps). Through a composed step of the skipping table
// (z -> A·z + B·dc, deep/bla.h) it goes the same linear way, D -> A·D + B·h.
//
// Deep in the plane h lies far below double's range while D at the escape is of the order of
// |z| ln|z| over the distance in pixels, so D is kept as four doubles times one power of two
// 2^e shared by them, the doubles held between 2^-400 and 2^400 (rescaled, exactly, when they
// leave that band; the step made again in WideDouble where they could not hold its result),
// and h at the same scale. The Jacobian needs the full point only to a double's precision,
// which any offset loop has (or with a wide exponent where the point lies below 2^-1000).
//
// NoDerivative is the loops' default: they then carry nothing and compile as without it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "deep/params.h"
#include "numbers/scaled_double.h"
#include "numbers/wide_double.h"

struct NoDerivative {
  static constexpr bool kOn = false;
};

// The carrying of D for any step: D -> J·D + h (or J·D where c has no part in the step),
// with J the step's Jacobian at the full point, which the formula's own derivative type
// computes (Formula1Derivative below, the stepwise family's in deep/stepwise_internal.h), and
// D -> A·D + B·h through a composed step.
class PlaneDerivative {
 public:
  static constexpr bool kOn = true;

  PlaneDerivative(const DeepPixelSteps& steps, DeepEscapeDerivative* out)
      : steps_(steps), out_(out) {
    int64_t top = std::max(std::max(steps.colX.Exponent(), steps.colY.Exponent()),
                           std::max(steps.rowX.Exponent(), steps.rowY.Exponent()));
    if (top == WideDouble::kZeroExponent || top == WideDouble::kNotFiniteExponent) top = 0;
    e_ = top;
    StepsAtScale();
  }

  // D_0 = h, for orbits that start at the pixel's own point.
  void StartAtPoint() { ux_ = hcx_, uy_ = hcy_, wx_ = hrx_, wy_ = hry_; }

  // One exact step by the Jacobian J = [[j0, j1], [j2, j3]], h added when c is in the step.
  // Where the result leaves the doubles' band (it has grown, or it shrank by a pass close to
  // 0 below what the doubles at this scale hold, h included) the step is made again in
  // WideDouble.
  template <bool kWithC = true>
  [[gnu::always_inline]] void StepBy(double j0, double j1, double j2, double j3) {
    double nux = j0 * ux_ + j1 * uy_, nuy = j2 * ux_ + j3 * uy_;
    double nwx = j0 * wx_ + j1 * wy_, nwy = j2 * wx_ + j3 * wy_;
    if constexpr (kWithC) nux += hcx_, nuy += hcy_, nwx += hrx_, nwy += hry_;
    const double m = Largest(nux, nuy, nwx, nwy);
    if (!(m <= kHigh && m >= kLow)) [[unlikely]] {
      if (!Held(m)) {
        const WideDouble j[4] = {WideDouble::Of(j0), WideDouble::Of(j1), WideDouble::Of(j2),
                                 WideDouble::Of(j3)};
        StepWideBy(j, kWithC);
        return;
      }
      ux_ = nux, uy_ = nuy, wx_ = nwx, wy_ = nwy;
      Rescale(m);
      return;
    }
    ux_ = nux, uy_ = nuy, wx_ = nwx, wy_ = nwy;
  }

  // The same with a Jacobian of any size (from a full point below double's range), in
  // WideDouble.
  void StepWideBy(const WideDouble* j, bool withC) {
    const WideDouble one = WideDouble::Of(withC ? 1.0 : 0.0);
    const WideDouble i[4] = {one, WideDouble{}, WideDouble{}, one};
    Compose(j, i);
  }

  // A composed step with coefficients in doubles.
  void Compose(const double* a, const double* b) {
    const double nux = (a[0] * ux_ + a[1] * uy_) + (b[0] * hcx_ + b[1] * hcy_);
    const double nuy = (a[2] * ux_ + a[3] * uy_) + (b[2] * hcx_ + b[3] * hcy_);
    const double nwx = (a[0] * wx_ + a[1] * wy_) + (b[0] * hrx_ + b[1] * hry_);
    const double nwy = (a[2] * wx_ + a[3] * wy_) + (b[2] * hrx_ + b[3] * hry_);
    const double m = Largest(nux, nuy, nwx, nwy);
    if (!(m <= kHigh && m >= kLow)) [[unlikely]] {
      if (!Held(m)) {
        WideDouble wa[4], wb[4];
        for (int k = 0; k < 4; ++k) wa[k] = WideDouble::Of(a[k]), wb[k] = WideDouble::Of(b[k]);
        Compose(wa, wb);
        return;
      }
      ux_ = nux, uy_ = nuy, wx_ = nwx, wy_ = nwy;
      Rescale(m);
      return;
    }
    ux_ = nux, uy_ = nuy, wx_ = nwx, wy_ = nwy;
  }

  // A composed step with coefficients of any size (the wide table's), in WideDouble; the
  // doubles then take the scale of the result's largest part.
  [[gnu::noinline]] void Compose(const WideDouble* a, const WideDouble* b) {
    using W = WideDouble;
    const W ux = W::Normal(ux_, e_), uy = W::Normal(uy_, e_);
    const W wx = W::Normal(wx_, e_), wy = W::Normal(wy_, e_);
    const W r[4] = {(a[0] * ux + a[1] * uy) + (b[0] * steps_.colX + b[1] * steps_.colY),
                    (a[2] * ux + a[3] * uy) + (b[2] * steps_.colX + b[3] * steps_.colY),
                    (a[0] * wx + a[1] * wy) + (b[0] * steps_.rowX + b[1] * steps_.rowY),
                    (a[2] * wx + a[3] * wy) + (b[2] * steps_.rowX + b[3] * steps_.rowY)};
    int64_t top = W::kZeroExponent;
    for (const W& v : r)
      if (!v.IsZero()) top = std::max(top, v.Exponent());
    if (top == W::kNotFiniteExponent) {
      ux_ = uy_ = wx_ = wy_ = NAN;
      return;
    }
    if (top != W::kZeroExponent) e_ = top;
    ux_ = Unscale(r[0], e_), uy_ = Unscale(r[1], e_), wx_ = Unscale(r[2], e_),
    wy_ = Unscale(r[3], e_);
    StepsAtScale();
  }

  // The pixel escaped at the full point (x, y): its record.
  void Escaped(double x, double y) const {
    if (out_ == nullptr) return;
    *out_ = {x, y, TimesPow2(ux_, e_), TimesPow2(uy_, e_), TimesPow2(wx_, e_),
             TimesPow2(wy_, e_)};
  }

 private:
  static constexpr double kHigh = 0x1p400, kLow = 0x1p-400;

  [[gnu::always_inline]] static double Largest(double a, double b, double c, double d) {
    return std::max(std::max(std::fabs(a), std::fabs(b)), std::max(std::fabs(c), std::fabs(d)));
  }

  // Whether doubles that left the band still hold the step's result: between 2^-900 and
  // 2^1000, whatever their products dropped below double's range (or h below 2^-1000 of the
  // scale) is below 2^-100 of it. Else (0 after a pass close to 0, not finite) the step is
  // made again in WideDouble.
  static bool Held(double m) { return m >= 0x1p-900 && m <= 0x1p1000; }

  // Brings the doubles back to the band, exactly (powers of two), and h with them.
  [[gnu::noinline]] void Rescale(double m) {
    const int k = std::ilogb(m);
    ux_ = TimesPow2(ux_, -k), uy_ = TimesPow2(uy_, -k), wx_ = TimesPow2(wx_, -k),
    wy_ = TimesPow2(wy_, -k);
    e_ += k;
    StepsAtScale();
  }

  // h at the scale 2^e; parts below 2^-1000 of it are 0 (they are then below 2^-600 of D,
  // and kept out of double's subnormals).
  void StepsAtScale() {
    auto at = [&](const WideDouble& v) {
      const double d = Unscale(v, e_);
      return std::fabs(d) < 0x1p-1000 ? 0.0 : d;
    };
    hcx_ = at(steps_.colX), hcy_ = at(steps_.colY), hrx_ = at(steps_.rowX),
    hry_ = at(steps_.rowY);
  }

  double ux_ = 0.0, uy_ = 0.0, wx_ = 0.0, wy_ = 0.0;
  double hcx_ = 0.0, hcy_ = 0.0, hrx_ = 0.0, hry_ = 0.0;
  int64_t e_ = 0;
  DeepPixelSteps steps_;
  DeepEscapeDerivative* out_;
};

// Formula 1's derivative: J = [[2·M1·x, −2·M1·y], [M2·y, M2·x]] at the full point (x, y).
class Formula1Derivative : public PlaneDerivative {
 public:
  Formula1Derivative(const DeepParams& f, const DeepPixelSteps& steps, DeepEscapeDerivative* out)
      : PlaneDerivative(steps, out), twoM1_(2.0 * f.modifier1), m2_(f.modifier2) {}

  // One exact step from the full point (x, y).
  [[gnu::always_inline]] void Step(double x, double y) {
    const double a = twoM1_ * x, c = twoM1_ * y;
    StepBy(a, -c, m2_ * y, m2_ * x);
  }

  // The same from a full point of any size (one below double's range, as after a rebase deep
  // in the plane), in WideDouble.
  void StepWide(const WideDouble& x, const WideDouble& y) {
    const WideDouble twoM1 = WideDouble::Of(twoM1_), m2 = WideDouble::Of(m2_);
    const WideDouble j[4] = {twoM1 * x, -(twoM1 * y), m2 * y, m2 * x};
    StepWideBy(j, true);
  }

 private:
  double twoM1_, m2_;
};
