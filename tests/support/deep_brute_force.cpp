/*
 * Computes reference escape iterations for deep-zoom pictures by iterating every pixel in MPFR
 * arbitrary precision, and writes and reads them as fixture text. BruteForcePrecision picks a bit
 * count from the height, row count and centre. BruteForceEscapes fills p.escapes by sharing rows
 * among threads that each run Rows, which places each pixel and calls EscapeOf.
 * BruteForceDerivativeAt iterates one pixel together with its derivatives along one column step
 * and one row step. FixtureText writes, and ParseFixture reads, a key=value header followed by an
 * "escapes=" line and rows of integers.
 */
#include "deep_brute_force.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace {
// One MPFR number for the length of a scope.
struct Num {
  // Copying is deleted because two copies would both clear the same mpfr_t.
  mpfr_t v;
  explicit Num(long bits) { mpfr_init2(v, bits); }
  ~Num() { mpfr_clear(v); }
  Num(const Num&) = delete;
  Num& operator=(const Num&) = delete;
};

bool ReadDecimal(const std::string& text, Num& out) {
  char* end = nullptr;
  mpfr_strtofr(out.v, text.c_str(), &end, 10, MPFR_RNDN);
  // Succeeds only when the whole non-empty string parses to a finite number. Trailing characters,
  // NaN or infinity make it fail.
  return end != nullptr && *end == '\0' && !text.empty() && mpfr_number_p(out.v);
}

// Escape iteration of the point (cx, cy), or -1.
int EscapeOf(const DeepPicture& p, const Num& cx, const Num& cy, long bits) {
  const double M1 = p.modifiers[0], M2 = p.modifiers[1];
  Num x(bits), y(bits), xx(bits), yy(bits), X(bits), Y(bits), t(bits);
  mpfr_set_d(x.v, p.modifiers[2], MPFR_RNDN);
  mpfr_set_d(y.v, p.modifiers[3], MPFR_RNDN);
  mpfr_sqr(xx.v, x.v, MPFR_RNDN);
  mpfr_sqr(yy.v, y.v, MPFR_RNDN);
  for (int i = 0; i < p.iterations; ++i) {
    // X = M1·x² + cx − M1·y²
    mpfr_mul_d(X.v, xx.v, M1, MPFR_RNDN);
    mpfr_add(X.v, X.v, cx.v, MPFR_RNDN);
    mpfr_mul_d(t.v, yy.v, M1, MPFR_RNDN);
    mpfr_sub(X.v, X.v, t.v, MPFR_RNDN);
    // Y = M2·x·y + cy
    mpfr_mul_d(Y.v, x.v, M2, MPFR_RNDN);
    mpfr_mul(Y.v, Y.v, y.v, MPFR_RNDN);
    mpfr_add(Y.v, Y.v, cy.v, MPFR_RNDN);
    mpfr_sqr(xx.v, X.v, MPFR_RNDN);
    mpfr_sqr(yy.v, Y.v, MPFR_RNDN);
    mpfr_add(t.v, xx.v, yy.v, MPFR_RNDN);
    // Not below the bailout, and a NaN escapes.
    if (mpfr_nan_p(t.v) || mpfr_cmp_d(t.v, p.bailout) >= 0) return i;
    mpfr_swap(x.v, X.v);
    mpfr_swap(y.v, Y.v);
  }
  return -1;
}

// Handles rows first, first+step, and so on, so threads interleave rows and each writes only its
// own cells of p.escapes. The width is h·width/rows to keep pixels square: height 2 at 200×100
// pixels gives w = 4.
void Rows(DeepPicture& p, long bits, int first, int step, const std::vector<char>* only) {
  Num re(bits), im(bits), h(bits), w(bits), cx(bits), cy(bits), t(bits);
  ReadDecimal(p.centreRe, re);
  ReadDecimal(p.centreIm, im);
  ReadDecimal(p.height, h);
  mpfr_mul_si(w.v, h.v, p.width, MPFR_RNDN);
  mpfr_div_si(w.v, w.v, p.rows, MPFR_RNDN);
  for (int r = first; r < p.rows; r += step) {
    // IM + H/2 − r·H/Hpx
    mpfr_mul_si(t.v, h.v, r, MPFR_RNDN);
    mpfr_div_si(t.v, t.v, p.rows, MPFR_RNDN);
    mpfr_div_2ui(cy.v, h.v, 1, MPFR_RNDN);
    mpfr_sub(cy.v, cy.v, t.v, MPFR_RNDN);
    mpfr_add(cy.v, cy.v, im.v, MPFR_RNDN);
    for (int c = 0; c < p.width; ++c) {
      const size_t at = static_cast<size_t>(r) * p.width + c;
      // Masked-out pixels are skipped and keep the -2 fill from BruteForceEscapes.
      if (only && !(*only)[at]) continue;
      // RE − W/2 + c·W/Wpx
      mpfr_mul_si(t.v, w.v, c, MPFR_RNDN);
      mpfr_div_si(t.v, t.v, p.width, MPFR_RNDN);
      mpfr_div_2ui(cx.v, w.v, 1, MPFR_RNDN);
      mpfr_sub(cx.v, t.v, cx.v, MPFR_RNDN);
      mpfr_add(cx.v, cx.v, re.v, MPFR_RNDN);
      p.escapes[at] = EscapeOf(p, cx, cy, bits);
    }
  }
}
}  // namespace

// Places the pixel as Rows does, then carries two tangent vectors, u for a column step and w for a
// row step. Each iteration replaces them by J·v plus the pixel step, following dz/dc. The tangents
// use 64 bits; the orbit uses the full precision. On escape the point and both tangents are
// returned as doubles; otherwise escape keeps its default.
BruteForceDerivative BruteForceDerivativeAt(const DeepPicture& p, int column, int row) {
  const long bits = BruteForcePrecision(p);
  Num re(bits), im(bits), h(bits), w(bits), cx(bits), cy(bits), t(bits);
  ReadDecimal(p.centreRe, re);
  ReadDecimal(p.centreIm, im);
  ReadDecimal(p.height, h);
  mpfr_mul_si(w.v, h.v, p.width, MPFR_RNDN);
  mpfr_div_si(w.v, w.v, p.rows, MPFR_RNDN);
  // The point, as Rows places it.
  mpfr_mul_si(t.v, h.v, row, MPFR_RNDN);
  mpfr_div_si(t.v, t.v, p.rows, MPFR_RNDN);
  mpfr_div_2ui(cy.v, h.v, 1, MPFR_RNDN);
  mpfr_sub(cy.v, cy.v, t.v, MPFR_RNDN);
  mpfr_add(cy.v, cy.v, im.v, MPFR_RNDN);
  mpfr_mul_si(t.v, w.v, column, MPFR_RNDN);
  mpfr_div_si(t.v, t.v, p.width, MPFR_RNDN);
  mpfr_div_2ui(cx.v, w.v, 1, MPFR_RNDN);
  mpfr_sub(cx.v, t.v, cx.v, MPFR_RNDN);
  mpfr_add(cx.v, cx.v, re.v, MPFR_RNDN);
  // The steps: (W/Wpx, 0) for a column, (0, −H/Hpx) for a row.
  constexpr long kD = 64;
  Num col(kD), rowStep(kD);
  mpfr_div_si(col.v, w.v, p.width, MPFR_RNDN);
  mpfr_div_si(rowStep.v, h.v, p.rows, MPFR_RNDN);
  mpfr_neg(rowStep.v, rowStep.v, MPFR_RNDN);
  const double M1 = p.modifiers[0], M2 = p.modifiers[1];
  Num x(bits), y(bits), X(bits), Y(bits), s(bits);
  Num ux(kD), uy(kD), wx(kD), wy(kD), a(kD), c(kD), g(kD), k(kD), n1(kD), n2(kD), n3(kD),
      n4(kD), q(kD);
  mpfr_set_d(x.v, p.modifiers[2], MPFR_RNDN);
  mpfr_set_d(y.v, p.modifiers[3], MPFR_RNDN);
  // The derivatives start at zero because the starting point does not depend on the pixel.
  for (Num* v : {&ux, &uy, &wx, &wy}) mpfr_set_zero(v->v, 1);
  // n = J·(vx, vy) + (sx, sy) into (nx, ny).
  auto apply = [&](Num& vx, Num& vy, mpfr_srcptr sx, mpfr_srcptr sy, Num& nx, Num& ny) {
    mpfr_mul(nx.v, a.v, vx.v, MPFR_RNDN);
    mpfr_mul(q.v, c.v, vy.v, MPFR_RNDN);
    mpfr_sub(nx.v, nx.v, q.v, MPFR_RNDN);
    if (sx) mpfr_add(nx.v, nx.v, sx, MPFR_RNDN);
    mpfr_mul(ny.v, g.v, vx.v, MPFR_RNDN);
    mpfr_mul(q.v, k.v, vy.v, MPFR_RNDN);
    mpfr_add(ny.v, ny.v, q.v, MPFR_RNDN);
    if (sy) mpfr_add(ny.v, ny.v, sy, MPFR_RNDN);
  };
  BruteForceDerivative r;
  for (int i = 0; i < p.iterations; ++i) {
    // J at the point before the step.
    mpfr_mul_d(a.v, x.v, 2 * M1, MPFR_RNDN);
    mpfr_mul_d(c.v, y.v, 2 * M1, MPFR_RNDN);
    mpfr_mul_d(g.v, y.v, M2, MPFR_RNDN);
    mpfr_mul_d(k.v, x.v, M2, MPFR_RNDN);
    // Results go into n1 to n4 before the swaps, so both products use the old vectors; writing
    // into ux directly would corrupt uy's input.
    apply(ux, uy, col.v, nullptr, n1, n2);
    apply(wx, wy, nullptr, rowStep.v, n3, n4);
    mpfr_swap(ux.v, n1.v);
    mpfr_swap(uy.v, n2.v);
    mpfr_swap(wx.v, n3.v);
    mpfr_swap(wy.v, n4.v);
    // X = M1·x² + cx − M1·y², Y = M2·x·y + cy
    mpfr_sqr(X.v, x.v, MPFR_RNDN);
    mpfr_mul_d(X.v, X.v, M1, MPFR_RNDN);
    mpfr_add(X.v, X.v, cx.v, MPFR_RNDN);
    mpfr_sqr(t.v, y.v, MPFR_RNDN);
    mpfr_mul_d(t.v, t.v, M1, MPFR_RNDN);
    mpfr_sub(X.v, X.v, t.v, MPFR_RNDN);
    mpfr_mul_d(Y.v, x.v, M2, MPFR_RNDN);
    mpfr_mul(Y.v, Y.v, y.v, MPFR_RNDN);
    mpfr_add(Y.v, Y.v, cy.v, MPFR_RNDN);
    mpfr_sqr(s.v, X.v, MPFR_RNDN);
    mpfr_sqr(t.v, Y.v, MPFR_RNDN);
    mpfr_add(s.v, s.v, t.v, MPFR_RNDN);
    if (mpfr_nan_p(s.v) || mpfr_cmp_d(s.v, p.bailout) >= 0) {
      r.escape = i;
      r.x = mpfr_get_d(X.v, MPFR_RNDN);
      r.y = mpfr_get_d(Y.v, MPFR_RNDN);
      r.ux = mpfr_get_d(ux.v, MPFR_RNDN);
      r.uy = mpfr_get_d(uy.v, MPFR_RNDN);
      r.wx = mpfr_get_d(wx.v, MPFR_RNDN);
      r.wy = mpfr_get_d(wy.v, MPFR_RNDN);
      break;
    }
    mpfr_swap(x.v, X.v);
    mpfr_swap(y.v, Y.v);
  }
  mpfr_free_cache();
  return r;
}

long BruteForcePrecision(const DeepPicture& p) {
  Num h(64), re(64), im(64);
  if (!ReadDecimal(p.height, h) || !ReadDecimal(p.centreRe, re) || !ReadDecimal(p.centreIm, im))
    return 64;
  // The binary exponent of the height minus log2 of the row count approximates the exponent of one
  // pixel. The centre term is at least 1.
  const double pixel = mpfr_get_exp(h.v) - std::log2(p.rows);
  const double centre = std::max<double>({1.0, mpfr_zero_p(re.v) ? 0.0 : mpfr_get_exp(re.v),
                                          mpfr_zero_p(im.v) ? 0.0 : mpfr_get_exp(im.v)});
  // Example: height 1e-30 has exponent −99, and 100 rows give log2 ≈ 6.64, so the pixel term is
  // −105.64. Centre −0.75 + 0i gives a centre term of 1. The difference 106.64 truncates to 106,
  // plus 160 gives 266 bits. Unparseable text gives 64.
  return std::max(64L, static_cast<long>(centre - pixel) + 160);
}

void BruteForceEscapes(DeepPicture& p, int threads, const std::vector<char>* only) {
  const long bits = BruteForcePrecision(p);
  // Cells start at -1 (never escapes), or at -2 with a mask so skipped pixels stay
  // distinguishable. Fewer than one thread counts as one.
  p.escapes.assign(static_cast<size_t>(p.width) * p.rows, only ? -2 : -1);
  threads = std::max(1, threads);
  std::vector<std::thread> workers;
  // std::ref lets every worker share the same picture. The calling thread takes rows 0, threads,
  // 2·threads, and so on.
  for (int t = 1; t < threads; ++t) workers.emplace_back(Rows, std::ref(p), bits, t, threads, only);
  Rows(p, bits, 0, threads, only);
  for (auto& w : workers) w.join();
  mpfr_free_cache();
}

std::string FixtureText(const DeepPicture& p) {
  std::ostringstream s;
  char m[160];
  // %.17g prints enough digits to read each double back exactly.
  std::snprintf(m, sizeof m, "%.17g %.17g %.17g %.17g", p.modifiers[0], p.modifiers[1],
                p.modifiers[2], p.modifiers[3]);
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", p.bailout);
  // The formula 1 header writes no formula or seed keys, so ParseFixture leaves p.formula and
  // p.seed as they were for such text.
  if (p.formula == 1) {
    s << "# Escape iterations of formula 1, every pixel iterated in MPFR "
         "(tools/make_deep_fixtures.cpp); -1: never escapes.\n";
  } else {
    s << "# Escape iterations of formula " << p.formula
      << ", every pixel iterated in MPFR (tools/make_deep_formula_fixtures.cpp); -1: never "
         "escapes.\nformula="
      << p.formula << "\nseed=" << p.seed << "\n";
    if (!p.text.empty()) s << "text=" << p.text << "\n";
  }
  s << "name=" << p.name << "\ncentre_re=" << p.centreRe << "\ncentre_im=" << p.centreIm
    << "\nheight=" << p.height << "\nsize=" << p.width << "x" << p.rows
    << "\niterations=" << p.iterations << "\nbailout=" << b << "\nmodifiers=" << m
    << "\nescapes=\n";
  for (int r = 0; r < p.rows; ++r) {
    for (int c = 0; c < p.width; ++c)
      s << (c ? " " : "") << p.escapes[static_cast<size_t>(r) * p.width + c];
    s << "\n";
  }
  return s.str();
}

// Reads key=value lines up to "escapes=", skipping blank and '#' lines. A line without '=' or with
// an unknown key makes it fail. Keys that are absent keep p's earlier values. stoi and stod throw
// on non-numeric values instead of returning false.
bool ParseFixture(const std::string& text, DeepPicture& p) {
  std::istringstream in(text);
  std::string line;
  bool sawEscapes = false;
  while (!sawEscapes && std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "name") p.name = value;
    else if (key == "centre_re") p.centreRe = value;
    else if (key == "centre_im") p.centreIm = value;
    else if (key == "height") p.height = value;
    else if (key == "size") {
      if (std::sscanf(value.c_str(), "%dx%d", &p.width, &p.rows) != 2) return false;
    } else if (key == "iterations") p.iterations = std::stoi(value);
    else if (key == "formula") p.formula = std::stoi(value);
    else if (key == "seed") p.seed = std::stoi(value);
    else if (key == "text") p.text = value;
    else if (key == "bailout") p.bailout = std::stod(value);
    else if (key == "modifiers") {
      std::istringstream v(value);
      for (double& x : p.modifiers) v >> x;
    } else if (key == "escapes") sawEscapes = true;
    else return false;
  }
  // The size must be positive before any cells are allocated.
  if (!sawEscapes || p.width <= 0 || p.rows <= 0) return false;
  p.escapes.assign(static_cast<size_t>(p.width) * p.rows, 0);
  // Exactly width·rows integers are read; anything after them is ignored.
  for (int& e : p.escapes)
    if (!(in >> e)) return false;
  return true;
}
