// The formula rows that run in vector lanes (engine/formula_rows.h): the loops of the
// instruction set chosen at run time for a fractal's formula, giving each point exactly the
// scalar formula's colour index or escape record.
#pragma once

#include "engine/escape_records.h"
#include "engine/fractal.h"

using LaneIndexFn = void (*)(const Fractal&, const double*, const double*, int, int*);
using LaneRecordFn = void (*)(const Fractal&, const double*, const double*, int, EscapeRecord*);
// One step of n orbits at once: from z (zr, zi) at step i[k] of point c (cr, ci), the next z
// (nr, ni) and its test value v.
using RowStepFn = void (*)(const Fractal&, int n, const double* zr, const double* zi,
                           const double* cr, const double* ci, const int* i, double* nr,
                           double* ni, double* v);
struct LaneRowFns {
  LaneIndexFn index = nullptr;    // the colour indices of n points
  LaneRecordFn record = nullptr;  // their escape records (count and continuous value)
  RowStepFn step = nullptr;       // the row's step alone, for checks
};

// The scalar formula's own step of the rows that have lanes (nothing for the others).
RowStepFn ScalarRowStep(int number);

// Each instruction set's loops of formula `number` (nulls for a row that stays scalar; no
// step for the own loops, whose lane rows are not the scalar formula's); call only where the
// processor has the instructions.
LaneRowFns LaneRowFnsAvx2(int number);
LaneRowFns LaneRowFnsAvx512(int number);

// The loops of the widest instruction set the processor has for f's formula: the common
// frame's rows, and the own loops written for lanes (engine/own_loop_lanes.h, the bulb
// march of engine/formula402_lanes.h). Nulls where the formula stays scalar: a row without
// a lane version (formula 1, which has vector loops of its own), an injected image, no
// iterations, or a processor without AVX2.
LaneRowFns LaneRowsFor(const Fractal& f);

// What the loops of their own (engine/own_loop_lanes.h, engine/formula402_lanes.h) give for a
// point that ends with colour index `index`: the index itself, or the record with that count
// (none outside 0 … iterations − 1). In an unnamed namespace, as the lane files need: no copy
// built for one instruction set may serve another file.
namespace {
inline void KeepIndex(int& out, int index, int) { out = index; }
inline void KeepIndex(EscapeRecord& out, int index, int iterations) {
  EscapeRecord record;
  if (index >= 0 && index < iterations) record.count = index;
  out = record;
}
}  // namespace
