#include "deep/reference_orbit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

#include "deep/formula.h"
#include "deep/params.h"

namespace {
// 16383 pixels of 6 x 6 samples: the finest sample is the extent over less than 2^17.
constexpr long kFinestSampleBits = 17;
constexpr long kReferenceMarginBits = 64;
// How often (in reference steps) a computation looks at its stop flags.
constexpr int kReferenceStopSteps = 256;
// While the kept orbit has fewer spare bits than this, the orbit the deeper view will need
// is computed ahead on the cache's thread (about seven decades of zoom ahead); and so is the
// orbit of the centre once the view has moved its point this far towards an edge (Reach).
constexpr long kAheadBits = 24;
constexpr double kAheadReach = 0.5;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Bits the view needs, before rounding up.
long NeededBits(const DeepParams& f) {
  const PlaneView& v = f.view;
  long high = 1;
  if (v.CentreX().IsFinite() && !v.CentreX().IsZero()) high = std::max(high, v.CentreX().Exponent());
  if (v.CentreY().IsFinite() && !v.CentreY().IsZero()) high = std::max(high, v.CentreY().Exponent());
  const long low = std::min(v.Width().Exponent(), v.Height().Exponent()) - kFinestSampleBits;
  return PrecisionSpanning(high, low, kReferenceMarginBits);
}

// Where (px, py) lies in the view: the larger of |offset from the centre| over half the
// extent along the view's two axes, so at most 1 inside the view (its rotated rectangle,
// edges included), and NaN or infinity for a view without extent. Compared on a scale of the
// view's own size, so any depth compares alike.
double Reach(const DeepParams& f, const BigFloat& px, const BigFloat& py) {
  const PlaneView& v = f.view;
  const long e = std::max(v.Width().Exponent(), v.Height().Exponent());
  if (e == BigFloat::kNoExponent) return HUGE_VAL;
  BigFloat d(64);
  auto scaled = [&](const BigFloat& a, const BigFloat* b) {
    if (b)
      mpfr_sub(d.get(), a.get(), b->get(), MPFR_RNDN);
    else
      mpfr_set(d.get(), a.get(), MPFR_RNDN);
    mpfr_mul_2si(d.get(), d.get(), -e, MPFR_RNDN);
    return d.ToDouble();
  };
  const double dx = scaled(px, &v.CentreX()), dy = scaled(py, &v.CentreY());
  const double w = scaled(v.Width(), nullptr), h = scaled(v.Height(), nullptr);
  // The offset turned back into the view's own axes.
  const double u = dx * f.rotationCos + dy * f.rotationSin;
  const double t = dy * f.rotationCos - dx * f.rotationSin;
  return std::max(std::fabs(u) / (w / 2), std::fabs(t) / (h / 2));
}

bool PointInView(const DeepParams& f, const BigFloat& px, const BigFloat& py) {
  return Reach(f, px, py) <= 1.0;
}

bool SameParameters(const ReferencePlan& a, const ReferencePlan& b) {
  return a.formula == b.formula && a.precision == b.precision && a.randomSeed == b.randomSeed &&
         a.text == b.text &&
         SameBits(a.bailout, b.bailout) &&
         SameBits(a.modifiers[0], b.modifiers[0]) && SameBits(a.modifiers[1], b.modifiers[1]) &&
         SameBits(a.modifiers[2], b.modifiers[2]) && SameBits(a.modifiers[3], b.modifiers[3]) &&
         mpfr_equal_p(a.pointX.get(), b.pointX.get()) != 0 &&
         mpfr_equal_p(a.pointY.get(), b.pointY.get()) != 0;
}

struct StopCheck {
  const DeepParams& f;
  const std::atomic<int>* stop;
  bool operator()() const {
    return f.StopRequested() || (stop != nullptr && stop->load(std::memory_order_relaxed) != 0);
  }
};

enum class RunState { kOpen, kEnded, kStopped };

// A run's points as it is made: its first point and, for a formula with a second point, that
// one's (u, v), both stepped in full precision and appended as doubles.
struct RunPoints {
  std::vector<double>& re;
  std::vector<double>& im;
  std::vector<double>& re2;
  std::vector<double>& im2;
};

// Steps a run on from (x, y) (and the second point (u, v) of a formula with one), whose points
// so far number done + 1, until its first point that escapes (kept), a point that doubles
// cannot hold, or `iterations` steps in all.
RunState Continue(const DeepParams& f, const DeepFormula& deep, BigFloat& x, BigFloat& y,
                  BigFloat& u, BigFloat& v, const BigFloat& cx, const BigFloat& cy, int done,
                  int iterations, RunPoints& out, const StopCheck& stopped) {
  ReferenceScratch scratch(x.Precision());
  const bool pair = deep.HasSecondPoint();
  for (int i = done; i < iterations; ++i) {
    if ((i - done) % kReferenceStopSteps == 0 && stopped()) return RunState::kStopped;
    if (pair)
      deep.ReferenceStepPair(f, i, x, y, u, v, cx, cy, scratch);
    else
      deep.ReferenceStep(f, i, x, y, cx, cy, scratch);
    const double X = x.ToDouble(), Y = y.ToDouble();
    if (!std::isfinite(X) || !std::isfinite(Y)) return RunState::kEnded;
    if (pair) {
      const double U = u.ToDouble(), V = v.ToDouble();
      if (!std::isfinite(U) || !std::isfinite(V)) return RunState::kEnded;
      out.re2.push_back(U);
      out.im2.push_back(V);
    }
    out.re.push_back(X);
    out.im.push_back(Y);
    if (deep.Escapes(f, X, Y)) return RunState::kEnded;
  }
  return RunState::kOpen;
}

// Appends one run to the orbit's points: the `kept` points of an earlier orbit's run (which
// starts at keptFirst there, and whose end is keptEnd), continued; or, with none kept, the run
// from (x0, y0), its second point starting there too.
RunState AppendRun(const DeepParams& f, const DeepFormula& deep, const ReferencePlan& plan,
                   const ReferenceOrbit* keptOrbit, int keptFirst, int kept,
                   const std::shared_ptr<const ReferenceRunEnd>& keptEnd, const BigFloat& x0,
                   const BigFloat& y0,
                   ReferenceOrbit& o, std::shared_ptr<const ReferenceRunEnd>& end,
                   const StopCheck& stopped) {
  const size_t first = o.re.size();
  const bool pair = deep.HasSecondPoint();
  BigFloat x(plan.precision), y(plan.precision), u(plan.precision), v(plan.precision);
  if (kept > 0) {
    const auto copy = [&](const std::vector<double>& from, std::vector<double>& to) {
      to.insert(to.end(), from.begin() + keptFirst, from.begin() + keptFirst + kept);
    };
    copy(keptOrbit->re, o.re);
    copy(keptOrbit->im, o.im);
    if (pair) {
      copy(keptOrbit->re2, o.re2);
      copy(keptOrbit->im2, o.im2);
    }
    if (!keptEnd) {
      end = nullptr;
      return RunState::kEnded;
    }
    x = keptEnd->x;
    y = keptEnd->y;
    if (pair) {
      u = keptEnd->u;
      v = keptEnd->v;
    }
  } else {
    x = x0;
    y = y0;
    o.re.push_back(x.ToDouble());
    o.im.push_back(y.ToDouble());
    if (pair) {
      u = x0;
      v = y0;
      o.re2.push_back(u.ToDouble());
      o.im2.push_back(v.ToDouble());
    }
  }
  const int done = static_cast<int>(o.re.size() - first) - 1;
  RunPoints points{o.re, o.im, o.re2, o.im2};
  const RunState state = Continue(f, deep, x, y, u, v, plan.pointX, plan.pointY, done,
                                  plan.iterations, points, stopped);
  end = state == RunState::kOpen
            ? std::make_shared<const ReferenceRunEnd>(ReferenceRunEnd{
                  std::move(x), std::move(y), std::move(u), std::move(v)})
            : nullptr;
  return state;
}
}  // namespace

bool ReferencePlan::Fits(const DeepParams& f, const DeepFormula& deep) const {
  return formula == &deep && precision >= ReferencePrecision(f) && randomSeed == f.randomSeed &&
         text == deep.PlanText(f) &&
         SameBits(bailout, f.bailout) &&
         SameBits(modifiers[0], f.modifier1) && SameBits(modifiers[1], f.modifier2) &&
         SameBits(modifiers[2], f.modifier3) && SameBits(modifiers[3], f.modifier4) &&
         PointInView(f, pointX, pointY);
}

bool ReferencePlan::Serves(const DeepParams& f, const DeepFormula& deep) const {
  return iterations >= f.iterations && Fits(f, deep);
}

bool ReferenceOrbit::Usable() const {
  return startLength >= 1 && rebaseEnd - rebaseStart >= 2;
}

WideDouble ToWide(const BigFloat& x) {
  if (!x.IsFinite() || x.IsZero()) return WideDouble::Of(x.ToDouble());
  long e = 0;
  const double m = mpfr_get_d_2exp(&e, x.get(), MPFR_RNDN);
  return WideDouble::Normal(m, e);
}

long ReferencePrecision(const DeepParams& f) { return (NeededBits(f) + 63) / 64 * 64; }

void ReferenceOffset(const DeepParams& f, const ReferencePlan& plan, double& x, double& y) {
  BigFloat d(53);
  mpfr_sub(d.get(), f.view.CentreX().get(), plan.pointX.get(), MPFR_RNDN);
  x = d.ToDouble();
  mpfr_sub(d.get(), f.view.CentreY().get(), plan.pointY.get(), MPFR_RNDN);
  y = d.ToDouble();
}

void ReferenceOffsetWide(const DeepParams& f, const ReferencePlan& plan, WideDouble& x,
                         WideDouble& y) {
  BigFloat d(53);
  mpfr_sub(d.get(), f.view.CentreX().get(), plan.pointX.get(), MPFR_RNDN);
  x = ToWide(d);
  mpfr_sub(d.get(), f.view.CentreY().get(), plan.pointY.get(), MPFR_RNDN);
  y = ToWide(d);
}

ReferencePlan PlanAtCentre(const DeepParams& f, const DeepFormula& deep, long precision) {
  ReferencePlan p;
  p.pointX = BigFloat(precision);
  p.pointY = BigFloat(precision);
  mpfr_set(p.pointX.get(), f.view.CentreX().get(), MPFR_RNDN);
  mpfr_set(p.pointY.get(), f.view.CentreY().get(), MPFR_RNDN);
  p.formula = &deep;
  p.precision = precision;
  p.iterations = f.iterations;
  p.bailout = f.bailout;
  p.modifiers[0] = f.modifier1;
  p.modifiers[1] = f.modifier2;
  p.modifiers[2] = f.modifier3;
  p.modifiers[3] = f.modifier4;
  p.randomSeed = f.randomSeed;
  p.text = deep.PlanText(f);
  return p;
}

std::shared_ptr<const ReferenceOrbit> ComputeReferenceOrbit(const DeepParams& f,
                                                            const DeepFormula& deep,
                                                            const ReferencePlan& plan,
                                                            const ReferenceOrbit* from,
                                                            const std::atomic<int>* stop) {
  if (from && (!SameParameters(*from, plan) || from->iterations > plan.iterations ||
               !from->Usable()))
    from = nullptr;
  auto orbit = std::make_shared<ReferenceOrbit>();
  ReferenceOrbit& o = *orbit;
  static_cast<ReferencePlan&>(o) = plan;
  const StopCheck stopped{f, stop};
  try {
    double sx = 0, sy = 0;
    deep.StartPoint(f, sx, sy);
    const bool atPoint = deep.StartsAtPoint();
    const BigFloat startX = atPoint ? plan.pointX : BigFloat(sx, plan.precision);
    const BigFloat startY = atPoint ? plan.pointY : BigFloat(sy, plan.precision);
    if (AppendRun(f, deep, plan, from, 0, from ? from->startLength : 0,
                  from ? from->startRunEnd : nullptr, startX, startY, o, o.startRunEnd,
                  stopped) == RunState::kStopped)
      return nullptr;
    o.startLength = static_cast<int>(o.re.size());
    if (!atPoint && sx == 0 && sy == 0) {
      o.rebaseStart = 0;
      o.rebaseEnd = o.startLength;
      o.rebaseRunEnd = o.startRunEnd;
    } else {
      o.rebaseStart = o.startLength;
      const bool keep = from != nullptr;
      const BigFloat zero(0.0, plan.precision);
      if (AppendRun(f, deep, plan, from, keep ? from->rebaseStart : 0,
                    keep ? from->rebaseEnd - from->rebaseStart : 0,
                    keep ? from->rebaseRunEnd : nullptr, zero, zero, o, o.rebaseRunEnd,
                    stopped) == RunState::kStopped)
        return nullptr;
      o.rebaseEnd = static_cast<int>(o.re.size());
    }
  } catch (const std::bad_alloc&) {
    // An iteration count beyond memory: an orbit nobody can use.
    for (std::vector<double>* v : {&o.re, &o.im, &o.re2, &o.im2}) {
      v->clear();
      v->shrink_to_fit();
    }
    o.startLength = o.rebaseStart = o.rebaseEnd = 0;
    o.startRunEnd = o.rebaseRunEnd = nullptr;
  }
  return orbit;
}

std::shared_ptr<const ReferenceOrbit> BuildReferenceOrbit(const DeepParams& f,
                                                          const DeepFormula& deep,
                                                          long precision) {
  return ComputeReferenceOrbit(f, deep, PlanAtCentre(f, deep, precision));
}

// ---- The cache ---------------------------------------------------------------------------------

struct ReferenceCache::Job {
  ReferencePlan plan;
  std::shared_ptr<const ReferenceOrbit> from;  // continued when set
  // The parameters as they were asked for, for a job on the cache's thread (the engine goes
  // on changing meanwhile); its own stop flag is `cancel`.
  std::unique_ptr<DeepParams> parameters;
  std::atomic<int> cancel{0};
  bool ownThread = false;
};

ReferenceCache::~ReferenceCache() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    if (running_) running_->cancel.store(1);
    waiting_.reset();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<ReferenceCache::Job> ReferenceCache::NewJob(const DeepParams& f,
                                                            const DeepFormula& deep,
                                                            bool ownThread) {
  auto job = std::make_shared<Job>();
  if (orbit_ && orbit_->Usable() && orbit_->Fits(f, deep)) {
    // The kept orbit holds too few iterations: continue it.
    job->plan = *orbit_;
    job->plan.iterations = std::max(f.iterations, orbit_->iterations);
    job->from = orbit_;
  } else {
    job->plan = PlanAtCentre(f, deep, ReferencePrecision(f));
  }
  job->ownThread = ownThread;
  if (ownThread) {
    job->parameters = std::make_unique<DeepParams>(f);
    job->parameters->iterationStop = nullptr;
  }
  return job;
}

void ReferenceCache::Finish(const Job& job, std::shared_ptr<const ReferenceOrbit> orbit) {
  orbit_ = std::move(orbit);
  if (job.from)
    ++extensions_;
  else
    ++builds_;
}

std::shared_ptr<const ReferenceOrbit> ReferenceCache::Get(const DeepParams& f,
                                                          const DeepFormula& deep,
                                                          const std::atomic<int>* stop) {
  const StopCheck stopped{f, stop};
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (orbit_ && orbit_->Serves(f, deep)) return orbit_;
    if (stopped()) return nullptr;
    if (waiting_ && !waiting_->plan.Serves(f, deep)) waiting_.reset();
    if (running_ && running_->ownThread && !running_->plan.Serves(f, deep))
      running_->cancel.store(1);
    if (running_ || waiting_) {
      // Another computation is under way: wait for it, looking at the stop flags now and then.
      changed_.wait_for(lock, std::chrono::milliseconds(20));
      continue;
    }
    const auto job = NewJob(f, deep, false);
    running_ = job;
    lock.unlock();
    auto orbit = ComputeReferenceOrbit(f, deep, job->plan, job->from.get(), stop);
    lock.lock();
    running_.reset();
    if (orbit) Finish(*job, orbit);
    changed_.notify_all();
    if (orbit) return orbit;
  }
}

std::shared_ptr<const ReferenceOrbit> ReferenceCache::Request(const DeepParams& f,
                                                              const DeepFormula& deep) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::shared_ptr<const ReferenceOrbit> serving;
  if (orbit_ && orbit_->Serves(f, deep)) {
    serving = orbit_;
    // A computation for a view left meanwhile would only replace the orbit that serves.
    if (waiting_ && !waiting_->plan.Serves(f, deep)) waiting_.reset();
    if (running_ && running_->ownThread && !running_->plan.Serves(f, deep))
      running_->cancel.store(1);
    // Zooming on, or moving: once the orbit's spare bits run low, or its point nears the
    // view's edge, the next orbit is computed ahead.
    if (running_ || waiting_) return serving;
    if (NeededBits(f) + kAheadBits <= orbit_->precision &&
        Reach(f, orbit_->pointX, orbit_->pointY) <= kAheadReach)
      return serving;
  } else {
    if (running_ && running_->plan.Serves(f, deep)) return nullptr;
    if (waiting_ && waiting_->plan.Serves(f, deep)) return nullptr;
    if (running_ && !running_->ownThread) return nullptr;  // the workers compute it
    if (running_) running_->cancel.store(1);
  }
  waiting_ = NewJob(f, deep, true);
  if (serving) {
    const long bits = NeededBits(f) + kAheadBits <= orbit_->precision ? ReferencePrecision(f)
                                                                      : orbit_->precision + 64;
    waiting_->plan = PlanAtCentre(f, deep, std::max(bits, orbit_->precision));
    waiting_->from = nullptr;
  }
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&ReferenceCache::ThreadLoop, this);
    } catch (const std::system_error&) {
      // No thread to be had: the orbit is computed here, as a picture would.
      waiting_.reset();
      if (serving) return serving;
      lock.unlock();
      return Get(f, deep);
    }
  }
  changed_.notify_all();
  return serving;
}

void ReferenceCache::ThreadLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return quit_ || (waiting_ && !running_); });
    if (quit_) return;
    std::shared_ptr<Job> job = std::move(waiting_);
    waiting_.reset();
    running_ = job;
    lock.unlock();
    auto orbit = ComputeReferenceOrbit(*job->parameters, *job->plan.formula, job->plan,
                                       job->from.get(), &job->cancel);
    lock.lock();
    running_.reset();
    if (orbit) Finish(*job, std::move(orbit));
    lock.unlock();
    job.reset();  // its copy of the parameters goes outside the lock
    lock.lock();
    changed_.notify_all();
  }
}

void ReferenceCache::Keep(std::shared_ptr<const ReferenceOrbit> orbit) {
  std::lock_guard<std::mutex> lock(mutex_);
  orbit_ = std::move(orbit);
}

std::shared_ptr<const ReferenceOrbit> ReferenceCache::Kept() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return orbit_;
}

void ReferenceCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  orbit_.reset();
}

int ReferenceCache::Builds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return builds_;
}

int ReferenceCache::Extensions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return extensions_;
}

void ReferenceCache::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !running_ && !waiting_; });
}
