// The cost of the formulas' real functions (numbers/deterministic_math.h) beside the C
// library's: one call a value over 4096 values in the range the formulas see most (|x| up to
// 8; positive for log and pow). Compare the time a call of each pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "numbers/deterministic_math.h"

namespace {

const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> range(-8.0, 8.0);
    std::vector<double> v(4096);
    for (double& x : v) x = range(random);
    return v;
  }();
  return values;
}

template <class Fn>
void Run(benchmark::State& state, Fn fn) {
  const std::vector<double>& values = Values();
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : values) sum += fn(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(values.size()));
}

// Each function twice: from numbers/deterministic_math.h, then from the C library.
#define PAIR(name, expression)                                                              \
  void BM_##name##_Sleef(benchmark::State& state) {                                        \
    Run(state, [](double x) { return dmath::expression; });                                \
  }                                                                                        \
  void BM_##name##_CLibrary(benchmark::State& state) {                                     \
    Run(state, [](double x) { return std::expression; });                                  \
  }                                                                                        \
  BENCHMARK(BM_##name##_Sleef);                                                            \
  BENCHMARK(BM_##name##_CLibrary);

PAIR(sin, sin(x))
PAIR(cos, cos(x))
PAIR(tan, tan(x))
PAIR(exp, exp(x))
PAIR(log, log(std::fabs(x)))
PAIR(pow, pow(std::fabs(x), 2.37))
PAIR(atan2, atan2(x, 1.3))
PAIR(hypot, hypot(x, 1.3))

}  // namespace

BENCHMARK_MAIN();
