#include "engine/escape_records.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/deep_render.h"
#include "engine/formula1_kernel.h"
#include "engine/formula_duals.h"
#include "engine/fractal.h"
#include "engine/overlay_step.h"
#include "engine/row_evaluator.h"
#include "engine/row_lanes.h"
#include "deep/render.h"

thread_local EscapeProbe* escapeProbe = nullptr;

double ContinuousEscapeValue(int i, double last, double previous, double bailout) {
  if (!(bailout > 1.0) || !(last >= bailout) || !std::isfinite(last)) return i;
  const double ratio = std::log(last) / std::log(bailout);  // >= 1
  // The growth of the last step; without a usable one (the orbit left from inside the unit
  // circle) the square's.
  double d = previous > 1.0 ? std::log(last) / std::log(previous) : 0.0;
  if (!(d > 1.0) || !std::isfinite(d)) d = 2.0;
  const double value = i + 1.0 - std::log(ratio) / std::log(d);
  return std::clamp(value, static_cast<double>(i), i + 1.0);
}

CountingColours::CountingColours(Fractal& f) : f_(f), count_(f.colourCount), scale_(f.colourScale) {
  // Index i * 1.0 is i exactly at any count; a point that never escapes gives count - 1.
  f.colourCount = f.iterations + 1;
  f.colourScale = 1.0;
  f.countingColours = true;
}

CountingColours::~CountingColours() {
  f_.colourCount = count_;
  f_.colourScale = scale_;
  f_.countingColours = false;
}

int IndexOfRecord(const Fractal& f, const EscapeRecord& r) {
  const int never = static_cast<int>(f.colourCountReal) - 1;
  if (r.Inside()) return never;
  // The same product the formulas take (colourScale is colourCountReal / iterations).
  const int v = static_cast<int>(r.count * (f.colourCountReal / f.iterations));
  return std::clamp(v, 0, std::max(0, never));
}

void KeepDistance(EscapeRecord& r, double X, double Y, double ux, double uy, double wx,
                  double wy) {
  const double modulus = std::sqrt(X * X + Y * Y);
  const double grad = std::sqrt(0.5 * (ux * ux + uy * uy + wx * wx + wy * wy));
  if (modulus > 1.0 && grad > 0.0 && std::isfinite(grad)) {
    const double de = 2.0 * modulus * std::log(modulus) / grad;
    r.distance = std::isfinite(de) ? static_cast<float>(std::min(de, 1e30)) : 0.0f;
  }
  const double sx = X * ux + Y * uy, sy = X * wx + Y * wy;
  const double s = std::hypot(sx, sy);
  if (s > 0.0 && std::isfinite(s)) {
    r.slopeX = static_cast<float>(sx / s);
    r.slopeY = static_cast<float>(sy / s);
  }
}

EscapeRecord formula1_kernel::Escaped(int i, double X, double Y, double previous,
                                            double bailout, bool distance, double ux, double uy,
                                            double wx, double wy) {
  EscapeRecord r;
  const double XX = X * X, YY = Y * Y;
  r.count = i;
  r.fraction = static_cast<float>(ContinuousEscapeValue(i, XX + YY, previous, bailout) - i);
  if (distance) KeepDistance(r, X, Y, ux, uy, wx, wy);
  return r;
}

// Built in their own files with the instruction set enabled.
void Formula1Records512(const Fractal& f, const double* xs, const double* ys, int n,
                        const formula1_kernel::Steps& d, bool distance, EscapeRecord* out);
void Formula1Records256(const Fractal& f, const double* xs, const double* ys, int n,
                        const formula1_kernel::Steps& d, bool distance, EscapeRecord* out);

namespace {
using RecordKernel = void (*)(const Fractal&, const double*, const double*, int,
                              const formula1_kernel::Steps&, bool, EscapeRecord*);
const RecordKernel recordKernel = []() -> RecordKernel {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return Formula1Records512;
  if (__builtin_cpu_supports("avx2")) return Formula1Records256;
  return nullptr;
}();

EscapeRecord FromCount(const Fractal& f, int count) {
  EscapeRecord r;
  if (count >= 0 && count < f.iterations) {
    r.count = count;
  }
  return r;
}

// Formula 1 without an injected image: its own loop, the formula's arithmetic step for step
// (so the counts are the formula's), with the test values and, when asked, the derivative.
bool OwnFormula1Loop(const Fractal& f) {
  return f.formula == FormulaByNumber(1) && !overlay_detail::Active(f);
}

// The plane's step for one column and one row to the right and down (rotation included).
using PixelSteps = formula1_kernel::Steps;

PixelSteps StepsOf(const Fractal& f, double sx, double sy) {
  return {sx * f.rotationCos, sx * f.rotationSin, sy * f.rotationSin, -sy * f.rotationCos};
}

EscapeRecord Formula1Record(const Fractal& f, double cx, double cy, const PixelSteps& d,
                            bool distance) {
  const double M1 = f.modifier1, M2 = f.modifier2, b = f.bailout;
  const int n = f.iterations;
  double x = f.modifier3, y = f.modifier4, xx = x * x, yy = y * y;
  // u = dz/dcolumn, w = dz/drow.
  double ux = 0, uy = 0, wx = 0, wy = 0;
  for (int i = 0; i < n; ++i) {
    if ((i & (kStopCheckSteps - 1)) == kStopCheckSteps - 1 && f.StopRequested()) break;
    const double X = M1 * xx + cx - M1 * yy;
    const double Y = M2 * x * y + cy;
    if (distance) {
      const double a = 2.0 * M1 * x, c = 2.0 * M1 * y, e = M2 * y, g = M2 * x;
      const double nux = a * ux - c * uy + d.colX, nuy = e * ux + g * uy + d.colY;
      const double nwx = a * wx - c * wy + d.rowX, nwy = e * wx + g * wy + d.rowY;
      ux = nux, uy = nuy, wx = nwx, wy = nwy;
    }
    const double XX = X * X, YY = Y * Y;
    if (!(XX + YY < b))
      return formula1_kernel::Escaped(i, X, Y, xx + yy, b, distance, ux, uy, wx, wy);
    x = X, y = Y, xx = XX, yy = YY;
  }
  return EscapeRecord();
}

// dual: the formula's loop over dual numbers when the distance is asked and it has one.
EscapeRecord Sample(const Fractal& f, bool own, DualRecordFn dual, double x, double y,
                    const PixelSteps& d, bool distance) {
  if (own) return Formula1Record(f, x, y, d, distance);
  if (dual != nullptr) return dual(f, x, y, d);
  EscapeProbe probe;
  escapeProbe = &probe;
  const int count = f.formula(f, x, y);
  escapeProbe = nullptr;
  EscapeRecord r = FromCount(f, count);
  if (!r.Inside() && probe.reported)
    r.fraction = static_cast<float>(
        ContinuousEscapeValue(r.count, probe.last, probe.previous, f.bailout) - r.count);
  return r;
}

// Median order: by value, the inside above every escaped point.
bool Below(const EscapeRecord& a, const EscapeRecord& b) {
  if (a.Inside() != b.Inside()) return b.Inside();
  return a.Value() < b.Value();
}
}  // namespace

bool EvaluateRecordRow(const Fractal& f, int a, int row, int first, int stride, int count,
                       EscapeRecord* out, int wants, const std::atomic<int>& abortFlag) {
  const bool distance = (wants & kRecordDistance) != 0;
  if (wants == kRecordCount || DeepPathApplies(f)) {
    // Counts: the formulas' own loops (vector, deep) give them under CountingColours. The
    // deep loops also give the test values the continuous value is made from and the
    // derivatives of the distance estimate (of the median sample for a supersampled pixel).
    thread_local std::vector<int> counts;
    thread_local std::vector<DeepEscapeValue> values;
    thread_local std::vector<DeepEscapeDerivative> derivatives;
    counts.resize(static_cast<size_t>(std::max(0, count)));
    const bool deepValues = (wants & kRecordValue) != 0;
    const bool deepDistance = distance;
    if (deepValues || deepDistance) {
      if (deepValues) values.resize(static_cast<size_t>(std::max(0, count)));
      if (deepDistance) derivatives.resize(static_cast<size_t>(std::max(0, count)));
      if (!EvaluateDeepRowAbortable(f, a, row, first, stride, count, counts.data(), abortFlag,
                                    deepValues ? values.data() : nullptr,
                                    deepDistance ? derivatives.data() : nullptr))
        return false;
    } else if (!EvaluatePictureRow(f, a, row, first, stride, count, counts.data(), abortFlag)) {
      return false;
    }
    for (int k = 0; k < count; ++k) {
      EscapeRecord& r = out[k];
      r = FromCount(f, counts[static_cast<size_t>(k)]);
      if (r.Inside()) continue;
      if (deepValues) {
        const DeepEscapeValue& v = values[static_cast<size_t>(k)];
        r.fraction = static_cast<float>(
            ContinuousEscapeValue(r.count, v.last, v.previous, f.bailout) - r.count);
      }
      if (deepDistance) {
        const DeepEscapeDerivative& d = derivatives[static_cast<size_t>(k)];
        KeepDistance(r, d.x, d.y, d.ux, d.uy, d.wx, d.wy);
      }
    }
    return true;
  }
  const bool own = OwnFormula1Loop(f);
  // The other formulas' distance: their rows' steps over dual numbers, in vector lanes where
  // the processor has them, else one point at a time.
  const DualRecordFn dual = distance && !own ? DualRecordFor(f) : nullptr;
  const DualLaneRecordFn dualLanes = dual != nullptr ? DualLaneRecordsFor(f) : nullptr;
  if (a <= 0) {
    const PixelSteps d = StepsOf(f, f.pixelStepX, f.pixelStepY);
    const LaneRecordFn lanes = own || dual != nullptr ? nullptr : LaneRowsFor(f).record;
    if ((own && recordKernel && f.iterations >= 1) || lanes != nullptr || dualLanes != nullptr) {
      // Chunks of the row through the vector loops (the same records, bit for bit), long
      // enough that the lanes seldom wait on a chunk's last points.
      constexpr int kChunk = 256;
      double xs[kChunk], ys[kChunk];
      for (int k = 0; k < count; k += kChunk) {
        const int m = std::min(kChunk, count - k);
        for (int j = 0; j < m; ++j) f.CellToPlane(first + (k + j) * stride, row, xs[j], ys[j]);
        if (dualLanes != nullptr)
          dualLanes(f, xs, ys, m, d, out + k);
        else if (lanes != nullptr)
          lanes(f, xs, ys, m, out + k);
        else
          recordKernel(f, xs, ys, m, d, distance, out + k);
        if (abortFlag.load(std::memory_order_relaxed)) return false;
      }
      return true;
    }
    for (int k = 0; k < count; ++k) {
      double x, y;
      f.CellToPlane(first + k * stride, row, x, y);
      out[k] = Sample(f, own, dual, x, y, d, distance);
      if ((k & 63) == 63 && abortFlag.load(std::memory_order_relaxed)) return false;
    }
    return !abortFlag.load(std::memory_order_relaxed);
  }
  if (a > 6) a = 6;
  const double sx = f.extentX / (static_cast<double>(f.renderWidth) * a);
  const double sy = f.extentY / (static_cast<double>(f.renderHeight) * a);
  // Derivatives per whole pixel: the distance is in the picture's pixels.
  const PixelSteps d = StepsOf(f, sx * a, sy * a);
  // The samples of a few pixels at once through the dual lanes where they serve (the same
  // records, bit for bit), else one at a time.
  const int per = a * a;
  constexpr int kSamples = 64;
  const int group = dualLanes != nullptr ? std::max(1, kSamples / per) : 1;
  double xs[kSamples], ys[kSamples];
  EscapeRecord samples[kSamples];
  for (int k0 = 0; k0 < count; k0 += group) {
    const int g = std::min(group, count - k0);
    int n = 0;
    for (int j = 0; j < g; ++j) {
      const int column = first + (k0 + j) * stride;
      for (int r = a * row; r < a * row + a; ++r) {
        for (int s = a * column; s < a * column + a; ++s) {
          const double dx = s * sx + f.x1 - f.centreX;
          const double dy = f.centreY - (f.y1 + r * sy);
          const double x = f.centreX + dx * f.rotationCos - dy * f.rotationSin;
          const double y = f.centreY + dy * f.rotationCos + dx * f.rotationSin;
          if (dualLanes != nullptr)
            xs[n] = x, ys[n] = y;
          else
            samples[n] = Sample(f, own, dual, x, y, d, distance);
          ++n;
        }
      }
    }
    if (dualLanes != nullptr) dualLanes(f, xs, ys, n, d, samples);
    for (int j = 0; j < g; ++j) {
      EscapeRecord* pixel = samples + j * per;
      std::nth_element(pixel, pixel + per / 2, pixel + per, Below);
      out[k0 + j] = pixel[per / 2];
    }
    if (abortFlag.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

void EvaluateRecordOffsets(const Fractal& f, const DeepParams* deep, const double* dx,
                           const double* dy, int n, EscapeRecord* out) {
  constexpr int kChunk = 256;
  int counts[kChunk];
  DeepEscapeValue values[kChunk];
  const bool own = OwnFormula1Loop(f);
  const PixelSteps none{};
  for (int k = 0; k < n; k += kChunk) {
    const int m = std::min(kChunk, n - k);
    if (deep && EvaluateDeepOffsetPoints(*deep, f.referenceCache, true, dx + k, dy + k, m, counts,
                                         values) == DeepOutcome::kDone) {
      for (int j = 0; j < m; ++j) {
        EscapeRecord& r = out[k + j];
        r = FromCount(f, counts[j]);
        if (!r.Inside())
          r.fraction = static_cast<float>(
              ContinuousEscapeValue(r.count, values[j].last, values[j].previous, f.bailout) -
              r.count);
      }
      continue;
    }
    for (int j = 0; j < m; ++j)
      out[k + j] =
          Sample(f, own, nullptr, f.centreX + dx[k + j], f.centreY + dy[k + j], none, false);
  }
}
