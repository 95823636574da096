// Formula 7's deep path (deep/coupled.h): the reference orbit keeps its second point
// beside the first, made and continued like the first; pixels go on with their full values
// where their reference escapes first. Its pictures against the brute force and on 1, 2 and 3
// threads are in deep_formulas_test.cpp with every deep formula's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deep_formula_brute_force.h"
#include "deep_pictures.h"
#include "deep/coupled.h"
#include "deep/formula.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "deep/reference_orbit.h"

namespace {
const std::string kFixtures =
    std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep_formulas/";

// The orbit of formula 7 from (px, py) written out from its definition in MPFR: z0 = w0 = p,
// z' = z² + w, w' = w·q + z', every point rounded to doubles (z then w, x before y). Each
// operation is rounded correctly, so at the orbit's own precision the points are its bit for
// bit.
std::vector<double> OrbitByDefinition(const BigFloat& px, const BigFloat& py, double qx,
                                      double qy, int steps, long bits) {
  BigFloat x(bits), y(bits), u(bits), v(bits), t(bits), s(bits), nx(bits), ny(bits);
  mpfr_set(x.get(), px.get(), MPFR_RNDN);
  mpfr_set(y.get(), py.get(), MPFR_RNDN);
  mpfr_set(u.get(), px.get(), MPFR_RNDN);
  mpfr_set(v.get(), py.get(), MPFR_RNDN);
  std::vector<double> out;
  auto keep = [&] {
    for (const BigFloat* b : {&x, &y, &u, &v}) out.push_back(b->ToDouble());
  };
  keep();
  for (int i = 0; i < steps; ++i) {
    // z' = (x² − y² + u, 2xy + v)
    mpfr_mul(t.get(), x.get(), x.get(), MPFR_RNDN);
    mpfr_mul(s.get(), y.get(), y.get(), MPFR_RNDN);
    mpfr_sub(nx.get(), t.get(), s.get(), MPFR_RNDN);
    mpfr_add(nx.get(), nx.get(), u.get(), MPFR_RNDN);
    mpfr_mul(ny.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_add(ny.get(), ny.get(), ny.get(), MPFR_RNDN);
    mpfr_add(ny.get(), ny.get(), v.get(), MPFR_RNDN);
    // w' = (u·qx − v·qy + x', u·qy + v·qx + y')
    mpfr_mul_d(t.get(), u.get(), qx, MPFR_RNDN);
    mpfr_mul_d(s.get(), v.get(), qy, MPFR_RNDN);
    mpfr_sub(t.get(), t.get(), s.get(), MPFR_RNDN);
    mpfr_mul_d(s.get(), u.get(), qy, MPFR_RNDN);
    mpfr_mul_d(v.get(), v.get(), qx, MPFR_RNDN);
    mpfr_add(v.get(), v.get(), s.get(), MPFR_RNDN);
    mpfr_add(v.get(), v.get(), ny.get(), MPFR_RNDN);
    mpfr_add(u.get(), t.get(), nx.get(), MPFR_RNDN);
    mpfr_swap(x.get(), nx.get());
    mpfr_swap(y.get(), ny.get());
    keep();
  }
  return out;
}

// The points of a run of the orbit as (z, w) quadruples.
std::vector<double> RunPoints(const ReferenceOrbit& o, int first, int end) {
  std::vector<double> out;
  for (int k = first; k < end; ++k)
    for (const std::vector<double>* v : {&o.re, &o.im, &o.re2, &o.im2}) out.push_back((*v)[k]);
  return out;
}
}  // namespace

// Both points of every iteration, each the definition's own rounded to doubles, in the start
// run from the orbit's point and in the run from (0, 0), which stays there; an orbit continued
// to more iterations holds the same points as one made for them at once (the second point goes
// on from its full-precision value too).
TEST(DeepCoupled, ReferenceOrbitHoldsBothPointsAndContinuesThem) {
  for (const char* name : {"f7_1e-30", "f7_1e-120", "f7_2_1e-30", "f7_2_1e-120"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = LoadPicture(kFixtures + name + ".txt");
    Fractal f;
    ShowFormulaPicture(f, p);
    const DeepFormula& deep = *DeepFormulaOf(f);
    ASSERT_TRUE(deep.HasSecondPoint());
    const int full = p.iterations;
    SetCount(f, full / 3);
    const auto shorter = f.referenceCache.Get(DeepParamsOf(f), deep);
    SetCount(f, full);
    const auto continued = f.referenceCache.Get(DeepParamsOf(f), deep);
    ASSERT_EQ(f.referenceCache.Extensions(), 1);
    Fractal g;
    ShowFormulaPicture(g, p);
    const auto atOnce = g.referenceCache.Get(DeepParamsOf(g), deep);
    for (const ReferenceOrbit* o : {shorter.get(), continued.get(), atOnce.get()}) {
      ASSERT_TRUE(o->Usable());
      ASSERT_EQ(o->re2.size(), o->re.size());
      ASSERT_EQ(o->im2.size(), o->re.size());
    }
    EXPECT_EQ(continued->startLength, full + 1) << "the picture's centre stays";
    EXPECT_EQ(RunPoints(*continued, 0, continued->startLength),
              RunPoints(*atOnce, 0, atOnce->startLength));
    EXPECT_EQ(RunPoints(*continued, continued->rebaseStart, continued->rebaseEnd),
              RunPoints(*atOnce, atOnce->rebaseStart, atOnce->rebaseEnd));
    const std::vector<double> defined = OrbitByDefinition(
        atOnce->pointX, atOnce->pointY, p.modifiers[0], p.modifiers[1], full, atOnce->precision);
    EXPECT_EQ(RunPoints(*atOnce, 0, atOnce->startLength), defined);
    const std::vector<double> zeros = RunPoints(*atOnce, atOnce->rebaseStart, atOnce->rebaseEnd);
    EXPECT_EQ(zeros.size(), 4u * (full + 1));
    EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](double v) { return v == 0; }));
  }
}

// Where the reference escapes before its pixels (the view centred on a pixel that escapes
// early), pixels go on with their full values: the picture is still the brute force's, rebasing
// or not. The view is the stored picture's moved by whole pixels, compared where both overlap.
TEST(DeepCoupled, PixelsGoOnWithTheirFullValuesWhereTheReferenceEscapesFirst) {
  for (const char* name : {"f7_1e-30", "f7_1e-120", "f7_2_1e-30", "f7_2_1e-120"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = LoadPicture(kFixtures + name + ".txt");
    // The earliest escaping pixel of the middle half, and the view moved to have it at its
    // centre.
    int at = -1;
    for (int r = p.rows / 4; r < p.rows - p.rows / 4; ++r)
      for (int c = p.width / 4; c < p.width - p.width / 4; ++c) {
        const int e = p.escapes[r * p.width + c];
        if (e >= 0 && (at < 0 || e < p.escapes[at])) at = r * p.width + c;
      }
    ASSERT_GE(at, 0);
    const int dc = at % p.width - p.width / 2, dr = at / p.width - p.rows / 2;
    ASSERT_TRUE(dc != 0 || dr != 0);
    const long bits = BruteForcePrecision(p);
    const BigFloat pixel = Decimal(p.height, bits);
    BigFloat re = Decimal(p.centreRe, bits), im = Decimal(p.centreIm, bits), t(bits);
    mpfr_div_si(t.get(), pixel.get(), p.rows, MPFR_RNDN);
    mpfr_mul_si(t.get(), t.get(), dc, MPFR_RNDN);
    mpfr_add(re.get(), re.get(), t.get(), MPFR_RNDN);
    mpfr_div_si(t.get(), pixel.get(), p.rows, MPFR_RNDN);
    mpfr_mul_si(t.get(), t.get(), dr, MPFR_RNDN);
    mpfr_sub(im.get(), im.get(), t.get(), MPFR_RNDN);
    DeepPicture moved = p;
    moved.centreRe = re.ToScientific(static_cast<int>(bits / 3));
    moved.centreIm = im.ToScientific(static_cast<int>(bits / 3));
    // The stored escapes of the overlap, and where they are in the moved view.
    std::vector<int> exact, index;
    for (int r = 0; r < p.rows; ++r)
      for (int c = 0; c < p.width; ++c) {
        const int oc = c + dc, orow = r + dr;
        if (oc < 0 || oc >= p.width || orow < 0 || orow >= p.rows) continue;
        const int e = p.escapes[orow * p.width + oc];
        exact.push_back(e < 0 ? p.iterations - 1 : e);
        index.push_back(r * p.width + c);
      }
    ASSERT_GE(exact.size(), p.escapes.size() / 3);
    ASSERT_LT(*std::min_element(exact.begin(), exact.end()),
              *std::max_element(exact.begin(), exact.end()));
    for (bool rebasing : {true, false}) {
      SCOPED_TRACE(rebasing ? "rebasing" : "not rebasing");
      Fractal f;
      ShowFormulaPicture(f, moved);
      f.deepOptions.disableRebasing = !rebasing;
      const deep_coupled::Counts before = deep_coupled::CountsSoFar();
      const std::vector<int> all = Render(f, 2);
      const deep_coupled::Counts after = deep_coupled::CountsSoFar();
      EXPECT_GT(after.rebased, before.rebased) << "no pixel outlived the reference";
      const auto orbit = f.referenceCache.Kept();
      ASSERT_TRUE(orbit);
      EXPECT_EQ(orbit->startLength, p.escapes[at] + 2) << "the reference escapes at its count";
      std::vector<int> overlap;
      for (int k : index) overlap.push_back(all[k]);
      EXPECT_GE(Agreement(overlap, exact), 0.995);
    }
  }
}

// Skipping by composed steps of the pair of points: with Fractal::deepBla off no pixel skips;
// on, at every place of the stored pictures the pixels skip (below double's range, where their
// offsets are scaled doubles, nearly every iteration of the picture), and the picture is the
// same on 1, 2 and 3 threads, each with its orbit and table made afresh. (Against the brute
// force and against every step taken: deep_formulas_test.cpp.)
TEST(DeepCoupled, SkippingPictureIsTheSameOnOneTwoAndThreeThreads) {
  struct Place {
    const char* name;
    double skipsAtLeast;  // the share of the picture's iterations skipped
  };
  // (0.46 … 0.48, 0.82 … 0.90 and 0.97 now; 0.44 at 1e-600 where the scaled offsets took
  // every step.)
  const Place places[] = {{"f7_1e-30", 0.3},    {"f7_1e-120", 0.6}, {"f7_2_1e-30", 0.3},
                          {"f7_2_1e-120", 0.6}, {"f7_3_1e-600", 0.9}};
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const DeepPicture p = LoadPicture(kFixtures + place.name + ".txt");
    {
      Fractal f;
      ShowFormulaPicture(f, p);
      f.deepBla = 0;
      Render(f, 2);
      EXPECT_EQ(Skipped(f), 0);
    }
    std::vector<int> one;
    for (int threads : {1, 2, 3}) {
      SCOPED_TRACE(threads);
      Fractal f;
      ShowFormulaPicture(f, p);
      f.deepBla = 1;
      const std::vector<int> picture = Render(f, threads);
      long long done = 0;
      for (int index : picture) done += index + 1;
      EXPECT_GE(static_cast<double>(Skipped(f)), place.skipsAtLeast * static_cast<double>(done));
      if (threads == 1) one = picture;
      else EXPECT_EQ(picture, one);
    }
  }
}

// A composed step against the formula's own steps in MPFR: from the reference's pair of points
// at the step's first point (made in MPFR from the orbit's point), and from them moved by
// offsets nearly as large as the step's radius in each of four directions, the 2^level steps
// give a difference the composed step's matrix gives to within 1e-9 of it, at the start of the
// run and in its middle, at every level that has a step there. (With a tolerance of 2^-40 a
// step it is within 3e-13; a product in the wrong order, or radii 10 times too large, are off
// by 1e-5 and more.)
TEST(DeepCoupled, ComposedStepIsTheFormulasOwnStepsWithinItsRadius) {
  for (const char* name : {"f7_1e-30", "f7_2_1e-120"}) {
    SCOPED_TRACE(name);
    const DeepPicture p = LoadPicture(kFixtures + name + ".txt");
    Fractal f;
    ShowFormulaPicture(f, p);
    const DeepFormula& deep = *DeepFormulaOf(f);
    const auto orbit = f.referenceCache.Get(DeepParamsOf(f), deep);
    ASSERT_TRUE(orbit && orbit->Usable());
    const long bits = orbit->precision + 256;
    int checked = 0;
    for (int level = 1; level < 16; ++level) {
      const int middle = (orbit->startLength / 2) >> level << level;
      for (int point : {0, middle}) {
        deep_coupled::ComposedStep step;
        if (!deep_coupled::ComposedStepOf(*orbit, point, level, step)) continue;
        SCOPED_TRACE("level " + std::to_string(level) + " from point " + std::to_string(point));
        ++checked;
        // The reference's pair at the point.
        BigFloat cx(bits), cy(bits);
        mpfr_set(cx.get(), orbit->pointX.get(), MPFR_RNDN);
        mpfr_set(cy.get(), orbit->pointY.get(), MPFR_RNDN);
        BigFloat x = cx, y = cy, u = cx, v = cy;
        ReferenceScratch scratch(bits);
        for (int i = 0; i < point; ++i) deep.ReferenceStepPair(DeepParamsOf(f), i, x, y, u, v, cx, cy, scratch);
        const double signs[4][4] = {
            {1, 1, 1, 1}, {1, -1, -1, 1}, {-1, 1, 1, -1}, {-1, -1, 1, 1}};
        for (const auto& sign : signs) {
          double d[4];
          for (int k = 0; k < 4; ++k) d[k] = sign[k] * 0.9 * step.radius;
          BigFloat px = x, py = y, pu = u, pv = v, rx = x, ry = y, ru = u, rv = v;
          mpfr_add_d(px.get(), px.get(), d[0], MPFR_RNDN);
          mpfr_add_d(py.get(), py.get(), d[1], MPFR_RNDN);
          mpfr_add_d(pu.get(), pu.get(), d[2], MPFR_RNDN);
          mpfr_add_d(pv.get(), pv.get(), d[3], MPFR_RNDN);
          for (int i = 0; i < (1 << level); ++i) {
            deep.ReferenceStepPair(DeepParamsOf(f), point + i, px, py, pu, pv, cx, cy, scratch);
            deep.ReferenceStepPair(DeepParamsOf(f), point + i, rx, ry, ru, rv, cx, cy, scratch);
          }
          double exact[4];
          const BigFloat* pixel[4] = {&px, &py, &pu, &pv};
          const BigFloat* reference[4] = {&rx, &ry, &ru, &rv};
          for (int k = 0; k < 4; ++k) {
            BigFloat t(bits);
            mpfr_sub(t.get(), pixel[k]->get(), reference[k]->get(), MPFR_RNDN);
            exact[k] = t.ToDouble();
          }
          // (dz, dw) -> (a0·dz + a1·dw, a2·dz + a3·dw)
          const double* a = step.a;
          const double linear[4] = {
              a[0] * d[0] - a[1] * d[1] + a[2] * d[2] - a[3] * d[3],
              a[0] * d[1] + a[1] * d[0] + a[2] * d[3] + a[3] * d[2],
              a[4] * d[0] - a[5] * d[1] + a[6] * d[2] - a[7] * d[3],
              a[4] * d[1] + a[5] * d[0] + a[6] * d[3] + a[7] * d[2]};
          double error = 0, size = 0;
          for (int k = 0; k < 4; ++k) {
            error = std::hypot(error, exact[k] - linear[k]);
            size = std::hypot(size, linear[k]);
          }
          EXPECT_GT(size, 0);
          EXPECT_LE(error, 1e-9 * size) << "relative " << error / size;
        }
      }
    }
    EXPECT_GE(checked, 8) << "too few composed steps to check";
  }
}
