// A formula whose step changes with the iteration, deep: a Render Mode picture of 1920 x 1080
// on 2 threads at the place of one of the deep formula pictures of the tests, 1e-100 high
// unless told: seconds, processor seconds, the runs that start at later iterations which its
// pixels needed and how many pixel restarts used them, and the memory of those runs: the most
// kept at once and how many were dropped to stay within the budget; the iterations its
// pixels skipped by composed steps, and on the runs they restarted on; and whether the pixels'
// offsets were doubles or took a wide exponent (below double's range, about 1e-300 a pixel).
// With DEEP_BENCH_DUMP=folder the picture's indices are written there (deep_bench.h).
// Usage: deep_stepwise_bench [--run-budget=BYTES] [--iterations=N] [--no-bla] [--wide]
//                            FIXTURE [height [width height-in-pixels]]
//   BYTES    the bytes of runs the orbit keeps (default 256 MiB); a small one times how much
//            making dropped runs again costs
//   N        the iteration count instead of the fixture's
//   --no-bla every pixel takes every step
//   --wide   offsets with a wide exponent whatever the depth (what they cost where doubles
//            still work)
//   FIXTURE  a picture of tests/engine/fixtures/deep_formulas (formula, parameters, centre
//            and iteration count are taken from it)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "deep/formula.h"
#include "engine/deep_render.h"
#include "deep/stepwise.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "deep/reference_orbit.h"

#include "deep_bench.h"

int main(int argc, char** argv) {
  const std::string budgetFlag = "--run-budget=", countFlag = "--iterations=";
  int count = 0;
  bool bla = true, wide = false;
  for (; argc > 1 && std::string(argv[1]).rfind("--", 0) == 0; --argc, ++argv) {
    const std::string flag = argv[1];
    if (flag.rfind(budgetFlag, 0) == 0) {
      benchDeepOptions.runBudget = std::strtoull(argv[1] + budgetFlag.size(), nullptr, 10);
    } else if (flag.rfind(countFlag, 0) == 0) {
      count = std::atoi(argv[1] + countFlag.size());
    } else if (flag == "--no-bla") {
      bla = false;
    } else if (flag == "--wide") {
      wide = true;
      benchDeepOptions.forceWideOffsets = true;
    } else {
      std::fprintf(stderr, "deep_stepwise_bench: unknown option %s\n", argv[1]);
      return 2;
    }
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: deep_stepwise_bench [--run-budget=BYTES] [--iterations=N] [--no-bla] "
                 "[--wide] FIXTURE [height [width rows]]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::map<std::string, std::string> keys;
  for (std::string line; std::getline(in, line) && line != "escapes=";) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (keys.count("formula") == 0) {
    std::fprintf(stderr, "%s: not a formula picture\n", argv[1]);
    return 1;
  }
  const char* height = argc > 2 ? argv[2] : "1e-100";
  const int width = argc > 4 ? std::atoi(argv[3]) : 1920;
  const int rows = argc > 4 ? std::atoi(argv[4]) : 1080;
  const int iterations = count > 0 ? count : std::stoi(keys["iterations"]);

  Fractal f;
  DeepRenderPicture(f, std::stoi(keys["formula"]), width, rows, bla);
  f.randomSeed = std::stoi(keys["seed"]);
  f.record.customString1 = keys["text"];
  std::istringstream m(keys["modifiers"]);
  m >> f.modifier1 >> f.modifier2 >> f.modifier3 >> f.modifier4;
  f.SetIterations(iterations);
  f.SetBailout(std::stod(keys["bailout"]));
  const BigFloat h = Big(height, 64);
  BigFloat w(64);
  mpfr_mul_d(w.get(), h.get(), static_cast<double>(width) / rows, MPFR_RNDN);
  // The centre to all its digits.
  const long bits = std::max<long>(2000, static_cast<long>(keys["centre_re"].size() * 3.33) + 64);
  f.SetPlaneView(PlaneView::FromCentre(Big(keys["centre_re"].c_str(), bits),
                                       Big(keys["centre_im"].c_str(), bits), w, h));
  const DeepFormula* deep = DeepFormulaOf(f);
  wide = wide || (deep != nullptr && h.Log2Abs() - std::log2(rows) <= deep->DeepestPixelLog2());
  const TimedPicture t = TimeRender(f);
  DumpPicture("stepwise_f" + keys["formula"] + "_" + height + "_" + std::to_string(width) + "x" +
                  std::to_string(rows),
              f.iterationBuffer);
  int runs = 0;
  long long restarts = 0;
  deep_stepwise::RunMemory memory;
  long long skipped = 0, skippedOnRestarts = 0;
  if (deep != nullptr) {
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
    runs = deep_stepwise::RestartRuns(*orbit);
    restarts = deep_stepwise::Restarts(*orbit);
    memory = deep_stepwise::RunsKept(*orbit);
    skipped = deep_stepwise::Skipped(*orbit);
    skippedOnRestarts = deep_stepwise::Skipped(*orbit, true);
  }
  std::printf("formula %s  %s high  %d x %d  %d iterations  %.3f s, processor %.3f s  "
              "%.3g iterations, escapes up to %d, %d never  restart runs %d, pixel restarts "
              "%lld  runs kept at most %.1f KiB of %.1f KiB, %d dropped  skipping %s: %.3g iterations "
              "skipped (%.1f %%), %.3g on restart runs  deep path: %s, offsets: %s\n",
              keys["formula"].c_str(), height, width, rows, iterations, t.seconds, t.processor,
              static_cast<double>(t.done), t.most, t.never, runs, restarts,
              memory.peak / 1024.0, deep_stepwise::RunBudget(DeepParamsOf(f)) / 1024.0, memory.dropped,
              bla ? "on" : "off", static_cast<double>(skipped),
              t.done > 0 ? 100.0 * static_cast<double>(skipped) / static_cast<double>(t.done) : 0.0,
              static_cast<double>(skippedOnRestarts), DeepPathApplies(f) ? "yes" : "no",
              wide ? "wide" : "doubles");
  return 0;
}
