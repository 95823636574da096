/*
 * Computes a row range as bands cut at multiples of bandRows, through RunOrderedBands on worker
 * threads. Each worker evaluates a band into its own buffers, encode runs right after on that
 * worker, and deliver runs in band order. Without records or supersampling a band is evaluated as
 * one run of rows; otherwise it goes row by row, with records turned into indices.
 */
#include "engine/band_render.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "engine/escape_records.h"
#include "engine/row_evaluator.h"
#include "engine/worker_jobs.h"

int BandGrid::Count() const {
  if (endRow <= firstRow || bandRows < 1) return 0;
  const long long cut = bandRows;
  // Rows 10 to 99 with bandRows 32 give 99 / 32 - 10 / 32 + 1 = 4 bands: 10-31, 32-63, 64-95 and
  // 96-99.
  return static_cast<int>((endRow - 1) / cut - firstRow / cut + 1);
}

int BandGrid::First(int band) const {
  if (band == 0) return firstRow;
  // Band 0 starts at firstRow itself and later bands at the cuts, so in that example First(1) is
  // 32.
  return static_cast<int>((firstRow / bandRows + band) * static_cast<long long>(bandRows));
}

int BandGrid::Rows(int band) const {
  const long long next = (firstRow / bandRows + band + 1) * static_cast<long long>(bandRows);
  // A band ends at the next cut or at endRow: in that example Rows(0) = 22 and Rows(3) = 4.
  return static_cast<int>(std::min<long long>(next, endRow) - First(band));
}

int PictureBandRows(int width, int height) {
  if (width < 1 || height < 1) return 1;
  const long long byPixels = std::max(1LL, (1LL << 20) / width);
  const long long byCount = std::max(1LL, (static_cast<long long>(height) + 31) / 32);
  // Width 4000 and height 3000 give 2^20 / 4000 = 262 and (3000 + 31) / 32 = 94, so bands of 94
  // rows.
  return static_cast<int>(std::min(byPixels, byCount));
}

int BandWindow(const BandRender& job, int threads) {
  return job.window > 0 ? job.window : 4 * ClampThreadCount(threads);
}

int RenderBands(Fractal& f, const BandRender& job) {
  const int T = ClampThreadCount(f.renderThreads);
  const int W = f.renderWidth;
  // A range outside the picture or a width below 1 computes nothing and returns 0.
  if (W < 1 || job.grid.firstRow < 0 || job.grid.endRow > f.renderHeight) return 0;
  // Each worker keeps the values of the band it computes; a band is never longer than the
  // grid's cut.
  const size_t perWorker = static_cast<size_t>(W) * static_cast<size_t>(job.grid.bandRows);
  std::vector<std::vector<int>> values(static_cast<size_t>(T));
  const bool withRecords = !f.colouring.Plain();
  const int wants = RecordsWanted(f.colouring);
  std::vector<std::vector<EscapeRecord>> records(static_cast<size_t>(T));
  try {
    for (auto& v : values) v.resize(perWorker);
    if (withRecords)
      for (auto& r : records) r.resize(perWorker);
  } catch (const std::bad_alloc&) {
    // When the buffers cannot be allocated, the job fails before any band starts.
    return 0;
  }
  // The records are counted by the formulas themselves (engine/escape_records.h).
  std::optional<CountingColours> counting;
  if (withRecords) counting.emplace(f);
  OrderedBands bands;
  bands.count = job.grid.Count();
  bands.window = BandWindow(job, T);
  bands.work = [&](int band, int slot, WorkerBlock& worker) {
    const int first = job.grid.First(band), rows = job.grid.Rows(band);
    int* out = values[static_cast<size_t>(worker.threadIndex)].data();
    EscapeRecord* kept =
        withRecords ? records[static_cast<size_t>(worker.threadIndex)].data() : nullptr;
    if (!kept && worker.supersampling <= 0) {
      // The band's rows as runs of points of several rows.
      worker.currentRow.store(first, std::memory_order_relaxed);
      if (!EvaluateRowsAbortable(f, first, 1, rows, 0, 1, W, out, worker.abortFlag)) return false;
      // This path counts progress once per band; the row-by-row path counts it per row.
      if (job.rowsDone) job.rowsDone->fetch_add(rows, std::memory_order_relaxed);
    } else {
      for (int r = 0; r < rows; ++r) {
        worker.currentRow.store(first + r, std::memory_order_relaxed);
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(W);
        if (kept) {
          if (!EvaluateRecordRow(f, worker.supersampling, first + r, 0, 1, W, kept + at, wants,
                                 worker.abortFlag))
            return false;
          // The records are turned into colour indices at once, so values hold indices on either
          // path.
          for (size_t c = at; c < at + static_cast<size_t>(W); ++c)
            out[c] = IndexOfRecord(f, kept[c]);
        } else if (!EvaluatePictureRow(f, worker.supersampling, first + r, 0, 1, W, out + at,
                                       worker.abortFlag)) {
          return false;
        }
        if (job.rowsDone) job.rowsDone->fetch_add(1, std::memory_order_relaxed);
      }
    }
    ComputedBand computed;
    computed.index = band;
    computed.slot = slot;
    computed.worker = worker.threadIndex;
    computed.firstRow = first;
    computed.rows = rows;
    // Both pointers lead into this worker's own buffers, which its next band overwrites; encode
    // must be done with them before it returns.
    computed.values = out;
    computed.records = kept;
    return !job.encode || job.encode(computed);
  };
  // A job without deliver counts every band as delivered.
  bands.deliver = [&](int band, int slot) { return !job.deliver || job.deliver(band, slot); };
  return RunOrderedBands(bands, T, &f, job.supersample, job.observer);
}
