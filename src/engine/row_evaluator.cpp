#include "engine/row_evaluator.h"

#include "engine/formula1_batch.h"

namespace {
constexpr int kBatch = 64;

bool UsesBatchPath(const Fractal& f) {
  return f.overlayPixels == nullptr && f.formula == FormulaByNumber(1) && Formula1BatchAvailable();
}

// One chunk of up to kBatch cells starting at the k-th owned column.
void EvaluateChunk(const Fractal& f, int row, int first, int stride, int k, int n, int* out) {
  double xs[kBatch], ys[kBatch];
  for (int j = 0; j < n; ++j) f.CellToPlane(first + (k + j) * stride, row, xs[j], ys[j]);
  Formula1Batch(f, xs, ys, n, out + k);
}
}  // namespace

void EvaluateRow(const Fractal& f, int row, int first, int stride, int count, int* out) {
  if (UsesBatchPath(f)) {
    for (int k = 0; k < count; k += kBatch)
      EvaluateChunk(f, row, first, stride, k, count - k < kBatch ? count - k : kBatch, out);
    return;
  }
  for (int k = 0; k < count; ++k) out[k] = f.EvalPixel(0, first + k * stride, row);
}

bool EvaluateRowAbortable(const Fractal& f, int row, int first, int stride, int count, int* out,
                          const std::atomic<int>& abortFlag) {
  const bool batch = UsesBatchPath(f);
  const int step = batch ? kBatch : 1;
  for (int k = 0; k < count; k += step) {
    if (batch) {
      EvaluateChunk(f, row, first, stride, k, count - k < step ? count - k : step, out);
    } else {
      out[k] = f.EvalPixel(0, first + k * stride, row);
    }
    if (abortFlag.load(std::memory_order_relaxed)) return false;
  }
  return true;
}
