// The frame loop's event dispatch: which releases record a location, and the quit request.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "core/program_state.h"
#include "app/application.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "console/console.h"

namespace {
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    qConsole_AllocateCells(80, 50, 0, 15, 0);
    theFractal = new Fractal;
    LocationHistory().clear();
    quitRequested = 0;
  }
  void TearDown() override {
    delete theFractal;
    theFractal = nullptr;
    LocationHistory().clear();
    quitRequested = 0;
    SDL_Quit();
  }
  static void Key(Uint32 type, SDL_Keycode key, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = static_cast<Uint8>(repeat);
    SDL_PushEvent(&e);
  }
  static void ButtonUp(Uint8 button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = button;
    SDL_PushEvent(&e);
  }
  static void Wheel(Sint32 y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = direction;
    SDL_PushEvent(&e);
  }
  static size_t Entries() { return LocationHistory().size(); }
};
}  // namespace

TEST_F(Dispatch, ReleasingANavigationKeyRecordsOneLocation) {
  // Holding the key lets the repeat deliver many presses; only the release counts.
  Key(SDL_KEYDOWN, SDLK_PAGEUP);
  for (int i = 0; i < 5; ++i) Key(SDL_KEYDOWN, SDLK_PAGEUP, 1);
  DispatchEvents();
  EXPECT_EQ(Entries(), 0u);
  Key(SDL_KEYUP, SDLK_PAGEUP);
  DispatchEvents();
  EXPECT_EQ(Entries(), 1u);
  Key(SDL_KEYUP, SDLK_a);
  Key(SDL_KEYUP, SDLK_F1);
  DispatchEvents();
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Dispatch, ButtonReleasesThatRecordALocation) {
  struct Case {
    Uint8 button;
    size_t added;
  } cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_X1, 1},
               {SDL_BUTTON_X2, 1}};
  for (const Case& c : cases) {
    const size_t before = Entries();
    ButtonUp(c.button);
    DispatchEvents();
    EXPECT_EQ(Entries(), before + c.added) << "button " << int(c.button);
  }
}

// A fast turn arrives as one event of several notches; each is a step of its own, and a
// wheel the system reports as flipped ("natural" scrolling) still goes the user's way.
TEST_F(Dispatch, EveryWheelNotchIsOneStepInTheUsersDirection) {
  struct Case {
    Sint32 y;
    Uint32 direction;
    int iterationChange;
  } cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 8},    {3, SDL_MOUSEWHEEL_NORMAL, 24},
               {-2, SDL_MOUSEWHEEL_NORMAL, -16}, {2, SDL_MOUSEWHEEL_FLIPPED, -16},
               {-1, SDL_MOUSEWHEEL_FLIPPED, 8},  {0, SDL_MOUSEWHEEL_NORMAL, 0}};
  for (const Case& c : cases) {
    theFractal->SetIterations(500);
    const size_t before = Entries();
    Wheel(c.y, c.direction);
    DispatchEvents();
    EXPECT_EQ(theFractal->iterations, 500 + c.iterationChange)
        << c.y << (c.direction == SDL_MOUSEWHEEL_FLIPPED ? " flipped" : "");
    EXPECT_EQ(Entries(), before + static_cast<size_t>(std::abs(c.y))) << "one location a notch";
  }
}

TEST_F(Dispatch, RenderModeRecordsNothing) {
  theFractal->SetMode(kRenderMode);
  Key(SDL_KEYUP, SDLK_PAGEUP);
  Key(SDL_KEYUP, SDLK_LEFT);
  DispatchEvents();
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(Dispatch, QuitEventRequestsTheEnd) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  DispatchEvents();
  EXPECT_EQ(quitRequested, 1);
}

// A press held past the system's repeat delay (or one whose release came late on a busy
// machine): the keys that switch something switch once, the keys that step go on.
TEST_F(Dispatch, ALongPressSwitchesOnceAndAStepKeyStepsOn) {
  struct Case {
    const char* name;
    bool renderMode;
    SDL_Keycode key;
    int Fractal::*state;
    int afterOnePress;
  } cases[] = {
      {"Tab status bars", false, SDLK_TAB, &Fractal::showStatusBars, 0},
      {"F2 verbose information", false, SDLK_F2, &Fractal::verboseInfo, 1},
      {"keypad * magnifier", false, SDLK_KP_MULTIPLY, &Fractal::magnifier, 1},
      {"C colour cycling", true, SDLK_c, &Fractal::colourCycling, 1},
      {"keypad Enter colour cycling", true, SDLK_KP_ENTER, &Fractal::colourCycling, 1},
  };
  for (const Case& c : cases) {
    for (int repeats : {1, 2, 9}) {
      delete theFractal;
      theFractal = new Fractal;
      if (c.renderMode) theFractal->SetMode(kRenderMode);
      Key(SDL_KEYDOWN, c.key);
      for (int i = 0; i < repeats; ++i) Key(SDL_KEYDOWN, c.key, 1);
      Key(SDL_KEYUP, c.key);
      DispatchEvents();
      EXPECT_EQ(theFractal->*c.state, c.afterOnePress) << c.name << ", " << repeats << " repeats";
    }
  }
  // Keypad + steps the magnifier's factor on each repeat: the press and 3 repeats.
  delete theFractal;
  theFractal = new Fractal;
  theFractal->magnifier = 1;
  const int factor = theFractal->magnifyFactor;
  Key(SDL_KEYDOWN, SDLK_KP_PLUS);
  for (int i = 0; i < 3; ++i) Key(SDL_KEYDOWN, SDLK_KP_PLUS, 1);
  Key(SDL_KEYUP, SDLK_KP_PLUS);
  DispatchEvents();
  EXPECT_EQ(theFractal->magnifyFactor, factor + 4);
}
