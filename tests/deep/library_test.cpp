// The deep library driven by its parameters value alone: no engine, only DeepParams and a
// reference cache of the caller's.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "deep/delta.h"
#include "deep/formula1.h"
#include "deep/params.h"
#include "deep/render.h"
#include "deep_formula_brute_force.h"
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

TEST(DeepLibrary, TheClassicSetsStepIsTheGeneralStepToTheBit) {
  // Formula 1's step with M1 = 1 and M2 = 2 leaves out the product by 1 and doubles by a sum:
  // the same numbers, also where products underflow, overflow or meet infinities and NaNs.
  struct Case {
    double X, Y, zx, zy, dcx, dcy;
  };
  const double inf = HUGE_VAL, nan = std::nan("");
  const Case cases[] = {
      {0.25, -0.5, 1e-3, -2e-3, 1e-4, 3e-4},
      {-1.75, 1e-3, 3e-300, -7e-301, 1e-300, -2e-300},  // offsets at double's end
      {0.0, 0.0, 1e-170, 3e-170, 0.0, -0.0},            // products below its normal range
      {1e-310, -4e-312, 2e-309, 5e-310, 1e-311, 0.0},   // subnormal all through
      {1.5, -0.75, -0.0, 0.0, -0.0, -0.0},              // signed zeros
      {1e200, 3e200, 1e150, -2e150, 1.0, 1.0},          // products past double's range
      {0.5, 0.5, inf, 1.0, 0.0, 0.0},
      {0.5, -inf, 1e-5, 2e-5, 1e-6, 1e-6},
      {0.5, 0.5, nan, 1e-3, 0.0, 0.0},
      {-0.1, 0.65, 1e308, 1e308, 1e308, -1e308},  // v + v past the largest double
  };
  DeepParams d;
  d.formula = 1;
  d.modifier1 = 1.0;
  d.modifier2 = 2.0;
  ASSERT_TRUE(Formula1ClassicOffset::Applies(d.modifier1, d.modifier2));
  const auto p = Formula1Offset::MakeParams<DoubleOps>(d);
  const auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  };
  // And points of an orbit's size with offsets and dc of every size down to double's end,
  // whose sums round as their order has them.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1000, 0);
  for (int k = 0; k < 4000; ++k) {
    const int e = exponent(random);
    all.push_back({2 * unit(random), 2 * unit(random), std::ldexp(unit(random), e),
                   std::ldexp(unit(random), e), std::ldexp(unit(random), e - k % 4),
                   std::ldexp(unit(random), e - k % 4)});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << ", z " << c.zx << ", " << c.zy
                                    << ", dc " << c.dcx << ", " << c.dcy);
    double gx, gy, cx, cy;
    Formula1Offset::Apply<DoubleOps>(c.X, c.Y, c.zx, c.zy, c.dcx, c.dcy, p, gx, gy);
    Formula1ClassicOffset::Apply<DoubleOps>(c.X, c.Y, c.zx, c.zy, c.dcx, c.dcy,
                                            Formula1ClassicOffset::MakeParams<DoubleOps>(d), cx,
                                            cy);
    ASSERT_TRUE(same(gx, cx)) << gx << " " << cx;
    ASSERT_TRUE(same(gy, cy)) << gy << " " << cy;
  }
  EXPECT_FALSE(Formula1ClassicOffset::Applies(1.0, -2.0));
  EXPECT_FALSE(Formula1ClassicOffset::Applies(-1.0, 2.0));
}

namespace {
// Each pixel's derivative by the brute force (formula 1's, or `at`), the rows shared out over
// two threads.
std::vector<BruteForceDerivative> BruteForceDerivatives(
    const DeepPicture& p,
    BruteForceDerivative (*at)(const DeepPicture&, int, int) = BruteForceDerivativeAt) {
  std::vector<BruteForceDerivative> all(static_cast<size_t>(p.width) * p.rows);
  auto rows = [&](int first) {
    for (int r = first; r < p.rows; r += 2)
      for (int c = 0; c < p.width; ++c) all[static_cast<size_t>(r) * p.width + c] = at(p, c, r);
  };
  std::thread other(rows, 1);
  rows(0);
  other.join();
  return all;
}

struct DerivativeRows {
  std::vector<int> counts;
  std::vector<DeepEscapeDerivative> derivatives;
};

DerivativeRows RowsWithDerivatives(const DeepParams& d) {
  static const std::atomic<int> never{0};
  ReferenceCache cache;
  DerivativeRows out;
  const size_t n = static_cast<size_t>(d.gridColumns) * d.gridRows;
  out.counts.assign(n, -1);
  out.derivatives.assign(n, DeepEscapeDerivative{});
  for (int r = 0; r < d.gridRows; ++r) {
    const size_t at = static_cast<size_t>(r) * d.gridColumns;
    EXPECT_EQ(EvaluateDeepSamples(d, cache, 0, r, 0, 1, d.gridColumns, out.counts.data() + at,
                                  never, nullptr, out.derivatives.data() + at),
              DeepOutcome::kDone);
  }
  return out;
}

bool SameDerivative(const DeepEscapeDerivative& a, const DeepEscapeDerivative& b) {
  return a.x == b.x && a.y == b.y && a.ux == b.ux && a.uy == b.uy && a.wx == b.wx &&
         a.wy == b.wy;
}

// 1, 2 and 3 threads give the rows' counts and derivatives bit for bit.
void ExpectTheSameOnThreads(DeepParams d, const DerivativeRows& rows) {
  for (int threads : {1, 2, 3}) {
    d.renderThreads = threads;
    const DerivativeRows again = RowsWithDerivatives(d);
    EXPECT_EQ(again.counts, rows.counts) << threads << " threads";
    for (size_t k = 0; k < rows.derivatives.size(); ++k)
      EXPECT_TRUE(SameDerivative(again.derivatives[k], rows.derivatives[k])) << k;
  }
}
}  // namespace

// Formula 1's derivative for the distance estimate against the brute force's, near a
// minibrot at 1e-30 and 1e-300 (pixels tens of thousands of steps long that pass its centre
// again and again), at a spiral's centre at 1e-600, below double's range, and beside a
// minibrot at 1e-602: on double and wide offsets, with and without skipping, every escaping pixel escapes where the brute
// force's does, at its point, with (u, w) within a relative 1e-7 of the brute force's (at
// the spiral the escaped point itself is only some 1e-8 close); the points that never escape
// carry none; the same for the pixels given as offsets from the centre. The same numbers, bit
// for bit, however many threads built the skipping table.
TEST(DeepLibrary, DerivativesAreTheBruteForces) {
  struct Case {
    const char* re;
    const char* im;
    const char* height;
    int iterations;
  };
  const Case cases[] = {
      {"-2.281554936099087854239010753006894341596390891555555555555556e-1",
       "1.115142508064086436290291938461696453062829645888888888888889e+0", "1e-30", 908},
      {"-2.28155493653961819214572014099126006737398351174508032379597981084415663036013066757421"
       "042711970437268939585386816469905360621768338929494238545393821469828702673833987148775"
       "708850318638097970580162196274292168899433772140380448358945018661976235992952222333260"
       "417537268176014817761816294085130794113958213403146101100000e-1",
       "1.1151425080399373597457646363150140681887780904679546036274680334810409092946355168572"
       "572006874765228872100322451033324674089490817457188452599841372267718766684323174507558"
       "977346190484023761265355867489164965713441454380751594810646939517982339086267590402908"
       "8944454786868184565745039201259220070496261468370356014888889e+0",
       "1e-300", 48821},
  };
  // A spiral's centre at 1e-600, where the pixel's step lies far below double's range.
  const Case deepest = {
       "-1.0109636384562216102578544573862256546380544282625348387693117766078084074047058427482"
       "1219810516779033404531908556741193971546144260911882355703907680301615758418143435454482"
       "3068106664029419378267411891607819526448995396995334466823393126699009817557150425206538"
       "8669918613443339616006105627753851442596095607035682216432799561330369267147603777972840"
       "5471268019807049595643431226130746218967378729105718156798011974862432778852122321403461"
       "4147636305576879403085350514134918302901562506990196971030139830539241714415606959714045"
       "1840313064629757293752694923578083419008033459932163104727756510242751841556788286021711"
       "749416601499e-01",
       "9.56286510809141500771096057729977435809833336510529170034314321500524659065716732526978"
       "4107873398072043444724926469284366752406567465722656200815719741551313831228054884443810"
       "5716778702037383950554772793095483119531903851700248779176701131056494620545534858599306"
       "1500442739744776204598008597391597760386427667074404225333535432356685940471232745708378"
       "7857148248615873869675060108354066122688803113441095405220822267412663824851779098634770"
       "4818118648062587380239692583828840815719255370121522800385884301819983280784742726336991"
       "7414541061473946258912878915055323434968592946077386501735052901566029122091339648977526"
       "49581171144e-01",
       "1e-600", 8000};
  // Beside the minibrot of the 1e-600 fixture, at 1e-602.
  const Case rebasing = {
       "-2.2815549365396181921457201409912600673739835117450803237959798108441566303601306675742"
       "1042711970437268939585386816469905360621768338929494238545390547353638503609151421208524"
       "7889149552407182946498073999359998588167613691100065455015579476925115115364565760151940"
       "1053990927693550432570720392734523792269323456471816486960074101762016020722392974606455"
       "7586153340811629394450152825433768896513127755078155263716605641280591498721496438733769"
       "3294894290712058203104196041530225532846602538136422086238257190815542569259868678617663"
       "5322243121169250394667774936420330587087777537508549950150706338292083543997886340933101"
       "684888034541333333333333333e-1",
       "1.11514250803993735974576463631501406818877809046795460362746803348104090929463551685725"
       "7200687476522887210032245103332467408949081745718845259984253013988800378961149845153818"
       "7135582267447926710194039382369014758821696953203973909890684815787539535821338393961954"
       "8722576242753901436937006674061560580558739667924404049464362814622652613266889791994810"
       "6039461404914132198821941722447081260620272838105776611472535076874302463494323876458703"
       "5435854325230486746684136039999477115597888796086736438188079618249601163783554004586751"
       "1998121561662502758359238787170855692822648558187089844720766399546754574176064300572043"
       "95460967377111111111111111e+0",
       "1e-602", 37490};
  for (const Case& c : {cases[0], cases[1], deepest, rebasing}) {
    SCOPED_TRACE(c.height);
    DeepPicture p;
    p.centreRe = c.re;
    p.centreIm = c.im;
    p.height = c.height;
    p.width = 6;
    p.rows = 4;
    p.iterations = c.iterations;
    p.bailout = 4.0;
    const std::vector<BruteForceDerivative> truth = BruteForceDerivatives(p);
    int escaped = 0;
    for (const BruteForceDerivative& t : truth) escaped += t.escape >= 0;
    EXPECT_GE(escaped, 12);
    for (bool wide : {false, true}) {
      for (int bla : {0, 1}) {
        SCOPED_TRACE(std::string(wide ? "wide" : "double") + (bla ? " skipping" : ""));
        DeepParams d = ParamsOf(p);
        d.options.forceWideOffsets = wide;
        d.deepBla = bla;
        const DerivativeRows rows = RowsWithDerivatives(d);
        double worst = 0;
        for (size_t k = 0; k < truth.size(); ++k) {
          const BruteForceDerivative& t = truth[k];
          const DeepEscapeDerivative& e = rows.derivatives[k];
          if (t.escape < 0) {
            EXPECT_EQ(rows.counts[k], d.colourCount - 1);
            EXPECT_TRUE(SameDerivative(e, DeepEscapeDerivative{}));
            continue;
          }
          ASSERT_EQ(rows.counts[k], t.escape) << k;
          EXPECT_NEAR(e.x, t.x, 1e-7 * std::hypot(t.x, t.y));
          EXPECT_NEAR(e.y, t.y, 1e-7 * std::hypot(t.x, t.y));
          const double size = std::sqrt(t.ux * t.ux + t.uy * t.uy + t.wx * t.wx + t.wy * t.wy);
          const double dx = e.ux - t.ux, dy = e.uy - t.uy, ex = e.wx - t.wx, ey = e.wy - t.wy;
          const double error = std::sqrt(dx * dx + dy * dy + ex * ex + ey * ey) / size;
          EXPECT_LE(error, 1e-7) << k;
          worst = std::max(worst, error);
        }
        std::printf("derivative at %s, %s offsets, skipping %d: worst relative error %.3g\n",
                    c.height, wide ? "wide" : "double", bla, worst);
        // The same pixels as points given by their offsets from the centre, where those are
        // doubles.
        const double pixel = std::strtod(c.height, nullptr) / p.rows;
        if (pixel > 0) {
          std::vector<double> dx, dy;
          for (int r = 0; r < p.rows; ++r)
            for (int col = 0; col < p.width; ++col) {
              dx.push_back((col - p.width / 2.0) * pixel);
              dy.push_back((p.rows / 2.0 - r) * pixel);
            }
          const int n = static_cast<int>(dx.size());
          std::vector<int> counts(dx.size());
          std::vector<DeepEscapeDerivative> points(dx.size());
          ReferenceCache cache;
          ASSERT_EQ(EvaluateDeepOffsetPoints(d, cache, true, dx.data(), dy.data(), n,
                                             counts.data(), nullptr, points.data()),
                    DeepOutcome::kDone);
          for (size_t k = 0; k < truth.size(); ++k) {
            const BruteForceDerivative& t = truth[k];
            if (t.escape < 0) continue;
            EXPECT_EQ(counts[k], t.escape) << k;
            const DeepEscapeDerivative& e = points[k];
            const double size = std::sqrt(t.ux * t.ux + t.uy * t.uy + t.wx * t.wx + t.wy * t.wy);
            const double ax = e.ux - t.ux, ay = e.uy - t.uy, bx = e.wx - t.wx, by = e.wy - t.wy;
            EXPECT_LE(std::sqrt(ax * ax + ay * ay + bx * bx + by * by) / size, 1e-7) << k;
          }
        }
        if (bla == 1) ExpectTheSameOnThreads(d, rows);
      }
    }
  }
}

// Beside the minibrot of the 1e-2000 fixture the pixels rebase to points far below double's
// range, where the derivative's step takes the point with a wide exponent: three pixels next
// to the minibrot (30,000 steps each) against the brute force, with and without skipping.
TEST(DeepLibrary, DerivativesBesideAMinibrotAt1e2000AreTheBruteForces) {
  static const std::atomic<int> never{0};
  const DeepPicture p = LoadPicture(kFixtures + "deep/minibrot_1e-2000.txt");
  const int pixels[3][2] = {{15, 6}, {14, 6}, {14, 13}};  // column, row
  BruteForceDerivative truth[3];
  std::thread other([&] { truth[0] = BruteForceDerivativeAt(p, pixels[0][0], pixels[0][1]); });
  for (int k = 1; k < 3; ++k) truth[k] = BruteForceDerivativeAt(p, pixels[k][0], pixels[k][1]);
  other.join();
  for (int bla : {0, 1}) {
    DeepParams d = ParamsOf(p);
    d.deepBla = bla;
    ReferenceCache cache;
    double worst = 0;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      int count = -1;
      DeepEscapeDerivative e;
      ASSERT_EQ(EvaluateDeepSamples(d, cache, 0, pixels[k][1], pixels[k][0], 1, 1, &count, never,
                                    nullptr, &e),
                DeepOutcome::kDone);
      const BruteForceDerivative& t = truth[k];
      ASSERT_GE(t.escape, 0);
      ASSERT_EQ(count, t.escape);
      const double size = std::sqrt(t.ux * t.ux + t.uy * t.uy + t.wx * t.wx + t.wy * t.wy);
      const double dx = e.ux - t.ux, dy = e.uy - t.uy, ex = e.wx - t.wx, ey = e.wy - t.wy;
      const double error = std::sqrt(dx * dx + dy * dy + ex * ex + ey * ey) / size;
      EXPECT_LE(error, 1e-7);
      worst = std::max(worst, error);
    }
    std::printf("derivative at 1e-2000, skipping %d: worst relative error %.3g\n", bla, worst);
  }
}

namespace {
// The derivative of a fixture's 8 x 6 pixels against the brute force's, on wide offsets and
// (doubles) double offsets, with and without skipping: every escaping pixel escapes where the
// brute force's does, near its point, with (u, w) within a relative 1e-7 of it plus
// pointFactor times the escaped point's own relative error; the points that never escape
// carry none; the same numbers, bit for bit, on 1, 2 and 3 threads.
struct DerivativeCase {
  const char* name;
  bool doubles;  // also on double offsets
};
void ExpectDerivativesOfTheBruteForce(const DerivativeCase& c, double pointFactor) {
  SCOPED_TRACE(c.name);
  DeepPicture p = LoadPicture(kFixtures + "deep_formulas/" + c.name + ".txt");
  p.width = 8;
  p.rows = 6;
  const std::vector<BruteForceDerivative> truth = BruteForceDerivatives(p, FormulaDerivativeAt);
  int escaped = 0;
  for (const BruteForceDerivative& t : truth) escaped += t.escape >= 0;
  EXPECT_GE(escaped, 8);
  for (bool wide : {false, true}) {
    if (!wide && !c.doubles) continue;
    for (int bla : {0, 1}) {
      SCOPED_TRACE(std::string(wide ? "wide" : "double") + (bla ? " skipping" : ""));
      DeepParams d = ParamsOf(p);
      d.options.forceWideOffsets = wide;
      d.deepBla = bla;
      const DerivativeRows rows = RowsWithDerivatives(d);
      double worst = 0, worstOnExactPoints = 0, worstPoint = 0;
      for (size_t k = 0; k < truth.size(); ++k) {
        const BruteForceDerivative& t = truth[k];
        const DeepEscapeDerivative& e = rows.derivatives[k];
        if (t.escape < 0) {
          EXPECT_EQ(rows.counts[k], d.colourCount - 1) << k;
          EXPECT_TRUE(SameDerivative(e, DeepEscapeDerivative{})) << k;
          continue;
        }
        ASSERT_EQ(rows.counts[k], t.escape) << k;
        // The escaped point's own error (the orbit's), and the derivative's.
        const double point = std::hypot(e.x - t.x, e.y - t.y) / std::hypot(t.x, t.y);
        EXPECT_LE(point, 0.05) << k;
        const double size = std::sqrt(t.ux * t.ux + t.uy * t.uy + t.wx * t.wx + t.wy * t.wy);
        const double dx = e.ux - t.ux, dy = e.uy - t.uy, ex = e.wx - t.wx, ey = e.wy - t.wy;
        const double error = std::sqrt(dx * dx + dy * dy + ex * ex + ey * ey) / size;
        EXPECT_LE(error, 1e-7 + pointFactor * point) << k << ", the point's error " << point;
        worst = std::max(worst, error);
        if (point <= 1e-9) worstOnExactPoints = std::max(worstOnExactPoints, error);
        worstPoint = std::max(worstPoint, point);
      }
      std::printf(
          "derivative of %s, %s offsets, skipping %d: worst relative error %.3g (%.3g where "
          "the escaped point is within 1e-9; the point's worst error %.3g)\n",
          c.name, wide ? "wide" : "double", bla, worst, worstOnExactPoints, worstPoint);
      if (bla == 1) ExpectTheSameOnThreads(d, rows);
    }
  }
}
}  // namespace

// The derivative for the distance estimate of the formulas whose step changes with the
// iteration (draws, the iteration's multiplier, parities, abs folds, 200's orbit from the
// pixel's point without c in its step) and of formula 7 (two coupled points) against the
// brute force's, at their fixtures' places
// at 1e-30 on double and wide offsets and, for 100, 119, 121 and 7, at 1e-600 on wide offsets,
// with and without skipping: every escaping pixel escapes where the brute force's does, near
// its point, with (u, w) within a relative 1e-7 of it plus twice the escaped point's own
// relative error (the orbit's: up to some 1e-2 for a few pixels that pass close to 0, where
// the derivative is off by as much, and no more); the points that never escape carry none;
// the same numbers, bit for bit, on 1, 2 and 3 threads.
TEST(DeepLibrary, DerivativesOfTheStepwiseFormulasAnd7AreTheBruteForces) {
  const DerivativeCase cases[] = {
      {"f100_1e-30", true},   {"f105_1e-30", true},   {"f107_1e-30", true},
      {"f119_1e-30", true},   {"f121_1e-30", true},   {"f128_1e-30", true},
      {"f200_1e-30", true},   {"f121_1e-600", false}, {"f100_1e-600", false},
      {"f119_1e-600", false}, {"f7_1e-30", true},     {"f7_2_1e-30", true},
      {"f7_3_1e-600", false}};
  for (const DerivativeCase& c : cases) ExpectDerivativesOfTheBruteForce(c, 2);
}

// The quadratic family's rows with a distance (2 and 3 from the pixel without c in the step,
// 106, 108 from (M1, M2), 111, 112 and 115 with their folds, 129) at their 1e-30 views, and
// 2 and 115 below double's range: the derivative as the brute force's on double and wide
// offsets, with and without skipping, within a relative 1e-7 plus 8 times the escaped
// point's own relative error (the folded rows' orbits lose up to some 1e-5 of it beside a
// fold at 1e-600, and their derivatives up to 4 times as much, from the points before; a
// fold's sign wrong is an error of order 1); the same on 1, 2 and 3 threads; points that
// never escape carry none.
TEST(DeepLibrary, DerivativesOfTheQuadraticRowsAreTheBruteForces) {
  const DerivativeCase cases[] = {
      {"f2_1e-30", true},   {"f3_1e-30", true},   {"f106_1e-30", true}, {"f108_1e-30", true},
      {"f111_1e-30", true}, {"f112_1e-30", true}, {"f115_1e-30", true}, {"f129_1e-30", true},
      {"f2_1e-600", false}, {"f115_1e-600", false}};
  for (const DerivativeCase& c : cases) ExpectDerivativesOfTheBruteForce(c, 8);
}
