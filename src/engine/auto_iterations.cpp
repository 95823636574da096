/*
 * Derives the next iteration count from the escape counts of the view just computed.
 * SampleEscapeCounts gathers them on worker threads, EscapeQuantile picks a high quantile, and
 * NextAutoIterations grows, shrinks or keeps the count from it. FollowAutoIterations chains these
 * and sets the count only when it changes.
 */
#include "engine/auto_iterations.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/worker_pool.h"
#include "engine/deep_render.h"
#include "engine/escape_records.h"
#include "engine/fractal.h"

int EscapeQuantile(std::vector<int>& escapes) {
  if (escapes.empty()) return -1;
  // With 10001 counts, at = 9990; nth_element only partly reorders the caller's vector.
  const size_t at = (escapes.size() - 1) * 999 / 1000;
  std::nth_element(escapes.begin(), escapes.begin() + static_cast<std::ptrdiff_t>(at), escapes.end());
  return escapes[at];
}

std::vector<int> SampleEscapeCounts(Fractal& f, int supersample, int columns, int rows, int step) {
  step = std::max(1, step);
  const int count = (std::max(0, columns) + step - 1) / step;
  const int T = ClampThreadCount(f.renderThreads);
  std::vector<std::vector<int>> counts(static_cast<size_t>(T));
  {
    const CountingColours counting(f);
    std::atomic<int> next{0};
    // Stays 0, so no row is aborted through it; a stop is checked through f.StopRequested once the
    // workers are done.
    const std::atomic<int> never{0};
    RunWorkers(T, [&](int t) {
      std::vector<EscapeRecord> row(static_cast<size_t>(count));
      // Each fetch of the shared counter yields the next step-th row, so no two workers compute
      // the same row.
      for (int r = step * next.fetch_add(1); r < rows; r = step * next.fetch_add(1)) {
        if (!EvaluateRecordRow(f, supersample, r, 0, step, count, row.data(), kRecordCount, never))
          return;
        for (const EscapeRecord& rec : row)
          if (!rec.Inside()) counts[static_cast<size_t>(t)].push_back(rec.count);
      }
    });
  }
  std::vector<int> all;
  if (f.StopRequested()) return all;
  for (auto& c : counts) all.insert(all.end(), c.begin(), c.end());
  return all;
}

int NextAutoIterations(std::vector<int> escapes, int n, int most) {
  most = std::max(kLeastAutoIterations, most);
  const int q = EscapeQuantile(escapes);
  long long next = n;
  // With n = 1000: q = 800 gives 4000, q = 100 gives 200, raised to 256, and q = 500 keeps 1000.
  // The products are taken in long long, so 4n cannot overflow.
  if (q < 0 || 4LL * q >= 3LL * n)
    next = 4LL * n;
  else if (8LL * q < n)
    next = 2LL * q;
  return static_cast<int>(std::clamp<long long>(next, kLeastAutoIterations, most));
}

bool AutoIterationsOn(const Fractal& f) {
  if (f.autoIterations >= 0) return f.autoIterations != 0;
  return DeepPathApplies(f);
}

bool FollowAutoIterations(Fractal& f) {
  if (!AutoIterationsOn(f)) return false;
  std::vector<int> escapes = SampleEscapeCounts(f, 0, f.gridCols, f.gridRows, 2);
  if (f.StopRequested()) return false;
  const int n = NextAutoIterations(std::move(escapes), f.iterations, kMostAutoIterations);
  if (n == f.iterations) return false;
  f.SetIterations(n);
  f.SetStatusMessage("Iteration Count set to " + std::to_string(n) + " (automatic)");
  return true;
}

void SetIterationsByHand(Fractal& f, int n) {
  f.autoIterations = 0;
  f.SetIterations(n);
}
