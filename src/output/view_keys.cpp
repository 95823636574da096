#include "output/view_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Positional notation for centres whose decimal exponent lies in this range.
constexpr long kLowestPositionalExponent = -20;
// Bits an extent read from a text keeps at most.
constexpr long kMaxTextExtentBits = 1024;
// Extents above this (2^1024) have no double edges; files never hold them.
constexpr double kLargestExtentLog2 = 1024.0;

// Decimal digits that give back any number of `bits` bits.
long DigitsFor(long bits) {
  return static_cast<long>(mpfr_get_str_ndigits(10, static_cast<mpfr_prec_t>(std::max(bits, 2L))));
}

// The most bits that `digits` significant digits give back: the largest p whose numbers
// DigitsFor(p) digits recover. Read at that precision, a text written with DigitsFor(q)
// digits (q <= p) is the very number that was written.
long BitsFor(long digits, long cap) {
  if (digits <= 1) return 2;
  long p = static_cast<long>(std::floor(static_cast<double>(digits - 1) * 3.321928094887362));
  p = std::clamp(p, 2L, cap);
  while (p > 2 && DigitsFor(p) > digits) --p;
  while (p < cap && DigitsFor(p + 1) <= digits) ++p;
  return p;
}

// Significant digits of the number part of a decimal text (leading zeros do not count).
long SignificantDigits(const std::string& text) {
  long n = 0;
  bool started = false;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    if (started) ++n;
  }
  return n;
}

// n significant digits of x, correctly rounded, and the decimal exponent E with
// x = 0.d1d2...dn * 10^E. The digits keep their sign.
std::string Digits(const BigFloat& x, long n, long& exponent) {
  mpfr_exp_t e = 0;
  char* s = mpfr_get_str(nullptr, &e, 10, static_cast<size_t>(n), x.get(), MPFR_RNDN);
  std::string digits = s ? s : "0";
  if (s) mpfr_free_str(s);
  exponent = static_cast<long>(e);
  return digits;
}

std::string Scientific(const std::string& signedDigits, long exponent) {
  const bool negative = !signedDigits.empty() && signedDigits[0] == '-';
  const std::string d = negative ? signedDigits.substr(1) : signedDigits;
  std::string out = negative ? "-" : "";
  out += d.substr(0, 1);
  if (d.size() > 1) out += "." + d.substr(1);
  out += "e" + std::to_string(exponent - 1);
  return out;
}

std::string Positional(const std::string& signedDigits, long e) {
  const bool negative = !signedDigits.empty() && signedDigits[0] == '-';
  const std::string d = negative ? signedDigits.substr(1) : signedDigits;
  // Positional only where no placeholder zero would stand after the digits (it would read
  // as one more significant digit).
  if (e < kLowestPositionalExponent || e > static_cast<long>(d.size()))
    return Scientific(signedDigits, e);
  std::string out = negative ? "-" : "";
  if (e <= 0) {
    out += "0." + std::string(static_cast<size_t>(-e), '0') + d;
  } else {
    out += d.substr(0, static_cast<size_t>(e));
    if (static_cast<size_t>(e) < d.size()) out += "." + d.substr(static_cast<size_t>(e));
  }
  return out;
}

// Reads text at the precision its digits give back, at least `least` bits, at most `cap`.
bool ReadNumber(const std::string& text, long least, long cap, BigFloat& out) {
  // More digits than any view of the type could need (or a text far longer than such
  // digits) is no view of ours: it is refused before it is read.
  const long most = DigitsFor(cap);
  if (static_cast<long>(text.size()) > most + 64) return false;
  const long digits = SignificantDigits(text);
  if (digits > most) return false;
  const long bits = std::max(least, BitsFor(digits, cap));
  return BigFloat::Parse(text, std::min(bits, cap), out);
}

// The precision a load reads a centre with, as ViewFromTexts does: what its digits give,
// at least 64 bits, and at least what the view needs.
bool ReadsBackAs(const std::string& text, long cap, long needed, const BigFloat& x) {
  BigFloat y;
  if (!ReadNumber(text, 64, cap, y)) return false;
  if (y.Precision() < needed && !BigFloat::Parse(text, needed, y)) return false;
  return mpfr_equal_p(y.get(), x.get()) != 0;
}

// The shortest text of x that a load reads back as x: found among 1 ... DigitsFor(needed)
// digits (a search that depends only on x's value and the view's size, so a text read and
// written again is the same text), else the digits that give back any number of x's precision.
std::string ShortestText(const BigFloat& x, long cap, long needed, bool positional) {
  if (x.IsZero()) return "0";
  auto text = [&](long n) {
    long e = 0;
    const std::string d = Digits(x, n, e);
    return positional ? Positional(d, e) : Scientific(d, e);
  };
  long lo = 1, hi = DigitsFor(needed);
  if (ReadsBackAs(text(hi), cap, needed, x)) {
    while (lo < hi) {
      const long mid = lo + (hi - lo) / 2;
      if (ReadsBackAs(text(mid), cap, needed, x))
        hi = mid;
      else
        lo = mid + 1;
    }
    return text(hi);
  }
  return text(DigitsFor(x.Precision()));
}

// The precision a view of these extents needs for this centre (PlaneView keeps at least it).
long NeededBits(const BigFloat& cx, const BigFloat& cy, const BigFloat& w, const BigFloat& h) {
  long high = 1;
  if (!cx.IsZero()) high = std::max(high, cx.Exponent());
  if (!cy.IsZero()) high = std::max(high, cy.Exponent());
  const long low = std::min(w.Exponent(), h.Exponent());
  return PrecisionSpanning(high, low, PlaneView::kCentreMarginBits);
}

}  // namespace

bool ViewNeedsTexts(const PlaneView& v) {
  if (v.ExactDoubles() || !v.IsRegular()) return false;
  double x1, y1, x2, y2;
  v.Edges(x1, y1, x2, y2);
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  const PlaneView e = PlaneView::FromEdges(x1, y1, x2, y2);
  return !(mpfr_equal_p(e.CentreX().get(), v.CentreX().get()) &&
           mpfr_equal_p(e.CentreY().get(), v.CentreY().get()) &&
           mpfr_equal_p(e.Width().get(), v.Width().get()) &&
           mpfr_equal_p(e.Height().get(), v.Height().get()));
}

ViewTexts TextsOfView(const PlaneView& v) {
  ViewTexts t;
  const long needed = NeededBits(v.CentreX(), v.CentreY(), v.Width(), v.Height());
  t.centreX = ShortestText(v.CentreX(), kMaxTextCentreBits, needed, true);
  t.centreY = ShortestText(v.CentreY(), kMaxTextCentreBits, needed, true);
  t.width = ShortestText(v.Width(), kMaxTextExtentBits, 64, false);
  t.height = ShortestText(v.Height(), kMaxTextExtentBits, 64, false);
  return t;
}

bool ViewFromTexts(const ViewTexts& t, PlaneView& out) {
  if (t.centreX.empty() || t.centreY.empty() || t.width.empty() || t.height.empty()) return false;
  BigFloat w, h;
  if (!ReadNumber(t.width, 64, kMaxTextExtentBits, w) ||
      !ReadNumber(t.height, 64, kMaxTextExtentBits, h))
    return false;
  for (const BigFloat* e : {&w, &h}) {
    if (e->Sign() <= 0) return false;
    const double l = e->Log2Abs();
    if (!(l >= PlaneView::kDeepestLog2) || !(l < kLargestExtentLog2)) return false;
  }
  BigFloat cx, cy;
  if (!ReadNumber(t.centreX, 64, kMaxTextCentreBits, cx) ||
      !ReadNumber(t.centreY, 64, kMaxTextCentreBits, cy))
    return false;
  // The precision the view needs at this size; a centre read with fewer bits (a short text
  // typed by hand) is read again with them, so it is the decimal number as written.
  const long needed = NeededBits(cx, cy, w, h);
  if (needed > kMaxTextCentreBits) return false;
  if (cx.Precision() < needed && !BigFloat::Parse(t.centreX, needed, cx)) return false;
  if (cy.Precision() < needed && !BigFloat::Parse(t.centreY, needed, cy)) return false;
  out = PlaneView::FromCentre(cx, cy, w, h);
  return true;
}

bool EdgesAsWritten(const PlaneView& v, double x1, double y1, double x2, double y2) {
  double e[4];
  v.Edges(e[0], e[1], e[2], e[3]);
  const double given[4] = {x1, y1, x2, y2};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(e[i])) return false;
    char text[512];
    std::snprintf(text, sizeof text, "%.16f", e[i]);
    if (std::atof(text) != given[i]) return false;
  }
  return true;
}
