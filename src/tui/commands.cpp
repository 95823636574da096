// The command tables. Keys whose features are not built yet do nothing.
#include "tui/commands.h"

#include <SDL2/SDL.h>

#include "app/app.h"
#include "engine/fractal.h"

void GlobalCommand(int key) {
  if (!theFractal) return;
  Fractal& f = *theFractal;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      f.SetMode(f.mode == kExploreMode ? kRenderMode : kExploreMode);
      break;
    case SDLK_KP_0:
      if (f.mode == kExploreMode) {
        f.ToggleGradientInversion();
        f.SetStatusMessage("Text Mode Gradient reversed");
      }
      break;
    default:
      break;
  }
}

void ExploreCommand(int key) {
  if (!theFractal || theFractal->mode != kExploreMode) return;
  (void)key;
}
