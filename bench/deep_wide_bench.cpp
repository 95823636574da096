// Formula 1 below double's range (offsets with a wide exponent): a Render Mode picture of
// 1920 x 1080 at 1e-1000 on a spiral point with the iteration count just above its largest
// escape count, an Explore Mode 80 x 50 frame there with the reference kept, and the cost of a
// reference orbit at 1e-1000 and 1e-4000 (its precision and seconds). 2 threads.
// The Render Mode picture skips iterations (with --quick also without, for comparison).
// --peer-view prints the view bench/deep_peer.sh gives the peer.
//   deep_wide_bench [--quick]     --quick: 480 x 270 instead of 1920 x 1080
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "deep/bla.h"
#include "deep/formula.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "deep/reference_orbit.h"

#include "deep_bench.h"

namespace {
#include "deep_wide_bench_centre.inc"  // kCentreRe, kCentreIm: a spiral point to 1100 digits

// The view of the spiral point with this height and the picture's aspect ratio; colour index
// = escape iteration, so the indices count the iterations done.
void Show(Fractal& f, const char* height, int iterations) {
  f.formula = FormulaByNumber(1);
  f.deepZoom = 1;
  f.renderThreads = 2;
  const long bits = static_cast<long>(std::strlen(kCentreRe) * 3.33) + 64;
  ShowFormula1(f, kCentreRe, kCentreIm, bits, height, iterations);
}

void Picture(Fractal& f, int width, int height) {
  f.renderWidth = width;
  f.renderHeight = height;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
}

// The largest escape count of a 160 x 90 picture with a generous count.
int LargestEscape(const char* height, int generous) {
  Fractal f;
  Picture(f, 160, 90);
  Show(f, height, generous);
  RenderPicture(f, 0);
  int most = 0;
  for (int v : f.iterationBuffer)
    if (v < generous - 1) most = std::max(most, v);
  return most;
}

void ReferenceFigure(const char* height, int iterations) {
  Fractal f;
  Picture(f, 1920, 1080);
  Show(f, height, iterations);
  const DeepFormula* deep = DeepFormulaOf(f);
  const auto t0 = Clock::now();
  const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
  const double s = Seconds(t0, Clock::now());
  const int points = static_cast<int>(orbit->re.size());
  std::printf("Reference at %-7s %6ld bits  %6d points  %7.3f s  (%.1f us a point)\n", height,
              orbit->precision, points, s, s / std::max(1, points) * 1e6);
}

// Processor seconds of the whole process (both threads).
double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void RenderFigure(int width, int height, const char* h, int iterations, int skipping) {
  Fractal f;
  Picture(f, width, height);
  Show(f, h, iterations);
  f.deepBla = skipping;
  PrepareDeepReference(f);
  const double c0 = ProcessorSeconds();
  const auto t0 = Clock::now();
  RenderPicture(f, 0);
  const double s = Seconds(t0, Clock::now());
  const double cpu = ProcessorSeconds() - c0;
  const DeepFormula* deep = DeepFormulaOf(f);
  const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
  const auto table = WideBlaTableFor(DeepParamsOf(f), *deep, *orbit);
  const long long skipped = table ? table->skipped.load() : 0;
  long long done = 0;
  int distinct = 0;
  std::vector<int> seen(static_cast<size_t>(iterations), 0);
  for (int v : f.iterationBuffer) {
    done += v + 1;
    if (v >= 0 && v < iterations && !seen[static_cast<size_t>(v)]++) ++distinct;
  }
  std::printf("Render %dx%d at %s, %d iterations, skipping %s: %.2f s, %.2f processor s  "
              "(%.1f M iterations/s, %lld skipped = %.1f %%, %d distinct counts)\n",
              width, height, h, iterations, skipping ? "on" : "off", s, cpu, done / s / 1e6,
              skipped, 100.0 * static_cast<double>(skipped) / static_cast<double>(done), distinct);
  DumpPicture(std::string("spiral_") + h + "_" + std::to_string(width) + "x" +
                  std::to_string(height) + (skipping ? "" : "_stepping"),
              f.iterationBuffer);
}

void ExploreFigure(const char* h, int iterations, int frames) {
  qConsole_AllocateCells(80, 50, 0, 15, 0);
  Fractal f;
  f.renderWidth = 1920;
  f.renderHeight = 1080;
  f.SetMode(kExploreMode);
  f.SetGrid(80, 50, 0, 0);
  Show(f, h, iterations);
  std::vector<int> cells;
  ComputeGrid(f, cells);  // the reference orbit once
  double kept = 1e9, cpu = 0;
  for (int k = 0; k < frames; ++k) {
    const double c0 = ProcessorSeconds();
    const auto t0 = Clock::now();
    ComputeGrid(f, cells);
    kept = std::min(kept, Seconds(t0, Clock::now()));
    cpu += ProcessorSeconds() - c0;
  }
  DumpPicture(std::string("explore_") + h, cells);
  std::printf("Explore 80x50 at %s, %d iterations, reference kept: %.2f ms a frame (best of %d, "
              "%.2f processor ms a frame on average, %d reference builds)\n",
              h, iterations, kept * 1e3, frames, cpu / frames * 1e3, f.referenceCache.Builds());
}
}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int most = LargestEscape("1e-1000", 40000);
  const int iterations = most + most / 50 + 8;
  if (argc > 1 && std::string(argv[1]) == "--peer-view") {
    // The view bench/deep_peer.sh gives the peer: centre, height, iteration count.
    std::printf("%s %s 1e-1000 %d\n", kCentreRe, kCentreIm, iterations);
    return 0;
  }
  std::printf("== formula 1 below double's range, 2 threads ==\n");
  std::printf("1e-1000: largest escape count %d, iterations %d\n", most, iterations);
  ReferenceFigure("1e-1000", iterations);
  ReferenceFigure("1e-4000", 4 * iterations);
  ExploreFigure("1e-1000", iterations, 10);
  if (quick) {
    RenderFigure(480, 270, "1e-1000", iterations, 1);
    RenderFigure(480, 270, "1e-1000", iterations, 0);
  } else {
    RenderFigure(1920, 1080, "1e-1000", iterations, 1);
  }
  return 0;
}
