// What the deep-zoom benchmarks share: their clocks, decimal views and the Explore Mode grid
// computed the way the program's two threads share it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "numbers/big_float.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "deep/plane_view.h"

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The processor time of the whole process so far (all threads): on a machine shared with
// other work, the figure that wall time hides.
inline double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// With DEEP_BENCH_DUMP=folder, a picture's indices are written to folder/name (raw ints), so
// that pictures before and after a change can be compared with cmp.
inline void DumpPicture(const std::string& name, const std::vector<int>& indices) {
  const char* folder = std::getenv("DEEP_BENCH_DUMP");
  if (folder == nullptr) return;
  const std::string path = std::string(folder) + "/" + name;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(indices.data(), sizeof(int), indices.size(), out);
    std::fclose(out);
  }
}

// A decimal text at this precision.
inline BigFloat Big(const char* text, long bits) {
  BigFloat v(bits);
  BigFloat::Parse(text, bits, v);
  return v;
}

// Formula 1 (the quadratic set) at this centre, read at `bits`, and height, with the aspect
// ratio of the engine's picture; colour index = escape iteration, so the indices count the
// iterations done.
inline void ShowFormula1(Fractal& f, const char* re, const char* im, long bits, const char* height,
                         int iterations) {
  f.SetIterations(iterations);
  f.SetBailout(4);
  f.modifier1 = 1;
  f.modifier2 = 2;
  f.modifier3 = f.modifier4 = 0;
  const BigFloat h = Big(height, 64);
  BigFloat w(64);
  mpfr_mul_d(w.get(), h.get(), static_cast<double>(f.renderWidth) / f.renderHeight, MPFR_RNDN);
  f.SetPlaneView(PlaneView::FromCentre(Big(re, bits), Big(im, bits), w, h));
  f.colourCount = iterations;
  f.colourCountReal = iterations;
  f.colourScale = 1.0;
}

// The Explore Mode grid computed on two threads (rows taken in turn), nothing drawn.
inline void ComputeGrid(const Fractal& f, std::vector<int>& cells) {
  cells.resize(static_cast<size_t>(f.gridCols) * f.gridRows);
  auto work = [&](int first) {
    for (int r = first; r < f.gridRows; r += 2)
      EvaluateDeepRow(f, r, 0, 1, f.gridCols, cells.data() + static_cast<size_t>(r) * f.gridCols);
  };
  std::thread other(work, 1);
  work(0);
  other.join();
}

// The deep options of every benchmark picture (a --wide flag sets forceWideOffsets).
inline DeepOptions benchDeepOptions;

// A deep Render Mode picture of the formula, width x rows on the benchmarks' two threads,
// skipping iterations or not; the view, iteration count and parameters are the caller's.
inline void DeepRenderPicture(Fractal& f, int formula, int width, int rows, bool skipping) {
  f.deepOptions = benchDeepOptions;
  f.formula = FormulaByNumber(formula);
  f.deepZoom = 1;
  f.deepBla = skipping ? 1 : 0;
  f.renderWidth = width;
  f.renderHeight = rows;
  f.renderThreads = 2;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
}

// A Render Mode picture of the engine's view, timed, with colour index = escape iteration:
// wall and processor seconds, the iterations done, the largest escape count and how many
// pixels never escaped.
struct TimedPicture {
  double seconds = 0, processor = 0;
  long long done = 0;
  int most = 0, never = 0;
};

inline TimedPicture TimeRender(Fractal& f) {
  const int iterations = f.iterations;
  f.colourCount = iterations;
  f.colourCountReal = iterations;
  f.colourScale = 1.0;
  TimedPicture t;
  const double c0 = ProcessorSeconds();
  const auto t0 = Clock::now();
  RenderPicture(f, 0);
  t.seconds = Seconds(t0, Clock::now());
  t.processor = ProcessorSeconds() - c0;
  for (int v : f.iterationBuffer) {
    t.done += v + 1;
    if (v >= iterations - 1) ++t.never;
    else if (v > t.most) t.most = v;
  }
  return t;
}
