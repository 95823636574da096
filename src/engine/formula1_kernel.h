// The lane-refilling loop of formula 1, written once over an instruction set's vector
// operations. Included only by the files that compile it for one instruction set each.
#pragma once

#include <climits>

#include "engine/fractal.h"

namespace formula1_kernel {
// One lane's bookkeeping: which point it holds and at which step that point started.
struct LaneState {
  int point = -1;  // -1: no point (dummy lane)
  long long start = 0;
};

constexpr long long kNever = LLONG_MAX / 4;

template <class Isa>
void RunKernel(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  constexpr int N = Isa::kLanes;
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const int last = f.iterations - 1;
  const double scale = f.colourScale;
  const int never = f.colourCount - 1;
  const typename Isa::V m1 = Isa::Set(M1), m2 = Isa::Set(M2), bail = Isa::Set(f.bailout);

  alignas(64) double x[N], y[N], cx[N], cy[N], X[N], Y[N];
  LaneState lane[N];
  int next = 0;
  int active = 0;
  auto load = [&](int l, long long step) {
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
  typename Isa::V vx = Isa::Load(x), vy = Isa::Load(y), vcx = Isa::Load(cx), vcy = Isa::Load(cy);
  typename Isa::V vxx = Isa::Mul(vx, vx), vyy = Isa::Mul(vy, vy);

  for (long long step = 0; active > 0; ++step) {
    const typename Isa::V nx =
        Isa::Sub(Isa::Add(Isa::Mul(m1, vxx), vcx), Isa::Mul(m1, vyy));
    const typename Isa::V ny = Isa::Add(Isa::Mul(Isa::Mul(m2, vx), vy), vcy);
    const typename Isa::V nxx = Isa::Mul(nx, nx), nyy = Isa::Mul(ny, ny);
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
    Isa::Store(X, nx);
    Isa::Store(Y, ny);
    for (int l = 0; l < N; ++l) {
      const bool esc = (escaped >> l) & 1;
      if (lane[l].point < 0) {
        if (esc) load(l, kNever);  // keep the dummy a dummy
        continue;
      }
      const long long i = step - lane[l].start;
      if (esc) {
        out[lane[l].point] = static_cast<int>(static_cast<double>(i) * scale);
      } else if (i == last) {
        out[lane[l].point] = never;
      } else {
        x[l] = X[l];
        y[l] = Y[l];
        continue;
      }
      --active;
      load(l, step + 1);
    }
    limit = limitStep();
    vx = Isa::Load(x);
    vy = Isa::Load(y);
    vcx = Isa::Load(cx);
    vcy = Isa::Load(cy);
    vxx = Isa::Mul(vx, vx);
    vyy = Isa::Mul(vy, vy);
  }
}

}  // namespace formula1_kernel
