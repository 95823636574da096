/*
 * Runs the held-input actions of each frame and keeps the step sizes they share with the status
 * bar. HandleHeldKeys dispatches by mode. In Explore Mode, ChooseSteps first resets the move,
 * zoom, rotate, iteration and parameter steps from the modifiers; then each held key pair moves,
 * zooms, rotates, or changes the iterations and the bailout. In Render Mode the arrows turn the
 * palette. RaiseStatusField and LowerStatusField read the same global steps, so they follow the
 * modifiers of the latest Explore Mode frame.
 */
#include "app/mode_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "core/program_state.h"
#include "display/render_mode_picture.h"
#include "engine/auto_iterations.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "engine/navigation.h"

// These are also read by mode_events.cpp for the wheel's iteration step.
int iterationStep = 8;
double parameterStep = 0.01;

namespace {
// The count as a real number while Home or End is held (HeldIterationCount).
double heldIterations = 0.0;
// The default rotateStep; Ctrl makes it four times larger, Shift ten times smaller.
constexpr double kRotateStep = 0.025;

// Ctrl makes every step coarse, Shift (without Ctrl) fine.
void ChooseSteps(Fractal& f, SDL_Keymod mods) {
  // Defaults come first, so releasing a modifier brings every step back to normal on the next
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
  // The steps are always derived from the base values and never compounded, so they cannot creep
  // over frames: Ctrl gives 10x moves and 2x zoom.
  f.moveStepX = baseMoveStepX * moveScale;
  f.moveStepY = baseMoveStepY * moveScale;
  f.zoomStep = baseZoomStep * zoomScale;
}

void ExploreHeldKeys(Fractal& f, const InputState& in) {
  ChooseSteps(f, in.Modifiers());
  // One action per line and frame; where both keys of a line are held the first one wins.
  if (in.KeyHeld(SDLK_RIGHT)) Move(f, 1, 0);
  else if (in.KeyHeld(SDLK_LEFT)) Move(f, -1, 0);
  if (in.KeyHeld(SDLK_UP)) Move(f, 0, -1);
  else if (in.KeyHeld(SDLK_DOWN)) Move(f, 0, 1);
  // Page Up and Q zoom in alike; keypad 8/2 and 4/6 pass a zero as one of Zoom's two arguments.
  if (in.KeyHeld(SDLK_PAGEUP) || in.KeyHeld(SDLK_q)) Zoom(f, 1, 1);
  else if (in.KeyHeld(SDLK_PAGEDOWN) || in.KeyHeld(SDLK_w)) Zoom(f, -1, -1);
  if (in.KeyHeld(SDLK_KP_9)) Rotate(f, -1);
  else if (in.KeyHeld(SDLK_KP_7)) Rotate(f, 1);
  if (in.KeyHeld(SDLK_KP_8)) Zoom(f, 0, -1);
  else if (in.KeyHeld(SDLK_KP_2)) Zoom(f, 0, 1);
  if (in.KeyHeld(SDLK_KP_4)) Zoom(f, -1, 0);
  else if (in.KeyHeld(SDLK_KP_6)) Zoom(f, 1, 0);
  // Held, the iteration keys run at an eighth of the wheel's step, and by a factor a second
  // above kFastIterations; with Shift they rest. Either is the user's count: the automatic
  // count goes off.
  const int held = in.KeyHeld(SDLK_END) ? -1 : in.KeyHeld(SDLK_HOME) ? 1 : 0;
  if (held != 0) {
    // The held step is an eighth of iterationStep: 1 normally, 4 with Ctrl, and 0 with Shift
    // through integer division, which makes HeldIterationCount return n unchanged. speedFactor /
    // 60.0 is passed as the frame's seconds.
    const int n = HeldIterationCount(f.iterations, held, iterationStep / 8,
                                     f.speedFactor / 60.0, heldIterations);
    f.autoIterations = 0;
    // This is called only when the rounded count differs, for example not at 1 with End held.
    if (n != f.iterations) f.SetIterations(n);
  }
  if (in.KeyHeld(SDLK_INSERT)) f.SetBailout(BailoutUp(f.bailout, parameterStep));
  else if (in.KeyHeld(SDLK_DELETE)) f.SetBailout(BailoutDown(f.bailout, parameterStep));
}

// Same turning rule as the held mouse buttons in Render Mode: the arrows or keypad +/- set the
// direction, and the palette is stepped only while automatic cycling is off.
void RenderHeldKeys(Fractal& f, const InputState& in) {
  bool turn = false;
  if (in.KeyHeld(SDLK_RIGHT) || in.KeyHeld(SDLK_KP_PLUS)) {
    f.cycleDirection = VisibleCycleDirection(f, true);
    turn = true;
  } else if (in.KeyHeld(SDLK_LEFT) || in.KeyHeld(SDLK_KP_MINUS)) {
    f.cycleDirection = VisibleCycleDirection(f, false);
    turn = true;
  }
  if (turn && !f.colourCycling) CyclePalette(f, f.cycleDirection, f.cycleSpeed);
}

void SetModifier(Fractal& f, int k, double value) {
  // All four modifiers are copied so that SetModifiers can be called with one of them changed; k
  // must be 0..3, which the callers ensure through ModifierIndex.
  double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  m[k] = value;
  SetModifiers(f, m[0], m[1], m[2], m[3]);
}

double ModifierValue(const Fractal& f, int k) {
  const double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  return m[k];
}

// Returns -1 for any field that is not a modifier; both callers test for this before indexing.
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

int HeldIterationCount(int n, int direction, int step, double seconds, double& exact) {
  // A step of 0 (Shift) or no direction leaves the count as it is and does not touch exact.
  if (step <= 0 || direction == 0) return n;
  // At or below 1000 the count steps linearly and exact is resynced: n = 1000, step 1, direction 1
  // gives 1001, and the next frame takes the factor path.
  if (n <= kFastIterations) {
    exact = n;
    return std::max(1, n + direction * step);
  }
  // A count changed since the last frame by anything else starts from where it is now.
  if (std::fabs(exact - n) > 0.5) exact = n;
  // The base is 4 for Ctrl's step of 4, else 2, raised to the frame's seconds: with seconds =
  // 1/60, 2^(1/60) ≈ 1.0116 per frame, which doubles the count over one second.
  const double factor = std::pow(step >= 4 ? 4.0 : 2.0, std::max(0.0, seconds));
  // Going up is capped at kMostHeldIterations, or at n when n is already above it, so the count
  // never drops; going down stops at 1.
  exact = direction > 0 ? std::min(exact * factor, std::max<double>(n, kMostHeldIterations))
                        : std::max(exact / factor, 1.0);
  // Only the returned count is rounded; exact keeps the fraction, so small per-frame factors still
  // add up.
  return static_cast<int>(std::lround(exact));
}

void RaiseStatusField(Fractal& f, StatusField field) {
  const double d = parameterStep;
  if (field == StatusField::Iterations) {
    // Iterations on the status bar step by an eighth of iterationStep, like the held keys.
    SetIterationsByHand(f, f.iterations + iterationStep / 8);
  } else if (field == StatusField::Bailout) {
    // At 10 and above the bailout moves in steps 100 times larger: with parameterStep 0.01, 12
    // goes to 13.
    f.SetBailout(f.bailout + (f.bailout < 10 ? d : 100 * d));
  } else if (const int k = ModifierIndex(field); k >= 0) {
    SetModifier(f, k, ModifierValue(f, k) + d);
  }
}

void LowerStatusField(Fractal& f, StatusField field) {
  const double d = parameterStep;
  if (field == StatusField::Iterations) {
    if (f.iterations > 1) SetIterationsByHand(f, f.iterations - iterationStep / 8);
  } else if (field == StatusField::Bailout) {
    // Lowering mirrors that, and does nothing once the bailout is at most 0.01.
    if (f.bailout > 10) f.SetBailout(f.bailout - 100 * d);
    else if (f.bailout > 0.01) f.SetBailout(f.bailout - d);
  } else if (const int k = ModifierIndex(field); k >= 0) {
    SetModifier(f, k, ModifierValue(f, k) - d);
  }
}

int VisibleCycleDirection(const Fractal& f, bool towardsRight) {
  // Returns 1 when towardsRight matches an inverted palette: right on a normal palette gives 0,
  // right on an inverted one gives 1.
  return (towardsRight == (f.invertPalette != 0)) ? 1 : 0;
}

void HandleHeldKeys() {
  if (!theFractal) return;
  Fractal& f = *theFractal;
  if (f.mode == kExploreMode) ExploreHeldKeys(f, CurrentInput());
  else RenderHeldKeys(f, CurrentInput());
}
