// Formula 1's records over many points at once, written once over an instruction set's
// vector operations (included only by the files that compile it for one instruction set).
// Every lane performs the scalar record loop's operations in the same order, nothing fused,
// so counts, values and estimates are those of Formula1Record bit for bit; a lane whose
// point ends takes the next point.
#pragma once

#include <climits>

#include "engine/escape_records.h"
#include "engine/fractal.h"

namespace escape_records_kernel {

// The plane's step of one column and of one row (as in escape_records.cpp).
struct Steps {
  double colX, colY, rowX, rowY;
};

// The record of a point that escaped at step i (X, Y the escaped point, previous the test
// value before it, u and w the derivatives); shared with the scalar loop.
EscapeRecord Escaped(int i, double X, double Y, double previous, double bailout, bool distance,
                     double ux, double uy, double wx, double wy);

template <class Isa, bool kDistance>
void RunRecords(const Fractal& f, const double* xs, const double* ys, int n, const Steps& d,
                EscapeRecord* out) {
  constexpr int N = Isa::kLanes;
  constexpr long long kNever = LLONG_MAX / 4;
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  const double b = f.bailout;
  const int last = f.iterations - 1;
  using V = typename Isa::V;
  const V m1 = Isa::Set(M1), m2 = Isa::Set(M2), bail = Isa::Set(b), twoM1 = Isa::Set(2.0 * M1);
  const V colX = Isa::Set(d.colX), colY = Isa::Set(d.colY), rowX = Isa::Set(d.rowX),
          rowY = Isa::Set(d.rowY);

  alignas(64) double x[N], y[N], cx[N], cy[N], ux[N], uy[N], wx[N], wy[N];
  alignas(64) double X[N], Y[N], XX[N], YY[N], P[N];
  alignas(64) double UX[N] = {}, UY[N] = {}, WX[N] = {}, WY[N] = {};  // kDistance only
  int point[N];
  long long start[N];
  int next = 0, active = 0;
  auto load = [&](int l, long long step) {
    ux[l] = uy[l] = wx[l] = wy[l] = 0.0;
    if (next < n) {
      x[l] = M3;
      y[l] = M4;
      cx[l] = xs[next];
      cy[l] = ys[next];
      point[l] = next++;
      start[l] = step;
      ++active;
    } else {
      x[l] = y[l] = cx[l] = cy[l] = 0.0;
      point[l] = -1;
      start[l] = kNever;
    }
  };
  for (int l = 0; l < N; ++l) load(l, 0);
  auto limitStep = [&] {
    long long limit = kNever;
    for (int l = 0; l < N; ++l)
      if (point[l] >= 0 && start[l] + last < limit) limit = start[l] + last;
    return limit;
  };
  long long limit = limitStep();
  long long check = kStopCheckSteps;
  V vx = Isa::Load(x), vy = Isa::Load(y), vcx = Isa::Load(cx), vcy = Isa::Load(cy);
  V vux = Isa::Load(ux), vuy = Isa::Load(uy), vwx = Isa::Load(wx), vwy = Isa::Load(wy);
  V vxx = Isa::Mul(vx, vx), vyy = Isa::Mul(vy, vy);

  for (long long step = 0; active > 0; ++step) {
    const V nx = Isa::Sub(Isa::Add(Isa::Mul(m1, vxx), vcx), Isa::Mul(m1, vyy));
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
      vx = nx, vy = ny, vxx = nxx, vyy = nyy;
      continue;
    }
    if (step == check) {
      check += kStopCheckSteps;
      if (f.StopRequested()) return;
    }
    Isa::Store(X, nx);
    Isa::Store(Y, ny);
    Isa::Store(XX, nxx);
    Isa::Store(YY, nyy);
    Isa::Store(P, Isa::Add(vxx, vyy));
    if constexpr (kDistance) {
      Isa::Store(UX, vux);
      Isa::Store(UY, vuy);
      Isa::Store(WX, vwx);
      Isa::Store(WY, vwy);
    }
    for (int l = 0; l < N; ++l) {
      const bool esc = (escaped >> l) & 1;
      if (point[l] < 0) {
        if (esc) load(l, kNever);  // keep the dummy a dummy
        continue;
      }
      const long long i = step - start[l];
      if (esc) {
        out[point[l]] = Escaped(static_cast<int>(i), X[l], Y[l], P[l], b, kDistance, UX[l], UY[l],
                                WX[l], WY[l]);
      } else if (i == last) {
        out[point[l]] = EscapeRecord();
      } else {
        x[l] = X[l], y[l] = Y[l];
        if constexpr (kDistance) ux[l] = UX[l], uy[l] = UY[l], wx[l] = WX[l], wy[l] = WY[l];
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
    vux = Isa::Load(ux);
    vuy = Isa::Load(uy);
    vwx = Isa::Load(wx);
    vwy = Isa::Load(wy);
    vxx = Isa::Mul(vx, vx);
    vyy = Isa::Mul(vy, vy);
  }
}

}  // namespace escape_records_kernel
