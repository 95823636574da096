/*
 * Draws the height field as a lit, coloured mesh in a perspective OpenGL view, and keeps the
 * camera that flies over it. The camera functions change eye, yaw, pitch and direction in a
 * TerrainView. UpdateViewMatrix turns these into the column-major model-view matrix that both
 * rendering and strafing read. BuildTerrainLists compiles the mesh into display lists, and
 * SetUp3DView sets the projection and GL state and builds the lists if none exist.
 * RenderTerrainScene then draws each frame from those lists with the text overlay on top, and
 * Leave3DView returns to the console's 2D state. The functions that call GL directly return early
 * when no context is current, so the view state still updates without a window.
 */
#include "terrain/terrain_viewer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/settings.h"

// The one view state and terrain that the viewer works on; FreeTerrainAndLists releases the lists
// and the terrain together.
TerrainView terrainView;
Terrain theTerrain;

namespace {
// Every GL step below checks this, so without a current context the functions keep their state
// changes and skip the drawing.
bool HaveGl() { return SDL_GL_GetCurrentContext() != nullptr; }

// A zero vector is left as it is rather than divided by zero, so a camera whose direction is still
// all zero gives zeros instead of NaNs.
void Normalise3(float* v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f) {
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
  }
}

// The GL state of the 3D view that the H key re-applies.
void Apply3DState(const TerrainView& v) {
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glShadeModel(static_cast<GLenum>(v.smoothShading));
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // The 2D state leaves a texture bound and enabled; it must not tint the terrain.
  glDisable(GL_TEXTURE_2D);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

// One mesh vertex with its own colour and normal. Column c maps to x = -(width/2) + c*scaleFactor
// and row r to z = height/2 - r*scaleFactor, so later rows lie further along -z. For example,
// width 512, c 10 and scale 1 give x = -246. Heights are scaled by the same factor.
void Emit(const Terrain& t, const TerrainView& v, int c, int r) {
  const size_t i = static_cast<size_t>(r) * t.width + c;
  glColor3fv(&t.colours[i * 3]);
  glNormal3fv(&t.normals[i * 3]);
  glVertex3f(static_cast<float>(-(t.width / 2)) + static_cast<float>(c) * v.scaleFactor,
             t.heights[i] * v.scaleFactor,
             static_cast<float>(t.height / 2) - static_cast<float>(r) * v.scaleFactor);
}

// As Emit but without a normal, for the quads, which set one normal for all four corners before
// emitting them.
void EmitPosition(const Terrain& t, const TerrainView& v, int c, int r) {
  const size_t i = static_cast<size_t>(r) * t.width + c;
  glColor3fv(&t.colours[i * 3]);
  glVertex3f(static_cast<float>(-(t.width / 2)) + static_cast<float>(c) * v.scaleFactor,
             t.heights[i] * v.scaleFactor,
             static_cast<float>(t.height / 2) - static_cast<float>(r) * v.scaleFactor);
}
}  // namespace

// ---- camera ----

void UpdateViewMatrix(TerrainView& v, float ahead) {
  // As gluLookAt builds it: side s, up u, backwards -f, then the eye moved to the origin.
  float f[3] = {v.direction[0] * ahead, v.direction[1] * ahead, v.direction[2] * ahead};
  // After normalising, only the direction of f matters, so `ahead` acts only through its sign: 1
  // and 10 give the same matrix.
  Normalise3(f);
  // Side vector f x (0, 1, 0) = (-f[2], 0, f[0]). It has no vertical part, so strafing stays
  // level. It would be zero when looking straight up or down, which TurnCamera's pitch limit
  // prevents.
  float s[3] = {f[1] * 0.0f - f[2] * 1.0f, f[2] * 0.0f - f[0] * 0.0f, f[0] * 1.0f - f[1] * 0.0f};
  Normalise3(s);
  const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                      s[0] * f[1] - s[1] * f[0]};
  float* m = v.modelView;
  // The rows s, u and -f are stored column-major, so m[0], m[4] and m[8] hold s; StrafeCamera
  // reads the side vector from there.
  m[0] = s[0], m[4] = s[1], m[8] = s[2];
  m[1] = u[0], m[5] = u[1], m[9] = u[2];
  m[2] = -f[0], m[6] = -f[1], m[10] = -f[2];
  m[3] = m[7] = m[11] = 0.0f;
  // The translation is minus the rotated eye, which puts the eye at the origin of view space.
  m[12] = -(m[0] * v.eye[0] + m[4] * v.eye[1] + m[8] * v.eye[2]);
  m[13] = -(m[1] * v.eye[0] + m[5] * v.eye[1] + m[9] * v.eye[2]);
  m[14] = -(m[2] * v.eye[0] + m[6] * v.eye[1] + m[10] * v.eye[2]);
  m[15] = 1.0f;
}

// Turns by 0.005 radians per pixel of motion, so dx 100 adds 0.5 to yaw. The pitch limit of ±1.57,
// just under a right angle, keeps cos(pitch) above zero, so the view never points straight up or
// down.
void TurnCamera(TerrainView& v, int dx, int dy) {
  v.yaw += static_cast<float>(dx) * 0.005f;
  v.pitch += static_cast<float>(dy) * 0.005f;
  v.pitch = std::clamp(v.pitch, -1.57f, 1.57f);
  // This is a unit vector, since sin²y·cos²p + sin²p + cos²y·cos²p = 1. Yaw 0 with pitch 0 looks
  // along -z, and a positive pitch looks downward.
  v.direction[0] = std::sin(v.yaw) * std::cos(v.pitch);
  v.direction[1] = -std::sin(v.pitch);
  v.direction[2] = -std::cos(v.yaw) * std::cos(v.pitch);
}

void MoveCamera(TerrainView& v, float a) {
  for (int i = 0; i < 3; ++i) v.eye[i] += a * v.direction[i];
}

// Only the height changes, by the vertical part of the view direction, so with pitch 0 flying does
// nothing.
void FlyCamera(TerrainView& v, float a) { v.eye[1] += a * v.direction[1]; }

// Moves along the side vector of the matrix from the last UpdateViewMatrix call, so a turn counts
// here only once the view has been updated.
void StrafeCamera(TerrainView& v, float a) {
  v.eye[0] += a * v.modelView[0];
  v.eye[1] += a * v.modelView[4];
  v.eye[2] += a * v.modelView[8];
}

// ---- display lists ----

void DeleteTerrainLists(TerrainView& v) {
  // Without a context the ids are only forgotten. The vector is cleared either way, so
  // BuildTerrainLists starts from none and a second call deletes nothing.
  if (HaveGl())
    for (unsigned id : v.lists)
      if (id != 0) glDeleteLists(id, 1);
  v.lists.clear();
}

void BuildTerrainLists(TerrainView& v, const Terrain& t) {
  DeleteTerrainLists(v);
  v.vertexCount = 0;
  if (t.Empty() || !HaveGl()) return;
  const int C = t.width, R = t.height;
  bool open = false;
  // Each pass draws the band between row r and row r+1, so R rows give R-1 row pairs. A new list
  // starts every kRowPairsPerList pairs: 2049 rows give 2048 pairs in 2 lists, and a one-row
  // terrain gives no list at all.
  for (int r = 0; r + 1 < R; ++r) {
    if (r % kRowPairsPerList == 0) {
      // The previous list is closed before the next is requested, so the early return below never
      // leaves a list open.
      if (open) glEndList();
      const GLuint id = glGenLists(1);
      if (id == 0) return;  // no more lists to be had: draw what was compiled
      v.lists.push_back(id);
      glNewList(id, GL_COMPILE);
      open = true;
    }
    // Mode 1 draws triangle strips with a normal per vertex; any other value draws quads.
    if (v.meshMode == 1) {
      glBegin(GL_TRIANGLE_STRIP);
      for (int c = 0; c < C; ++c) {
        // Emitting row r+1 before row r in each column fixes the winding, which decides the side
        // that back-face culling from Apply3DState keeps.
        Emit(t, v, c, r + 1);
        Emit(t, v, c, r);
      }
      // Counts vertices for the frame-rate line: 2C per strip, so C 513 adds 1026.
      v.vertexCount += 2LL * C;
    } else {
      glBegin(GL_QUADS);
      for (int c = 0; c + 1 < C; ++c) {
        const float* n[4] = {&t.normals[(static_cast<size_t>(r + 1) * C + c) * 3],
                             &t.normals[(static_cast<size_t>(r + 1) * C + c + 1) * 3],
                             &t.normals[(static_cast<size_t>(r) * C + c) * 3],
                             &t.normals[(static_cast<size_t>(r) * C + c + 1) * 3]};
        // All four corners share one normal, the mean of their four stored normals, instead of
        // each carrying its own.
        glNormal3f((n[0][0] + n[1][0] + n[2][0] + n[3][0]) * 0.25f,
                   (n[0][1] + n[1][1] + n[2][1] + n[3][1]) * 0.25f,
                   (n[0][2] + n[1][2] + n[2][2] + n[3][2]) * 0.25f);
        EmitPosition(t, v, c + 1, r);
        EmitPosition(t, v, c + 1, r + 1);
        EmitPosition(t, v, c, r + 1);
        EmitPosition(t, v, c, r);
      }
      // 4 vertices per quad and C-1 quads per row pair.
      v.vertexCount += 4LL * (C - 1);
    }
    glEnd();
  }
  if (open) {
    // Compiled into the last list, so after the lists run the current colour is white again
    // instead of the last vertex's colour.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEndList();
  }
}

// ---- the 3D state ----

void SetUp3DView(TerrainView& v, Terrain& t) {
  // Runs before the context check, so strafing has a matrix even without GL.
  UpdateViewMatrix(v, 1.0f);
  v.in3D = true;
  if (!HaveGl()) return;
  // Guards against a zero height, which would divide by zero in the aspect ratio below.
  const int h = screenHeight > 0 ? screenHeight : 1;
  glViewport(0, 0, screenWidth, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<double>(screenWidth) / h, 0.1, 100000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(v.modelView);
  Apply3DState(v);
  // Lists survive leaving the 3D view, so they are built only on the first entry or after
  // DeleteTerrainLists has emptied them.
  if (v.lists.empty()) BuildTerrainLists(v, t);
}

void Leave3DView(TerrainView& v) {
  v.in3D = false;
  if (!HaveGl()) return;
  // Turns off what the 3D state and frame drawing enabled before InitOpenGLState sets up the 2D
  // state.
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glDisable(GL_FOG);
  glDisable(GL_COLOR_MATERIAL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  InitOpenGLState();
  // The 2D state's clear colour is the console's background, not the black of a fresh state.
  if (!settingsPath.empty()) qConsole_SetClearColor(SettingInt(Setting::BackgroundColor, settingsPath));
}

// ---- one frame ----

std::vector<std::string> OverlayLines(const TerrainView& v) {
  char buffer[96];
  std::vector<std::string> lines;
  lines.push_back(v.fpsText);
  std::snprintf(buffer, sizeof buffer, "Terrain Scale Factor: %.1f", v.scaleFactor);
  lines.push_back(buffer);
  std::snprintf(buffer, sizeof buffer, "Terrain Height: %.1f", terrainHeight);
  lines.push_back(buffer);
  std::snprintf(buffer, sizeof buffer, "Abmbient Light: %.2f", v.ambientLevel);
  lines.push_back(buffer);
  std::snprintf(buffer, sizeof buffer, "Diffuse Light: %.2f", v.diffuseLevel);
  lines.push_back(buffer);
  std::snprintf(buffer, sizeof buffer, "Shininess Strength: %.2f", v.specularLevel);
  lines.push_back(buffer);
  // Shown as 256 minus the stored value, so the default 128 shows as 128.
  std::snprintf(buffer, sizeof buffer, "Material Shininess: %.0f", 256.0f - v.shininess);
  lines.push_back(buffer);
  lines.push_back(v.meshMode == 1 ? "Polygon Mode: Triangles" : "Polygon Mode: Quads");
  return lines;
}

const std::vector<std::string>& HelpLines() {
  // Built once, on the first call, and shared by every later caller through the returned
  // reference.
  static const std::vector<std::string> lines = {
      "Mouse Motion - Change View",
      "Left/Right-Mouse Button - Forward/backward",
      "Left/Right Arrow - Strafe left/right",
      "Up/Down/Mouse Button 4/5 - Fly high/low",
      "W/A/S/D - Strafe left/right / Forward/backward",
      "1/2 - Change Ambient Light",
      "3/4 - Change Diffuse Light",
      "5/6 - Change Shininess Strength",
      "7/8 - Change Material Shininess",
      "Keypad 1-9 - Move Light",
      "Hold Ctrl/Shift - Faster/Slower Change",
      "M - Smooth Terrain",
      "I - Invert Terrain",
      "P - Change Polygon Mode",
      "Page up/down - Adjust Terrain Height",
      "Keypad +/- - Scale Terrain",
      "F - Toggle Fog",
      "G - Toggle Greyscale",
      "H - Toggle Smooth Shading",
      "R - Toggle Wireframe",
      "F10 - Select Another Terrain",
      "Print Screen - Create Screenshot",
      "ESC / RETURN - Quit Terrain Mode",
      "F1 - Toggle Help",
  };
  return lines;
}

namespace {
// The frame rate, measured whether or not the overlay shows it.
void CountFrame(TerrainView& v) {
  ++v.frameCount;
  const Uint32 now = SDL_GetTicks();
  // Unsigned subtraction stays correct when SDL_GetTicks wraps around. For example, 61 frames over
  // 1016 ms shows 60.04. lastFpsTime starts at 0, so the first text appears as soon as the program
  // has run for over a second.
  const Uint32 elapsed = now - v.lastFpsTime;
  if (elapsed > 1000) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "FPS / Vertices: %4.2f / %lld",
                  v.frameCount * 1000.0 / elapsed, v.vertexCount);
    v.fpsText = buffer;
    v.lastFpsTime = now;
    v.frameCount = 0;
  }
}

// Text in the 8 x 13 cell of the overlay, the line's baseline at y.
void OverlayText(const std::string& text, int y) {
  constexpr int kGlyphWidth = 8, kGlyphHeight = 13, kAscent = 10;
  // The top of the cell is the baseline minus the ascent, so y 15 draws from pixel row 5, 15
  // pixels in from the left, in white at alpha 128.
  qConsole_DrawText(text, 15, y - kAscent, kGlyphWidth, kGlyphHeight, 255, 255, 255, 128, 0);
}
}  // namespace

void RenderTerrainScene(TerrainView& v, const Terrain& t, bool countFrame) {
  if (!HaveGl()) {
    if (countFrame) CountFrame(v);
    return;
  }
  // 1. The view.
  glMatrixMode(GL_MODELVIEW);
  // Rebuilt every frame so that turns and moves since the last frame take effect.
  UpdateViewMatrix(v, 10.0f);
  glLoadMatrixf(v.modelView);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // 2. Light and material, fixed in the world.
  const float a = v.ambientLevel, d = v.diffuseLevel, s = v.specularLevel;
  const float ambient[4] = {a, a, a, 1.0f}, diffuse[4] = {d, d, d, 1.0f};
  const float specular[4] = {s, s, s, 1.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  // Set after the model-view matrix is loaded, because GL transforms the position by it: the light
  // stays fixed in the world. Set before the matrix, the light would move with the camera.
  glLightfv(GL_LIGHT0, GL_POSITION, v.lightPosition);
  glMaterialfv(GL_FRONT, GL_SPECULAR, white);
  // OpenGL refuses a shininess above 128 and would keep the last value it took.
  glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(v.shininess, 0.0f, 128.0f));
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);

  // 3. Colours.
  if (v.coloursOn) {
    // Vertex colours then drive the diffuse material. With this off, the diffuse material stays
    // the grey of the diffuse level set above.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_COLOR_MATERIAL);
  }

  // 4. Fog.
  if (v.fogOn) {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glEnable(GL_FOG);
    // This clear colour takes effect at the next frame's glClear, since this frame has already
    // been cleared.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glFogfv(GL_FOG_COLOR, grey);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Density matters only for the exponential fog modes; linear fog uses start and end. A terrain
    // 512 rows high at scale 1 fogs from about 341 to 640 units.
    glFogf(GL_FOG_DENSITY, 0.001f);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, static_cast<float>(t.height) * v.scaleFactor / 1.5f);
    glFogf(GL_FOG_END, static_cast<float>(t.height) * v.scaleFactor * 1.25f);
  } else {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_FOG);
  }

  // 5. The mesh.
  glColor3f(1.0f, 1.0f, 1.0f);
  // Wireframe applies only to the mesh. Fill mode is restored right after, so the overlay text is
  // drawn filled.
  glPolygonMode(GL_FRONT_AND_BACK, v.wireframe ? GL_LINE : GL_FILL);
  for (unsigned id : v.lists)
    if (id != 0) glCallList(id);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // 6. Overlay coordinates: (0, 0) the top-left pixel.
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  // Both matrices are pushed so that step 9 can restore the 3D projection and view unchanged.
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0, screenWidth, screenHeight, 0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  // 7. The frame rate.
  if (countFrame) CountFrame(v);

  // 8. The overlay, above the terrain whatever its depth, unfogged.
  if (v.showHelp) {
    // Remembered so that fog is turned back on only if it was on before.
    const GLboolean fog = glIsEnabled(GL_FOG);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // the flipped overlay coordinates turn the glyphs' faces round
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    const std::vector<std::string> lines = OverlayLines(v);
    // Status lines sit at y 15, 30 and so on; the eight of them end at 120, and the help lines
    // start at 150.
    for (size_t i = 0; i < lines.size(); ++i) OverlayText(lines[i], 15 + 15 * static_cast<int>(i));
    const std::vector<std::string>& help = HelpLines();
    for (size_t i = 0; i < help.size(); ++i) OverlayText(help[i], 150 + 15 * static_cast<int>(i));
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Keeps texturing off for the next frame's terrain, as Apply3DState does.
    glDisable(GL_TEXTURE_2D);
    if (fog) glEnable(GL_FOG);
  }

  // 9. Back to the 3D view.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // Step 6 turned lighting off for the overlay; the next frame's mesh needs it on again.
  glEnable(GL_LIGHTING);
}

void DrawTerrainFrame(TerrainView& v, const Terrain& t) {
  RenderTerrainScene(v, t, true);
  qSDL_PaceAndSwap();
}

void FreeTerrainAndLists() {
  // DeleteTerrainLists empties the id vector, so calling this a second time deletes no lists.
  DeleteTerrainLists(terrainView);
  FreeTerrain(theTerrain);
}
