// The offset arithmetic of deep pictures, written once over an operations type O:
//   O::V                 the number type of the offsets (double here; a vector of doubles in
//                        the vector loops; a wider type where doubles run out)
//   O::Set(double)       a double as a V
//   O::Add, O::Sub, O::Mul
//   O::Less(a, b)        a < b (false for NaN); O::NotLess(a, b) is its negation
// A formula's step is a struct with
//   template <class O> struct Params { ... };                  its constants as O::V
//   template <class O> static Params<O> MakeParams(const Fractal&);
//   template <class O> static void Apply(X, Y, zx, zy, dcx, dcy, params, nzx, nzy);
//                                       z' = F(Z + z, C + dc) - F(Z, C)
//   template <class O> static bool Escapes(wx, wy, bailout);   the formula's escape test
// Since every path performs the same operations in the same order (and nothing is fused),
// the scalar loop and the vector loops give the same indices bit for bit.
#pragma once

#include "engine/reference_orbit.h"
#include "engine/wide_double.h"

struct DoubleOps {
  using V = double;
  static V Set(double a) { return a; }
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  static V Mul(V a, V b) { return a * b; }
  static bool Less(V a, V b) { return a < b; }
  static bool NotLess(V a, V b) { return !(a < b); }
};

// The offsets of views below double's range (engine/wide_double.h).
struct WideOps {
  using V = WideDouble;
  static V Set(double a) { return WideDouble::Of(a); }
  static V Add(const V& a, const V& b) { return a + b; }
  static V Sub(const V& a, const V& b) { return a - b; }
  static V Mul(const V& a, const V& b) { return a * b; }
  static bool Less(const V& a, const V& b) { return a < b; }
  static bool NotLess(const V& a, const V& b) { return !(a < b); }
};

// One pixel's orbit followed against the reference orbit: the iteration at which it escapes,
// or -1 when it does not within `iterations`.
template <class O, class Step>
int FollowOffsetOrbit(const ReferenceOrbit& orbit, const typename Step::template Params<O>& p,
                      typename O::V dcx, typename O::V dcy, int iterations, double bailout) {
  using V = typename O::V;
  const double* re = orbit.re.data();
  const double* im = orbit.im.data();
  const V bail = O::Set(bailout);
  int idx = 0, end = orbit.startLength;
  V zx = O::Set(0.0), zy = O::Set(0.0);
  for (int i = 0; i < iterations; ++i) {
    if (idx + 1 >= end) {
      // The run has no next point (its reference escaped): go on from the rebase run's
      // start, 0, with the pixel's own value.
      zx = O::Add(O::Set(re[idx]), zx);
      zy = O::Add(O::Set(im[idx]), zy);
      idx = orbit.rebaseStart;
      end = orbit.rebaseEnd;
    }
    V nzx, nzy;
    Step::template Apply<O>(O::Set(re[idx]), O::Set(im[idx]), zx, zy, dcx, dcy, p, nzx, nzy);
    ++idx;
    const V wx = O::Add(O::Set(re[idx]), nzx);
    const V wy = O::Add(O::Set(im[idx]), nzy);
    if (Step::template Escapes<O>(wx, wy, bail)) return i;
    // Rebase when the pixel is closer to 0 than to the reference.
    const V w2 = O::Add(O::Mul(wx, wx), O::Mul(wy, wy));
    const V z2 = O::Add(O::Mul(nzx, nzx), O::Mul(nzy, nzy));
    if (O::Less(w2, z2)) {
      zx = wx;
      zy = wy;
      idx = orbit.rebaseStart;
      end = orbit.rebaseEnd;
    } else {
      zx = nzx;
      zy = nzy;
    }
  }
  return -1;
}
