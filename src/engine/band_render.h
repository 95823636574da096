// Pictures computed in bands of whole rows: each band by one worker, through the same row
// evaluation as every picture of the engine (the vector path of formula 1 included), and
// handed on in order while later bands are computed. Pictures that are written as they are
// computed (posters far beyond memory) and pictures kept whole (the iteration buffer, the
// off-screen render) come out of this one computation.
#pragma once

#include <atomic>
#include <functional>

#include "engine/fractal.h"

// Rows firstRow .. endRow - 1 of a picture cut at the multiples of bandRows of the picture's
// own row numbering, so the bands of a range of rows are the same rows as the bands of the
// whole picture (a range that starts between two cuts begins with a shorter band).
struct BandGrid {
  int firstRow = 0, endRow = 0;
  int bandRows = 1;
  int Count() const;
  int First(int band) const;
  int Rows(int band) const;
};

// The rows a band of a width x height picture: about a million pixels, and at least 32
// bands where the picture has the rows for them, so that the workers even out.
int PictureBandRows(int width, int height);

// A band as its worker computed it.
struct ComputedBand {
  int index = 0;    // in the grid
  int slot = 0;     // index % window: whose buffers the band may use until handed on
  int worker = 0;   // the worker's thread index
  int firstRow = 0, rows = 0;
  const int* values = nullptr;  // rows x renderWidth colour indices, top row first
  // The same pixels' escape records while the colouring is not the plain index, else null.
  const EscapeRecord* records = nullptr;
};

struct BandRender {
  BandGrid grid;
  int supersample = 0;  // a x a samples a pixel (0: one)
  int window = 0;       // bands taken and not yet handed on; 0 gives four a worker
  // Runs on the worker right after it computed the band (any order). False fails the job.
  std::function<bool(const ComputedBand&)> encode;
  // Runs in band order, one at a time. False fails the job.
  std::function<bool(int band, int slot)> deliver;
  // On the calling thread after every 100 ms wait; true aborts.
  std::function<bool(int waitIndex)> observer;
  // Counts the rows computed so far, when given (progress).
  std::atomic<long long>* rowsDone = nullptr;
};

// The window RenderBands uses for a job on `threads` workers.
int BandWindow(const BandRender& job, int threads);

// Computes the bands of the grid at f's renderWidth x renderHeight with f.renderThreads
// workers; with a colouring other than the plain index, each band with its records. 1 done,
// -1 aborted by the observer, 0 when encode or deliver failed or the buffers could not be
// had.
int RenderBands(Fractal& f, const BandRender& job);
