// Formula 7 (a second point coupled to the first) with and without skipping iterations by
// composed steps of its pair of points, on 2 threads: seconds, processor seconds, iterations
// of the picture and iterations skipped, and the share of pixels both pictures agree on.
// Usage: deep_coupled_bench [FIXTURE [HEIGHT WIDTH ROWS ITERATIONS] ...]
// Without arguments: the place of the stored pictures of the shipped q (0.0477, -0.2898)
// at 1e-60, 640 x 360, 4333 iterations, and at 1e-600, 320 x 180, 21538 iterations, read from
// tests/engine/fixtures/deep_formulas/f7_3_1e-600.txt (run from the source folder).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "deep/coupled.h"
#include "deep/formula.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "deep/reference_orbit.h"

#include "deep_bench.h"

namespace {
// The key=value lines of a stored picture.
std::map<std::string, std::string> ReadPlace(const std::string& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

struct Result {
  TimedPicture t;
  long long skipped = 0;
  std::vector<int> picture;
};

Result Figure(std::map<std::string, std::string>& place, const char* height, int width, int rows,
              int iterations, bool skipping) {
  Fractal f;
  DeepRenderPicture(f, 7, width, rows, skipping);
  f.SetIterations(iterations);
  f.SetBailout(std::atof(place["bailout"].c_str()));
  std::sscanf(place["modifiers"].c_str(), "%lf %lf %lf %lf", &f.modifier1, &f.modifier2,
              &f.modifier3, &f.modifier4);
  const BigFloat h = Big(height, 64);
  BigFloat w(64);
  mpfr_mul_d(w.get(), h.get(), static_cast<double>(width) / rows, MPFR_RNDN);
  const long bits = static_cast<long>(place["centre_re"].size() * 3.33) + 64;
  f.SetPlaneView(PlaneView::FromCentre(Big(place["centre_re"].c_str(), bits),
                                       Big(place["centre_im"].c_str(), bits), w, h));
  Result r;
  r.t = TimeRender(f);
  r.picture = f.iterationBuffer;
  const auto orbit = f.referenceCache.Kept();
  r.skipped = orbit ? deep_coupled::Skipped(*orbit) : 0;
  std::printf("formula 7  %s high  %d x %d  %6d iterations  %7.3f s, processor %7.3f s  "
              "%.3g iterations, %.3g skipped (%.1f %%), escapes up to %d  deep path: %s  "
              "skipping: %s\n",
              height, width, rows, iterations, r.t.seconds, r.t.processor,
              static_cast<double>(r.t.done), static_cast<double>(r.skipped),
              r.t.done > 0 ? 100.0 * r.skipped / r.t.done : 0.0, r.t.most,
              DeepPathApplies(f) ? "yes" : "no", skipping ? "on" : "off");
  std::fflush(stdout);
  return r;
}

void Compare(std::map<std::string, std::string>& place, const char* height, int width, int rows,
             int iterations) {
  const Result on = Figure(place, height, width, rows, iterations, true);
  const Result off = Figure(place, height, width, rows, iterations, false);
  size_t same = 0;
  for (size_t k = 0; k < on.picture.size(); ++k) same += on.picture[k] == off.picture[k];
  std::printf("  skipping on against off: %.3f %% of pixels the same, processor %.2f x less\n",
              on.picture.empty() ? 0.0 : 100.0 * same / on.picture.size(),
              on.t.processor > 0 ? off.t.processor / on.t.processor : 0.0);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    auto place = ReadPlace(argv[1]);
    if (place.empty()) {
      std::fprintf(stderr, "deep_coupled_bench: cannot read %s\n", argv[1]);
      return 1;
    }
    for (int k = 2; k + 3 < argc; k += 4)
      Compare(place, argv[k], std::atoi(argv[k + 1]), std::atoi(argv[k + 2]),
              std::atoi(argv[k + 3]));
    return 0;
  }
  auto place = ReadPlace("tests/engine/fixtures/deep_formulas/f7_3_1e-600.txt");
  if (place.empty()) {
    std::fprintf(stderr, "deep_coupled_bench: run from the source folder\n");
    return 1;
  }
  Compare(place, "1e-60", 640, 360, 4333);
  Compare(place, "1e-600", 320, 180, 21538);
  return 0;
}
