// The cost of the overlay injection: a 1920 x 1080 picture of formula 1 with 256 iterations
// on 2 threads, without an image on the scalar path and with an image for each calc method,
// through the row evaluator (interleaved orbits) and point by point. Compare iterations/s:
// the methods' pictures run different numbers of iterations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/fractal.h"
#include "output/overlay_files.h"
#include "engine/picture_render.h"

namespace {
// Formula 1 under another address: the picture takes the scalar path, like one with an image.
int ScalarFormula1(const Fractal& f, double x, double y) { return FormulaByNumber(1)(f, x, y); }

void BM_Overlay(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const bool perPoint = state.range(1) != 0;
  Fractal f;
  f.renderWidth = 1920;
  f.renderHeight = 1080;
  f.AllocateIterationBuffer();
  f.renderThreads = 2;
  f.SetMode(kRenderMode);
  f.SetFractal(1, 256, 100.0, 0.0, 0, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 0, 0.14, 1.0, 2);
  if (method < 0) {
    f.formula = ScalarFormula1;
    state.SetLabel("no image, scalar");
  } else {
    // OVERLAY_BENCH_IMAGE names another image of Overlay_Images/.
    const char* other = std::getenv("OVERLAY_BENCH_IMAGE");
    const std::string image = other ? other : "Rings.png";
    if (!LoadOverlayImage(f, std::string(MIRABO_PROGRAM_FOLDER) + "Overlay_Images/" + image)) {
      state.SkipWithError("no such image in Overlay_Images/ of the program folder");
      return;
    }
    f.record.hasImage = 1;
    f.record.imageCalcMethod = method;
    // Per point: the formula called for each pixel, as with supersampling; otherwise the
    // row evaluator's interleaved orbits.
    if (perPoint) f.formula = ScalarFormula1;
    state.SetLabel(std::string(kOverlayMethodNames[method]) + (perPoint ? ", per point" : ""));
  }
  long long iterations = 0;
  for (auto _ : state) RenderPicture(f, 0);
  for (int idx : f.iterationBuffer) iterations += idx == 255 ? 256 : idx + 1;
  state.counters["iterations/s"] = benchmark::Counter(
      static_cast<double>(iterations) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["iterations"] = static_cast<double>(iterations);
}
// Processor time of all threads: the figures hold on a machine busy with other work.
BENCHMARK(BM_Overlay)
    ->ArgsProduct({benchmark::CreateDenseRange(-1, 5, 1), {0}})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
}  // namespace

BENCHMARK_MAIN();
