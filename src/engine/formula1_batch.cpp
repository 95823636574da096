// Formula 1 over many points at once: X = M1·x² + cx − M1·y², Y = M2·x·y + cy from
// z0 = (M3, M4), escaping when X² + Y² is not below the bailout (a NaN escapes).
//
// Every lane performs exactly the scalar formula's operations in the same order:
//   X = (M1 * (x * x) + cx) - M1 * (y * y)
//   Y = (M2 * x) * y + cy
//   v = X * X + Y * Y      (and X * X, Y * Y are the next step's x * x, y * y)
// and since nothing is fused, each index equals the scalar formula's bit for bit. Lanes
// whose point has finished are refilled with the next point, so a vector never waits for
// its slowest lane; a lane without a point left runs a dummy that never finishes.
#include "engine/formula1_batch.h"

#include "engine/formula1_kernel.h"
#include "simd/dispatch.h"

// Built in their own files with the instruction set enabled.
void Formula1Kernel512(const Fractal& f, const double* xs, const double* ys, int n, int* out);
void Formula1Kernel256(const Fractal& f, const double* xs, const double* ys, int n, int* out);

namespace {
using Kernel = void (*)(const Fractal&, const double*, const double*, int, int*);

Kernel ChooseKernel() {
  switch (simd::Best()) {
    case simd::Level::kAvx512: return Formula1Kernel512;
    case simd::Level::kAvx2: return Formula1Kernel256;
    case simd::Level::kNone: break;
  }
  return nullptr;
}

const Kernel chosenKernel = ChooseKernel();
}  // namespace

bool Formula1BatchAvailable() { return chosenKernel != nullptr; }

void Formula1Batch(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  if (chosenKernel && f.iterations >= 1) {
    chosenKernel(f, xs, ys, n, out);
    return;
  }
  for (int j = 0; j < n; ++j) out[j] = f.formula(f, xs[j], ys[j]);
}
