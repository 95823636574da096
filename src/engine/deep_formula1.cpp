// Formula 1's deep path: its reference orbit in arbitrary precision and its pixels as offsets
// (engine/deep_formula1.h), through the vector loops where the processor has them.
#include "engine/deep_formula1.h"

#include "engine/deep_formula.h"
#include "engine/deep_wide.h"
#include "engine/overlay_step.h"
#include "engine/plane_view.h"

#include <vector>

namespace {
class Formula1Deep final : public DeepFormula {
 public:
  void StartPoint(const Fractal& f, double& x, double& y) const override {
    x = f.modifier3;
    y = f.modifier4;
  }

  void ReferenceStep(const Fractal& f, int, BigFloat& x, BigFloat& y, const BigFloat& cx,
                     const BigFloat& cy, ReferenceScratch& s) const override {
    // X = M1·x² + cx − M1·y²,  Y = M2·x·y + cy
    mpfr_sqr(s.a.get(), x.get(), MPFR_RNDN);
    mpfr_sqr(s.b.get(), y.get(), MPFR_RNDN);
    mpfr_sub(s.a.get(), s.a.get(), s.b.get(), MPFR_RNDN);
    mpfr_mul_d(s.a.get(), s.a.get(), f.modifier1, MPFR_RNDN);
    mpfr_mul(s.c.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_mul_d(s.c.get(), s.c.get(), f.modifier2, MPFR_RNDN);
    mpfr_add(x.get(), s.a.get(), cx.get(), MPFR_RNDN);
    mpfr_add(y.get(), s.c.get(), cy.get(), MPFR_RNDN);
  }

  bool Escapes(const Fractal& f, double x, double y) const override {
    return !(x * x + y * y < f.bailout);
  }

  void EvaluateOffsets(const Fractal& f, const ReferenceOrbit& orbit, const double* dcx,
                       const double* dcy, int n, int* out) const override {
    if (Formula1OffsetsVector(f, orbit, dcx, dcy, n, out)) return;
    const auto p = Formula1Offset::MakeParams<DoubleOps>(f);
    const int never = f.colourCount - 1;
    for (int k = 0; k < n; ++k) {
      const int i = FollowOffsetOrbit<DoubleOps, Formula1Offset>(orbit, p, dcx[k], dcy[k],
                                                                 f.iterations, f.bailout);
      out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
    }
  }

  // An offset of 1e-300 still squares to a number (1e-600 underflows to 0 harmlessly), and
  // its products with the orbit keep their precision well above double's subnormals.
  double DeepestPixelLog2() const override { return -996.0; }

  void EvaluateWideOffsets(const Fractal& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                           const WideDouble* dcy, int n, int* out) const override {
    deep_wide::EvaluateWideOffsets<Formula1Offset>(f, orbit, dcx, dcy, n, out);
  }

  // Wide offsets reach far below the smallest view (the exponent is not what stops them).
  double DeepestWidePixelLog2() const override { return 2 * PlaneView::kDeepestLog2; }
};

const Formula1Deep formula1Deep;
}  // namespace

void DeepFormula::EvaluateWideOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                      const WideDouble* dcx, const WideDouble* dcy, int n,
                                      int* out) const {
  std::vector<double> x(n), y(n);
  for (int k = 0; k < n; ++k) {
    x[k] = dcx[k].ToDouble();
    y[k] = dcy[k].ToDouble();
  }
  EvaluateOffsets(f, orbit, x.data(), y.data(), n, out);
}

namespace {

using Kernel = void (*)(const Fractal&, const ReferenceOrbit&, const double*, const double*, int,
                        int*);

Kernel ChooseKernel() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return Formula1OffsetsAvx512;
  if (__builtin_cpu_supports("avx2")) return Formula1OffsetsAvx2;
  return nullptr;
}

const Kernel chosenKernel = ChooseKernel();
}  // namespace

bool Formula1OffsetsVector(const Fractal& f, const ReferenceOrbit& orbit, const double* dcx,
                           const double* dcy, int n, int* out) {
  if (chosenKernel == nullptr || f.iterations < 1) return false;
  chosenKernel(f, orbit, dcx, dcy, n, out);
  return true;
}

const DeepFormula* DeepFormulaOf(const Fractal& f) {
  // Injected images change each orbit by the pixel's own values: no shared reference.
  if (overlay_detail::Active(f)) return nullptr;
  if (f.formula == FormulaByNumber(1)) return &formula1Deep;
  return nullptr;
}
