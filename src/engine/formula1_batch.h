// Formula 1 over many points at once with vector instructions where the processor has them.
// Each lane performs exactly the scalar formula's operations in the same order, so the
// indices are identical to the scalar formula's (no fused multiply-add anywhere).
#pragma once

#include "engine/fractal.h"

bool Formula1BatchAvailable();
void Formula1Batch(const Fractal& f, const double* xs, const double* ys, int n, int* out);
