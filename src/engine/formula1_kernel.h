// Formula 1's lane-refilling vector loop, written once over an instruction set's vector
// operations, for the plain colour indices and for escape records (engine/escape_records.h).
// Included only by the files that compile it for one instruction set each.
//
// Every lane performs the scalar loop's operations in the same order, nothing fused, so the
// indices are those of the scalar formula and the records (counts, values, estimates) those
// of Formula1Record bit for bit; a lane whose point ends takes the next point. What is kept
// of a point is a compile-time choice: the index path carries nothing beside z.
#pragma once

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
  int point = -1;  // -1: no point (dummy lane)
  long long start = 0;
};

constexpr long long kNever = LLONG_MAX / 4;

// kUnitM1: M1 is 1, so the loop leaves out its two products by M1 (1·v is v, bit for bit),
// which takes a quarter off the step's chain of dependent operations.
template <class Isa, Keep kKeep, bool kUnitM1, class Out>
void RunLanes(const Fractal& f, const double* xs, const double* ys, int n, const Steps& d,
              Out* out) {
  constexpr bool kRecords = kKeep != Keep::kIndex;
  constexpr bool kDistance = kKeep == Keep::kRecordAndDistance;
  constexpr int N = Isa::kLanes;
  using V = typename Isa::V;
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const int last = f.iterations - 1;
  const double scale = f.colourScale;
  const int never = f.colourCount - 1;
  const V m1 = Isa::Set(M1), m2 = Isa::Set(M2), bail = Isa::Set(b);
  const V startX = Isa::Set(M3), startY = Isa::Set(M4), zero = Isa::Set(0.0);

  alignas(64) double x[N], y[N], cx[N], cy[N], X[N], Y[N];
  // The records' only: the test value before the last step, and the derivatives.
  alignas(64) double P[N];
  alignas(64) double ux[N], uy[N], wx[N], wy[N];
  alignas(64) double UX[N] = {}, UY[N] = {}, WX[N] = {}, WY[N] = {};
  LaneState lane[N];
  int next = 0;
  int active = 0;
  auto load = [&](int l, long long step) {
    if constexpr (kDistance) ux[l] = uy[l] = wx[l] = wy[l] = 0.0;
    if (next < n) {
      x[l] = M3;
      y[l] = M4;
      cx[l] = xs[next];
      cy[l] = ys[next];
      lane[l].point = next++;
      lane[l].start = step;
      ++active;
    } else {
      x[l] = y[l] = cx[l] = cy[l] = 0.0;
      lane[l].point = -1;
      lane[l].start = kNever;
    }
  };
  for (int l = 0; l < N; ++l) load(l, 0);
  auto limitStep = [&] {
    long long limit = kNever;
    for (int l = 0; l < N; ++l)
      if (lane[l].point >= 0 && lane[l].start + last < limit) limit = lane[l].start + last;
    return limit;
  };
  long long limit = limitStep();
  long long check = kStopCheckSteps;  // the next step that looks at Fractal::iterationStop
  V vx = Isa::Load(x), vy = Isa::Load(y), vcx = Isa::Load(cx), vcy = Isa::Load(cy);
  V vxx = Isa::Mul(vx, vx), vyy = Isa::Mul(vy, vy);
  // The derivatives u = dz/dcolumn, w = dz/drow (distance only).
  [[maybe_unused]] V vux{}, vuy{}, vwx{}, vwy{};
  [[maybe_unused]] V twoM1{}, colX{}, colY{}, rowX{}, rowY{};
  if constexpr (kDistance) {
    vux = Isa::Load(ux), vuy = Isa::Load(uy), vwx = Isa::Load(wx), vwy = Isa::Load(wy);
    twoM1 = Isa::Set(2.0 * M1);
    colX = Isa::Set(d.colX), colY = Isa::Set(d.colY), rowX = Isa::Set(d.rowX),
    rowY = Isa::Set(d.rowY);
  }

  for (long long step = 0; active > 0; ++step) {
    const V nx = kUnitM1 ? Isa::Sub(Isa::Add(vxx, vcx), vyy)
                         : Isa::Sub(Isa::Add(Isa::Mul(m1, vxx), vcx), Isa::Mul(m1, vyy));
    const V ny = Isa::Add(Isa::Mul(Isa::Mul(m2, vx), vy), vcy);
    if constexpr (kDistance) {
      const V a = Isa::Mul(twoM1, vx), c = Isa::Mul(twoM1, vy), e = Isa::Mul(m2, vy),
              g = Isa::Mul(m2, vx);
      const V nux = Isa::Add(Isa::Sub(Isa::Mul(a, vux), Isa::Mul(c, vuy)), colX);
      const V nuy = Isa::Add(Isa::Add(Isa::Mul(e, vux), Isa::Mul(g, vuy)), colY);
      const V nwx = Isa::Add(Isa::Sub(Isa::Mul(a, vwx), Isa::Mul(c, vwy)), rowX);
      const V nwy = Isa::Add(Isa::Add(Isa::Mul(e, vwx), Isa::Mul(g, vwy)), rowY);
      vux = nux, vuy = nuy, vwx = nwx, vwy = nwy;
    }
    const V nxx = Isa::Mul(nx, nx), nyy = Isa::Mul(ny, ny);
    const int escaped = Isa::NotBelow(Isa::Add(nxx, nyy), bail);
    if (escaped == 0 && step != limit && step != check) {
      vx = nx;
      vy = ny;
      vxx = nxx;
      vyy = nyy;
      continue;
    }
    if (step == check) {
      check += kStopCheckSteps;
      if (f.StopRequested()) return;  // the points in the lanes are given up
    }
    // Every lane takes the step; those whose point ends (an escape, or its last step where
    // the step is the limit) are settled and take the next point in place, in the vectors
    // themselves (a vector read back from single lanes' stores would wait for them), the
    // others simply go on from it.
    vx = nx;
    vy = ny;
    if constexpr (kRecords) {
      Isa::Store(X, nx);
      Isa::Store(Y, ny);
      Isa::Store(P, Isa::Add(vxx, vyy));
    }
    if constexpr (kDistance) {
      Isa::Store(UX, vux);
      Isa::Store(UY, vuy);
      Isa::Store(WX, vwx);
      Isa::Store(WY, vwy);
    }
    const int settle = step == limit ? (1 << N) - 1 : escaped;
    for (int bits = settle; bits != 0; bits &= bits - 1) {
      const int l = std::countr_zero(static_cast<unsigned>(bits));
      const bool esc = (escaped >> l) & 1;
      if (lane[l].point >= 0) {
        const long long i = step - lane[l].start;
        if (esc) {
          if constexpr (kRecords)
            out[lane[l].point] = Escaped(static_cast<int>(i), X[l], Y[l], P[l], b, kDistance,
                                         UX[l], UY[l], WX[l], WY[l]);
          else
            out[lane[l].point] = static_cast<int>(static_cast<double>(i) * scale);
        } else if (i == last) {
          if constexpr (kRecords)
            out[lane[l].point] = EscapeRecord();
          else
            out[lane[l].point] = never;
        } else {
          continue;
        }
        --active;
      } else if (!esc) {
        continue;
      }
      // The lane takes the next point from its start, or becomes (or stays) a dummy of zeros.
      const auto m = Isa::OneLane(l);
      if (next < n) {
        vx = Isa::Blend(m, vx, startX);
        vy = Isa::Blend(m, vy, startY);
        vcx = Isa::Blend(m, vcx, Isa::Set(xs[next]));
        vcy = Isa::Blend(m, vcy, Isa::Set(ys[next]));
        lane[l].point = next++;
        lane[l].start = step + 1;
        ++active;
      } else {
        vx = Isa::Blend(m, vx, zero);
        vy = Isa::Blend(m, vy, zero);
        vcx = Isa::Blend(m, vcx, zero);
        vcy = Isa::Blend(m, vcy, zero);
        lane[l].point = -1;
        lane[l].start = kNever;
      }
      if constexpr (kDistance) {
        vux = Isa::Blend(m, vux, zero);
        vuy = Isa::Blend(m, vuy, zero);
        vwx = Isa::Blend(m, vwx, zero);
        vwy = Isa::Blend(m, vwy, zero);
      }
    }
    limit = limitStep();
    vxx = Isa::Mul(vx, vx);
    vyy = Isa::Mul(vy, vy);
  }
}

// The loop for what is kept, with or without M1's products.
template <class Isa, Keep kKeep, class Out>
void RunLanesFor(const Fractal& f, const double* xs, const double* ys, int n, const Steps& d,
                 Out* out) {
  if (f.modifier1 == 1.0)
    RunLanes<Isa, kKeep, true>(f, xs, ys, n, d, out);
  else
    RunLanes<Isa, kKeep, false>(f, xs, ys, n, d, out);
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
