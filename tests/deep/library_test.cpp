// The deep library driven by its parameters value alone: no engine, only DeepParams and a
// reference cache of the caller's.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "deep/delta.h"
#include "deep/formula1.h"
#include "deep/params.h"
#include "deep/render.h"
#include "deep_pictures.h"

namespace {
const std::string kFixtures = std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/";

// The parameters of a fixture's picture, its colour index the escape iteration itself.
DeepParams ParamsOf(const DeepPicture& p) {
  DeepParams d;
  d.formula = p.formula;
  d.iterations = p.iterations;
  d.bailout = p.bailout;
  d.modifier1 = p.modifiers[0];
  d.modifier2 = p.modifiers[1];
  d.modifier3 = p.modifiers[2];
  d.modifier4 = p.modifiers[3];
  d.randomSeed = p.seed;
  d.formulaText = p.text;
  d.colourScale = 1.0;
  d.colourCount = p.iterations;
  const long bits = BruteForcePrecision(p);
  const BigFloat height = Decimal(p.height, 64);
  BigFloat width(64);
  mpfr_mul_si(width.get(), height.get(), p.width, MPFR_RNDN);
  mpfr_div_si(width.get(), width.get(), p.rows, MPFR_RNDN);
  d.view = PlaneView::FromCentre(Decimal(p.centreRe, bits), Decimal(p.centreIm, bits), width,
                                 height);
  d.renderWidth = d.gridColumns = p.width;
  d.renderHeight = d.gridRows = p.rows;
  return d;
}

std::vector<int> Rows(const DeepParams& d, ReferenceCache& cache) {
  static const std::atomic<int> never{0};
  std::vector<int> out(static_cast<size_t>(d.gridColumns) * d.gridRows, -1);
  for (int r = 0; r < d.gridRows; ++r)
    EXPECT_EQ(EvaluateDeepSamples(d, cache, 0, r, 0, 1, d.gridColumns,
                                  out.data() + static_cast<size_t>(r) * d.gridColumns, never),
              DeepOutcome::kDone);
  return out;
}
}  // namespace

// Each family of deep formulas (formula 1 with double and with wide offsets, the quadratic
// family below double's range, the stepwise formulas, the text-driven one, formula 7's
// coupled pair): the picture from the parameters alone is the brute force's, and pixel for
// pixel the one the engine draws of the same fixture.
TEST(DeepLibrary, ParametersAloneGiveTheEnginesPicture) {
  for (const char* name : {"deep/minibrot_1e-60", "deep/spiral_1e-600", "deep_formulas/f100_1e-600",
                           "deep_formulas/f105_1e-30", "deep_formulas/f131_1e-30",
                           "deep_formulas/f7_1e-30"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = LoadPicture(kFixtures + name + ".txt");
    ReferenceCache cache;
    const std::vector<int> alone = Rows(ParamsOf(p), cache);
    EXPECT_EQ(cache.Builds(), 1);
    EXPECT_GE(Agreement(alone, AsIndices(p)), 0.99);
    Fractal f;
    ShowFormulaPicture(f, p);
    EXPECT_EQ(alone, Render(f, 2));
  }
}

// Without a deep path for the formula, or with parameters whose orbit cannot be followed,
// nothing is written and the caller is told to let the double loop stand in; a stop flag
// set before the orbit is there stops the call.
TEST(DeepLibrary, SaysWhenTheDoubleLoopStandsInOrWhenStopped) {
  const DeepPicture p = LoadPicture(kFixtures + "deep/minibrot_1e-60.txt");
  struct Case {
    const char* what;
    int formula;
    double modifier1;
    bool stopped;
    DeepOutcome outcome;
  };
  const Case cases[] = {
      {"no deep path", 6, 1.0, false, DeepOutcome::kNoOrbit},
      {"not a number", 1, std::nan(""), false, DeepOutcome::kNoOrbit},
      {"stopped", 1, 1.0, true, DeepOutcome::kStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeepParams d = ParamsOf(p);
    d.formula = DeepFormulaByNumber(c.formula) ? c.formula : 0;
    if (c.formula != 1) {
      ASSERT_EQ(d.formula, 0) << "formula 6 has a deep path now";
    }
    d.modifier1 = c.modifier1;
    ReferenceCache cache;
    const std::atomic<int> stop{c.stopped ? 1 : 0};
    std::vector<int> out(d.gridColumns, -7);
    EXPECT_EQ(EvaluateDeepSamples(d, cache, 0, 0, 0, 1, d.gridColumns, out.data(), stop),
              c.outcome);
    if (c.outcome == DeepOutcome::kNoOrbit) {
      EXPECT_EQ(out, std::vector<int>(d.gridColumns, -7));
    }
  }
}

// Formula 1's offset step run over dual numbers (by zx, zy, dcx, dcy at 0) is its
// linearisation about the reference point, the one its skipping tables are built from, to the
// bit.
TEST(DeepLibrary, OffsetStepOverDualsIsTheLinearisedStep) {
  struct Case {
    double X, Y, m1, m2;
  };
  const Case cases[] = {
      {0.25, -0.5, 1.0, 2.0},
      {-1.75, 1e-3, 1.0, 2.0},
      {0.3, 0.7, -0.8, 1.3},
      {1e-200, -3e-150, 2.5, -0.4},
  };
  using O = DualOps<4>;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << ", M " << c.m1 << ", " << c.m2);
    DeepParams d;
    d.formula = 1;
    d.modifier1 = c.m1;
    d.modifier2 = c.m2;
    const auto p = Formula1Offset::MakeParams<O>(d);
    O::V nzx, nzy;
    Formula1Offset::Apply<O>(O::Set(c.X), O::Set(c.Y), O::V::Variable(0, 0), O::V::Variable(0, 1),
                             O::V::Variable(0, 2), O::V::Variable(0, 3), p, nzx, nzy);
    StepLinearisation lin;
    ASSERT_TRUE(DeepFormulaByNumber(1)->LineariseStep(d, 0, c.X, c.Y, 1e-30, 1e-3, lin));
    EXPECT_EQ(nzx.v, 0.0);
    EXPECT_EQ(nzy.v, 0.0);
    const double fromDuals[2][4] = {{nzx.d[0], nzx.d[1], nzy.d[0], nzy.d[1]},
                                    {nzx.d[2], nzx.d[3], nzy.d[2], nzy.d[3]}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(fromDuals[0][k], lin.a[k]) << "A[" << k << "]";
      EXPECT_EQ(fromDuals[1][k], lin.b[k]) << "B[" << k << "]";
    }
  }
}
