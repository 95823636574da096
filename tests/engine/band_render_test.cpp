// Bands worked through by many workers and handed on in order: the grid of a range of rows,
// the order and the window of the hand-over, aborts and failures, and the picture's values.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/band_render.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "engine/worker_jobs.h"

// Bands are cut at multiples of bandRows counted from row 0, not from firstRow: 5 to 20 by 8 gives
// rows 5 to 7, 8 to 15 and 16 to 19. An empty range gives no bands.
TEST(BandGrid, CutsARangeWhereTheWholePictureIsCut) {
  struct Case {
    BandGrid grid;
    std::vector<std::pair<int, int>> bands;  // first row, rows
  } cases[] = {
      {{0, 10, 4}, {{0, 4}, {4, 4}, {8, 2}}},
      {{5, 20, 8}, {{5, 3}, {8, 8}, {16, 4}}},
      {{8, 16, 8}, {{8, 8}}},
      {{3, 4, 8}, {{3, 1}}},
      {{0, 1, 1}, {{0, 1}}},
      {{7, 7, 4}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> bands;
    for (int b = 0; b < c.grid.Count(); ++b) bands.emplace_back(c.grid.First(b), c.grid.Rows(b));
    EXPECT_EQ(bands, c.bands) << c.grid.firstRow << ".." << c.grid.endRow << " by " << c.grid.bandRows;
  }
}

// Each band is worked in slot band % window, and at most window bands may be worked but not yet
// handed on; `most` records the largest such number seen.
TEST(RunOrderedBands, HandsOnInOrderWithinTheWindow) {
  for (int threads : {1, 2, 3, 8}) {
    for (int window : {1, 2, 5}) {
      std::mutex m;
      int taken = 0, handed = 0, most = 0;
      std::vector<int> order;
      OrderedBands job;
      job.count = 40;
      job.window = window;
      job.work = [&](int band, int slot, WorkerBlock&) {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(slot, band % window);
        ++taken;
        most = std::max(most, taken - handed);
        return true;
      };
      job.deliver = [&](int band, int) {
        std::lock_guard<std::mutex> lock(m);
        order.push_back(band);
        ++handed;
        return true;
      };
      // 1 means every band was worked and handed on.
      ASSERT_EQ(RunOrderedBands(job, threads, nullptr, 0), 1);
      std::vector<int> expected(40);
      for (int i = 0; i < 40; ++i) expected[static_cast<size_t>(i)] = i;
      EXPECT_EQ(order, expected) << threads << " threads, window " << window;
      EXPECT_LE(most, window) << threads << " threads, window " << window;
    }
  }
}

TEST(RunOrderedBands, AbortAndFailureStopTheJob) {
  // A job that would never end: the observer's abort ends it, and nothing more is handed on.
  std::atomic<int> handed{0};
  OrderedBands endless;
  endless.count = 1 << 30;
  endless.window = 4;
  // This worker only returns once the run sets abortFlag, so the job ends only through the
  // observer.
  endless.work = [](int, int, WorkerBlock& w) {
    while (!w.abortFlag.load()) std::this_thread::yield();
    return false;
  };
  endless.deliver = [&](int, int) { return ++handed, true; };
  // The observer asks for an abort once its wait argument reaches 1; an aborted run returns -1,
  // where a failed one returns 0.
  EXPECT_EQ(RunOrderedBands(endless, 3, nullptr, 0, [](int wait) { return wait >= 1; }), -1);
  EXPECT_EQ(handed.load(), 0);

  struct Case {
    int failingWork, failingDelivery;
  } cases[] = {{5, -1}, {-1, 5}, {0, -1}, {-1, 0}};
  for (const Case& c : cases) {
    std::atomic<int> last{-1};
    OrderedBands job;
    job.count = 50;
    job.window = 3;
    job.work = [&](int band, int, WorkerBlock&) { return band != c.failingWork; };
    job.deliver = [&](int band, int) {
      last = band;
      return band != c.failingDelivery;
    };
    EXPECT_EQ(RunOrderedBands(job, 2, nullptr, 0), 0);
    // Nothing after the failure is handed on; a failed hand-over is the last one tried.
    if (c.failingWork >= 0)
      EXPECT_LT(last.load(), c.failingWork);
    else
      EXPECT_EQ(last.load(), c.failingDelivery);
  }
}

TEST(RenderBands, EveryBandHoldsTheRowsOfTheWholePicture) {
  // Formula 1 takes the vector path, formula 402 goes pixel by pixel; with supersampling too.
  for (int formula : {1, 402}) {
    for (int supersample : {0, 2}) {
      Fractal whole;
      whole.renderWidth = 53;
      whole.renderHeight = 41;
      whole.AllocateIterationBuffer();
      // The whole picture is computed with one thread as the reference for the banded runs below.
      whole.renderThreads = 1;
      whole.SetMode(kRenderMode);
      whole.SetFractal(formula, 64, 100.0, 0.3, 5, -2.2, 0.8, -1.5, 1.5, 8, 1.5, 1, 1, 0, 0.14,
                       1.0, 2);
      ASSERT_EQ(RenderPicture(whole, supersample), 1);
      for (int threads : {1, 3}) {
        whole.renderThreads = threads;
        std::vector<int> got(whole.iterationBuffer.size(), -1);
        std::atomic<long long> rows{0};
        BandRender job;
        // Rows 7 to 38 cut at multiples of 6 give bands of 5, 6, 6, 6, 6 and 3 rows, 32 in all,
        // which rowsDone must reach.
        job.grid = {7, 39, 6};
        job.supersample = supersample;
        job.rowsDone = &rows;
        job.encode = [&](const ComputedBand& b) {
          std::copy(b.values, b.values + b.rows * 53, got.begin() + b.firstRow * 53);
          return true;
        };
        ASSERT_EQ(RenderBands(whole, job), 1);
        EXPECT_EQ(rows.load(), 32);
        int wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) {
          const int row = static_cast<int>(i / 53);
          // Rows outside 7 to 38 must keep -1, so a band that wrote beyond its own rows would fail
          // here.
          wrong += got[i] != (row >= 7 && row < 39 ? whole.iterationBuffer[i] : -1);
        }
        EXPECT_EQ(wrong, 0) << "formula " << formula << ", " << threads << " threads, ss "
                            << supersample;
      }
    }
  }
}
