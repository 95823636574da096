// The offset arithmetic of deep pictures, written once over an operations type O:
//   O::V                 the number type of the offsets (double here; a vector of doubles in
//                        the vector loops; a wider type where doubles run out)
//   O::Set(double)       a double as a V
//   O::Add, O::Sub, O::Mul
//   O::Less(a, b)        a < b (false for NaN); O::NotLess(a, b) is its negation
// A formula's step is a struct with
//   template <class O> struct Params { ... };                  its constants as O::V
//   template <class O> static Params<O> MakeParams(const DeepParams&);
//   template <class O> static void Apply(X, Y, zx, zy, dcx, dcy, params, nzx, nzy);
//                                       z' = F(Z + z, C + dc) - F(Z, C)
//   template <class O> static bool Escapes(wx, wy, bailout);   the formula's escape test
// Since every path performs the same operations in the same order (and nothing is fused),
// the scalar loop and the vector loops give the same indices bit for bit.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "deep/bla.h"
#include "deep/derivative.h"
#include "deep/follow.h"
#include "deep/params.h"
#include "deep/reference_orbit.h"
#include "numbers/dual.h"
#include "numbers/wide_double.h"

// A pixel rebases where |Z + z| < 2·|z| (its squares compared, the factor 4 exact): the new
// offset Z + z is then about as small as the old one, so it loses nothing, and pixels near
// a minibrot, whose orbits pass close to 0 with the reference once a period, restart at the
// root of the table of composed steps (deep/bla.h) instead of at a point few of its
// long steps start from.
constexpr double kRebaseRatio2 = 4.0;

struct DoubleOps {
  using V = double;
  static V Set(double a) { return a; }
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  static V Mul(V a, V b) { return a * b; }
  static bool Less(V a, V b) { return a < b; }
  static bool NotLess(V a, V b) { return !(a < b); }
};

// The offsets of views below double's range (numbers/wide_double.h).
struct WideOps {
  using V = WideDouble;
  static V Set(double a) { return WideDouble::Of(a); }
  static V Add(const V& a, const V& b) { return a + b; }
  static V Sub(const V& a, const V& b) { return a - b; }
  static V Mul(const V& a, const V& b) { return a * b; }
  static bool Less(const V& a, const V& b) { return a < b; }
  static bool NotLess(const V& a, const V& b) { return !(a < b); }
};

// Dual numbers (numbers/dual.h): a step over them gives its derivatives by N variables, for
// example by zx, zy, dcx and dcy its linearisation about the reference point.
template <int N>
struct DualOps {
  using V = Dual<N>;
  static V Set(double a) { return V::Constant(a); }
  static V Add(const V& a, const V& b) { return a + b; }
  static V Sub(const V& a, const V& b) { return a - b; }
  static V Mul(const V& a, const V& b) { return a * b; }
  static bool Less(const V& a, const V& b) { return a < b; }
  static bool NotLess(const V& a, const V& b) { return !(a < b); }
};

// The sign tests and |v| of the offsets' number types, for steps that fold by an absolute value.
inline bool NonNegative(double v) { return v >= 0; }
inline bool NonNegative(const WideDouble& v) { return v.m >= 0; }
inline bool Negative(double v) { return v < 0; }
inline bool Negative(const WideDouble& v) { return v.m < 0; }
inline double Magnitude(double v) { return std::fabs(v); }
inline WideDouble Magnitude(const WideDouble& v) { return WideDouble{std::fabs(v.m), v.e}; }
inline double TestValueOf(double v) { return v; }
inline double TestValueOf(const WideDouble& v) { return v.ToDouble(); }

// |v| < r in each coordinate, without squares (which leave double's range first). All four
// tests are made, without a branch each.
template <class O>
[[gnu::always_inline]] inline bool Within(const typename O::V& vx, const typename O::V& vy,
                                          const typename O::V& r) {
  const typename O::V low = O::Sub(O::Set(0.0), r);
  const bool a = O::Less(vx, r), b = O::Less(low, vx), c = O::Less(vy, r), d = O::Less(low, vy);
  return a & b & c & d;
}

// Within<DoubleOps>(zx, zy, r) for the radii of one search, by one comparison each: the larger
// of |zx| and |zy| below r (a NaN kept, which is below no radius).
class WithinRadii {
 public:
  WithinRadii(double zx, double zy) {
    const double ax = std::fabs(zx), ay = std::fabs(zy);
    larger_ = std::isnan(ax) ? ax : std::max(ay, ax);  // ay where it is a NaN
  }
  bool operator()(double r) const { return larger_ < r; }

 private:
  double larger_;
};

// Whether a pixel at w = Z + z rebases: where it is less than twice as far from 0 as from
// the reference, |w|² < 4·|z|². Where a coordinate of w is more than 8 times each of z's,
// the squares cannot say so (rounding is monotonic: |w|² >= 64·max², 4·|z|² <= 8·max², as
// rounded, below double's normal range too, where a max² that does not round to 0 is at
// least half the smallest step), and they are left out while a part of z is below 2^-500:
// such offsets square to numbers below double's normal range, whose products cost the
// processor a hundred times a normal one. Larger offsets go straight to the squares, cheaper
// than that test.
template <class O>
[[gnu::always_inline]] inline bool Rebases(const typename O::V& wx, const typename O::V& wy,
                                           const typename O::V& zx, const typename O::V& zy) {
  using V = typename O::V;
  if (O::Less(std::min(Magnitude(zx), Magnitude(zy)), O::Set(0x1p-500))) {
    const V zx8 = O::Mul(O::Set(8.0), zx), zy8 = O::Mul(O::Set(8.0), zy);
    const V ax = O::Less(wx, O::Set(0.0)) ? O::Sub(O::Set(0.0), wx) : wx;
    const V ay = O::Less(wy, O::Set(0.0)) ? O::Sub(O::Set(0.0), wy) : wy;
    if (Within<O>(zx8, zy8, ax) || Within<O>(zx8, zy8, ay)) return false;
  }
  return O::Less(O::Add(O::Mul(wx, wx), O::Mul(wy, wy)),
                 O::Mul(O::Set(kRebaseRatio2), O::Add(O::Mul(zx, zx), O::Mul(zy, zy))));
}

// The runs of FollowOffsetOrbit: the reference orbit from its start and, wherever a pixel goes
// on from near 0, the orbit's rebase run, shared by every pixel (the Runs of deep/follow.h).
class RebaseRun {
 public:
  RebaseRun(const ReferenceOrbit& orbit, const std::atomic<int>* stop)
      : re(orbit.re.data()), im(orbit.im.data()), orbit_(orbit), stop_(stop),
        end_(orbit.startLength) {}

  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed) != 0; }
  // The pixel's point on the orbit (the iteration aside: the run it is on tells).
  int Index(int) const { return idx_; }
  bool Ends(int idx) const { return idx + 1 >= end_; }
  const RebaseRun& Current() const { return *this; }
  // The rebase run starts at 0.
  OntoZero FromZero(int) {
    idx_ = orbit_.rebaseStart;
    end_ = orbit_.rebaseEnd;
    return OntoZero::kOn;
  }
  // On by a step or composed step of `length` iterations, length − 1 of them skipped.
  void Stepped(int length) {
    idx_ += length;
    skipped += length - 1;
  }

  const double* re;
  const double* im;
  long long skipped = 0;

 private:
  const ReferenceOrbit& orbit_;
  const std::atomic<int>* stop_;
  int idx_ = 0, end_;
};

// The offsets of FollowOffsetOrbit (the Offsets of deep/follow.h) over the operations type O:
// each step the formula's own, or a composed step from the table, and the rebase test.
template <class O, class Step, class Test>
class RebasingOffsets {
 public:
  using V = typename O::V;
  static constexpr bool kValues = false;  // Advance writes them itself
  struct Pixel {
    V zx, zy;
  };

  RebasingOffsets(const typename Step::template Params<O>& p, const V& dcx, const V& dcy,
                  int iterations, const BlaTable* bla, Test& escapes, DeepEscapeValue* value)
      : p_(p), dcx_(dcx), dcy_(dcy), iterations_(iterations), bla_(bla), escapes_(escapes),
        value_(value) {}

  static void OntoZero(Pixel& p, double X, double Y) {
    p.zx = O::Add(O::Set(X), p.zx);
    p.zy = O::Add(O::Set(Y), p.zy);
  }
  static void Restarted(Pixel&) {}
  static double Square(const Pixel&) { return 0.0; }

  // The full point before the step is Z + z (the rebase run starts at 0).
  template <class Derivative>
  [[gnu::always_inline]] Landing Advance(Pixel& p, const RebaseRun& run, int idx, int i,
                                         int& length, Derivative& d) {
    const double* re = run.re;
    const double* im = run.im;
    V nzx, nzy, wx, wy;
    const BlaStep* s = nullptr;
    if constexpr (std::is_same_v<V, double>) {
      if (bla_ != nullptr) s = bla_->Find(idx, iterations_ - i, WithinRadii(p.zx, p.zy), length);
    } else if (bla_ != nullptr) {
      s = bla_->Find(idx, iterations_ - i,
                     [&](double r) { return Within<O>(p.zx, p.zy, O::Set(r)); }, length);
    }
    if (s != nullptr) {
      // A composed step: no point it passes over escapes or rebases (its radius), so only
      // its landing point is tested, at the iteration it stands for.
      nzx = O::Add(O::Add(O::Mul(O::Set(s->a[0]), p.zx), O::Mul(O::Set(s->a[1]), p.zy)),
                   O::Add(O::Mul(O::Set(s->b[0]), dcx_), O::Mul(O::Set(s->b[1]), dcy_)));
      nzy = O::Add(O::Add(O::Mul(O::Set(s->a[2]), p.zx), O::Mul(O::Set(s->a[3]), p.zy)),
                   O::Add(O::Mul(O::Set(s->b[2]), dcx_), O::Mul(O::Set(s->b[3]), dcy_)));
      wx = O::Add(O::Set(s->landX), nzx);
      wy = O::Add(O::Set(s->landY), nzy);
      if constexpr (Derivative::kOn) d.Compose(s->a, s->b);
    } else {
      if constexpr (Derivative::kOn)
        d.Step(TestValueOf(O::Add(O::Set(re[idx]), p.zx)),
               TestValueOf(O::Add(O::Set(im[idx]), p.zy)));
      Step::template Apply<O>(O::Set(re[idx]), O::Set(im[idx]), p.zx, p.zy, dcx_, dcy_, p_,
                              nzx, nzy);
      wx = O::Add(O::Set(re[idx + 1]), nzx);
      wy = O::Add(O::Set(im[idx + 1]), nzy);
    }
    if (escapes_(i + length - 1, wx, wy)) {
      if constexpr (Derivative::kOn) d.Escaped(TestValueOf(wx), TestValueOf(wy));
      if (value_ != nullptr) Values(re, im, idx, p, length, wx, wy);
      return Landing::kEscaped;
    }
    if (Rebases<O>(wx, wy, nzx, nzy)) {
      p.zx = wx;
      p.zy = wy;
      return Landing::kRestart;
    }
    p.zx = nzx;
    p.zy = nzy;
    return Landing::kGoOn;
  }

 private:
  // The test values of the escaping point w and of the one before: where the step started
  // (the offset z from the run's point idx), or, after a composed step, the point one short
  // of its end, followed again one step at a time from where it started (within a composed
  // step the pixel never rebases).
  void Values(const double* re, const double* im, int idx, const Pixel& p, int length,
              const V& wx, const V& wy) const {
    value_->last = TestValueOf(O::Add(O::Mul(wx, wx), O::Mul(wy, wy)));
    int q = idx;
    V qx = p.zx, qy = p.zy;
    for (int k = 1; k < length; ++k, ++q) {
      V ax, ay;
      Step::template Apply<O>(O::Set(re[q]), O::Set(im[q]), qx, qy, dcx_, dcy_, p_, ax, ay);
      qx = ax;
      qy = ay;
    }
    const V px = O::Add(O::Set(re[q]), qx), py = O::Add(O::Set(im[q]), qy);
    value_->previous = TestValueOf(O::Add(O::Mul(px, px), O::Mul(py, py)));
  }

  const typename Step::template Params<O>& p_;
  const V dcx_, dcy_;
  const int iterations_;
  const BlaTable* const bla_;
  Test& escapes_;
  DeepEscapeValue* const value_;
};

// One pixel's orbit followed against the reference orbit: the iteration at which it escapes,
// or -1 when it does not within `iterations`. The offset starts at 0, or at dc itself when
// `atPoint` (orbits that start at the pixel's own point). `escapes(i, wx, wy)` is the
// formula's test of the full point after step i, called once for each step and composed step
// in order: a test that takes the iteration or draws numbers for each step gets them in the
// order the steps come. With a table of linearised steps (deep/bla.h) the pixel skips the
// stretches where its offset stays small; `skipped` then counts the iterations it skipped. A
// non-zero `stop`, looked at every kDeepStopCheckSteps steps, gives the pixel up (-1). With
// `value`, an escaping pixel leaves there its test values (|w|² of the escaping point and of
// the one before, deep/params.h); it is not touched otherwise. With `derivative`
// (deep/derivative.h) the pixel's derivative goes along, and an escaping pixel hands it out
// there.
template <class O, class Step, class Test, class Derivative = NoDerivative>
int FollowOffsetOrbit(const ReferenceOrbit& orbit, const typename Step::template Params<O>& p,
                      typename O::V dcx, typename O::V dcy, int iterations, const BlaTable* bla,
                      long long* skipped, bool atPoint, Test&& escapes,
                      const std::atomic<int>* stop = nullptr, DeepEscapeValue* value = nullptr,
                      Derivative* derivative = nullptr) {
  if (bla != nullptr && !WithinReach(dcx, dcy, O::Set(bla->dcMax))) bla = nullptr;
  RebaseRun run(orbit, stop);
  RebasingOffsets<O, Step, std::remove_reference_t<Test>> offsets(p, dcx, dcy, iterations, bla,
                                                                   escapes, value);
  typename decltype(offsets)::Pixel pixel{atPoint ? dcx : O::Set(0.0),
                                          atPoint ? dcy : O::Set(0.0)};
  const int i = FollowOrbitWith(run, offsets, pixel, iterations, derivative);
  if (skipped != nullptr) *skipped += run.skipped;
  return i;
}

// The same for an orbit that starts at a point shared by every pixel and whose test is the
// step's own, Step::Escapes against the bailout.
template <class O, class Step, class Derivative = NoDerivative>
int FollowOffsetOrbit(const ReferenceOrbit& orbit, const typename Step::template Params<O>& p,
                      typename O::V dcx, typename O::V dcy, int iterations, double bailout,
                      const BlaTable* bla = nullptr, long long* skipped = nullptr,
                      const std::atomic<int>* stop = nullptr, DeepEscapeValue* value = nullptr,
                      Derivative* derivative = nullptr) {
  const typename O::V bail = O::Set(bailout);
  return FollowOffsetOrbit<O, Step>(
      orbit, p, dcx, dcy, iterations, bla, skipped, false,
      [&bail](int, const typename O::V& wx, const typename O::V& wy) {
        return Step::template Escapes<O>(wx, wy, bail);
      },
      stop, value, derivative);
}
