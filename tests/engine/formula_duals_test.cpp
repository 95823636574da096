// The distance estimate and slope of the formula rows other than formula 1, from their steps
// over dual numbers: asking for them leaves the counts and continuous values as they were (bit
// for bit), they carry the derivative of the escaped z by the pixel (against central
// differences of the formula's own double step), they do not depend on the thread count, and
// points that never escape carry none; the loops in vector lanes of every instruction set give
// the scalar dual loop's records bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/escape_records.h"
#include "engine/formula_duals.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "engine/row_lanes.h"
#include "test_support.h"

namespace {

enum class Start { kC, kZero, kM1M2 };

struct Case {
  const char* name;
  int formula;
  double m[4];
  int seed;
  double x1, y1, x2, y2;
  double bailout;
  Start start;      // the row's z0, for the differences
  bool distance;    // whether the formula keeps a distance at all
};

// One or two of each family, at the views of the fractals shipped with them.
const Case kCases[] = {
    {"power 2.457 Julia (116)", 116, {0.785, 2.457, 0.3397, 0}, 0, -1.3775, -1.1019, 1.4275,
     1.0019, 4.0, Start::kC, true},
    {"abs-folded (115)", 115, {1.0009, 1.3514, 2.3066, 0}, 0, -2.1637, -1.5713, 2.1263, 1.6462,
     4.0, Start::kZero, true},
    {"random abs powers (101)", 101, {0.1343, 0.4356, 0.493, 0}, 7, -2.1708, -1.1812, 0.9458,
     1.1562, 4.0, Start::kZero, true},
    {"sine quotient power (17)", 17, {1, 0, 2, 0}, 0, -2.4, -1.8, 2.4, 1.8, 100.0, Start::kC,
     true},
    {"rational quotient (10)", 10, {-0.2187, -0.5707, 1.8725, 1.0678}, 0, -5.6109, -3.0059,
     2.7422, 3.2590, 100.0, Start::kM1M2, true},
    {"z + p z / sin z + q (24)", 24, {-0.1545, -0.4638, 0.6895, -0.0449}, 0, -8, -6, 8, 6, 100.0,
     Start::kC, true},
    // The other real and complex functions: exp, sqrt, tan, log, tan z, a power of z.
    {"exp, cos, sin (6)", 6, {0.3875, 0.1693, 0, 0}, 0, -5.8, -2.625, 1.2, 2.625, 100.0,
     Start::kC, true},
    {"sqrt of squares (112)", 112, {1.8215, 1.0002, 1.7119, 0}, 0, -2.375, -1.7344, 2.3, 1.7719,
     4.0, Start::kZero, true},
    {"tan of squares (113)", 113, {1.5079, 0.9984, 1.1791, 0}, 0, -2.3438, -1.8, 2.4562, 1.8, 4.0,
     Start::kZero, true},
    {"tan quotient power (19)", 19, {0.6504, 0.0152, 2.197, 0}, 0, -2.4, -1.8, 2.4, 1.8, 100.0,
     Start::kC, true},
    {"log z^2 + c (127)", 127, {0.4175, -0.0252, 0, 0}, 0, -1.9275, -1.6519, 2.5275, 1.6894,
     11.16594, Start::kM1M2, true},
    {"(M3 / c)^z + M4 / c (137)", 137, {0.0846, 0.6108, 1.2846, -0.3851}, 0, -3.2625, -1.8,
     1.5375, 1.8, 100.0, Start::kM1M2, true},
    // Without an estimate: a test on the value falling below the bailout, an own loop.
    {"inward test (9)", 9, {0.1, 0.2, 1, 1}, 0, -2.2, -1.5, 0.8, 1.5, 100.0, Start::kC, false},
    {"own loop (21)", 21, {0.3, 0.1, 7, 1}, 0, -2.2, -1.5, 0.8, 1.5, 100.0, Start::kC, false},
};

constexpr int kWidth = 48, kHeight = 27, kIterations = 200;

void Configure(Fractal& f, const Case& c, double x1, double y1, double x2, double y2,
               double rotation) {
  f.renderWidth = kWidth;
  f.renderHeight = kHeight;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
  f.SetFractal(c.formula, kIterations, c.bailout, rotation, c.seed, x1, x2, y1, y2, c.m[0],
               c.m[1], c.m[2], c.m[3], 1, 0.14, 1.0, 2);
}

std::vector<EscapeRecord> Picture(Fractal& f, int wants, int a = 0) {
  std::vector<EscapeRecord> out(static_cast<size_t>(kWidth * kHeight));
  const std::atomic<int> never{0};
  const CountingColours counting(f);
  for (int row = 0; row < kHeight; ++row)
    EXPECT_TRUE(EvaluateRecordRow(f, a, row, 0, 1, kWidth, out.data() + row * kWidth, wants,
                                  never));
  return out;
}

// The shallow view of a case and a view 300 times narrower, turned, about the escaped pixel
// of the shallow view with the highest count (next to the set).
struct View {
  const char* name;
  double x1, y1, x2, y2, rotation;
};
std::vector<View> ViewsOf(const Case& c) {
  std::vector<View> views{{"shallow", c.x1, c.y1, c.x2, c.y2, 0.0}};
  Fractal f;
  Configure(f, c, c.x1, c.y1, c.x2, c.y2, 0.0);
  const std::vector<EscapeRecord> records = Picture(f, kRecordValue);
  int best = -1;
  for (int k = 0; k < kWidth * kHeight; ++k)
    if (!records[static_cast<size_t>(k)].Inside() &&
        (best < 0 || records[static_cast<size_t>(k)].count > records[static_cast<size_t>(best)].count))
      best = k;
  if (best < 0) return views;
  double x, y;
  f.CellToPlane(best % kWidth, best / kWidth, x, y);
  const double hw = (c.x2 - c.x1) / 600, hh = (c.y2 - c.y1) / 600;
  views.push_back({"zoomed and turned", x - hw, y - hh, x + hw, y + hh, 0.6});
  return views;
}

bool SameRecords(const std::vector<EscapeRecord>& a, const std::vector<EscapeRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].count != b[i].count || a[i].fraction != b[i].fraction ||
        a[i].distance != b[i].distance || a[i].slopeX != b[i].slopeX ||
        a[i].slopeY != b[i].slopeY)
      return false;
  return true;
}

// The escaped z of the pixel (column, row), fractional, after count + 1 steps of the
// formula's own double step.
struct Z {
  double x, y;
};
Z Orbit(const Fractal& f, const Case& c, RowStepFn step, double column, double row, int count) {
  const double dx = column * f.pixelStepX + f.x1 - f.centreX;
  const double dy = f.centreY - (row * f.pixelStepY + f.y1);
  double cx = f.centreX + dx * f.rotationCos - dy * f.rotationSin;
  double cy = f.centreY + dy * f.rotationCos + dx * f.rotationSin;
  double zx = c.start == Start::kC ? cx : c.start == Start::kM1M2 ? c.m[0] : 0.0;
  double zy = c.start == Start::kC ? cy : c.start == Start::kM1M2 ? c.m[1] : 0.0;
  for (int i = 0; i <= count; ++i) {
    double nx, ny, v;
    step(f, 1, &zx, &zy, &cx, &cy, &i, &nx, &ny, &v);
    zx = nx, zy = ny;
  }
  return {zx, zy};
}

struct InstructionSet {
  const char* name;
  const char* feature;
  DualLaneFns (*fns)(int);
};
const InstructionSet kSets[] = {{"AVX2", "avx2", DualLaneFnsAvx2},
                                {"AVX-512", "avx512f", DualLaneFnsAvx512}};

// The plane's step of one column and one row of f's picture, as the records take it.
formula1_kernel::Steps PixelStepsOf(const Fractal& f) {
  return {f.pixelStepX * f.rotationCos, f.pixelStepX * f.rotationSin,
          f.pixelStepY * f.rotationSin, -f.pixelStepY * f.rotationCos};
}

// Every pixel's record through the scalar dual loop and through one instruction set's lanes
// (handed the row in two parts, the first shorter than the lanes, so that lanes run empty),
// compared bit for bit; the number of pixels with a distance.
int CompareLanesWithScalar(Fractal& f, DualLaneRecordFn lanes, const std::string& what) {
  const DualRecordFn scalar = DualRecordFor(f);
  EXPECT_NE(scalar, nullptr) << what;
  if (scalar == nullptr) return 0;
  const CountingColours counting(f);
  const formula1_kernel::Steps d = PixelStepsOf(f);
  const int w = f.renderWidth;
  std::vector<double> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w));
  int estimated = 0;
  for (int row = 0; row < f.renderHeight; ++row) {
    for (int k = 0; k < w; ++k)
      f.CellToPlane(k, row, xs[static_cast<size_t>(k)], ys[static_cast<size_t>(k)]);
    EscapeRecord unset;
    unset.count = -7;
    std::vector<EscapeRecord> got(static_cast<size_t>(w), unset);
    constexpr int kFirst = 3;
    lanes(f, xs.data(), ys.data(), kFirst, d, got.data());
    lanes(f, xs.data() + kFirst, ys.data() + kFirst, w - kFirst, d, got.data() + kFirst);
    for (int k = 0; k < w; ++k) {
      const EscapeRecord want =
          scalar(f, xs[static_cast<size_t>(k)], ys[static_cast<size_t>(k)], d);
      const EscapeRecord& r = got[static_cast<size_t>(k)];
      const bool same = r.count == want.count && SameBits(r.fraction, want.fraction) &&
                        SameBits(r.distance, want.distance) && SameBits(r.slopeX, want.slopeX) &&
                        SameBits(r.slopeY, want.slopeY);
      EXPECT_TRUE(same) << what << ", pixel " << k << ", " << row << ": count " << r.count
                        << " against " << want.count << ", distance " << r.distance
                        << " against " << want.distance << ", slope (" << r.slopeX << ", "
                        << r.slopeY << ") against (" << want.slopeX << ", " << want.slopeY
                        << ")";
      if (!same) return estimated;
      if (want.distance > 0.0f) ++estimated;
    }
  }
  return estimated;
}

// Views for every row with lanes: modifier sets that take each branch of the rows (folds
// either side, negative and fractional powers, M2 = 0 for the parity rows' undivided step),
// turned and not, seeds for the random rows.
struct SweepView {
  const char* name;
  double m[4];
  int seed;
  double x1, y1, x2, y2;
  double bailout;
  double rotation;
};
const SweepView kSweep[] = {
    {"whole", {1.0, 2.0, 0.0, 0.0}, 0, -2.6, -1.5, 1.8, 1.5, 100.0, 0.0},
    {"turned, seed 7", {0.37, -0.81, 1.6, 0.45}, 7, -2.2, -1.0, 1.0, 1.6, 50.0, 0.7},
    {"fractional, seed 99", {2.5, -3.5, 0.3, 0.9}, 99, -0.95, -1.0, 1.65, 0.7, 30.0, 0.0},
    {"no divisor, turned", {1.4, 0.0, 0.8, -0.6}, 0, -1.75, -1.0, 1.55, 1.1, 100.0, -1.3},
    {"second set, seed 12345", {-1.1, 0.55, -0.4, 2.0}, 12345, -2.3, -1.5, 2.7, 1.7, 16.0, 0.0},
};

void Configure(Fractal& f, int formula, const SweepView& v) {
  const Case c{v.name, formula, {v.m[0], v.m[1], v.m[2], v.m[3]}, v.seed, v.x1, v.y1, v.x2,
               v.y2, v.bailout, Start::kC, true};
  Configure(f, c, v.x1, v.y1, v.x2, v.y2, v.rotation);
}

}  // namespace

TEST(FormulaDuals, EveryFormulaWithADistanceHasLanesOnEveryInstructionSet) {
  // No row with a distance stays on the scalar dual loop; rows without one have no lanes.
  for (int number : FormulaNumbers()) {
    Fractal f;
    Configure(f, number, kSweep[0]);
    const bool distance = DualRecordFor(f) != nullptr;
    for (const InstructionSet& set : kSets)
      EXPECT_EQ(set.fns(number).record != nullptr, distance) << number << " " << set.name;
    if (CpuHas("avx2")) {
      EXPECT_EQ(DualLaneRecordsFor(f) != nullptr, distance) << number;
    }
  }
}

TEST(FormulaDuals, EachInstructionSetGivesTheScalarDualRecords) {
  // Count, continuous value, distance and slope bit for bit: the table's cases at both their
  // views, and every row with lanes over the sweep's views.
  for (const InstructionSet& set : kSets) {
    if (!CpuHas(set.feature)) {
      std::printf("the processor lacks %s: its loops are not checked\n", set.name);
      continue;
    }
    for (const Case& c : kCases) {
      if (!c.distance) continue;
      for (const View& v : ViewsOf(c)) {
        Fractal f;
        Configure(f, c, v.x1, v.y1, v.x2, v.y2, v.rotation);
        const std::string what = std::string(set.name) + ", " + c.name + ", " + v.name;
        EXPECT_GT(CompareLanesWithScalar(f, set.fns(c.formula).record, what), 100) << what;
      }
    }
    for (int number : FormulaNumbers()) {
      const DualLaneRecordFn lanes = set.fns(number).record;
      if (lanes == nullptr) continue;
      int estimated = 0;
      for (const SweepView& v : kSweep) {
        Fractal f;
        Configure(f, number, v);
        estimated += CompareLanesWithScalar(f, lanes,
                                            std::string(set.name) + ", formula " +
                                                std::to_string(number) + ", " + v.name);
      }
      // The views reach escaped points with an estimate for every row (else they prove little).
      EXPECT_GT(estimated, 50) << set.name << ", formula " << number;
    }
  }
}

TEST(FormulaDuals, EachInstructionSetStepsLikeTheScalarDualStep) {
  // One step on its own, values and parts bit for bit, from values of every kind (zero of
  // either sign, tiny, huge, infinite, not a number) with parts of every kind, also 0 beside
  // a value whose function's derivative is infinite: where a picture would hide a difference
  // (a fold at -0, a part that stays 0), this does not.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,  -0.0,  0.5,     -0.75, 1.0,  -1.0, 2.0,   1.7e-3, -3.3, 1e-160,
                           -2e150, 1e300, 7.25, -0.3, 0.1234567, 1e8, inf, -inf, nan, 3.0};
  const double parts[] = {0.0, -0.0, 1.0, -2.5, 1e-170, 3e160, 0.3, inf, nan, -0.0625};
  constexpr int kParts = static_cast<int>(std::size(parts));
  std::vector<double> z[6], c[6];
  std::vector<int> is;
  int k = 0;
  for (double a : values)
    for (double b : values) {
      const double zp[6] = {a, parts[k % kParts], parts[(k / 3 + 1) % kParts],
                            b, parts[(k / 7 + 2) % kParts], parts[(k / 2 + 5) % kParts]};
      // c ordinary but for its parts, which may be 0 (a constant) or not.
      const double cp[6] = {values[(k * 7 + 3) % 16] * 0.5, k % 4 == 0 ? 0.0 : 0.01, 0.0,
                            values[(k * 5 + 1) % 16] * 0.25, 0.0, k % 5 == 0 ? 0.0 : -0.01};
      for (int p = 0; p < 6; ++p) z[p].push_back(zp[p]), c[p].push_back(cp[p]);
      is.push_back(k % 9);
      ++k;
    }
  while (is.size() % 8 != 0) {  // whole vectors of either width
    for (int p = 0; p < 6; ++p) z[p].push_back(0.25), c[p].push_back(p % 3 == 0 ? 0.1 : 0.0);
    is.push_back(1);
  }
  const int n = static_cast<int>(is.size());
  const double* zs[6];
  const double* cs[6];
  for (int p = 0; p < 6; ++p) zs[p] = z[p].data(), cs[p] = c[p].data();
  // Every NaN alike: which operand's NaN an operation passes on is the compiler's choice for
  // a commutative one, and no record tells NaNs apart.
  auto same = [](double a, double b) {
    return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (const InstructionSet& set : kSets) {
    if (!CpuHas(set.feature)) continue;
    for (int number : FormulaNumbers()) {
      const DualStepFn lanes = set.fns(number).step;
      if (lanes == nullptr) continue;
      const DualStepFn scalar = ScalarDualStep(number);
      ASSERT_NE(scalar, nullptr) << number;
      for (const SweepView& v : kSweep) {
        SCOPED_TRACE(std::string(set.name) + ", formula " + std::to_string(number) + ", " +
                     v.name);
        Fractal f;
        Configure(f, number, v);
        std::vector<double> a[7], b[7];
        double* as[6];
        double* bs[6];
        for (int p = 0; p < 7; ++p)
          a[p].resize(static_cast<size_t>(n)), b[p].resize(static_cast<size_t>(n));
        for (int p = 0; p < 6; ++p) as[p] = a[p].data(), bs[p] = b[p].data();
        scalar(f, n, zs, cs, is.data(), as, a[6].data());
        lanes(f, n, zs, cs, is.data(), bs, b[6].data());
        for (int j = 0; j < n; ++j) {
          bool all = true;
          for (int p = 0; p < 7; ++p) all = all && same(a[p][j], b[p][j]);
          if (all) continue;
          std::string got;
          for (int p = 0; p < 7; ++p)
            got += " " + std::to_string(a[p][j]) + "/" + std::to_string(b[p][j]);
          ADD_FAILURE() << "z = (" << z[0][j] << " " << z[1][j] << " " << z[2][j] << ", "
                        << z[3][j] << " " << z[4][j] << " " << z[5][j] << "), c = (" << c[0][j]
                        << ", " << c[3][j] << "), i = " << is[j]
                        << ": scalar/lanes of the six parts and the test value:" << got;
          break;
        }
      }
    }
  }
}

TEST(FormulaDuals, DistanceLeavesTheCountsAndValuesAndCarriesAnEstimate) {
  // With the distance asked, every record's count and continuous value is the one without,
  // bit for bit (also supersampled); the formulas that keep an estimate give one to most
  // escaped points with a unit slope, the others none.
  for (const Case& c : kCases) {
    for (const View& v : ViewsOf(c)) {
      for (int a : {0, 2}) {
        const std::string what = std::string(c.name) + ", " + v.name + ", a = " + std::to_string(a);
        Fractal f;
        Configure(f, c, v.x1, v.y1, v.x2, v.y2, v.rotation);
        const std::vector<EscapeRecord> plain = Picture(f, kRecordValue, a);
        const std::vector<EscapeRecord> with = Picture(f, kRecordValue | kRecordDistance, a);
        int escaped = 0, estimated = 0, differ = 0;
        for (size_t k = 0; k < plain.size(); ++k) {
          if (plain[k].count != with[k].count || plain[k].fraction != with[k].fraction) ++differ;
          if (with[k].Inside()) continue;
          ++escaped;
          if (with[k].distance > 0.0f) {
            ++estimated;
            EXPECT_NEAR(std::hypot(with[k].slopeX, with[k].slopeY), 1.0, 1e-5) << what;
          }
        }
        EXPECT_EQ(differ, 0) << what;
        ASSERT_GT(escaped, 20) << what;
        if (c.distance)
          EXPECT_GT(estimated, escaped * 9 / 10) << what;
        else
          EXPECT_EQ(estimated, 0) << what;
      }
    }
  }
}

TEST(FormulaDuals, EstimateCarriesTheDerivativeByThePixel) {
  // The estimate is 2 |z| ln|z| / |grad| and the slope (z . u, z . w) normalised, u and w the
  // derivatives of the escaped z by the pixel's column and row. Here they come from central
  // differences of the formula's own double step, where differences of two widths agree
  // (away from a fold, where the orbit's derivative jumps).
  for (const Case& c : kCases) {
    if (!c.distance) continue;
    const RowStepFn step = ScalarRowStep(c.formula);
    ASSERT_NE(step, nullptr) << c.name;
    for (const View& v : ViewsOf(c)) {
      const std::string what = std::string(c.name) + ", " + v.name;
      Fractal f;
      Configure(f, c, v.x1, v.y1, v.x2, v.y2, v.rotation);
      const std::vector<EscapeRecord> records = Picture(f, kRecordValue | kRecordDistance);
      int checked = 0;
      double worst = 0.0;
      for (int k = 0; k < kWidth * kHeight; ++k) {
        const EscapeRecord& r = records[static_cast<size_t>(k)];
        if (r.Inside() || r.distance <= 0.0f) continue;
        const double column = k % kWidth, row = k / kWidth;
        // The derivative by one variable from differences of width 2h.
        auto derivative = [&](double h, bool byColumn) {
          const Z p = Orbit(f, c, step, column + (byColumn ? h : 0), row + (byColumn ? 0 : h),
                            r.count);
          const Z m = Orbit(f, c, step, column - (byColumn ? h : 0), row - (byColumn ? 0 : h),
                            r.count);
          return Z{(p.x - m.x) / (2 * h), (p.y - m.y) / (2 * h)};
        };
        // Differences of widths 2h and h/2 that agree, for the narrowest h of a few where they
        // do (too narrow a difference is rounding noise where |z| grows fast); where none agree a
        // fold lies close by, where the orbit's derivative jumps.
        Z u{}, w{};
        double size = 0.0;
        bool agree = false;
        for (double h : {1e-4, 1e-3, 1e-2}) {
          const Z u1 = derivative(h, true), w1 = derivative(h, false);
          u = derivative(h / 4, true), w = derivative(h / 4, false);
          size = std::hypot(std::hypot(u.x, u.y), std::hypot(w.x, w.y));
          const double spread = std::hypot(std::hypot(u1.x - u.x, u1.y - u.y),
                                           std::hypot(w1.x - w.x, w1.y - w.y));
          agree = size > 0.0 && spread < 1e-5 * size;
          if (agree) break;
        }
        if (!agree) continue;
        const Z z = Orbit(f, c, step, column, row, r.count);
        const double modulus = std::hypot(z.x, z.y);
        const double grad = std::sqrt(0.5 * (u.x * u.x + u.y * u.y + w.x * w.x + w.y * w.y));
        const double expected = 2 * modulus * std::log(modulus) / grad;
        const double error = std::fabs(r.distance - expected) / expected;
        worst = std::max(worst, error);
        EXPECT_LT(error, 1e-4) << what << ", pixel " << column << ", " << row;
        const double sx = z.x * u.x + z.y * u.y, sy = z.x * w.x + z.y * w.y;
        const double s = std::hypot(sx, sy);
        EXPECT_NEAR(r.slopeX, sx / s, 1e-4) << what << ", pixel " << column << ", " << row;
        EXPECT_NEAR(r.slopeY, sy / s, 1e-4) << what << ", pixel " << column << ", " << row;
        ++checked;
      }
      EXPECT_GE(checked, 20) << what;
      std::printf("%s: %d pixels, largest relative error of the distance %.2g\n", what.c_str(),
                  checked, worst);
    }
  }
}

TEST(FormulaDuals, RecordsAreTheSameOnAnyThreadCountAndInsidePointsCarryNone) {
  for (const Case& c : kCases) {
    for (const View& v : ViewsOf(c)) {
      for (int supersample : {0, 2}) {
        const std::string what =
            std::string(c.name) + ", " + v.name + ", supersample " + std::to_string(supersample);
        Fractal f;
        Configure(f, c, v.x1, v.y1, v.x2, v.y2, v.rotation);
        f.colouring.method = ColouringMethod::kSmooth;
        f.colouring.distance = 1.0;
        f.colouring.light = true;
        std::vector<std::vector<EscapeRecord>> byThreads;
        for (int threads : {1, 2, 3}) {
          f.renderThreads = threads;
          ASSERT_EQ(RenderPicture(f, supersample), 1) << what;
          byThreads.push_back(f.escapeRecords);
        }
        EXPECT_TRUE(SameRecords(byThreads[0], byThreads[1])) << what;
        EXPECT_TRUE(SameRecords(byThreads[0], byThreads[2])) << what;
        for (const EscapeRecord& r : byThreads[0]) {
          if (!r.Inside()) continue;
          EXPECT_EQ(r.distance, 0.0f) << what;
          EXPECT_EQ(r.slopeX, 0.0f) << what;
          EXPECT_EQ(r.slopeY, 0.0f) << what;
        }
      }
    }
  }
}
