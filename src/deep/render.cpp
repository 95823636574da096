#include "deep/render.h"

#include <algorithm>
#include <cmath>

namespace {
// Views centred beyond this stay with doubles (their orbit would not fit doubles anyway).
constexpr long kLargestCentreExponent = 1000;
constexpr int kChunk = 256;

bool CentreFits(const BigFloat& c) { return c.IsZero() || c.Exponent() < kLargestCentreExponent; }

int Median(int* samples, int n) {
  std::sort(samples, samples + n);
  return samples[n / 2];
}

// The sample the median comes from: the one at n / 2 in the order of the indices (ties kept
// in the samples' order, so the choice never depends on the sort).
int MedianSample(const int* samples, int n) {
  int order[36];
  for (int k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order, order + n, [&](int a, int b) { return samples[a] < samples[b]; });
  return order[n / 2];
}

// The offsets from the reference point of the samples of a grid of columns x rows over the
// view: sample (s, r), r counted from the top, lies at (s·w/columns − w/2, h/2 − r·h/rows)
// from the centre, turned by the rotation, like every sample of the double path, and the
// centre lies at (centre − reference point) from the reference point.
struct OffsetFrame {
  double stepX, stepY, halfX, halfY, cosine, sine, offsetX, offsetY;
  OffsetFrame(const DeepParams& f, const ReferenceOrbit& orbit, double columns, double rows) {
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
  WideOffsetFrame(const DeepParams& f, const ReferenceOrbit& orbit, double columns, double rows) {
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

// The plane's step of one column and one row of a grid of columns x rows over the view.
DeepPixelSteps PixelStepsOf(const DeepParams& f, double columns, double rows) {
  const WideDouble w = ToWide(f.view.Width()), h = ToWide(f.view.Height());
  const WideDouble sx = columns > 0 ? WideDouble::Normal(w.m / columns, w.e) : WideDouble{};
  const WideDouble sy = rows > 0 ? WideDouble::Normal(h.m / rows, h.e) : WideDouble{};
  const WideDouble c = WideDouble::Of(f.rotationCos), s = WideDouble::Of(f.rotationSin);
  return {sx * c, sx * s, sy * s, -(sy * c)};
}

// The grid of the rows, as the view's derived steps use it.
template <class Frame = OffsetFrame>
Frame GridFrame(const DeepParams& f, const ReferenceOrbit& orbit) {
  return Frame(f, orbit, f.gridColumns, f.gridRows);
}

// The samples of one grid row (a <= 0) or the a x a samples of each Render Mode pixel,
// their offsets in the number type of the frame.
// evaluate(dcx, dcy, n, out, values, steps, derivatives) with values and derivatives null
// unless the caller asked for them (then zeroed before each call); steps are those of a grid
// cell, or of a whole Render Mode pixel for its samples.
template <class Frame, class Number, class Evaluate>
bool EvaluateSamples(const DeepParams& f, const ReferenceOrbit& orbit, int a, int row, int first,
                     int stride, int count, int* out, DeepEscapeValue* values,
                     DeepEscapeDerivative* derivatives, const std::atomic<int>& abortFlag,
                     Evaluate evaluate) {
  Number dcx[kChunk], dcy[kChunk];
  if (a <= 0) {
    const Frame frame = GridFrame<Frame>(f, orbit);
    const DeepPixelSteps steps = PixelStepsOf(f, f.gridColumns, f.gridRows);
    for (int k = 0; k < count; k += kChunk) {
      const int n = std::min(kChunk, count - k);
      for (int j = 0; j < n; ++j) frame.At(first + (k + j) * stride, row, dcx[j], dcy[j]);
      if (values != nullptr) std::fill(values + k, values + k + n, DeepEscapeValue{});
      if (derivatives != nullptr)
        std::fill(derivatives + k, derivatives + k + n, DeepEscapeDerivative{});
      evaluate(dcx, dcy, n, out + k, values != nullptr ? values + k : nullptr, steps,
               derivatives != nullptr ? derivatives + k : nullptr);
      if (abortFlag.load(std::memory_order_relaxed)) return false;
    }
    return true;
  }
  // a x a samples of each pixel of the Render Mode picture, their median.
  a = std::min(a, 6);
  const Frame frame(f, orbit, static_cast<double>(f.renderWidth) * a,
                    static_cast<double>(f.renderHeight) * a);
  // Derivatives per whole pixel: the distance is in the picture's pixels.
  const DeepPixelSteps steps = PixelStepsOf(f, f.renderWidth, f.renderHeight);
  int samples[36];
  DeepEscapeValue sampleValues[36];
  DeepEscapeDerivative sampleDerivatives[36];
  for (int k = 0; k < count; ++k) {
    const int column = first + k * stride;
    int n = 0;
    for (int r = a * row; r < a * row + a; ++r)
      for (int s = a * column; s < a * column + a; ++s, ++n) frame.At(s, r, dcx[n], dcy[n]);
    if (values != nullptr || derivatives != nullptr) {
      std::fill(sampleValues, sampleValues + n, DeepEscapeValue{});
      std::fill(sampleDerivatives, sampleDerivatives + n, DeepEscapeDerivative{});
      evaluate(dcx, dcy, n, samples, values != nullptr ? sampleValues : nullptr, steps,
               derivatives != nullptr ? sampleDerivatives : nullptr);
      const int m = MedianSample(samples, n);
      out[k] = samples[m];
      if (values != nullptr) values[k] = sampleValues[m];
      if (derivatives != nullptr) derivatives[k] = sampleDerivatives[m];
    } else {
      evaluate(dcx, dcy, n, samples, nullptr, steps, nullptr);
      out[k] = Median(samples, n);
    }
    if (abortFlag.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

}  // namespace

bool DeepViewUsable(const PlaneView& v) {
  return v.IsRegular() && v.Width().Sign() > 0 && v.Height().Sign() > 0 &&
         CentreFits(v.CentreX()) && CentreFits(v.CentreY());
}

bool NeedsWideOffsets(const DeepParams& f, const DeepFormula& deep) {
  if (f.options.forceWideOffsets) return true;
  const double columns = std::max(1, f.renderWidth), rows = std::max(1, f.renderHeight);
  const double pixel = std::min(f.view.Log2Width() - std::log2(columns),
                                f.view.Log2Height() - std::log2(rows));
  return pixel <= deep.DeepestPixelLog2();
}

DeepOutcome EvaluateDeepSamples(const DeepParams& f, ReferenceCache& cache, int a, int row,
                                int first, int stride, int count, int* out,
                                const std::atomic<int>& abortFlag, DeepEscapeValue* values,
                                DeepEscapeDerivative* derivatives) {
  const DeepFormula* deep = DeepFormulaOf(f);
  if (!deep) return DeepOutcome::kNoOrbit;
  // Null when the stop flag or f.iterationStop was set while it was computed.
  const auto orbit = cache.Get(f, *deep, &abortFlag);
  if (!orbit) return DeepOutcome::kStopped;
  if (!orbit->Usable()) return DeepOutcome::kNoOrbit;
  bool done;
  if (NeedsWideOffsets(f, *deep)) {
    done = EvaluateSamples<WideOffsetFrame, WideDouble>(
        f, *orbit, a, row, first, stride, count, out, values, derivatives, abortFlag,
        [&](const WideDouble* x, const WideDouble* y, int n, int* o, DeepEscapeValue* v,
            const DeepPixelSteps& steps, DeepEscapeDerivative* d) {
          if (d != nullptr)
            deep->EvaluateWideOffsetsWithDerivatives(f, *orbit, x, y, n, o, v, steps, d);
          else if (v != nullptr) deep->EvaluateWideOffsetsWithValues(f, *orbit, x, y, n, o, v);
          else deep->EvaluateWideOffsets(f, *orbit, x, y, n, o);
        });
  } else {
    done = EvaluateSamples<OffsetFrame, double>(
        f, *orbit, a, row, first, stride, count, out, values, derivatives, abortFlag,
        [&](const double* x, const double* y, int n, int* o, DeepEscapeValue* v,
            const DeepPixelSteps& steps, DeepEscapeDerivative* d) {
          if (d != nullptr)
            deep->EvaluateOffsetsWithDerivatives(f, *orbit, x, y, n, o, v, steps, d);
          else if (v != nullptr) deep->EvaluateOffsetsWithValues(f, *orbit, x, y, n, o, v);
          else deep->EvaluateOffsets(f, *orbit, x, y, n, o);
        });
  }
  return done ? DeepOutcome::kDone : DeepOutcome::kStopped;
}

DeepOutcome EvaluateDeepOffsetPoints(const DeepParams& f, ReferenceCache& cache, bool wait,
                                     const double* dx, const double* dy, int n, int* out,
                                     DeepEscapeValue* values,
                                     DeepEscapeDerivative* derivatives) {
  const DeepFormula* deep = DeepFormulaOf(f);
  if (!deep) return DeepOutcome::kNoOrbit;
  const std::shared_ptr<const ReferenceOrbit> orbit =
      wait ? cache.Get(f, *deep) : cache.Request(f, *deep);
  if (!orbit) return DeepOutcome::kStopped;
  if (!orbit->Usable()) return DeepOutcome::kNoOrbit;
  const bool wide = NeedsWideOffsets(f, *deep);
  double dcx[kChunk], dcy[kChunk];
  WideDouble wx[kChunk], wy[kChunk];
  double offsetX = 0, offsetY = 0;
  WideDouble wideOffsetX, wideOffsetY;
  if (wide)
    ReferenceOffsetWide(f, *orbit, wideOffsetX, wideOffsetY);
  else
    ReferenceOffset(f, *orbit, offsetX, offsetY);
  const DeepPixelSteps steps = PixelStepsOf(f, f.gridColumns, f.gridRows);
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
    if (derivatives != nullptr) {
      DeepEscapeValue* v = values != nullptr ? values + k : nullptr;
      if (v != nullptr) std::fill(v, v + m, DeepEscapeValue{});
      DeepEscapeDerivative* d = derivatives + k;
      std::fill(d, d + m, DeepEscapeDerivative{});
      if (wide)
        deep->EvaluateWideOffsetsWithDerivatives(f, *orbit, wx, wy, m, out + k, v, steps, d);
      else
        deep->EvaluateOffsetsWithDerivatives(f, *orbit, dcx, dcy, m, out + k, v, steps, d);
    } else if (values != nullptr) {
      DeepEscapeValue* v = values + k;
      std::fill(v, v + m, DeepEscapeValue{});
      if (wide) deep->EvaluateWideOffsetsWithValues(f, *orbit, wx, wy, m, out + k, v);
      else deep->EvaluateOffsetsWithValues(f, *orbit, dcx, dcy, m, out + k, v);
    } else if (wide) {
      deep->EvaluateWideOffsets(f, *orbit, wx, wy, m, out + k);
    } else {
      deep->EvaluateOffsets(f, *orbit, dcx, dcy, m, out + k);
    }
  }
  return DeepOutcome::kDone;
}
