// The formula rows in vector lanes: for every formula number, the loops of each instruction
// set the processor has give exactly the scalar formula's colour indices and escape records
// (count and continuous value), over views that exercise every kind of point; and pictures
// drawn through them do not depend on the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/escape_records.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "engine/row_lanes.h"
#include "test_support.h"

namespace {

struct View {
  const char* name;
  double centreX, centreY, width;  // the plane's extent across the picture
  double rotation;                 // radians
  double m[4];
  double bailout;
  int iterations;
  int seed = 0;  // of the random rows
  const char* text = "";  // the fractal's text (131 steps by its characters)
};

// Shallow views and views at the precision limit, turned and not, seeds, and modifier sets
// that take each branch of the rows (M2 = 0 for the parity rows' undivided step, negative and
// fractional powers, folds either side).
constexpr View kViews[] = {
    {"whole", -0.4, 0.0, 4.4, 0.0, {1.0, 2.0, 0.0, 0.0}, 100.0, 160},
    {"whole, small bailout", 0.1, -0.2, 3.7, 0.0, {1.0, 2.0, 0.5, -0.25}, 4.0, 120},
    {"turned", -0.6, 0.3, 3.1, 0.7, {0.37, -0.81, 1.6, 0.45}, 50.0, 200, 7},
    {"second set", 0.2, 0.1, 5.0, 0.0, {-1.1, 0.55, -0.4, 2.0}, 16.0, 140, 12345},
    {"no divisor", -0.1, 0.05, 3.3, -1.3, {1.4, 0.0, 0.8, -0.6}, 100.0, 120},
    {"fractional", 0.35, -0.15, 2.6, 0.0, {2.5, -3.5, 0.3, 0.9}, 30.0, 150, 99},
    {"inversions", 0.0, 0.0, 4.6, 0.0, {-0.0937, -0.1413, 0.0, 0.0}, 100.0, 100},
    {"inversions, small bailout", 0.0, -0.02, 4.8, 0.0, {-0.4559, -1.569, 0.0, 0.0}, 0.39611, 100},
    {"folds", 0.0, 0.0, 8.5, 0.0, {0.0755, 0.4653, 0.4951, 0.5508}, 0.01, 120},
    {"folds, turned", -1.18, -0.88, 2.6, 0.4, {1.509, 0.9357, 0.2685, 2.355}, 0.48128, 120},
    {"shift every third step", -0.25, -0.04, 4.8, 0.0, {0.2197, 3.9218, 0.4293, 1.4854}, 4.0,
     40},
    {"near the limit", -0.743643887037151, 0.131825904205330, 4e-13, 0.0,
     {1.0, 2.0, 0.0, 0.0}, 100.0, 400},
    {"near the limit, turned", 0.2501, 0.0000123, 6e-14, 2.2, {1.0, 2.0, 0.0, 0.0}, 100.0, 300},
    // Texts of even and odd characters, and of one character.
    {"text", -0.525, -0.02, 3.35, 0.0, {-0.3265, -0.0488, 0.0, 0.0}, 4.0, 64, 0, "Mirabo!"},
    {"text, turned", -0.3, 0.1, 2.9, 0.3, {0.21, -0.43, 0.0, 0.0}, 9.0, 90, 0, "b"},
    // A modifier past the range where 136's bounds shortcut holds.
    {"a huge modifier", -0.2, 0.1, 4.0, 0.0, {0.8, 0.6, 1e101, 0.9}, 10.0, 60},
    // The bulb march (402) hitting and missing: power, half length, step factor, tenths of
    // the inner iterations; inner loops ended by the limit and by r reaching 4.
    {"bulb", -0.0469, 0.0, 2.61, 0.0, {4.785, 1.9409, 0.3788, 1.1206}, 0.03297, 64},
    {"bulb, turned", 0.1, -0.05, 2.9, 0.5, {8.0, 1.5, 0.55, 2.5}, 2.0, 90},
    {"bulb, negative power", 0.0, 0.1, 3.4, 0.0, {-3.0, 2.2, 0.3, 0.7}, 5.0, 80},
    // Whole powers 2 of the rows with a real power (the squared modulus to the power 1).
    {"square powers", 0.05, -0.1, 4.8, 0.0, {1.0, 2.0, 2.0, 0.0}, 100.0, 64},
};
constexpr int kBulbView = 16;  // the first of them
static_assert(std::string_view(kViews[kBulbView].name) == "bulb");

constexpr int kColumns = 41, kRows = 23;  // odd counts leave lanes empty at the end

void Configure(Fractal& f, int formula, const View& v, int w = kColumns, int h = kRows) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
  const double halfW = v.width / 2, halfH = v.width * h / w / 2;
  f.SetFractal(formula, v.iterations, v.bailout, v.rotation, v.seed, v.centreX - halfW,
               v.centreX + halfW, v.centreY - halfH, v.centreY + halfH, v.m[0], v.m[1], v.m[2],
               v.m[3], 0, 0.14, 1.0, 2);
  f.deepZoom = 0;
  f.record.customString1 = v.text;
}

struct Points {
  std::vector<double> xs, ys;
  int Count() const { return static_cast<int>(xs.size()); }
};

Points PointsOf(const Fractal& f) {
  Points p;
  for (int r = 0; r < f.renderHeight; ++r)
    for (int c = 0; c < f.renderWidth; ++c) {
      double x, y;
      f.CellToPlane(c, r, x, y);
      p.xs.push_back(x);
      p.ys.push_back(y);
    }
  return p;
}

// What EvaluateRecordRow's scalar sampling makes of a point.
EscapeRecord ScalarRecord(const Fractal& f, double x, double y) {
  EscapeProbe probe;
  escapeProbe = &probe;
  const int count = f.formula(f, x, y);
  escapeProbe = nullptr;
  EscapeRecord r;
  if (count >= 0 && count < f.iterations) {
    r.count = count;
    if (probe.reported)
      r.fraction = static_cast<float>(
          ContinuousEscapeValue(count, probe.last, probe.previous, f.bailout) - count);
  }
  return r;
}

struct InstructionSet {
  const char* name;
  const char* feature;
  LaneRowFns (*fns)(int);
};
const InstructionSet kSets[] = {{"AVX2", "avx2", LaneRowFnsAvx2},
                                {"AVX-512", "avx512f", LaneRowFnsAvx512}};

// The rows that stay scalar, and why. (The other own loops run in lanes: 402 in float lanes,
// 136, 400, 401, 403 and 404 as rows of the lane loop, 21, 118, 120, 131 and 138 in lane
// loops of their own.)
const std::vector<int> kScalarRows = {
    1,  // own vector loop
};

TEST(FormulaLanes, EveryRowOutsideTheScalarListHasLanesOnEveryInstructionSet) {
  for (int number : FormulaNumbers()) {
    const bool scalar =
        std::find(kScalarRows.begin(), kScalarRows.end(), number) != kScalarRows.end();
    for (const InstructionSet& set : kSets) {
      const LaneRowFns fns = set.fns(number);
      EXPECT_EQ(fns.index == nullptr, scalar) << number << " " << set.name;
      EXPECT_EQ(fns.record == nullptr, scalar) << number << " " << set.name;
    }
  }
}

TEST(FormulaLanes, EachInstructionSetGivesTheScalarIndicesAndRecords) {
  for (const InstructionSet& set : kSets) {
    if (!CpuHas(set.feature)) {
      std::printf("the processor lacks %s: its loops are not checked\n", set.name);
      continue;
    }
    for (int number : FormulaNumbers()) {
      const LaneRowFns fns = set.fns(number);
      if (fns.index == nullptr) continue;
      std::set<int> counts;  // the escape counts met (kInside among them)
      for (const View& v : kViews) {
        SCOPED_TRACE(std::string(set.name) + ", formula " + std::to_string(number) + ", " +
                     v.name);
        Fractal f;
        Configure(f, number, v);
        const Points p = PointsOf(f);
        const int n = p.Count();
        std::vector<int> lanes(static_cast<size_t>(n), -7);
        fns.index(f, p.xs.data(), p.ys.data(), n, lanes.data());
        for (int k = 0; k < n; ++k)
          ASSERT_EQ(lanes[static_cast<size_t>(k)], f.formula(f, p.xs[k], p.ys[k]))
              << "point " << k << " (" << p.xs[k] << ", " << p.ys[k] << ")";
        const CountingColours counting(f);
        std::vector<EscapeRecord> records(static_cast<size_t>(n));
        fns.record(f, p.xs.data(), p.ys.data(), n, records.data());
        for (int k = 0; k < n; ++k) {
          const EscapeRecord want = ScalarRecord(f, p.xs[k], p.ys[k]);
          const EscapeRecord& got = records[static_cast<size_t>(k)];
          ASSERT_EQ(got.count, want.count) << "point " << k;
          ASSERT_TRUE(SameBits(got.fraction, want.fraction))
              << "point " << k << ": " << got.fraction << " against " << want.fraction;
          counts.insert(got.count);
        }
      }
      // The views reach points of many escape steps for every row (else the table proves
      // little); the march's rays both hit the bulb and miss it.
      EXPECT_GE(counts.size(), 5u) << number;
      if (number == 402) {
        EXPECT_EQ(counts.count(EscapeRecord::kInside), 1u);
      }
    }
  }
}

// One step on its own, bit for bit, from orbit values of every kind: ordinary, tiny, huge,
// zero of either sign, infinite and not a number (where a
// picture's escape test would hide a difference in the last bit, this does not).
TEST(FormulaLanes, EachInstructionSetStepsLikeTheScalarStep) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double parts[] = {0.0,   -0.0,   0.5,    -0.75, 1.0,    -1.0,    2.0,   1.7e-3, -3.3,
                          1e-160, -2e150, 1e300, 7.25,  -0.3,   0.1234567, 1e8, inf, -inf,
                          nan,   2.5e-5, 3.0,    -2.0,  0.7,    4e15};
  std::vector<double> zr, zi, cr, ci;
  std::vector<int> is;
  int k = 0;
  for (double a : parts)
    for (double b : parts) {
      zr.push_back(a);
      zi.push_back(b);
      cr.push_back(parts[(k * 7 + 3) % std::size(parts)] * 0.5);
      ci.push_back(parts[(k * 5 + 1) % std::size(parts)] * 0.25);
      is.push_back(k % 9);
      ++k;
    }
  while (zr.size() % 8 != 0) {  // whole vectors of either width
    zr.push_back(0.25), zi.push_back(-0.5), cr.push_back(0.1), ci.push_back(0.2);
    is.push_back(1);
  }
  const int n = static_cast<int>(zr.size());
  // Every NaN alike: which operand's NaN an operation passes on is the compiler's choice
  // for a commutative one, and no test or colour tells NaNs apart.
  auto same = [](double a, double b) {
    return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (const InstructionSet& set : kSets) {
    if (!CpuHas(set.feature)) continue;
    for (int number : FormulaNumbers()) {
      const LaneRowFns fns = set.fns(number);
      if (fns.step == nullptr) continue;
      const RowStepFn scalar = ScalarRowStep(number);
      ASSERT_NE(scalar, nullptr) << number;
      for (const View& v : kViews) {
        SCOPED_TRACE(std::string(set.name) + ", formula " + std::to_string(number) + ", " +
                     v.name);
        Fractal f;
        Configure(f, number, v, 8, 8);
        std::vector<double> ar(n), ai(n), av(n), br(n), bi(n), bv(n);
        scalar(f, n, zr.data(), zi.data(), cr.data(), ci.data(), is.data(), ar.data(),
               ai.data(), av.data());
        fns.step(f, n, zr.data(), zi.data(), cr.data(), ci.data(), is.data(), br.data(),
                 bi.data(), bv.data());
        for (int j = 0; j < n; ++j) {
          ASSERT_TRUE(same(ar[j], br[j]) && same(ai[j], bi[j]) && same(av[j], bv[j]))
              << "z = (" << zr[j] << ", " << zi[j] << "), c = (" << cr[j] << ", " << ci[j]
              << "), i = " << is[j] << ": scalar (" << ar[j] << ", " << ai[j] << "; " << av[j]
              << "), lanes (" << br[j] << ", " << bi[j] << "; " << bv[j] << ")";
        }
      }
    }
  }
}

// A stop request gives up the points still running in the lanes (their values are never
// shown) instead of running them to the end: the bulb's long march, a row of the lane loop
// and a lane loop of its own, with points that would take 2^17 steps. Points answered before
// the request was read have the scalar loop's answer.
TEST(FormulaLanes, AStopRequestGivesUpThePointsInTheLanes) {
  struct Case {
    int formula;
    int view;
  };
  const Case cases[] = {{402, kBulbView}, {136, 5}, {138, 2}, {400, 6}};
  const std::atomic<int> stop{1};
  constexpr int kUntouched = -7;
  for (const InstructionSet& set : kSets) {
    if (!CpuHas(set.feature)) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(set.name) + ", formula " + std::to_string(c.formula));
      View v = kViews[c.view];
      v.iterations = 1 << 17;
      Fractal f;
      Configure(f, c.formula, v);
      const Points p = PointsOf(f);
      const int n = p.Count();
      std::vector<int> lanes(static_cast<size_t>(n), kUntouched);
      f.iterationStop = &stop;
      set.fns(c.formula).index(f, p.xs.data(), p.ys.data(), n, lanes.data());
      f.iterationStop = nullptr;
      int givenUp = 0;
      for (int k = 0; k < n; ++k) {
        if (lanes[static_cast<size_t>(k)] == kUntouched)
          ++givenUp;
        else
          ASSERT_EQ(lanes[static_cast<size_t>(k)], f.formula(f, p.xs[k], p.ys[k])) << k;
      }
      EXPECT_GT(givenUp, 0);
    }
  }
}

// Through the engine (its own choice of instruction set): the picture and its records are
// the same with 1, 2 and 3 threads, and the same as the scalar formula's, pixel by pixel.
TEST(FormulaLanes, PicturesAgreeAcrossThreadCountsAndWithTheScalarFormula) {
  for (int number : FormulaNumbers()) {
    // The turned view; the bulb's own for the march (elsewhere its rays miss everything).
    const View& v = number == 402 ? kViews[kBulbView] : kViews[2];
    {
      Fractal f;
      Configure(f, number, v, 8, 8);
      if (LaneRowsFor(f).index == nullptr) continue;
    }
    SCOPED_TRACE("formula " + std::to_string(number));
    std::vector<int> first;
    for (int threads : {1, 2, 3}) {
      Fractal f;
      Configure(f, number, v, 57, 35);
      f.renderThreads = threads;
      ASSERT_EQ(RenderPicture(f, 0), 1);
      std::vector<int> picture(f.iterationBuffer.begin(),
                               f.iterationBuffer.begin() + 57 * 35);
      if (threads == 1) {
        for (int r = 0; r < 35; ++r)
          for (int c = 0; c < 57; ++c) {
            double x, y;
            f.CellToPlane(c, r, x, y);
            ASSERT_EQ(picture[static_cast<size_t>(r * 57 + c)], f.formula(f, x, y))
                << c << ", " << r;
          }
        first = picture;
      } else {
        EXPECT_EQ(picture, first) << threads << " threads";
      }
    }
  }
}

// Rows longer than the chunk the vector loops take at once (a worker's share of a row goes to
// them in pieces): every cell of every piece gets the scalar formula's index, with one worker
// and with two, and its escape record (count and continuous value) where the colouring asks
// for records, over every cell of a row and over every other one.
TEST(FormulaLanes, RowsLongerThanAChunkGiveEveryCellTheScalarValue) {
  constexpr int kWide = 600, kHigh = 3;
  // Formula 1's own loop, rows with and without a state, an own loop.
  for (int number : {1, 19, 126, 137, 21}) {
    for (int threads : {1, 2}) {
      SCOPED_TRACE("formula " + std::to_string(number) + ", " + std::to_string(threads) +
                   " threads");
      Fractal f;
      Configure(f, number, kViews[2], kWide, kHigh);
      f.renderThreads = threads;
      ASSERT_EQ(RenderPicture(f, 0), 1);
      for (int r = 0; r < kHigh; ++r)
        for (int c = 0; c < kWide; ++c) {
          double x, y;
          f.CellToPlane(c, r, x, y);
          ASSERT_EQ(f.iterationBuffer[static_cast<size_t>(r * kWide + c)], f.formula(f, x, y))
              << c << ", " << r;
        }
    }
    for (int stride : {1, 2}) {
      SCOPED_TRACE("formula " + std::to_string(number) + ", records, every " +
                   std::to_string(stride) + " cells");
      Fractal f;
      Configure(f, number, kViews[2], kWide, kHigh);
      const CountingColours counting(f);
      const int count = kWide / stride;
      std::vector<EscapeRecord> records(static_cast<size_t>(count));
      const std::atomic<int> never{0};
      ASSERT_TRUE(EvaluateRecordRow(f, 0, 1, stride - 1, stride, count, records.data(),
                                    kRecordValue, never));
      for (int k = 0; k < count; ++k) {
        double x, y;
        f.CellToPlane(stride - 1 + k * stride, 1, x, y);
        const EscapeRecord want = ScalarRecord(f, x, y);
        const EscapeRecord& got = records[static_cast<size_t>(k)];
        ASSERT_EQ(got.count, want.count) << "cell " << k;
        ASSERT_TRUE(SameBits(got.fraction, want.fraction)) << "cell " << k;
      }
    }
  }
}

}  // namespace
