// The viewer's camera, held keys, event table and overlay texts without a window: SDL's event
// queue only, the OpenGL steps skipped for want of a context.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/program_state.h"
#include "terrain/terrain_command.h"
#include "terrain/terrain_viewer.h"
#include "widget_harness.h"

namespace {

std::vector<Uint8> Keys(std::initializer_list<SDL_Scancode> held) {
  std::vector<Uint8> k(SDL_NUM_SCANCODES, 0);
  for (SDL_Scancode s : held) k[s] = 1;
  return k;
}

TerrainView FreshView() {
  TerrainView v;
  TurnCamera(v, 0, 0);
  UpdateViewMatrix(v, 1.0f);
  return v;
}

// Reads what is left of earlier frames (key releases): a frame's event reading ends at the
// end of what was queued when it began, so keys pushed later wait for a frame of their own.
void Drain(TerrainView& v, Terrain& t) {
  for (int i = 0; i < 10 && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0; ++i)
    HandleViewerEvents(v, t);
}

void PushMotion(int x, int y, int xrel, int yrel) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = xrel;
  e.motion.yrel = yrel;
  SDL_PushEvent(&e);
}

class ViewerLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    savedW = screenWidth;
    savedH = screenHeight;
    screenWidth = 640;
    screenHeight = 480;
    terrainHeight = kInitialTerrainHeight;
    quitRequested = 0;
  }
  void TearDown() override {
    screenWidth = savedW;
    screenHeight = savedH;
    terrainHeight = kInitialTerrainHeight;
    quitRequested = 0;
  }
  WidgetHarness h;
  int savedW = 0, savedH = 0;
};

}  // namespace

TEST_F(ViewerLogic, PitchStopsAt157) {
  TerrainView v = FreshView();
  TurnCamera(v, 0, 100000);
  EXPECT_FLOAT_EQ(v.pitch, 1.57f);
  TurnCamera(v, 0, 50);
  EXPECT_FLOAT_EQ(v.pitch, 1.57f);
  EXPECT_NEAR(v.direction[1], -std::sin(1.57f), 1e-6);
  TurnCamera(v, 0, -100000);
  EXPECT_FLOAT_EQ(v.pitch, -1.57f);
}

TEST_F(ViewerLogic, QAndETurnByTheStepOfTheModifiers) {
  const struct {
    SDL_Scancode key;
    int mod;
    float turn;
  } cases[] = {
      {SDL_SCANCODE_Q, KMOD_NONE, -0.01f}, {SDL_SCANCODE_Q, KMOD_LSHIFT, 0.0f},
      {SDL_SCANCODE_Q, KMOD_RCTRL, -0.03f}, {SDL_SCANCODE_E, KMOD_NONE, 0.01f},
      {SDL_SCANCODE_E, KMOD_RSHIFT, 0.0f},  {SDL_SCANCODE_E, KMOD_LCTRL, 0.03f},
  };
  for (const auto& c : cases) {
    TerrainView v = FreshView();
    const float yaw = v.yaw;
    ApplyHeldKeys(v, Keys({c.key}).data(), c.mod);
    EXPECT_NEAR(v.yaw - yaw, c.turn, 1e-6) << c.key << " mod " << c.mod;
  }
  // Both held: Q wins.
  TerrainView v = FreshView();
  ApplyHeldKeys(v, Keys({SDL_SCANCODE_Q, SDL_SCANCODE_E}).data(), KMOD_NONE);
  EXPECT_NEAR(v.yaw, -0.85f, 1e-6);
}

TEST_F(ViewerLogic, MovingFlyingAndStrafing) {
  TerrainView v = FreshView();
  v.scaleFactor = 2.0f;
  const float start[3] = {v.eye[0], v.eye[1], v.eye[2]};
  ApplyHeldKeys(v, Keys({SDL_SCANCODE_W}).data(), KMOD_NONE);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v.eye[i], start[i] + 12 * v.direction[i], 1e-3);

  // Level view: the fly keys and the extra buttons do nothing; looking down they do.
  TerrainView level = FreshView();
  level.pitch = 0;
  TurnCamera(level, 0, 0);
  const float y = level.eye[1];
  ApplyHeldKeys(level, Keys({SDL_SCANCODE_UP}).data(), KMOD_NONE);
  ApplyHeldKeys(level, Keys({SDL_SCANCODE_DOWN}).data(), KMOD_NONE);
  ApplyMouseButtons(level, SDL_BUTTON_X1MASK);
  ApplyMouseButtons(level, SDL_BUTTON_X2MASK);
  EXPECT_EQ(level.eye[1], y);
  TerrainView down = FreshView();
  ApplyHeldKeys(down, Keys({SDL_SCANCODE_UP}).data(), KMOD_NONE);
  EXPECT_GT(down.eye[1], 768.0f) << "Up with the view pointing down flies higher";

  // Strafing follows the view's right axis: level, looking along -z, right is +x.
  TerrainView north = FreshView();
  north.yaw = 0;
  north.pitch = 0;
  TurnCamera(north, 0, 0);
  UpdateViewMatrix(north, 10.0f);
  ApplyHeldKeys(north, Keys({SDL_SCANCODE_D}).data(), KMOD_NONE);
  EXPECT_NEAR(north.eye[0], 1024.0f + 4.0f, 1e-3);
  EXPECT_NEAR(north.eye[2], 688.0f, 1e-3);
  ApplyHeldKeys(north, Keys({SDL_SCANCODE_LEFT}).data(), KMOD_LCTRL);
  EXPECT_NEAR(north.eye[0], 1024.0f + 4.0f - 12.0f, 1e-3);
}

TEST_F(ViewerLogic, LevelsStopAtTheirBoundsAndTheOtherKeyStillActs) {
  TerrainView v = FreshView();
  v.ambientLevel = 0.0f;
  ApplyHeldKeys(v, Keys({SDL_SCANCODE_1, SDL_SCANCODE_2}).data(), KMOD_NONE);
  EXPECT_NEAR(v.ambientLevel, 0.01f, 1e-6) << "1 is stopped at 0, so 2 raises it";
  v.diffuseLevel = 1.0f;
  ApplyHeldKeys(v, Keys({SDL_SCANCODE_4}).data(), KMOD_NONE);
  EXPECT_FLOAT_EQ(v.diffuseLevel, 1.0f);
  // Material shininess: the overlay starts at 128, 8 raises the shown value, 7 lowers it.
  EXPECT_EQ(OverlayLines(v)[6], "Material Shininess: 128");
  ApplyHeldKeys(v, Keys({SDL_SCANCODE_8}).data(), KMOD_NONE);
  EXPECT_EQ(OverlayLines(v)[6], "Material Shininess: 129");
  ApplyHeldKeys(v, Keys({SDL_SCANCODE_7}).data(), KMOD_LCTRL);
  EXPECT_EQ(OverlayLines(v)[6], "Material Shininess: 126");
  v.shininess = 253.5f;
  ApplyHeldKeys(v, Keys({SDL_SCANCODE_7}).data(), KMOD_NONE);
  EXPECT_FLOAT_EQ(v.shininess, 253.5f);
}

TEST_F(ViewerLogic, OverlayAfterScaleAndHeightKeys) {
  Terrain& t = theTerrain;
  std::vector<uint8_t> rgb(4 * 3 * 3, 0);
  rgb[0] = 255;
  ASSERT_TRUE(TerrainFromPixels(t, 4, 3, rgb.data(), nullptr));
  NormaliseTerrain(t, 0, terrainHeight, 1);
  TerrainView v = FreshView();
  for (int i = 0; i < 3; ++i) h.PushKey(SDLK_KP_PLUS);
  h.PushKey(SDLK_PAGEUP);
  for (int i = 0; i < 4; ++i) HandleViewerEvents(v, t);
  const std::vector<std::string> lines = OverlayLines(v);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], "Terrain Scale Factor: 3.4");
  EXPECT_EQ(lines[2], "Terrain Height: 96.0");
  EXPECT_EQ(lines[3], "Abmbient Light: 0.25");
  EXPECT_EQ(lines[7], "Polygon Mode: Triangles");
  float top = 0;
  for (float x : t.heights) top = std::max(top, x);
  EXPECT_FLOAT_EQ(top, 96.0f);
  Drain(v, t);
  h.PushKey(SDLK_p);
  HandleViewerEvents(v, t);
  EXPECT_EQ(OverlayLines(v)[7], "Polygon Mode: Quads");
  EXPECT_EQ(HelpLines().size(), 24u);
  EXPECT_EQ(HelpLines().back(), "F1 - Toggle Help");
  FreeTerrainAndLists();
}

TEST_F(ViewerLogic, TwoQueuedKeysActInTwoFrames) {
  Terrain t;
  TerrainView v = FreshView();
  h.PushKey(SDLK_r);
  h.PushKey(SDLK_f);
  HandleViewerEvents(v, t);
  EXPECT_EQ(v.wireframe, 1);
  EXPECT_EQ(v.fogOn, 0);
  HandleViewerEvents(v, t);
  EXPECT_EQ(v.fogOn, 1);
  // Unknown keys and releases are passed over within the same frame.
  Drain(v, t);
  h.PushKey(SDLK_x);
  h.PushKey(SDLK_g);
  h.PushKey(SDLK_F1);
  HandleViewerEvents(v, t);
  EXPECT_EQ(v.coloursOn, 0);
  EXPECT_EQ(v.showHelp, 1);
  HandleViewerEvents(v, t);
  EXPECT_EQ(v.showHelp, 0);
  Drain(v, t);
  h.PushKey(SDLK_h);
  h.PushKey(SDLK_ESCAPE);
  HandleViewerEvents(v, t);
  EXPECT_EQ(v.smoothShading, kGlFlat);
  EXPECT_EQ(v.leaveViewer, 0);
  HandleViewerEvents(v, t);
  EXPECT_EQ(v.leaveViewer, 1);
}

TEST_F(ViewerLogic, OneMouseMovementTurnsOnceAndTheReturnToTheCentreNever) {
  Terrain t;
  TerrainView v = FreshView();
  const float yaw = v.yaw, pitch = v.pitch;
  PushMotion(330, 244, 10, 4);
  PushMotion(320, 240, -10, -4);  // the warp back to the centre, reported late
  HandleViewerEvents(v, t);
  EXPECT_NEAR(v.yaw - yaw, 0.05f, 1e-6);
  EXPECT_NEAR(v.pitch - pitch, 0.02f, 1e-6);
  EXPECT_EQ(h.pendingEvents(), 0) << "motion does not end the frame's events";
}

TEST_F(ViewerLogic, WindowCloseAndTheNormalsWait) {
  Terrain t;
  TerrainView v = FreshView();
  h.PushQuit();
  HandleViewerEvents(v, t);
  EXPECT_EQ(quitRequested, 1);
  quitRequested = 0;
  // The normals wait: Return and Escape stop it, a close is kept for the viewer.
  h.PushKey(SDLK_a);
  EXPECT_FALSE(PollNormalsAbort());
  h.PushKey(SDLK_ESCAPE);
  EXPECT_TRUE(PollNormalsAbort());
  h.PushKey(SDLK_RETURN);
  EXPECT_TRUE(PollNormalsAbort());
  h.PushQuit();
  EXPECT_FALSE(PollNormalsAbort());
  EXPECT_EQ(quitRequested, 1);
}

TEST_F(ViewerLogic, AFrameSaysWhetherItTookInput) {
  // The frame's wait line hangs on this: input taken is answered by a wait, whenever it came.
  Terrain t;
  TerrainView v = FreshView();
  SDL_Event release{};
  release.type = SDL_KEYUP;
  release.key.keysym.sym = SDLK_r;
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_LEFT;
  struct Case {
    const char* name;
    std::function<void()> push;
    bool input;
  } cases[] = {
      {"nothing", [] {}, false},
      {"a key of the table", [&] { h.PushKeyDown(SDLK_f); }, true},
      {"a key without a command", [&] { h.PushKeyDown(SDLK_x); }, true},
      {"a key's release", [&] { SDL_PushEvent(&release); }, false},
      {"the pointer's motion", [] { PushMotion(330, 244, 10, 4); }, true},
      {"the pointer back at the centre", [] { PushMotion(320, 240, -10, -4); }, false},
      {"a mouse button", [&] { SDL_PushEvent(&button); }, true},
      {"the window's close", [&] { h.PushQuit(); }, true},
  };
  for (const Case& c : cases) {
    Drain(v, t);
    HandleViewerEvents(v, t);  // a frame that ends the reading a key of the table cut short
    c.push();
    EXPECT_EQ(HandleViewerEvents(v, t), c.input) << c.name;
    quitRequested = 0;
  }
}

// A long press: the press, the system's repeats while the key is down, the release. On a
// busy machine a short press can arrive so too, when its release is late.
void PushLongPress(SDL_Keycode sym, int repeats) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  SDL_PushEvent(&e);
  e.key.repeat = 1;
  for (int i = 0; i < repeats; ++i) SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  e.key.repeat = 0;
  SDL_PushEvent(&e);
}

TEST_F(ViewerLogic, ALongPressSwitchesOnceAndAStepKeyStepsOn) {
  Terrain t;
  struct Case {
    const char* name;
    SDL_Keycode key;
    std::function<float(const TerrainView&)> value;
    float afterOnePress;
  } cases[] = {
      {"R lines", SDLK_r, [](const TerrainView& v) { return float(v.wireframe); }, 1},
      {"F fog", SDLK_f, [](const TerrainView& v) { return float(v.fogOn); }, 1},
      {"G colours", SDLK_g, [](const TerrainView& v) { return float(v.coloursOn); }, 0},
      {"H shading", SDLK_h, [](const TerrainView& v) { return float(v.smoothShading); }, kGlFlat},
      {"F1 overlay", SDLK_F1, [](const TerrainView& v) { return float(v.showHelp); }, 0},
      {"Escape", SDLK_ESCAPE, [](const TerrainView& v) { return float(v.leaveViewer); }, 1},
  };
  for (const Case& c : cases) {
    for (int repeats : {1, 2, 25}) {
      TerrainView v = FreshView();
      Drain(v, t);
      PushLongPress(c.key, repeats);
      Drain(v, t);
      EXPECT_EQ(c.value(v), c.afterOnePress) << c.name << ", " << repeats << " repeats";
    }
  }
  // Keypad + steps the scale on each repeat as well: 1.5 for the press and each of 3 repeats.
  TerrainView v = FreshView();
  Drain(v, t);
  PushLongPress(SDLK_KP_PLUS, 3);
  Drain(v, t);
  EXPECT_NEAR(v.scaleFactor, 1.5f * 1.5f * 1.5f * 1.5f, 1e-4);
}
