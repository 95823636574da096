#include "engine/row_evaluator.h"

#include <algorithm>
#include <vector>

#include "engine/deep_render.h"
#include "engine/formula1_batch.h"
#include "engine/overlay.h"
#include "engine/picture_colours.h"
#include "engine/row_lanes.h"
#include "engine/worker_jobs.h"

namespace {
// The cells a vector loop takes at once. Its lanes take the chunk's next point as theirs end,
// and sit idle only while the chunk's last points finish: a longer chunk has fewer such
// tails (a worker's share of a 320-cell row is one chunk). The abort flag is read between
// chunks.
constexpr int kBatch = 256;

// Formula 1 goes by chunks: with an image injected through the interleaved orbits, without
// one (or with it switched off) through the vector loops. So do the other rows that have
// lane loops (engine/row_lanes.h).
bool Formula1Vector(const Fractal& f) {
  return f.formula == FormulaByNumber(1) && Formula1BatchAvailable() &&
         (f.overlayPixels == nullptr || f.record.hasImage == 0);
}

bool UsesBatchPath(const Fractal& f) {
  return Formula1OverlayBatchApplies(f) || Formula1Vector(f) || LaneRowsFor(f).index != nullptr;
}

// A cell of a row already known to take neither the deep path nor the vector path: what
// EvalPixel(0, ...) gives, without asking again for every cell which path applies (a
// tenth of a cheap formula's time went to that question).
inline int PlainCell(const Fractal& f, int column, int row) {
  double x, y;
  f.CellToPlane(column, row, x, y);
  return f.formula(f, x, y);
}

// The n points (xs[j], ys[j]) through the batch path.
void EvaluatePoints(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  if (Formula1OverlayBatchApplies(f))
    Formula1OverlayBatch(f, xs, ys, n, out);
  else if (f.formula == FormulaByNumber(1))
    Formula1Batch(f, xs, ys, n, out);
  else
    LaneRowsFor(f).index(f, xs, ys, n, out);
}

// One chunk of up to kBatch cells starting at the k-th owned column.
void EvaluateChunk(const Fractal& f, int row, int first, int stride, int k, int n, int* out) {
  double xs[kBatch], ys[kBatch];
  for (int j = 0; j < n; ++j) f.CellToPlane(first + (k + j) * stride, row, xs[j], ys[j]);
  EvaluatePoints(f, xs, ys, n, out + k);
}

// The cells the batch path takes at once across rows (EvaluateRowsAbortable): the lanes' tails
// then cost about a hundredth of a run; longer runs measured slower for the cheap formulas
// (their points no longer stay in the nearest cache), and rows longer than this go by chunks.
constexpr int kRowsRun = 1024;
}  // namespace

void EvaluateRow(const Fractal& f, int row, int first, int stride, int count, int* out) {
  if (DeepPathApplies(f)) {
    EvaluateDeepRow(f, row, first, stride, count, out);
    return;
  }
  if (UsesBatchPath(f)) {
    for (int k = 0; k < count; k += kBatch)
      EvaluateChunk(f, row, first, stride, k, count - k < kBatch ? count - k : kBatch, out);
    return;
  }
  for (int k = 0; k < count; ++k) out[k] = PlainCell(f, first + k * stride, row);
}

bool EvaluateRowAbortable(const Fractal& f, int row, int first, int stride, int count, int* out,
                          const std::atomic<int>& abortFlag) {
  if (DeepPathApplies(f)) return EvaluateDeepRowAbortable(f, 0, row, first, stride, count, out, abortFlag);
  const bool batch = UsesBatchPath(f);
  const int step = batch ? kBatch : 1;
  for (int k = 0; k < count; k += step) {
    if (batch) {
      EvaluateChunk(f, row, first, stride, k, count - k < step ? count - k : step, out);
    } else {
      out[k] = PlainCell(f, first + k * stride, row);
    }
    if (abortFlag.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

bool EvaluateRowsAbortable(const Fractal& f, int firstRow, int rowStep, int rows, int first,
                           int stride, int count, int* out, const std::atomic<int>& abortFlag) {
  if (rows <= 0 || count <= 0) return true;
  // Formula 1's own loops keep their chunks a row: its steps are so cheap that a longer run
  // costs more in memory than its lanes' tails.
  if (DeepPathApplies(f) || !UsesBatchPath(f) || f.formula == FormulaByNumber(1) ||
      count > kRowsRun) {
    for (int r = 0; r < rows; ++r)
      if (!EvaluateRowAbortable(f, firstRow + r * rowStep, first, stride, count,
                                out + static_cast<size_t>(r) * static_cast<size_t>(count),
                                abortFlag))
        return false;
    return true;
  }
  // Whole rows in each run, as many as kRowsRun cells hold.
  const int runRows = RowsPerRun(count);
  thread_local std::vector<double> xs, ys;
  xs.resize(static_cast<size_t>(runRows) * static_cast<size_t>(count));
  ys.resize(xs.size());
  for (int r0 = 0; r0 < rows; r0 += runRows) {
    const int inRun = std::min(runRows, rows - r0);
    size_t j = 0;
    for (int r = r0; r < r0 + inRun; ++r)
      for (int k = 0; k < count; ++k, ++j)
        f.CellToPlane(first + k * stride, firstRow + r * rowStep, xs[j], ys[j]);
    EvaluatePoints(f, xs.data(), ys.data(), inRun * count,
                   out + static_cast<size_t>(r0) * static_cast<size_t>(count));
    if (abortFlag.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

int RowsPerRun(int count) { return count > 0 ? std::max(1, kRowsRun / count) : 1; }

bool EvaluatePictureRow(const Fractal& f, int a, int row, int first, int stride, int count,
                        int* out, const std::atomic<int>& abortFlag) {
  if (a <= 0) return EvaluateRowAbortable(f, row, first, stride, count, out, abortFlag);
  if (DeepPathApplies(f))
    return EvaluateDeepRowAbortable(f, a, row, first, stride, count, out, abortFlag);
  for (int k = 0; k < count; ++k) {
    out[k] = f.EvalPixel(a, first + k * stride, row);
    if (abortFlag.load(std::memory_order_relaxed)) return false;
  }
  return true;
}

void FillBufferRows(WorkerBlock& block, int firstRow, int rowStep) {
  Fractal& f = *block.engine;
  if (block.abortFlag.load(std::memory_order_relaxed)) return;
  const int T = ClampThreadCount(f.renderThreads);
  const int t = block.threadIndex;
  const int W = f.renderWidth, H = f.renderHeight;
  const int count = W > t ? (W - t + T - 1) / T : 0;
  std::vector<int> values(static_cast<size_t>(count));
  int low = 255, high = 0;
  if (f.countingColours) {
    // The colouring wants the records; the indices follow from them.
    FillRecordRows(block, firstRow, rowStep, count, values.data(), low, high);
    MergeColourRange(f, low, high);
    return;
  }
  // Every owned cell of rows firstRow, firstRow + rowStep, ...; the abort flag is read after
  // every pixel or chunk and every row. Without supersampling a few rows at a time, as one
  // run of the vector loops (the abort flag read after each run).
  const int step = std::max(1, rowStep);
  const int atOnce = block.supersampling > 0 ? 1 : RowsPerRun(count);
  values.resize(static_cast<size_t>(count) * static_cast<size_t>(atOnce));
  for (int r = firstRow; r < H; r += atOnce * step) {
    const int rows = std::min(atOnce, (H - 1 - r) / step + 1);
    block.currentRow.store(r, std::memory_order_relaxed);
    if (!(atOnce > 1 ? EvaluateRowsAbortable(f, r, step, rows, t, T, count, values.data(),
                                             block.abortFlag)
                     : EvaluatePictureRow(f, block.supersampling, r, t, T, count,
                                          values.data(), block.abortFlag)))
      break;
    for (int j = 0; j < rows; ++j) {
      int* out = f.iterationBuffer.data() +
                 static_cast<size_t>(r + j * step) * static_cast<size_t>(W);
      const int* in = values.data() + static_cast<size_t>(j) * static_cast<size_t>(count);
      for (int k = 0; k < count; ++k) {
        const int v = in[k];
        low = std::min(low, v);
        high = std::max(high, v);
        out[t + k * T] = v;
      }
    }
  }
  // Merge this worker's range into the picture's once, instead of per pixel.
  MergeColourRange(f, low, high);
}
