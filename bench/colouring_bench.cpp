// Colouring from escape records: recolouring a 1920 x 1080 picture (every setting change and
// every cycling step does it), and what keeping the records adds to computing a picture
// (the continuous value, the distance estimate) against the plain colour indices. Two
// threads, as the machine the figures are for.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/fractal.h"
#include "engine/picture_colours.h"
#include "engine/picture_render.h"

namespace {
// Formula 1 at the edge of the main cardioid's seahorse valley: every kind of pixel.
void Setup(Fractal& f, int w, int h, int iterations) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.AllocateIterationBuffer();
  f.renderThreads = 2;
  f.SetMode(kRenderMode);
  f.SetFractal(1, iterations, 100.0, 0.0, 0, -0.7530, -0.7370, 0.0960, 0.1050, 1.0, 2.0, 0.0,
               0.0, 0, 0.14, 1.0, 2);
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), 0};
}

Fractal* Picture(ColouringMethod method) {
  static Fractal* f = [] {
    auto* p = new Fractal;
    Setup(*p, 1920, 1080, 500);
    p->colouring.method = ColouringMethod::kSmooth;
    p->colouring.distance = 1.0;
    p->colouring.light = true;
    RenderPicture(*p, 0);
    return p;
  }();
  f->colouring.method = method;
  return f;
}

void Recolour(benchmark::State& state, ColouringMethod method, bool shading) {
  Fractal& f = *Picture(method);
  f.colouring.distance = shading ? 1.0 : 0.0;
  f.colouring.light = shading;
  std::vector<uint8_t> rgba(4 * static_cast<size_t>(f.renderWidth) * f.renderHeight);
  for (auto _ : state) {
    ColourRecordPicture(f, rgba.data(), 4 * static_cast<size_t>(f.renderWidth));
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(f.renderWidth) * f.renderHeight * state.iterations() / 1e6,
      benchmark::Counter::kIsRate);
}

void BM_RecolourSmooth1920x1080(benchmark::State& s) { Recolour(s, ColouringMethod::kSmooth, false); }
void BM_RecolourBands1920x1080(benchmark::State& s) { Recolour(s, ColouringMethod::kBands, false); }
void BM_RecolourHistogram1920x1080(benchmark::State& s) { Recolour(s, ColouringMethod::kHistogram, false); }
void BM_RecolourSmoothShadedLit1920x1080(benchmark::State& s) { Recolour(s, ColouringMethod::kSmooth, true); }
BENCHMARK(BM_RecolourSmooth1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecolourBands1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecolourHistogram1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecolourSmoothShadedLit1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// Computing a 960 x 540 picture of 2,000 iterations: plain indices, with the records of
// bands (counts only), smooth (the continuous value) and smooth with distance shading.
void Compute(benchmark::State& state, bool plain, ColouringMethod method, bool distance) {
  Fractal f;
  Setup(f, 960, 540, 2000);
  if (!plain) {
    f.colouring.method = method;
    f.colouring.distance = distance ? 1.0 : 0.0;
  }
  for (auto _ : state) RenderPicture(f, 0);
  state.counters["Mpixel/s"] = benchmark::Counter(
      960.0 * 540.0 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
void BM_ComputePlain(benchmark::State& s) { Compute(s, true, ColouringMethod::kIndex, false); }
void BM_ComputeBands(benchmark::State& s) { Compute(s, false, ColouringMethod::kBands, false); }
void BM_ComputeSmooth(benchmark::State& s) { Compute(s, false, ColouringMethod::kSmooth, false); }
void BM_ComputeSmoothDistance(benchmark::State& s) { Compute(s, false, ColouringMethod::kSmooth, true); }
BENCHMARK(BM_ComputePlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComputeBands)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComputeSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComputeSmoothDistance)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
