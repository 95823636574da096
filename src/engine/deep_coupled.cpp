// The deep path of formula 7 and its coupled second point (engine/deep_coupled.h).
#include "engine/deep_coupled.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/fractal.h"
#include "engine/reference_orbit.h"

namespace deep_coupled {
namespace {

const int kNumbers[] = {7};
const CoupledDeep kFormula7;

// A pixel rebases where its full values are less than this many times its offsets (the
// larger coordinate of the four each): plain doubles then lose at most that factor against
// the offsets.
constexpr double kRebaseRatio = 2.0;

std::atomic<bool> rebasingOff{false};
std::atomic<long long> rebasedCount{0}, pixelCount{0};

inline double Larger(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

// The formula's test, kind B: |z|² at least the bailout (a NaN does not escape).
inline bool Outside(double x, double y, double bailout) { return x * x + y * y >= bailout; }

}  // namespace

void CoupledDeep::StartPoint(const Fractal&, double& x, double& y) const { x = y = 0; }

void CoupledDeep::ReferenceStep(const Fractal& f, int i, BigFloat& x, BigFloat& y,
                                const BigFloat& cx, const BigFloat& cy,
                                ReferenceScratch& scratch) const {
  BigFloat u = cx, v = cy;
  ReferenceStepPair(f, i, x, y, u, v, cx, cy, scratch);
}

void CoupledDeep::ReferenceStepPair(const Fractal& f, int, BigFloat& x, BigFloat& y, BigFloat& u,
                                    BigFloat& v, const BigFloat&, const BigFloat&,
                                    ReferenceScratch& s) const {
  const double qx = f.modifier1, qy = f.modifier2;
  mpfr_ptr a = s.a.get(), b = s.b.get(), c = s.c.get();
  // z' = z² + w
  mpfr_sqr(a, x.get(), MPFR_RNDN);
  mpfr_sqr(b, y.get(), MPFR_RNDN);
  mpfr_sub(a, a, b, MPFR_RNDN);
  mpfr_mul(c, x.get(), y.get(), MPFR_RNDN);
  mpfr_mul_2ui(c, c, 1, MPFR_RNDN);
  mpfr_add(x.get(), a, u.get(), MPFR_RNDN);
  mpfr_add(y.get(), c, v.get(), MPFR_RNDN);
  // w' = w·q + z'
  mpfr_mul_d(a, u.get(), qx, MPFR_RNDN);
  mpfr_mul_d(b, v.get(), qy, MPFR_RNDN);
  mpfr_sub(a, a, b, MPFR_RNDN);
  mpfr_add(a, a, x.get(), MPFR_RNDN);
  mpfr_mul_d(c, u.get(), qy, MPFR_RNDN);
  mpfr_mul_d(b, v.get(), qx, MPFR_RNDN);
  mpfr_add(c, c, b, MPFR_RNDN);
  mpfr_add(c, c, y.get(), MPFR_RNDN);
  mpfr_swap(u.get(), a);
  mpfr_swap(v.get(), c);
}

bool CoupledDeep::Escapes(const Fractal& f, double x, double y) const {
  return Outside(x, y, f.bailout);
}

void CoupledDeep::EvaluateOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                  const double* dcx, const double* dcy, int n, int* out) const {
  const double qx = f.modifier1, qy = f.modifier2, bailout = f.bailout;
  const int never = f.colourCount - 1;
  const int iterations = f.iterations;
  const bool rebasing = !rebasingOff.load(std::memory_order_relaxed);
  const double* re = orbit.re.data();
  const double* im = orbit.im.data();
  const double* re2 = orbit.re2.data();
  const double* im2 = orbit.im2.data();
  long long rebased = 0;
  for (int k = 0; k < n; ++k) {
    // The offsets (dz, dw) from the start run; on the run from (0, 0) the full values.
    double zx = dcx[k], zy = dcy[k], ux = dcx[k], uy = dcy[k];
    int idx = 0;
    bool onZero = false;
    int result = never;
    int check = kStopCheckSteps;
    for (int i = 0; i < iterations; ++i) {
      if (--check == 0) {
        check = kStopCheckSteps;
        if (f.StopRequested()) return;  // a stopped computation is thrown away
      }
      if (!onZero && idx + 1 >= orbit.startLength) {
        // The run has no next point (its reference escaped): go on with the full values.
        zx = re[idx] + zx;
        zy = im[idx] + zy;
        ux = re2[idx] + ux;
        uy = im2[idx] + uy;
        onZero = true;
        ++rebased;
      }
      double wx, wy;
      if (onZero) {
        // z' = z² + w, w' = w·q + z', as the formula's own loop computes them.
        wx = (zx * zx - zy * zy) + ux;
        wy = (zx * zy + zy * zx) + uy;
        const double nux = (ux * qx - uy * qy) + wx;
        const double nuy = (ux * qy + uy * qx) + wy;
        zx = wx;
        zy = wy;
        ux = nux;
        uy = nuy;
        if (Outside(wx, wy, bailout)) {
          result = static_cast<int>(i * f.colourScale);
          break;
        }
        continue;
      }
      const double X = re[idx], Y = im[idx];
      // dz' = (2Z + dz)·dz + dw, dw' = dw·q + dz'
      const double ax = X + X + zx, ay = Y + Y + zy;
      const double nzx = (ax * zx - ay * zy) + ux;
      const double nzy = (ax * zy + ay * zx) + uy;
      const double nux = (ux * qx - uy * qy) + nzx;
      const double nuy = (ux * qy + uy * qx) + nzy;
      ++idx;
      const double WX = re[idx], WY = im[idx];
      wx = WX + nzx;
      wy = WY + nzy;
      if (Outside(wx, wy, bailout)) {
        result = static_cast<int>(i * f.colourScale);
        break;
      }
      const double vx = re2[idx] + nux, vy = im2[idx] + nuy;
      const double full = std::max(Larger(wx, wy), Larger(vx, vy));
      const double offset = std::max(Larger(nzx, nzy), Larger(nux, nuy));
      if (rebasing && full < kRebaseRatio * offset) {
        // About as near (0, 0) as the offsets are small: go on from it with the full values.
        zx = wx;
        zy = wy;
        ux = vx;
        uy = vy;
        onZero = true;
        ++rebased;
      } else {
        zx = nzx;
        zy = nzy;
        ux = nux;
        uy = nuy;
      }
    }
    out[k] = result;
  }
  rebasedCount.fetch_add(rebased, std::memory_order_relaxed);
  pixelCount.fetch_add(n, std::memory_order_relaxed);
}

const DeepFormula* CoupledDeepOf(const Fractal& f) {
  return f.formula == FormulaByNumber(7) ? &kFormula7 : nullptr;
}

const CoupledDeep* CoupledDeepByNumber(int number) {
  return number == 7 ? &kFormula7 : nullptr;
}

const std::vector<int>& CoupledNumbers() {
  static const std::vector<int> numbers(std::begin(kNumbers), std::end(kNumbers));
  return numbers;
}

void DisableRebasing(bool off) { rebasingOff.store(off, std::memory_order_relaxed); }

Counts CountsSoFar() {
  return {rebasedCount.load(), pixelCount.load()};
}

}  // namespace deep_coupled
