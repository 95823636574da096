// Pictures below double's precision: where the row evaluation (engine/row_evaluator.h) and
// EvalPixel hand over to the deep library (deep/render.h), which is given the fractal's
// parameters as one value (DeepParamsOf).
//
// Every picture goes through EvaluateRow, EvaluateRowAbortable or EvalPixel, so Explore Mode,
// Render Mode, the off-screen renders, previews and mirabo-render all take the deep path by
// themselves; the reference orbit is computed by whichever worker needs it first and shared
// (Explore Mode asks for it ahead, DeepReferenceReady, so its frames never wait for one).
#pragma once

#include <atomic>
#include <string>

#include "deep/formula.h"
#include "deep/params.h"
#include "engine/fractal.h"

// What the deep library computes the fractal's pictures from: its formula (none while an
// image is injected, which changes each orbit by the pixel's own values), parameters, view,
// grid of the current mode and deep options.
DeepParams DeepParamsOf(const Fractal& f);

// The deep path of the fractal's formula, or null when it has none (or cannot use one now:
// an overlay image is injected).
const DeepFormula* DeepFormulaOf(const Fractal& f);

// True when the fractal's formula has a deep path and the DEEP_ZOOM setting allows it.
bool DeepZoomAvailable(const Fractal& f);

// True when the fractal's pictures are computed by the deep path now: it is available and the
// view is below double's precision (the Render Mode pixel at most 1e-16 plane units).
bool DeepPathApplies(const Fractal& f);

// True when the view was made in arbitrary precision (not of four double edges) and its
// Render Mode pixel is at most 1e-16 plane units: where double edges no longer describe it.
bool ViewBelowDoublePrecision(const Fractal& f);

// The view's depth as people read it at any depth: the magnification against the default
// view's height of 3, "1.5E+0250" (mantissa with one decimal, signed four-digit exponent).
std::string MagnificationText(const Fractal& f);

// The decimals the view's centre needs so that its last digit is below a tenth of a Render
// Mode pixel (at least 16).
int CentreDecimals(const Fractal& f);

// log2 of the smallest Render Mode pixel the fractal can be computed at: the deep path's own
// limit (with wide offsets where the formula has them) when it is available, else double's.
double DeepestPixelLog2(const Fractal& f);
// The same for samples given as double offsets from the view's centre (EvaluateDeepOffsets):
// the limit of the deep path's double offsets.
double DeepestDoubleOffsetLog2(const Fractal& f);

// The deep counterparts of EvaluateRow (cells first, first + stride, ... of one row of the
// current grid) and of EvalPixel (a = 0 one sample of a cell, a >= 1 the median of a x a
// samples of a Render Mode pixel). They compute with the deep path whatever the view's depth.
// With `values`, each cell's or pixel's escape test values too (deep/render.h: those of the
// median sample; 0 where there are none, as where the double formula stands in); with
// `derivatives`, their derivatives for the distance estimate likewise.
void EvaluateDeepRow(const Fractal& f, int row, int first, int stride, int count, int* out);
bool EvaluateDeepRowAbortable(const Fractal& f, int a, int row, int first, int stride, int count,
                              int* out, const std::atomic<int>& abortFlag,
                              DeepEscapeValue* values = nullptr,
                              DeepEscapeDerivative* derivatives = nullptr);
int EvalDeepPixel(const Fractal& f, int a, int column, int row);

// Colour indices of n points given by their offsets (dx[k], dy[k]) from the view's centre
// (for samples that are not on the grid, such as the magnifier's). In Explore Mode it never
// waits for a reference orbit: false, and nothing written, while the view's orbit is still
// being computed.
bool EvaluateDeepOffsets(const Fractal& f, const double* dx, const double* dy, int n, int* out);

// Computes the reference orbit of the current view now (else the first row computes it).
void PrepareDeepReference(const Fractal& f);

// Never waits: true when the current view can be computed without waiting for a reference
// orbit (it is not deep, or its orbit is kept); else the orbit is computed on the reference
// cache's own thread and this turns true once it is there.
bool DeepReferenceReady(const Fractal& f);
