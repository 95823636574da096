/*
 * Starts a clamped number of workers, waits for them in timed steps and joins them, and splits an
 * index range into contiguous parts. RunWorkers shares a mutex-guarded running count with its
 * threads: each thread lowers it and notifies when its routine returns, while the caller waits,
 * reporting every wait to the observer. Workers whose thread cannot start run on the calling
 * thread before waiting begins.
 */
#include "core/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int ClampThreadCount(int requested) {
  if (requested < 1) return 1;
  if (requested > kMaxWorkers) return kMaxWorkers;
  return requested;
}

void RunWorkers(int count, const std::function<void(int worker)>& routine,
                const WaitObserver& observer, int waitMs) {
  count = ClampThreadCount(count);
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(count));
  std::vector<int> inlineWorkers;

  for (int i = 0; i < count; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Counted before the thread starts, so its decrement can never come first.
      ++running;
    }
    try {
      threads.emplace_back([&, i] {
        routine(i);
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        done.notify_all();
      });
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(mutex);
      --running;
      inlineWorkers.push_back(i);
    }
  }
  // Run only after every start attempt, so started threads are already working meanwhile.
  for (int i : inlineWorkers) routine(i);

  for (int wait = 0;; ++wait) {
    bool finished;
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished = done.wait_for(lock, std::chrono::milliseconds(waitMs),
                               [&] { return running == 0; });
    }
    if (observer) observer(wait, finished);
    if (finished) break;
  }
  for (auto& t : threads) t.join();
}

void ParallelFor(int n, int threads, const std::function<void(int first, int last)>& body) {
  if (n <= 0) return;
  const int T = std::min(ClampThreadCount(threads), n);
  if (T == 1) {
    body(0, n);
    return;
  }
  // Ceiling division: n = 10, T = 4 gives parts [0,3) [3,6) [6,9) [9,10).
  const int part = (n + T - 1) / T;
  RunWorkers(T, [&](int t) {
    const int first = t * part, last = std::min(n, first + part);
    // With n = 9, T = 4, part is 3 and worker 3 gets first = last = 9, so it calls nothing.
    if (first < last) body(first, last);
  });
}
