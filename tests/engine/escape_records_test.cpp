// Escape records: the counts are the formulas' own (the indices the plain colouring shows
// follow from them exactly, in the double path and the deep path), the continuous value has
// no step at band edges, and formula 1's distance estimate carries the right derivative.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "deep_formula_brute_force.h"
#include "deep_pictures.h"
#include "engine/deep_render.h"
#include "engine/escape_records.h"
#include "engine/formula1_kernel.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"

namespace {
// A Render Mode engine of w x h pixels at a view of doubles.
void Configure(Fractal& f, int formula, int w, int h, double x1, double y1, double x2, double y2,
               int iterations, double bailout, const double (&m)[4], double rotation = 0.0) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
  f.SetFractal(formula, iterations, bailout, rotation, 0, x1, x2, y1, y2, m[0], m[1], m[2], m[3],
               1, 0.14, 1.0, 2);
}

std::vector<EscapeRecord> RecordRow(Fractal& f, int row, bool distance, int a = 0) {
  const int wants = kRecordValue | (distance ? kRecordDistance : 0);
  std::vector<EscapeRecord> out(static_cast<size_t>(f.renderWidth));
  const std::atomic<int> never{0};
  const CountingColours counting(f);
  EXPECT_TRUE(EvaluateRecordRow(f, a, row, 0, 1, f.renderWidth, out.data(), wants, never));
  return out;
}

std::vector<EscapeRecord> Records(Fractal& f, int threads, int supersample = 0) {
  f.renderThreads = threads;
  EXPECT_EQ(RenderPicture(f, supersample), 1);
  return f.escapeRecords;
}

// The edges between bands along a line of records, judged where the value changes little on
// either side (away from the set, where neighbours may differ by anything): how many, and the
// largest step at one beyond twice its neighbours' (a value that missed the edge by one step
// would jump by about 1).
struct BandEdges {
  int edges = 0;
  double worstEdge = 0, worstInside = 0;
};
BandEdges EdgesAlong(const std::vector<EscapeRecord>& row, const std::string& name) {
  auto step = [&](size_t k) { return std::fabs(row[k].Value() - row[k - 1].Value()); };
  BandEdges e;
  for (size_t k = 2; k + 1 < row.size(); ++k) {
    const EscapeRecord& r = row[k];
    if (r.Inside()) continue;
    EXPECT_GE(r.fraction, 0.0f) << name;
    EXPECT_LE(r.fraction, 1.0f) << name;
    if (row[k - 1].Inside() || row[k - 2].Inside() || row[k + 1].Inside()) continue;
    const double around = std::max(step(k - 1), step(k + 1));
    if (around > 0.3) continue;
    if (std::abs(r.count - row[k - 1].count) == 1) {
      ++e.edges;
      e.worstEdge = std::max(e.worstEdge, step(k) - 2 * around);
    } else if (r.count == row[k - 1].count) {
      e.worstInside = std::max(e.worstInside, step(k));
    }
  }
  return e;
}

// The continuous value of every pixel of a formula 1 picture (row-major from the top; -1 for
// a pixel that never escapes), each orbit iterated in MPFR from the formula's definition
// (tests/support/deep_brute_force.h) and its last two test values taken as doubles.
std::vector<double> BruteForceValues(const DeepPicture& p) {
  const long bits = BruteForcePrecision(p);
  const BigFloat re = Decimal(p.centreRe, bits), im = Decimal(p.centreIm, bits);
  const BigFloat h = Decimal(p.height, bits);
  mpfr_t w, cx, cy, x, y, xx, yy, t;
  for (mpfr_ptr v : {w, cx, cy, x, y, xx, yy, t}) mpfr_init2(v, bits);
  mpfr_mul_si(w, h.get(), p.width, MPFR_RNDN);
  mpfr_div_si(w, w, p.rows, MPFR_RNDN);
  const double m1 = p.modifiers[0], m2 = p.modifiers[1];
  std::vector<double> values;
  for (int r = 0; r < p.rows; ++r) {
    for (int c = 0; c < p.width; ++c) {
      // (RE − W/2 + c·W/Wpx, IM + H/2 − r·H/Hpx)
      mpfr_mul_si(cx, w, 2 * c - p.width, MPFR_RNDN);
      mpfr_div_si(cx, cx, 2 * p.width, MPFR_RNDN);
      mpfr_add(cx, cx, re.get(), MPFR_RNDN);
      mpfr_mul_si(cy, h.get(), p.rows - 2 * r, MPFR_RNDN);
      mpfr_div_si(cy, cy, 2 * p.rows, MPFR_RNDN);
      mpfr_add(cy, cy, im.get(), MPFR_RNDN);
      mpfr_set_d(x, p.modifiers[2], MPFR_RNDN);
      mpfr_set_d(y, p.modifiers[3], MPFR_RNDN);
      double previous = p.modifiers[2] * p.modifiers[2] + p.modifiers[3] * p.modifiers[3];
      double value = -1;
      for (int i = 0; i < p.iterations; ++i) {
        // X = M1·x² + cx − M1·y²,  Y = M2·x·y + cy
        mpfr_sqr(xx, x, MPFR_RNDN);
        mpfr_sqr(yy, y, MPFR_RNDN);
        mpfr_mul(t, x, y, MPFR_RNDN);
        mpfr_mul_d(t, t, m2, MPFR_RNDN);
        mpfr_add(y, t, cy, MPFR_RNDN);
        mpfr_sub(t, xx, yy, MPFR_RNDN);
        mpfr_mul_d(t, t, m1, MPFR_RNDN);
        mpfr_add(x, t, cx, MPFR_RNDN);
        mpfr_sqr(xx, x, MPFR_RNDN);
        mpfr_sqr(yy, y, MPFR_RNDN);
        mpfr_add(t, xx, yy, MPFR_RNDN);
        const double test = mpfr_get_d(t, MPFR_RNDN);
        if (!(test < p.bailout)) {
          value = ContinuousEscapeValue(i, test, previous, p.bailout);
          break;
        }
        previous = test;
      }
      values.push_back(value);
    }
  }
  for (mpfr_ptr v : {w, cx, cy, x, y, xx, yy, t}) mpfr_clear(v);
  return values;
}

// A picture of formula 1 at 1e-30 beside a minibrot (the centre of the 1e-60 fixture).
DeepPicture Deep30(int width, int rows) {
  DeepPicture p = LoadPicture(std::string(MIRABO_SOURCE_DIR) +
                              "/tests/engine/fixtures/deep/minibrot_1e-60.txt");
  p.name = "minibrot centre at 1e-30";
  p.height = "1e-30";
  p.width = width;
  p.rows = rows;
  p.escapes.clear();
  return p;
}

bool Same(const std::vector<EscapeRecord>& a, const std::vector<EscapeRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].count != b[i].count || a[i].fraction != b[i].fraction || a[i].distance != b[i].distance ||
        a[i].slopeX != b[i].slopeX || a[i].slopeY != b[i].slopeY)
      return false;
  return true;
}
}  // namespace

TEST(EscapeRecords, ContinuousValueHasNoStepAtBandEdges) {
  // A long line of pixels through the outside of each set, crossing many bands: wherever two
  // neighbours escape at different steps, their values still lie close together (a value
  // that missed the edge by one step would jump by about 1).
  struct Case {
    const char* name;
    int formula;
    double m[4];
    double x1, y1, x2, y2;
    double bailout;
  } cases[] = {
      // Lines along the real axis: towards the cusp at 1/4, counts grow without end.
      {"formula 1 (z^2 + c)", 1, {1, 2, 0, 0}, 0.2505, -0.01, 1.5, 0.01, 100.0},
      {"formula 1, small bailout", 1, {1, 2, 0, 0}, 0.2505, -0.01, 1.5, 0.01, 4.0},
      {"z^3 Julia (116)", 116, {0.5, 3, 0.2, 0}, 0.9, -0.01, 3.0, 0.01, 100.0},
      {"abs-folded (115)", 115, {1, 1, 2, 0}, 0.2505, -0.01, 1.5, 0.01, 100.0},
  };
  for (const Case& c : cases) {
    Fractal f;
    Configure(f, c.formula, 4000, 8, c.x1, c.y1, c.x2, c.y2, 200, c.bailout, c.m);
    const std::vector<EscapeRecord> row = RecordRow(f, 4, false);
    const BandEdges e = EdgesAlong(row, c.name);
    EXPECT_GE(e.edges, 8) << c.name << ": the line should cross many bands";
    EXPECT_LT(e.worstEdge, 0.05) << c.name << " (largest step within a band " << e.worstInside
                                 << ")";
  }
}

TEST(EscapeRecords, CountsGiveThePlainIndicesOnAnyThreadCount) {
  // The records' counts turned into indices are the plain picture's indices, for the vector
  // path of formula 1, the common frame and a formula with its own loop, supersampled too;
  // and the records do not depend on the number of threads.
  struct Case {
    int formula;
    double m[4];
    int supersample;
  } cases[] = {{1, {1, 2, 0, 0}, 0}, {1, {1, 2, 0.25, 0.5}, 2}, {116, {0.5, 3, 0.2, 0}, 0},
               {115, {1, 1, 2, 0}, 3}, {21, {0.3, 0.1, 7, 1}, 0}, {9, {0.1, 0.2, 1, 1}, 0}};
  for (const Case& c : cases) {
    Fractal f;
    Configure(f, c.formula, 96, 54, -2.2, -1.5, 0.8, 1.5, 300, 100.0, c.m, 0.3);
    f.renderThreads = 2;
    ASSERT_EQ(RenderPicture(f, c.supersample), 1);
    ASSERT_TRUE(f.escapeRecords.empty()) << "the plain colouring keeps no records";
    const std::vector<int> plain = f.iterationBuffer;
    f.colouring.method = ColouringMethod::kSmooth;
    f.colouring.distance = 1.0;
    const std::vector<EscapeRecord> one = Records(f, 1, c.supersample);
    ASSERT_EQ(one.size(), plain.size());
    if (c.formula != 21) {  // colours by an orbit sum: its index is not a count
      EXPECT_EQ(f.iterationBuffer, plain) << "formula " << c.formula;
    }
    EXPECT_TRUE(Same(Records(f, 2, c.supersample), one)) << "formula " << c.formula;
    EXPECT_TRUE(Same(Records(f, 3, c.supersample), one)) << "formula " << c.formula;
    // The colouring's settings never change the count of the formulas.
    EXPECT_EQ(f.colourCount, 256);
  }
}

TEST(EscapeRecords, DeepCountsAreTheBruteForcesEscapes) {
  // Below double's precision the formulas' indices, asked with one colour more than there
  // are iterations, are the escape steps themselves.
  for (const char* name : {"spiral_1e-290.txt", "minibrot_1e-60.txt"}) {
    DeepPicture p = LoadPicture(std::string(MIRABO_SOURCE_DIR) + "/tests/engine/fixtures/deep/" + name);
    Fractal f;
    ShowPicture(f, p);
    f.SetMode(kRenderMode);  // 256 colours again: the plain scale, not the escape step
    ASSERT_TRUE(DeepPathApplies(f)) << name;
    f.renderThreads = 2;
    ASSERT_EQ(RenderPicture(f, 0), 1);
    const std::vector<int> plain = f.iterationBuffer;
    f.colouring.method = ColouringMethod::kBands;
    const std::vector<EscapeRecord> records = Records(f, 2);
    ASSERT_EQ(records.size(), p.escapes.size());
    size_t same = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      const int expected = p.escapes[i] < 0 ? EscapeRecord::kInside : p.escapes[i];
      same += records[i].count == expected;
      if (!records[i].Inside()) {
        EXPECT_EQ(records[i].fraction, 0.0f);
      }
    }
    EXPECT_GE(static_cast<double>(same) / records.size(), 0.995) << name;
    EXPECT_EQ(f.iterationBuffer, plain) << name;
    EXPECT_TRUE(Same(Records(f, 3), records)) << name;
  }
}

// Every pixel escaped in both the records and the brute force's values (-1: never) has the
// brute force's value within 1e-4, and nearly all of them a fraction; at least `least` do.
void ExpectBruteForceValues(const std::vector<EscapeRecord>& records,
                            const std::vector<double>& brute, int least) {
  ASSERT_EQ(records.size(), brute.size());
  int escaped = 0, close = 0, fractions = 0;
  double worst = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (brute[i] < 0 || records[i].Inside()) continue;
    ++escaped;
    fractions += records[i].fraction > 0.0f;
    const double error = std::fabs(records[i].Value() - brute[i]);
    close += error <= 1e-4;
    worst = std::max(worst, error);
  }
  EXPECT_GE(escaped, least);
  EXPECT_GE(fractions, escaped * 9 / 10) << "the values have fractions";
  EXPECT_EQ(close, escaped) << "largest difference " << worst;
}

TEST(EscapeRecords, DeepContinuousValueIsTheBruteForces) {
  // Below double's precision the records carry the continuous value the orbit's own test
  // values give, iterated in MPFR: through the double offsets' loops with and without the
  // skipping tables (the vector loop without), and the wide offsets' loop. The records do
  // not depend on the number of threads, one sample a pixel or supersampled.
  const DeepPicture p = Deep30(32, 18);
  const std::vector<double> brute = BruteForceValues(p);
  for (const bool wide : {false, true}) {
    for (const int skipping : {1, 0}) {
      SCOPED_TRACE(std::string(wide ? "wide offsets" : "double offsets") +
                   (skipping ? ", skipping" : ", no skipping"));
      Fractal f;
      ShowPicture(f, p);
      f.deepBla = skipping;
      f.deepOptions.forceWideOffsets = wide;
      ASSERT_TRUE(DeepPathApplies(f));
      f.colouring.method = ColouringMethod::kSmooth;
      const std::vector<EscapeRecord> records = Records(f, 2);
      ExpectBruteForceValues(records, brute, 400);
      EXPECT_TRUE(Same(Records(f, 1), records));
      EXPECT_TRUE(Same(Records(f, 3), records));
      const std::vector<EscapeRecord> supersampled = Records(f, 1, 3);
      EXPECT_TRUE(Same(Records(f, 2, 3), supersampled));
      EXPECT_TRUE(Same(Records(f, 3, 3), supersampled));
    }
  }
}

TEST(EscapeRecords, DoubleAndDeepValuesMeetAtTheHandOver) {
  // The views just above and just below the depth where the deep path takes over: the same
  // points (the view's centre, and every pixel of the view below, computed by both paths)
  // have the same continuous value whichever path computes them, for formula 1 and a member
  // of the quadratic family that folds, with the deep path's double and wide offsets.
  struct Case {
    int formula;
    double m[4];
    const char *re, *im;
  } cases[] = {{1, {1, 2, 0, 0}, "-0.75", "0.1"}, {115, {1, 1, 2, 0}, "0.3", "0.01"}};
  for (const Case& c : cases) {
    for (const bool wide : {false, true}) {
      SCOPED_TRACE("formula " + std::to_string(c.formula) + (wide ? ", wide offsets" : ""));
      DeepPicture p;
      p.formula = c.formula;
      for (int k = 0; k < 4; ++k) p.modifiers[k] = c.m[k];
      p.centreRe = c.re;
      p.centreIm = c.im;
      p.width = 32;
      p.rows = 18;
      p.iterations = 500;
      p.bailout = 100;
      auto records = [&](const char* height, int deepZoom, bool deep) {
        p.height = height;
        Fractal f;
        ShowFormulaPicture(f, p);
        f.deepZoom = deepZoom;
        f.deepOptions.forceWideOffsets = wide;
        EXPECT_EQ(DeepPathApplies(f), deep) << height;
        f.colouring.method = ColouringMethod::kSmooth;
        return Records(f, 2);
      };
      const size_t centre = static_cast<size_t>(p.rows / 2 * p.width + p.width / 2);
      const std::vector<EscapeRecord> above = records("1.9e-15", 1, false);
      const std::vector<EscapeRecord> below = records("1.7e-15", 1, true);
      const std::vector<EscapeRecord> belowByDoubles = records("1.7e-15", 0, false);
      ASSERT_FALSE(below[centre].Inside());
      EXPECT_GT(below[centre].fraction, 0.0f);
      EXPECT_EQ(above[centre].count, below[centre].count);
      EXPECT_NEAR(above[centre].Value(), below[centre].Value(), 1e-4);
      for (size_t i = 0; i < below.size(); ++i) {
        ASSERT_EQ(below[i].count, belowByDoubles[i].count) << i;
        EXPECT_NEAR(below[i].Value(), belowByDoubles[i].Value(), 1e-4) << i;
      }
    }
  }
}

TEST(EscapeRecords, DeepValuesOfTheOtherFamiliesAreTheBruteForces) {
  // The formulas whose step changes with the iteration (draws, multipliers, parities, folds,
  // shifts) and formula 7 (two coupled points) carry the continuous value through their deep
  // loops: at the places of their fixtures at 1e-30, every escaped pixel's value is the one of
  // its orbit iterated in MPFR, on double and wide offsets, with and without the skipping
  // tables.
  for (const char* name : {"f100_1e-30", "f105_1e-30", "f107_1e-30", "f119_1e-30", "f121_1e-30",
                           "f128_1e-30", "f200_1e-30", "f7_1e-30", "f7_2_1e-30"}) {
    DeepPicture p = LoadPicture(std::string(MIRABO_SOURCE_DIR) +
                                "/tests/engine/fixtures/deep_formulas/" + name + ".txt");
    p.width = 16;
    p.rows = 9;
    std::vector<double> brute;
    BruteForceFormulaEscapes(p, 2, &brute);
    for (const bool wide : {false, true}) {
      for (const int skipping : {0, 1}) {
        SCOPED_TRACE(std::string(name) + (wide ? ", wide offsets" : "") +
                     (skipping ? ", skipping" : ""));
        Fractal f;
        ShowFormulaPicture(f, p);
        f.deepBla = skipping;
        f.deepOptions.forceWideOffsets = wide;
        ASSERT_TRUE(DeepPathApplies(f));
        f.colouring.method = ColouringMethod::kSmooth;
        ExpectBruteForceValues(Records(f, 2), brute, 20);
      }
    }
  }
}

TEST(EscapeRecords, DoubleAndDeepDistancesMeetAtTheHandOver) {
  // Just below the depth where the deep path takes over, the same pixels computed by the deep
  // path (double and wide offsets) and by the double loop carry the same distance estimate
  // and slope, plain and supersampled, for a holomorphic step and a stretched one: the deep
  // records have the classic records' units and meaning.
  struct Case {
    double m[4];
    const char *re, *im;
  } cases[] = {{{1, 2, 0, 0}, "-0.75", "0.1"}, {{1, 2.4, 0, 0}, "-0.6", "0.5"}};
  for (const Case& c : cases) {
    for (const bool wide : {false, true}) {
      for (const int supersample : {0, 2}) {
        SCOPED_TRACE("M2 " + std::to_string(c.m[1]) + (wide ? ", wide offsets" : "") +
                     ", supersample " + std::to_string(supersample));
        DeepPicture p;
        for (int k = 0; k < 4; ++k) p.modifiers[k] = c.m[k];
        p.centreRe = c.re;
        p.centreIm = c.im;
        p.width = 32;
        p.rows = 18;
        p.iterations = 500;
        p.bailout = 100;
        p.height = "1.7e-15";
        auto records = [&](int deepZoom) {
          Fractal f;
          ShowFormulaPicture(f, p);
          f.deepZoom = deepZoom;
          f.deepOptions.forceWideOffsets = wide;
          EXPECT_EQ(DeepPathApplies(f), deepZoom != 0);
          f.colouring.method = ColouringMethod::kSmooth;
          f.colouring.distance = 1.0;
          return Records(f, 2, supersample);
        };
        const std::vector<EscapeRecord> deep = records(1), doubles = records(0);
        int checked = 0;
        for (size_t i = 0; i < deep.size(); ++i) {
          ASSERT_EQ(deep[i].count, doubles[i].count) << i;
          if (doubles[i].Inside()) {
            EXPECT_EQ(deep[i].distance, 0.0f);
            continue;
          }
          ASSERT_GT(doubles[i].distance, 0.0f) << i;
          EXPECT_NEAR(deep[i].distance, doubles[i].distance, 1e-4 * doubles[i].distance) << i;
          EXPECT_NEAR(deep[i].slopeX, doubles[i].slopeX, 1e-4) << i;
          EXPECT_NEAR(deep[i].slopeY, doubles[i].slopeY, 1e-4) << i;
          ++checked;
        }
        EXPECT_GE(checked, 100);
      }
    }
  }
}

TEST(EscapeRecords, DeepContinuousValueHasNoStepAtBandEdges) {
  // A line of pixels through a view at 1e-30 crossing many bands, computed by the deep path
  // with its skipping tables: neighbours on either side of a band edge have close values.
  const DeepPicture p = Deep30(1500, 3);
  Fractal f;
  ShowPicture(f, p);
  ASSERT_TRUE(DeepPathApplies(f));
  const std::vector<EscapeRecord> row = RecordRow(f, 1, false);
  const BandEdges e = EdgesAlong(row, p.name);
  EXPECT_GE(e.edges, 8) << "the line should cross many bands";
  EXPECT_LT(e.worstEdge, 0.05) << "largest step within a band " << e.worstInside;
}

TEST(EscapeRecords, DistanceEstimateCarriesTheDerivativeByThePixel) {
  // The estimate is 2 |z| ln|z| / |grad|, grad the derivative of the escaped z with respect
  // to the pixel's column and row. Here grad comes from central differences of the orbit in
  // long double (the same escape step), for a holomorphic step, a stretched one (M2 != 2 M1)
  // and a turned view.
  struct Case {
    double m[4];
    double rotation;
    double x1, y1, x2, y2;
  } cases[] = {{{1, 2, 0, 0}, 0.0, -0.9, 0.3, -0.6, 0.45},
               {{1, 2.4, 0, 0}, 0.0, -1.0, 0.4, -0.6, 0.6},
               {{1, 2, 0, 0}, 0.7, 0.2, 0.6, 0.5, 0.75}};
  for (const Case& c : cases) {
    Fractal f;
    Configure(f, 1, 64, 32, c.x1, c.y1, c.x2, c.y2, 500, 1e6, c.m, c.rotation);
    const int row = 11;
    const std::vector<EscapeRecord> records = RecordRow(f, row, true);
    int checked = 0;
    for (int column = 0; column < f.renderWidth; column += 3) {
      const EscapeRecord& r = records[static_cast<size_t>(column)];
      if (r.Inside() || r.count < 5 || r.distance < 0.5f) continue;
      // z after the escaping step, as a function of the (fractional) pixel.
      auto orbit = [&](long double col, long double rw, long double& zx, long double& zy) {
        const long double dx = col * f.pixelStepX + f.x1 - f.centreX;
        const long double dy = f.centreY - (rw * f.pixelStepY + f.y1);
        const long double cx = f.centreX + dx * f.rotationCos - dy * f.rotationSin;
        const long double cy = f.centreY + dy * f.rotationCos + dx * f.rotationSin;
        long double x = c.m[2], y = c.m[3];
        for (int i = 0; i <= r.count; ++i) {
          const long double X = c.m[0] * (x * x - y * y) + cx, Y = c.m[1] * x * y + cy;
          x = X, y = Y;
        }
        zx = x, zy = y;
      };
      const long double h = 1e-5L;
      long double ax, ay, bx, by, cx2, cy2, dx2, dy2, zx, zy;
      orbit(column + h, row, ax, ay);
      orbit(column - h, row, bx, by);
      orbit(column, row + h, cx2, cy2);
      orbit(column, row - h, dx2, dy2);
      orbit(column, row, zx, zy);
      const long double ux = (ax - bx) / (2 * h), uy = (ay - by) / (2 * h);
      const long double wx = (cx2 - dx2) / (2 * h), wy = (cy2 - dy2) / (2 * h);
      const long double grad = std::sqrt(0.5L * (ux * ux + uy * uy + wx * wx + wy * wy));
      const long double modulus = std::sqrt(zx * zx + zy * zy);
      const double expected = static_cast<double>(2 * modulus * std::log(modulus) / grad);
      EXPECT_NEAR(r.distance, expected, 1e-3 * expected) << "column " << column;
      // The slope points where ln|z| grows fastest.
      const long double sx = zx * ux + zy * uy, sy = zx * wx + zy * wy;
      const long double s = std::sqrt(sx * sx + sy * sy);
      EXPECT_NEAR(r.slopeX, static_cast<double>(sx / s), 3e-3);
      EXPECT_NEAR(r.slopeY, static_cast<double>(sy / s), 3e-3);
      ++checked;
    }
    EXPECT_GE(checked, 3);
  }
  // Inside points carry no estimate.
  Fractal f;
  const double m[4] = {1, 2, 0, 0};
  Configure(f, 1, 16, 16, -0.2, -0.2, 0.2, 0.2, 200, 100.0, m);
  for (const EscapeRecord& r : RecordRow(f, 8, true)) {
    EXPECT_TRUE(r.Inside());
    EXPECT_EQ(r.distance, 0.0f);
  }
}

// The vector loops built for each instruction set the processor has: AVX2 and AVX-512 give
// the same indices and the same records, bit for bit (the widest is checked against the
// scalar loops by the tests above, through the engine's choice).
void Formula1Kernel256(const Fractal& f, const double* xs, const double* ys, int n, int* out);
void Formula1Kernel512(const Fractal& f, const double* xs, const double* ys, int n, int* out);
void Formula1Records256(const Fractal& f, const double* xs, const double* ys, int n,
                        const formula1_kernel::Steps& d, bool distance, EscapeRecord* out);
void Formula1Records512(const Fractal& f, const double* xs, const double* ys, int n,
                        const formula1_kernel::Steps& d, bool distance, EscapeRecord* out);

TEST(EscapeRecords, EachInstructionSetsLoopGivesTheSameIndicesAndRecords) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("avx512f"))
    GTEST_SKIP() << "the processor lacks AVX2 or AVX-512";
  // The classic set (M1 = 1: the loops leave out the products by M1), and M1 not 1 with a
  // start away from 0 (each lane starts again from (M3, M4)); then views where every point
  // ends at its first step, running out (one iteration) or escaping (a bailout of 0, where
  // the empty lanes' zeros escape too).
  struct Case {
    double m[4];
    int iterations;
    double bailout;
    bool varied;  // many indices, a tenth of the points inside, some distances estimated
  } cases[] = {{{1.0, 2.0, 0.0, 0.0}, 600, 100.0, true},
               {{1.0, 2.0, 0.21, -0.13}, 600, 100.0, true},
               {{0.85, -1.6, 0.3, -0.2}, 600, 100.0, true},
               {{1.0, 2.0, 0.0, 0.0}, 1, 100.0, false},
               {{1.0, 2.0, 0.0, 0.0}, 600, 0.0, false}};
  for (const Case& c : cases) {
    const auto& m = c.m;
    SCOPED_TRACE("M1 = " + std::to_string(m[0]) + ", M3 = " + std::to_string(m[2]) + ", " +
                 std::to_string(c.iterations) + " iterations, bailout " +
                 std::to_string(c.bailout));
    Fractal f;
    Configure(f, 1, 64, 40, -2.2, -1.2, 0.8, 1.2, c.iterations, c.bailout, m);
    // Points of every kind: quick escapes, the boundary, the inside.
    std::vector<double> xs, ys;
    for (int r = 0; r < 40; ++r)
      for (int col = 0; col < 61; ++col) {
        xs.push_back(-2.2 + 3.0 * col / 61);
        ys.push_back(-1.2 + 2.4 * r / 40);
      }
    const int n = static_cast<int>(xs.size());
    std::vector<int> scalar(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      scalar[static_cast<size_t>(k)] =
          f.formula(f, xs[static_cast<size_t>(k)], ys[static_cast<size_t>(k)]);
    EXPECT_GE(std::set<int>(scalar.begin(), scalar.end()).size(), c.varied ? 20u : 1u);
    // The points go to the loops in rows of one point, of fewer points than a vector has
    // lanes, of lengths that leave lanes empty at a row's end, and all at once.
    for (int row : {1, 3, 13, 50, n}) {
      SCOPED_TRACE("rows of " + std::to_string(row));
      auto inRows = [&](auto kernel) {
        for (int k = 0; k < n; k += row) kernel(static_cast<size_t>(k), std::min(row, n - k));
      };
      const formula1_kernel::Steps d{3.0 / 61, 0.0, 0.0, -2.4 / 40};
      std::vector<int> i256(static_cast<size_t>(n)), i512(static_cast<size_t>(n));
      inRows([&](size_t k, int count) {
        Formula1Kernel256(f, &xs[k], &ys[k], count, &i256[k]);
        Formula1Kernel512(f, &xs[k], &ys[k], count, &i512[k]);
      });
      for (size_t k = 0; k < scalar.size(); ++k) {
        ASSERT_EQ(i256[k], scalar[k]) << k;
        ASSERT_EQ(i512[k], scalar[k]) << k;
      }
      for (bool distance : {false, true}) {
        SCOPED_TRACE(distance ? "with the distance" : "without the distance");
        std::vector<EscapeRecord> r256(static_cast<size_t>(n)), r512(static_cast<size_t>(n));
        inRows([&](size_t k, int count) {
          Formula1Records256(f, &xs[k], &ys[k], count, d, distance, &r256[k]);
          Formula1Records512(f, &xs[k], &ys[k], count, d, distance, &r512[k]);
        });
        int inside = 0, estimated = 0;
        for (size_t k = 0; k < scalar.size(); ++k) {
          const EscapeRecord &a = r256[k], &b = r512[k];
          ASSERT_EQ(a.count, b.count) << k;
          ASSERT_EQ(a.fraction, b.fraction) << k;
          ASSERT_EQ(a.distance, b.distance) << k;
          ASSERT_EQ(a.slopeX, b.slopeX) << k;
          ASSERT_EQ(a.slopeY, b.slopeY) << k;
          ASSERT_EQ(IndexOfRecord(f, a), scalar[k]) << k;  // the counts are the formula's
          inside += a.Inside();
          estimated += a.distance > 0;
        }
        if (c.varied) {
          if (m[0] == 1.0 && m[2] == 0.0) {
            EXPECT_GT(inside, n / 10);
          }
          EXPECT_EQ(estimated > 0, distance);
        }
      }
    }
  }
}
