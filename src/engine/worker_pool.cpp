/*
 * Runs a routine on up to kMaxRenderThreads threads, one block each, and waits for all of them on
 * the calling thread in 100 ms steps, reporting each step to an optional observer. It also clamps
 * thread counts and merges colour ranges with compare-exchange loops.
 */
#include "engine/worker_pool.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int ClampThreadCount(int requested) {
  if (requested < 1) return 1;
  if (requested > kMaxRenderThreads) return kMaxRenderThreads;
  return requested;
}

void RunWorkers(WorkerBlock* blocks, int count, WorkerRoutine routine,
                const WaitObserver& observer) {
  count = ClampThreadCount(count);
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(count));
  std::vector<int> inline_blocks;

  for (int i = 0; i < count; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Counted before the thread exists, so a quick worker's decrement can never come first.
      ++running;
    }
    try {
      threads.emplace_back([&, i] {
        routine(blocks[i]);
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        done.notify_all();
      });
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(mutex);
      --running;
      // The block is run on this thread after every other worker has started.
      inline_blocks.push_back(i);
    }
  }
  for (int i : inline_blocks) routine(blocks[i]);

  for (int wait = 0;; ++wait) {
    bool finished;
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished = done.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; });
    }
    if (observer) observer(wait, finished);
    if (finished) break;
  }
  for (auto& t : threads) t.join();
}

void MergeColourRange(Fractal& f, int low, int high) {
  int seen = f.minColourIndex.load();
  // A failed compare_exchange_weak reloads seen, so the loop ends once low no longer beats the
  // stored minimum.
  while (low < seen && !f.minColourIndex.compare_exchange_weak(seen, low)) {
  }
  seen = f.maxColourIndex.load();
  while (high > seen && !f.maxColourIndex.compare_exchange_weak(seen, high)) {
  }
}
