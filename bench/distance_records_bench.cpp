// What the distance estimate costs the formula rows: processor time of the escape records of a
// 480 x 270 picture (continuous values, the colouring's smooth method) without and with the
// distance and slope (shading or light on), on the calling thread, for a few formulas at the
// views they are shipped with. Without, the rows run in vector lanes where the processor has
// them; with, over dual numbers, also in vector lanes where the processor has them; and the formula's own scalar loop (counts
// only) over the same pixels. Formula 1's own loops for comparison.
//   distance_records_bench [REPEATS]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/escape_records.h"
#include "engine/fractal.h"

namespace {
struct Case {
  const char* name;
  int formula;
  double m[4];
  int seed;
  double x1, y1, x2, y2;
  double bailout;
  int iterations;
};

const Case kCases[] = {
    {"1   z^2 + c (own loop)", 1, {1, 2, 0, 0}, 0, -2.2, -1.5, 0.8, 1.5, 100.0, 500},
    {"116 power Julia", 116, {0.785, 2.457, 0.3397, 0}, 0, -1.3775, -1.1019, 1.4275, 1.0019, 4.0,
     128},
    {"115 abs folds", 115, {1.0009, 1.3514, 2.3066, 0}, 0, -2.1637, -1.5713, 2.1263, 1.6462, 4.0,
     200},
    {"101 random abs powers", 101, {0.1343, 0.4356, 0.493, 0}, 7, -2.1708, -1.1812, 0.9458,
     1.1562, 4.0, 200},
    {"17  (q / sin z)^M3", 17, {1, 0, 2, 0}, 0, -2.4, -1.8, 2.4, 1.8, 100.0, 64},
    {"10  rational quotient", 10, {-0.2187, -0.5707, 1.8725, 1.0678}, 0, -5.6109, -3.0059,
     2.7422, 3.259, 100.0, 200},
};

constexpr int kWidth = 480, kHeight = 270;

// Processor seconds of one picture's records; steps counts the formula's steps taken.
double Seconds(Fractal& f, int wants, long long& steps) {
  std::vector<EscapeRecord> row(kWidth);
  const std::atomic<int> never{0};
  const CountingColours counting(f);
  steps = 0;
  const std::clock_t start = std::clock();
  for (int r = 0; r < kHeight; ++r) {
    EvaluateRecordRow(f, 0, r, 0, 1, kWidth, row.data(), wants, never);
    for (const EscapeRecord& e : row) steps += e.Inside() ? f.iterations : e.count + 1;
  }
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}
// Processor seconds of the formula's own scalar loop over the same pixels (counts only).
double ScalarSeconds(Fractal& f) {
  const CountingColours counting(f);
  long long sum = 0;
  const std::clock_t start = std::clock();
  for (int r = 0; r < kHeight; ++r) {
    for (int k = 0; k < kWidth; ++k) {
      double x, y;
      f.CellToPlane(k, r, x, y);
      sum += f.formula(f, x, y);
    }
  }
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  if (sum == -1) std::printf("-");  // keeps the loop
  return seconds;
}
}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("%-24s %11s %11s %11s %8s %8s %13s\n", "formula", "without ms", "scalar ms",
              "with ms", "/without", "/scalar", "with ns/step");
  for (const Case& c : kCases) {
    Fractal f;
    f.renderWidth = kWidth;
    f.renderHeight = kHeight;
    f.AllocateIterationBuffer();
    f.SetMode(kRenderMode);
    f.SetFractal(c.formula, c.iterations, c.bailout, 0.0, c.seed, c.x1, c.x2, c.y1, c.y2, c.m[0],
                 c.m[1], c.m[2], c.m[3], 1, 0.14, 1.0, 2);
    double without = 1e30, with = 1e30, scalar = 1e30;
    long long steps = 0;
    for (int k = 0; k < repeats; ++k) {
      without = std::min(without, Seconds(f, kRecordValue, steps));
      with = std::min(with, Seconds(f, kRecordValue | kRecordDistance, steps));
      scalar = std::min(scalar, ScalarSeconds(f));
    }
    std::printf("%-24s %11.1f %11.1f %11.1f %8.2f %8.2f %13.1f\n", c.name, without * 1e3,
                scalar * 1e3, with * 1e3, with / without, with / scalar,
                with * 1e9 / static_cast<double>(steps));
  }
  return 0;
}
