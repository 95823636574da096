// The command tables: one row per key. Keys whose features are not built yet have no row.
#include "tui/commands.h"

#include <SDL2/SDL.h>

#include "app/app.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/mode_input.h"
#include "engine/navigation.h"
#include "tui/widgets.h"

namespace {
struct Command {
  int key;
  void (*run)(Fractal& f);
};

void ChangeModifier(Fractal& f, int k, double by) {
  double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  m[k] += by;
  SetModifiers(f, m[0], m[1], m[2], m[3]);
}

void ChangeOverlay(Fractal& f, double zoomBy, double strengthBy, int injectionBy) {
  SetOverlayParameters(f, f.overlayZoom + zoomBy, f.overlayStrength + strengthBy,
                       f.overlayInjection + injectionBy);
}

// Both modes.
const Command kGlobalCommands[] = {
    // Keypad Enter is not this key: in Render Mode it switches colour cycling.
    {SDLK_RETURN,
     [](Fractal& f) {
       if (f.mode == kExploreMode) {
         f.SetMode(kRenderMode);
         ShowRenderNotice();
       } else {
         f.SetMode(kExploreMode);
       }
     }},
    {SDLK_KP_0,
     [](Fractal& f) {
       if (f.mode == kExploreMode) {
         f.ToggleGradientInversion();
         f.SetStatusMessage("Text Mode Gradient reversed");
       }
     }},
};

// Explore Mode only. The steps are those chosen from Ctrl and Shift in this frame.
const Command kExploreCommands[] = {
    {SDLK_SPACE, [](Fractal& f) { Randomize(f); }},
    {SDLK_1, [](Fractal& f) { ChangeModifier(f, 0, -parameterStep); }},
    {SDLK_2, [](Fractal& f) { ChangeModifier(f, 0, parameterStep); }},
    {SDLK_3, [](Fractal& f) { ChangeModifier(f, 1, -parameterStep); }},
    {SDLK_4, [](Fractal& f) { ChangeModifier(f, 1, parameterStep); }},
    {SDLK_5, [](Fractal& f) { ChangeModifier(f, 2, -parameterStep); }},
    {SDLK_6, [](Fractal& f) { ChangeModifier(f, 2, parameterStep); }},
    {SDLK_7, [](Fractal& f) { ChangeModifier(f, 3, -parameterStep); }},
    {SDLK_8, [](Fractal& f) { ChangeModifier(f, 3, parameterStep); }},
    // The injection iteration stays within the iterations a point can run.
    {SDLK_9, [](Fractal& f) { if (f.overlayInjection >= 1) ChangeOverlay(f, 0, 0, -1); }},
    {SDLK_0,
     [](Fractal& f) { if (f.overlayInjection < f.iterations - 1) ChangeOverlay(f, 0, 0, 1); }},
    {SDLK_g, [](Fractal& f) { ChangeOverlay(f, -parameterStep, 0, 0); }},
    {SDLK_h, [](Fractal& f) { ChangeOverlay(f, parameterStep, 0, 0); }},
    {SDLK_j, [](Fractal& f) { ChangeOverlay(f, 0, -parameterStep, 0); }},
    {SDLK_k, [](Fractal& f) { ChangeOverlay(f, 0, parameterStep, 0); }},
    {SDLK_BACKSPACE, [](Fractal& f) { JumpBack(f); }},
};

template <size_t N>
void RunCommand(const Command (&table)[N], int key) {
  for (const Command& c : table) {
    if (c.key == key) {
      c.run(*theFractal);
      return;
    }
  }
}
}  // namespace

void GlobalCommand(int key) {
  if (!theFractal) return;
  RunCommand(kGlobalCommands, key);
}

void ExploreCommand(int key) {
  if (!theFractal || theFractal->mode != kExploreMode) return;
  RunCommand(kExploreCommands, key);
}
