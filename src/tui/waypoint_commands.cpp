/*
 * Implements the waypoint keys: adding and deleting rows of the fractal's waypoint table, changing
 * a row's transition time, jumping between rows, and a live preview of the flight. Rows hold text
 * cells that BeamToWaypoint parses back into the fractal's parameters and view. f.currentWaypoint
 * tracks the row last beamed to or added, and the commands check it against the table size before
 * use. Jumps call PushLocation before moving. PreviewMovie walks a WaypointSegment between each
 * pair of neighbouring rows, applies its values and redraws, and takes several steps per drawn
 * frame when drawing is slow.
 */
#include "tui/waypoint_commands.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/input_state.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "output/waypoints.h"
#include "tui/modal_step.h"
#include "tui/status_bars.h"
#include "tui/widgets.h"

namespace {

// Measures the length with a null buffer first, then writes into a string of that size; size()+1
// lets snprintf put its terminator in the string's own end slot. A negative length yields an empty
// string.
std::string Format(const char* format, double v) {
  const int n = std::snprintf(nullptr, 0, format, v);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, format, v);
  return text;
}

// Out-of-range values are clamped to int's range instead of wrapping; text without leading digits
// gives 0.
int IntOf(const std::string& cell) {
  const long v = std::strtol(cell.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// Text that is not a number reads as 0.0.
double RealOf(const std::string& cell) { return std::atof(cell.c_str()); }

int RowCount(const Fractal& f) { return static_cast<int>(f.waypointTable.size()); }

// Status line always; in Render Mode, where the status line is not shown, a box as well.
void Say(Fractal& f, const std::string& text, bool boxed) {
  f.SetStatusMessage(text, 0);
  if (boxed && f.mode == kRenderMode) TuiMessageBox(text, "", 1, 15, 1, 0, 0);
}

// Asks for a transition time until the answer is above 0; false when cancelled. When
// everyEntry is given, each text entered (a refused one too) is stored there at once.
bool AskTransitionTime(const std::string& title, std::string& text,
                       std::string* everyEntry = nullptr) {
  std::string offered = text;
  for (;;) {
    std::string entered = offered;
    if (TuiInputBox(entered, offered, title, "Transition Time in Seconds", 8, 0, 0,
                    kFieldDecimal, 1, 15, 1, 15, 0) != 1)
      return false;
    if (everyEntry) *everyEntry = entered;
    // Only a value above 0 is accepted; entering 0 or -2 shows the box again with that text
    // offered, and text changes only on acceptance.
    if (RealOf(entered) > 0) {
      text = entered;
      return true;
    }
    offered = entered;
    if (console.consoleQuit) return false;
  }
}

void Jump(Fractal& f, int row, const char* message) {
  PushLocation(f);
  BeamToWaypoint(f, row);
  f.SetStatusMessage(message, 0);
}

}  // namespace

// ---- commands -------------------------------------------------------------------------------

void BeamToWaypoint(Fractal& f, int i) {
  // An index outside the table does nothing and leaves currentWaypoint as it was.
  if (i < 0 || i >= RowCount(f)) return;
  const WaypointRow& row = f.waypointTable[i];
  f.SetIterations(IntOf(row[kWpIterations]));
  f.SetBailout(RealOf(row[kWpBailout]));
  f.SetRotation(RealOf(row[kWpRotation]));
  f.modifier1 = RealOf(row[kWpModifier1 + 0]);
  f.modifier2 = RealOf(row[kWpModifier1 + 1]);
  f.modifier3 = RealOf(row[kWpModifier1 + 2]);
  f.modifier4 = RealOf(row[kWpModifier1 + 3]);
  f.randomSeed = IntOf(row[kWpRandomSeed]);
  f.overlayZoom = RealOf(row[kWpOverlayZoom]);
  f.overlayStrength = RealOf(row[kWpOverlayStrength]);
  f.overlayInjection = IntOf(row[kWpOverlayInjection]);
  PlaneView deep;
  // With deep zoom on and a deep view stored in the row, that view is used; otherwise the four
  // plain coordinates are used.
  if (f.deepZoom != 0 && WaypointDeepView(row, deep))
    f.SetPlaneView(deep);
  else
    f.SetView(RealOf(row[kWpX1]), RealOf(row[kWpY1]), RealOf(row[kWpX2]), RealOf(row[kWpY2]));
  ShowRenderNotice();
  f.currentWaypoint = i;
  f.waypointStatusText = "";
}

void AddWaypoint(Fractal& f) {
  const int rows = RowCount(f);
  if (rows > 0 && f.currentWaypoint != rows - 1) {
    // New waypoints only ever follow the last one.
    PushLocation(f);
    BeamToWaypoint(f, rows - 1);
    Say(f, "Beamed to last Waypoint, go on with making Waypoints", true);
    return;
  }
  if (rows > 0) {
    // Whatever was entered last is offered next time, even a refused time: the user sees
    // the text they typed rather than an older one.
    std::string time = LastTransitionTime();
    // The first waypoint asks for no time. Later ones offer the last entry, and because every
    // entry is stored in LastTransitionTime, the row gets the accepted one.
    if (!AskTransitionTime("Add Waypoint", time, &LastTransitionTime())) {
      Say(f, "Add Waypoint canceled", false);
      return;
    }
  }
  f.waypointTable.push_back(MakeWaypointRow(f, LastTransitionTime()));
  f.currentWaypoint = RowCount(f) - 1;
  f.waypointStatusText = "";
  Say(f, "Waypoint added", true);
}

void DeleteWaypoint(Fractal& f) {
  // Nothing happens without a valid current row.
  if (f.currentWaypoint < 0 || f.currentWaypoint >= RowCount(f)) return;
  PushLocation(f);
  const int last = RowCount(f) - 1;
  // Deleting the last row needs no menu. With one row left, currentWaypoint drops to -1 and
  // nothing is beamed.
  if (f.currentWaypoint == last) {
    f.waypointTable.pop_back();
    --f.currentWaypoint;
    if (f.currentWaypoint >= 0) BeamToWaypoint(f, f.currentWaypoint);
    f.waypointStatusText = "";
    if (f.currentWaypoint == -1)
      Say(f, "All Waypoints deleted", false);
    else
      Say(f, "Last Waypoint deleted, beamed to previous Waypoint", true);
    return;
  }

  static const std::vector<std::string> kChoices = {
      "Delete current Waypoint and beam to the next Waypoint", "Beam to last Waypoint",
      "Delete last Waypoint and beam to new last Waypoint", "Do nothing"};
  // The list box is as wide as the longest choice.
  int width = 0;
  for (const std::string& c : kChoices) width = std::max(width, static_cast<int>(c.size()));
  // The screen under the list is captured and pasted back, so the box leaves no trace.
  CharBlock under;
  under.CaptureScreen();
  const int choice =
      TuiListBox(kChoices, "Delete Waypoint", 1, 0, width, 15, 1, 1, 15, 15, 1, 0, 20, 0);
  under.Paste(0, 0);
  switch (choice) {
    case 0:
      // The current row is never the last here, so after the erase the same index names the
      // following waypoint.
      f.waypointTable.erase(f.waypointTable.begin() + f.currentWaypoint);
      BeamToWaypoint(f, f.currentWaypoint);
      Say(f, "Waypoint deleted, beamed to next Waypoint", true);
      f.waypointStatusText = "";
      break;
    case 1:
      BeamToWaypoint(f, last);
      Say(f, "Beamed to last Waypoint, press d again to delete this Waypoint", true);
      break;
    case 2:
      f.waypointTable.pop_back();
      // Removes the last row while the current one is kept, then beams to the new last row.
      f.currentWaypoint = RowCount(f) - 1;
      if (f.currentWaypoint >= 0) BeamToWaypoint(f, f.currentWaypoint);
      Say(f, "Deleted last Waypoint, beamed to new last Waypoint", true);
      break;
    default:
      Say(f, "Operation canceled", false);
      break;
  }
}

void JumpToFirstWaypoint(Fractal& f) {
  if (RowCount(f) >= 1) Jump(f, 0, "Beamed to first Waypoint");
}

void JumpToPreviousWaypoint(Fractal& f) {
  // Needs a row before the current one.
  if (f.currentWaypoint >= 1 && f.currentWaypoint <= RowCount(f))
    Jump(f, f.currentWaypoint - 1, "Beamed to previous Waypoint");
}

void JumpToNextWaypoint(Fractal& f) {
  // Needs a row after the current one.
  if (f.currentWaypoint >= 0 && f.currentWaypoint < RowCount(f) - 1)
    Jump(f, f.currentWaypoint + 1, "Beamed to next Waypoint");
}

void JumpToLastWaypoint(Fractal& f) {
  if (RowCount(f) >= 1) Jump(f, RowCount(f) - 1, "Beamed to last Waypoint");
}

void ChangeTransitionTime(Fractal& f) {
  // Row 0 asks for no time when added and cannot be changed here, so at least two rows are needed
  // and the current one must be 1 or later.
  if (RowCount(f) < 2 || f.currentWaypoint < 1 || f.currentWaypoint >= RowCount(f)) return;
  std::string& cell = f.waypointTable[f.currentWaypoint][kWpTransitionTime];
  // Offered with two decimals, e.g. 2.5 shows as 2.50, and stored with six, as 2.500000.
  std::string time = Format("%.2f", RealOf(cell));
  if (!AskTransitionTime("Change Transition Time", time)) {
    f.SetStatusMessage("Operation canceled", 0);
    return;
  }
  cell = Format("%f", RealOf(time));
  f.SetStatusMessage("Transition Time changed", 0);
}

void PreviewMovieCommand(Fractal& f) {
  // Runs only in Explore Mode; fewer than two rows only shows why.
  if (f.mode != kExploreMode) return;
  const int rows = RowCount(f);
  if (rows == 0)
    TuiMessageBox("No Waypoints defined.\n\nDefine Waypoints by pressing the Z/Y-Key first.", "",
                  1, 15, 1, 0, 0);
  else if (rows == 1)
    TuiMessageBox("Define a minimum amount of 2 Waypoints to preview a video.", "", 1, 15, 1, 0, 0);
  else
    PreviewMovie(f);
}

// ---- live preview ---------------------------------------------------------------------------

namespace {

// Reads every pending event; true when one of them asks the preview to stop.
bool StopRequested() {
  bool stop = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) stop = true;
    // The wheel is buttons 4 and 5: it stops the preview as any other button does.
    if (event.type == SDL_MOUSEWHEEL && WheelNotches(event.wheel) != 0) stop = true;
    if (event.type == SDL_QUIT) {
      console.consoleQuit = 1;
      stop = true;
    }
  }
  return stop;
}

void DrawPreviewFrame(Fractal& f) {
  // A deep view whose reference orbit is still being computed keeps the previous picture
  // (the flight goes on meanwhile, and the view is drawn once its orbit is there).
  if (DeepReferenceReady(f)) {
    f.RenderExploreView();
    f.exploreDirty = 0;
  } else {
    f.exploreSnapshot.Paste(0, 0);
  }
  DrawExploreOverlays(f);
  ModalStep();
}

}  // namespace

void PreviewMovie(Fractal& f) {
  const int rows = RowCount(f);
  // A row past the end aborts the preview; a negative one starts it at the first row.
  if (rows < 1 || f.currentWaypoint >= rows) return;
  if (f.currentWaypoint < 0) f.currentWaypoint = 0;
  const UiScreen screen("preview", "Video preview");
  bool stopped = false;
  PushLocation(f);
  f.SetStatusMessage("Video preview, press any key to abort...", 0);
  // Starting on the last row would leave no segment, so the preview starts one row earlier.
  if (f.currentWaypoint == rows - 1 && rows > 1) --f.currentWaypoint;

  const int maxFps = f.maxFps;
  for (int d = f.currentWaypoint; d < rows - 1 && !stopped; ++d) {
    f.currentWaypoint = d;
    WaypointSegment segment(f.waypointTable[d], f.waypointTable[d + 1], maxFps);
    f.randomSeed = segment.randomSeed();
    f.framesPerSecond = maxFps;
    // Frames are counted over one-second windows. Until the first window ends, framesPerSecond
    // stays maxFps, which gives a skip of 1.
    Uint32 deadline = ModalTicks() + 1000;
    int counted = 0;
    while (!segment.finished()) {
      if (StopRequested() || console.consoleQuit) {
        stopped = true;
        break;
      }
      const Uint32 now = ModalTicks();
      if (now > deadline) {
        f.framesPerSecond = counted;
        counted = 0;
        deadline = now + 1000;
      } else {
        ++counted;
      }
      // When drawing falls behind the rate, several steps go into one drawn frame so the
      // flight keeps its real duration.
      const int skip = f.framesPerSecond > 0 ? maxFps / f.framesPerSecond : 1;
      int performed = 0;
      do {
        segment.Step();
        ++performed;
      } while (!segment.finished() && performed < skip);
      ApplyWaypointValues(f, segment.current());
      char text[96];
      const double total = segment.seconds();
      // The position in seconds scales by steps done; e.g. 30 of 120 steps in a 4-second segment
      // shows @ 1.00 / 4.00.
      std::snprintf(text, sizeof text, "@ %.2f / %.2f",
                    total * segment.stepsDone() / segment.frames(), total);
      f.waypointStatusText = text;
      DrawPreviewFrame(f);
    }
  }

  f.renderPass = 0;
  if (stopped) {
    f.SetStatusMessage("Video preview stopped", 0);
  } else {
    // A preview that runs to the end leaves the last row as the current one.
    f.currentWaypoint = rows - 1;
    f.SetStatusMessage("End of Video reached. Press F5 to beam to first Waypoint", 0);
  }
  // Keys pressed to stop the preview must not act as commands afterwards.
  SDL_PumpEvents();
  // A close request among the pending events is kept before they are discarded, so the window
  // close still ends the program.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) console.consoleQuit = 1;
  qSDL_DiscardPendingEvents();
}
