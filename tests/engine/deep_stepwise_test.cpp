// The deep paths of the formulas whose step changes with the iteration
// (engine/deep_stepwise.h): pixels that restart do so at their own iteration, on runs made for
// it, and what that repairs; the custom text of 131 is part of its orbit. Their pictures
// against the brute force and the formula's own loop, and on 1, 2 and 3 threads, are in
// deep_formulas_test.cpp with every deep formula's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deep_formula_brute_force.h"
#include "deep_pictures.h"
#include "engine/deep_render.h"
#include "engine/deep_stepwise.h"
#include "engine/fractal.h"
#include "engine/reference_orbit.h"

namespace {
const std::string kFixtures =
    std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep_formulas/";

// The pictures of these formulas far below double's precision.
std::vector<DeepPicture> StepwisePictures() {
  std::vector<DeepPicture> all;
  for (const char* depth : {"1e-30", "1e-120"})
    for (DeepPicture& p : LoadPictures(kFixtures, "_" + std::string(depth) + ".txt"))
      if (deep_stepwise::StepwiseDeepByNumber(p.formula) != nullptr) all.push_back(std::move(p));
  return all;
}

struct RestartsOff {
  RestartsOff() { deep_stepwise::DisableRestarts(true); }
  ~RestartsOff() { deep_stepwise::DisableRestarts(false); }
};
}  // namespace

TEST(DeepStepwise, Diagnose) {
  for (const DeepPicture& p : StepwisePictures()) {
    Fractal f;
    ShowFormulaPicture(f, p);
    const std::vector<int> exact = AsIndices(p);
    const double with = Agreement(Render(f, 2), exact);
    const auto orbit = f.referenceCache.Get(f, *DeepFormulaOf(f));
    const int runs = deep_stepwise::RestartRuns(*orbit);
    const long long restarts = deep_stepwise::Restarts(*orbit);
    double without = 0;
    {
      RestartsOff off;
      Fractal g;
      ShowFormulaPicture(g, p);
      without = Agreement(Render(g, 2), exact);
    }
    std::printf("%s: agreement %.4f (without restarts %.4f), runs %d, restarts %lld, start %d\n",
                p.name.c_str(), with, without, runs, restarts, orbit->startLength);
  }
}
