#include "output/waypoints.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/char_block.h"
#include "console/console.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "engine/location_history.h"
#include "output/view_keys.h"

const char* const kWaypointHeaders[16] = {
    "ITERATIONS", "MAGNITUDE", "X 1", "X 2", "Y 1", "Y 2", "ROTATION", "MODIFIER 1",
    "MODIFIER 2", "MODIFIER 3", "MODIFIER 4", "RANDOM SEED",
    "TRANSITION TIME IN SECONDS (double)", "OVERLAY IMAGE ZOOM", "OVERLAY IMAGE STRENGTH",
    "OVERLAY IMAGE INJECTION"};

namespace {

std::string Format(const char* format, double v) {
  const int n = std::snprintf(nullptr, 0, format, v);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, format, v);
  return text;
}

std::string FormatInt(int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%i", v);
  return buf;
}

int IntOf(const std::string& cell) {
  const long v = std::strtol(cell.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

double RealOf(const std::string& cell) { return std::atof(cell.c_str()); }

// Truncation toward zero that stays defined for any double a file can hold.
int Truncate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

std::string& LastTransitionTime() {
  static std::string time = "5";
  return time;
}

WaypointRow MakeWaypointRow(const Fractal& f, const std::string& transitionSeconds) {
  WaypointRow row;
  row[kWpIterations] = FormatInt(f.iterations);
  row[kWpBailout] = Format("%.16f", f.bailout);
  row[kWpX1] = Format("%.16f", f.x1);
  row[kWpX2] = Format("%.16f", f.x2);
  row[kWpY1] = Format("%.16f", f.y1);
  row[kWpY2] = Format("%.16f", f.y2);
  row[kWpRotation] = Format("%.16f", f.rotation);
  row[kWpModifier1 + 0] = Format("%.16f", f.modifier1);
  row[kWpModifier1 + 1] = Format("%.16f", f.modifier2);
  row[kWpModifier1 + 2] = Format("%.16f", f.modifier3);
  row[kWpModifier1 + 3] = Format("%.16f", f.modifier4);
  row[kWpRandomSeed] = FormatInt(f.randomSeed);
  row[kWpTransitionTime] = Format("%f", RealOf(transitionSeconds));
  row[kWpOverlayZoom] = Format("%.16f", f.overlayZoom);
  row[kWpOverlayStrength] = Format("%.16f", f.overlayStrength);
  row[kWpOverlayInjection] = FormatInt(f.overlayInjection);
  // x1 ... y2 are the view's own nearest doubles only while it set them.
  if (f.ViewInSync()) SetWaypointView(row, f.view);
  return row;
}

bool WaypointDeepView(const WaypointRow& row, PlaneView& out) {
  const ViewTexts t{row[kWpCentreX], row[kWpCentreY], row[kWpWidth], row[kWpHeight]};
  if (t.Empty()) return false;
  PlaneView v;
  if (!ViewFromTexts(t, v)) return false;
  if (!EdgesAsWritten(v, RealOf(row[kWpX1]), RealOf(row[kWpY1]), RealOf(row[kWpX2]),
                      RealOf(row[kWpY2])))
    return false;
  out = std::move(v);
  return true;
}

void SetWaypointView(WaypointRow& row, const PlaneView& v) {
  double x1, y1, x2, y2;
  v.Edges(x1, y1, x2, y2);
  row[kWpX1] = Format("%.16f", x1);
  row[kWpX2] = Format("%.16f", x2);
  row[kWpY1] = Format("%.16f", y1);
  row[kWpY2] = Format("%.16f", y2);
  ViewTexts t;
  if (ViewNeedsTexts(v)) t = TextsOfView(v);
  row[kWpCentreX] = t.centreX;
  row[kWpCentreY] = t.centreY;
  row[kWpWidth] = t.width;
  row[kWpHeight] = t.height;
}

// ---- segment interpolation ------------------------------------------------------------------

WaypointValues ReadWaypointRow(const WaypointRow& row) {
  WaypointValues v;
  v.iterations = IntOf(row[kWpIterations]);
  v.bailout = RealOf(row[kWpBailout]);
  v.x1 = RealOf(row[kWpX1]);
  v.x2 = RealOf(row[kWpX2]);
  v.y1 = RealOf(row[kWpY1]);
  v.y2 = RealOf(row[kWpY2]);
  v.rotation = RealOf(row[kWpRotation]);
  for (int i = 0; i < 4; ++i) v.modifier[i] = RealOf(row[kWpModifier1 + i]);
  v.randomSeed = IntOf(row[kWpRandomSeed]);
  v.transitionTime = RealOf(row[kWpTransitionTime]);
  v.overlayZoom = RealOf(row[kWpOverlayZoom]);
  v.overlayStrength = RealOf(row[kWpOverlayStrength]);
  v.overlayInjection = IntOf(row[kWpOverlayInjection]);
  v.deep = WaypointDeepView(row, v.view);
  return v;
}

int SegmentFrameCount(double seconds, double frameRate) {
  const double frames = std::ceil(seconds * frameRate);
  if (!(frames > 0)) return 0;  // also NaN
  if (frames >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(frames);
}

double ZoomExponent(double a, double b, int n) {
  if (a == b) return 0.0;
  // With fewer than two frames there is nothing to spread a zoom over, and the search below
  // would never find the size passing b.
  if (n < 2) return 0.0;
  if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return 0.0;
  const bool shrinking = a > b;
  const double sign = shrinking ? -1.0 : 1.0;
  const double span = static_cast<double>(n) - 1;
  double k = sign * 1e-16, step = 1e-16, best = 0.0;
  int passes = 2;
  // Each pass grows its step by 1 % a round, so it passes any reachable size within a few
  // thousand rounds; the cap only guards against arithmetic that never compares true.
  for (long round = 0; round < 10000000; ++round) {
    const double v = a * std::pow(10.0, k * span);
    if (shrinking ? v >= b : v <= b) {
      best = k;
      k += sign * step;
      step *= 1.01;
    } else {
      if (--passes == 0) return best;
      k = best;
      step = 1e-16;
    }
  }
  return best;
}

WaypointSegment::WaypointSegment(const WaypointRow& from, const WaypointRow& to,
                                 double frameRate)
    : from_(ReadWaypointRow(from)), to_(ReadWaypointRow(to)) {
  now_ = from_;
  frames_ = SegmentFrameCount(to_.transitionTime, frameRate);
  if (frames_ <= 0) return;
  const double n = frames_;
  delta_.iterations = (to_.iterations - from_.iterations) / n;
  delta_.bailout = (to_.bailout - from_.bailout) / n;
  delta_.rotation = (to_.rotation - from_.rotation) / n;
  for (int i = 0; i < 4; ++i) delta_.modifier[i] = (to_.modifier[i] - from_.modifier[i]) / n;
  delta_.overlayZoom = (to_.overlayZoom - from_.overlayZoom) / n;
  delta_.overlayStrength = (to_.overlayStrength - from_.overlayStrength) / n;
  delta_.overlayInjection = (to_.overlayInjection - from_.overlayInjection) / n;
  delta_.x1 = (to_.x1 - from_.x1) / n;
  delta_.x2 = (to_.x2 - from_.x2) / n;
  delta_.y1 = (to_.y1 - from_.y1) / n;
  delta_.y2 = (to_.y2 - from_.y2) / n;

  if (from_.deep || to_.deep) {
    viewFrom_ = from_.deep ? from_.view : PlaneView::FromEdges(from_.x1, from_.y1, from_.x2, from_.y2);
    viewTo_ = to_.deep ? to_.view : PlaneView::FromEdges(to_.x1, to_.y1, to_.x2, to_.y2);
    auto positive = [](const PlaneView& v) {
      return v.IsRegular() && v.Width().Sign() > 0 && v.Height().Sign() > 0;
    };
    // An end with edges given the wrong way round moves linearly, as any segment of doubles.
    if (positive(viewFrom_) && positive(viewTo_)) {
      deepFlight_ = true;
      log2RatioX_ = viewTo_.Log2Width() - viewFrom_.Log2Width();
      log2RatioY_ = viewTo_.Log2Height() - viewFrom_.Log2Height();
      return;
    }
  }

  const double cxd = from_.x1 + std::fabs(from_.x1 - from_.x2) / 2;
  const double cyd = from_.y1 + std::fabs(from_.y1 - from_.y2) / 2;
  const double cxe = to_.x1 + std::fabs(to_.x1 - to_.x2) / 2;
  const double cye = to_.y1 + std::fabs(to_.y1 - to_.y2) / 2;
  widthFrom_ = std::fabs(from_.x1 - from_.x2);
  heightFrom_ = std::fabs(from_.y1 - from_.y2);
  const double widthTo = std::fabs(to_.x1 - to_.x2);
  const double heightTo = std::fabs(to_.y1 - to_.y2);
  auto usable = [](double s) { return s > 0 && std::isfinite(s); };
  // A zoom needs sizes to scale and at least two frames to scale over; anything else moves
  // its edges linearly, which always arrives at row e.
  pureZoom_ = std::fabs(cxd - cxe) < 1e-15 && std::fabs(cyd - cye) < 1e-15 && frames_ >= 2 &&
              usable(widthFrom_) && usable(heightFrom_) && usable(widthTo) && usable(heightTo);
  if (pureZoom_) {
    kx_ = ZoomExponent(widthFrom_, widthTo, frames_);
    ky_ = ZoomExponent(heightFrom_, heightTo, frames_);
  }
}

void WaypointSegment::Step() {
  if (finished()) return;
  const int j = done_++;
  if (done_ == frames_) {
    // The last frame is the destination itself, not the sum of many rounded steps (a pure
    // zoom's view is set below).
    now_ = to_;
    now_.randomSeed = from_.randomSeed;
  } else {
    now_.iterations += delta_.iterations;
    now_.bailout += delta_.bailout;
    now_.rotation += delta_.rotation;
    for (int i = 0; i < 4; ++i) now_.modifier[i] += delta_.modifier[i];
    now_.overlayZoom += delta_.overlayZoom;
    now_.overlayStrength += delta_.overlayStrength;
    now_.overlayInjection += delta_.overlayInjection;
    if (!pureZoom_ && !deepFlight_) {
      now_.x1 += delta_.x1;
      now_.x2 += delta_.x2;
      now_.y1 += delta_.y1;
      now_.y2 += delta_.y2;
    }
  }
  if (pureZoom_) {
    const double w = widthFrom_ * std::pow(10.0, j * kx_);
    const double h = heightFrom_ * std::pow(10.0, j * ky_);
    now_.x1 = from_.x1 + (widthFrom_ - w) / 2;
    now_.x2 = now_.x1 + w;
    now_.y1 = from_.y1 + (heightFrom_ - h) / 2;
    now_.y2 = now_.y1 + h;
  }
  if (deepFlight_ && done_ < frames_) StepDeepView(j);
}

void WaypointSegment::StepDeepView(int j) {
  const long bits = std::max(viewFrom_.CentrePrecision(), viewTo_.CentrePrecision());
  // Frame j shows the size after j + 1 of the N equal factors, as the linear quantities
  // hold j + 1 steps; the last frame is row e itself.
  auto axis = [&](const BigFloat& cd, const BigFloat& ce, const BigFloat& sd, double log2Ratio,
                  BigFloat& c, BigFloat& s) {
    const double exponent = log2Ratio * (j + 1) / frames_;
    const BigFloat power(exponent, 64);
    s = BigFloat(64);
    mpfr_exp2(s.get(), power.get(), MPFR_RNDN);
    mpfr_mul(s.get(), s.get(), sd.get(), MPFR_RNDN);
    // The centre is linear in the size: c = ce + g (cd - ce) with g = (s - se) / (sd - se),
    // which keeps the point both views show at the same place where it is. g comes from the
    // powers of two themselves, not from s, so it keeps its relative precision however far
    // s lies below sd (the centre then stays exact to a fraction of the frame's pixel).
    BigFloat g(192);
    if (std::fabs(log2Ratio) < 0x1p-40) {
      mpfr_set_d(g.get(), 1.0 - static_cast<double>(j + 1) / frames_, MPFR_RNDN);
    } else {
      BigFloat whole(log2Ratio, 192), part(exponent, 192), den(192);
      mpfr_exp2(whole.get(), whole.get(), MPFR_RNDN);
      mpfr_exp2(part.get(), part.get(), MPFR_RNDN);
      mpfr_sub(g.get(), whole.get(), part.get(), MPFR_RNDN);
      mpfr_sub_ui(den.get(), whole.get(), 1, MPFR_RNDN);
      mpfr_div(g.get(), g.get(), den.get(), MPFR_RNDN);
    }
    c = BigFloat(bits);
    mpfr_sub(c.get(), cd.get(), ce.get(), MPFR_RNDN);
    mpfr_mul(c.get(), c.get(), g.get(), MPFR_RNDN);
    mpfr_add(c.get(), c.get(), ce.get(), MPFR_RNDN);
  };
  BigFloat cx, cy, w, h;
  axis(viewFrom_.CentreX(), viewTo_.CentreX(), viewFrom_.Width(), log2RatioX_, cx, w);
  axis(viewFrom_.CentreY(), viewTo_.CentreY(), viewFrom_.Height(), log2RatioY_, cy, h);
  now_.view = PlaneView::FromCentre(cx, cy, w, h);
  now_.deep = true;
  now_.view.Edges(now_.x1, now_.y1, now_.x2, now_.y2);
}

void ApplyWaypointValues(Fractal& f, const WaypointValues& v) {
  if (v.deep && f.deepZoom != 0)
    f.SetPlaneView(v.view);
  else
    f.SetView(v.x1, v.y1, v.x2, v.y2);
  // Below one iteration the colour scale would divide by zero.
  f.iterations = std::max(1, Truncate(v.iterations));
  f.colourScale = f.colourCountReal / f.iterations;
  f.modifier1 = v.modifier[0];
  f.modifier2 = v.modifier[1];
  f.modifier3 = v.modifier[2];
  f.modifier4 = v.modifier[3];
  f.overlayZoom = v.overlayZoom;
  f.overlayStrength = v.overlayStrength;
  f.overlayInjection = Truncate(v.overlayInjection);
  f.bailout = v.bailout;
  f.rotation = v.rotation;
  f.rotationSin = std::sin(v.rotation);
  f.rotationCos = std::cos(v.rotation);
  f.exploreDirty = 1;
}
