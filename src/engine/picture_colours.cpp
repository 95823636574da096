#include "engine/picture_colours.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "engine/auto_iterations.h"
#include "engine/escape_records.h"
#include "core/worker_pool.h"

namespace {
// Runs body(t) for t = 0 .. T - 1 on the worker pool.
template <class Body>
void OnThreads(int T, Body body) {
  RunWorkers(T, [&](int t) { body(t); });
}

unsigned RecordsGeneration(const Fractal& f) {
  return std::atomic_ref<unsigned>(const_cast<unsigned&>(f.recordsGeneration))
      .load(std::memory_order_acquire);
}
}  // namespace

void EscapeRecordsWritten(Fractal& f) {
  std::atomic_ref<unsigned>(f.recordsGeneration).fetch_add(1, std::memory_order_acq_rel);
}

void PrepareEscapeRecords(Fractal& f) {
  const size_t n = static_cast<size_t>(std::max(0, f.renderWidth)) *
                   static_cast<size_t>(std::max(0, f.renderHeight));
  EscapeRecordsWritten(f);
  if (f.colouring.Plain() || n == 0) {
    std::vector<EscapeRecord>().swap(f.escapeRecords);
    return;
  }
  try {
    f.escapeRecords.assign(n, EscapeRecord());
  } catch (const std::bad_alloc&) {
    // Without the memory the picture is shown in its plain colours.
    std::vector<EscapeRecord>().swap(f.escapeRecords);
  }
}

void FillRecordRows(WorkerBlock& block, int firstRow, int rowStep, int count, int* scratch,
                    int& low, int& high) {
  (void)scratch;
  Fractal& f = *block.engine;
  const int T = ClampThreadCount(f.renderThreads);
  const int t = block.threadIndex;
  const int W = f.renderWidth, H = f.renderHeight;
  const bool keep = f.escapeRecords.size() == static_cast<size_t>(W) * static_cast<size_t>(H);
  const int wants = RecordsWanted(f.colouring);
  std::vector<EscapeRecord> records(static_cast<size_t>(count));
  for (int r = firstRow; r < H; r += std::max(1, rowStep)) {
    block.currentRow.store(r, std::memory_order_relaxed);
    if (!EvaluateRecordRow(f, block.supersampling, r, t, T, count, records.data(), wants,
                           block.abortFlag))
      break;
    const size_t base = static_cast<size_t>(r) * static_cast<size_t>(W);
    for (int k = 0; k < count; ++k) {
      const EscapeRecord& rec = records[static_cast<size_t>(k)];
      const int v = IndexOfRecord(f, rec);
      low = std::min(low, v);
      high = std::max(high, v);
      const size_t at = base + static_cast<size_t>(t + k * T);
      f.iterationBuffer[at] = v;
      if (keep) f.escapeRecords[at] = rec;
    }
    if (keep) EscapeRecordsWritten(f);
  }
}

void MakeColourContext(const Fractal& f, ColourContext& c) {
  c.settings = f.colouring;
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& e = f.palette[static_cast<size_t>(f.invertPalette ? 255 - i : i)];
    c.palette[i][0] = e.red;
    c.palette[i][1] = e.green;
    c.palette[i][2] = e.blue;
  }
  c.distribution = nullptr;
}

void DistributionOfRecords(const Fractal& f, ValueDistribution& d) {
  std::vector<double> values;
  const int W = f.renderWidth, H = f.renderHeight;
  if (f.escapeRecords.size() == static_cast<size_t>(W) * static_cast<size_t>(H))
    SampleValues(f.escapeRecords.data(), W, 0, H, values);
  d.Build(values);
}

bool SampleDistribution(const Fractal& f, int supersample, ValueDistribution& d) {
  const int W = f.renderWidth, H = f.renderHeight;
  const int T = ClampThreadCount(f.renderThreads);
  const int columns = (W + 3) / 4;
  std::vector<std::vector<double>> values(static_cast<size_t>(T));
  std::atomic<int> next{0}, stop{0};
  OnThreads(T, [&](int t) {
    std::vector<EscapeRecord> row(static_cast<size_t>(columns));
    for (;;) {
      const int r = 4 * next.fetch_add(1);
      if (r >= H) return;
      if (!EvaluateRecordRow(f, supersample, r, 0, 4, columns, row.data(), kRecordValue, stop))
        return;
      for (const EscapeRecord& rec : row)
        if (!rec.Inside()) values[static_cast<size_t>(t)].push_back(rec.Value());
    }
  });
  if (f.StopRequested()) return false;
  std::vector<double> all;
  for (auto& v : values) all.insert(all.end(), v.begin(), v.end());
  d.Build(all);
  return true;
}

void ColourRecordPicture(const Fractal& f, uint8_t* rgba, size_t pitch) {
  const int W = f.renderWidth, H = f.renderHeight;
  if (!f.ColoursFromRecords() ||
      f.iterationBuffer.size() < static_cast<size_t>(W) * static_cast<size_t>(H))
    return;
  ColourContext c;
  MakeColourContext(f, c);
  if (c.settings.method == ColouringMethod::kHistogram) {
    // Built again only when the records changed since (a picture still being computed
    // changes them all the time); a change that lands while it is built is caught by the
    // generation read before it.
    Fractal::DistributionCache& cache = f.recordDistribution;
    const unsigned generation = RecordsGeneration(f);
    if (!cache.valid || cache.generation != generation) {
      DistributionOfRecords(f, cache.distribution);
      cache.generation = generation;
      cache.valid = true;
    }
    c.distribution = &cache.distribution;
  }
  const int T = ClampThreadCount(f.renderThreads);
  OnThreads(T, [&](int t) {
    for (int y = t; y < H; y += T) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(W);
      ColourPixels(c, f.escapeRecords.data() + at, f.iterationBuffer.data() + at,
                   static_cast<size_t>(W), rgba + static_cast<size_t>(y) * pitch);
    }
  });
}

bool PrepareBandColours(Fractal& f, int supersample, ColourContext& c, ValueDistribution& d) {
  MakeColourContext(f, c);
  if (c.settings.method != ColouringMethod::kHistogram) return true;
  const CountingColours counting(f);
  if (!SampleDistribution(f, supersample, d)) return false;
  c.distribution = &d;
  return true;
}

namespace {
// Gradient entries (f.colourCount of them) of the records under f's colouring.
void EntriesOfRecords(const Fractal& f, const std::vector<EscapeRecord>& records,
                      std::vector<int>& entries) {
  ColourContext c;
  MakeColourContext(f, c);
  ValueDistribution d;
  if (c.settings.method == ColouringMethod::kHistogram) {
    // The text view is small: every cell counts.
    std::vector<double> values;
    for (const EscapeRecord& r : records)
      if (!r.Inside()) values.push_back(r.Value());
    d.Build(values);
    c.distribution = &d;
  }
  const int length = std::max(1, f.colourCount);
  entries.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const float position = PalettePosition(c, records[i]);
    entries[i] = position < 0 ? IndexOfRecord(f, records[i])
                              : std::min(length - 1, static_cast<int>(position * length / 256.0f));
  }
}
}  // namespace

void ExploreGradientEntries(Fractal& f, std::vector<int>& entries) {
  const int W = std::max(0, f.gridCols), H = std::max(0, f.gridRows);
  std::vector<EscapeRecord> records(static_cast<size_t>(W) * static_cast<size_t>(H));
  {
    const CountingColours counting(f);
    std::atomic<int> next{0};
    const std::atomic<int> never{0};
    OnThreads(ClampThreadCount(f.renderThreads), [&](int) {
      for (int r = next.fetch_add(1); r < H; r = next.fetch_add(1))
        EvaluateRecordRow(f, 0, r, 0, 1, W, records.data() + static_cast<size_t>(r) * W,
                          RecordsWanted(f.colouring) & kRecordValue, never);
    });
  }
  EntriesOfRecords(f, records, entries);
}

void GradientEntriesOfCounts(const Fractal& f, std::vector<int>& values) {
  std::vector<EscapeRecord> records(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] >= 0 && values[i] < f.iterations) records[i].count = values[i];
  EntriesOfRecords(f, records, values);
  if (f.invertGradient)
    for (int& v : values) v = std::max(1, f.colourCount) - 1 - v;
}

void ChangeColouring(Fractal& f, const ColouringSettings& s) {
  const ColouringSettings old = f.colouring;
  f.colouring = s;
  if (s == old) return;
  // The text view is cheap: it is computed again for any change.
  f.exploreDirty = 1;
  const bool kept = f.ColoursFromRecords() || (!old.Plain() && !f.escapeRecords.empty());
  const int missing = RecordsWanted(s) & ~RecordsWanted(old);
  if (s.Plain()) {
    // The indices beside the records are the plain picture.
    std::vector<EscapeRecord>().swap(f.escapeRecords);
    if (!f.IsRendering()) f.renderPass = -1;
  } else if (!kept || missing != 0) {
    f.renderPass = 0;  // records to compute (or more in them)
  } else if (!f.IsRendering()) {
    f.renderPass = -1;  // recoloured by the next frame
  }
}

int ChooseIterations(Fractal& f, int supersample, int most) {
  const int saved = f.iterations;
  most = std::max(256, most);
  int n = std::min(1024, most), chosen = n;
  for (;;) {
    f.iterations = n;
    std::vector<int> all = SampleEscapeCounts(f, supersample, f.renderWidth, f.renderHeight, 8);
    const int quantile = std::max(0, EscapeQuantile(all));
    const bool settled = !all.empty() && quantile < n / 4;
    if (settled || n >= most || f.StopRequested()) {
      chosen = settled ? std::clamp(2 * quantile, 256, n) : n;
      break;
    }
    n = static_cast<int>(std::min<long long>(4LL * n, most));
  }
  f.iterations = saved;
  return chosen;
}
