// The finder's keys and the flight there (app/flight.h).
#include "app/flight.h"

#include <algorithm>
#include <cmath>

#include "engine/fractal.h"
#include "deep/plane_view.h"

// ---- The flight -----------------------------------------------------------------------------
#include <SDL2/SDL.h>

#include <memory>
#include <mutex>
#include <thread>

#include "console/console.h"
#include "core/ui_log.h"
#include "console/input_state.h"
#include "engine/location_history.h"
#include "engine/navigation.h"

namespace {
// The deepest a tour goes: a little above the view type's own floor.
constexpr long double kTourFloor = 1e-4000L;

struct Search {
  std::thread worker;
  std::atomic<bool> stop{false}, done{false};
  finder::Result result;
  // A search still running when the program ends is stopped and waited for.
  ~Search() {
    stop = true;
    if (worker.joinable()) worker.join();
  }
};

struct FlightState {
  std::unique_ptr<Search> search;
  bool flying = false, tour = false, marked = false;
  finder::Target target = finder::Target::kMinibrot;
  BigFloat tx, ty;                   // the point flown to (the framing view's centre)
  BigFloat markX, markY;             // the point found
  long double h0 = 0, h1 = 0, h = 0;  // heights: start, end, now
  long double aspect = 4.0L / 3.0L;  // width / height
  long double ux = 0, uy = 0;        // the start centre's offset from the target / h0
  std::string found;                 // the status message of what was found
  PlaneView arrived;                 // the view the flight ended in: the mark stays with it
};

bool SameView(const PlaneView& a, const PlaneView& b) {
  return mpfr_equal_p(a.CentreX().get(), b.CentreX().get()) &&
         mpfr_equal_p(a.CentreY().get(), b.CentreY().get()) &&
         mpfr_equal_p(a.Width().get(), b.Width().get()) &&
         mpfr_equal_p(a.Height().get(), b.Height().get());
}

FlightState& State() {
  static FlightState state;
  return state;
}

void EndSearch(FlightState& s) {
  if (!s.search) return;
  s.search->stop = true;
  if (s.search->worker.joinable()) s.search->worker.join();
  s.search.reset();
}

long double Offset(const BigFloat& a, const BigFloat& b) {
  BigFloat d(std::max(a.Precision(), b.Precision()));
  mpfr_sub(d.get(), a.get(), b.get(), MPFR_RNDN);
  return LongDoubleOf(d);
}

void StartSearch(Fractal& f, finder::Request request, bool tour) {
  FlightState& s = State();
  EndSearch(s);
  s.flying = false;
  s.tour = tour;
  s.target = request.target;
  s.marked = false;
  s.search = std::make_unique<Search>();
  Search* search = s.search.get();
  request.stop = &search->stop;
  search->worker = std::thread([search, request] {
    search->result = finder::Find(request);
    search->done = true;
  });
  f.SetStatusMessage(request.target == finder::Target::kSpiral ? "Looking for a spiral centre"
                                                               : "Looking for a minibrot");
}

// The view of this centre and height, at any depth; false when it cannot be shown.
bool ShowView(Fractal& f, const BigFloat& x, const BigFloat& y, long double height,
              long double aspect) {
  const long bits = std::max<long>(64, static_cast<long>(-std::log2(height)) + 64);
  BigFloat w(bits), hh(bits);
  mpfr_set_ld(hh.get(), height, MPFR_RNDN);
  mpfr_set_ld(w.get(), height * aspect, MPFR_RNDN);
  const PlaneView next = PlaneView::FromCentre(x, y, w, hh);
  if (height < 1e-12L) {
    if (height < f.view.Height().ToDouble() && DeepZoomRefused(f, next)) return false;
    f.SetPlaneView(next);
  } else {
    const double cx = x.ToDouble(), cy = y.ToDouble();
    const double hw = static_cast<double>(height * aspect / 2), hh2 = static_cast<double>(height / 2);
    f.SetView(cx - hw, cy - hh2, cx + hw, cy + hh2);
  }
  f.Invalidate();
  return true;
}

// For scripts: what became of a search or flight.
void Log(const std::string& what) {
  if (UiLogOn()) UiLogLine("ui: flight: " + what);
}

void Arrive(Fractal& f) {
  FlightState& s = State();
  s.flying = false;
  s.arrived = f.view;
  PushLocation(f);
  Log("arrived");
  f.SetStatusMessage(s.found);
  if (s.tour) {
    if (s.h1 < kTourFloor) {
      s.tour = false;
      f.SetStatusMessage(s.found + "; the tour ends at the deepest view");
      return;
    }
    finder::Request r = FinderRequestForView(f, finder::Target::kMinibrot);
    r.maxSize = r.radius / 8;
    StartSearch(f, r, true);
  }
}
}  // namespace

bool FlightBusy() {
  const FlightState& s = State();
  return s.search != nullptr || s.flying;
}

void StopFlight(Fractal& f, const std::string& message) {
  FlightState& s = State();
  const bool wasFlying = s.flying;
  EndSearch(s);
  s.flying = false;
  s.tour = false;
  if (wasFlying) PushLocation(f);
  f.SetStatusMessage(message);
  Log(message);
}

bool FlightKey(Fractal& f, int key) {
  if (key == SDLK_ESCAPE) {
    if (!FlightBusy()) return false;
    StopFlight(f, "Flight stopped");
    return true;
  }
  if (key != SDLK_a && key != SDLK_e && key != SDLK_x) return false;
  if (!finder::CanFind(f.record.functionNo)) {
    f.SetStatusMessage("No finder for this formula", 1);
    return true;
  }
  const long double w = std::fabs(LongDoubleOf(f.view.Width()));
  const long double h = std::fabs(LongDoubleOf(f.view.Height()));
  if (key == SDLK_x) {
    finder::Request r = FinderRequestForView(f, finder::Target::kMinibrot);
    r.maxSize = r.radius / 8;
    StartSearch(f, r, true);
    return true;
  }
  // The point under the mouse, and a disc about it a sixteenth of the view high.
  int column = 0, row = 0;
  CurrentInput().MouseCell(column, row);
  const double cols = std::max(1, f.gridCols), rows = std::max(1, f.gridRows);
  const long double fx = (column + 0.5L) / cols - 0.5L, fy = 0.5L - (row + 0.5L) / rows;
  const long double dx = fx * w, dy = fy * h;
  const long double px = dx * f.rotationCos - dy * f.rotationSin;
  const long double py = dy * f.rotationCos + dx * f.rotationSin;
  BigFloat x = f.view.CentreX(), y = f.view.CentreY();
  BigFloat ox(64), oy(64);
  mpfr_set_ld(ox.get(), px, MPFR_RNDN);
  mpfr_set_ld(oy.get(), py, MPFR_RNDN);
  mpfr_add(x.get(), x.get(), ox.get(), MPFR_RNDN);
  mpfr_add(y.get(), y.get(), oy.get(), MPFR_RNDN);
  const finder::Target target = key == SDLK_e ? finder::Target::kSpiral : finder::Target::kMinibrot;
  finder::Request r = FinderRequest(f, x, y, h / 16, target);
  // Something smaller than the view (a framed minibrot is a tenth of it high): pressed beside
  // a bulb, or again in the view flown to, what is already framed is no aim.
  r.maxSize = h / 16;
  StartSearch(f, r, false);
  return true;
}

void FlightFrame(Fractal& f) {
  FlightState& s = State();
  if (s.search && s.search->done) {
    s.search->worker.join();
    const finder::Result r = s.search->result;
    s.search.reset();
    if (r.status != finder::Status::kFound) {
      s.tour = false;
      f.SetStatusMessage(r.message, 1);
      Log(r.message);
      return;
    }
    const long bits = static_cast<long>(r.digits * 10 / 3 + 64);
    s.tx = BigFloat(bits);
    s.ty = BigFloat(bits);
    s.markX = BigFloat(bits);
    s.markY = BigFloat(bits);
    BigFloat::Parse(r.viewX, bits, s.tx);
    BigFloat::Parse(r.viewY, bits, s.ty);
    BigFloat::Parse(r.pointX, bits, s.markX);
    BigFloat::Parse(r.pointY, bits, s.markY);
    s.marked = true;
    char size[32];
    std::snprintf(size, sizeof size, "%.3Le", r.size);
    s.found = r.spiral ? "Spiral centre: preperiod " + std::to_string(r.preperiod) + ", period " +
                             std::to_string(r.period) + ", size " + size
                       : "Minibrot: period " + std::to_string(r.period) + ", size " + size;
    s.h0 = s.h = std::fabs(LongDoubleOf(f.view.Height()));
    s.aspect = std::fabs(LongDoubleOf(f.view.Width())) / s.h0;
    s.h1 = r.viewHeight;
    s.ux = Offset(f.view.CentreX(), s.tx) / s.h0;
    s.uy = Offset(f.view.CentreY(), s.ty) / s.h0;
    if (f.mode != kExploreMode) {
      // Render Mode computes each picture in full: the view goes there at once.
      ShowView(f, s.tx, s.ty, s.h1, s.aspect);
      s.flying = false;
      s.tour = false;
      s.arrived = f.view;
      PushLocation(f);
      f.SetStatusMessage(s.found);
      Log("arrived");
      return;
    }
    s.flying = true;
    f.SetStatusMessage(s.found);
  }
  if (!s.flying) return;
  // The rate of a held Page Up: each edge moves in by the zoom step a frame.
  const long double k = 1 - 2 * baseZoomStep * std::max(0.05, f.speedFactor);
  const bool in = s.h1 < s.h0;
  long double next = in ? s.h * k : s.h / k;
  const bool last = in ? next <= s.h1 : next >= s.h1;
  if (last) next = s.h1;
  const long double span = std::log(s.h0 / s.h1);
  const long double progress = span != 0 ? std::log(s.h0 / next) / span : 1;
  // The target keeps its place on the screen as the view shrinks, and comes to the
  // centre as the flight goes on.
  const long double rest = (1 - progress) * next;
  BigFloat x = s.tx, y = s.ty;
  BigFloat ox(64), oy(64);
  mpfr_set_ld(ox.get(), s.ux * rest, MPFR_RNDN);
  mpfr_set_ld(oy.get(), s.uy * rest, MPFR_RNDN);
  x.SetPrecision(std::max<long>(x.Precision(), static_cast<long>(-std::log2(next)) + 64));
  y.SetPrecision(x.Precision());
  mpfr_add(x.get(), x.get(), ox.get(), MPFR_RNDN);
  mpfr_add(y.get(), y.get(), oy.get(), MPFR_RNDN);
  if (!ShowView(f, x, y, next, s.aspect)) {
    StopFlight(f, "End of precision");
    return;
  }
  s.h = next;
  if (last) Arrive(f);
}

void DrawFlightMark(const Fractal& f) {
  FlightState& s = State();
  // The mark belongs to the flight and the view it ended in; any other view drops it.
  if (s.marked && !s.flying && !SameView(f.view, s.arrived)) s.marked = false;
  if (!s.marked || f.mode != kExploreMode) return;
  const long double h = std::fabs(LongDoubleOf(f.view.Height()));
  const long double w = std::fabs(LongDoubleOf(f.view.Width()));
  if (!(h > 0) || !(w > 0)) return;
  const long double dx = Offset(s.markX, f.view.CentreX()), dy = Offset(s.markY, f.view.CentreY());
  // Back through the rotation to the screen's axes.
  const long double sx = dx * f.rotationCos + dy * f.rotationSin;
  const long double sy = dy * f.rotationCos - dx * f.rotationSin;
  const long double column = (sx / w + 0.5L) * f.gridCols, row = (0.5L - sy / h) * f.gridRows;
  if (!(column >= 0 && column < f.gridCols && row >= 0 && row < f.gridRows)) return;
  qConsole_PutChar('X', static_cast<int>(column), static_cast<int>(row), 15, 4, 0);
}
