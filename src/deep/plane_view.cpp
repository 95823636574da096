/*
 * Keeps a rectangle of the complex plane as an arbitrary-precision centre with signed extents,
 * plus the four doubles it came from while it is still exact. FromEdges derives centre and extents
 * from doubles without rounding, through the helpers in the anonymous namespace. FromCentre and
 * the navigation methods clear the exact flag, after which Edges rounds centre ± extent / 2 to
 * doubles. KeepPrecision grows both centre coordinates to one shared precision that fits the
 * current extents. AspectCorrectedView reshapes a copy through SetExtents.
 */
#include "deep/plane_view.h"

#include <algorithm>
#include <cmath>

namespace {
// Bits that hold a + b (or a - b) of two doubles exactly.
long ExactSumPrecision(double a, double b) {
  // Zero or non-finite operands have no usable exponent from ilogb, so they fall back to 54 bits,
  // one more than a double.
  if (!std::isfinite(a) || !std::isfinite(b) || a == 0 || b == 0) return 54;
  const int ea = std::ilogb(a), eb = std::ilogb(b);
  // The sum's leading bit is at most one above the larger exponent; its last bit is the
  // smaller number's last bit (53 bits below its leading bit, subnormals included).
  const long high = std::max(ea, eb) + 1;
  const long low = std::max<long>(std::min(ea, eb) - 52, -1074);
  // Example: a = 1 and b = 2^-60 give high 1 and low -112, so 114 bits.
  return high - low + 1;
}

// (a + b) / 2 and b - a, both exact.
void ExactMidpointAndSpan(double a, double b, BigFloat& mid, BigFloat& span) {
  const long bits = ExactSumPrecision(a, b);
  const BigFloat A(a, 53), B(b, 53);
  mid = BigFloat(bits);
  span = BigFloat(bits);
  mpfr_add(mid.get(), A.get(), B.get(), MPFR_RNDN);
  // Halving only lowers the exponent, so the midpoint stays exact at the same precision.
  mpfr_div_2ui(mid.get(), mid.get(), 1, MPFR_RNDN);
  mpfr_sub(span.get(), B.get(), A.get(), MPFR_RNDN);
}

// The nearest double of centre + sign * extent / 2.
double EdgeOf(const BigFloat& centre, const BigFloat& extent, int sign) {
  BigFloat edge(std::max(centre.Precision(), extent.Precision()) + 64);
  mpfr_div_2ui(edge.get(), extent.get(), 1, MPFR_RNDN);
  if (sign < 0)
    mpfr_sub(edge.get(), centre.get(), edge.get(), MPFR_RNDN);
  else
    mpfr_add(edge.get(), centre.get(), edge.get(), MPFR_RNDN);
  return edge.ToDouble();
}
}  // namespace

PlaneView::PlaneView() : PlaneView(FromEdges(-2.2, -1.5, 0.8, 1.5)) {}

PlaneView PlaneView::FromEdges(double x1, double y1, double x2, double y2) {
  // The Blank constructor leaves the fields at their defaults until this function fills them.
  PlaneView v{Blank{}};
  ExactMidpointAndSpan(x1, x2, v.centreX_, v.width_);
  ExactMidpointAndSpan(y1, y2, v.centreY_, v.height_);
  // One precision for both coordinates of the centre.
  const long bits = std::max(v.centreX_.Precision(), v.centreY_.Precision());
  v.centreX_.SetPrecision(bits);
  v.centreY_.SetPrecision(bits);
  // Edges hands these doubles back unchanged, non-finite ones included.
  v.exact_ = true;
  v.edges_[0] = x1;
  v.edges_[1] = y1;
  v.edges_[2] = x2;
  v.edges_[3] = y2;
  return v;
}

PlaneView PlaneView::FromCentre(const BigFloat& centreX, const BigFloat& centreY,
                                const BigFloat& width, const BigFloat& height) {
  PlaneView v{Blank{}};
  v.centreX_ = centreX;
  v.centreY_ = centreY;
  v.width_ = width;
  v.height_ = height;
  const long bits = std::max(centreX.Precision(), centreY.Precision());
  v.centreX_.SetPrecision(bits);
  v.centreY_.SetPrecision(bits);
  v.exact_ = false;
  // The centre's precision is raised when the given extents are finer than it can resolve.
  v.KeepPrecision();
  return v;
}

void PlaneView::Edges(double& x1, double& y1, double& x2, double& y2) const {
  if (exact_) {
    x1 = edges_[0];
    y1 = edges_[1];
    x2 = edges_[2];
    y2 = edges_[3];
    return;
  }
  // With a negative width, x1 comes out right of x2, matching the swapped edges such a view was
  // given with.
  x1 = EdgeOf(centreX_, width_, -1);
  x2 = EdgeOf(centreX_, width_, 1);
  y1 = EdgeOf(centreY_, height_, -1);
  y2 = EdgeOf(centreY_, height_, 1);
}

bool PlaneView::IsRegular() const {
  return centreX_.IsFinite() && centreY_.IsFinite() && width_.IsFinite() &&
         height_.IsFinite() && !width_.IsZero() && !height_.IsZero();
}

void PlaneView::MoveEdgesInwards(double fx, double fy) {
  // Each edge moves by f |extent|, so the signed extent loses 2 f |extent|.
  auto shrink = [](BigFloat& extent, double f) {
    BigFloat step(extent.Precision() + 2);
    mpfr_abs(step.get(), extent.get(), MPFR_RNDN);
    // Example: width 3 and fx 0.1 give a step of 0.6 and a new width of 2.4; a negative fx widens
    // the view instead.
    mpfr_mul_d(step.get(), step.get(), 2.0 * f, MPFR_RNDN);
    BigFloat next(std::max(64L, extent.Precision()));
    mpfr_sub(next.get(), extent.get(), step.get(), MPFR_RNDN);
    // The extent is rounded to 64 bits; only the centre carries the deep precision.
    next.SetPrecision(64);
    extent = std::move(next);
  };
  shrink(width_, fx);
  shrink(height_, fy);
  exact_ = false;
  // Smaller extents may need more centre bits, so precision is checked after shrinking.
  KeepPrecision();
}

void PlaneView::ShiftCentre(double fx, double fy) {
  // Precision is raised before the addition, because mpfr_add rounds to the centre's current
  // precision. Example: width 3 and fx 0.5 move the centre's x by 1.5.
  KeepPrecision();
  auto shift = [](BigFloat& centre, const BigFloat& extent, double f) {
    BigFloat step(extent.Precision() + 2);
    mpfr_abs(step.get(), extent.get(), MPFR_RNDN);
    mpfr_mul_d(step.get(), step.get(), f, MPFR_RNDN);
    mpfr_add(centre.get(), centre.get(), step.get(), MPFR_RNDN);
  };
  shift(centreX_, width_, fx);
  shift(centreY_, height_, fy);
  exact_ = false;
}

void PlaneView::SetExtents(const BigFloat& width, const BigFloat& height) {
  width_ = width;
  height_ = height;
  exact_ = false;
  KeepPrecision();
}

void PlaneView::KeepPrecision() {
  // Zero or non-finite values have no meaningful exponent, so precision is left as it is for such
  // a view.
  if (!IsRegular()) return;
  long high = 1;
  if (!centreX_.IsZero()) high = std::max(high, centreX_.Exponent());
  if (!centreY_.IsZero()) high = std::max(high, centreY_.Exponent());
  const long low = std::min(width_.Exponent(), height_.Exponent());
  const long bits = PrecisionSpanning(high, low, kCentreMarginBits);
  // Precision only ever grows, and both coordinates are set together so they keep one precision.
  if (bits > centreX_.Precision()) {
    centreX_.SetPrecision(bits);
    centreY_.SetPrecision(bits);
  }
}

PlaneView AspectCorrectedView(const PlaneView& v, int width, int height) {
  if (!v.IsRegular() || width <= 0 || height <= 0) return v;
  BigFloat side(64);
  // side is the smaller |extent|. Example: a 3 by 2 view on 1920 x 1080 pixels gives side 2, w = 2
  // × 1920 / 1080 ≈ 3.56 and h = 2.
  if (mpfr_cmpabs(v.Width().get(), v.Height().get()) <= 0)
    mpfr_abs(side.get(), v.Width().get(), MPFR_RNDN);
  else
    mpfr_abs(side.get(), v.Height().get(), MPFR_RNDN);
  BigFloat w = side, h = side;
  if (width >= height) {
    mpfr_mul_ui(w.get(), w.get(), static_cast<unsigned long>(width), MPFR_RNDN);
    mpfr_div_ui(w.get(), w.get(), static_cast<unsigned long>(height), MPFR_RNDN);
  } else {
    mpfr_mul_ui(h.get(), h.get(), static_cast<unsigned long>(height), MPFR_RNDN);
    mpfr_div_ui(h.get(), h.get(), static_cast<unsigned long>(width), MPFR_RNDN);
  }
  PlaneView out = v;
  out.SetExtents(w, h);
  return out;
}
