// Formula 1 over many points at once: X = M1·x² + cx − M1·y², Y = M2·x·y + cy from
// z0 = (M3, M4), escaping when X² + Y² is not below the bailout (a NaN escapes).
//
// Every lane performs exactly the scalar formula's operations in the same order:
//   X = ((M1 * x) * x + cx) - (M1 * y) * y
//   Y = (M2 * x) * y + cy
//   v = X * X + Y * Y
// and since nothing is fused, each index equals the scalar formula's bit for bit. Lanes
// whose point has finished are refilled with the next point, so a vector never waits for
// its slowest lane; a lane without a point left runs a dummy that never finishes.
#include "engine/formula1_batch.h"

#include <immintrin.h>

#include <climits>

namespace {
struct Point {
  double x, y, cx, cy;
};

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
  typename Isa::V vx = Isa::Load(x), vy = Isa::Load(y), vcx = Isa::Load(cx), vcy = Isa::Load(cy);

  for (long long step = 0; active > 0; ++step) {
    const typename Isa::V nx = Isa::Sub(Isa::Add(Isa::Mul(Isa::Mul(m1, vx), vx), vcx),
                                        Isa::Mul(Isa::Mul(m1, vy), vy));
    const typename Isa::V ny = Isa::Add(Isa::Mul(Isa::Mul(m2, vx), vy), vcy);
    const typename Isa::V v = Isa::Add(Isa::Mul(nx, nx), Isa::Mul(ny, ny));
    const int escaped = Isa::NotBelow(v, bail);
    if (escaped == 0 && step != limit) {
      vx = nx;
      vy = ny;
      continue;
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
  }
}

#define MIRABO_AVX512 __attribute__((target("avx512f")))
#define MIRABO_AVX2 __attribute__((target("avx2")))

struct Avx512 {
  static constexpr int kLanes = 8;
  using V = __m512d;
  MIRABO_AVX512 static V Set(double a) { return _mm512_set1_pd(a); }
  MIRABO_AVX512 static V Load(const double* p) { return _mm512_load_pd(p); }
  MIRABO_AVX512 static void Store(double* p, V a) { _mm512_store_pd(p, a); }
  MIRABO_AVX512 static V Add(V a, V b) { return _mm512_add_pd(a, b); }
  MIRABO_AVX512 static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
  MIRABO_AVX512 static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
  // "Not below", unordered: a NaN counts as escaped, as in the scalar test.
  MIRABO_AVX512 static int NotBelow(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
};

struct Avx2 {
  static constexpr int kLanes = 4;
  using V = __m256d;
  MIRABO_AVX2 static V Set(double a) { return _mm256_set1_pd(a); }
  MIRABO_AVX2 static V Load(const double* p) { return _mm256_load_pd(p); }
  MIRABO_AVX2 static void Store(double* p, V a) { _mm256_store_pd(p, a); }
  MIRABO_AVX2 static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  MIRABO_AVX2 static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  MIRABO_AVX2 static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
  MIRABO_AVX2 static int NotBelow(V a, V b) {
    return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_NLT_UQ));
  }
};

MIRABO_AVX512 void Kernel512(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  RunKernel<Avx512>(f, xs, ys, n, out);
}
MIRABO_AVX2 void Kernel256(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  RunKernel<Avx2>(f, xs, ys, n, out);
}

using Kernel = void (*)(const Fractal&, const double*, const double*, int, int*);

Kernel ChooseKernel() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return Kernel512;
  if (__builtin_cpu_supports("avx2")) return Kernel256;
  return nullptr;
}

const Kernel chosenKernel = ChooseKernel();
}  // namespace

bool Formula1BatchAvailable() { return chosenKernel != nullptr; }

void Formula1Batch(const Fractal& f, const double* xs, const double* ys, int n, int* out) {
  if (chosenKernel && f.iterations >= 1) {
    chosenKernel(f, xs, ys, n, out);
    return;
  }
  for (int j = 0; j < n; ++j) out[j] = f.formula(f, xs[j], ys[j]);
}
