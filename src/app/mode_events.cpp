/*
 * Turns mouse and key input into actions on the current fractal, split by mode. Every frame,
 * HandleMouseState reads the held buttons from CurrentInput. In Explore Mode they zoom, rotate and
 * drift the view, or step the status-bar field under the pointer; in Render Mode they turn the
 * palette. HandleRenderKey and HandleMouseButtonUp act once per event: they switch modes, step
 * palettes or, on the status bar, open a field's entry box. Each entry point does nothing while
 * theFractal is null.
 */
#include "app/mode_events.h"

#include <SDL2/SDL.h>

#include "console/console.h"
#include "core/program_state.h"
#include "display/render_mode_picture.h"
#include "engine/auto_iterations.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "app/mode_input.h"
#include "engine/navigation.h"
#include "palette/palette_load.h"
#include "palette/palette_catalogue.h"
#include "palette_room/palette_room.h"
#include "tui/parameter_dialogs.h"
#include "tui/status_bars.h"
#include "tui/widgets.h"

namespace {
// The share of the half-screen that the view pans per frame with the pointer at the edge; it is
// scaled below by the ratio of the current zoom step to the base one.
constexpr double kDriftPerFrame = 0.025;

// The status bars take only the console's last row, and only while shown; with zero rows, no row
// counts as the bar.
bool OnStatusBarRow(const Fractal& f, int row) {
  return f.showStatusBars && console.rows > 0 && row == console.rows - 1;
}

void ExploreMouseState(Fractal& f, const InputState& in) {
  int column = 0, row = 0;
  in.MouseCell(column, row);
  const bool onBar = OnStatusBarRow(f, row);
  const StatusField field = onBar ? StatusBarFieldAt(f, column, row) : StatusField::None;
  const bool left = in.ButtonHeld(1), right = in.ButtonHeld(3);
  if (left) {
    // A held left button over a status field raises that field's value every frame instead of
    // zooming; the right button lowers it.
    if (field != StatusField::None) RaiseStatusField(f, field);
    else Zoom(f, 1, 1);
  } else if (right) {
    if (field != StatusField::None) LowerStatusField(f, field);
    else Zoom(f, -1, -1);
  }
  if (in.ButtonHeld(6)) Rotate(f, 1);
  else if (in.ButtonHeld(7)) Rotate(f, -1);

  // Drift towards the pointer, so a held button zooms into the point under it.
  const int halfColumns = console.columns / 2, halfRows = console.rows / 2;
  // Example: 80 columns, pointer at column 60, zoomStep twice baseZoomStep as Ctrl sets it, gives
  // h = 2 and a pan of 2 * 20 / 40 * 0.025 = 0.025 per frame. The checks for positive values keep
  // the divisions away from zero.
  if ((left || right) && !onBar && halfColumns > 0 && halfRows > 0 && baseZoomStep > 0) {
    const double h = f.zoomStep / baseZoomStep;
    Pan(f, h * (column - halfColumns) / halfColumns * kDriftPerFrame,
        h * (row - halfRows) / halfRows * kDriftPerFrame);
  }
}

void RenderMouseState(Fractal& f, const InputState& in) {
  // No cycling input is taken while a render pass is still running.
  if (f.IsRendering()) return;
  bool turn = false;
  if (in.ButtonHeld(1)) {
    f.cycleDirection = VisibleCycleDirection(f, true);
    turn = true;
  } else if (in.ButtonHeld(3)) {
    f.cycleDirection = VisibleCycleDirection(f, false);
    turn = true;
  }
  // With automatic cycling on, a held button only sets the direction; otherwise the palette is
  // cycled once per frame at cycleSpeed.
  if (turn && !f.colourCycling) CyclePalette(f, f.cycleDirection, f.cycleSpeed);
}

}  // namespace

void HandleMouseState() {
  if (!theFractal) return;
  Fractal& f = *theFractal;
  if (f.mode == kExploreMode) ExploreMouseState(f, CurrentInput());
  else RenderMouseState(f, CurrentInput());
}

void HandleRenderKey(int key) {
  if (!theFractal || theFractal->mode != kRenderMode) return;
  Fractal& f = *theFractal;
  // SDLK_1..SDLK_9 are consecutive, so key 5 gives a speed of 5; the 0 key is handled in the
  // switch and gives 32.
  if (key >= SDLK_1 && key <= SDLK_9) {
    f.cycleSpeed = key - SDLK_0;
    return;
  }
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    // SDL numbers the keypad digits 1..9 in a row, and keypad 0 after them.
    f.cycleSpeed = key - SDLK_KP_1 + 1;
    return;
  }
  switch (key) {
    case SDLK_ESCAPE: f.SetMode(kExploreMode); break;
    case SDLK_0: f.cycleSpeed = 32; break;
    case SDLK_c:
    case SDLK_KP_ENTER: f.colourCycling = !f.colourCycling; break;
    case SDLK_SPACE: RandomPalette(f); break;
    case SDLK_UP:
    case SDLK_KP_MULTIPLY: NextPalette(f); break;
    case SDLK_DOWN:
    case SDLK_KP_DIVIDE: PreviousPalette(f); break;
    case SDLK_DELETE: NextPaletteCategory(f); break;
    case SDLK_INSERT: PreviousPaletteCategory(f); break;
    case SDLK_BACKSPACE: PaletteBack(f); break;
    case SDLK_HOME: InvertPalette(f); break;
    case SDLK_END: EnterPaletteRoom(); break;
    default: break;
  }
}

void HandleMouseButtonUp(int button) {
  if (!theFractal) return;
  Fractal& f = *theFractal;
  // In Render Mode, releases act wherever the pointer is, and the function ends here; the
  // status-bar lookup below serves Explore Mode only.
  if (f.mode == kRenderMode) {
    switch (button) {
      case 2: f.SetMode(kExploreMode); break;
      case 4: PreviousPalette(f); break;
      case 5: NextPalette(f); break;
      case 6: EnterPaletteRoom(); break;
      case 7: NextPaletteCategory(f); break;
      default: break;
    }
    return;
  }
  int column = 0, row = 0;
  CurrentInput().MouseCell(column, row);
  const bool onBar = OnStatusBarRow(f, row);
  const StatusField field = onBar ? StatusBarFieldAt(f, column, row) : StatusField::None;
  switch (button) {
    case 1:
      // A left release does something only on the Seed field; left-button zooming happens in the
      // held-state path.
      if (field == StatusField::Seed) Randomize(f);
      break;
    case 2:
      // On the status bar the middle button types the value under it (nothing on a bar
      // between values), never the mode.
      if (onBar) {
        AskStatusField(f, field);
        if (console.consoleQuit) quitRequested = 1;  // the window was closed in the box
      } else {
        f.SetMode(kRenderMode);
        ShowRenderNotice();  // the switch shows at once, not after the first pass
      }
      break;
    // The wheel moves the count by the whole iterationStep set this frame: 8, 32 with Ctrl, 1 with
    // Shift.
    case 4: SetIterationsByHand(f, f.iterations + iterationStep); break;
    case 5: SetIterationsByHand(f, f.iterations - iterationStep); break;
    default: break;
  }
}
