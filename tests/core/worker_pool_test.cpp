#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// Every index in exactly one part, the parts contiguous and fixed by n and the thread count
// alone (the deep tables rely on that for results that do not depend on the machine).
TEST(ParallelFor, EveryIndexOnceInPartsFixedByCountAndThreads) {
  struct Case {
    int n, threads;
    std::vector<std::pair<int, int>> parts;
  };
  const Case cases[] = {
      {0, 4, {}},
      {-3, 4, {}},
      {1, 4, {{0, 1}}},
      {5, 1, {{0, 5}}},
      {5, 4, {{0, 2}, {2, 4}, {4, 5}}},
      {8, 4, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
      {10, 3, {{0, 4}, {4, 8}, {8, 10}}},
      {3, 99, {{0, 1}, {1, 2}, {2, 3}}},  // never more parts than indices
      {7, 0, {{0, 7}}},                   // a count below 1 is one thread
  };
  for (const Case& c : cases) {
    std::mutex mutex;
    std::set<std::pair<int, int>> seen;
    std::vector<std::atomic<int>> hits(static_cast<size_t>(c.n > 0 ? c.n : 0));
    ParallelFor(c.n, c.threads, [&](int first, int last) {
      for (int i = first; i < last; ++i) hits[static_cast<size_t>(i)].fetch_add(1);
      std::lock_guard<std::mutex> lock(mutex);
      seen.insert({first, last});
    });
    const std::set<std::pair<int, int>> expected(c.parts.begin(), c.parts.end());
    EXPECT_EQ(seen, expected) << c.n << " over " << c.threads;
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].load(), 1) << c.n << " index " << i;
  }
}

// Each worker runs once, and the observer's last wait is the one that finds them done.
TEST(RunWorkers, EveryWorkerOnceAndTheLastWaitSeesTheEnd) {
  for (int count : {1, 3, kMaxWorkers, kMaxWorkers + 5}) {
    std::vector<std::atomic<int>> runs(kMaxWorkers);
    std::vector<bool> finished;
    RunWorkers(count, [&](int worker) { runs[static_cast<size_t>(worker)].fetch_add(1); },
               [&](int, bool done) { finished.push_back(done); }, 1);
    const int expected = ClampThreadCount(count);
    for (int i = 0; i < kMaxWorkers; ++i)
      EXPECT_EQ(runs[static_cast<size_t>(i)].load(), i < expected ? 1 : 0) << count;
    ASSERT_FALSE(finished.empty());
    EXPECT_TRUE(finished.back());
    for (size_t i = 0; i + 1 < finished.size(); ++i) EXPECT_FALSE(finished[i]);
  }
}
