// The engine's computations on the worker pool (core/worker_pool.h): workers over the
// engine's WorkerBlocks, worker t taking columns t, t + T, t + 2T ..., bands worked through
// and handed on in order, and the colour range the workers merge.
#pragma once

#include <functional>

#include "core/worker_pool.h"
#include "engine/fractal.h"

using WorkerRoutine = void (*)(WorkerBlock& block);

// Starts `count` workers (1..16) over blocks[0..count-1] and returns once all have finished
// (RunWorkers of the pool, worker i on blocks[i]).
void RunWorkers(WorkerBlock* blocks, int count, WorkerRoutine routine,
                const WaitObserver& observer = nullptr);

// Bands worked through by `threads` workers and handed on in order: for pictures computed
// and written a band at a time. Workers take the next band as they become free (so cheap
// and expensive bands even out), at most `window` bands are taken and not yet handed on,
// and whichever worker finishes the band that is next in order hands it on (and every band
// after it that is already done), so the hand-over never waits for the main thread.
struct OrderedBands {
  int count = 0;   // bands 0 .. count - 1
  int window = 1;  // at most this many bands taken and not yet handed on (>= 1)
  // Works on band b on a worker; slot (b % window) names the buffers the band may use until
  // it is handed on. False stops the job (a failure the job records itself).
  std::function<bool(int band, int slot, WorkerBlock& worker)> work;
  // Hands band b on, in band order, one at a time. False stops the job.
  std::function<bool(int band, int slot)> deliver;
};

// Runs the job on `threads` workers (1..16); the observer runs on the calling thread after
// every 100 ms wait and returns true to abort the job (the workers stop after their current
// pixel). 1 when every band was handed on, -1 when the observer aborted, 0 when work or
// deliver failed.
int RunOrderedBands(const OrderedBands& job, int threads, Fractal* engine, int supersampling,
                    const std::function<bool(int waitIndex)>& observer = nullptr);

// Merges one worker's lowest and highest colour index into the picture's range.
void MergeColourRange(Fractal& f, int low, int high);
