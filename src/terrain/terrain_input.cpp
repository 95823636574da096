// The viewer's input: held keys and buttons every frame, the event table, and the loop.
#include <SDL2/SDL.h>

#include "console/console.h"
#include "core/program_state.h"
#include "core/ui_log.h"
#include "engine/fractal.h"
#include "tui/screenshot.h"
#include "terrain/terrain_command.h"
#include "terrain/terrain_viewer.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"

namespace {
// Held keys go by their place on the keyboard (scancodes), as W A S D should.
bool Held(const Uint8* keys, SDL_Scancode s) { return keys && keys[s]; }

// A level moved down by the first key (while above 0) or up by the second (while below 1).
void StepLevel(float& level, bool down, bool up, float step) {
  if (down && level > 0.0f)
    level -= step;
  else if (up && level < 1.0f)
    level += step;
}

void RedrawForScreenshot() { RenderTerrainScene(terrainView, theTerrain, false); }

void Screenshot(TerrainView& v, Terrain& t) {
  const bool saved = TakeScreenshot(true, RedrawForScreenshot);
  Leave3DView(v);
  if (theFractal && theFractal->mode == kExploreMode)
    theFractal->RenderExploreView();
  else
    qConsole_Clear(0, 15, 0, 0);
  if (saved)
    TuiMessageBox("Screenshot created", "", 1, 15, 2, 0, 0);
  else
    TuiMessageBox("Error while saving screenshot", "", 1, 15, 4, 0, 0);
  if (console.consoleQuit) quitRequested = 1;
  SetUp3DView(v, t);
}

// The keys that step a value (scale, height) go on while held; every other key of the table
// switches something or does one thing, once per press.
bool StepKey(SDL_Keycode key) {
  return key == SDLK_KP_PLUS || key == SDLK_KP_MINUS || key == SDLK_PAGEUP ||
         key == SDLK_PAGEDOWN;
}

// The keys of the table; false for any other key, and for the system's repeats of a key held
// that acts once per press. A press whose release comes late (a long press, or a busy
// machine) must switch once: a repeat would switch the drawing back.
bool ViewerKey(TerrainView& v, Terrain& t, SDL_Keycode key, bool repeat) {
  if (repeat && !StepKey(key)) return false;
  const int threads = TerrainThreads();
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_RETURN:
      v.leaveViewer = 1;
      break;
    case SDLK_F1:
      v.showHelp = !v.showHelp;
      break;
    case SDLK_F10:
      // A new terrain has had its own viewer; a failed one has freed ours: either way we end.
      if (CreateTerrain() || t.Empty()) v.leaveViewer = 1;
      break;
    case SDLK_PRINTSCREEN:
      Screenshot(v, t);
      break;
    case SDLK_m:
      SmoothTerrain(t, threads, PollNormalsAbort);
      DeleteTerrainLists(v);
      SetUp3DView(v, t);
      break;
    case SDLK_i:
      InvertTerrain(t, threads, PollNormalsAbort);
      DeleteTerrainLists(v);
      SetUp3DView(v, t);
      break;
    case SDLK_p:
      v.meshMode = v.meshMode == 1 ? 2 : 1;
      DeleteTerrainLists(v);
      BuildTerrainLists(v, t);
      break;
    case SDLK_r:
      v.wireframe = !v.wireframe;
      break;
    case SDLK_g:
      v.coloursOn = !v.coloursOn;
      break;
    case SDLK_h:
      v.smoothShading = v.smoothShading == kGlFlat ? kGlSmooth : kGlFlat;
      SetUp3DView(v, t);
      break;
    case SDLK_f:
      v.fogOn = !v.fogOn;
      break;
    case SDLK_KP_PLUS:
    case SDLK_KP_MINUS:
      if (key == SDLK_KP_PLUS)
        v.scaleFactor *= 1.5f;
      else
        v.scaleFactor /= 1.5f;
      DeleteTerrainLists(v);
      SetUp3DView(v, t);
      break;
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
      ChangeTerrainHeight(t, key == SDLK_PAGEUP, threads, PollNormalsAbort);
      DeleteTerrainLists(v);
      SetUp3DView(v, t);
      break;
    default:
      return false;
  }
  return true;
}
}  // namespace

void ApplyHeldKeys(TerrainView& v, const Uint8* keys, int mod) {
  const float k = (mod & KMOD_CTRL) ? 3.0f : (mod & KMOD_SHIFT) ? 0.3f : 1.0f;
  v.stepFactor = k;
  const float f = v.scaleFactor;
  if (Held(keys, SDL_SCANCODE_W))
    MoveCamera(v, 6 * k * f);
  else if (Held(keys, SDL_SCANCODE_S))
    MoveCamera(v, -6 * k * f);
  if (Held(keys, SDL_SCANCODE_RIGHT) || Held(keys, SDL_SCANCODE_D))
    StrafeCamera(v, 4 * k * f);
  else if (Held(keys, SDL_SCANCODE_LEFT) || Held(keys, SDL_SCANCODE_A))
    StrafeCamera(v, -4 * k * f);
  if (Held(keys, SDL_SCANCODE_UP))
    FlyCamera(v, -8 * k * f);
  else if (Held(keys, SDL_SCANCODE_DOWN))
    FlyCamera(v, 8 * k * f);
  if (Held(keys, SDL_SCANCODE_Q))
    TurnCamera(v, static_cast<int>(-2 * k), 0);
  else if (Held(keys, SDL_SCANCODE_E))
    TurnCamera(v, static_cast<int>(2 * k), 0);
  StepLevel(v.ambientLevel, Held(keys, SDL_SCANCODE_1), Held(keys, SDL_SCANCODE_2), 0.01f * k);
  StepLevel(v.diffuseLevel, Held(keys, SDL_SCANCODE_3), Held(keys, SDL_SCANCODE_4), 0.01f * k);
  StepLevel(v.specularLevel, Held(keys, SDL_SCANCODE_5), Held(keys, SDL_SCANCODE_6), 0.01f * k);
  if (Held(keys, SDL_SCANCODE_7) && v.shininess <= 253.0f)
    v.shininess += k;
  else if (Held(keys, SDL_SCANCODE_8) && v.shininess > 0.0f)
    v.shininess -= k;
  float* light = v.lightPosition;
  if (Held(keys, SDL_SCANCODE_KP_6))
    light[0] += 10 * k * f;
  else if (Held(keys, SDL_SCANCODE_KP_4))
    light[0] -= 10 * k * f;
  if (Held(keys, SDL_SCANCODE_KP_9))
    light[1] += 10 * k * f;
  else if (Held(keys, SDL_SCANCODE_KP_3))
    light[1] -= 10 * k * f;
  if (Held(keys, SDL_SCANCODE_KP_2))
    light[2] += 10 * k * f;
  else if (Held(keys, SDL_SCANCODE_KP_8))
    light[2] -= 10 * k * f;
  if (Held(keys, SDL_SCANCODE_KP_7))
    light[3] += 0.01f * k * f;
  else if (Held(keys, SDL_SCANCODE_KP_1))
    light[3] -= 0.01f * k * f;
}

void ApplyMouseButtons(TerrainView& v, Uint32 buttons) {
  const float k = v.stepFactor, f = v.scaleFactor;
  if (buttons & SDL_BUTTON_LMASK)
    MoveCamera(v, 6 * k * f);
  else if (buttons & SDL_BUTTON_RMASK)
    MoveCamera(v, -6 * k * f);
  if (buttons & SDL_BUTTON_X1MASK)
    FlyCamera(v, 8 * k * f);
  else if (buttons & SDL_BUTTON_X2MASK)
    FlyCamera(v, -8 * k * f);
}

bool HandleViewerEvents(TerrainView& v, Terrain& t) {
  const int cx = screenWidth / 2, cy = screenHeight / 2;
  bool tookInput = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quitRequested = 1;
        tookInput = true;
        break;
      case SDL_MOUSEMOTION: {
        // The pointer arriving at the centre is our own warp coming back (SDL 2 may report
        // it late, after motion events were switched on again): it must not undo the turn.
        if (e.motion.x == cx && e.motion.y == cy) break;
        tookInput = true;
        TurnCamera(v, e.motion.xrel, e.motion.yrel);
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        if (SDL_Window* w = SDL_GetMouseFocus()) SDL_WarpMouseInWindow(w, cx, cy);
        SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
        break;
      }
      case SDL_KEYDOWN:
        if (ViewerKey(v, t, e.key.keysym.sym, e.key.repeat != 0)) return true;
        tookInput = true;
        break;
      case SDL_TEXTINPUT:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
        tookInput = true;
        break;
      default:
        break;
    }
  }
  return tookInput;
}

bool PollNormalsAbort() {
  bool abort = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT)
      quitRequested = 1;  // kept: the viewer ends, and the program with it
    else if (e.type == SDL_KEYDOWN &&
             (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_ESCAPE))
      abort = true;
  }
  return abort;
}

namespace {
// For the UI log: the view still changes while input is queued (the pointer's return to the
// centre after a turn is not input) or a key or button is held.
bool ViewerBusy() {
  if (!UiLogOn()) return false;
  if (ModalInputPending()) return true;
  SDL_Event motion[32];
  const int n = SDL_PeepEvents(motion, 32, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION);
  for (int i = 0; i < n; ++i)
    if (motion[i].motion.x != screenWidth / 2 || motion[i].motion.y != screenHeight / 2)
      return true;
  if (SDL_GetMouseState(nullptr, nullptr) != 0) return true;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  for (int i = 0; i < count; ++i)
    if (keys[i]) return true;
  return false;
}
}  // namespace

void RunTerrainViewer() {
  TerrainView& v = terrainView;
  TurnCamera(v, 0, 0);  // the direction from the kept angles, before the view is set up
  SetUp3DView(v, theTerrain);
  v.leaveViewer = 0;
  const UiScreen screen("terrain", "3D Terrain");
  int quietFrames = 0;
  while (!quitRequested && !theTerrain.Empty()) {
    ApplyHeldKeys(v, SDL_GetKeyboardState(nullptr), SDL_GetModState());
    ApplyMouseButtons(v, SDL_GetMouseState(nullptr, nullptr));
    // Input this frame took counts whenever it came: a key that reached the queue after
    // the last frame's look at it is handled here all the same, and needs its wait.
    const bool tookInput = HandleViewerEvents(v, theTerrain);
    if (v.leaveViewer || quitRequested || theTerrain.Empty()) break;
    DrawTerrainFrame(v, theTerrain);
    // A change shows whole one frame later (the sky takes the fog's colour at the next
    // clear), so the wait is logged after the second quiet frame.
    if (tookInput || ViewerBusy()) {
      UiLogInputTaken();
      quietFrames = 0;
    } else if (++quietFrames >= 2) {
      UiLogWaiting();
    }
  }
  FreeTerrainAndLists();
  Leave3DView(v);
}
