// Formula 1's lane-refilling vector loop, written once over an instruction set's vector
// operations, for the plain colour indices and for escape records (engine/escape_records.h).
// Included only by the files that compile it for one instruction set each.
//
// Every lane performs the scalar loop's operations in the same order, nothing fused, so the
// indices are those of the scalar formula and the records (counts, values, estimates) those
// of Formula1Record bit for bit; a lane whose point ends takes the next point. What is kept
// of a point is a compile-time choice: the index path carries nothing beside z.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>

#include "engine/escape_records.h"
#include "engine/fractal.h"

namespace formula1_kernel {

// The plane's step of one column and of one row (as in escape_records.cpp).
struct Steps {
  double colX, colY, rowX, rowY;
};

// The record of a point that escaped at step i (X, Y the escaped point, previous the test
// value before it, u and w the derivatives); shared with the scalar loop.
EscapeRecord Escaped(int i, double X, double Y, double previous, double bailout, bool distance,
                     double ux, double uy, double wx, double wy);

// What the loop keeps of each point: its colour index (out is int), or its escape record
// (out is EscapeRecord), with the derivatives for the distance estimate or without.
enum class Keep { kIndex, kRecord, kRecordAndDistance };

// One lane's bookkeeping: which point it holds and at which step that point started.
struct LaneState {
  int point = -1;
  long long start = 0;
};

constexpr long long kNever = LLONG_MAX / 4;

// kUnitM1: M1 is 1, so the loop leaves out its two products by M1 (1·v is v, bit for bit),
// which takes a quarter off the step's chain of dependent operations. kTwo: two vectors of
// points step side by side (not with the derivatives): each step's operations wait on the
// step before, and the second, independent vector fills that time. Lane j is lane j % N of
// vector j / N. The vectors are plain locals, so that they stay in registers.
template <class Isa, Keep kKeep, bool kUnitM1, bool kTwo, class Out>
void RunLanes(const Fractal& f, const double* xs, const double* ys, int n, const Steps& d,
              Out* out) {
  constexpr bool kRecords = kKeep != Keep::kIndex;
  constexpr bool kDistance = kKeep == Keep::kRecordAndDistance;
  static_assert(!(kDistance && kTwo));
  constexpr int N = Isa::kLanes;
  constexpr int kAll = kTwo ? 2 * N : N;  // lanes in all
  using V = typename Isa::V;
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const int last = f.iterations - 1;
  const double scale = f.colourScale;
  const int never = f.colourCount - 1;
  const V m1 = Isa::Set(M1), m2 = Isa::Set(M2), bail = Isa::Set(b), zero = Isa::Set(0.0);

  // The escapes' values, read lane by lane (records only): the point, the test value before
  // it, and the derivatives.
  alignas(64) double X[kAll], Y[kAll], P[kAll];
  alignas(64) double UX[kAll] = {}, UY[kAll] = {}, WX[kAll] = {}, WY[kAll] = {};
  LaneState lane[kAll];
  int next = 0;
  int active = 0;     // lanes holding a point, stepping or waiting
  unsigned live = 0;  // bit j: lane j's point is still stepping
  V x0 = zero, y0 = zero, cx0 = zero, cy0 = zero, x1 = zero, y1 = zero, cx1 = zero, cy1 = zero;
  // The derivatives u = dz/dcolumn, w = dz/drow (distance only).
  [[maybe_unused]] V ux = zero, uy = zero, wx = zero, wy = zero;
  [[maybe_unused]] V twoM1{}, colX{}, colY{}, rowX{}, rowY{};
  if constexpr (kDistance) {
    twoM1 = Isa::Set(2.0 * M1);
    colX = Isa::Set(d.colX), colY = Isa::Set(d.colY), rowX = Isa::Set(d.rowX),
    rowY = Isa::Set(d.rowY);
  }
  long long limit = kNever;  // the step at which the first of the lanes' points runs out
  // The lanes of `bits` take the next points, from their start at step `start` (z = (M3, M4),
  // derivatives 0), those left without one become dummies of zeros: gives the lanes that took
  // a point. Each point's c goes to its lane by a blend in the vector itself, the start to all
  // of them at once.
  auto refill = [&](unsigned bits, long long start) __attribute__((always_inline)) {
    unsigned taken = 0;
    for (; bits != 0 && next < n; bits &= bits - 1) {
      const int j = std::countr_zero(bits);
      lane[j] = LaneState{next, start};
      const V px = Isa::Set(xs[next]), py = Isa::Set(ys[next]);
      ++next;
      const auto m = Isa::Lanes(1u << j);
      cx0 = Isa::Blend(m, cx0, px), cy0 = Isa::Blend(m, cy0, py);
      if constexpr (kTwo) {
        const auto m1 = Isa::Lanes(1u << j >> N);
        cx1 = Isa::Blend(m1, cx1, px), cy1 = Isa::Blend(m1, cy1, py);
      }
      taken |= 1u << j;
    }
    if (taken != 0) {
      active += std::popcount(taken);
      limit = std::min(limit, start + last);
    }
    // Every lane of `bits` now: z from M3, M4 where it took a point, zeros where not.
    bits |= taken;
    const V m3 = Isa::Set(M3), m4 = Isa::Set(M4);
    const auto all = Isa::Lanes(bits), took = Isa::Lanes(taken);
    x0 = Isa::Blend(took, Isa::Blend(all, x0, zero), m3);
    y0 = Isa::Blend(took, Isa::Blend(all, y0, zero), m4);
    if (bits != taken) {
      const auto none = Isa::Lanes(bits & ~taken);
      cx0 = Isa::Blend(none, cx0, zero), cy0 = Isa::Blend(none, cy0, zero);
      if constexpr (kTwo) {
        const auto none1 = Isa::Lanes((bits & ~taken) >> N);
        cx1 = Isa::Blend(none1, cx1, zero), cy1 = Isa::Blend(none1, cy1, zero);
      }
    }
    if constexpr (kDistance) {
      ux = Isa::Blend(all, ux, zero), uy = Isa::Blend(all, uy, zero);
      wx = Isa::Blend(all, wx, zero), wy = Isa::Blend(all, wy, zero);
    }
    if constexpr (kTwo) {
      const auto all1 = Isa::Lanes(bits >> N), took1 = Isa::Lanes(taken >> N);
      x1 = Isa::Blend(took1, Isa::Blend(all1, x1, zero), m3);
      y1 = Isa::Blend(took1, Isa::Blend(all1, y1, zero), m4);
    }
    return taken;
  };
  live = refill((1u << kAll) - 1, 0);
  // The step at which the first of the points in `lanes` runs out.
  auto limitStep = [&](unsigned lanes) {
    long long first = kNever;
    for (; lanes != 0; lanes &= lanes - 1)
      first = std::min(first, lane[std::countr_zero(lanes)].start + last);
    return first;
  };
  // A lane whose point escaped leaves `live` and waits, its values no longer looked at, until
  // kRefillAt lanes wait (or every lane holding a point): then they are settled and refilled
  // in one go, each escape at the step logged for it. The records' values are those of the
  // escaping step itself, so there a lane is refilled at once. Fewer refills against lanes
  // idle meanwhile: a third of the lanes measured best (4 to 6 of AVX-512's 16 alike, 2 or 3
  // of AVX2's 8).
  constexpr int kRefillAt = kRecords ? 1 : (kAll + 2) / 3;
  // The steps since the last refill at which lanes escaped: (step << kAll) | their bits.
  // Written at every step, kept only when a lane escaped.
  unsigned long long escapes[kAll + 1];
  int logged = 0;
  static_assert(kRefillAt >= 1 && kRefillAt <= kAll);
  // The refill comes once no more lanes than this step (none, when fewer hold a point).
  auto fewestFor = [&] { return std::max(active - kRefillAt, 0); };
  int fewest = fewestFor();
  long long check = kStopCheckSteps;  // the next step that looks at Fractal::iterationStop
  long long stop = std::min(limit, check);  // the next step that settles whatever comes
  V xx0 = Isa::Mul(x0, x0), yy0 = Isa::Mul(y0, y0);
  [[maybe_unused]] V xx1 = Isa::Mul(x1, x1), yy1 = Isa::Mul(y1, y1);

  for (long long step = 0; active > 0; ++step) {
    // The steps up to the next refill, a loop of their own so that its values keep their
    // registers; the last step's z stays in nx*, ny*.
    V nx0, ny0;
    [[maybe_unused]] V nx1, ny1;
    for (;; ++step) {
      nx0 = kUnitM1 ? Isa::Sub(Isa::Add(xx0, cx0), yy0)
                    : Isa::Sub(Isa::Add(Isa::Mul(m1, xx0), cx0), Isa::Mul(m1, yy0));
      ny0 = Isa::Add(Isa::Mul(Isa::Mul(m2, x0), y0), cy0);
      if constexpr (kDistance) {
        const V a = Isa::Mul(twoM1, x0), c = Isa::Mul(twoM1, y0), e = Isa::Mul(m2, y0),
                g = Isa::Mul(m2, x0);
        const V nux = Isa::Add(Isa::Sub(Isa::Mul(a, ux), Isa::Mul(c, uy)), colX);
        const V nuy = Isa::Add(Isa::Add(Isa::Mul(e, ux), Isa::Mul(g, uy)), colY);
        const V nwx = Isa::Add(Isa::Sub(Isa::Mul(a, wx), Isa::Mul(c, wy)), rowX);
        const V nwy = Isa::Add(Isa::Add(Isa::Mul(e, wx), Isa::Mul(g, wy)), rowY);
        ux = nux, uy = nuy, wx = nwx, wy = nwy;
      }
      const V nxx0 = Isa::Mul(nx0, nx0), nyy0 = Isa::Mul(ny0, ny0);
      [[maybe_unused]] V nxx1, nyy1;
      int escaped;
      if constexpr (kTwo) {
        nx1 = kUnitM1 ? Isa::Sub(Isa::Add(xx1, cx1), yy1)
                      : Isa::Sub(Isa::Add(Isa::Mul(m1, xx1), cx1), Isa::Mul(m1, yy1));
        ny1 = Isa::Add(Isa::Mul(Isa::Mul(m2, x1), y1), cy1);
        nxx1 = Isa::Mul(nx1, nx1), nyy1 = Isa::Mul(ny1, ny1);
        escaped = Isa::NotBelowPair(Isa::Add(nxx0, nyy0), Isa::Add(nxx1, nyy1), bail);
      } else {
        escaped = Isa::NotBelow(Isa::Add(nxx0, nyy0), bail);
      }
      const unsigned fresh = static_cast<unsigned>(escaped) & live;
      escapes[logged] = static_cast<unsigned long long>(step) << kAll | fresh;
      logged += fresh != 0;
      live ^= fresh;
      if (std::popcount(live) <= fewest || step == stop) [[unlikely]] break;
      x0 = nx0, y0 = ny0, xx0 = nxx0, yy0 = nyy0;
      if constexpr (kTwo) x1 = nx1, y1 = ny1, xx1 = nxx1, yy1 = nyy1;
    }
    if (step == check) {
      check += kStopCheckSteps;
      if (f.StopRequested()) return;  // the points in the lanes are given up
    }
    // Every lane takes the step; those whose point ended (an escape logged since the last
    // refill, or its last step where the step is the limit) are settled and take the next
    // point in place, in the vectors themselves (a vector read back from single lanes'
    // stores would wait for them), the others simply go on from it.
    if constexpr (kRecords) {
      Isa::Store(X, nx0);
      Isa::Store(Y, ny0);
      Isa::Store(P, Isa::Add(xx0, yy0));
      if constexpr (kTwo) {
        Isa::Store(X + N, nx1);
        Isa::Store(Y + N, ny1);
        Isa::Store(P + N, Isa::Add(xx1, yy1));
      }
    }
    if constexpr (kDistance) {
      Isa::Store(UX, ux);
      Isa::Store(UY, uy);
      Isa::Store(WX, wx);
      Isa::Store(WY, wy);
    }
    x0 = nx0, y0 = ny0;
    if constexpr (kTwo) x1 = nx1, y1 = ny1;
    // The lanes whose point ended: an escape logged since the last refill, or the last step
    // of a point where the step is the limit.
    unsigned ended = 0;
    bool limitEnded = false;  // the point whose last step was the limit was settled
    auto put = [&](int j, const Out& value) __attribute__((always_inline)) {
      out[lane[j].point] = value;
      ended |= 1u << j;
      limitEnded = limitEnded || lane[j].start + last == limit;
    };
    for (int e = 0; e < logged; ++e) {
      const long long at = static_cast<long long>(escapes[e] >> kAll);
      for (unsigned bits = escapes[e] & ((1u << kAll) - 1); bits != 0; bits &= bits - 1) {
        const int j = std::countr_zero(bits);
        const int i = static_cast<int>(at - lane[j].start);
        if constexpr (kRecords)
          put(j, Escaped(i, X[j], Y[j], P[j], b, kDistance, UX[j], UY[j], WX[j], WY[j]));
        else
          put(j, static_cast<int>(static_cast<double>(i) * scale));
      }
    }
    logged = 0;
    if (step == limit) {
      for (unsigned bits = live; bits != 0; bits &= bits - 1) {
        const int j = std::countr_zero(bits);
        if (step - lane[j].start != last) continue;
        if constexpr (kRecords)
          put(j, EscapeRecord());
        else
          put(j, never);
      }
      live &= ~ended;
    }
    // They take the next points.
    active -= std::popcount(ended);
    live |= refill(ended, step + 1);
    if (limitEnded) limit = limitStep(live);
    fewest = fewestFor();
    stop = std::min(limit, check);
    xx0 = Isa::Mul(x0, x0), yy0 = Isa::Mul(y0, y0);
    if constexpr (kTwo) xx1 = Isa::Mul(x1, x1), yy1 = Isa::Mul(y1, y1);
  }
}

// The loop for what is kept, with or without M1's products.
template <class Isa, Keep kKeep, class Out>
void RunLanesFor(const Fractal& f, const double* xs, const double* ys, int n, const Steps& d,
                 Out* out) {
  constexpr bool kTwo = kKeep != Keep::kRecordAndDistance;
  if (f.modifier1 == 1.0)
    RunLanes<Isa, kKeep, true, kTwo>(f, xs, ys, n, d, out);
  else
    RunLanes<Isa, kKeep, false, kTwo>(f, xs, ys, n, d, out);
}

// The colour indices of n points (formula 1's vector loop).
template <class Isa>
void RunKernel(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  RunLanesFor<Isa, Keep::kIndex>(f, xs, ys, n, Steps{}, out);
}

// The records of n points, with the distance estimate when asked.
template <class Isa>
void RunRecords(const Fractal& f, const double* xs, const double* ys, int n, const Steps& d,
                bool distance, EscapeRecord* out) {
  if (distance)
    RunLanesFor<Isa, Keep::kRecordAndDistance>(f, xs, ys, n, d, out);
  else
    RunLanesFor<Isa, Keep::kRecord>(f, xs, ys, n, d, out);
}

}  // namespace formula1_kernel
