// Iterations per processor-second of every shipped fractal whose formula runs in vector
// lanes: the scalar formula point by point against the lane loop of the instruction set the
// processor has, one thread, over the fractal's own view at 320 x 200 points. Prints a line a
// fractal and the geometric mean of the speed-ups per family of rows. The points go to the
// lane loops in chunks of 256, as the renderer's rows give them.
//
// Then formula 1 on a view of 4,096 iterations, two threads, wall time: its vector loops
// (the renderer's) against a plain scalar loop written the textbook way, side by side (the
// best of five runs each, the two alternating). Figures only.
//
//   lanes_bench [SECONDS_PER_MEASURE]   (default 0.3)
//   lanes_bench --formula1               (formula 1 alone)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/escape_records.h"
#include "engine/formula1_batch.h"
#include "engine/fractal.h"
#include "engine/row_lanes.h"
#include "output/fractal_file.h"

namespace {

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Iterations a processor-second of `run` (which returns the iterations it performed).
template <class Run>
double Rate(Run run, double seconds) {
  long long iterations = 0;
  const double t0 = ProcessorSeconds();
  double t = t0;
  do {
    iterations += run();
    t = ProcessorSeconds();
  } while (t - t0 < seconds);
  return static_cast<double>(iterations) / (t - t0);
}

// The family of a row, by what its step spends its time on.
const char* Family(int formula) {
  switch (formula) {
    case 5: case 6: case 109: case 110: case 113: case 122:
      return "real functions";
    case 17: case 18: case 19: case 22: case 24: case 25: case 116: case 125: case 126:
    case 127: case 137:
      return "complex functions";
    default:
      return "arithmetic";
  }
}

// z = z^2 + c from 0 as one writes it without vector instructions (in formula 1's order of
// operations, so that both give the same counts): the step at which |z|^2 reaches b, or n
// for a point that never does.
int PlainCount(double cx, double cy, int n, double b) {
  double x = 0.0, y = 0.0, xx = 0.0, yy = 0.0;
  for (int i = 0; i < n; ++i) {
    const double X = xx + cx - yy;
    const double Y = 2.0 * x * y + cy;
    xx = X * X;
    yy = Y * Y;
    if (!(xx + yy < b)) return i;
    x = X;
    y = Y;
  }
  return n;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Formula 1 at 640 x 360 points of a view of 4,096 iterations near the seahorse valley, two
// threads each taking every other row: the vector loops against PlainCount.
void Formula1AgainstPlainLoop() {
  constexpr int kWidth = 640, kHeight = 360, kIterations = 4096, kThreads = 2, kChunk = 256;
  const double cx = -0.743643887037151, cy = 0.13182590420533, height = 0.00015;
  const double width = height * kWidth / kHeight;
  Fractal f;  // made here, on the main thread
  f.SetFractal(1, kIterations, 100.0, 0.0, 0, cx - width / 2, cx + width / 2, cy - height / 2,
               cy + height / 2, 1.0, 2.0, 0.0, 0.0, 1, 0.14, 1.0, 2);
  f.renderWidth = kWidth;
  f.renderHeight = kHeight;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
  f.deepZoom = 0;
  const CountingColours counting(f);  // the vector loops give escape counts, as PlainCount
  std::vector<double> xs, ys;
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; ++c) {
      double x, y;
      f.CellToPlane(c, r, x, y);
      xs.push_back(x);
      ys.push_back(y);
    }
  std::vector<int> plain(xs.size()), vector(xs.size());
  struct Times {
    double wall, processor;
  };
  auto inThreads = [&](auto row) {
    const double t0 = WallSeconds(), p0 = ProcessorSeconds();
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([&, t] {
        for (int r = t; r < kHeight; r += kThreads) row(r * kWidth);
      });
    for (auto& w : workers) w.join();
    return Times{WallSeconds() - t0, ProcessorSeconds() - p0};
  };
  auto plainRuns = [&] {
    return inThreads([&](int first) {
      for (int k = first; k < first + kWidth; ++k)
        plain[static_cast<size_t>(k)] = PlainCount(xs[k], ys[k], kIterations, f.bailout);
    });
  };
  auto vectorRuns = [&] {
    return inThreads([&](int first) {
      for (int k = first; k < first + kWidth; k += kChunk)
        Formula1Batch(f, xs.data() + k, ys.data() + k, std::min(kChunk, first + kWidth - k),
                      vector.data() + k);
    });
  };
  double bestPlain = 1e300, bestVector = 1e300, cpuPlain = 1e300, cpuVector = 1e300;
  for (int run = 0; run < 5; ++run) {
    const Times p = plainRuns(), v = vectorRuns();
    bestPlain = std::min(bestPlain, p.wall);
    bestVector = std::min(bestVector, v.wall);
    cpuPlain = std::min(cpuPlain, p.processor);
    cpuVector = std::min(cpuVector, v.processor);
  }
  long long steps = 0;
  int agree = 0;
  for (size_t k = 0; k < plain.size(); ++k) {
    steps += std::min(plain[k] + 1, kIterations);
    agree += plain[k] == vector[k];
  }
  std::printf("\nformula 1, %d x %d points, %d iterations, %d threads, best of 5 (wall):\n",
              kWidth, kHeight, kIterations, kThreads);
  std::printf("  plain scalar loop %8.1f ms %10.4g it/s\n", bestPlain * 1e3, steps / bestPlain);
  std::printf("  vector loops      %8.1f ms %10.4g it/s   %.2fx   (%d of %zu counts agree)\n",
              bestVector * 1e3, steps / bestVector, bestPlain / bestVector, agree, plain.size());
  std::printf("  processor time: plain %.1f ms, vector %.1f ms, %.2fx\n", cpuPlain * 1e3,
              cpuVector * 1e3, cpuPlain / cpuVector);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--formula1") {
    Formula1AgainstPlainLoop();
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
  const std::string folder = std::string(MIRABO_PROGRAM_FOLDER) + "Fractal_Types";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".ini") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  std::map<std::string, std::pair<double, int>> logSums;  // family: sum of ln(speed-up), count
  std::printf("%-32s %7s %14s %14s %8s\n", "fractal", "formula", "scalar it/s", "lanes it/s",
              "speed-up");
  for (const std::string& path : files) {
    Fractal f;
    if (!LoadFractalFileHeadless(f, path)) continue;
    f.renderWidth = 320;
    f.renderHeight = 200;
    f.AllocateIterationBuffer();
    f.SetMode(kRenderMode);
    f.deepZoom = 0;
    const LaneRowFns lanes = LaneRowsFor(f);
    if (lanes.index == nullptr) continue;
    int number = 0;
    for (int n : FormulaNumbers())
      if (FormulaByNumber(n) == f.formula) number = n;
    std::vector<double> xs, ys;
    for (int r = 0; r < f.renderHeight; ++r)
      for (int c = 0; c < f.renderWidth; ++c) {
        double x, y;
        f.CellToPlane(c, r, x, y);
        xs.push_back(x);
        ys.push_back(y);
      }
    const int n = static_cast<int>(xs.size());
    const CountingColours counting(f);  // indices are escape counts: the iterations done
    std::vector<int> out(static_cast<size_t>(n));
    auto total = [&] {
      long long sum = 0;
      for (int v : out) sum += std::min(v + 1, f.iterations);
      return sum;
    };
    const double scalar = Rate([&] {
      for (int k = 0; k < n; ++k) out[static_cast<size_t>(k)] = f.formula(f, xs[k], ys[k]);
      return total();
    }, seconds);
    const double vector = Rate([&] {
      for (int k = 0; k < n; k += 256)
        lanes.index(f, xs.data() + k, ys.data() + k, std::min(256, n - k), out.data() + k);
      return total();
    }, seconds);
    const std::string name = std::filesystem::path(path).stem().string();
    std::printf("%-32s %7d %14.4g %14.4g %7.2fx\n", name.c_str(), number, scalar, vector,
                vector / scalar);
    auto& s = logSums[Family(number)];
    s.first += std::log(vector / scalar);
    s.second += 1;
  }
  std::printf("\ngeometric mean speed-up per family of rows:\n");
  for (const auto& [family, s] : logSums)
    std::printf("  %-20s %6.2fx over %d fractals\n", family.c_str(), std::exp(s.first / s.second),
                s.second);
  Formula1AgainstPlainLoop();
  return 0;
}
