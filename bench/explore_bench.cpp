// The Explore Mode view and the engine's raw throughput on the two benchmark views, and an
// Explore frame of every shipped fractal (BM_ShippedExplore/<file>: 320 x 256 cells, two
// threads; --benchmark_filter=ShippedExplore/Bulb picks some).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "output/fractal_file.h"

namespace {
struct View {
  double cx, cy, height;
  int iterations;
};
constexpr View kDefault{-0.7, 0.0, 3.0, 256};
constexpr View kDeep{-0.743643887037151, 0.13182590420533, 0.00015, 4096};

// Sets formula 1 with bailout 100 over a view whose width is the height times the aspect; for
// kDefault at 1920 x 1080 the width is 3 × 1.778 ≈ 5.33, so x runs from about -3.37 to 1.97 and y
// from -1.5 to 1.5.
void Frame(Fractal& f, const View& v, double aspect) {
  const double w = v.height * aspect;
  f.SetFractal(1, v.iterations, 100.0, 0.0, 0, v.cx - w / 2, v.cx + w / 2, v.cy - v.height / 2,
               v.cy + v.height / 2, 1.0, 2.0, 0.0, 0.0, 1, 0.14, 1.0, 2);
}

// The arguments are columns, rows and threads; the console's cells are allocated before SetGrid
// lays the 1024 x 768 view over them.
void BM_ExploreView(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  qConsole_AllocateCells(columns, rows, 0, 15, 0);
  Fractal f;
  f.renderThreads = static_cast<int>(state.range(2));
  f.renderWidth = 1024;
  f.renderHeight = 768;
  Frame(f, kDeep, 1024.0 / 768.0);
  f.SetGrid(columns, rows, 0, 0);
  for (auto _ : state) f.RenderExploreView();
  state.counters["cells"] = columns * rows;
}
BENCHMARK(BM_ExploreView)->Args({80, 50, 2})->Args({320, 256, 2})->Args({320, 256, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Picture(benchmark::State& state) {
  // Argument 0 picks the view (0 for kDefault, anything else for kDeep); argument 1 is the thread
  // count.
  const View& v = state.range(0) == 0 ? kDefault : kDeep;
  Fractal f;
  f.renderWidth = 1920;
  f.renderHeight = 1080;
  f.AllocateIterationBuffer();
  f.renderThreads = static_cast<int>(state.range(1));
  f.SetMode(kRenderMode);
  Frame(f, v, 1920.0 / 1080.0);
  long long iterationsDone = 0;
  for (auto _ : state) RenderPicture(f, 0);
  // Count the iterations actually performed, from the indices (escape iteration per pixel).
  for (int idx : f.iterationBuffer) iterationsDone += idx == 255 ? v.iterations : (idx * v.iterations) / 256 + 1;
  // kIsRate divides by the elapsed time, giving iterations per second.
  state.counters["iterations/s"] = benchmark::Counter(
      static_cast<double>(iterationsDone) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(state.range(0) == 0 ? "default view, 256 iterations" : "deep view, 4096 iterations");
}
BENCHMARK(BM_Picture)->Args({0, 2})->Args({1, 2})->Args({1, 1})->Unit(benchmark::kMillisecond)
    ->UseRealTime();
void ShippedExplore(benchmark::State& state, const std::string& path) {
  constexpr int kColumns = 320, kRows = 256;
  qConsole_AllocateCells(kColumns, kRows, 0, 15, 0);
  Fractal f;
  // A file that does not load is reported as an error for that benchmark alone; the others still
  // run.
  if (!LoadFractalFileHeadless(f, path)) {
    state.SkipWithError("the fractal file does not load");
    return;
  }
  f.renderThreads = 2;
  f.renderWidth = 1024;
  f.renderHeight = 768;
  f.SetGrid(kColumns, kRows, 0, 0);
  for (auto _ : state) f.RenderExploreView();
}

// Runs during static initialisation, so every file is registered before BENCHMARK_MAIN's main
// parses the filter. The error_code keeps a missing folder from throwing (it then registers
// nothing), and sorting fixes the order that directory_iterator leaves unspecified.
const bool shippedRegistered = [] {
  const std::string folder = std::string(MIRABO_PROGRAM_FOLDER) + "Fractal_Types";
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".ini") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    benchmark::RegisterBenchmark(("BM_ShippedExplore/" + file.stem().string()).c_str(),
                                 ShippedExplore, file.string())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();
}  // namespace

BENCHMARK_MAIN();
