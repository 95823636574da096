// Where the user has been: one entry per finished gesture, walked back with Backspace.
#pragma once

#include <string>
#include <vector>

#include "deep/plane_view.h"

class Fractal;

// Everything that makes up a view, so jumping back shows exactly what was seen.
struct LocationEntry {
  int iterations = 0;
  double bailout = 0;
  double rotation = 0;
  int seed = 0;
  int hasImage = 0;
  std::string imageFile;
  int imageCalcMethod = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // The view at any depth; an entry whose view is exactly its edges is restored from x1 ... y2.
  PlaneView view = PlaneView::FromEdges(0, 0, 0, 0);
  double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  double overlayZoom = 0, overlayStrength = 0;
  int overlayInjection = 0;
};

// The run's history, oldest first and without a length limit. It outlives engine rebuilds,
// start-up and snapshot restores; only a fractal chosen in the fractal library starts it
// anew, since the entries hold no formula and would show that fractal's views with another.
std::vector<LocationEntry>& LocationHistory();

// Appends the current view; called once at the end of each navigation gesture.
void PushLocation(Fractal& f);

// Backspace (with the redraw that shows it at once, app/commands.cpp): restores the previous
// location, one step at a time, whether the last entry is the view on screen (a gesture's,
// recorded after it) or the view before a dialog's change. The first entry is never removed,
// so repeated use ends on the starting location. False (and "Nowhere to jump") with an empty
// history.
bool StepBackInHistory(Fractal& f);

// Loads the overlay image at a full path into the engine; returns false when it cannot.
// The overlay-image code installs its loader here; until then a changed image is treated as
// missing, which switches the injection off as a failed load would.
using OverlayLoader = bool (*)(Fractal& f, const std::string& path);
extern OverlayLoader reloadOverlayImage;
