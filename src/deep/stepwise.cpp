// Deep paths of the formulas whose step changes with the iteration (deep/stepwise.h).
#include "deep/stepwise.h"
#include "deep/stepwise_internal.h"
#include "deep/stepwise_offsets.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <new>

#include "numbers/formula_random.h"
#include "deep/params.h"
#include "deep/reference_orbit.h"

namespace deep_stepwise {
namespace {

// A point this large squares to about 1e200 and still fits doubles; no pixel near it is still
// inside by x² − y² either (the only test here that is not X² + Y²).
constexpr double kEnormous = 1e100;


// The formula's truncation of the shift's period (out of range or NaN: the most negative int).
int TruncToInt(double t) {
  if (t > -2147483649.0 && t < 2147483648.0) return static_cast<int>(t);
  return INT_MIN;
}

double Jitter(double a, double r, double m) { return r * (2.0 * m) + a - m; }

bool EvenCharacterAt(const std::string& text, int i) {
  // An empty text reads its terminating 0, which is even; codes above 127 keep their parity.
  const unsigned char k = text.empty() ? 0 : static_cast<unsigned char>(text[i % text.size()]);
  return k % 2 == 0;
}

void BuildTable(const DeepParams& f, StepConstants constants, int length, StepTable& t) {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3;
  t.multiplier.assign(length, 0.0);
  t.shiftX.assign(length, 0.0);
  t.shiftY.assign(length, 0.0);
  FormulaRandom rng(f.randomSeed);
  const int period = (M2 > -1.0 && M2 < 1.0) ? 1 : TruncToInt(M2);
  double shift = 0.0;
  for (int i = 0; i < length; ++i) {
    switch (constants) {
      case StepConstants::kDrawn: {
        const double r1 = rng.Next(), r2 = rng.Next(), r3 = rng.Next();
        t.shiftX[i] = r1 * (2.0 * M1);
        t.multiplier[i] = Jitter(2.0, r2, M3);
        t.shiftY[i] = r3 * (2.0 * M2);
        break;
      }
      case StepConstants::kDrawnAbs: {
        t.multiplier[i] = Jitter(M1, rng.Next(), M2);
        const double r2 = rng.Next(), r3 = rng.Next();
        t.shiftX[i] = r2 * (2.0 * M3);
        t.shiftY[i] = r3 * (2.0 * M3);
        break;
      }
      case StepConstants::kIteration: t.multiplier[i] = i * M1; break;
      case StepConstants::kGrowing:
        if (i % period == 0) shift = shift + M1;
        t.shiftX[i] = t.shiftY[i] = shift;
        break;
      case StepConstants::kText:
        t.shiftX[i] = EvenCharacterAt(f.formulaText, i) ? 1.0 : 0.0;
        break;
      case StepConstants::kDrawnJulia: {
        const double r1 = rng.Next(), r2 = rng.Next(), r3 = rng.Next();
        t.shiftX[i] = r1 * (2.0 * M1);
        t.multiplier[i] = Jitter(M3, r2, M2);
        t.shiftY[i] = r3 * (2.0 * M1);
        break;
      }
      case StepConstants::kFixed: break;
    }
  }
}

struct TableKey {
  int number, seed;
  double modifiers[4];
  std::string text;
  bool operator==(const TableKey& o) const {
    return number == o.number && seed == o.seed &&
           std::memcmp(modifiers, o.modifiers, sizeof modifiers) == 0 && text == o.text;
  }
};

// The bytes of restart runs one orbit keeps by default: 256 MiB, some 16 million points (16
// bytes a point, 24 for 121). Beyond it the least recently used runs are dropped, and made
// again when a pixel needs them.
constexpr std::size_t kDefaultRunBudget = std::size_t{256} << 20;

struct OwnRun {
  std::vector<double> re, im, unfolded;
  std::size_t Bytes() const {
    return (re.capacity() + im.capacity() + unfolded.capacity()) * sizeof(double);
  }
};

}  // namespace

// One run of the orbit, made once by the first thread that needs it while the others wait;
// its points never change after. Held by the cache while kept, and by each pixel loop on it
// while in use, so dropping it from the cache never pulls the points from under a reader.
struct Slot {
  int n = 0;     // its start iteration (-1: the start run)
  int want = 0;  // the points it is made to: the remaining iterations of its pixels, plus one
  std::mutex making;
  bool made = false;  // under `making`
  OwnRun run;         // written once under `making`
  // Under Runs::mutex:
  bool ready = false;     // made, and accounted
  bool complete = false;  // ended before `want` (escaped, left doubles, or the orbit's end)
  bool kept = false;      // in the cache's recency list, its bytes counted
  std::size_t bytes = 0;  // its points' and its table's
  std::list<int>::iterator where;
  // Its composed steps for pixels with |dc| <= blaDcMax, made on first use (under blaMaking;
  // their bytes are in `bytes` while kept).
  mutable std::mutex blaMaking;
  mutable std::shared_ptr<const BlaTable> bla;
  mutable double blaDcMax = 0;
  mutable std::size_t blaBytes = 0;
};

namespace {

const StepwiseDeep* Members() {
  static const std::vector<StepwiseDeep> members = [] {
    std::vector<StepwiseDeep> all;
    for (const StepRow& row : kRows) all.emplace_back(row);
    return all;
  }();
  return members.data();
}

}  // namespace

Runs& RunsOf(const DeepParams& f, const StepwiseDeep& deep, const ReferenceOrbit& orbit) {
  std::lock_guard<std::mutex> lock(orbit.runsMutex);
  if (!orbit.stepwiseRuns) {
    auto runs = std::make_shared<Runs>();
    runs->table = TableFor(f, deep, orbit.iterations);
    orbit.stepwiseRuns = runs;
  }
  return *static_cast<Runs*>(orbit.stepwiseRuns.get());
}

namespace {

// The run from (x0, y0) at iteration `first`, at most `want` points long (and never past the
// orbit's iteration count), ending after its first point that escapes or leaves doubles.
// False when stopped.
bool MakeRun(const DeepParams& f, const StepwiseDeep& deep, const StepTable& table,
             const ReferenceOrbit& orbit, const BigFloat& x0, const BigFloat& y0, int first,
             int want, OwnRun& out) {
  BigFloat x(orbit.precision), y(orbit.precision);
  mpfr_set(x.get(), x0.get(), MPFR_RNDN);
  mpfr_set(y.get(), y0.get(), MPFR_RNDN);
  ReferenceScratch s(orbit.precision);
  const int last = std::min({orbit.iterations, table.Length(), first + want - 1});
  const bool unfolding = deep.row().Unfolds();
  const size_t most = static_cast<size_t>(std::max(last - first, 0)) + 1;
  out = OwnRun();
  out.re.reserve(most);
  out.im.reserve(most);
  if (unfolding) out.unfolded.reserve(most);
  out.re.push_back(x.ToDouble());
  out.im.push_back(y.ToDouble());
  for (int i = first; i < last; ++i) {
    if ((i - first) % 1024 == 1023 && f.StopRequested()) return false;
    double unfolded = 0;
    deep.StepWith(f, table, i, x, y, orbit.pointX, orbit.pointY, s, &unfolded);
    if (unfolding) out.unfolded.push_back(unfolded);
    const double X = x.ToDouble(), Y = y.ToDouble();
    if (!std::isfinite(X) || !std::isfinite(Y)) break;
    out.re.push_back(X);
    out.im.push_back(Y);
    if (deep.Escapes(f, X, Y)) break;
  }
  if (unfolding) out.unfolded.resize(out.re.size(), 0.0);
  if (out.re.size() < most) {  // ended early: give back what it did not use
    out.re.shrink_to_fit();
    out.im.shrink_to_fit();
    out.unfolded.shrink_to_fit();
  }
  return true;
}

// Takes a kept slot out of the cache's recency list and count (under runs.mutex).
void Unkeep(Runs& runs, Slot& slot) {
  if (!slot.kept) return;
  runs.recent.erase(slot.where);
  runs.keptBytes -= slot.bytes;
  slot.kept = false;
}

// Drops the least recently used runs until the kept bytes are within the budget (under
// runs.mutex).
void Trim(Runs& runs, std::size_t budget) {
  while (runs.keptBytes > budget && !runs.recent.empty()) {
    const auto oldest = runs.slots.find(runs.recent.back());
    Unkeep(runs, *oldest->second);
    runs.slots.erase(oldest);  // its readers still hold it
    ++runs.dropped;
  }
  runs.peakBytes = std::max(runs.peakBytes, runs.keptBytes);
}

// Counts a slot just made in, then drops the least recently used runs until the kept bytes
// are within the budget: the new one too when it alone exceeds it (under runs.mutex).
void Keep(Runs& runs, Slot& slot, std::size_t budget) {
  runs.recent.push_front(slot.n);
  slot.where = runs.recent.begin();
  slot.kept = true;
  runs.keptBytes += slot.bytes;
  Trim(runs, budget);
}

void View(const std::shared_ptr<Slot>& slot, Run& run) {
  run = {slot->run.re.data(), slot->run.im.data(),
         slot->run.unfolded.empty() ? nullptr : slot->run.unfolded.data(), std::max(slot->n, 0),
         static_cast<int>(slot->run.re.size()), slot, nullptr};
}

}  // namespace

bool RunAt(const DeepParams& f, const StepwiseDeep& deep, const ReferenceOrbit& orbit, Runs& runs,
           int n, int iterations, Run& run) {
  const bool ownPoints = deep.row().Unfolds();  // its runs also keep the unfolded values
  if (!ownPoints && n == -1) {
    run = {orbit.re.data(), orbit.im.data(), nullptr, 0, orbit.startLength, nullptr, nullptr};
    return true;
  }
  if (!ownPoints && n == 0) {
    run = {orbit.re.data() + orbit.rebaseStart, orbit.im.data() + orbit.rebaseStart, nullptr, 0,
           orbit.rebaseEnd - orbit.rebaseStart, nullptr, nullptr};
    return true;
  }
  // Starting at 0, the start run is the run from 0 at iteration 0.
  if (n == -1 && !deep.StartsAtPoint()) n = 0;
  // W_first … W_iterations: the last step a pixel takes from it is iteration − 1's.
  const int want = std::max(iterations - std::max(n, 0), 0) + 1;
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard<std::mutex> lock(runs.mutex);
    auto& s = runs.slots[n];
    if (s && !(s->ready ? s->complete || static_cast<int>(s->run.re.size()) >= want
                        : s->want >= want)) {
      // Made (or being made) for fewer iterations: a longer one replaces it here, while its
      // readers keep theirs.
      Unkeep(runs, *s);
      s.reset();
    }
    if (!s) {
      s = std::make_shared<Slot>();
      s->n = n;
      s->want = want;
    }
    slot = s;
    if (slot->ready) {
      if (slot->kept) runs.recent.splice(runs.recent.begin(), runs.recent, slot->where);
      View(slot, run);
      return true;
    }
  }
  {
    std::lock_guard<std::mutex> lock(slot->making);
    if (!slot->made) {
      const BigFloat zero(0.0, orbit.precision);
      const bool atPoint = n == -1;
      if (!MakeRun(f, deep, *runs.table, orbit, atPoint ? orbit.pointX : zero,
                   atPoint ? orbit.pointY : zero, std::max(n, 0), slot->want, slot->run))
        return false;
      slot->made = true;
      if (n > 0) runs.made.fetch_add(1, std::memory_order_relaxed);
    }
  }
  {
    std::lock_guard<std::mutex> lock(runs.mutex);
    if (!slot->ready) {
      slot->ready = true;
      slot->complete = static_cast<int>(slot->run.re.size()) < slot->want;
      slot->bytes = slot->run.Bytes();
      const auto it = runs.slots.find(n);
      if (it != runs.slots.end() && it->second == slot) Keep(runs, *slot, RunBudget(f));
    } else if (slot->kept) {
      runs.recent.splice(runs.recent.begin(), runs.recent, slot->where);
    }
  }
  View(slot, run);
  return true;
}

namespace {

// The run's composed steps for pixels with |dc| <= dcMax into run.bla, made on first use (or
// again for another dcMax); none when dcMax is 0. A restart run's table is counted with its
// points in the budget, and dropped with them.
void AttachBla(const DeepParams& f, const StepwiseDeep& deep, Runs& runs, double dcMax, Run& run) {
  run.bla = nullptr;
  if (dcMax == 0 || run.length < 4) return;
  const auto make = [&] {
    std::shared_ptr<const BlaTable> table;
    try {
      table = RunBlaTable(f, deep, *runs.table, run.re, run.im, run.unfolded, run.first,
                          run.length, dcMax, f.renderThreads);
    } catch (const std::bad_alloc&) {
      // Beyond memory: its pixels take every step.
    }
    return table;
  };
  if (!run.hold) {  // one of the orbit's own runs
    std::lock_guard<std::mutex> lock(runs.ownBlaMutex);
    auto& table = runs.ownBla[run.re];
    if (!table || table->dcMax != dcMax) {
      table = make();
      if (!table) {  // kept empty, so the next pixel does not make it again
        auto none = std::make_shared<BlaTable>();
        none->dcMax = dcMax;
        table = none;
      }
    }
    if (table->runCount > 0) run.bla = table;
    return;
  }
  const Slot& slot = *run.hold;
  std::lock_guard<std::mutex> lock(slot.blaMaking);
  if (slot.blaDcMax != dcMax) {
    slot.bla = make();
    slot.blaDcMax = dcMax;
    const std::size_t bytes = slot.bla ? BlaTableBytes(*slot.bla) : 0;
    std::lock_guard<std::mutex> runsLock(runs.mutex);
    if (slot.kept) {
      Slot& counted = const_cast<Slot&>(slot);  // its bytes are the cache's, under runs.mutex
      runs.keptBytes = runs.keptBytes - slot.blaBytes + bytes;
      counted.bytes = counted.bytes - slot.blaBytes + bytes;
      Trim(runs, RunBudget(f));
    }
    slot.blaBytes = bytes;
  }
  run.bla = slot.bla;
}

}  // namespace

bool RunWithBla(const DeepParams& f, const StepwiseDeep& deep, const ReferenceOrbit& orbit,
                Runs& runs, int n, int iterations, double dcMax, Run& run) {
  if (!RunAt(f, deep, orbit, runs, n, iterations, run)) return false;
  AttachBla(f, deep, runs, dcMax, run);
  return true;
}

std::shared_ptr<const StepTable> TableFor(const DeepParams& f, const StepwiseDeep& deep,
                                          int iterations) {
  static std::mutex mutex;
  static std::vector<std::pair<TableKey, std::shared_ptr<const StepTable>>> kept;
  TableKey key{deep.number(), f.randomSeed, {f.modifier1, f.modifier2, f.modifier3, f.modifier4},
               deep.row().ReadsText() ? f.formulaText : std::string()};
  iterations = std::max(iterations, 1);
  std::lock_guard<std::mutex> lock(mutex);
  for (auto& [k, table] : kept) {
    if (!(k == key)) continue;
    if (table->Length() >= iterations) return table;
    auto longer = std::make_shared<StepTable>();
    BuildTable(f, deep.row().constants, std::max(iterations, 2 * table->Length()), *longer);
    table = longer;
    return table;
  }
  auto table = std::make_shared<StepTable>();
  BuildTable(f, deep.row().constants, std::max(iterations, 1024), *table);
  if (kept.size() >= 8) kept.erase(kept.begin());
  kept.emplace_back(key, table);
  return table;
}

void StepwiseDeep::StartPoint(const DeepParams&, double& x, double& y) const { x = y = 0; }

std::string StepwiseDeep::PlanText(const DeepParams& f) const {
  return row_.ReadsText() ? f.formulaText : std::string();
}

void StepwiseDeep::ReferenceStep(const DeepParams& f, int i, BigFloat& x, BigFloat& y,
                                 const BigFloat& cx, const BigFloat& cy,
                                 ReferenceScratch& s) const {
  const auto table = TableFor(f, *this, i + 1);
  StepWith(f, *table, i, x, y, cx, cy, s, nullptr);
}

void StepwiseDeep::StepWith(const DeepParams& f, const StepTable& t, int i, BigFloat& x,
                            BigFloat& y, const BigFloat& cx, const BigFloat& cy,
                            ReferenceScratch& s, double* unfolded) const {
  const double M1 = f.modifier1, M2 = f.modifier2, M3 = f.modifier3, M4 = f.modifier4;
  mpfr_ptr a = s.a.get(), b = s.b.get(), c = s.c.get();
  // a = x² − y² (each coordinate's own terms follow), c = x·y.
  mpfr_sqr(a, x.get(), MPFR_RNDN);
  mpfr_sqr(b, y.get(), MPFR_RNDN);
  mpfr_sub(a, a, b, MPFR_RNDN);
  mpfr_mul(c, x.get(), y.get(), MPFR_RNDN);
  switch (row_.number) {
    case 100:
    case 104:
    case 105:
      // X = r1·2M1 + (x² + cx − y²) − M1;  Y = r3·2M2 + (m·x·y + cy) − M2, where 105 keeps
      // the point before its fold and takes |x|·|y|.
      mpfr_add(a, a, cx.get(), MPFR_RNDN);
      mpfr_add_d(a, a, t.shiftX[i], MPFR_RNDN);
      mpfr_sub_d(a, a, M1, MPFR_RNDN);
      if (row_.fold == StepFold::kAxes) mpfr_abs(c, c, MPFR_RNDN);
      mpfr_mul_d(c, c, t.multiplier[i], MPFR_RNDN);
      mpfr_add(c, c, cy.get(), MPFR_RNDN);
      mpfr_add_d(c, c, t.shiftY[i], MPFR_RNDN);
      mpfr_sub_d(c, c, M2, MPFR_RNDN);
      break;
    case 119:
      // X = r2·2M3 + (k·|x| + cx − k·|y|) − M3;  Y = r3·2M3 + ((M4 + 2)·x·y + cy) − M3
      mpfr_abs(a, x.get(), MPFR_RNDN);
      mpfr_abs(b, y.get(), MPFR_RNDN);
      mpfr_sub(a, a, b, MPFR_RNDN);
      mpfr_mul_d(a, a, t.multiplier[i], MPFR_RNDN);
      mpfr_add(a, a, cx.get(), MPFR_RNDN);
      mpfr_add_d(a, a, t.shiftX[i], MPFR_RNDN);
      mpfr_sub_d(a, a, M3, MPFR_RNDN);
      mpfr_mul_d(c, c, M4 + 2.0, MPFR_RNDN);
      mpfr_add(c, c, cy.get(), MPFR_RNDN);
      mpfr_add_d(c, c, t.shiftY[i], MPFR_RNDN);
      mpfr_sub_d(c, c, M3, MPFR_RNDN);
      break;
    case 107:
      // X = i·M1·(x² − y²) + cx;  Y = M2·x·y + cy
      mpfr_mul_d(a, a, t.multiplier[i], MPFR_RNDN);
      mpfr_add(a, a, cx.get(), MPFR_RNDN);
      mpfr_mul_d(c, c, M2, MPFR_RNDN);
      mpfr_add(c, c, cy.get(), MPFR_RNDN);
      break;
    case 121:
      // P = M1·(x² − y²); X = cx + P at odd i, cx + |P| at even i;  Y = M2·x·y + cy
      mpfr_mul_d(a, a, M1, MPFR_RNDN);
      if (unfolded != nullptr) *unfolded = mpfr_get_d(a, MPFR_RNDN);
      if (i % 2 == 0) mpfr_abs(a, a, MPFR_RNDN);
      mpfr_add(a, a, cx.get(), MPFR_RNDN);
      mpfr_mul_d(c, c, M2, MPFR_RNDN);
      mpfr_add(c, c, cy.get(), MPFR_RNDN);
      break;
    case 128:
      // X = s + M3·(x² − y²) + cx;  Y = s + M4·x·y + cy
      mpfr_mul_d(a, a, M3, MPFR_RNDN);
      mpfr_add_d(a, a, t.shiftX[i], MPFR_RNDN);
      mpfr_add(a, a, cx.get(), MPFR_RNDN);
      mpfr_mul_d(c, c, M4, MPFR_RNDN);
      mpfr_add_d(c, c, t.shiftY[i], MPFR_RNDN);
      mpfr_add(c, c, cy.get(), MPFR_RNDN);
      break;
    case 131:
      // X = x² − y² + cx (+ M1);  Y = 2·x·y + cy (+ M2), the shift where the character is even
      mpfr_add(a, a, cx.get(), MPFR_RNDN);
      mpfr_mul_2ui(c, c, 1, MPFR_RNDN);
      mpfr_add(c, c, cy.get(), MPFR_RNDN);
      if (t.shiftX[i] != 0) {
        mpfr_add_d(a, a, M1, MPFR_RNDN);
        mpfr_add_d(c, c, M2, MPFR_RNDN);
      }
      break;
    case 200:
      // X = r1·2M1 + (x² − y² − 0.7) − M1;  Y = r3·2M1 + ((M3 ±r2 M2)·x·y + 0.27015) − M1
      mpfr_sub_d(a, a, 0.7, MPFR_RNDN);
      mpfr_add_d(a, a, t.shiftX[i], MPFR_RNDN);
      mpfr_sub_d(a, a, M1, MPFR_RNDN);
      mpfr_mul_d(c, c, t.multiplier[i], MPFR_RNDN);
      mpfr_add_d(c, c, 0.27015, MPFR_RNDN);
      mpfr_add_d(c, c, t.shiftY[i], MPFR_RNDN);
      mpfr_sub_d(c, c, M1, MPFR_RNDN);
      break;
    default: break;
  }
  mpfr_swap(x.get(), a);
  mpfr_swap(y.get(), c);
}

bool StepwiseDeep::Escapes(const DeepParams& f, double x, double y) const {
  // x² − y² can stay below the bailout however far out the reference goes, and pixels a hair
  // away must go on along it.
  if (row_.test == StepTest::kDifference)
    return !(std::fabs(x) < kEnormous && std::fabs(y) < kEnormous);
  return Test(f, x, y);
}

bool StepwiseDeep::EscapesAfter(const DeepParams& f, int, double X, double Y,
                                FormulaRandom&) const {
  return Test(f, X, Y);
}

bool StepwiseDeep::Test(const DeepParams& f, double X, double Y) const {
  bool outside = false;
  WithMember(row_.number, [&]<int N>(std::integral_constant<int, N>) {
    outside = Outside<N>(X, Y, f.bailout);
  });
  return outside;
}

void StepwiseDeep::EvaluateOffsetsWithValues(const DeepParams& f, const ReferenceOrbit& orbit,
                                             const double* dcx, const double* dcy, int n,
                                             int* out, DeepEscapeValue* values) const {
  if (values == nullptr || !GivesValues()) return EvaluateOffsets(f, orbit, dcx, dcy, n, out);
  Runs& runs = RunsOf(f, *this, orbit);
  WithMember(row_.number, [&]<int N>(std::integral_constant<int, N>) {
    if constexpr (RowOf(N).givesValues)
      FollowMember<N, DoubleOffsets<N, true>>(*this, f, orbit, runs, dcx, dcy, n, out, values);
  });
}

void StepwiseDeep::EvaluateOffsets(const DeepParams& f, const ReferenceOrbit& orbit,
                                   const double* dcx, const double* dcy, int n,
                                   int* out) const {
  Runs& runs = RunsOf(f, *this, orbit);
  WithMember(row_.number, [&]<int N>(std::integral_constant<int, N>) {
    FollowMember<N, DoubleOffsets<N>>(*this, f, orbit, runs, dcx, dcy, n, out, nullptr);
  });
}

const StepwiseDeep* StepwiseDeepByNumber(int number) {
  const StepwiseDeep* members = Members();
  for (size_t k = 0; k < std::size(kRows); ++k)
    if (kRows[k].number == number) return &members[k];
  return nullptr;
}

const StepwiseDeep* StepwiseDeepOf(const DeepParams& f) {
  return StepwiseDeepByNumber(f.formula);
}

const std::vector<int>& StepwiseNumbers() {
  static const std::vector<int> numbers = [] {
    std::vector<int> all;
    for (const StepRow& row : kRows) all.push_back(row.number);
    return all;
  }();
  return numbers;
}

int RestartRuns(const ReferenceOrbit& orbit) {
  std::lock_guard<std::mutex> lock(orbit.runsMutex);
  return orbit.stepwiseRuns ? static_cast<Runs*>(orbit.stepwiseRuns.get())->made.load() : 0;
}

long long Skipped(const ReferenceOrbit& orbit, bool onRestartRuns) {
  std::lock_guard<std::mutex> lock(orbit.runsMutex);
  if (!orbit.stepwiseRuns) return 0;
  const Runs& runs = *static_cast<Runs*>(orbit.stepwiseRuns.get());
  return onRestartRuns ? runs.skippedOnRestarts.load() : runs.skipped.load();
}

long long Restarts(const ReferenceOrbit& orbit) {
  std::lock_guard<std::mutex> lock(orbit.runsMutex);
  return orbit.stepwiseRuns ? static_cast<Runs*>(orbit.stepwiseRuns.get())->restarts.load() : 0;
}

RunMemory RunsKept(const ReferenceOrbit& orbit) {
  std::shared_ptr<void> held;
  {
    std::lock_guard<std::mutex> lock(orbit.runsMutex);
    held = orbit.stepwiseRuns;
  }
  if (!held) return {};
  Runs& runs = *static_cast<Runs*>(held.get());
  std::lock_guard<std::mutex> lock(runs.mutex);
  return {runs.keptBytes, runs.peakBytes, runs.dropped};
}

std::size_t RunBudget(const DeepParams& f) {
  return f.options.runBudget == 0 ? kDefaultRunBudget : f.options.runBudget;
}

HeldRun RunFor(const DeepParams& f, const ReferenceOrbit& orbit, int n) {
  const StepwiseDeep* deep = StepwiseDeepOf(f);
  if (deep == nullptr) return {};
  Runs& runs = RunsOf(f, *deep, orbit);
  Run run;
  if (!RunAt(f, *deep, orbit, runs, n, std::min(f.iterations, runs.table->Length()), run))
    return {};
  return {run.hold, run.re, run.im, run.first, run.length};
}


}  // namespace deep_stepwise
