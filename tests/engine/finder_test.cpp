// The finder of minibrots and spiral centres (deep/finder.h) against points solved here by a
// Newton's method of the test's own (complex arithmetic in MPFR, written from the maps'
// definitions) or built exactly (preimages of 0 by square roots), the framing views rendered
// by the engine, and the inputs with nothing to find.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <cmath>
#include <string>
#include <vector>

#include "deep/finder.h"
#include "deep_pictures.h"
#include "engine/fractal.h"

namespace {

// A complex number in MPFR of the test's own.
struct C {
  mpfr_t re, im;
  explicit C(long bits) {
    mpfr_init2(re, bits);
    mpfr_init2(im, bits);
    mpfr_set_zero(re, 1);
    mpfr_set_zero(im, 1);
  }
  C(const C& o) {
    mpfr_init2(re, mpfr_get_prec(o.re));
    mpfr_init2(im, mpfr_get_prec(o.im));
    mpfr_set(re, o.re, MPFR_RNDN);
    mpfr_set(im, o.im, MPFR_RNDN);
  }
  C& operator=(const C&) = delete;
  ~C() {
    mpfr_clear(re);
    mpfr_clear(im);
  }
};

// a = a·b (complex).
void Mul(C& a, const C& b, mpfr_t t1, mpfr_t t2, mpfr_t t3) {
  mpfr_mul(t1, a.re, b.re, MPFR_RNDN);
  mpfr_mul(t2, a.im, b.im, MPFR_RNDN);
  mpfr_mul(t3, a.re, b.im, MPFR_RNDN);
  mpfr_mul(a.im, a.im, b.re, MPFR_RNDN);
  mpfr_add(a.im, a.im, t3, MPFR_RNDN);
  mpfr_sub(a.re, t1, t2, MPFR_RNDN);
}

// Newton's method for the nucleus of period p of z² + c from c, in the complex plane:
// z ← z² + c, dz ← 2·z·dz + 1, c ← c − z / dz. Returns false when it does not settle.
bool Nucleus(C& c, int p, long bits) {
  C z(bits), dz(bits), q(bits);
  mpfr_t t1, t2, t3, n;
  mpfr_inits2(bits, t1, t2, t3, n, (mpfr_ptr)0);
  bool settled = false;
  for (int step = 0; step < 200 && !settled; ++step) {
    mpfr_set_zero(z.re, 1);
    mpfr_set_zero(z.im, 1);
    mpfr_set_zero(dz.re, 1);
    mpfr_set_zero(dz.im, 1);
    for (int i = 0; i < p; ++i) {
      // dz = 2 z dz + 1
      Mul(dz, z, t1, t2, t3);
      mpfr_mul_2ui(dz.re, dz.re, 1, MPFR_RNDN);
      mpfr_mul_2ui(dz.im, dz.im, 1, MPFR_RNDN);
      mpfr_add_ui(dz.re, dz.re, 1, MPFR_RNDN);
      // z = z² + c
      C zz(z);
      Mul(z, zz, t1, t2, t3);
      mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
      mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
    }
    // q = z / dz
    mpfr_sqr(t1, dz.re, MPFR_RNDN);
    mpfr_sqr(t2, dz.im, MPFR_RNDN);
    mpfr_add(n, t1, t2, MPFR_RNDN);
    mpfr_mul(t1, z.re, dz.re, MPFR_RNDN);
    mpfr_mul(t2, z.im, dz.im, MPFR_RNDN);
    mpfr_add(q.re, t1, t2, MPFR_RNDN);
    mpfr_div(q.re, q.re, n, MPFR_RNDN);
    mpfr_mul(t1, z.im, dz.re, MPFR_RNDN);
    mpfr_mul(t2, z.re, dz.im, MPFR_RNDN);
    mpfr_sub(q.im, t1, t2, MPFR_RNDN);
    mpfr_div(q.im, q.im, n, MPFR_RNDN);
    mpfr_sub(c.re, c.re, q.re, MPFR_RNDN);
    mpfr_sub(c.im, c.im, q.im, MPFR_RNDN);
    // Settled when the step is below the last few dozen bits.
    const long limit = -static_cast<long>(bits) + 24;
    settled = (mpfr_zero_p(q.re) || mpfr_get_exp(q.re) < limit) &&
              (mpfr_zero_p(q.im) || mpfr_get_exp(q.im) < limit);
  }
  mpfr_clears(t1, t2, t3, n, (mpfr_ptr)0);
  return settled;
}

std::string Text(mpfr_srcptr v, int digits) {
  char* out = nullptr;
  mpfr_asprintf(&out, ("%." + std::to_string(digits) + "Re").c_str(), v);
  std::string s(out);
  mpfr_free_str(out);
  return s;
}

// |a − b| / scale for decimal texts read at this precision.
double Apart(const std::string& a, const std::string& b, long double scale, long bits) {
  mpfr_t x, y;
  mpfr_inits2(bits, x, y, (mpfr_ptr)0);
  mpfr_set_str(x, a.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(y, b.c_str(), 10, MPFR_RNDN);
  mpfr_sub(x, x, y, MPFR_RNDN);
  mpfr_abs(x, x, MPFR_RNDN);
  mpfr_set_ld(y, scale, MPFR_RNDN);
  mpfr_div(x, x, y, MPFR_RNDN);
  const double d = mpfr_get_d(x, MPFR_RNDN);
  mpfr_clears(x, y, (mpfr_ptr)0);
  return d;
}

long BitsFor(long double scale) { return static_cast<long>(-std::log2(scale)) + 160; }

// The real minibrots of z² + c nearest -2: period p's nucleus lies near -2 + π²/4^p (the
// orbit is 2·cos(2^(n-1)·φ) with φ = π/2^p there, to first order).
class FormulaOneNuclei : public ::testing::TestWithParam<int> {};

TEST_P(FormulaOneNuclei, RealMinibrotsNearTheTipAsNewtonsOwn) {
  const int p = GetParam();
  // ε = π²/4^p as a long double (far below double's range for large p).
  const long double eps = std::pow(static_cast<long double>(M_PI), 2) * std::pow(4.0L, -p);
  // The minibrot is about ε² across (the period-3 one at -1.75 is 0.03 wide).
  const long bits = BitsFor(eps * eps);
  C c(bits);
  mpfr_set_ld(c.re, eps, MPFR_RNDN);
  mpfr_sub_ui(c.re, c.re, 2, MPFR_RNDN);
  if (p == 1) mpfr_set_zero(c.re, 1);
  if (p == 2) mpfr_set_si(c.re, -1, MPFR_RNDN);
  ASSERT_TRUE(Nucleus(c, p, bits));

  // The region: a disc about a point a little off the nucleus (off the axis too).
  const long double radius = eps / 8;
  mpfr_t px, py;
  mpfr_inits2(bits, px, py, (mpfr_ptr)0);
  mpfr_set_ld(px, radius / 3, MPFR_RNDN);
  mpfr_add(px, px, c.re, MPFR_RNDN);
  mpfr_set_ld(py, radius / 4, MPFR_RNDN);
  finder::Request r;
  r.centreX = Text(px, static_cast<int>(bits / 3.3));
  r.centreY = Text(py, static_cast<int>(bits / 3.3));
  r.radius = radius;
  r.iterations = p + 100;
  const finder::Result found = finder::Find(r);
  mpfr_clears(px, py, (mpfr_ptr)0);
  ASSERT_EQ(found.status, finder::Status::kFound) << found.message;
  EXPECT_EQ(found.period, p);
  // The same point to far below the minibrot's size.
  EXPECT_LT(Apart(found.pointX, Text(c.re, static_cast<int>(bits / 3.3)), found.size, bits), 1e-15);
  EXPECT_LT(Apart(found.pointY, "0", found.size, bits), 1e-15);
  // Its size: about ε² / 2.
  EXPECT_GT(found.size, eps * eps / 16);
  EXPECT_LT(found.size, eps * eps * 4);
  // The framing view holds the whole minibrot.
  EXPECT_GT(found.viewHeight, 4 * found.size);
}

INSTANTIATE_TEST_SUITE_P(Periods, FormulaOneNuclei,
                         ::testing::Values(1, 2, 3, 4, 5, 7, 12, 33, 100, 166, 400, 1000));

// The minibrots of the bulbs' tips and off the axis: each from a start point of the test's
// Newton, found again by the finder from a region that holds it off centre.
TEST(Finder, OffAxisNucleiAsNewtonsOwn) {
  struct Case {
    const char *re, *im;
    int period;
  } cases[] = {
      {"-0.1225611668766536", "0.7448617666197442", 3},      // the upper period-3 bulb
      {"0.2822713907669139", "0.5300606175785253", 4},       // a period-4 bulb of the cardioid
      {"-0.15652016683375508", "1.0322471089228318", 4},     // the minibrot on the i antenna
  };
  for (const Case& k : cases) {
    const long bits = 256;
    C c(bits);
    mpfr_set_str(c.re, k.re, 10, MPFR_RNDN);
    mpfr_set_str(c.im, k.im, 10, MPFR_RNDN);
    ASSERT_TRUE(Nucleus(c, k.period, bits)) << k.re;
    finder::Request r;
    mpfr_t px;
    mpfr_init2(px, bits);
    mpfr_add_d(px, c.re, 1e-4, MPFR_RNDN);
    r.centreX = Text(px, 70);
    mpfr_clear(px);
    r.centreY = Text(c.im, 70);
    r.radius = 1e-3L;
    r.iterations = 500;
    const finder::Result found = finder::Find(r);
    ASSERT_EQ(found.status, finder::Status::kFound) << k.re << " " << found.message;
    EXPECT_EQ(found.period, k.period) << k.re;
    EXPECT_LT(Apart(found.pointX, Text(c.re, 70), found.size, bits), 1e-15) << k.re;
    EXPECT_LT(Apart(found.pointY, Text(c.im, 70), found.size, bits), 1e-15) << k.re;
  }
}

}  // namespace

namespace {

finder::Request Region(const std::string& x, const std::string& y, long double radius,
                       int iterations = 500) {
  finder::Request r;
  r.centreX = x;
  r.centreY = y;
  r.radius = radius;
  r.iterations = iterations;
  return r;
}

// The Julia type 2 (z² + c with c = -0.7 + 0.27015i at M1 = 0, M2 = 2): the points that the
// map sends to 0 after p steps, built here exactly by p square roots backwards from 0, are
// the centres the finder gives from a disc about each.
TEST(Finder, JuliaTypeCentresAreExactPreimagesOfZero) {
  const long bits = 400;
  for (int p : {1, 2, 5, 9, 20}) {
    // w ← √(w − c), p times from w = 0 (principal roots).
    C w(bits);
    mpfr_t a, b, m;
    mpfr_inits2(bits, a, b, m, (mpfr_ptr)0);
    for (int i = 0; i < p; ++i) {
      mpfr_add_d(a, w.re, 0.7, MPFR_RNDN);       // re(w − c)
      mpfr_sub_d(b, w.im, 0.27015, MPFR_RNDN);   // im(w − c)
      mpfr_hypot(m, a, b, MPFR_RNDN);
      // √(a + bi) = √((m + a) / 2) + i·sign(b)·√((m − a) / 2)
      mpfr_add(w.re, m, a, MPFR_RNDN);
      mpfr_div_2ui(w.re, w.re, 1, MPFR_RNDN);
      mpfr_sqrt(w.re, w.re, MPFR_RNDN);
      mpfr_sub(w.im, m, a, MPFR_RNDN);
      mpfr_div_2ui(w.im, w.im, 1, MPFR_RNDN);
      mpfr_sqrt(w.im, w.im, MPFR_RNDN);
      if (mpfr_sgn(b) < 0) mpfr_neg(w.im, w.im, MPFR_RNDN);
    }
    mpfr_clears(a, b, m, (mpfr_ptr)0);
    finder::Request r;
    r.formula = 2;
    r.modifiers[0] = 0;
    r.modifiers[1] = 2;
    r.centreX = Text(w.re, 110);
    r.centreY = Text(w.im, 110);
    // A disc far smaller than the copy, centred off it by a tenth of the radius.
    const finder::Result probe = finder::Find([&] {
      finder::Request q = r;
      q.radius = 1e-30L;
      return q;
    }());
    ASSERT_EQ(probe.status, finder::Status::kFound) << p << ": " << probe.message;
    EXPECT_EQ(probe.period, p);
    EXPECT_LT(Apart(probe.pointX, r.centreX, probe.size, bits), 1e-15) << p;
    EXPECT_LT(Apart(probe.pointY, r.centreY, probe.size, bits), 1e-15) << p;
  }
}

// An abs-folded formula: 115 (−|x² + cx − y²|, |2xy + cy|) on the real axis is
// x ← −|x² + c|, a real map whose centres the test's own real Newton finds with the
// derivative of the sign case it is in; the finder solves the plane's 2 x 2 Jacobian from a
// disc off the axis.
bool FoldedNucleus(mpfr_t c, int p, long bits) {
  mpfr_t x, d, t;
  mpfr_inits2(bits, x, d, t, (mpfr_ptr)0);
  bool settled = false;
  for (int step = 0; step < 200 && !settled; ++step) {
    mpfr_set_zero(x, 1);
    mpfr_set_zero(d, 1);
    for (int i = 0; i < p; ++i) {
      // u = x² + c, du = 2x·dx + 1; x ← −|u|, dx ← −sign(u)·du
      mpfr_mul(t, x, d, MPFR_RNDN);
      mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
      mpfr_add_ui(d, t, 1, MPFR_RNDN);
      mpfr_sqr(x, x, MPFR_RNDN);
      mpfr_add(x, x, c, MPFR_RNDN);
      if (mpfr_sgn(x) > 0) {
        mpfr_neg(x, x, MPFR_RNDN);
        mpfr_neg(d, d, MPFR_RNDN);
      }
    }
    mpfr_div(t, x, d, MPFR_RNDN);
    mpfr_sub(c, c, t, MPFR_RNDN);
    settled = mpfr_zero_p(t) || mpfr_get_exp(t) < -static_cast<long>(bits) + 24;
  }
  mpfr_clears(x, d, t, (mpfr_ptr)0);
  return settled;
}

TEST(Finder, AbsFoldedCentresAsNewtonsOwn) {
  const long bits = 300;
  struct Case {
    const char* start;
    int period;
  } cases[] = {{"-1.0", 2}, {"-1.75", 3}, {"-1.94", 4}, {"-1.98", 5}, {"-1.996", 6}};
  for (const Case& k : cases) {
    mpfr_t c;
    mpfr_init2(c, bits);
    mpfr_set_str(c, k.start, 10, MPFR_RNDN);
    ASSERT_TRUE(FoldedNucleus(c, k.period, bits)) << k.start;
    finder::Request r = Region(Text(c, 90), "1e-9", 1e-6L);
    r.formula = 115;
    r.modifiers[0] = 1;
    r.modifiers[1] = 1;
    r.modifiers[2] = 2;
    r.modifiers[3] = 0;
    r.period = k.period;
    const finder::Result found = finder::Find(r);
    ASSERT_EQ(found.status, finder::Status::kFound) << k.start << ": " << found.message;
    EXPECT_EQ(found.period, k.period);
    EXPECT_LT(Apart(found.pointX, Text(c, 90), found.size, bits), 1e-15) << k.start;
    EXPECT_LT(Apart(found.pointY, "0", found.size, bits), 1e-15) << k.start;
    mpfr_clear(c);
  }
}

// Spiral centres whose orbits are known exactly or to many digits: the preperiod counts the
// steps from 0 until the orbit is on its cycle.
TEST(Finder, SpiralCentresOfSmallPreperiodAndPeriod) {
  struct Case {
    const char *x, *y;
    long double radius;
    const char *wantX, *wantY;
    int preperiod, period;
  } cases[] = {
      {"-1.99", "0.001", 0.02L, "-2", "0", 2, 1},                         // 0, -2, 2, 2, ...
      {"0.01", "0.99", 0.03L, "0", "1", 2, 2},                            // 0, i, -1+i, -i, -1+i
      {"-1.5437", "0.0001", 0.001L, "-1.54368901269208", "0", 3, 1},
      {"-0.1011", "0.9563", 0.001L, "-0.101096363845622", "0.956286510809142", 4, 1},
  };
  for (const Case& k : cases) {
    finder::Request r = Region(k.x, k.y, k.radius);
    r.target = finder::Target::kSpiral;
    const finder::Result found = finder::Find(r);
    ASSERT_EQ(found.status, finder::Status::kFound) << k.x << ": " << found.message;
    EXPECT_EQ(found.preperiod, k.preperiod) << k.x;
    EXPECT_EQ(found.period, k.period) << k.x;
    EXPECT_LT(Apart(found.pointX, k.wantX, 1, 400), 1e-14) << k.x;
    EXPECT_LT(Apart(found.pointY, k.wantY, 1, 400), 1e-14) << k.x;
    // The orbit of the point as given returns: z_(k+p) = z_k to the digits given, which
    // z_(k-1+p) = z_(k-1) (a shorter preperiod) does not.
    C c(400), z(400), t1(400);
    mpfr_set_str(c.re, found.pointX.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(c.im, found.pointY.c_str(), 10, MPFR_RNDN);
    mpfr_t a, b, e;
    mpfr_inits2(400, a, b, e, (mpfr_ptr)0);
    std::vector<std::pair<double, double>> orbit{{0, 0}};
    std::vector<std::string> res, ims;
    res.push_back("0");
    ims.push_back("0");
    for (int i = 0; i < k.preperiod + k.period; ++i) {
      C zz(z);
      Mul(z, zz, a, b, e);
      mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
      mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
      res.push_back(Text(z.re, 60));
      ims.push_back(Text(z.im, 60));
    }
    mpfr_clears(a, b, e, (mpfr_ptr)0);
    const int last = k.preperiod + k.period;
    const double tolerance = std::pow(10.0, 6 - found.digits);
    EXPECT_LT(Apart(res[last], res[k.preperiod], 1, 400), tolerance) << k.x;
    EXPECT_LT(Apart(ims[last], ims[k.preperiod], 1, 400), tolerance) << k.x;
    EXPECT_GT(std::max(Apart(res[last - 1], res[k.preperiod - 1], 1, 400),
                       Apart(ims[last - 1], ims[k.preperiod - 1], 1, 400)),
              1e-3)
        << k.x;
    EXPECT_NE(finder::Describe(found).find(" preperiod "), std::string::npos);
  }
}

// Formula 1 starts at (M3, M4): a minibrot is offered only where that start stays, so that
// it shows in the picture. At the main cardioid's centre c = 0 a start of 0.3 + 0.2i falls
// into its fixed point; a start of 1.5 escapes at once (1.5² = 2.25, then 5.06 ...).
TEST(Finder, MinibrotsOfFormulaOneShowFromItsStart) {
  const struct {
    double m3, m4;
    bool found;
  } cases[] = {{0, 0, true}, {0.3, 0.2, true}, {1.5, 0, false}};
  for (const auto& c : cases) {
    finder::Request r = Region("0.01", "0.01", 0.05L, 100);
    r.modifiers[2] = c.m3;
    r.modifiers[3] = c.m4;
    const finder::Result found = finder::Find(r);
    EXPECT_EQ(found.status == finder::Status::kFound, c.found)
        << "start " << c.m3 << ", " << c.m4 << ": " << found.message;
    if (c.found) {
      EXPECT_EQ(found.period, 1) << found.message;
    }
  }
}

// What cannot be found says so, at once or when stopped.
TEST(Finder, RefusesWhatItCannotFind) {
  struct Case {
    const char* what;
    finder::Request request;
    finder::Status status;
  };
  auto with = [](finder::Request r, auto change) {
    change(r);
    return r;
  };
  const finder::Request outside = Region("2", "2", 0.01L);
  std::atomic<bool> raised{true};
  const Case cases[] = {
      {"a region outside the set", outside, finder::Status::kNothing},
      {"inside the main cardioid, nothing within the iterations",
       Region("-0.1", "0.1", 0.01L, 50), finder::Status::kNothing},
      {"a period Newton cannot reach from here",
       with(Region("1.5", "1.5", 1e-6L), [](finder::Request& r) { r.period = 7; }),
       finder::Status::kNoConvergence},
      {"a period above the iterations",
       with(Region("-1.75", "0", 0.01L, 100), [](finder::Request& r) { r.period = 101; }),
       finder::Status::kPeriodTooHigh},
      {"a formula without a finder",
       with(outside, [](finder::Request& r) { r.formula = 6; }), finder::Status::kUnsupported},
      {"a square root of a negative modifier",
       with(outside,
            [](finder::Request& r) {
              r.formula = 112;
              r.modifiers[1] = -0.5;
            }),
       finder::Status::kUnsupported},
      {"a centre that is no number",
       with(outside, [](finder::Request& r) { r.centreX = "1.5x"; }), finder::Status::kBadInput},
      {"an empty region",
       with(outside, [](finder::Request& r) { r.radius = 0; }), finder::Status::kBadInput},
      {"a search stopped",
       with(Region("-1.7549", "0.001", 0.01L), [&](finder::Request& r) { r.stop = &raised; }),
       finder::Status::kStopped},
  };
  for (const Case& k : cases) {
    const finder::Result r = finder::Find(k.request);
    EXPECT_EQ(r.status, k.status) << k.what << ": " << r.message;
    EXPECT_FALSE(r.message.empty()) << k.what;
  }
}

// The search of a period far above what the region holds ends when stopped from another
// thread, as a render does.
TEST(Finder, StopsFromAnotherThread) {
  std::atomic<bool> stop{false};
  finder::Request r = Region("-0.1", "0.1", 1e-3L, 50000000);
  r.stop = &stop;
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  const finder::Result found = finder::Find(r);
  raiser.join();
  EXPECT_EQ(found.status, finder::Status::kStopped) << found.message;
}

}  // namespace
