#include "engine/worker_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

static_assert(kMaxRenderThreads == kMaxWorkers, "the engine's worker tables hold the pool's workers");

void RunWorkers(WorkerBlock* blocks, int count, WorkerRoutine routine,
                const WaitObserver& observer) {
  RunWorkers(count, [blocks, routine](int i) { routine(blocks[i]); }, observer);
}

void MergeColourRange(Fractal& f, int low, int high) {
  int seen = f.minColourIndex.load();
  while (low < seen && !f.minColourIndex.compare_exchange_weak(seen, low)) {
  }
  seen = f.maxColourIndex.load();
  while (high > seen && !f.maxColourIndex.compare_exchange_weak(seen, high)) {
  }
}

namespace {
// What the workers of one ordered-bands job share.
struct OrderedState {
  const OrderedBands* job = nullptr;
  WorkerBlock* blocks = nullptr;
  int workers = 0;
  std::mutex mutex;
  std::condition_variable freed;  // a band was handed on, or the job stopped
  int next = 0;                   // the next band to take
  int handedOn = 0;               // bands handed on so far (all below this one)
  bool handing = false;           // a worker is handing bands on
  bool stopped = false;
  bool failed = false;
  std::vector<char> done;         // by slot: the band there is finished

  void Stop(bool failure) {
    std::lock_guard<std::mutex> lock(mutex);
    StopLocked(failure);
  }
  void StopLocked(bool failure) {
    stopped = true;
    failed = failed || failure;
    for (int i = 0; i < workers; ++i) blocks[i].abortFlag.store(1);
    freed.notify_all();
  }
};

void OrderedWorker(WorkerBlock& block) {
  OrderedState& s = *static_cast<OrderedState*>(block.context);
  const OrderedBands& job = *s.job;
  const int window = std::max(1, job.window);
  for (;;) {
    int band;
    {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.freed.wait(lock, [&] {
        return s.stopped || s.next >= job.count || s.next < s.handedOn + window;
      });
      if (s.stopped || s.next >= job.count) return;
      band = s.next++;
    }
    const int slot = band % window;
    if (!job.work(band, slot, block)) {
      // An abort seen by the work is the observer's; anything else is a failure.
      s.Stop(block.abortFlag.load() == 0);
      return;
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    s.done[static_cast<size_t>(slot)] = 1;
    if (s.handing) continue;
    s.handing = true;
    while (!s.stopped && s.handedOn < job.count &&
           s.done[static_cast<size_t>(s.handedOn % window)]) {
      const int b = s.handedOn;
      lock.unlock();
      const bool ok = job.deliver(b, b % window);
      lock.lock();
      if (!ok) {
        s.StopLocked(true);
        break;
      }
      s.done[static_cast<size_t>(b % window)] = 0;
      ++s.handedOn;
      s.freed.notify_all();
    }
    s.handing = false;
  }
}
}  // namespace

int RunOrderedBands(const OrderedBands& job, int threads, Fractal* engine, int supersampling,
                    const std::function<bool(int waitIndex)>& observer) {
  OrderedState s;
  WorkerBlock blocks[kMaxRenderThreads];
  const int T = ClampThreadCount(threads);
  s.job = &job;
  s.blocks = blocks;
  s.workers = T;
  s.done.assign(static_cast<size_t>(std::max(1, job.window)), 0);
  for (int i = 0; i < T; ++i) {
    blocks[i].threadIndex = i;
    blocks[i].supersampling = supersampling;
    blocks[i].engine = engine;
    blocks[i].context = &s;
  }
  bool aborted = false;
  // The observer sees the wait that finds the work done as well: a picture done within the
  // first wait still has its input read once (a close or a cancel of a run of quick pictures
  // would otherwise wait in the queue until the run ends).
  RunWorkers(blocks, T, OrderedWorker, [&](int wait, bool finished) {
    if (!observer || aborted) return;
    if (observer(wait)) {
      aborted = true;
      if (!finished) s.Stop(false);
    }
  });
  if (aborted) return -1;
  if (s.failed) return 0;
  return s.handedOn == job.count ? 1 : 0;
}
