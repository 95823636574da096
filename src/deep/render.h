// Pictures below double's precision: the deep library's face. Given the parameters of a
// picture (deep/params.h) and a reference cache that keeps its orbit from one call to the
// next, it gives the colour indices of a row of the picture's grid, of the supersampled
// pixels of its Render Mode picture, or of points anywhere in the view, each as the formula's
// own loop would give them with unlimited precision. The cells and pixels are taken as
// offsets from the view's centre; the reference orbit (deep/reference_orbit.h) is computed by
// whichever caller needs it first and shared.
//
// The engine drives it through engine/deep_render.h, which builds the parameters from the
// fractal and lets the double formula stand in where there is no orbit to follow.
#pragma once

#include <atomic>

#include "deep/formula.h"
#include "deep/params.h"
#include "deep/reference_orbit.h"

// log2(1e-16): the Render Mode pixel below which doubles no longer resolve the view.
constexpr double kLog2DoublePixel = -53.150849518197795;

// True when the view can be computed by the deep path: its centre and extents are finite,
// the extents positive, and the centre not so far out that its orbit could not be doubles.
bool DeepViewUsable(const PlaneView& v);

// True when the view's pixels are too small for the formula's double offsets (or the options
// ask for wide offsets anyway).
bool NeedsWideOffsets(const DeepParams& p, const DeepFormula& deep);

enum class DeepOutcome {
  kDone,
  // The stop flag (or the parameters' iterationStop) was set: what was written is partial.
  kStopped,
  // The formula has no deep path, or the orbit cannot be followed (parameters that are not
  // numbers, or no memory for it): the formula's double loop gives what these parameters
  // give anyway. Nothing was written.
  kNoOrbit,
};

// The colour indices of the cells first, first + stride, ... (count of them) of one row of
// the grid p.gridColumns x p.gridRows when a <= 0; else of Render Mode pixels of the same
// columns and row, each the median of its a x a samples (a at most 6). With `values`, each
// cell's or pixel's escape test values (deep/params.h) go to values[k] too, for a pixel
// those of the sample its index comes from (the median sample); 0 where the formula's loops
// give none. Without them nothing is paid. With `derivatives`, each one's derivative for the
// distance estimate (deep/params.h) along the grid's cell, or along the whole Render Mode
// pixel for supersampled pixels (those of the median sample); 0 where the loops carry none.
DeepOutcome EvaluateDeepSamples(const DeepParams& p, ReferenceCache& cache, int a, int row,
                                int first, int stride, int count, int* out,
                                const std::atomic<int>& stop, DeepEscapeValue* values = nullptr,
                                DeepEscapeDerivative* derivatives = nullptr);

// Colour indices of n points given by their offsets (dx[k], dy[k]) from the view's centre.
// With `wait` false it never waits for a reference orbit: kStopped, and nothing written,
// while the view's orbit is still being computed on the cache's thread.
// With `values`, their escape test values too, as for EvaluateDeepSamples; with
// `derivatives`, their derivatives along the grid's cell.
DeepOutcome EvaluateDeepOffsetPoints(const DeepParams& p, ReferenceCache& cache, bool wait,
                                     const double* dx, const double* dy, int n, int* out,
                                     DeepEscapeValue* values = nullptr,
                                     DeepEscapeDerivative* derivatives = nullptr);
