// The deep path of formula 7 and its coupled second point (engine/deep_coupled.h).
#include "engine/deep_coupled.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/fractal.h"
#include "engine/plane_view.h"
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

namespace {

// The reference orbit's start run as a pixel reads it, and the formula's constants.
struct Frame {
  const double* re;
  const double* im;
  const double* re2;
  const double* im2;
  int length;  // of the start run
  double qx, qy, bailout;
  bool rebasing;
};

// Where a pixel's loop ended.
enum class End { kEscaped, kNever, kStopped, kFull, kDoubles };

// The larger magnitude of two numbers.
inline double Larger(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }

// Wide offsets go on in doubles once one of them is this large (2^-900): the others then lose
// at most what lies below double's range, some 2^-170 of it.
constexpr int kDoublesFromLog2 = -900;

// A pixel followed with its full values in doubles from iteration i: z' = z² + w,
// w' = w·q + z', as the formula's own loop computes them.
End FollowFull(const Fractal& f, const Frame& fr, double zx, double zy, double ux, double uy,
               int& i, int iterations) {
  int check = kStopCheckSteps;
  for (; i < iterations; ++i) {
    if (--check == 0) {
      check = kStopCheckSteps;
      if (f.StopRequested()) return End::kStopped;
    }
    const double wx = (zx * zx - zy * zy) + ux;
    const double wy = (zx * zy + zy * zx) + uy;
    const double nux = (ux * fr.qx - uy * fr.qy) + wx;
    const double nuy = (ux * fr.qy + uy * fr.qx) + wy;
    zx = wx;
    zy = wy;
    ux = nux;
    uy = nuy;
    if (Outside(wx, wy, fr.bailout)) return End::kEscaped;
  }
  return End::kNever;
}

// A pixel followed as offsets (dz, dw) from the start run from iteration i (its point i),
// until it escapes, its iterations are done, or it goes on with its full values (kFull: z and
// w hold them).
End FollowOffsets(const Fractal& f, const Frame& fr, double& zx, double& zy, double& ux,
                  double& uy, int& i, int iterations) {
  int check = kStopCheckSteps;
  for (; i < iterations; ++i) {
    if (--check == 0) {
      check = kStopCheckSteps;
      if (f.StopRequested()) return End::kStopped;
    }
    if (i + 1 >= fr.length) {
      // The run has no next point (its reference escaped): go on with the full values.
      zx += fr.re[i];
      zy += fr.im[i];
      ux += fr.re2[i];
      uy += fr.im2[i];
      return End::kFull;
    }
    const double X = fr.re[i], Y = fr.im[i];
    // dz' = (2Z + dz)·dz + dw, dw' = dw·q + dz'
    const double ax = (X + X) + zx, ay = (Y + Y) + zy;
    const double nzx = (ax * zx - ay * zy) + ux;
    const double nzy = (ax * zy + ay * zx) + uy;
    const double nux = (ux * fr.qx - uy * fr.qy) + nzx;
    const double nuy = (ux * fr.qy + uy * fr.qx) + nzy;
    const double wx = fr.re[i + 1] + nzx, wy = fr.im[i + 1] + nzy;
    if (Outside(wx, wy, fr.bailout)) return End::kEscaped;
    const double vx = fr.re2[i + 1] + nux, vy = fr.im2[i + 1] + nuy;
    const double full = std::max(Larger(wx, wy), Larger(vx, vy));
    const double offset = std::max(Larger(nzx, nzy), Larger(nux, nuy));
    if (fr.rebasing && full < kRebaseRatio * offset) {
      // About as near (0, 0) as the offsets are small: go on from it with the full values.
      zx = wx;
      zy = wy;
      ux = vx;
      uy = vy;
      ++i;
      return End::kFull;
    }
    zx = nzx;
    zy = nzy;
    ux = nux;
    uy = nuy;
  }
  return End::kNever;
}

// Offsets below 2^-900 (a view below double's range) as doubles scaled by 2^scale, brought back near 1 by whole powers of 2
// as they grow or shrink: dz' = 2Z·dz + dz·dz + dw and dw' = dw·q + dz' are linear in them
// but for dz·dz, which takes the factor 2^-scale (0 once that leaves double's range, where it
// lies far below the last bit of 2Z·dz). A pixel's full value there is its reference point's
// plus the offset brought back. Stops like FollowOffsets; at kDoubles, kFull and kEscaped
// (zx, zy, ux, uy) hold the offsets or full values unscaled, and i the iteration.
End FollowScaled(const Fractal& f, const Frame& fr, const WideDouble& dcx, const WideDouble& dcy,
                 double& zx, double& zy, double& ux, double& uy, int& i, int iterations) {
  const int64_t top = std::max(dcx.Exponent(), dcy.Exponent());
  if (top == WideDouble::kZeroExponent || top >= kDoublesFromLog2) {  // doubles hold them as they are
    zx = ux = dcx.ToDouble();
    zy = uy = dcy.ToDouble();
    return End::kDoubles;
  }
  int64_t scale = -top;
  const auto scaled = [&](const WideDouble& a) { return WideDouble{a.m, a.e + scale}.ToDouble(); };
  zx = ux = scaled(dcx);
  zy = uy = scaled(dcy);
  double down = 0, handAt = 0;
  const auto rescaled = [&] {
    down = scale <= 1074 ? std::ldexp(1.0, static_cast<int>(-scale)) : 0.0;
    handAt = scale + kDoublesFromLog2 < 1024
                 ? std::ldexp(1.0, static_cast<int>(scale + kDoublesFromLog2))
                 : HUGE_VAL;
  };
  rescaled();
  const auto unscale = [&] {
    for (double* v : {&zx, &zy, &ux, &uy}) *v = std::ldexp(*v, static_cast<int>(-scale));
  };
  int check = kStopCheckSteps;
  for (; i < iterations; ++i) {
    if (--check == 0) {
      check = kStopCheckSteps;
      if (f.StopRequested()) return End::kStopped;
    }
    if (i + 1 >= fr.length) {
      // The run has no next point (its reference escaped): go on with the full values.
      unscale();
      zx += fr.re[i];
      zy += fr.im[i];
      ux += fr.re2[i];
      uy += fr.im2[i];
      return End::kFull;
    }
    const double X = fr.re[i], Y = fr.im[i];
    const double ax = (X + X) + zx * down, ay = (Y + Y) + zy * down;
    const double nzx = (ax * zx - ay * zy) + ux;
    const double nzy = (ax * zy + ay * zx) + uy;
    const double nux = (ux * fr.qx - uy * fr.qy) + nzx;
    const double nuy = (ux * fr.qy + uy * fr.qx) + nzy;
    zx = nzx;
    zy = nzy;
    ux = nux;
    uy = nuy;
    const double WX = fr.re[i + 1], WY = fr.im[i + 1];
    if (Outside(WX + nzx * down, WY + nzy * down, fr.bailout)) {
      unscale();
      return End::kEscaped;
    }
    const double offset = std::max(Larger(nzx, nzy), Larger(nux, nuy));
    const double full = std::max(Larger(WX, WY), Larger(fr.re2[i + 1], fr.im2[i + 1]));
    // The offsets are below 2^-900 here: only a full value below 2^-899 can be less than
    // twice them.
    if (fr.rebasing && full < 0x1p-899) {
      const double s = static_cast<double>(scale);
      double wx = fr.re[i + 1], wy = fr.im[i + 1], vx = fr.re2[i + 1], vy = fr.im2[i + 1];
      const auto back = [&](double v) { return std::ldexp(v, static_cast<int>(-scale)); };
      wx += back(nzx);
      wy += back(nzy);
      vx += back(nux);
      vy += back(nuy);
      const double w = std::max(Larger(wx, wy), Larger(vx, vy));
      if (std::ldexp(w, static_cast<int>(std::min(s, 2000.0))) < kRebaseRatio * offset) {
        zx = wx;
        zy = wy;
        ux = vx;
        uy = vy;
        ++i;
        return End::kFull;
      }
    }
    if (offset >= handAt) {
      unscale();
      ++i;
      return End::kDoubles;
    }
    if (offset > 0x1p100 || (offset < 0x1p-100 && offset > 0)) {
      const int by = offset > 0x1p100 ? -100 : 100;
      for (double* v : {&zx, &zy, &ux, &uy}) *v = std::ldexp(*v, by);
      scale += by;
      rescaled();
    }
  }
  return End::kNever;
}

// The pixels' colour indices from their offsets (dc[k], as double or WideDouble): Start gives
// a pixel's first stretch (its offsets from the start run in doubles, or scaled ones below
// double's range), then it goes on as offsets in doubles and with its full values.
template <class Number, class Start>
void Evaluate(const Fractal& f, const ReferenceOrbit& orbit, const Number* dcx,
              const Number* dcy, int n, int* out, Start start) {
  const Frame fr{orbit.re.data(), orbit.im.data(), orbit.re2.data(), orbit.im2.data(),
                 orbit.startLength, f.modifier1, f.modifier2, f.bailout,
                 !rebasingOff.load(std::memory_order_relaxed)};
  const int never = f.colourCount - 1;
  long long rebased = 0;
  for (int k = 0; k < n; ++k) {
    double zx, zy, ux, uy;
    int i = 0;
    End end = start(fr, dcx[k], dcy[k], zx, zy, ux, uy, i);
    if (end == End::kDoubles) end = FollowOffsets(f, fr, zx, zy, ux, uy, i, f.iterations);
    if (end == End::kFull) {
      ++rebased;
      end = FollowFull(f, fr, zx, zy, ux, uy, i, f.iterations);
    }
    if (end == End::kStopped) return;  // a stopped computation is thrown away
    out[k] = end == End::kEscaped ? static_cast<int>(i * f.colourScale) : never;
  }
  rebasedCount.fetch_add(rebased, std::memory_order_relaxed);
  pixelCount.fetch_add(n, std::memory_order_relaxed);
}

}  // namespace

void CoupledDeep::EvaluateOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                  const double* dcx, const double* dcy, int n, int* out) const {
  Evaluate(f, orbit, dcx, dcy, n, out,
           [](const Frame&, double x, double y, double& zx, double& zy, double& ux, double& uy,
              int&) {
             zx = ux = x;
             zy = uy = y;
             return End::kDoubles;
           });
}

void CoupledDeep::EvaluateWideOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                      const WideDouble* dcx, const WideDouble* dcy, int n,
                                      int* out) const {
  Evaluate(f, orbit, dcx, dcy, n, out,
           [&](const Frame& fr, const WideDouble& x, const WideDouble& y, double& zx,
               double& zy, double& ux, double& uy, int& i) {
             return FollowScaled(f, fr, x, y, zx, zy, ux, uy, i, f.iterations);
           });
}

double CoupledDeep::DeepestWidePixelLog2() const { return 2 * PlaneView::kDeepestLog2; }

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
