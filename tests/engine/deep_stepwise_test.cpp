// The deep paths of the formulas whose step changes with the iteration
// (engine/deep_stepwise.h): pixels that restart do so at their own iteration, on runs made for
// it, and what that repairs; the custom text of 131 is part of its orbit. Their pictures
// against the brute force and the formula's own loop, and on 1, 2 and 3 threads, are in
// deep_formulas_test.cpp with every deep formula's.
#include <gtest/gtest.h>

#include <cstdio>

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

// Pixels restart where their run ends before they do (the reference escaped) and where they
// come much nearer 0 than the reference point (104, whose reference goes on far past its
// pixels: without the restarts about half of its 1e-30 picture is wrong). Each restart goes on
// at the pixel's own iteration, so the pictures stay the brute force's; the runs for later
// iterations stay few.
TEST(DeepStepwise, PixelsRestartAtTheirOwnIteration) {
  struct Case {
    const char* picture;
    double withoutRestarts;  // the agreement with the brute force is below this without them
  };
  const Case cases[] = {
      {"f104_1e-30", 0.9},   // glitches: the reference's point is enormous beside the pixels'
      {"f104_1e-120", 0.9},
      {"f100_1e-30", 1.01},  // the reference escapes before 44 % of the pixels do
      {"f105_1e-120", 1.01},
      {"f119_1e-30", 1.01},
      {"f128_1e-120", 1.01},
      {"f131_1e-120", 1.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const DeepPicture p = LoadPicture(kFixtures + c.picture + ".txt");
    const std::vector<int> exact = AsIndices(p);
    Fractal f;
    ShowFormulaPicture(f, p);
    ASSERT_TRUE(DeepPathApplies(f));
    EXPECT_GE(Agreement(Render(f, 2), exact), 0.995);
    const auto orbit = f.referenceCache.Get(f, *DeepFormulaOf(f));
    EXPECT_GT(deep_stepwise::Restarts(*orbit), 0);
    EXPECT_GE(deep_stepwise::RestartRuns(*orbit), 1);
    EXPECT_LE(deep_stepwise::RestartRuns(*orbit), 4);
    RestartsOff off;
    Fractal g;
    ShowFormulaPicture(g, p);
    EXPECT_LT(Agreement(Render(g, 2), exact), c.withoutRestarts);
  }
}

// 131's steps follow the fractal's text: another text is another orbit and another picture,
// the brute force's for that text.
TEST(DeepStepwise, TextDrivenFormulaFollowsItsText) {
  DeepPicture p = LoadPicture(kFixtures + "f131_1e-30.txt");
  ASSERT_EQ(p.text, "Mirabo");
  Fractal f;
  ShowFormulaPicture(f, p);
  const std::vector<int> first = Render(f, 2);
  EXPECT_GE(Agreement(first, AsIndices(p)), 0.995);
  const auto firstOrbit = f.referenceCache.Kept();
  for (const char* text : {"Mirabo!", ""}) {
    SCOPED_TRACE(std::string("text \"") + text + "\"");
    p.text = text;
    f.record.customString1 = text;
    BruteForceFormulaEscapes(p, 2);
    const std::vector<int> other = Render(f, 2);
    EXPECT_NE(f.referenceCache.Kept(), firstOrbit);
    EXPECT_GE(Agreement(other, AsIndices(p)), 0.995);
    EXPECT_LT(Agreement(other, first), 0.9) << "the text changes nothing here";
  }
}
