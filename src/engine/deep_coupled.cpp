// The deep path of formula 7 and its coupled second point (engine/deep_coupled.h).
#include "engine/deep_coupled.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "engine/deep_delta.h"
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

inline double AsDouble(double a) { return a; }
inline double AsDouble(const WideDouble& a) { return a.ToDouble(); }
// The larger magnitude of two numbers.
inline double Larger(double a, double b) { return std::max(std::fabs(a), std::fabs(b)); }
inline WideDouble Larger(const WideDouble& a, const WideDouble& b) {
  const WideDouble x = a.m < 0 ? -a : a, y = b.m < 0 ? -b : b;
  return x < y ? y : x;
}
inline double Max(double a, double b) { return std::max(a, b); }
inline WideDouble Max(const WideDouble& a, const WideDouble& b) { return a < b ? b : a; }

// Wide offsets go on in doubles once one of them is this large: the others then lose at most
// what lies below double's range, some 2^-170 of it.
constexpr double kDoublesFrom = 0x1p-900;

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
// in the number type of O, until it escapes, its iterations are done, or it goes on with its
// full values (kFull: z and w hold them) or, with `handOver`, in doubles (kDoubles: its
// offsets have grown to double's range).
template <class O>
End FollowOffsets(const Fractal& f, const Frame& fr, typename O::V& zx, typename O::V& zy,
                  typename O::V& ux, typename O::V& uy, int& i, int iterations, bool handOver) {
  using V = typename O::V;
  const V qx = O::Set(fr.qx), qy = O::Set(fr.qy), two = O::Set(kRebaseRatio);
  int check = kStopCheckSteps;
  for (; i < iterations; ++i) {
    if (--check == 0) {
      check = kStopCheckSteps;
      if (f.StopRequested()) return End::kStopped;
    }
    if (i + 1 >= fr.length) {
      // The run has no next point (its reference escaped): go on with the full values.
      zx = O::Add(O::Set(fr.re[i]), zx);
      zy = O::Add(O::Set(fr.im[i]), zy);
      ux = O::Add(O::Set(fr.re2[i]), ux);
      uy = O::Add(O::Set(fr.im2[i]), uy);
      return End::kFull;
    }
    const V X = O::Set(fr.re[i]), Y = O::Set(fr.im[i]);
    // dz' = (2Z + dz)·dz + dw, dw' = dw·q + dz'
    const V ax = O::Add(O::Add(X, X), zx), ay = O::Add(O::Add(Y, Y), zy);
    const V nzx = O::Add(O::Sub(O::Mul(ax, zx), O::Mul(ay, zy)), ux);
    const V nzy = O::Add(O::Add(O::Mul(ax, zy), O::Mul(ay, zx)), uy);
    const V nux = O::Add(O::Sub(O::Mul(ux, qx), O::Mul(uy, qy)), nzx);
    const V nuy = O::Add(O::Add(O::Mul(ux, qy), O::Mul(uy, qx)), nzy);
    const V wx = O::Add(O::Set(fr.re[i + 1]), nzx), wy = O::Add(O::Set(fr.im[i + 1]), nzy);
    if (Outside(AsDouble(wx), AsDouble(wy), fr.bailout)) return End::kEscaped;
    const V vx = O::Add(O::Set(fr.re2[i + 1]), nux), vy = O::Add(O::Set(fr.im2[i + 1]), nuy);
    const V full = Max(Larger(wx, wy), Larger(vx, vy));
    const V offset = Max(Larger(nzx, nzy), Larger(nux, nuy));
    if (fr.rebasing && O::Less(full, O::Mul(two, offset))) {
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
    if (handOver && !O::Less(offset, O::Set(kDoublesFrom))) {
      ++i;
      return End::kDoubles;
    }
  }
  return End::kNever;
}

// The pixels' colour indices, their offsets in V (double, or WideDouble below double's range,
// handed over to doubles once they have grown).
template <class O>
void Evaluate(const Fractal& f, const ReferenceOrbit& orbit, const typename O::V* dcx,
              const typename O::V* dcy, int n, int* out) {
  const Frame fr{orbit.re.data(), orbit.im.data(), orbit.re2.data(), orbit.im2.data(),
                 orbit.startLength, f.modifier1, f.modifier2, f.bailout,
                 !rebasingOff.load(std::memory_order_relaxed)};
  const bool wide = !std::is_same_v<typename O::V, double>;
  const int never = f.colourCount - 1;
  long long rebased = 0;
  for (int k = 0; k < n; ++k) {
    typename O::V zx = dcx[k], zy = dcy[k], ux = dcx[k], uy = dcy[k];
    int i = 0;
    End end = FollowOffsets<O>(f, fr, zx, zy, ux, uy, i, f.iterations, wide);
    double x = AsDouble(zx), y = AsDouble(zy), u = AsDouble(ux), v = AsDouble(uy);
    if (end == End::kDoubles)
      end = FollowOffsets<DoubleOps>(f, fr, x, y, u, v, i, f.iterations, false);
    if (end == End::kFull) {
      ++rebased;
      end = FollowFull(f, fr, x, y, u, v, i, f.iterations);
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
  Evaluate<DoubleOps>(f, orbit, dcx, dcy, n, out);
}

void CoupledDeep::EvaluateWideOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                      const WideDouble* dcx, const WideDouble* dcy, int n,
                                      int* out) const {
  Evaluate<WideOps>(f, orbit, dcx, dcy, n, out);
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
