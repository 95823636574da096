// A binary floating-point number of any precision (MPFR underneath), owned like a value:
// copies are deep, moves are cheap. Its exponent range is far wider than double's (about
// 1e-300000000 to 1e+300000000), so it serves both the view's centre, whose precision grows
// with the depth, and the view's extents, which shrink far below double's smallest number.
//
// Every operation rounds to nearest into the destination's precision. Nothing here is tied
// to the fractal; the view (deep/plane_view.h) and the reference orbits are built on it.
#pragma once

#include <mpfr.h>

#include <string>

class BigFloat {
 public:
  // Zero with the given precision in bits (at least 2).
  explicit BigFloat(long precisionBits = 64);
  // The double exactly when precisionBits >= 53.
  BigFloat(double value, long precisionBits);
  BigFloat(const BigFloat& other);
  BigFloat(BigFloat&& other) noexcept;
  BigFloat& operator=(const BigFloat& other);  // takes the other's precision and value
  BigFloat& operator=(BigFloat&& other) noexcept;
  ~BigFloat();

  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }

  long Precision() const { return static_cast<long>(mpfr_get_prec(value_)); }
  // Changes the precision, keeping the value (rounded when the new precision is smaller).
  void SetPrecision(long bits);

  double ToDouble() const { return mpfr_get_d(value_, MPFR_RNDN); }
  bool IsFinite() const { return mpfr_number_p(value_) != 0; }
  bool IsZero() const { return mpfr_zero_p(value_) != 0; }
  int Sign() const { return mpfr_sgn(value_); }
  // e with |x| in [2^(e-1), 2^e); kNoExponent for zero, NaN and infinity.
  long Exponent() const;
  static constexpr long kNoExponent = -(1L << 62);
  // log2 |x| as a double, valid far beyond double's range (-inf for 0, NaN for NaN).
  double Log2Abs() const;

  // Scientific decimal text with `significant` digits: "-7.436438870371587e-01".
  std::string ToScientific(int significant) const;
  // Fixed-point decimal text with `decimals` digits after the point: "-0.7436438870".
  std::string ToFixed(int decimals) const;
  // Reads a decimal number ("-0.75", "1.5e-250", "+.5") into a number of the given precision.
  // Anything else (empty, junk after the number, "inf", "nan", hexadecimal) gives false and
  // leaves out unchanged.
  static bool Parse(const std::string& text, long precisionBits, BigFloat& out);

 private:
  mpfr_t value_;
};

// Bits needed so that a number of magnitude up to 2^highExponent still resolves 2^lowExponent,
// plus margin bits; at least 64.
long PrecisionSpanning(long highExponent, long lowExponent, long margin);
