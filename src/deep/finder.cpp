// Minibrot and spiral centres by the disc test and Newton's method (deep/finder.h).
#include "deep/finder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <optional>
#include <vector>

#include "deep/find_numbers.h"

namespace finder {
namespace {

// A formula the finder knows, one row each (its step is Step's case of the number).
struct MapRow {
  int number;
  // A Julia type: the start point is the pixel's, c the fractal's constant.
  bool julia;
  // Its orbits start at (M3, M4), not at the critical point 0.
  bool startsAtM34;
  // Its step takes the square roots of M1 and M2, which must not be negative.
  bool rootsOfM12;
};

constexpr MapRow kMaps[] = {
    // julia  (M3, M4)  roots
    {1, false, true, false},     {2, true, false, false},     {3, true, false, false},
    {4, true, false, false},     {106, false, false, false},  {108, false, false, false},
    {111, false, false, false},  {112, false, false, true},   {114, false, false, false},
    {115, false, false, false},  {120, false, false, false},  {129, false, false, false},
};

const MapRow* MapRowOf(int formula) {
  for (const MapRow& row : kMaps)
    if (row.number == formula) return &row;
  return nullptr;
}

// The formula's step at one point: the constants are the parameter c (or a Julia type's
// constant), the same at every step.
struct Map {
  int formula = 1;
  double m1 = 1, m2 = 2, m3 = 0, m4 = 0;
  bool julia = false;
  bool startsAtM34 = true;
};

template <class T>
void Step(const Map& k, T& x, T& y, const T& cx, const T& cy) {
  switch (k.formula) {
    case 1:
    case 106: {
      T X = k.m1 * (x * x) + cx - k.m1 * (y * y);
      y = k.m2 * (x * y) + cy;
      x = std::move(X);
      return;
    }
    case 2:
    case 3:
    case 4: {
      T X = x * x - y * y + cx;
      y = k.m2 * (x * y) + cy;
      x = std::move(X);
      return;
    }
    case 108: {
      T X = x * x + cx - y * y;
      y = k.m3 * (x * y) + cy;
      x = std::move(X);
      return;
    }
    case 111: {
      T X = k.m2 * (x * x) + cx - k.m2 * (y * y);
      y = k.m3 * (x * y) + cy;
      x = std::move(X);
      return;
    }
    case 112: {  // sqrt(M1 x²) is sqrt(M1)·|x|
      T X = std::sqrt(k.m1) * Abs(x) + cx - std::sqrt(k.m2) * Abs(y);
      y = k.m3 * (x * y) + cy;
      x = std::move(X);
      return;
    }
    case 114: {
      T X = k.m1 * (x * x) + cx - k.m2 * (y * y);
      y = k.m3 * (x * y) + cy;
      x = std::move(X);
      return;
    }
    case 115: {
      T X = -Abs(k.m1 * (x * x) + cx - k.m2 * (y * y));
      y = Abs(k.m3 * (x * y) + cy);
      x = std::move(X);
      return;
    }
    case 120: {
      T X = k.m3 * (x * x - y * y) + cx;
      y = k.m4 * (x * y) + cy;
      x = std::move(X);
      return;
    }
    case 129: {
      T xx = x * x, yy = y * y;
      x = k.m1 * xx + cx + k.m2 * yy;
      y = k.m3 * xx + cy - k.m4 * yy;
      return;
    }
    default:
      return;
  }
}

// A real 2 x 2 matrix [a b; c d] in long double.
struct Mat {
  long double a = 0, b = 0, c = 0, d = 0;
  static Mat Identity() { return {1, 0, 0, 1}; }
  friend Mat operator*(const Mat& p, const Mat& q) {
    return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c,
            p.c * q.b + p.d * q.d};
  }
  friend Mat operator+(const Mat& p, const Mat& q) {
    return {p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d};
  }
  friend Mat operator-(const Mat& p, const Mat& q) {
    return {p.a - q.a, p.b - q.b, p.c - q.c, p.d - q.d};
  }
  long double Det() const { return a * d - b * c; }
  bool Finite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
  }
};

struct Vec {
  long double x = 0, y = 0;
  long double Norm() const { return std::hypot(x, y); }
};

// The solution of M·v = w; nullopt when M is singular or not finite.
std::optional<Vec> Solve(const Mat& m, const Vec& w) {
  const long double det = m.Det();
  if (!(std::isfinite(det)) || det == 0) return std::nullopt;
  Vec v{(m.d * w.x - m.b * w.y) / det, (m.a * w.y - m.c * w.x) / det};
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return std::nullopt;
  return v;
}

// The step's Jacobian with respect to (x, y) at a point.
Mat StepJacobian(const Map& k, const Real& x, const Real& y, const Real& cx, const Real& cy) {
  using D = Dual2<long double>;
  D dx = D::Variable(x.ToLongDouble(), 0), dy = D::Variable(y.ToLongDouble(), 1);
  Step<D>(k, dx, dy, D::Constant(cx.ToLongDouble()), D::Constant(cy.ToLongDouble()));
  return {dx.d[0], dx.d[1], dy.d[0], dy.d[1]};
}

// One orbit value with its Jacobian with respect to the point looked for.
struct OrbitPoint {
  Vec z;
  Mat J;
};

// The orbit of a point in full precision with its Jacobian in long double: z_0 is the
// critical point 0 (a Julia type: the point itself), J_0 is 0 (the identity).
class Orbit {
 public:
  Orbit(const Map& k, const Real& px, const Real& py) : k_(k) {
    if (k.julia) {
      x_ = px;
      y_ = py;
      cx_ = Real(-0.7 + k.m1);
      cy_ = Real(0.27015 + k.m1);
      J_ = Mat::Identity();
    } else {
      cx_ = px;
      cy_ = py;
      J_ = Mat{};
    }
  }
  // Advances one step; false when the orbit has escaped or its Jacobian overflowed.
  bool Next() {
    const Mat df = StepJacobian(k_, x_, y_, cx_, cy_);
    Step<Real>(k_, x_, y_, cx_, cy_);
    J_ = df * J_;
    if (!k_.julia) J_ = J_ + Mat::Identity();
    ++n_;
    const Vec z = Z();
    return z.x * z.x + z.y * z.y < 1e8L && J_.Finite();
  }
  Vec Z() const { return {x_.ToLongDouble(), y_.ToLongDouble()}; }
  const Mat& J() const { return J_; }
  Mat StepJ() const { return StepJacobian(k_, x_, y_, cx_, cy_); }
  int N() const { return n_; }

 private:
  Map k_;
  Real x_, y_, cx_, cy_;
  Mat J_;
  int n_ = 0;
};

bool Stopped(const Request& r) { return r.stop && r.stop->load(std::memory_order_relaxed); }

// A period (and preperiod) worth solving for, and the first Newton step toward it.
struct Candidate {
  int period = 0, preperiod = 0;
  Vec delta;
};

// The value whose zero is sought, from the orbit values z_m and z_(m-p): a minibrot wants
// z_p = 0; a spiral of the plane of c wants z_(k+p-1) = -z_(k-1) (the step is even, so this
// is z_(k+p) = z_k without the centres of the minibrots of period p, where it holds with
// k = 0); a spiral of a Julia type wants z_(k+p) = z_k.
struct Equation {
  bool spiral = false;
  bool julia = false;
  // Orbit index of the later value for period p and preperiod k.
  int Last(int p, int k) const { return spiral ? (julia ? k + p : k + p - 1) : p; }
  int First(int p, int k) const { return Last(p, k) - p; }
  Vec Value(const OrbitPoint& late, const OrbitPoint& early) const {
    if (!spiral) return late.z;
    if (julia) return {late.z.x - early.z.x, late.z.y - early.z.y};
    return {late.z.x + early.z.x, late.z.y + early.z.y};
  }
  Mat Jacobian(const OrbitPoint& late, const OrbitPoint& early) const {
    if (!spiral) return late.J;
    return julia ? late.J - early.J : late.J + early.J;
  }
};

// The Newton step -M^-1 v as a vector.
std::optional<Vec> NewtonStep(const Mat& m, const Vec& v) {
  auto s = Solve(m, v);
  if (!s) return std::nullopt;
  return Vec{-s->x, -s->y};
}

// Walks the orbit of the region's centre and offers, in order, every period (and
// preperiod) whose equation has a root within the region to first order.
class Scanner {
 public:
  Scanner(const Map& k, const Equation& eq, const Real& px, const Real& py, long double radius,
          int iterations, int maxPeriod)
      : orbit_(k, px, py), eq_(eq), radius_(radius), iterations_(iterations),
        maxPeriod_(maxPeriod) {
    history_.push_back({orbit_.Z(), orbit_.J()});
  }

  // The next candidate; nullopt at the end (escaped, iterations used up, stopped).
  std::optional<Candidate> Next(const Request& request) {
    for (;;) {
      if (pending_ < static_cast<int>(queue_.size())) return queue_[pending_++];
      queue_.clear();
      pending_ = 0;
      if (orbit_.N() >= iterations_ || escaped_) return std::nullopt;
      if ((orbit_.N() & 255) == 0 && Stopped(request)) return std::nullopt;
      if (!orbit_.Next()) {
        escaped_ = true;
        return std::nullopt;
      }
      const int m = orbit_.N();
      const OrbitPoint late{orbit_.Z(), orbit_.J()};
      if (eq_.spiral) history_.push_back(late);
      if (!eq_.spiral) {
        if (auto d = Inside(late, late)) queue_.push_back({m, 0, *d});
        continue;
      }
      // Spirals: every period up to maxPeriod ending at m.
      for (int p = 1; p <= std::min(m, maxPeriod_); ++p) {
        const int k = eq_.julia ? m - p : m - p + 1;
        if (eq_.First(p, k) < (eq_.julia ? 0 : 1)) continue;
        const OrbitPoint& early = history_[eq_.First(p, k)];
        // Where the earlier value itself nearly returns to 0, the root is most likely the
        // centre of a minibrot, not a spiral.
        if (!eq_.julia && Inside(early, early, /*asMinibrot=*/true)) continue;
        if (auto d = Inside(late, early)) queue_.push_back({p, k, *d});
      }
    }
  }
  int Iterated() const { return orbit_.N(); }
  bool Escaped() const { return escaped_; }

 private:
  std::optional<Vec> Inside(const OrbitPoint& late, const OrbitPoint& early,
                            bool asMinibrot = false) const {
    const Vec v = asMinibrot ? early.z : eq_.Value(late, early);
    const Mat m = asMinibrot ? early.J : eq_.Jacobian(late, early);
    auto d = NewtonStep(m, v);
    if (!d || d->Norm() > radius_) return std::nullopt;
    return d;
  }

  Orbit orbit_;
  Equation eq_;
  long double radius_;
  int iterations_, maxPeriod_;
  std::vector<OrbitPoint> history_;
  std::vector<Candidate> queue_;
  int pending_ = 0;
  bool escaped_ = false;
};

// The equation's value and Jacobian at a point in full precision (Newton's method).
struct Exact {
  Real gx, gy;
  Real jxx, jxy, jyx, jyy;  // d(gx, gy) / d(px, py)
};

std::optional<Exact> Evaluate(const Map& k, const Equation& eq, int p, int pre, const Real& px,
                              const Real& py, const Request& request) {
  using D = Dual2<Real>;
  D x, y, cx, cy;
  if (k.julia) {
    x = D::Variable(px, 0);
    y = D::Variable(py, 1);
    cx = D::Constant(Real(-0.7 + k.m1));
    cy = D::Constant(Real(0.27015 + k.m1));
  } else {
    cx = D::Variable(px, 0);
    cy = D::Variable(py, 1);
  }
  const int last = eq.Last(p, pre), first = eq.First(p, pre);
  D ex, ey;  // the earlier value
  if (first == 0) {
    ex = x;
    ey = y;
  }
  for (int n = 1; n <= last; ++n) {
    if ((n & 255) == 0 && Stopped(request)) return std::nullopt;
    Step<D>(k, x, y, cx, cy);
    if (n == first) {
      ex = x;
      ey = y;
    }
  }
  Exact e;
  if (!eq.spiral) {
    e.gx = x.v;
    e.gy = y.v;
    e.jxx = x.d[0];
    e.jxy = x.d[1];
    e.jyx = y.d[0];
    e.jyy = y.d[1];
  } else if (eq.julia) {
    e.gx = x.v - ex.v;
    e.gy = y.v - ey.v;
    e.jxx = x.d[0] - ex.d[0];
    e.jxy = x.d[1] - ex.d[1];
    e.jyx = y.d[0] - ey.d[0];
    e.jyy = y.d[1] - ey.d[1];
  } else {
    e.gx = x.v + ex.v;
    e.gy = y.v + ey.v;
    e.jxx = x.d[0] + ex.d[0];
    e.jxy = x.d[1] + ex.d[1];
    e.jyx = y.d[0] + ey.d[0];
    e.jyy = y.d[1] + ey.d[1];
  }
  return e;
}

long double Log2(const Real& r) {
  if (r.Sign() == 0) return -INFINITY;
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, r.get(), MPFR_RNDN);
  return std::log2(std::fabs(m)) + e;
}

enum class NewtonEnd { kConverged, kDiverged, kStopped };

// Newton's method from (px, py); the root replaces them when it converges.
NewtonEnd Newton(const Map& k, const Equation& eq, int p, int pre, Real& px, Real& py,
                 const Real& x0, const Real& y0, long double radius, long double scale,
                 long bits, const Request& request) {
  const long double lr = std::log2(radius), ls = std::log2(scale);
  const long double farLog = lr + 3;  // more than 8 radii away: it left the region
  int settled = 0;
  for (int step = 0; step < 80; ++step) {
    auto e = Evaluate(k, eq, p, pre, px, py, request);
    if (!e) return NewtonEnd::kStopped;
    const Real det = e->jxx * e->jyy - e->jxy * e->jyx;
    if (det.Sign() == 0) return NewtonEnd::kDiverged;
    const Real dx = (e->jxy * e->gy - e->jyy * e->gx) / det;
    const Real dy = (e->jyx * e->gx - e->jxx * e->gy) / det;
    const long double size = std::max(Log2(dx), Log2(dy));
    if (!std::isfinite(static_cast<double>(size)) && size > 0) return NewtonEnd::kDiverged;
    if (mpfr_nan_p(dx.get()) || mpfr_nan_p(dy.get())) return NewtonEnd::kDiverged;
    px = px + dx;
    py = py + dy;
    const Real ox = px - x0, oy = py - y0;
    if (std::max(Log2(ox), Log2(oy)) > farLog) return NewtonEnd::kDiverged;
    // Quadratic convergence: a step this small is followed by one far smaller still.
    if (size < -static_cast<long double>(bits) + 8) return NewtonEnd::kConverged;
    if (size < ls - 48) {
      if (++settled >= 2) return NewtonEnd::kConverged;
    }
  }
  return NewtonEnd::kDiverged;
}

// What the orbit at a solved point really does.
struct Check {
  bool ok = false;
  int period = 0, preperiod = 0;
  Mat size;  // the map from the set's own plane to the copy's (see Framing)
};

// The orbit of the point checked: the smallest period (and preperiod) whose equation the
// point solves to within a sliver of the region, which a neighbouring near-return does not.
Check Confirm(const Map& k, const Equation& eq, int p, int pre, const Real& px, const Real& py,
              long double scale, const Request& request) {
  Check check;
  const long double tolerance = scale * 0x1p-40L;
  Orbit orbit(k, px, py);
  std::vector<OrbitPoint> history{{orbit.Z(), orbit.J()}};
  Mat L = Mat::Identity();  // the step's Jacobians along z_1 ... z_(p-1)
  const int last = eq.Last(p, pre);
  for (int n = 1; n <= last; ++n) {
    if ((n & 255) == 0 && Stopped(request)) return check;
    if (n >= 2 && !eq.spiral && !eq.julia) L = orbit.StepJ() * L;
    if (!orbit.Next()) return check;
    history.push_back({orbit.Z(), orbit.J()});
    auto returns = [&](const OrbitPoint& late, const OrbitPoint& early, bool minibrot) {
      const Vec v = minibrot ? late.z : eq.Value(late, early);
      const Mat m = minibrot ? late.J : eq.Jacobian(late, early);
      auto d = NewtonStep(m, v);
      return d && d->Norm() <= tolerance;
    };
    if (!eq.spiral) {
      if (returns(history[n], history[n], true)) {
        check.ok = true;
        check.period = n;
        if (eq.julia) {
          check.size = history[n].J;
        } else {
          check.size = L * history[n].J;
        }
        return check;
      }
      continue;
    }
  }
  if (!eq.spiral) return check;
  // A spiral: a few more steps, so that the orbit's end lies a whole period past where it
  // landed on its cycle; the smallest period of that cycle, then the first index on it.
  for (int n = last + 1; n <= last + p + 1; ++n) {
    if (!orbit.Next()) return check;
    history.push_back({orbit.Z(), orbit.J()});
  }
  const int end = static_cast<int>(history.size()) - 1;
  auto same = [&](int i, int j) {
    const Vec a = history[i].z, b = history[j].z;
    // The cycle's values are of the orbit's own scale; a sliver of it is a return.
    return std::hypot(a.x - b.x, a.y - b.y) <= (1 + std::hypot(a.x, a.y)) * 0x1p-40L;
  };
  int period = 0;
  for (int q = 1; q <= p && !period; ++q)
    if (p % q == 0 && same(end, end - q)) period = q;
  if (!period) return check;
  int first = -1;
  for (int j = 0; j + period <= end; ++j) {
    if (same(j + period, j)) {
      first = j;
      break;
    }
  }
  if (first < 0) return check;
  // In the plane of c, a preperiod of 0 is the centre of a minibrot, not a spiral.
  if (!eq.julia && first == 0) return check;
  check.ok = true;
  check.period = period;
  check.preperiod = first;
  check.size = history[std::max(first, 1)].J;
  return check;
}

// A formula whose orbits start at (M3, M4), not at the critical point 0 (MapRow::startsAtM34):
// a minibrot of the plane of c shows in its picture only where that start stays as well (it
// lies in the basin of the minibrot's cycle). False when the start escapes within the
// iteration count.
bool StartStays(const Map& k, const Real& cx, const Real& cy, int iterations,
                const Request& request) {
  if (!k.startsAtM34 || k.julia || (k.m3 == 0 && k.m4 == 0)) return true;
  Real x(k.m3), y(k.m4);
  for (int n = 1; n <= iterations; ++n) {
    if ((n & 255) == 0 && Stopped(request)) return true;  // the caller reports the stop
    Step<Real>(k, x, y, cx, cy);
    const long double zx = x.ToLongDouble(), zy = y.ToLongDouble();
    if (!(zx * zx + zy * zy < 1e8L)) return false;
  }
  return true;
}

// True when the minibrot of period p at c is a bulb on a component of a smaller period d:
// where a bulb of period p = q·d is attached, the d-cycle's multiplier is a q-th root of 1,
// and at the bulb's centre it is still near one (a minibrot's ancestors' cycles are far more
// repelling). The d-cycle by Newton's method from z_d, which winds about it.
bool Satellite(const Map& k, int p, const Real& cx, const Real& cy, const Request& request) {
  for (int d = 1; d <= p / 2; ++d) {
    if (p % d) continue;
    if (Stopped(request)) return false;
    Real wx, wy;
    for (int n = 0; n < d; ++n) Step<Real>(k, wx, wy, cx, cy);
    Mat m;
    bool settled = false;
    for (int step = 0; step < 12 && !settled; ++step) {
      Real x = wx, y = wy;
      m = Mat::Identity();
      for (int n = 0; n < d; ++n) {
        m = StepJacobian(k, x, y, cx, cy) * m;
        Step<Real>(k, x, y, cx, cy);
      }
      // Newton on f^d(w) - w: (M - I) dw = -(f^d(w) - w).
      const Vec g{(x - wx).ToLongDouble(), (y - wy).ToLongDouble()};
      auto dw = NewtonStep(m - Mat::Identity(), g);
      if (!dw) break;
      wx = wx + Real(dw->x);
      wy = wy + Real(dw->y);
      const long double scale = 1 + std::hypot(wx.ToLongDouble(), wy.ToLongDouble());
      settled = dw->Norm() < scale * 1e-12L;
    }
    if (!settled) continue;
    // The multiplier (the conformal part of the cycle's Jacobian) is near a q-th root of
    // unity, q = p / d, for a bulb: its q-th power near 1.
    const std::complex<long double> lambda((m.a + m.d) / 2, (m.c - m.b) / 2);
    if (std::abs(std::pow(lambda, p / d) - 1.0L) < 0.75L) return true;
  }
  return false;
}

std::string LongDoubleText(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6Le", v);
  return text;
}

}  // namespace

bool CanFind(int formula) { return MapRowOf(formula) != nullptr; }

Result Find(const Request& request) {
  Result result;
  const bool spiral = request.target == Target::kSpiral;
  const char* what = spiral ? "spiral centre" : "minibrot";
  if (!CanFind(request.formula)) {
    result.status = Status::kUnsupported;
    result.message = "Formula " + std::to_string(request.formula) +
                     " has no finder: its step is not a quadratic map of the plane";
    return result;
  }
  const long double radius = request.radius;
  if (!(radius > 0) || !std::isfinite(radius) || request.iterations < 1) {
    result.status = Status::kBadInput;
    result.message = "The region to search is empty";
    return result;
  }
  if (request.period > request.iterations) {
    result.status = Status::kPeriodTooHigh;
    result.message = "Period " + std::to_string(request.period) + " is above the iteration count " +
                     std::to_string(request.iterations);
    return result;
  }
  Map k;
  k.formula = request.formula;
  k.m1 = request.modifiers[0];
  k.m2 = request.modifiers[1];
  k.m3 = request.modifiers[2];
  k.m4 = request.modifiers[3];
  const MapRow& row = *MapRowOf(request.formula);
  k.julia = row.julia;
  k.startsAtM34 = row.startsAtM34;
  if (row.rootsOfM12 && (k.m1 < 0 || k.m2 < 0)) {
    result.status = Status::kUnsupported;
    result.message = "Formula " + std::to_string(request.formula) +
                     " has no finder with a negative modifier 1 or 2";
    return result;
  }
  Equation eq;
  eq.spiral = spiral;
  eq.julia = k.julia;

  // Bits: the region's own size below 1 and a wide margin for the orbit's sensitivity.
  const long double lr = std::log2(radius);
  const long bits = std::max(96L, static_cast<long>(std::ceil(-lr)) + 112);
  const long savedBits = Real::Bits();
  Real::Bits() = bits;
  struct Restore {
    long b;
    ~Restore() { Real::Bits() = b; }
  } restore{savedBits};

  Real x0, y0;
  if (!Real::Parse(request.centreX, x0) || !Real::Parse(request.centreY, y0)) {
    result.status = Status::kBadInput;
    result.message = "The centre is not a number";
    return result;
  }

  const int maxPeriod = spiral ? std::min(request.iterations, 512) : request.iterations;
  Scanner scanner(k, eq, x0, y0, radius, request.iterations, maxPeriod);
  std::optional<Candidate> given;
  if (request.period > 0) given = Candidate{request.period, 0, {}};
  int tried = 0, skipped = 0;
  bool diverged = false;
  for (;;) {
    std::optional<Candidate> candidate = given ? given : scanner.Next(request);
    if (Stopped(request)) {
      result.status = Status::kStopped;
      result.message = "Search stopped";
      return result;
    }
    if (!candidate) break;
    ++tried;
    Real::Bits() = bits;
    Real px = x0 + Real(candidate->delta.x);
    Real py = y0 + Real(candidate->delta.y);
    // Newton's method in the precision of the region, then again in the precision of what
    // it found when that is far smaller than the region.
    long double scale = radius;
    long workBits = bits;
    NewtonEnd end = NewtonEnd::kDiverged;
    Check check;
    long double size = radius;
    for (int round = 0; round < 4; ++round) {
      end = Newton(k, eq, candidate->period, candidate->preperiod, px, py, x0, y0, radius, scale,
                   workBits, request);
      if (end != NewtonEnd::kConverged) break;
      // The nearest: a root Newton's method found well outside the region belongs to
      // another region.
      {
        const Real ox = px - x0, oy = py - y0;
        if (std::max(Log2(ox), Log2(oy)) > lr + 1) {
          end = NewtonEnd::kDiverged;
          break;
        }
      }
      check = Confirm(k, eq, candidate->period, candidate->preperiod, px, py, scale, request);
      if (!check.ok) break;
      const long double det = std::fabs(check.size.Det());
      size = det > 0 ? 1 / std::sqrt(det) : scale;
      if (!std::isfinite(size) || size <= 0) size = scale;
      const long need = static_cast<long>(std::ceil(-std::log2(std::min(size, radius)))) + 112;
      if (need <= workBits + 8) break;
      workBits = need;
      scale = std::min(size, radius);
      Real::Bits() = workBits;
      Real wx, wy;
      mpfr_set(wx.get(), px.get(), MPFR_RNDN);
      mpfr_set(wy.get(), py.get(), MPFR_RNDN);
      px = std::move(wx);
      py = std::move(wy);
    }
    if (end == NewtonEnd::kStopped) {
      result.status = Status::kStopped;
      result.message = "Search stopped";
      return result;
    }
    if (end == NewtonEnd::kConverged && check.ok && !given &&
        ((request.maxSize > 0 &&
          (size > request.maxSize ||
           (!spiral && !k.julia && Satellite(k, check.period, px, py, request)))) ||
         (!spiral && !StartStays(k, px, py, request.iterations, request)))) {
      // Too large, or not in the picture: the search goes on to the next period (no failure
      // of Newton's).
      --tried;
      if (++skipped >= 256) break;
      continue;
    }
    if (end == NewtonEnd::kConverged) {
      if (check.ok) {
        result.status = Status::kFound;
        result.period = check.period;
        result.spiral = spiral;
        result.preperiod = check.preperiod;
        // The copy's size and orientation: the inverse of the derivative that carries the
        // point's neighbourhood over to the set's own plane (its conformal part).
        const Mat& m = check.size;
        const long double re = (m.a + m.d) / 2, im = (m.c - m.b) / 2;
        const double angle = static_cast<double>(-std::atan2(im, re));
        result.size = size;
        result.angle = angle;
        // The framing view: a minibrot of the plane of c spans about -2 to 0.47 times its
        // size along its axis from its centre, and +-1.12 across; centred on the middle of
        // that, ten sizes high keeps it in the middle third of the view.
        long double shift = 0, height = 10 * size;
        if (spiral) height = std::min(radius, 8 * size);
        else if (!k.julia) shift = -0.75L * size;
        else height = 4 * size;
        result.viewHeight = height;
        const int digits =
            std::max(17, static_cast<int>(std::ceil(-std::log10(std::min(height, size)))) + 20);
        result.digits = digits;
        result.pointX = px.ToText(digits);
        result.pointY = py.ToText(digits);
        const Real vx = px + Real(shift * std::cos(static_cast<long double>(angle)));
        const Real vy = py + Real(shift * std::sin(static_cast<long double>(angle)));
        result.viewX = vx.ToText(digits);
        result.viewY = vy.ToText(digits);
        result.message = spiral ? "Spiral centre of preperiod " + std::to_string(result.preperiod) +
                                      " and period " + std::to_string(result.period) + ", size " +
                                      LongDoubleText(size)
                                : "Minibrot of period " + std::to_string(result.period) +
                                      ", size " + LongDoubleText(size);
        return result;
      }
    }
    diverged = true;
    if (given || tried >= 32) break;
  }
  if (diverged) {
    result.status = Status::kNoConvergence;
    result.message = std::string("Newton's method did not settle on a ") + what + " here";
  } else {
    result.status = Status::kNothing;
    result.message = std::string("No ") + what + " within " +
                     std::to_string(request.iterations) + " iterations of this region";
  }
  return result;
}

std::string Describe(const Result& r) {
  std::string text = "period " + std::to_string(r.period) + " centre " + r.viewX + " " + r.viewY +
                     " height " + LongDoubleText(r.viewHeight);
  if (r.spiral) text += " preperiod " + std::to_string(r.preperiod);
  return text;
}

}  // namespace finder
