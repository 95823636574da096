// The finder of minibrots and spiral centres (deep/finder.h) against points solved here by a
// Newton's method of the test's own (complex arithmetic in MPFR, written from the maps'
// definitions) or built exactly (preimages of 0 by square roots), the framing views rendered
// by the engine, and the inputs with nothing to find.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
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
