// FollowOffsetOrbit (deep/delta.h) over a vector of pixels at once, for one
// instruction set. Included only by the files that compile it for one instruction set each.
//
// Each lane performs exactly the scalar loop's operations in the same order, so its indices
// are the scalar loop's bit for bit. The reference points come by gathers (every lane has its
// own place in the orbit); the rebase and the end of a run are blends; a lane whose pixel is
// done takes the next pixel, so a vector never waits for its slowest lane. A lane without a
// pixel left follows the reference itself and never gives a result.
//
// The instruction set type Isa (simd/avx2.h, simd/avx512.h) provides, besides the operations
// of deep/delta.h on Isa::V:
//   kLanes; I (64-bit integers), M (lane mask); Load, Store, LoadI, StoreI, SetI, AddI,
//   Gather(base, I), GreaterEqualI(I, I) -> M, Less(V, V) -> M, NotLess(V, V) -> M,
//   Blend(M, a, b) (b where set), BlendI, Bits(M) -> int, Abs(V), And(M, M), Or(M, M).
#pragma once

#include <atomic>
#include <climits>

#include "deep/delta.h"
#include "deep/params.h"

namespace deep_kernel {

constexpr long long kNever = LLONG_MAX / 4;

// With kValues, each escaping pixel's test values go to values[k] (deep/params.h): |w|² of
// the escaping point and of the point before (Z + z before the step), as the scalar loop
// gives them.
template <class Isa, class Step, bool kValues = false>
void RunOffsetKernel(const ReferenceOrbit& orbit, const typename Step::template Params<Isa>& p,
                     const double* dcxs, const double* dcys, int n, int iterations,
                     double bailout, double scale, int never, int* out,
                     const std::atomic<int>* stop = nullptr, DeepEscapeValue* values = nullptr) {
  constexpr int N = Isa::kLanes;
  using V = typename Isa::V;
  using I = typename Isa::I;
  using M = typename Isa::M;
  const double* re = orbit.re.data();
  const double* im = orbit.im.data();
  const long long last = iterations - 1;
  const V bail = Isa::Set(bailout);
  const V ratio2 = Isa::Set(kRebaseRatio2);
  const V tiny = Isa::Set(0x1p-500), eight = Isa::Set(8.0);
  const V zero = Isa::Set(0.0);
  const V rebaseX0 = Isa::Set(re[orbit.rebaseStart]), rebaseY0 = Isa::Set(im[orbit.rebaseStart]);
  const I one = Isa::SetI(1), rebaseStart = Isa::SetI(orbit.rebaseStart);
  const I rebaseEnd = Isa::SetI(orbit.rebaseEnd);

  alignas(64) double zx[N], zy[N], X[N], Y[N], cx[N], cy[N];
  alignas(64) long long idx[N], end[N];
  alignas(64) double lasts[N], previous[N];
  int point[N];
  long long start[N];
  int next = 0, active = 0;
  auto load = [&](int l, long long step) {
    zx[l] = zy[l] = 0.0;
    X[l] = re[0];
    Y[l] = im[0];
    idx[l] = 0;
    end[l] = orbit.startLength;
    if (next < n) {
      cx[l] = dcxs[next];
      cy[l] = dcys[next];
      point[l] = next++;
      start[l] = step;
      ++active;
    } else {
      cx[l] = cy[l] = 0.0;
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
  long long check = kDeepStopCheckSteps;  // the next step that looks at the stop flag
  V vzx = Isa::Load(zx), vzy = Isa::Load(zy), vX = Isa::Load(X), vY = Isa::Load(Y);
  V vcx = Isa::Load(cx), vcy = Isa::Load(cy);
  I vidx = Isa::LoadI(idx), vend = Isa::LoadI(end);

  for (long long step = 0; active > 0; ++step) {
    const M atEnd = Isa::GreaterEqualI(Isa::AddI(vidx, one), vend);
    if (Isa::Bits(atEnd) != 0) {
      vzx = Isa::Blend(atEnd, vzx, Isa::Add(vX, vzx));
      vzy = Isa::Blend(atEnd, vzy, Isa::Add(vY, vzy));
      vX = Isa::Blend(atEnd, vX, rebaseX0);
      vY = Isa::Blend(atEnd, vY, rebaseY0);
      vidx = Isa::BlendI(atEnd, vidx, rebaseStart);
      vend = Isa::BlendI(atEnd, vend, rebaseEnd);
    }
    [[maybe_unused]] V before;
    if constexpr (kValues) {
      const V px = Isa::Add(vX, vzx), py = Isa::Add(vY, vzy);
      before = Isa::Add(Isa::Mul(px, px), Isa::Mul(py, py));
    }
    V nzx, nzy;
    Step::template Apply<Isa>(vX, vY, vzx, vzy, vcx, vcy, p, nzx, nzy);
    vidx = Isa::AddI(vidx, one);
    const V Wx = Isa::Gather(re, vidx), Wy = Isa::Gather(im, vidx);
    const V wx = Isa::Add(Wx, nzx), wy = Isa::Add(Wy, nzy);
    const int escaped = Isa::Bits(Step::template Escapes<Isa>(wx, wy, bail));
    // The rebase as Rebases (deep/delta.h) decides it: by squares, but while a lane's offset
    // is below 2^-500 the test without squares goes first, and a lane where a coordinate of
    // w is more than 8 times each of z's does not rebase (the squares would not either). Such
    // a lane squares 0 for z instead of its own offset, whose squares fall below double's
    // normal range and would slow the product for every lane; |w|² < 4·0 holds for no w.
    const V w2 = Isa::Add(Isa::Mul(wx, wx), Isa::Mul(wy, wy));
    V tx = nzx, ty = nzy;
    const V ax = Isa::Abs(nzx), ay = Isa::Abs(nzy);
    if (Isa::Bits(Isa::Or(Isa::Less(ax, tiny), Isa::Less(ay, tiny))) != 0) {
      const V ax8 = Isa::Mul(eight, ax), ay8 = Isa::Mul(eight, ay);
      const V awx = Isa::Abs(wx), awy = Isa::Abs(wy);
      const M far = Isa::Or(Isa::And(Isa::Less(ax8, awx), Isa::Less(ay8, awx)),
                            Isa::And(Isa::Less(ax8, awy), Isa::Less(ay8, awy)));
      tx = Isa::Blend(far, tx, zero);
      ty = Isa::Blend(far, ty, zero);
    }
    const V z2 = Isa::Add(Isa::Mul(tx, tx), Isa::Mul(ty, ty));
    const M rebase = Isa::Less(w2, Isa::Mul(ratio2, z2));
    vzx = Isa::Blend(rebase, nzx, wx);
    vzy = Isa::Blend(rebase, nzy, wy);
    vX = Isa::Blend(rebase, Wx, rebaseX0);
    vY = Isa::Blend(rebase, Wy, rebaseY0);
    vidx = Isa::BlendI(rebase, vidx, rebaseStart);
    vend = Isa::BlendI(rebase, vend, rebaseEnd);
    if (escaped == 0 && step != limit && step != check) continue;
    if (step == check) {
      check += kDeepStopCheckSteps;
      if (stop != nullptr && stop->load(std::memory_order_relaxed) != 0) return;
    }

    Isa::Store(zx, vzx);
    Isa::Store(zy, vzy);
    Isa::Store(X, vX);
    Isa::Store(Y, vY);
    Isa::StoreI(idx, vidx);
    Isa::StoreI(end, vend);
    if constexpr (kValues) {
      Isa::Store(lasts, w2);
      Isa::Store(previous, before);
    }
    for (int l = 0; l < N; ++l) {
      const bool esc = (escaped >> l) & 1;
      if (point[l] < 0) {
        if (esc) load(l, kNever);  // keep the idle lane idle
        continue;
      }
      const long long i = step - start[l];
      if (esc) {
        out[point[l]] = static_cast<int>(static_cast<double>(i) * scale);
        if constexpr (kValues) values[point[l]] = {lasts[l], previous[l]};
      } else if (i == last) {
        out[point[l]] = never;
      } else {
        continue;
      }
      --active;
      load(l, step + 1);
    }
    limit = limitStep();
    vzx = Isa::Load(zx);
    vzy = Isa::Load(zy);
    vX = Isa::Load(X);
    vY = Isa::Load(Y);
    vcx = Isa::Load(cx);
    vcy = Isa::Load(cy);
    vidx = Isa::LoadI(idx);
    vend = Isa::LoadI(end);
  }
}

// The kernel for the fractal's own parameters and colours.
// With values, the escaping pixels' test values too.
template <class Isa, class Step>
void RunForParams(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                  const double* dcy, int n, int* out, DeepEscapeValue* values = nullptr) {
  if (values != nullptr) {
    RunOffsetKernel<Isa, Step, true>(orbit, Step::template MakeParams<Isa>(f), dcx, dcy, n,
                                     f.iterations, f.bailout, f.colourScale, f.colourCount - 1,
                                     out, f.iterationStop, values);
    return;
  }
  RunOffsetKernel<Isa, Step>(orbit, Step::template MakeParams<Isa>(f), dcx, dcy, n,
                             f.iterations, f.bailout, f.colourScale, f.colourCount - 1, out,
                             f.iterationStop);
}

}  // namespace deep_kernel
