// The terrain viewer: the height field as a lit, coloured landscape in a perspective OpenGL
// view, flown over with mouse and keys, with a text overlay of the current values.
//
// Contents
//   TerrainView, terrainView, theTerrain                 the state kept for the run
//   camera: TurnCamera, MoveCamera, FlyCamera, StrafeCamera, UpdateViewMatrix
//   input:  ApplyHeldKeys, ApplyMouseButtons, HandleViewerEvents   (terrain_input.cpp)
//   GL:     SetUp3DView, Leave3DView, BuildTerrainLists, DeleteTerrainLists,
//           RenderTerrainScene, DrawTerrainFrame                   (terrain_viewer.cpp)
//   loop:   RunTerrainViewer, OverlayLines, HelpLines
#pragma once

#include <SDL2/SDL_stdinc.h>

#include <string>
#include <vector>

#include "terrain/height_field.h"

constexpr int kGlSmooth = 0x1D01;  // GL_SMOOTH
constexpr int kGlFlat = 0x1D00;    // GL_FLAT
// Row pairs compiled into one display list.
constexpr int kRowPairsPerList = 1024;

struct TerrainView {
  float eye[3] = {1024.0f, 768.0f, 688.0f};
  float yaw = -0.84f;
  float pitch = 0.675f;
  float direction[3] = {0, 0, 0};
  float stepFactor = 1.0f;
  float scaleFactor = 1.0f;
  float ambientLevel = 0.25f;
  float diffuseLevel = 1.0f;
  float specularLevel = 1.0f;
  float lightPosition[4] = {0.0f, 200.0f, 1.0f, 1.0f};
  float shininess = 128.0f;
  int showHelp = 1;
  int fogOn = 0;
  int wireframe = 0;
  int coloursOn = 1;
  int smoothShading = kGlSmooth;
  int meshMode = 1;
  // One list per 1024 row pairs, as many as the rows need; empty when not built.
  std::vector<unsigned> lists;
  long long vertexCount = 0;
  int frameCount = 0;
  Uint32 lastFpsTime = 0;
  std::string fpsText;
  int leaveViewer = 0;
  // The model-view matrix of the last view set up (column-major), for strafing.
  float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool in3D = false;
};

extern TerrainView terrainView;
extern Terrain theTerrain;

// ---- camera ----

void TurnCamera(TerrainView& v, int dx, int dy);
void MoveCamera(TerrainView& v, float a);
void FlyCamera(TerrainView& v, float a);
void StrafeCamera(TerrainView& v, float a);
// The model-view matrix looking from eye along direction (scaled by `ahead`), up (0, 1, 0).
void UpdateViewMatrix(TerrainView& v, float ahead);

// ---- input (terrain_input.cpp) ----

// The held keys of one frame: `keys` is indexed by scancode (SDL_GetKeyboardState), mod the
// modifier state.
void ApplyHeldKeys(TerrainView& v, const Uint8* keys, int mod);
// The held mouse buttons (SDL_GetMouseState's mask).
void ApplyMouseButtons(TerrainView& v, Uint32 buttons);
// Takes events until the queue is empty or one key of the viewer's table has acted (further
// events stay for the next frame). A window close sets quitRequested. True when it took
// input: a key press, typed text, a mouse button or wheel, the pointer's motion (not its
// return to the centre after a turn), the window's close.
bool HandleViewerEvents(TerrainView& v, Terrain& t);

// ---- OpenGL (terrain_viewer.cpp); without a current context these only keep the state ----

void SetUp3DView(TerrainView& v, Terrain& t);
void Leave3DView(TerrainView& v);
void BuildTerrainLists(TerrainView& v, const Terrain& t);
void DeleteTerrainLists(TerrainView& v);
// Draws the terrain and the overlay into the back buffer; countFrame measures the frame rate.
void RenderTerrainScene(TerrainView& v, const Terrain& t, bool countFrame = true);
// RenderTerrainScene, then pace and swap.
void DrawTerrainFrame(TerrainView& v, const Terrain& t);

// ---- the loop ----

// The viewer of the terrain built last, until Escape, Return, a window close or a new
// terrain; frees the terrain and leaves the 3D state on the way out.
void RunTerrainViewer();
// Frees the terrain with its display lists; harmless twice.
void FreeTerrainAndLists();

// The overlay's status lines (top to bottom) and the key help below them.
std::vector<std::string> OverlayLines(const TerrainView& v);
const std::vector<std::string>& HelpLines();
