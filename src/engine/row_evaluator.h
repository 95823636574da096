// Evaluates the cells of one grid row that one worker owns: columns first, first + stride, ...
// Formula 1 without an overlay goes through the vector path, which gives the same indices
// as the scalar formula; every other formula is evaluated cell by cell.
#pragma once

#include <atomic>

#include "engine/fractal.h"

void EvaluateRow(const Fractal& f, int row, int first, int stride, int count, int* out);
// As EvaluateRow, but stops early (returning false) once the abort flag is set.
bool EvaluateRowAbortable(const Fractal& f, int row, int first, int stride, int count, int* out,
                          const std::atomic<int>& abortFlag);

// As EvaluateRowAbortable for `rows` rows, firstRow, firstRow + rowStep, ..., the values of
// each `count` apart in out, row after row. The vector loops take the cells of several rows
// as one run of points, so that their lanes wait for a run's last points once rather than
// at the end of every row. False once the abort flag is set (read between runs).
bool EvaluateRowsAbortable(const Fractal& f, int firstRow, int rowStep, int rows, int first,
                           int stride, int count, int* out, const std::atomic<int>& abortFlag);

// The rows of `count` cells that one run of EvaluateRowsAbortable takes (at least 1).
int RowsPerRun(int count);

// One row of a picture at the Render Mode size as every picture computes it: a x a
// supersampled pixels one by one (a > 0), else EvaluateRowAbortable. False once the abort
// flag is set (read after every pixel or chunk).
bool EvaluatePictureRow(const Fractal& f, int a, int row, int first, int stride, int count,
                        int* out, const std::atomic<int>& abortFlag);

// The body of every worker that fills the iteration buffer: rows firstRow, firstRow + rowStep,
// ... of the block's columns, with the block's supersampling, stopping when its abort flag
// is set; the worker's range of colour indices is merged into the picture's at the end.
void FillBufferRows(WorkerBlock& block, int firstRow, int rowStep);
