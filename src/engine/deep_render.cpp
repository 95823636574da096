#include "engine/deep_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/deep_formula.h"
#include "engine/reference_orbit.h"

namespace {
// log2(1e-16): the Render Mode pixel below which doubles no longer resolve the view.
constexpr double kLog2DoublePixel = -53.150849518197795;
// Views centred beyond this stay with doubles (their orbit would not fit doubles anyway).
constexpr long kLargestCentreExponent = 1000;
constexpr int kChunk = 256;

bool CentreFits(const BigFloat& c) { return c.IsZero() || c.Exponent() < kLargestCentreExponent; }

bool DeepViewUsable(const PlaneView& v) {
  return v.IsRegular() && v.Width().Sign() > 0 && v.Height().Sign() > 0 &&
         CentreFits(v.CentreX()) && CentreFits(v.CentreY());
}

bool BelowDoublePrecision(const Fractal& f) {
  if (f.view.ExactDoubles()) return f.BeyondPrecision(f.extentX, f.extentY);
  if (f.renderWidth <= 0 || f.renderHeight <= 0) return false;
  return f.view.Log2Width() - std::log2(f.renderWidth) <= kLog2DoublePixel ||
         f.view.Log2Height() - std::log2(f.renderHeight) <= kLog2DoublePixel;
}

int Median(int* samples, int n) {
  std::sort(samples, samples + n);
  return samples[n / 2];
}

// The offsets from the reference point of the samples of a grid of columns x rows over the
// view: sample (s, r), r counted from the top, lies at (s·w/columns − w/2, h/2 − r·h/rows)
// from the centre, turned by the rotation, like every sample of the double path, and the
// centre lies at (centre − reference point) from the reference point.
struct OffsetFrame {
  double stepX, stepY, halfX, halfY, cosine, sine, offsetX, offsetY;
  OffsetFrame(const Fractal& f, const ReferenceOrbit& orbit, double columns, double rows) {
    const double w = f.view.Width().ToDouble(), h = f.view.Height().ToDouble();
    stepX = columns > 0 ? w / columns : 0.0;
    stepY = rows > 0 ? h / rows : 0.0;
    halfX = w / 2;
    halfY = h / 2;
    cosine = f.rotationCos;
    sine = f.rotationSin;
    ReferenceOffset(f, orbit, offsetX, offsetY);
  }
  void At(double s, double r, double& dcx, double& dcy) const {
    const double dx = s * stepX - halfX;
    const double dy = halfY - r * stepY;
    Turn(dx, dy, dcx, dcy);
  }
  void Turn(double dx, double dy, double& dcx, double& dcy) const {
    dcx = dx * cosine - dy * sine + offsetX;
    dcy = dy * cosine + dx * sine + offsetY;
  }
};

// The same samples with a wide exponent, each by the same operations as OffsetFrame's.
struct WideOffsetFrame {
  WideDouble stepX, stepY, halfX, halfY, cosine, sine, offsetX, offsetY;
  WideOffsetFrame(const Fractal& f, const ReferenceOrbit& orbit, double columns, double rows) {
    const WideDouble w = ToWide(f.view.Width()), h = ToWide(f.view.Height());
    const WideDouble half = WideDouble::Of(0.5);
    stepX = columns > 0 ? WideDouble::Normal(w.m / columns, w.e) : WideDouble{};
    stepY = rows > 0 ? WideDouble::Normal(h.m / rows, h.e) : WideDouble{};
    halfX = w * half;
    halfY = h * half;
    cosine = WideDouble::Of(f.rotationCos);
    sine = WideDouble::Of(f.rotationSin);
    ReferenceOffsetWide(f, orbit, offsetX, offsetY);
  }
  void At(double s, double r, WideDouble& dcx, WideDouble& dcy) const {
    const WideDouble dx = WideDouble::Of(s) * stepX - halfX;
    const WideDouble dy = halfY - WideDouble::Of(r) * stepY;
    Turn(dx, dy, dcx, dcy);
  }
  void Turn(const WideDouble& dx, const WideDouble& dy, WideDouble& dcx, WideDouble& dcy) const {
    dcx = dx * cosine - dy * sine + offsetX;
    dcy = dy * cosine + dx * sine + offsetY;
  }
};

// The grid of the current mode, as the view's derived steps use it.
template <class Frame = OffsetFrame>
Frame GridFrame(const Fractal& f, const ReferenceOrbit& orbit) {
  if (f.mode == kExploreMode) return Frame(f, orbit, f.gridCols, f.gridRows);
  return Frame(f, orbit, f.renderWidth, f.renderHeight);
}

std::atomic<bool> wideForced{false};

// True when the view's pixels are too small for double offsets: the Render Mode pixel is
// below what the formula's double offsets resolve.
bool NeedsWideOffsets(const Fractal& f, const DeepFormula& deep) {
  if (wideForced.load(std::memory_order_relaxed)) return true;
  const double columns = std::max(1, f.renderWidth), rows = std::max(1, f.renderHeight);
  const double pixel = std::min(f.view.Log2Width() - std::log2(columns),
                                f.view.Log2Height() - std::log2(rows));
  return pixel <= deep.DeepestPixelLog2();
}

// The samples of one grid row (a <= 0) or the a x a samples of each Render Mode pixel,
// their offsets in the number type of the frame.
template <class Frame, class Number, class Evaluate>
bool EvaluateSamples(const Fractal& f, const ReferenceOrbit& orbit, int a, int row, int first,
                     int stride, int count, int* out, const std::atomic<int>& abortFlag,
                     Evaluate evaluate) {
  Number dcx[kChunk], dcy[kChunk];
  if (a <= 0) {
    const Frame frame = GridFrame<Frame>(f, orbit);
    for (int k = 0; k < count; k += kChunk) {
      const int n = std::min(kChunk, count - k);
      for (int j = 0; j < n; ++j) frame.At(first + (k + j) * stride, row, dcx[j], dcy[j]);
      evaluate(dcx, dcy, n, out + k);
      if (abortFlag.load(std::memory_order_relaxed)) return false;
    }
    return true;
  }
  // a x a samples of each pixel of the Render Mode picture, their median.
  a = std::min(a, 6);
  const Frame frame(f, orbit, static_cast<double>(f.renderWidth) * a,
                    static_cast<double>(f.renderHeight) * a);
  int samples[36];
  for (int k = 0; k < count; ++k) {
    const int column = first + k * stride;
    int n = 0;
    for (int r = a * row; r < a * row + a; ++r)
      for (int s = a * column; s < a * column + a; ++s, ++n) frame.At(s, r, dcx[n], dcy[n]);
    evaluate(dcx, dcy, n, samples);
    out[k] = Median(samples, n);
    if (abortFlag.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

// The orbit for the current view (null when the stop flag or f.iterationStop was set while
// it was computed), and whether pixels can follow it (else the double formula stands in,
// which is what such parameters give anyway).
std::shared_ptr<const ReferenceOrbit> OrbitFor(const Fractal& f, const DeepFormula& deep,
                                               const std::atomic<int>* stop, bool& usable) {
  auto orbit = f.referenceCache.Get(f, deep, stop);
  usable = orbit && orbit->Usable();
  return orbit;
}

}  // namespace

bool DeepZoomAvailable(const Fractal& f) { return f.deepZoom != 0 && DeepFormulaOf(f) != nullptr; }

bool DeepPathApplies(const Fractal& f) {
  return DeepZoomAvailable(f) && f.ViewInSync() && BelowDoublePrecision(f) &&
         DeepViewUsable(f.view);
}

bool ViewBelowDoublePrecision(const Fractal& f) {
  return f.ViewInSync() && !f.view.ExactDoubles() && BelowDoublePrecision(f);
}

std::string MagnificationText(const Fractal& f) {
  const double log10Height = f.view.Log2Height() * 0.30102999566398120;
  double l = std::log10(3.0) - log10Height;
  if (!std::isfinite(l)) return "-";
  long exponent = static_cast<long>(std::floor(l));
  double mantissa = std::pow(10.0, l - static_cast<double>(exponent));
  // Rounded to one decimal, 9.96 reads 10.0: carry into the exponent.
  if (std::round(mantissa * 10) >= 100) {
    mantissa /= 10;
    ++exponent;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1fE%+05ld", mantissa, exponent);
  return text;
}

int CentreDecimals(const Fractal& f) {
  const double rows = f.renderHeight > 0 ? f.renderHeight : 1;
  const double pixelLog10 = (f.view.Log2Height() - std::log2(rows)) * 0.30102999566398120;
  if (!std::isfinite(pixelLog10)) return 16;
  return std::max(16, static_cast<int>(std::ceil(-pixelLog10)) + 1);
}

double DeepestPixelLog2(const Fractal& f) {
  const DeepFormula* deep = f.deepZoom != 0 ? DeepFormulaOf(f) : nullptr;
  return deep ? std::max(deep->DeepestWidePixelLog2(), PlaneView::kDeepestLog2) : kLog2DoublePixel;
}

double DeepestDoubleOffsetLog2(const Fractal& f) {
  const DeepFormula* deep = f.deepZoom != 0 ? DeepFormulaOf(f) : nullptr;
  return deep ? std::max(deep->DeepestPixelLog2(), PlaneView::kDeepestLog2) : kLog2DoublePixel;
}

void EvaluateDeepRow(const Fractal& f, int row, int first, int stride, int count, int* out) {
  static const std::atomic<int> never{0};
  EvaluateDeepRowAbortable(f, 0, row, first, stride, count, out, never);
}

bool EvaluateDeepRowAbortable(const Fractal& f, int a, int row, int first, int stride, int count,
                              int* out, const std::atomic<int>& abortFlag) {
  const DeepFormula* deep = DeepFormulaOf(f);
  bool usable = false;
  const auto orbit = deep ? OrbitFor(f, *deep, &abortFlag, usable) : nullptr;
  if (deep && !orbit) return false;  // stopped while its orbit was computed
  if (!usable) {
    // Without an orbit to follow, the double formula stands in (one sample a cell).
    for (int k = 0; k < count; ++k) {
      double x, y;
      f.CellToPlane(first + k * stride, row, x, y);
      out[k] = f.formula(f, x, y);
    }
    return !abortFlag.load(std::memory_order_relaxed);
  }
  if (NeedsWideOffsets(f, *deep)) {
    return EvaluateSamples<WideOffsetFrame, WideDouble>(
        f, *orbit, a, row, first, stride, count, out, abortFlag,
        [&](const WideDouble* x, const WideDouble* y, int n, int* o) {
          deep->EvaluateWideOffsets(f, *orbit, x, y, n, o);
        });
  }
  return EvaluateSamples<OffsetFrame, double>(
      f, *orbit, a, row, first, stride, count, out, abortFlag,
      [&](const double* x, const double* y, int n, int* o) {
        deep->EvaluateOffsets(f, *orbit, x, y, n, o);
      });
}

int EvalDeepPixel(const Fractal& f, int a, int column, int row) {
  static const std::atomic<int> never{0};
  int v = 0;
  EvaluateDeepRowAbortable(f, a, row, column, 1, 1, &v, never);
  return v;
}

bool EvaluateDeepOffsets(const Fractal& f, const double* dx, const double* dy, int n, int* out) {
  const DeepFormula* deep = DeepFormulaOf(f);
  std::shared_ptr<const ReferenceOrbit> orbit;
  if (deep) {
    // Explore Mode never waits for an orbit: without one there is nothing to show yet.
    orbit = f.mode == kExploreMode ? f.referenceCache.Request(f, *deep)
                                   : f.referenceCache.Get(f, *deep);
    if (!orbit) return false;
  }
  if (!orbit || !orbit->Usable()) {
    for (int k = 0; k < n; ++k) out[k] = f.formula(f, f.centreX + dx[k], f.centreY + dy[k]);
    return true;
  }
  const bool wide = NeedsWideOffsets(f, *deep);
  double dcx[kChunk], dcy[kChunk];
  WideDouble wx[kChunk], wy[kChunk];
  double offsetX = 0, offsetY = 0;
  WideDouble wideOffsetX, wideOffsetY;
  if (wide)
    ReferenceOffsetWide(f, *orbit, wideOffsetX, wideOffsetY);
  else
    ReferenceOffset(f, *orbit, offsetX, offsetY);
  for (int k = 0; k < n; k += kChunk) {
    const int m = std::min(kChunk, n - k);
    for (int j = 0; j < m; ++j) {
      if (wide) {
        wx[j] = WideDouble::Of(dx[k + j]) + wideOffsetX;
        wy[j] = WideDouble::Of(dy[k + j]) + wideOffsetY;
      } else {
        dcx[j] = dx[k + j] + offsetX;
        dcy[j] = dy[k + j] + offsetY;
      }
    }
    if (wide) deep->EvaluateWideOffsets(f, *orbit, wx, wy, m, out + k);
    else deep->EvaluateOffsets(f, *orbit, dcx, dcy, m, out + k);
  }
  return true;
}

void ForceWideOffsets(bool on) { wideForced.store(on, std::memory_order_relaxed); }

void PrepareDeepReference(const Fractal& f) {
  if (const DeepFormula* deep = DeepFormulaOf(f)) f.referenceCache.Get(f, *deep);
}

bool DeepReferenceReady(const Fractal& f) {
  if (!DeepPathApplies(f)) return true;
  const DeepFormula* deep = DeepFormulaOf(f);
  return deep == nullptr || f.referenceCache.Request(f, *deep) != nullptr;
}
