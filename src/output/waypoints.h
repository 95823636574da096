// Movie waypoints: snapshots of the view and the animatable parameters, recorded while
// exploring, walked with F5-F8, played back live in Explore Mode, and interpolated frame by
// frame for the video renderer.
//
// Contents
//   columns of the waypoint table, MakeWaypointRow, LastTransitionTime
//   segment interpolation: WaypointValues, SegmentFrameCount, ZoomExponent, WaypointSegment
// (the commands and the live preview are tui/waypoint_commands.h)
//
// A row is sixteen text cells, kept as text so that a saved file gives back exactly what was
// recorded; numbers are read from the cells' leading text when they are used. Four more cells
// hold the view's texts when its double edges cannot hold it (output/view_keys.h); they are
// empty otherwise, and used only while cells 2 to 5 are the edges they give.
//
// A segment with such a view at either end flies in arbitrary precision: the size shrinks or
// grows by a constant factor per frame, and the centre moves with the size so that the one
// point both views show at the same place stays there (a zoom about that point).
#pragma once

#include <array>
#include <string>

#include "deep/plane_view.h"

class Fractal;

inline constexpr int kWaypointCells = 20;
using WaypointRow = std::array<std::string, kWaypointCells>;

enum WaypointColumn {
  kWpIterations = 0,
  kWpBailout = 1,
  kWpX1 = 2,
  kWpX2 = 3,
  kWpY1 = 4,
  kWpY2 = 5,
  kWpRotation = 6,
  kWpModifier1 = 7,  // 7..10
  kWpRandomSeed = 11,
  kWpTransitionTime = 12,
  kWpOverlayZoom = 13,
  kWpOverlayStrength = 14,
  kWpOverlayInjection = 15,
  kWpCentreX = 16,  // the texts of a deep view: CENTRE_X, CENTRE_Y, WIDTH, HEIGHT
  kWpCentreY = 17,
  kWpWidth = 18,
  kWpHeight = 19,
};

// The table's column headers, in column order.
extern const char* const kWaypointHeaders[16];

// A row of the live state of f; the transition cell is transitionSeconds read as a number and
// written with "%f".
WaypointRow MakeWaypointRow(const Fractal& f, const std::string& transitionSeconds);

// The transition time the add command offers, kept for the whole run; "5" at start.
std::string& LastTransitionTime();

// ---- segment interpolation ------------------------------------------------------------------

// A row's cells as numbers. Iterations, seed and injection are the integers of their cells.
struct WaypointValues {
  double iterations = 0;
  double bailout = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double rotation = 0;
  double modifier[4] = {0, 0, 0, 0};
  int randomSeed = 0;
  double transitionTime = 0;
  double overlayZoom = 0, overlayStrength = 0;
  double overlayInjection = 0;
  // The view of the deep cells when they are used; x1 ... y2 are then its nearest doubles.
  bool deep = false;
  PlaneView view;
};
WaypointValues ReadWaypointRow(const WaypointRow& row);

// The view of a row's deep cells, when they are there, readable and given back by its edge
// cells; false otherwise (the edge cells are the row's view).
bool WaypointDeepView(const WaypointRow& row, PlaneView& out);

// Stores the view in the row: its nearest doubles in the edge cells and, when they cannot
// hold it, its texts in the deep cells (else those are emptied).
void SetWaypointView(WaypointRow& row, const PlaneView& v);

// Frames of a transition of that many seconds at that rate: ceil(seconds * rate), 0 for a
// time that is not positive (or not a number), capped at INT_MAX.
int SegmentFrameCount(double seconds, double frameRate);

// The per-frame base-10 exponent k with a * 10^(k * (n - 1)) as close to b as can be reached
// without passing it, found by the stepping search. 0 when a == b, when n < 2 (no frame to
// spread a zoom over) and for sizes that are not positive finite numbers.
double ZoomExponent(double a, double b, int n);

// One transition d -> e of frameCount frames. Each Step() performs the next frame: the linear
// quantities move by a constant step (the last frame lands exactly on row e), and a segment
// that keeps its centre (a pure zoom) scales the view by a constant factor per frame instead,
// its frame j showing the size after j factors, so frame 0 shows row d.
class WaypointSegment {
 public:
  WaypointSegment(const WaypointRow& from, const WaypointRow& to, double frameRate);

  int frames() const { return frames_; }
  int stepsDone() const { return done_; }
  bool finished() const { return done_ >= frames_; }
  bool pureZoom() const { return pureZoom_; }
  // Either end holds a deep view: the flight of the header comment.
  bool deepFlight() const { return deepFlight_; }
  double zoomExponentX() const { return kx_; }
  double zoomExponentY() const { return ky_; }
  // The seed for the whole segment: that of row d.
  int randomSeed() const { return from_.randomSeed; }
  // Seconds of the transition (row e's time).
  double seconds() const { return to_.transitionTime; }
  // Values after the steps done so far (row d before the first step).
  const WaypointValues& current() const { return now_; }

  // Performs one frame's step; does nothing once finished.
  void Step();

 private:
  WaypointValues from_, to_, delta_, now_;
  int frames_ = 0;
  int done_ = 0;
  bool pureZoom_ = false;
  double kx_ = 0, ky_ = 0;
  double widthFrom_ = 0, heightFrom_ = 0;
  bool deepFlight_ = false;
  PlaneView viewFrom_, viewTo_;
  double log2RatioX_ = 0, log2RatioY_ = 0;  // log2 of the extents' ratios, e over d
  void StepDeepView(int j);
};

// Puts a step's values into f directly (no setters, no status messages) and marks the
// Explore Mode view for redrawing.
void ApplyWaypointValues(Fractal& f, const WaypointValues& v);
