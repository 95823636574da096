// The distance estimate of the formula rows (engine/formula_rows.h): the row's step run over
// dual numbers, whose parts are the derivatives by the pixel's column and row, gives the
// escaped point with its derivative and so the record's distance and slope
// (engine/escape_records.h). The values are the double loop's bit for bit, so the count and
// the continuous value are those of the record without distance.
#pragma once

#include "engine/escape_records.h"
#include "engine/formula1_kernel.h"

class Fractal;

// The record of the point (cx, cy) with its distance and slope; d is the plane's step of one
// column and one row of the picture (rotation included; a whole pixel when supersampled).
using DualRecordFn = EscapeRecord (*)(const Fractal& f, double cx, double cy,
                                      const formula1_kernel::Steps& d);

// The dual loop of f's formula; null where the record keeps no distance (a formula with its
// own loop, a row whose test does not grow with |z|, an injected image: see the list in
// engine/formula_duals.cpp).
DualRecordFn DualRecordFor(const Fractal& f);

// The same records of n points (xs[k], ys[k]) at once in vector lanes, each point's record
// exactly DualRecordFn's.
using DualLaneRecordFn = void (*)(const Fractal& f, const double* xs, const double* ys, int n,
                                  const formula1_kernel::Steps& d, EscapeRecord* out);

// One step of the row over duals for n orbits, for checks: z and c given by their six parts
// (value, by the column, by the row; of the real part, then of the imaginary part), each an
// array of n, at step i[k]; next receives the next z's six parts and v the test value.
using DualStepFn = void (*)(const Fractal& f, int n, const double* const* z,
                            const double* const* c, const int* i, double* const* next, double* v);

// The scalar dual step of formula `number`, null for a row without a distance.
DualStepFn ScalarDualStep(int number);

struct DualLaneFns {
  DualLaneRecordFn record = nullptr;  // the records of n points
  DualStepFn step = nullptr;          // the step alone (n a multiple of the lane count)
};

// Each instruction set's loops of formula `number` (nulls for a row without a distance);
// call only where the processor has the instructions.
DualLaneFns DualLaneFnsAvx2(int number);
DualLaneFns DualLaneFnsAvx512(int number);

// The loop of the widest instruction set the processor has for f's formula; null where
// DualRecordFor is, or on a processor without AVX2.
DualLaneRecordFn DualLaneRecordsFor(const Fractal& f);
