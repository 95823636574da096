/*
 * Connects a Fractal to the deep renderer. It decides whether the deep path applies: a formula
 * with a deep path, deep zoom on, the view in sync, a pixel below double precision and a usable
 * view. It copies the fractal's settings into DeepParams and hands rows, single pixels or centre
 * offsets to the deep evaluators along with the fractal's shared reference cache. When no orbit is
 * available, it falls back to the double formula. It also formats the magnification and the number
 * of decimals the centre needs.
 */
#include "engine/deep_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "deep/formulas.h"
#include "deep/render.h"
#include "engine/overlay_step.h"

namespace {

// When the view holds plain doubles, the fractal's own precision test decides. Otherwise one
// pixel's log2 size, the view's log2 extent less log2 of the pixel count, is compared on each
// axis, and either axis at or below the double limit counts.
bool BelowDoublePrecision(const Fractal& f) {
  if (f.view.ExactDoubles()) return f.BeyondPrecision(f.extentX, f.extentY);
  if (f.renderWidth <= 0 || f.renderHeight <= 0) return false;
  return f.view.Log2Width() - std::log2(f.renderWidth) <= kLog2DoublePixel ||
         f.view.Log2Height() - std::log2(f.renderHeight) <= kLog2DoublePixel;
}

// The number of the deep formula whose function the fractal computes with, or 0.
int DeepNumberOf(const Fractal& f) {
  // Built once from DeepFormulaNumbers, which lists 1 and then each family row, so a formula's
  // function pointer maps back to its deep number.
  static const std::vector<std::pair<FormulaFn, int>> functions = [] {
    std::vector<std::pair<FormulaFn, int>> all;
    for (int n : deep_family::DeepFormulaNumbers()) all.emplace_back(FormulaByNumber(n), n);
    return all;
  }();
  for (const auto& [fn, number] : functions)
    if (fn == f.formula) return number;
  return 0;
}

// Without an orbit to follow, the double formula stands in (one sample a cell).
void DoubleRow(const Fractal& f, int row, int first, int stride, int count, int* out) {
  // Cell k lies at column first + k·stride, which matches the deep evaluator's sampling of the
  // same row.
  for (int k = 0; k < count; ++k) {
    double x, y;
    f.CellToPlane(first + k * stride, row, x, y);
    out[k] = f.formula(f, x, y);
  }
}

}  // namespace

DeepParams DeepParamsOf(const Fractal& f) {
  DeepParams p;
  // Injected images change each orbit by the pixel's own values: no shared reference.
  p.formula = overlay_detail::Active(f) ? 0 : DeepNumberOf(f);
  p.iterations = f.iterations;
  p.bailout = f.bailout;
  p.modifier1 = f.modifier1;
  p.modifier2 = f.modifier2;
  p.modifier3 = f.modifier3;
  p.modifier4 = f.modifier4;
  p.randomSeed = f.randomSeed;
  p.formulaText = f.record.customString1;
  p.colourScale = f.colourScale;
  p.colourCount = f.colourCount;
  p.view = f.view;
  p.rotationSin = f.rotationSin;
  p.rotationCos = f.rotationCos;
  p.renderWidth = f.renderWidth;
  p.renderHeight = f.renderHeight;
  // Explore Mode samples its coarser grid; other modes use one cell per rendered pixel.
  p.gridColumns = f.mode == kExploreMode ? f.gridCols : f.renderWidth;
  p.gridRows = f.mode == kExploreMode ? f.gridRows : f.renderHeight;
  p.renderThreads = f.renderThreads;
  p.deepBla = f.deepBla;
  p.options = f.deepOptions;
  p.iterationStop = f.iterationStop;
  return p;
}

const DeepFormula* DeepFormulaOf(const Fractal& f) {
  if (overlay_detail::Active(f)) return nullptr;
  return DeepFormulaByNumber(DeepNumberOf(f));
}

bool DeepZoomAvailable(const Fractal& f) { return f.deepZoom != 0 && DeepFormulaOf(f) != nullptr; }

bool DeepPathApplies(const Fractal& f) {
  return DeepZoomAvailable(f) && f.ViewInSync() && BelowDoublePrecision(f) &&
         DeepViewUsable(f.view);
}

bool ViewBelowDoublePrecision(const Fractal& f) {
  return f.ViewInSync() && !f.view.ExactDoubles() && BelowDoublePrecision(f);
}

std::string MagnificationText(const Fractal& f) {
  // The constant is log10(2), which turns the log2 height into log10. The magnification is 3 /
  // height; for example, a height of 3e-10 gives l = 10, mantissa 1.0 and the text "1.0E+0010".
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
  // For example, a height of 1e-20 over 1000 rows gives a pixel of 1e-23, so 24 decimals. The
  // result is never below 16.
  const double pixelLog10 = (f.view.Log2Height() - std::log2(rows)) * 0.30102999566398120;
  if (!std::isfinite(pixelLog10)) return 16;
  return std::max(16, static_cast<int>(std::ceil(-pixelLog10)) + 1);
}

double DeepestPixelLog2(const Fractal& f) {
  const DeepFormula* deep = f.deepZoom != 0 ? DeepFormulaOf(f) : nullptr;
  // Both values are negative log2 sizes, so max keeps the shallower one: never deeper than the
  // plane view allows.
  return deep ? std::max(deep->DeepestWidePixelLog2(), PlaneView::kDeepestLog2) : kLog2DoublePixel;
}

double DeepestDoubleOffsetLog2(const Fractal& f) {
  const DeepFormula* deep = f.deepZoom != 0 ? DeepFormulaOf(f) : nullptr;
  return deep ? std::max(deep->DeepestPixelLog2(), PlaneView::kDeepestLog2) : kLog2DoublePixel;
}

void EvaluateDeepRow(const Fractal& f, int row, int first, int stride, int count, int* out) {
  // The flag is never raised, so the row always runs to completion.
  static const std::atomic<int> never{0};
  EvaluateDeepRowAbortable(f, 0, row, first, stride, count, out, never);
}

bool EvaluateDeepRowAbortable(const Fractal& f, int a, int row, int first, int stride, int count,
                              int* out, const std::atomic<int>& abortFlag,
                              DeepEscapeValue* values, DeepEscapeDerivative* derivatives) {
  // kDone and kStopped return directly. kNoOrbit fills the row from the double formula, clears the
  // optional escape values and derivatives, and reports whether an abort was requested meanwhile.
  switch (EvaluateDeepSamples(DeepParamsOf(f), f.referenceCache, a, row, first, stride, count,
                              out, abortFlag, values, derivatives)) {
    case DeepOutcome::kDone: return true;
    case DeepOutcome::kStopped: return false;
    case DeepOutcome::kNoOrbit: break;
  }
  DoubleRow(f, row, first, stride, count, out);
  if (values != nullptr) std::fill(values, values + count, DeepEscapeValue{});
  if (derivatives != nullptr) std::fill(derivatives, derivatives + count, DeepEscapeDerivative{});
  return !abortFlag.load(std::memory_order_relaxed);
}

int EvalDeepPixel(const Fractal& f, int a, int column, int row) {
  static const std::atomic<int> never{0};
  int v = 0;
  EvaluateDeepRowAbortable(f, a, row, column, 1, 1, &v, never);
  return v;
}

bool EvaluateDeepOffsets(const Fractal& f, const double* dx, const double* dy, int n, int* out) {
  // Explore Mode never waits for an orbit: without one there is nothing to show yet.
  switch (EvaluateDeepOffsetPoints(DeepParamsOf(f), f.referenceCache, f.mode != kExploreMode,
                                   dx, dy, n, out)) {
    case DeepOutcome::kDone: return true;
    case DeepOutcome::kStopped: return false;
    case DeepOutcome::kNoOrbit: break;
  }
  // Without an orbit, each offset is evaluated in doubles about the centre.
  for (int k = 0; k < n; ++k) out[k] = f.formula(f, f.centreX + dx[k], f.centreY + dy[k]);
  return true;
}

void PrepareDeepReference(const Fractal& f) {
  // Called for its side effect of filling the cache for the current parameters; the result is not
  // used.
  if (const DeepFormula* deep = DeepFormulaOf(f)) f.referenceCache.Get(DeepParamsOf(f), *deep);
}

bool DeepReferenceReady(const Fractal& f) {
  // Views that need no reference are always ready. Otherwise, readiness means the cache's request
  // returns an orbit.
  if (!DeepPathApplies(f)) return true;
  const DeepFormula* deep = DeepFormulaOf(f);
  return deep == nullptr || f.referenceCache.Request(DeepParamsOf(f), *deep) != nullptr;
}
