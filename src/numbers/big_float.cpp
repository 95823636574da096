/*
 * Wraps one mpfr_t whose lifetime follows the object: each constructor calls mpfr_init2 and the
 * destructor mpfr_clear, so every BigFloat, moved-from ones included, holds an initialised number.
 * Precision requests pass through ClampPrecision. Copies take the source's precision, moves swap
 * the two numbers. Parse checks decimal syntax itself before handing the text to mpfr_strtofr, and
 * the text outputs go through mpfr_asprintf.
 */
#include "numbers/big_float.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
mpfr_prec_t ClampPrecision(long bits) {
  // Below MPFR's minimum the minimum is used, above 2^24 bits that cap: a request of 1L << 30
  // gives 16777216 bits.
  return static_cast<mpfr_prec_t>(std::clamp<long>(bits, MPFR_PREC_MIN, 1L << 24));
}
}  // namespace

BigFloat::BigFloat(long precisionBits) {
  mpfr_init2(value_, ClampPrecision(precisionBits));
  mpfr_set_zero(value_, 1);
}

BigFloat::BigFloat(double value, long precisionBits) {
  mpfr_init2(value_, ClampPrecision(precisionBits));
  mpfr_set_d(value_, value, MPFR_RNDN);
}

BigFloat::BigFloat(const BigFloat& other) {
  mpfr_init2(value_, mpfr_get_prec(other.value_));
  mpfr_set(value_, other.value_, MPFR_RNDN);
}

BigFloat::BigFloat(BigFloat&& other) noexcept {
  // The moved-from number stays a valid (small) zero.
  mpfr_init2(value_, MPFR_PREC_MIN);
  mpfr_set_zero(value_, 1);
  // After the swap the source holds the small zero and this object holds its value and precision.
  mpfr_swap(value_, other.value_);
}

BigFloat& BigFloat::operator=(const BigFloat& other) {
  if (this != &other) {
    // mpfr_set_prec discards the value, so the value is set after it.
    mpfr_set_prec(value_, mpfr_get_prec(other.value_));
    mpfr_set(value_, other.value_, MPFR_RNDN);
  }
  return *this;
}

BigFloat& BigFloat::operator=(BigFloat&& other) noexcept {
  // Our old number goes to other, whose destructor clears it.
  if (this != &other) mpfr_swap(value_, other.value_);
  return *this;
}

BigFloat::~BigFloat() { mpfr_clear(value_); }

void BigFloat::SetPrecision(long bits) { mpfr_prec_round(value_, ClampPrecision(bits), MPFR_RNDN); }

long BigFloat::Exponent() const {
  if (!mpfr_regular_p(value_)) return kNoExponent;
  return static_cast<long>(mpfr_get_exp(value_));
}

double BigFloat::Log2Abs() const {
  if (mpfr_nan_p(value_)) return std::numeric_limits<double>::quiet_NaN();
  if (mpfr_inf_p(value_)) return std::numeric_limits<double>::infinity();
  if (mpfr_zero_p(value_)) return -std::numeric_limits<double>::infinity();
  long e = 0;
  // The value is m·2^e with |m| in [0.5, 1): 2^-5000 gives m = 0.5, e = -4999, so the result is -1
  // + -4999 = -5000.
  const double m = mpfr_get_d_2exp(&e, value_, MPFR_RNDN);
  return std::log2(std::fabs(m)) + static_cast<double>(e);
}

std::string BigFloat::ToScientific(int significant) const {
  if (significant < 1) significant = 1;
  char* text = nullptr;
  // One digit before the point plus significant - 1 after it: significant 3 prints "1.23e+00".
  if (mpfr_asprintf(&text, "%.*Re", significant - 1, value_) < 0 || text == nullptr) return "nan";
  std::string s = text;
  mpfr_free_str(text);
  return s;
}

std::string BigFloat::ToFixed(int decimals) const {
  if (decimals < 0) decimals = 0;
  char* text = nullptr;
  if (mpfr_asprintf(&text, "%.*Rf", decimals, value_) < 0 || text == nullptr) return "nan";
  std::string s = text;
  mpfr_free_str(text);
  return s;
}

bool BigFloat::Parse(const std::string& text, long precisionBits, BigFloat& out) {
  // Plain decimal only: an optional sign, digits with at most one point (at least one digit),
  // an optional exponent. strtofr alone would also take "inf", "nan" and hexadecimal.
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A sign or point alone ("+", ".") has no digit and is refused.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) ++expDigits;
    if (expDigits == 0) return false;
  }
  // Any trailing text, spaces included, refuses the whole string.
  if (i != n) return false;
  BigFloat value(precisionBits);
  char* end = nullptr;
  mpfr_strtofr(value.get(), text.c_str(), &end, 10, MPFR_RNDN);
  // A value too large for MPFR's exponent range is refused too, and out keeps its old value.
  if (end == nullptr || *end != '\0' || !value.IsFinite()) return false;
  out = std::move(value);
  return true;
}

long PrecisionSpanning(long highExponent, long lowExponent, long margin) {
  const long span = highExponent > lowExponent ? highExponent - lowExponent : 0;
  // High exponent 10, low -200, margin 32 gives 210 + 32 = 242 bits; a low above the high counts a
  // span of 0, so only the margin or the floor of 64 remains.
  return std::max(64L, span + margin);
}
