/*
 * Computes the iteration indices of the whole Render Mode picture at once through RenderBands,
 * copying each finished band into iterationBuffer and, when a record buffer of the same size is
 * kept, into escapeRecords. Each worker tracks the lowest and highest index of its own bands in
 * its own slot of low and high. The slots are merged into the fractal's colour range only after
 * every band is done, so workers never write that shared range while computing.
 */
#include "engine/picture_render.h"

#include <algorithm>
#include <array>

#include "engine/band_render.h"
#include "engine/picture_colours.h"
#include "engine/worker_jobs.h"

int RenderPicture(Fractal& f, int supersample) {
  if (f.renderWidth <= 0 || f.renderHeight <= 0 ||
      f.iterationBuffer.size() != static_cast<size_t>(f.renderWidth) * f.renderHeight)
    return 0;
  f.minColourIndex = 255;
  f.maxColourIndex = 0;
  const size_t W = static_cast<size_t>(f.renderWidth);
  // Each worker keeps its own range of colour indices; they are merged at the end.
  std::array<int, kMaxRenderThreads> low, high;
  low.fill(255);
  high.fill(0);
  BandRender job;
  job.grid = {0, f.renderHeight, PictureBandRows(f.renderWidth, f.renderHeight)};
  job.supersample = supersample;
  job.encode = [&](const ComputedBand& b) {
    const size_t n = static_cast<size_t>(b.rows) * W;
    int& lo = low[static_cast<size_t>(b.worker)];
    int& hi = high[static_cast<size_t>(b.worker)];
    for (size_t i = 0; i < n; ++i) {
      lo = std::min(lo, b.values[i]);
      hi = std::max(hi, b.values[i]);
    }
    std::copy(b.values, b.values + n,
              f.iterationBuffer.begin() + static_cast<std::ptrdiff_t>(b.firstRow * W));
    // Records are copied only when PrepareEscapeRecords kept one a pixel, and each copy is
    // followed by EscapeRecordsWritten.
    if (b.records && f.escapeRecords.size() == f.iterationBuffer.size()) {
      std::copy(b.records, b.records + n,
                f.escapeRecords.begin() + static_cast<std::ptrdiff_t>(b.firstRow * W));
      EscapeRecordsWritten(f);
    }
    return true;
  };
  PrepareEscapeRecords(f);
  if (RenderBands(f, job) != 1) return 0;
  // Slots of workers that got no band still hold 255 and 0.
  for (int i = 0; i < kMaxRenderThreads; ++i) MergeColourRange(f, low[i], high[i]);
  return 1;
}
