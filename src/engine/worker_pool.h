// The one worker scheme of every threaded computation: T workers, worker t taking columns
// t, t + T, t + 2T ..., started and joined within one call on the main thread, which waits
// in steps of 100 ms and may set the workers' abort flags in between.
#pragma once

#include <functional>

#include "engine/fractal.h"

using WorkerRoutine = void (*)(WorkerBlock& block);

// Called on the main thread after every 100 ms wait with the wait's index (0, 1, 2 ...) and
// whether all workers have finished.
using WaitObserver = std::function<void(int waitIndex, bool finished)>;

// Starts `count` workers (1..16) over blocks[0..count-1] and returns once all have finished.
// A worker that cannot be started as a thread runs on the calling thread instead, so every
// block is always worked through before this returns.
void RunWorkers(WorkerBlock* blocks, int count, WorkerRoutine routine,
                const WaitObserver& observer = nullptr);

// Clamps a requested thread count to what the worker tables hold.
int ClampThreadCount(int requested);

// Merges one worker's lowest and highest colour index into the picture's range.
void MergeColourRange(Fractal& f, int low, int high);
