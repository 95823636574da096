// Iterations per processor-second of every shipped fractal whose formula runs in vector
// lanes: the scalar formula point by point against the lane loop of the instruction set the
// processor has, one thread, over the fractal's own view at 320 x 200 points. Prints a line a
// fractal and the geometric mean of the speed-ups per family of rows. Figures only.
//
//   lanes_bench [SECONDS_PER_MEASURE]   (default 0.3)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/escape_records.h"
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

}  // namespace

int main(int argc, char** argv) {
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
      for (int k = 0; k < n; k += 64)
        lanes.index(f, xs.data() + k, ys.data() + k, std::min(64, n - k), out.data() + k);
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
  return 0;
}
