// The frame loop's two halves: one frame's input and one frame's engine step and drawing.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/program_state.h"
#include "app/application.h"
#include "app/mode_events.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "display/render_mode_picture.h"
#include "app/flight.h"
#include "engine/auto_iterations.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "engine/location_history.h"
#include "app/mode_input.h"
#include "app/commands.h"
#include "console/console.h"
#include "tui/status_bars.h"

namespace {
int lastKeyPressed = 0;

// Frames-per-second bookkeeping of CountFrame.
Uint32 frameDeadline = 0;
int framesCounted = 0;
bool frameCountStarted = false;
Uint32 lastFrameEnd = 0;
Uint32 longestFrame = 0;  // of the second counted now

void CountFrame(Fractal& f) {
  const Uint32 now = SDL_GetTicks();
  if (!frameCountStarted) {
    frameCountStarted = true;
    frameDeadline = now + 1000;
    lastFrameEnd = now;
  }
  longestFrame = std::max(longestFrame, now - lastFrameEnd);
  lastFrameEnd = now;
  if (now > frameDeadline) {
    f.framesPerSecond = framesCounted;
    framesCounted = 0;
    frameDeadline = now + 1000;
    // Lets scripts and tests read the achieved frame rate without a screen reader.
    if (std::getenv("MIRABO_FRAME_LOG")) {
      std::printf("frames per second: %d\n", f.framesPerSecond);
      std::printf("longest frame: %u ms\n", static_cast<unsigned>(longestFrame));
      std::fflush(stdout);
    }
    longestFrame = 0;
  } else {
    ++framesCounted;
  }
}
}  // namespace

double SpeedFactorForFrame(unsigned milliseconds) {
  // The frame's length in 60 Hz frames; one very slow frame must not throw the view away,
  // and a frame within one clock tick counts as 1 ms, so a held zoom key always zooms.
  const double factor = std::max(1u, milliseconds) / (1000.0 / 60.0);
  return factor > 20 ? 20 : factor;
}

bool IsNavigationKey(int key) {
  switch (key) {
    case SDLK_UP: case SDLK_DOWN: case SDLK_LEFT: case SDLK_RIGHT:
    case SDLK_PAGEUP: case SDLK_PAGEDOWN: case SDLK_INSERT: case SDLK_DELETE:
    case SDLK_HOME: case SDLK_END:
    case SDLK_KP_2: case SDLK_KP_4: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8:
    case SDLK_KP_9:
    case SDLK_q: case SDLK_w: case SDLK_g: case SDLK_h: case SDLK_j: case SDLK_k:
    case SDLK_SPACE:
      return true;
    default:
      return key >= SDLK_0 && key <= SDLK_9;
  }
}

bool ActsOncePerPress(int key, bool renderMode) {
  switch (key) {
    case SDLK_ESCAPE: case SDLK_KP_0:
      return true;
    case SDLK_TAB: case SDLK_F2: case SDLK_KP_MULTIPLY:
      return !renderMode;
    case SDLK_c: case SDLK_KP_ENTER: case SDLK_HOME: case SDLK_END:
      return renderMode;
    default:
      return false;
  }
}

bool IsFrameInput(Uint32 eventType) {
  switch (eventType) {
    case SDL_QUIT:
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

int DispatchEvents() {
  int inputs = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (IsFrameInput(event.type)) ++inputs;
    switch (event.type) {
      case SDL_KEYDOWN:
        // For scripts that hold a key: from this line on the program has it held.
        if (!event.key.repeat && UiLogOn())
          UiLogLine(std::string("ui: key: ") + SDL_GetKeyName(event.key.keysym.sym));
        lastKeyPressed = event.key.keysym.sym;
        if (event.key.repeat && theFractal &&
            ActsOncePerPress(event.key.keysym.sym, theFractal->mode == kRenderMode))
          break;
        // The finder's keys, and Escape while it searches or flies (app/flight.h).
        if (theFractal && FlightKey(*theFractal, event.key.keysym.sym)) break;
        GlobalCommand(event.key.keysym.sym);
        ExploreCommand(event.key.keysym.sym);
        HandleRenderKey(event.key.keysym.sym);
        break;
      case SDL_KEYUP:
        if (theFractal && theFractal->mode == kExploreMode && IsNavigationKey(event.key.keysym.sym))
          PushLocation(*theFractal);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A held button acts through the mouse state each frame; the press itself is only
        // said, for scripts that hold it.
        if (UiLogOn())
          UiLogLine("ui: button: " + std::to_string(MouseButtonNumber(event.button.button)));
        break;
      case SDL_MOUSEBUTTONUP: {
        const int button = MouseButtonNumber(event.button.button);
        HandleMouseButtonUp(button);
        if (theFractal && theFractal->mode == kExploreMode &&
            (button == 1 || button == 3 || button == 6 || button == 7))
          PushLocation(*theFractal);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // The wheel is buttons 4 (up) and 5 (down), released as soon as turned: one
        // release for every notch of the event.
        const int notches = WheelNotches(event.wheel);
        const int button = notches > 0 ? 4 : 5;
        for (int i = 0; i < std::abs(notches); ++i) {
          HandleMouseButtonUp(button);
          if (theFractal && theFractal->mode == kExploreMode) PushLocation(*theFractal);
        }
        break;
      }
      case SDL_QUIT:
        quitRequested = 1;
        break;
      default:
        break;
    }
  }
  return inputs;
}

bool PollInput() {
  if (theFractal) FlightFrame(*theFractal);
  HandleHeldKeys();
  HandleMouseState();
  return DispatchEvents() > 0;
}

void UpdateAndDraw(Fractal& f) {
  if (f.mode == kExploreMode) {
    Uint32 start = SDL_GetTicks();
    bool timed = false;
    // A deep view whose reference orbit is still being computed keeps the previous frame
    // on screen; the frame after the orbit is there computes the view.
    const bool waiting = f.exploreDirty && !DeepReferenceReady(f);
    if (f.exploreDirty && !waiting) {
      start = SDL_GetTicks();
      f.RenderExploreView();
      f.exploreDirty = 0;
      // The automatic count follows the view just computed; a new count computes it again.
      FollowAutoIterations(f);
      timed = true;
    } else {
      f.exploreSnapshot.Paste(0, 0);
    }
    DrawExploreOverlays(f);
    DrawFlightMark(f);
    qConsole_Render(255);
    qSDL_PaceAndSwap();
    f.drawnMode = kExploreMode;
    CountFrame(f);
    // A frame that waits for the orbit is short, and the keys held during it go on moving the
    // view: they move it by the frame's whole length, not by the last computed frame's, which
    // may have been many times longer (a flight would race ahead while the orbit is made).
    if (timed || waiting) f.speedFactor = SpeedFactorForFrame(SDL_GetTicks() - start);
    return;
  }

  if (f.renderPass == -1) {
    BuildFractalTexture(f);
    f.renderPass = f.renderPasses;
  } else if (f.renderPass < f.renderPasses) {
    if (!f.RenderPass()) return;
    BuildFractalTexture(f);
    ++f.renderPass;
  }
  DrawRenderMode(f);
  qSDL_PaceAndSwap();
  if (f.colourCycling && !f.IsRendering()) CyclePalette(f, f.cycleDirection, f.cycleSpeed);
  f.drawnMode = kRenderMode;
}
