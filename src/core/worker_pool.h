// The one worker scheme of every threaded computation: T workers started and joined within
// one call, the calling thread waiting in steps (100 ms unless told) and free to stop the
// work in between. Pictures, the browser's previews, terrain normals and the deep library's
// tables all run on it; the reference orbit cache's own thread is the one exception (it
// outlives any call). Nothing here knows the engine (engine/worker_jobs.h adds its blocks).
#pragma once

#include <functional>

// At most this many workers run one computation.
constexpr int kMaxWorkers = 16;

// Clamps a requested thread count to 1 .. kMaxWorkers.
int ClampThreadCount(int requested);

// Called on the calling thread after every wait with the wait's index (0, 1, 2 ...) and
// whether all workers have finished.
using WaitObserver = std::function<void(int waitIndex, bool finished)>;

// Runs routine(0) ... routine(count - 1) on `count` workers (clamped to 1 .. kMaxWorkers) and
// returns once all have finished. A worker that cannot be started as a thread runs on the
// calling thread instead, so every routine has always run before this returns. The observer
// sees every wait of waitMs milliseconds, including the one that finds the work done.
void RunWorkers(int count, const std::function<void(int worker)>& routine,
                const WaitObserver& observer = nullptr, int waitMs = 100);

// The parallel-for: body(first, last) over [0, n) in at most `threads` contiguous parts of
// equal size (the last one shorter), each on a worker. The parts depend on n and threads
// only, never on which worker takes them.
void ParallelFor(int n, int threads, const std::function<void(int first, int last)>& body);
