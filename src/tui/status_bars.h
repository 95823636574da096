// The overlays of the Explore Mode picture: magnifier, status bars, verbose information.
//
// They are drawn over the restored picture every frame and never become part of it. The
// top bar carries the status message and the waypoint position, the bottom bar the main
// parameters as clickable fields and the frame rate.
#pragma once

#include <array>
#include <string>

#include "console/console.h"

// The values of the bottom status bar that the mouse can change (the status bars tell which
// one is under the pointer).
enum class StatusField { None, Iterations, Bailout, Modifier1, Modifier2, Modifier3, Modifier4, Seed };

class Fractal;

// Magnifier, status bars and verbose information, in that order, each as far as it is on.
void DrawExploreOverlays(Fractal& f);

// Both bars (nothing while they are off). Rebuilds f.bottomStatusText; the field under the
// mouse is shown in inverted colours. The overload without a cell asks the console.
void DrawStatusBars(Fractal& f, CellPos mouse);
void DrawStatusBars(Fractal& f);

// "ITR 64 │ BAI 4.00 │ FM1 1.000 │ ..." (│ being character 179), with the used modifiers
// and an R field for a random fractal.
std::string BuildBottomStatusText(const Fractal& f);
// The right end of the top bar, "│ 2 / 3 │ 5.00"; empty without waypoints.
std::string BuildWaypointPosition(const Fractal& f);
// Below double's precision (and only there) the top bar's depth, "MAG 1.5E+0250 ", printed
// right-aligned left of the waypoint position; empty above it.
std::string BuildDepthText(const Fractal& f);

// ---- fields of the bottom bar ---------------------------------------------------------

enum StatusSegmentId {
  kSegmentIterations,
  kSegmentBailout,
  kSegmentModifier1,
  kSegmentModifier2,
  kSegmentModifier3,
  kSegmentModifier4,
  kSegmentSeed,
  kStatusSegmentCount
};

struct StatusSegment {
  bool shown = false;
  bool hovered = false;
  int first = 0;  // first column
  int end = 0;    // one past the last column
};
using StatusSegments = std::array<StatusSegment, kStatusSegmentCount>;

// The runs of f.bottomStatusText between its bars, as last drawn, and which one holds the
// mouse cell (only on the last row; the bars themselves belong to no field).
StatusSegments StatusBarSegments(const Fractal& f, CellPos mouse);
StatusSegments StatusBarSegments(const Fractal& f);

// For the mouse handling: the field under a cell, None off the bar or while the bars are
// hidden.
StatusField StatusBarFieldAt(const Fractal& f, int column, int row);

// ---- magnifier --------------------------------------------------------------------------

// Where the magnifier sits and what part of the plane it shows, for the mouse cell.
struct MagnifierLayout {
  int width = 0, height = 0;  // interior cells
  int boxX = 0, boxY = 0;     // top-left corner of the frame
  std::string title;          // "X 6", "/ 2"
  double centreX = 0, centreY = 0;     // plane point under the mouse
  double areaWidth = 0, areaHeight = 0;
  double cellWidth = 0, cellHeight = 0;
  bool beyondPrecision = false;
  // Below double's precision, sampled by the formula's deep path as offsets from the view's
  // centre: the mouse cell's offset (turned with the view).
  bool deep = false;
  double offsetX = 0, offsetY = 0;
};
MagnifierLayout MagnifierLayoutFor(const Fractal& f, CellPos mouse);
// "X %i" with b + 1 for b >= 0, "/ %i" with 1 - b below.
std::string MagnifyFactorText(int b);

void DrawMagnifier(Fractal& f, CellPos mouse);
void DrawMagnifier(Fractal& f);

// ---- verbose information -------------------------------------------------------------------

// The eighteen lines of the window, empty lines included.
std::array<std::string, 18> VerboseInfoLines(const Fractal& f);
void DrawVerboseInfo(Fractal& f);

// ---- switches (each says what it did in the status message) -----------------------------------

void SetVerboseInfo(Fractal& f, int on);
void SetMagnifier(Fractal& f, int on);
void ReportMagnifierZoom(Fractal& f);
