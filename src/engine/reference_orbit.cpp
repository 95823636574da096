/*
 * Builds and keeps the reference orbit of the view's centre. ReferencePrecision picks the bit
 * count from the centre's magnitude and the view's size. BuildReferenceOrbit rounds the centre to
 * that count and stores the rounding error as the offset. It then traces the start run and, when
 * the start point is not 0, the rebase run, stepping with the formula's ReferenceStep.
 * ReferenceCache::Get rebuilds only when the kept orbit no longer Serves the fractal, and Get,
 * Clear and Builds all take the same mutex.
 */
#include "engine/reference_orbit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/deep_formula.h"
#include "engine/fractal.h"

namespace {
// 16383 pixels of 6 x 6 samples: the finest sample is the extent over less than 2^17.
constexpr long kFinestSampleBits = 17;
// Extra bits on top of the span between the centre's magnitude and the finest sample, handed to
// PrecisionSpanning.
constexpr long kReferenceMarginBits = 64;

// Compares bit patterns, not values: 0.0 and -0.0 differ, and a NaN parameter matches an orbit
// built with the same NaN, where == would never match.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Appends the orbit of (x0, y0) for the point (cx, cy): the start point, then every point
// until the first one that escapes (kept) or `iterations` steps, or a point that doubles
// cannot hold.
void Trace(const Fractal& f, const DeepFormula& deep, double x0, double y0, const BigFloat& cx,
           const BigFloat& cy, long bits, std::vector<double>& re, std::vector<double>& im) {
  BigFloat x(x0, bits), y(y0, bits);
  ReferenceScratch scratch(bits);
  re.push_back(x0);
  im.push_back(y0);
  for (int i = 0; i < f.iterations; ++i) {
    deep.ReferenceStep(f, i, x, y, cx, cy, scratch);
    const double X = x.ToDouble(), Y = y.ToDouble();
    // A point doubles cannot hold ends the run without being stored, so every stored point is
    // finite.
    if (!std::isfinite(X) || !std::isfinite(Y)) break;
    re.push_back(X);
    im.push_back(Y);
    // The escaping point is already stored, so the run ends with it.
    if (deep.Escapes(f, X, Y)) break;
  }
}
}  // namespace

bool ReferenceOrbit::Serves(const Fractal& f, const DeepFormula& deep, long neededPrecision) const {
  // A kept orbit built with more precision or more iterations still serves; the formula, bailout,
  // modifiers and centre must match exactly.
  return formula == &deep && precision >= neededPrecision && iterations >= f.iterations &&
         SameBits(bailout, f.bailout) && SameBits(modifiers[0], f.modifier1) &&
         SameBits(modifiers[1], f.modifier2) && SameBits(modifiers[2], f.modifier3) &&
         SameBits(modifiers[3], f.modifier4) &&
         mpfr_equal_p(centreX.get(), f.view.CentreX().get()) != 0 &&
         mpfr_equal_p(centreY.get(), f.view.CentreY().get()) != 0;
}

bool ReferenceOrbit::Usable() const {
  // Needs at least the start point and two rebase points; when the start point is 0 the start run
  // itself counts as the rebase run.
  return startLength >= 1 && rebaseEnd - rebaseStart >= 2;
}

WideDouble ToWide(const BigFloat& x) {
  if (!x.IsFinite() || x.IsZero()) return WideDouble::Of(x.ToDouble());
  long e = 0;
  // mpfr_get_d_2exp splits x into a double m with 0.5 <= |m| < 1 and an exponent e with x = m *
  // 2^e, so numbers below double's range keep their size.
  const double m = mpfr_get_d_2exp(&e, x.get(), MPFR_RNDN);
  return WideDouble::Normal(m, e);
}

long ReferencePrecision(const Fractal& f) {
  const PlaneView& v = f.view;
  long high = 1;
  // A centre coordinate counts only when finite and nonzero; high never drops below 1.
  if (v.CentreX().IsFinite() && !v.CentreX().IsZero()) high = std::max(high, v.CentreX().Exponent());
  if (v.CentreY().IsFinite() && !v.CentreY().IsZero()) high = std::max(high, v.CentreY().Exponent());
  // The finest sample lies kFinestSampleBits below the smaller of the view's two extents.
  const long low = std::min(v.Width().Exponent(), v.Height().Exponent()) - kFinestSampleBits;
  const long bits = PrecisionSpanning(high, low, kReferenceMarginBits);
  // Rounded up to a multiple of 64: for example 130 bits become 192.
  return (bits + 63) / 64 * 64;
}

std::shared_ptr<const ReferenceOrbit> BuildReferenceOrbit(const Fractal& f,
                                                          const DeepFormula& deep,
                                                          long precision) {
  auto orbit = std::make_shared<ReferenceOrbit>();
  ReferenceOrbit& o = *orbit;
  o.centreX = f.view.CentreX();
  o.centreY = f.view.CentreY();
  o.formula = &deep;
  o.precision = precision;
  o.iterations = f.iterations;
  o.bailout = f.bailout;
  o.modifiers[0] = f.modifier1;
  o.modifiers[1] = f.modifier2;
  o.modifiers[2] = f.modifier3;
  o.modifiers[3] = f.modifier4;
  BigFloat cx(precision), cy(precision);
  mpfr_set(cx.get(), o.centreX.get(), MPFR_RNDN);
  mpfr_set(cy.get(), o.centreY.get(), MPFR_RNDN);
  // Two bits wider than the larger of the centre's precision and the working precision, to hold
  // the centre's rounding error.
  BigFloat rest(std::max(o.centreX.Precision(), precision) + 2);
  mpfr_sub(rest.get(), o.centreX.get(), cx.get(), MPFR_RNDN);
  o.offsetX = rest.ToDouble();
  o.wideOffsetX = ToWide(rest);
  mpfr_sub(rest.get(), o.centreY.get(), cy.get(), MPFR_RNDN);
  o.offsetY = rest.ToDouble();
  o.wideOffsetY = ToWide(rest);
  try {
    double sx = 0, sy = 0;
    deep.StartPoint(f, sx, sy);
    Trace(f, deep, sx, sy, cx, cy, precision, o.re, o.im);
    o.startLength = static_cast<int>(o.re.size());
    // With the start point at 0 the start run already is the rebase run, so it is traced only
    // once.
    if (sx == 0 && sy == 0) {
      o.rebaseStart = 0;
      o.rebaseEnd = o.startLength;
    } else {
      o.rebaseStart = o.startLength;
      Trace(f, deep, 0.0, 0.0, cx, cy, precision, o.re, o.im);
      o.rebaseEnd = static_cast<int>(o.re.size());
    }
  } catch (const std::bad_alloc&) {
    // An iteration count beyond memory: an orbit nobody can use.
    o.re.clear();
    o.im.clear();
    o.startLength = o.rebaseStart = o.rebaseEnd = 0;
  }
  return orbit;
}

std::shared_ptr<const ReferenceOrbit> ReferenceCache::Get(const Fractal& f,
                                                          const DeepFormula& deep) {
  // The lock is held through the build, so callers arriving meanwhile wait and then receive the
  // same new orbit.
  std::lock_guard<std::mutex> lock(mutex_);
  const long needed = ReferencePrecision(f);
  if (!orbit_ || !orbit_->Serves(f, deep, needed)) {
    orbit_ = BuildReferenceOrbit(f, deep, needed);
    ++builds_;
  }
  return orbit_;
}

void ReferenceCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Callers still holding the old orbit keep it alive; only the cache lets go of it.
  orbit_.reset();
}

int ReferenceCache::Builds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return builds_;
}
