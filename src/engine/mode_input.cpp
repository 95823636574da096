/*
 * Turns the keyboard and mouse into actions on the global fractal, handled one way in Explore Mode
 * and another in every other mode. Each frame HandleHeldKeys and HandleMouseState read the
 * installed InputState. In Explore Mode they move, zoom, rotate and change parameters; otherwise
 * they turn the palette. HandleRenderKey and HandleMouseButtonUp answer single presses and
 * releases. The step globals are set by ChooseSteps during the Explore Mode held-key pass, and the
 * status-bar and wheel handlers read whatever values that pass last left.
 */
#include "engine/mode_input.h"

#include <SDL2/SDL.h>

#include "core/program_state.h"
#include "engine/colouring.h"
#include "engine/fractal.h"
#include "engine/input_state.h"
#include "engine/navigation.h"
#include "palette/palette_catalogue.h"
#include "palette/palette_room.h"
#include "tui/console.h"
#include "tui/parameter_dialogs.h"
#include "tui/status_bars.h"
#include "tui/widgets.h"

// Shared by the held-key, status-bar and wheel handlers; they keep the steps of the most recent
// ChooseSteps call, so they follow the modifiers of the last Explore Mode frame.
int iterationStep = 8;
double parameterStep = 0.01;

namespace {
constexpr double kRotateStep = 0.025;
constexpr double kDriftPerFrame = 0.025;

// The status bar is the console's bottom row, and only while it is shown; the rows > 0 test keeps
// an empty console from matching row -1.
bool OnStatusBarRow(const Fractal& f, int row) {
  return f.showStatusBars && console.rows > 0 && row == console.rows - 1;
}

// Ctrl makes every step coarse, Shift (without Ctrl) fine.
void ChooseSteps(Fractal& f, SDL_Keymod mods) {
  // Every step is reset first, so releasing a modifier brings the normal sizes back on the next
  // frame.
  double moveScale = 1, zoomScale = 1;
  f.rotateStep = kRotateStep;
  iterationStep = 8;
  parameterStep = 0.01;
  if (mods & KMOD_CTRL) {
    moveScale = 10;
    zoomScale = 2;
    f.rotateStep = 0.1;
    iterationStep = 32;
    parameterStep = 0.1;
  } else if (mods & KMOD_SHIFT) {
    moveScale = 0.1;
    zoomScale = 0.5;
    f.rotateStep = 0.0025;
    iterationStep = 1;
    parameterStep = 0.001;
  }
  // The move steps are scaled tenfold with Ctrl and tenfold smaller with Shift; the zoom step is
  // doubled or halved.
  f.moveStepX = baseMoveStepX * moveScale;
  f.moveStepY = baseMoveStepY * moveScale;
  f.zoomStep = baseZoomStep * zoomScale;
}

void ExploreHeldKeys(Fractal& f, const InputState& in) {
  ChooseSteps(f, in.Modifiers());
  // One action per line and frame; where both keys of a line are held the first one wins.
  if (in.KeyHeld(SDLK_RIGHT)) Move(f, 1, 0);
  else if (in.KeyHeld(SDLK_LEFT)) Move(f, -1, 0);
  // Each axis and control is tested separately, so diagonal moves and zooming while moving happen
  // in the same frame.
  if (in.KeyHeld(SDLK_UP)) Move(f, 0, -1);
  else if (in.KeyHeld(SDLK_DOWN)) Move(f, 0, 1);
  if (in.KeyHeld(SDLK_PAGEUP) || in.KeyHeld(SDLK_q)) Zoom(f, 1, 1);
  else if (in.KeyHeld(SDLK_PAGEDOWN) || in.KeyHeld(SDLK_w)) Zoom(f, -1, -1);
  if (in.KeyHeld(SDLK_KP_9)) Rotate(f, -1);
  else if (in.KeyHeld(SDLK_KP_7)) Rotate(f, 1);
  if (in.KeyHeld(SDLK_KP_8)) Zoom(f, 0, -1);
  else if (in.KeyHeld(SDLK_KP_2)) Zoom(f, 0, 1);
  if (in.KeyHeld(SDLK_KP_4)) Zoom(f, -1, 0);
  else if (in.KeyHeld(SDLK_KP_6)) Zoom(f, 1, 0);
  // Held, the iteration keys run at an eighth of the wheel's step; with Shift they rest.
  if (in.KeyHeld(SDLK_END)) {
    // With the default step 8 a held key changes iterations by 1 per frame, with Ctrl by 4 (32 /
    // 8), and with Shift by 1 / 8, which is 0 in integer division.
    if (f.iterations > 1) f.SetIterations(f.iterations - iterationStep / 8);
  } else if (in.KeyHeld(SDLK_HOME)) {
    f.SetIterations(f.iterations + iterationStep / 8);
  }
  if (in.KeyHeld(SDLK_INSERT)) f.SetBailout(BailoutUp(f.bailout, parameterStep));
  else if (in.KeyHeld(SDLK_DELETE)) f.SetBailout(BailoutDown(f.bailout, parameterStep));
}

// Turning "right" must look the same whichever way round the palette is shown.
int VisibleDirection(const Fractal& f, bool towardsRight) {
  // With a normal palette, "right" is direction 0; with invertPalette set, it becomes 1.
  return (towardsRight == (f.invertPalette != 0)) ? 1 : 0;
}

void RenderHeldKeys(Fractal& f, const InputState& in) {
  bool turn = false;
  if (in.KeyHeld(SDLK_RIGHT) || in.KeyHeld(SDLK_KP_PLUS)) {
    f.cycleDirection = VisibleDirection(f, true);
    turn = true;
  } else if (in.KeyHeld(SDLK_LEFT) || in.KeyHeld(SDLK_KP_MINUS)) {
    f.cycleDirection = VisibleDirection(f, false);
    turn = true;
  }
  // The keys store the direction in any case, but step the palette by hand only while automatic
  // cycling is off.
  if (turn && !f.colourCycling) CyclePalette(f, f.cycleDirection, f.cycleSpeed);
}

void ExploreMouseState(Fractal& f, const InputState& in) {
  int column = 0, row = 0;
  in.MouseCell(column, row);
  const bool onBar = OnStatusBarRow(f, row);
  const StatusField field = onBar ? StatusBarFieldAt(f, column, row) : StatusField::None;
  const bool left = in.ButtonHeld(1), right = in.ButtonHeld(3);
  if (left) {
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
  // Example: with 80 columns and the pointer in column 60, (60 - 40) / 40 * 0.025 = 0.0125. Pan
  // then scales this by speedFactor as a fraction of the view. Here h is 1 normally, 2 with Ctrl
  // and 0.5 with Shift.
  if ((left || right) && !onBar && halfColumns > 0 && halfRows > 0 && baseZoomStep > 0) {
    const double h = f.zoomStep / baseZoomStep;
    Pan(f, h * (column - halfColumns) / halfColumns * kDriftPerFrame,
        h * (row - halfRows) / halfRows * kDriftPerFrame);
  }
}

void RenderMouseState(Fractal& f, const InputState& in) {
  // While the fractal is rendering, held buttons do nothing.
  if (f.IsRendering()) return;
  bool turn = false;
  if (in.ButtonHeld(1)) {
    f.cycleDirection = VisibleDirection(f, true);
    turn = true;
  } else if (in.ButtonHeld(3)) {
    f.cycleDirection = VisibleDirection(f, false);
    turn = true;
  }
  if (turn && !f.colourCycling) CyclePalette(f, f.cycleDirection, f.cycleSpeed);
}

// k must be 0..3. Callers take it from ModifierIndex and only call when it is not negative.
void SetModifier(Fractal& f, int k, double value) {
  double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  m[k] = value;
  SetModifiers(f, m[0], m[1], m[2], m[3]);
}

double ModifierValue(const Fractal& f, int k) {
  const double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  return m[k];
}

int ModifierIndex(StatusField field) {
  switch (field) {
    case StatusField::Modifier1: return 0;
    case StatusField::Modifier2: return 1;
    case StatusField::Modifier3: return 2;
    case StatusField::Modifier4: return 3;
    default: return -1;
  }
}
}  // namespace

void RaiseStatusField(Fractal& f, StatusField field) {
  const double d = parameterStep;
  if (field == StatusField::Iterations) {
    f.SetIterations(f.iterations + iterationStep / 8);
  } else if (field == StatusField::Bailout) {
    // From 10 upwards the bailout step is 100 times larger; for example, with d = 0.01 a bailout
    // of 12 becomes 13.
    f.SetBailout(f.bailout + (f.bailout < 10 ? d : 100 * d));
  } else if (const int k = ModifierIndex(field); k >= 0) {
    SetModifier(f, k, ModifierValue(f, k) + d);
  }
}

void LowerStatusField(Fractal& f, StatusField field) {
  const double d = parameterStep;
  if (field == StatusField::Iterations) {
    if (f.iterations > 1) f.SetIterations(f.iterations - iterationStep / 8);
  } else if (field == StatusField::Bailout) {
    // At 0.01 or below the bailout is left as it is.
    if (f.bailout > 10) f.SetBailout(f.bailout - 100 * d);
    else if (f.bailout > 0.01) f.SetBailout(f.bailout - d);
  } else if (const int k = ModifierIndex(field); k >= 0) {
    SetModifier(f, k, ModifierValue(f, k) - d);
  }
}

// Does nothing until a fractal exists. Every mode other than Explore takes the render handlers.
void HandleHeldKeys() {
  if (!theFractal) return;
  Fractal& f = *theFractal;
  if (f.mode == kExploreMode) ExploreHeldKeys(f, CurrentInput());
  else RenderHeldKeys(f, CurrentInput());
}

void HandleMouseState() {
  if (!theFractal) return;
  Fractal& f = *theFractal;
  if (f.mode == kExploreMode) ExploreMouseState(f, CurrentInput());
  else RenderMouseState(f, CurrentInput());
}

void HandleRenderKey(int key) {
  // Only Render Mode answers these keys; in other modes the key is ignored here.
  if (!theFractal || theFractal->mode != kRenderMode) return;
  Fractal& f = *theFractal;
  if (key >= SDLK_1 && key <= SDLK_9) {
    // SDLK_1..SDLK_9 are consecutive character codes, so SDLK_3 gives speed 3.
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

// In Render Mode the buttons act on the palette or leave the mode. Otherwise the mouse cell
// decides whether a button acts on a status-bar field or on the picture.
void HandleMouseButtonUp(int button) {
  if (!theFractal) return;
  Fractal& f = *theFractal;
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
    // The wheel changes iterations by the full step, eight times what a held key adds in one
    // frame.
    case 4: f.SetIterations(f.iterations + iterationStep); break;
    case 5: f.SetIterations(f.iterations - iterationStep); break;
    default: break;
  }
}
