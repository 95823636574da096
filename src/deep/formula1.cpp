// Formula 1's deep path: its reference orbit in arbitrary precision and its pixels as offsets
// (deep/formula1.h), through the vector loops where the processor has them.
#include "deep/formula1.h"

#include <algorithm>
#include <cmath>

#include "deep/bla.h"
#include "deep/coupled.h"
#include "deep/formula.h"
#include "deep/formulas.h"
#include "deep/stepwise.h"
#include "deep/plane_view.h"
#include "deep/wide.h"
#include "simd/dispatch.h"

namespace {
class Formula1Deep final : public DeepFormula {
 public:
  void StartPoint(const DeepParams& f, double& x, double& y) const override {
    x = f.modifier3;
    y = f.modifier4;
  }

  void ReferenceStep(const DeepParams& f, int, BigFloat& x, BigFloat& y, const BigFloat& cx,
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

  bool Escapes(const DeepParams& f, double x, double y) const override {
    return !(x * x + y * y < f.bailout);
  }

  void EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                       const double* dcy, int n, int* out) const override {
    EvaluateOffsetsWithValues(f, orbit, dcx, dcy, n, out, nullptr);
  }

  void EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                 const double* dcx, const double* dcy, int n, int* out,
                                 DeepEscapeValue* values) const override {
    const auto bla = BlaTableFor(f, *this, orbit);
    if (!bla && Formula1OffsetsVector(f, orbit, dcx, dcy, n, out, values)) return;
    if (Formula1ClassicOffset::Applies(f.modifier1, f.modifier2))
      Follow<Formula1ClassicOffset>(f, orbit, bla.get(), dcx, dcy, n, out, values);
    else
      Follow<Formula1Offset>(f, orbit, bla.get(), dcx, dcy, n, out, values);
  }

  // The scalar loop over the pixels with the step Step (Formula1Offset or one that gives its
  // numbers).
  template <class Step>
  static void Follow(const DeepParams& f, const ReferenceOrbit& orbit, const BlaTable* bla,
                     const double* dcx, const double* dcy, int n, int* out,
                     DeepEscapeValue* values) {
    const auto p = Step::template MakeParams<DoubleOps>(f);
    const int never = f.colourCount - 1;
    long long skipped = 0;
    for (int k = 0; k < n; ++k) {
      const int i = FollowOffsetOrbit<DoubleOps, Step>(
          orbit, p, dcx[k], dcy[k], f.iterations, f.bailout, bla, &skipped, f.iterationStop,
          values != nullptr ? &values[k] : nullptr);
      if (f.StopRequested()) break;  // a stopped computation is thrown away
      out[k] = i < 0 ? never : static_cast<int>(i * f.colourScale);
    }
    if (bla) bla->skipped.fetch_add(skipped, std::memory_order_relaxed);
  }

  // The scalar loops carry the derivative (the vector loops do not), built in their own
  // file (deep/formula1_derivative.cpp) so that the loops without it stay as they were built.
  void EvaluateOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                      const double* dcx, const double* dcy, int n, int* out,
                                      DeepEscapeValue* values, const DeepPixelSteps& steps,
                                      DeepEscapeDerivative* derivatives) const override {
    if (derivatives == nullptr) {
      DeepFormula::EvaluateOffsetsWithDerivatives(f, orbit, dcx, dcy, n, out, values, steps,
                                                  derivatives);
      return;
    }
    Formula1OffsetsWithDerivatives(f, *this, orbit, dcx, dcy, n, out, values, steps,
                                   derivatives);
  }

  void EvaluateWideOffsetsWithDerivatives(const DeepParams& f, const ReferenceOrbit& orbit,
                                          const WideDouble* dcx, const WideDouble* dcy, int n,
                                          int* out, DeepEscapeValue* values,
                                          const DeepPixelSteps& steps,
                                          DeepEscapeDerivative* derivatives) const override {
    Formula1WideOffsetsWithDerivatives(f, *this, orbit, dcx, dcy, n, out, values, steps,
                                       derivatives);
  }

  // The step's linear part: A = [[2·M1·X, −2·M1·Y], [M2·Y, M2·X]], B = 1. Its remainder
  // (M1·(zx² − zy²), M2·zx·zy) is at most K·|z|² with K = max(|M1|, |M2|/2), so the radius
  // is tolerance·σ/K with σ the smallest singular value of A.
  bool LineariseStep(const DeepParams& f, int, double X, double Y, double, double tolerance,
                     StepLinearisation& out) const override {
    const double m1 = f.modifier1, m2 = f.modifier2;
    out.a[0] = 2 * m1 * X;
    out.a[1] = -2 * m1 * Y;
    out.a[2] = m2 * Y;
    out.a[3] = m2 * X;
    out.b[0] = out.b[3] = 1;
    out.b[1] = out.b[2] = 0;
    const double k = std::max(std::fabs(m1), std::fabs(m2) / 2);
    // A is diag(2·M1, M2) times |Z| times a rotation: its singular values are 2|M1|·|Z| and
    // |M2|·|Z|.
    const double sigma = std::min(std::fabs(2 * m1), std::fabs(m2)) * std::hypot(X, Y);
    out.radius = k > 0 ? tolerance * sigma / k : (sigma > 0 ? HUGE_VAL : 0.0);
    return std::isfinite(X) && std::isfinite(Y);
  }

  // An offset of 1e-300 still squares to a number (1e-600 underflows to 0 harmlessly), and
  // its products with the orbit keep their precision well above double's subnormals. Pixels
  // down to 2^-1010 keep offsets of their own size with all 53 bits (double's normal range
  // ends at 2^-1022); what a product loses below that range is at most 2^-1075, some 2^-64 of
  // such a pixel, less than the rounding of the offsets themselves.
  double DeepestPixelLog2() const override { return -1010.0; }

  void EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit, const WideDouble* dcx,
                           const WideDouble* dcy, int n, int* out) const override {
    deep_wide::EvaluateWideOffsets<Formula1Offset>(f, orbit, dcx, dcy, n, out, this);
  }

  void EvaluateWideOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                     const WideDouble* dcx, const WideDouble* dcy, int n,
                                     int* out, DeepEscapeValue* values) const override {
    deep_wide::EvaluateWideOffsets<Formula1Offset>(f, orbit, dcx, dcy, n, out, this, values);
  }

  // Wide offsets reach far below the smallest view (the exponent is not what stops them).
  double DeepestWidePixelLog2() const override { return 2 * PlaneView::kDeepestLog2; }
};

const Formula1Deep formula1Deep;
}  // namespace

void DeepFormula::EvaluateWideOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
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

using Kernel = void (*)(const DeepParams&, const ReferenceOrbit&, const double*, const double*, int,
                        int*, DeepEscapeValue*);

Kernel ChooseKernel() {
  switch (simd::Best()) {
    case simd::Level::kAvx512: return Formula1OffsetsAvx512;
    case simd::Level::kAvx2: return Formula1OffsetsAvx2;
    case simd::Level::kNone: break;
  }
  return nullptr;
}

const Kernel chosenKernel = ChooseKernel();
}  // namespace

bool Formula1OffsetsVector(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                           const double* dcy, int n, int* out, DeepEscapeValue* values) {
  if (chosenKernel == nullptr || f.iterations < 1) return false;
  chosenKernel(f, orbit, dcx, dcy, n, out, values);
  return true;
}

const DeepFormula* DeepFormulaByNumber(int number) {
  if (number == 1) return &formula1Deep;
  if (const DeepFormula* stepwise = deep_stepwise::StepwiseDeepByNumber(number)) return stepwise;
  if (const DeepFormula* coupled = deep_coupled::CoupledDeepByNumber(number)) return coupled;
  return deep_family::QuadraticDeepByNumber(number);
}

const DeepFormula* DeepFormulaOf(const DeepParams& f) { return DeepFormulaByNumber(f.formula); }

