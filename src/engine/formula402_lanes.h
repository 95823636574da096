// Formula 402 (the power bulb ray-marched in single precision) in float lanes: each lane
// marches one pixel's ray, a lane whose pixel ends taking the next pixel. A lane performs
// exactly Formula402's float operations in the same order, with SLEEF's vector versions of
// its real functions, so every pixel gets the scalar loop's colour index and escape record
// (the count alone: the march reports no test values) bit for bit.
//
// The march is two loops, the steps along the ray and the bulb's iterations at each of them.
// The lanes run the inner iterations together; the lanes whose inner loop ended (r reached
// 4, the inner limit, or NaN) take their distance test and their next step along the ray
// between two rounds of the others, in lanes too; only a lane whose pixel ends is handled
// alone (its answer, the next pixel). The stop request is read at every such hand-over.
//
// Included only by the files built for one instruction set each, after simd/avx2.h or
// simd/avx512.h.
#pragma once

#include <cmath>
#include <type_traits>

#include "engine/escape_records.h"
#include "engine/fractal.h"
#include "engine/row_lanes.h"
#include "simd/lanes.h"

namespace {

template <class Isa, class Out>
void BulbMarchLanes(const Fractal& f, const double* xs, const double* ys, int n, Out* out) {
  using F = simd::Lanes<Isa>;
  constexpr int N = Isa::kLanes;
  const float power = static_cast<float>(f.modifier1);
  const float halfLength = static_cast<float>(f.modifier2);
  const float stepFactor = static_cast<float>(f.modifier3);
  const float innerLimit = 10.0f * static_cast<float>(f.modifier4);
  const float hit = static_cast<float>(f.bailout) / 1000.0f;
  const int iterations = f.iterations;
  const int never = f.colourCount - 1;

  // Each lane's pixel (cx, cy), its place p along the ray and step count s (a whole float),
  // the inner loop's state (v, r, dr and the count j, a whole float), 1 for a lane holding a
  // pixel (0 for an empty one).
  alignas(64) float cx[N], cy[N], p[N], s[N], vx[N], vy[N], vz[N], r[N], dr[N], j[N], held[N];
  alignas(64) float distance[N];
  int point[N];
  int next = 0, on = 0;  // on: one bit for each lane that holds a pixel

  auto finish = [&](int l, int index) { KeepIndex(out[point[l]], index, iterations); };
  // The start of a step along the ray, as the scalar loop's; false where the march is over.
  auto startStep = [&](int l) {
    if (!(s[l] < iterations && p[l] < halfLength)) return false;
    vx[l] = cx[l];
    vy[l] = cy[l];
    vz[l] = p[l];
    r[l] = std::sqrt(vx[l] * vx[l] + vy[l] * vy[l] + vz[l] * vz[l]);
    dr[l] = 1.0f;
    j[l] = 0.0f;
    return true;
  };
  // The next pixel into lane l (those whose march never starts are answered at once), or
  // the lane emptied.
  auto load = [&](int l) {
    while (next < n) {
      cx[l] = static_cast<float>(xs[next]);
      cy[l] = static_cast<float>(ys[next]);
      p[l] = -halfLength;
      s[l] = 0.0f;
      point[l] = next++;
      if (startStep(l)) {
        on |= 1 << l;
        held[l] = 1.0f;
        return;
      }
      finish(l, never);
    }
    on &= ~(1 << l);
    held[l] = 0.0f;
    // An empty lane: r = 4 keeps it out of the inner loop, its values are never read.
    cx[l] = cy[l] = p[l] = s[l] = vx[l] = vy[l] = vz[l] = j[l] = 0.0f;
    r[l] = 4.0f;
    dr[l] = 1.0f;
  };
  if (!(innerLimit <= 16777216.0f) || iterations > 16777216) {
    // Counts past 2^24 no longer step by one in a float: such limits take the scalar loop.
    for (int k = 0; k < n; ++k) {
      point[0] = k;
      finish(0, f.formula(f, xs[k], ys[k]));
    }
    return;
  }
  for (int l = 0; l < N; ++l) load(l);

  F CX = F::Load(cx), CY = F::Load(cy), P = F::Load(p), S = F::Load(s);
  F VX = F::Load(vx), VY = F::Load(vy), VZ = F::Load(vz), R = F::Load(r), DR = F::Load(dr);
  F J = F::Load(j), Held = F::Load(held);
  const F limit(innerLimit), four(4.0f), last(static_cast<float>(iterations));
  while (on != 0) {
    auto inner = (R < four) && (J < limit);
    const int ended = on & ~inner.Bits();
    if (ended != 0) {
      if (f.StopRequested()) return;  // the points in the lanes are given up
      // The lanes whose inner loop ended, in lanes: the distance test, then the next step
      // along the ray and its start where the march goes on.
      const auto endedLanes = !inner && Held != 0.0f;
      const F logR = Log(R);
      const F dist = logR * 0.001f * R / DR;
      const auto onward = endedLanes && !(dist < hit);
      S = Select(onward, S + 2.0f, S);
      P = Select(onward, P + R * logR * stepFactor / DR, P);
      const auto restart = onward && S < last && P < halfLength;
      VX = Select(restart, CX, VX);
      VY = Select(restart, CY, VY);
      VZ = Select(restart, P, VZ);
      R = Select(restart, Sqrt(CX * CX + CY * CY + P * P), R);
      DR = Select(restart, F(1.0f), DR);
      J = Select(restart, F(0.0f), J);
      // Lane by lane, those whose pixel ends: on a hit, or where the march is over.
      const int ends = ended & ~restart.Bits();
      if (ends != 0) {
        dist.Store(distance);
        P.Store(p), S.Store(s);
        VX.Store(vx), VY.Store(vy), VZ.Store(vz), R.Store(r), DR.Store(dr), J.Store(j);
        for (int l = 0; l < N; ++l) {
          if (((ends >> l) & 1) == 0) continue;
          // The colour index itself is scaled in double, like every other formula's.
          finish(l, distance[l] < hit ? static_cast<int>(static_cast<int>(s[l]) * f.colourScale)
                                      : never);
          load(l);
        }
        CX = F::Load(cx), CY = F::Load(cy), P = F::Load(p), S = F::Load(s);
        VX = F::Load(vx), VY = F::Load(vy), VZ = F::Load(vz), R = F::Load(r);
        DR = F::Load(dr), J = F::Load(j), Held = F::Load(held);
      }
      inner = (R < four) && (J < limit);
      if ((inner.Bits() & on) == 0) continue;
    }
    // One inner iteration of every lane in its inner loop.
    const F phi = Atan2(VY, VX) * power;
    const F theta = Asin(VZ / R) * power;
    const F radial = Pow(R, power);
    const F cosTheta = Cos(theta);
    const F x = radial * cosTheta * Cos(phi) + CX;
    const F y = radial * cosTheta * Sin(phi) + CY;
    const F z = radial * Sin(theta) + P;
    DR = Select(inner, Pow(R, power - 1.0f) * power * DR + 1.0f, DR);
    VX = Select(inner, x, VX);
    VY = Select(inner, y, VY);
    VZ = Select(inner, z, VZ);
    R = Select(inner, Sqrt(x * x + y * y + z * z), R);
    J = Select(inner, J + 1.0f, J);
  }
}

template <class Isa>
LaneRowFns BulbMarchFns() {
  return {&BulbMarchLanes<Isa, int>, &BulbMarchLanes<Isa, EscapeRecord>, nullptr};
}

}  // namespace
