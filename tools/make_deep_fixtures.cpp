// Makes the reference pictures of the deep-zoom tests, once: places on the boundary of the
// classic set found by Newton's method in MPFR, and every pixel of a 64 x 36 picture there
// (32 x 18 for the deepest) iterated in MPFR by the tests' own brute force (tests/support/deep_brute_force.cpp).
//
//   make_deep_fixtures OUTDIR [NAME...]     writes OUTDIR/NAME.txt for every (or each named)
//                                           picture; the same bytes on every run
//   make_deep_fixtures --list               the names
//   make_deep_fixtures --locate PLACE EXP   the centre of PLACE ("spiral" or "minibrot") for
//                                           a view of height 10^EXP and its iteration count,
//                                           one per line (for the shipped deep fractals)
//
// The places: two Misiurewicz points (orbits of 0 that land on a cycle after a few steps),
// each made exact by Newton's method on z_(k+p)(c) = z_k(c). One view is centred on its point;
// the other on the nucleus of a minibrot near its point, found by the first-order ball period
// test and Newton's method on z_p(c) = 0, whose size is about a quarter of the view. The
// iteration count is just above the largest escape count of a survey of the view.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "deep_brute_force.h"

namespace {
// A complex number of MPFR parts for the scope of a computation.
struct Cx {
  mpfr_t re, im;
  explicit Cx(long bits) {
    mpfr_init2(re, bits);
    mpfr_init2(im, bits);
    mpfr_set_zero(re, 1);
    mpfr_set_zero(im, 1);
  }
  ~Cx() {
    mpfr_clear(re);
    mpfr_clear(im);
  }
  Cx(const Cx&) = delete;
  Cx& operator=(const Cx&) = delete;
  void Set(const Cx& o) {
    mpfr_set(re, o.re, MPFR_RNDN);
    mpfr_set(im, o.im, MPFR_RNDN);
  }
};

// a = a * b (a, b distinct)
void Mul(Cx& a, const Cx& b, long bits) {
  mpfr_t t, u;
  mpfr_inits2(bits, t, u, static_cast<mpfr_ptr>(nullptr));
  mpfr_mul(t, a.re, b.re, MPFR_RNDN);
  mpfr_mul(u, a.im, b.im, MPFR_RNDN);
  mpfr_sub(t, t, u, MPFR_RNDN);
  mpfr_mul(u, a.re, b.im, MPFR_RNDN);
  mpfr_mul(a.im, a.im, b.re, MPFR_RNDN);
  mpfr_add(a.im, a.im, u, MPFR_RNDN);
  mpfr_set(a.re, t, MPFR_RNDN);
  mpfr_clears(t, u, static_cast<mpfr_ptr>(nullptr));
}

// z = z² + c and dz = 2 z dz + 1, together.
void Step(Cx& z, Cx& dz, const Cx& c, long bits) {
  Cx two(bits);
  mpfr_mul_2ui(two.re, z.re, 1, MPFR_RNDN);
  mpfr_mul_2ui(two.im, z.im, 1, MPFR_RNDN);
  Mul(dz, two, bits);
  mpfr_add_ui(dz.re, dz.re, 1, MPFR_RNDN);
  Cx zz(bits);
  zz.Set(z);
  Mul(z, zz, bits);
  mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
  mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
}

// c = c - g / dg; returns log2 of the step's size.
double NewtonUpdate(Cx& c, const Cx& g, const Cx& dg, long bits) {
  mpfr_t d, t, u, sr, si;
  mpfr_inits2(bits, d, t, u, sr, si, static_cast<mpfr_ptr>(nullptr));
  mpfr_sqr(d, dg.re, MPFR_RNDN);
  mpfr_sqr(t, dg.im, MPFR_RNDN);
  mpfr_add(d, d, t, MPFR_RNDN);
  // g / dg = g · conj(dg) / |dg|²
  mpfr_mul(sr, g.re, dg.re, MPFR_RNDN);
  mpfr_mul(t, g.im, dg.im, MPFR_RNDN);
  mpfr_add(sr, sr, t, MPFR_RNDN);
  mpfr_mul(si, g.im, dg.re, MPFR_RNDN);
  mpfr_mul(t, g.re, dg.im, MPFR_RNDN);
  mpfr_sub(si, si, t, MPFR_RNDN);
  mpfr_div(sr, sr, d, MPFR_RNDN);
  mpfr_div(si, si, d, MPFR_RNDN);
  mpfr_sub(c.re, c.re, sr, MPFR_RNDN);
  mpfr_sub(c.im, c.im, si, MPFR_RNDN);
  mpfr_hypot(t, sr, si, MPFR_RNDN);
  const double size = mpfr_zero_p(t) ? -1e9 : std::log2(mpfr_get_d(t, MPFR_RNDN) + 0.0) ;
  double result = size;
  if (!std::isfinite(size)) {
    long e = 0;
    mpfr_get_d_2exp(&e, t, MPFR_RNDN);
    result = static_cast<double>(e);
  }
  mpfr_clears(d, t, u, sr, si, static_cast<mpfr_ptr>(nullptr));
  return result;
}

double Log2Of(mpfr_srcptr x) {
  if (mpfr_zero_p(x)) return -1e18;
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
  return std::log2(std::fabs(m)) + static_cast<double>(e);
}

// The Misiurewicz point of preperiod k and period p nearest Newton's way from (re, im).
void Misiurewicz(int k, int p, double re, double im, long bits, Cx& c) {
  mpfr_set_d(c.re, re, MPFR_RNDN);
  mpfr_set_d(c.im, im, MPFR_RNDN);
  for (int round = 0; round < 200; ++round) {
    Cx z(bits), dz(bits), zk(bits), dzk(bits);
    for (int n = 0; n < k + p; ++n) {
      Step(z, dz, c, bits);
      if (n + 1 == k) {
        zk.Set(z);
        dzk.Set(dz);
      }
    }
    mpfr_sub(z.re, z.re, zk.re, MPFR_RNDN);
    mpfr_sub(z.im, z.im, zk.im, MPFR_RNDN);
    mpfr_sub(dz.re, dz.re, dzk.re, MPFR_RNDN);
    mpfr_sub(dz.im, dz.im, dzk.im, MPFR_RNDN);
    if (NewtonUpdate(c, z, dz, bits) < -(bits - 16)) return;
  }
}

// The lowest period n <= maxPeriod whose first-order ball of radius r about c holds 0.
int BallPeriod(const Cx& c, double log2Radius, int maxPeriod, long bits) {
  Cx z(bits), dz(bits);
  mpfr_t a, b;
  mpfr_inits2(bits, a, b, static_cast<mpfr_ptr>(nullptr));
  int found = 0;
  for (int n = 1; n <= maxPeriod && found == 0; ++n) {
    Step(z, dz, c, bits);
    mpfr_hypot(a, z.re, z.im, MPFR_RNDN);
    mpfr_hypot(b, dz.re, dz.im, MPFR_RNDN);
    if (Log2Of(a) < Log2Of(b) + log2Radius) found = n;
    if (Log2Of(a) > 8) break;
  }
  mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
  return found;
}

// Newton's method on z_p(c) = 0 from c.
void Nucleus(int p, long bits, Cx& c) {
  for (int round = 0; round < 400; ++round) {
    Cx z(bits), dz(bits);
    for (int n = 0; n < p; ++n) Step(z, dz, c, bits);
    if (NewtonUpdate(c, z, dz, bits) < -(bits - 16)) return;
  }
}

std::string Decimal(mpfr_srcptr x, int digits) {
  char* text = nullptr;
  mpfr_asprintf(&text, "%.*Re", digits, x);
  std::string s = text;
  mpfr_free_str(text);
  return s;
}

// log2 of the size of the minibrot of period p at nucleus c: 1 / |b l²| with l the derivative
// of z_(p-1) by z and b the sum of the reciprocals of its partial products.
double Log2MinibrotSize(const Cx& c, int p, long bits) {
  Cx z(bits), l(bits), b(bits), t(bits);
  mpfr_set_ui(l.re, 1, MPFR_RNDN);
  mpfr_set_ui(b.re, 1, MPFR_RNDN);
  mpfr_t d;
  mpfr_init2(d, bits);
  for (int i = 1; i < p; ++i) {
    Cx zz(bits);
    zz.Set(z);
    Mul(z, zz, bits);
    mpfr_add(z.re, z.re, c.re, MPFR_RNDN);
    mpfr_add(z.im, z.im, c.im, MPFR_RNDN);
    mpfr_mul_2ui(t.re, z.re, 1, MPFR_RNDN);
    mpfr_mul_2ui(t.im, z.im, 1, MPFR_RNDN);
    Mul(l, t, bits);
    // b += 1 / l = conj(l) / |l|²
    mpfr_sqr(d, l.re, MPFR_RNDN);
    mpfr_fma(d, l.im, l.im, d, MPFR_RNDN);
    mpfr_div(t.re, l.re, d, MPFR_RNDN);
    mpfr_div(t.im, l.im, d, MPFR_RNDN);
    mpfr_add(b.re, b.re, t.re, MPFR_RNDN);
    mpfr_sub(b.im, b.im, t.im, MPFR_RNDN);
  }
  Cx ll(bits);
  ll.Set(l);
  Mul(ll, l, bits);
  Mul(ll, b, bits);
  mpfr_hypot(d, ll.re, ll.im, MPFR_RNDN);
  const double size = -Log2Of(d);
  mpfr_clear(d);
  return size;
}

struct Place {
  const char* name;
  int preperiod, period;
  double re, im;
  bool minibrot;  // centre on a minibrot near the point, else on the point itself
};

// Two Misiurewicz points on the antennas above the period-3 bulb: the view of one is centred
// on the point itself (spirals of a dendrite), the other on a minibrot nearby that fills about
// a quarter of the view (rebasing at every turn of its period).
const Place kPlaces[] = {
    {"spiral", 4, 1, -0.1011, 0.9563, false},
    {"minibrot", 3, 1, -0.2282, 1.1151, true},
};

const struct Depth {
  const char* name;
  int exponent;  // the view's height is 10^exponent
  int width = 64, rows = 36;
} kDepths[] = {{"1e-20", -20},   {"1e-60", -60},   {"1e-150", -150},
               {"1e-290", -290}, {"1e-600", -600}, {"1e-2000", -2000, 32, 18}};

// The picture of one place at one depth, without its escapes.
DeepPicture Locate(const Place& place, const Depth& depth) {
  const double log2Height = depth.exponent * std::log2(10.0);
  const long bits = static_cast<long>(-log2Height) + 192;
  Cx c(bits);
  Misiurewicz(place.preperiod, place.period, place.re, place.im, bits, c);
  if (place.minibrot) {
    // Minibrots at distance r from the point are about r² in size: aim at a quarter of the
    // view, correcting the radius by what the first tries give.
    const double target = log2Height - 2;
    double log2Radius = target / 2;
    Cx best(bits), tried(bits);
    double bestMiss = 1e18;
    for (int attempt = 0; attempt < 4; ++attempt) {
      tried.Set(c);
      const int period = BallPeriod(tried, log2Radius, 100000, bits);
      if (period <= 0) break;
      Nucleus(period, bits, tried);
      const double size = Log2MinibrotSize(tried, period, bits);
      if (std::fabs(size - target) < bestMiss) {
        bestMiss = std::fabs(size - target);
        best.Set(tried);
      }
      log2Radius += (target - size) / 2;
    }
    c.Set(best);
  }
  DeepPicture p;
  p.name = std::string(place.name) + "_" + depth.name;
  const int digits = static_cast<int>(-depth.exponent) + 25;
  p.centreRe = Decimal(c.re, digits);
  p.centreIm = Decimal(c.im, digits);
  p.height = std::string("1e") + std::to_string(depth.exponent);
  p.width = depth.width;
  p.rows = depth.rows;
  return p;
}

// A coarse survey of the view: the largest escape count below a generous cap, plus a tenth.
int ChooseIterations(const DeepPicture& view, int threads) {
  DeepPicture survey = view;
  survey.width = 32;
  survey.rows = 18;
  survey.iterations = 60000;
  BruteForceEscapes(survey, threads);
  int largest = 0;
  for (int e : survey.escapes) largest = std::max(largest, e);
  return largest + largest / 10 + 10;
}

bool Write(const std::string& dir, const DeepPicture& p) {
  const std::string path = dir + "/" + p.name + ".txt";
  std::ofstream out(path, std::ios::binary);
  out << FixtureText(p);
  return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Depth& d : kDepths)
      for (const Place& pl : kPlaces) std::printf("%s_%s\n", pl.name, d.name);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--locate") == 0) {
    const int exponent = std::atoi(argv[3]);
    for (const Place& pl : kPlaces) {
      if (std::strcmp(pl.name, argv[2]) != 0 || exponent > -1 || exponent < -4000) continue;
      const Depth depth{"", exponent};
      DeepPicture p = Locate(pl, depth);
      p.iterations = ChooseIterations(p, std::max(1u, std::thread::hardware_concurrency()));
      std::printf("%s\n%s\n%d\n", p.centreRe.c_str(), p.centreIm.c_str(), p.iterations);
      return 0;
    }
    std::fprintf(stderr, "make_deep_fixtures: no place %s at 1e%s\n", argv[2], argv[3]);
    return 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_deep_fixtures OUTDIR [NAME...] | --list | --locate PLACE EXP\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int threads = std::max(1u, std::thread::hardware_concurrency());
  int made = 0;
  for (const Depth& d : kDepths) {
    for (const Place& pl : kPlaces) {
      const std::string name = std::string(pl.name) + "_" + d.name;
      bool wanted = argc == 2;
      for (int i = 2; i < argc; ++i) wanted = wanted || name == argv[i];
      if (!wanted) continue;
      DeepPicture p = Locate(pl, d);
      p.iterations = ChooseIterations(p, threads);
      BruteForceEscapes(p, threads);
      if (!Write(dir, p)) {
        std::fprintf(stderr, "make_deep_fixtures: cannot write %s/%s.txt\n", dir.c_str(),
                     name.c_str());
        return 1;
      }
      int low = p.iterations, high = -1, never = 0;
      for (int e : p.escapes) {
        if (e < 0) ++never;
        else low = std::min(low, e), high = std::max(high, e);
      }
      std::fprintf(stderr, "%s: %d iterations, escapes %d..%d, %d never\n", name.c_str(),
                   p.iterations, low, high, never);
      ++made;
    }
  }
  return made > 0 ? 0 : 1;
}
