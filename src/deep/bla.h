// Skipping iterations of deep pixels: bilinear approximation of the offset orbit.
//
// Along a stretch of the reference orbit where a pixel's offset z stays small, each step
//     z' = F(Z + z, C + dc) − F(Z, C)
// is its linear part z' = A·z + B·dc (A = ∂F/∂z, B = ∂F/∂c at the reference point, real 2 x 2
// matrices) up to a remainder below a tolerance of |A·z|, as long as |z| stays below the
// step's radius (DeepFormula::LineariseStep). Two consecutive steps x then y compose into one:
//     A = Ay·Ax,   B = Ay·Bx + By,   r = min(rx, (ry − |Bx|·dcMax) / |Ax|)
// (|M| the largest singular value), valid for every pixel with |dc| <= dcMax: the radius keeps
// the offset inside y's radius at the step between. Composing pairs, then pairs of pairs, gives
// a binary tree per run of the reference orbit: level l, entry j stands for the 2^l steps from
// run point 1 + j·2^l (the step from a run's first point, 0 for the rebase run, has no linear
// part in z and is always taken exactly; a pixel that rebased is then at the root of every
// level). A pixel at run point 1 + q tries the levels that start at q, lowest first (a
// level's radius is at most the one below it, since it starts with it), takes the highest one
// its offset fits and that does not go past its iteration count, and lands 2^l points on; where
// none fits it takes one exact step. A composed step never leaves its run, so the end of a run
// and the rebase stay with the exact steps.
//
// The radius is compared with each coordinate of the offset, never with a square, which
// would leave double's range at the depths where skipping pays most.
//
// A step's radius is also kept below a third of the reference point's size (so no pixel
// inside it would rebase there) and to where the formula's escape test cannot hold within it
// (0 at a point that escapes), so a skipped point is never one where the pixel escapes or
// rebases; the landing point is tested as every exact step's is.
//
// The formulas whose step changes with the iteration make the same tree of each run of theirs
// from single steps they give themselves (BlaTableOfSteps, deep/stepwise.h).
//
// The coefficients are of the type T of BlaStepOf, so a wider number type can take double's
// place where doubles run out.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "numbers/wide_double.h"

struct DeepParams;
class DeepFormula;
struct ReferenceOrbit;
struct ReferencePlan;

template <class T>
struct BlaStepOf {
  T a[4];  // row-major: (x, y) -> (a0·x + a1·y, a2·x + a3·y)
  T b[4];
  T r;     // the radius over √2: the step applies while |zx| < r and |zy| < r
  double landX, landY;  // the reference point it lands on (kept here, next to the rest)
};

using BlaStep = BlaStepOf<double>;

// A step of the wide table. While a pixel's offset z and its point's dc are doubles times one
// power of 2 (deep/wide.h), the step is made in doubles at that scale when its
// coefficients are doubles: every WideDouble operation rounds as the double operation on the
// mantissas does, so as long as no product leaves double's normal range the doubles give the
// WideDouble step to the bit.
struct WideBlaStep : BlaStepOf<WideDouble> {
  // a and b as doubles, when each is 0 or within double's normal range (else inDoubles false).
  double da[4] = {}, db[4] = {};
  bool inDoubles = false;
  // The exponent of b's largest entry (WideDouble::kZeroExponent when b is 0).
  int64_t bTop = WideDouble::kZeroExponent;

  // Fills da, db, inDoubles and bTop from a and b.
  void KeepDoubles();

  // z' = A·z + B·dc for z = (zx, zy)·2^k and dc = (dcx, dcy)·2^k: (nzx, nzy)·2^k, the very
  // numbers the step gives in WideDouble, and true; false (nothing written) when a product is
  // neither 0 nor a normal double or a result is not finite: then only WideDouble has it.
  bool ApplyScaled(double zx, double zy, double dcx, double dcy, double& nzx,
                   double& nzy) const {
    return inDoubles && ApplyScaled(da, db, zx, zy, dcx, dcy, nzx, nzy);
  }
  // The same with the coefficients a and b as doubles.
  [[gnu::always_inline]] static bool ApplyScaled(const double* da, const double* db, double zx,
                                                 double zy, double dcx, double dcy,
                                                 double& nzx, double& nzy) {
    // Each column of A and B by its factor, the x and y rows side by side in one pair.
    const Pair zxs = {zx, zx}, zys = {zy, zy}, dcxs = {dcx, dcx}, dcys = {dcy, dcy};
    const Pair a0 = {da[0], da[2]}, a1 = {da[1], da[3]}, b0 = {db[0], db[2]},
               b1 = {db[1], db[3]};
    const Pair p0 = a0 * zxs, p1 = a1 * zys, p2 = b0 * dcxs, p3 = b1 * dcys;
    if (!AllKept((AtLeastNormal(p0) & AtLeastNormal(p1)) &
                 (AtLeastNormal(p2) & AtLeastNormal(p3))) &&
        !AllKept((Kept(a0, zxs, p0) & Kept(a1, zys, p1)) &
                 (Kept(b0, dcxs, p2) & Kept(b1, dcys, p3))))
      return false;
    // Sums that cancel below double's normal range are exact, as in WideDouble.
    const Pair n = (p0 + p1) + (p2 + p3);
    if (!(std::fabs(n[0]) <= kDoubleMax && std::fabs(n[1]) <= kDoubleMax)) return false;
    nzx = n[0];
    nzy = n[1];
    return true;
  }

  // The same where dc at the scale is not a double (below double's range next to z): with
  // |dc| < 2^dcTop·2^k, B·dc is then below half a unit of A·z's last place in WideDouble too,
  // which A·z alone shows; false when it does not.
  bool ApplyScaledWithoutDc(double zx, double zy, int64_t dcTop, double& nzx,
                            double& nzy) const {
    return inDoubles && ApplyScaledWithoutDc(da, bTop, zx, zy, dcTop, nzx, nzy);
  }
  [[gnu::always_inline]] static bool ApplyScaledWithoutDc(const double* da, int64_t bTop,
                                                          double zx, double zy, int64_t dcTop,
                                                          double& nzx, double& nzy) {
    const Pair zxs = {zx, zx}, zys = {zy, zy};
    const Pair a0 = {da[0], da[2]}, a1 = {da[1], da[3]};
    const Pair p0 = a0 * zxs, p1 = a1 * zys;
    if (!AllKept(AtLeastNormal(p0) & AtLeastNormal(p1)) &&
        !AllKept(Kept(a0, zxs, p0) & Kept(a1, zys, p1)))
      return false;
    const Pair n = p0 + p1;
    const double x = n[0], y = n[1];
    if (!(std::fabs(x) <= kDoubleMax && std::fabs(y) <= kDoubleMax)) return false;
    // |B·dc| < 2^(bTop + 1 + dcTop + 1) in each coordinate; WideDouble's sum keeps the larger
    // term alone when the exponents are more than 60 apart.
    // Each part neither 0 nor below 2^below, by one comparison of the smaller (2^below
    // brought to 0 below the subnormal range, where every part other than 0 passes).
    const int64_t below = bTop + dcTop + 2 + 61;
    if (below > 1023) return false;
    const double least =
        below >= -1022   ? std::bit_cast<double>(static_cast<uint64_t>(below + 1023) << 52)
        : below >= -1074 ? std::bit_cast<double>(uint64_t{1} << (below + 1074))
                         : 0.0;
    const double smaller = std::min(std::fabs(x), std::fabs(y));
    if (!(smaller > 0.0 && smaller >= least)) return false;
    nzx = x;
    nzy = y;
    return true;
  }

 private:
  static constexpr double kDoubleLeast = 0x1p-1022;
  static constexpr double kDoubleMax = 0x1.fffffffffffffp+1023;
  // Two doubles side by side (the x and y rows of a step), and a mask of two lanes (all bits
  // set where a comparison holds).
  using Pair = double __attribute__((vector_size(16)));
  using Mask = int64_t __attribute__((vector_size(16)));
  // Whether each double product p of x and y is the exact product rounded as WideDouble
  // rounds it: a normal double, or 0 from a factor 0 (not from underflow). Per lane, without
  // a branch: the callers combine the masks with & and test them once.
  static Mask Kept(Pair x, Pair y, Pair p) {
    const Pair a = (Pair)((Mask)p & (Mask){INT64_MAX, INT64_MAX});
    const Pair zero = {0.0, 0.0};
    return ((a >= kDoubleLeast) & (a <= kDoubleMax)) |
           ((p == zero) & ((x == zero) | (y == zero)));
  }
  static bool AllKept(Mask m) { return (m[0] & m[1]) != 0; }
  // |p| at least double's smallest normal number, infinity and all: what most products are,
  // told by one comparison a lane. A product that Kept refuses and this takes is infinite, so
  // the sum it goes into is not finite, and the step declines all the same.
  static Mask AtLeastNormal(Pair p) {
    const Pair a = (Pair)((Mask)p & (Mask){INT64_MAX, INT64_MAX});
    return a >= kDoubleLeast;
  }
};

// The table over coefficients, radii and dcMax of type T (double, or WideDouble for offsets
// below double's range, whose composed coefficients and radii leave double's range too), its
// steps of type S.
template <class T, class S = BlaStepOf<T>>
struct BlaTableOf {
  using Step = S;
  // The largest |dc| the table is valid for; pixels further out do not use it.
  T dcMax{};
  // The relative remainder allowed in one step.
  double tolerance = 0;
  struct Run {
    int start = 0;  // the orbit point the tree starts at: the run's second point
    int steps = 0;  // the steps from there to the run's last point
    // Level l >= 1, entry j: nodes[first[l] + j], the 2^l steps from point start + j·2^l,
    // for j < count[l] (single steps are not kept).
    std::vector<Step> nodes;
    int first[32] = {};
    int count[32] = {};
    int levels = 0;
    // The radii of the steps from each point, side by side for the cache: those from point
    // start + q are radii[radiusFirst[q] + l - 1] for l = 1, 2, ... below radiusFirst[q + 1].
    std::vector<T> radii;
    std::vector<int> radiusFirst;
    const Step& At(int l, int j) const { return nodes[first[l] + j]; }
  };
  Run runs[2];
  int runCount = 0;
  // Iterations skipped by pixels using the table (added to by each call of a pixel loop).
  mutable std::atomic<long long> skipped{0};

  // The run whose steps a pixel at orbit point idx takes (the second run begins one point
  // before its tree).
  int RunOf(int idx) const { return runCount > 1 && idx >= runs[1].start - 1 ? 1 : 0; }

  // The steps from orbit point idx: its run, its place q in the run, the radii of its levels
  // 1 … top (r[0] is level 1's); false where no composed step starts there.
  [[gnu::always_inline]] bool StepsFrom(int idx, const Run*& run, unsigned& q, const T*& r,
                                        int& top) const {
    run = &runs[RunOf(idx)];
    if (idx < run->start) return false;
    q = static_cast<unsigned>(idx - run->start);
    if ((q & 1) != 0 || q + 1 >= run->radiusFirst.size()) return false;
    r = run->radii.data() + run->radiusFirst[q];
    top = run->radiusFirst[q + 1] - run->radiusFirst[q];
    return true;
  }

  // The composed step a pixel at orbit point idx with `remaining` iterations left may take,
  // and its length (a power of 2, at least 2); null when none fits. fits(r) tells whether the
  // pixel's offset fits the radius r (of type T, in the caller's number type).
  template <class Fits>
  const Step* Find(int idx, int remaining, Fits fits, int& length) const {
    const Run* run;
    unsigned q;
    const T* r;
    int top;
    if (!StepsFrom(idx, run, q, r, top)) return nullptr;
    while (top > 0 && (1 << top) > remaining) --top;
    int l = 0;
    while (l < top && fits(r[l])) ++l;
    if (l == 0) return nullptr;
    length = 1 << l;
    const Step* best = run->nodes.data() + run->first[l] + (q >> l);
    return best;
  }

  // The same step as Find, its levels tried from `level` (the one the pixel took last) up or
  // down rather than from the lowest up: the radii of the steps from a point shrink from each
  // level to the next (a composed step's radius is at most its first half's; the same factor
  // brings them all to √2), so the levels an offset fits are those below the first it does
  // not fit, wherever the search starts. `level` becomes the level of the step (0 for none).
  template <class Fits>
  [[gnu::always_inline]] const Step* FindFrom(int idx, int remaining, Fits fits, int& length,
                                              int& level) const {
    const Run* run;
    unsigned q;
    const T* r;
    int top;
    if (!StepsFrom(idx, run, q, r, top)) return nullptr;
    // No level longer than the iterations left.
    if (remaining < 2)
      top = 0;
    else
      top = std::min(top,
                     static_cast<int>(std::bit_width(static_cast<unsigned>(remaining))) - 1);
    int l = std::clamp(level, 0, top);
    if (l > 0 && !fits(r[l - 1])) {
      do --l;
      while (l > 0 && !fits(r[l - 1]));
    } else {
      while (l < top && fits(r[l])) ++l;
    }
    level = l;
    if (l == 0) return nullptr;
    length = 1 << l;
    return run->nodes.data() + run->first[l] + (q >> l);
  }
};

struct BlaTable : BlaTableOf<double> {};

// Whether a pixel whose offset from the reference point is dc takes a table made for offsets
// up to dcMax: |dc| < dcMax, the squares compared with a margin of 2^-20 for their rounding.
// (Every pixel of the view is within dcMax; judging each part against dcMax/sqrt(2) instead
// left the pixels near the sides of a wide view without the table.) dcMax is a power of 2, so
// dc/dcMax is exact and its square stays in double's range however deep the view.
inline bool WithinReach(double dcx, double dcy, double dcMax) {
  const double x = dcx / dcMax, y = dcy / dcMax;
  return x * x + y * y < 1.0 - 0x1p-20;
}
inline bool WithinReach(const WideDouble& dcx, const WideDouble& dcy, const WideDouble& dcMax) {
  return dcx * dcx + dcy * dcy < dcMax * dcMax * WideDouble::Of(1.0 - 0x1p-20);
}
struct WideBlaTable : BlaTableOf<WideDouble, WideBlaStep> {
  // Each step's a and b as doubles, apart from the rest in one cache line, in the order of its
  // run's nodes (a[0] not a number where they are not doubles): all a pixel in scaled doubles
  // reads of a step.
  struct alignas(64) Doubles {
    double a[4], b[4];
  };
  std::vector<Doubles> doubles[2];
  // Those of the step s that Find gave a pixel at orbit point idx.
  const Doubles& DoublesOf(const WideBlaStep* s, int idx) const {
    const int r = RunOf(idx);
    return doubles[r][static_cast<size_t>(s - runs[r].nodes.data())];
  }
};

// The relative remainder of one linearised step that pictures allow: with 2^-24 a few escape
// counts in a thousand already change in long chaotic orbits; 2^-40 keeps them, and skips
// nearly as far (the radii shrink by far larger factors along a composed step).
constexpr double kBlaTolerance = 0x1p-40;

// The table of the orbit's runs for pixels with |dc| <= dcMax, or null when the formula gives
// no linearisation or the orbit has fewer than two steps in a run.
std::shared_ptr<const BlaTable> BuildBlaTable(const DeepParams& f, const DeepFormula& deep,
                                              const ReferenceOrbit& orbit, double dcMax,
                                              double tolerance = kBlaTolerance);

// The table of one run of points whose single steps a formula gives some other way (one per
// point from `start` on, their radii already kept short of every test the pixel loop makes
// at their points): its tree starts at point `start`. Null without steps.
std::shared_ptr<BlaTable> BlaTableOfSteps(std::vector<BlaStep> singles, int start,
                                          double dcMax, double tolerance, int threads);

// The memory a table holds.
std::size_t BlaTableBytes(const BlaTable& table);

// The dcMax of tables for pictures of the fractal's current view against this orbit's point:
// a power of 2 above the view's largest offset from it (0 when there is none in doubles).
double BlaReach(const DeepParams& f, const ReferencePlan& plan);

// The table for pictures of the fractal's current view (kept with the orbit while the view's
// largest offset stays within the same power of 2), or null when the formula has none or
// DeepParams::deepBla is off. Safe to call from every worker at once.
std::shared_ptr<const BlaTable> BlaTableFor(const DeepParams& f, const DeepFormula& deep,
                                            const ReferenceOrbit& orbit);

// The same with a wide exponent, for views whose offsets are WideDouble (built when the
// view needs them; dcMax a power of 2 above the view's largest offset).
std::shared_ptr<const WideBlaTable> BuildWideBlaTable(const DeepParams& f, const DeepFormula& deep,
                                                      const ReferenceOrbit& orbit,
                                                      const WideDouble& dcMax,
                                                      double tolerance = kBlaTolerance);
std::shared_ptr<const WideBlaTable> WideBlaTableFor(const DeepParams& f, const DeepFormula& deep,
                                                    const ReferenceOrbit& orbit);
