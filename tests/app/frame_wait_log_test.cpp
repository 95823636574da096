// The frame loop's wait line: every input the loop takes is answered by one, also input that
// reaches SDL's queue while the frame is already reading its input.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "engine/location_history.h"
#include "output/fractal_file.h"
#include "widget_harness.h"

namespace {
constexpr const char* kWait = "ui: wait frame: Explore Mode";

// Nothing held; the pointer on the centre cell. Once armed, the first question about the
// mouse buttons (the frame's input is being read, its event queue not yet) queues the
// events: they arrive after any earlier look at the queue and before the frame takes them.
struct LateInput : InputState {
  std::vector<SDL_Event> late;
  mutable bool armed = false;
  bool KeyHeld(SDL_Keycode) const override { return false; }
  SDL_Keymod Modifiers() const override { return KMOD_NONE; }
  bool ButtonHeld(int) const override {
    if (armed) {
      armed = false;
      for (SDL_Event e : late) SDL_PushEvent(&e);
    }
    return false;
  }
  void MouseCell(int& column, int& row) const override {
    column = 40;
    row = 25;
  }
};

SDL_Event Key(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return e;
}

SDL_Event LeftButtonUp() {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_RELEASED;
  return e;
}

int Count(const std::string& log, const std::string& line) {
  std::istringstream in(log);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

struct FrameWaitLog : ::testing::Test {
  LateInput input;
  InputState* before = nullptr;
  void SetUp() override {
    before = SetInputState(&input);
    setenv("MIRABO_UI_LOG", "1", 1);
  }
  void TearDown() override {
    unsetenv("MIRABO_UI_LOG");
    SetInputState(before);
    LocationHistory().clear();
    theFractal = nullptr;
    quitRequested = 0;
  }
};
}  // namespace

TEST_F(FrameWaitLog, EveryInputTakenIsAnsweredByOneWaitLine) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    int waits;
    bool viewGoesBack;
  } cases[] = {
      // The jump draws the view it returns to itself: no stale picture is left for the
      // frame, the input alone makes it work.
      {"Backspace", {Key(SDL_KEYDOWN, SDLK_BACKSPACE), Key(SDL_KEYUP, SDLK_BACKSPACE)}, 1, true},
      {"a key without a command", {Key(SDL_KEYDOWN, SDLK_F15), Key(SDL_KEYUP, SDLK_F15)}, 1,
       false},
      {"the left button's release", {LeftButtonUp()}, 1, false},
      // A held key let go after its press was answered: a key stroke is answered once.
      {"a key's release alone", {Key(SDL_KEYUP, SDLK_PAGEUP)}, 0, false},
  };
  for (const Case& c : cases) {
    for (const bool late : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (late ? ", arriving while the input is read" : ", queued"));
      WidgetHarness h;
      Fractal f;
      f.renderThreads = 1;
      ASSERT_TRUE(LoadFractalFile(f, MIRABO_PROGRAM_FOLDER "Data/Standard.INI", false, false,
                                  true));
      theFractal = &f;
      // Two gestures; the second one's view is on screen.
      LocationHistory().clear();
      const double startLeft = f.x1;
      PushLocation(f);
      f.SetView(f.x1 + 0.25, f.y1, f.x2 + 0.25, f.y2);
      PushLocation(f);
      const double shownLeft = f.x1;

      testing::internal::CaptureStdout();
      // The first frames draw the view, then one says it waits.
      for (int i = 0; i < 3; ++i) RunFrame();
      const std::string settled = testing::internal::GetCapturedStdout();
      ASSERT_EQ(Count(settled, kWait), 1) << settled;

      testing::internal::CaptureStdout();
      if (late) {
        input.late = c.events;
        input.armed = true;
      } else {
        for (SDL_Event e : c.events) SDL_PushEvent(&e);
      }
      for (int i = 0; i < 3; ++i) RunFrame();
      const std::string answered = testing::internal::GetCapturedStdout();

      EXPECT_FALSE(input.armed) << "the frame never read the mouse";
      EXPECT_EQ(h.pendingEvents(), 0) << "input left in the queue";
      EXPECT_EQ(Count(answered, kWait), c.waits) << answered;
      EXPECT_DOUBLE_EQ(f.x1, c.viewGoesBack ? startLeft : shownLeft);
      theFractal = nullptr;
    }
  }
}

TEST_F(FrameWaitLog, PressesTakenAreNamedOnceWhateverTheirRepeats) {
  WidgetHarness h;
  SDL_Event repeat = Key(SDL_KEYDOWN, SDLK_PAGEUP);
  repeat.key.repeat = 1;
  SDL_Event x1{};
  x1.type = SDL_MOUSEBUTTONDOWN;
  x1.button.button = SDL_BUTTON_X1;
  x1.button.state = SDL_PRESSED;
  SDL_Event left = x1;
  left.button.button = SDL_BUTTON_LEFT;
  for (const SDL_Event& e : {Key(SDL_KEYDOWN, SDLK_PAGEUP), repeat, repeat,
                             Key(SDL_KEYUP, SDLK_PAGEUP), left, LeftButtonUp(), x1,
                             Key(SDL_KEYDOWN, SDLK_BACKSPACE)}) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
  }
  testing::internal::CaptureStdout();
  DispatchEvents();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log, "ui: key: PageUp\nui: button: 1\nui: button: 6\nui: key: Backspace\n");
}

// Frames that wait for a deep view's reference orbit show the previous picture and come
// quickly; held keys still move the view in them. Their speed factor is their own length,
// never a longer computed frame's from before, or a held zoom would race ahead of the time
// the key is held.
TEST_F(FrameWaitLog, AFrameWaitingForTheOrbitTakesItsOwnLengthAsTheSpeed) {
  WidgetHarness h;
  Fractal f;
  f.renderThreads = 1;
  f.renderWidth = 1920;  // the screen's size, which the depth is measured against
  f.renderHeight = 1080;
  ASSERT_TRUE(LoadFractalFile(f, MIRABO_PROGRAM_FOLDER "Fractal_Types/Far_Minibrot.ini", false,
                              false, true));
  // An orbit too long to be done before the frame: its nucleus stays inside to the end.
  f.iterations = 50000000;
  theFractal = &f;
  f.speedFactor = 123;  // no frame gives this: it stands for the stale factor
  testing::internal::CaptureStdout();
  RunFrame();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(f.exploreDirty) << "the frame did not wait for the orbit";
  EXPECT_LE(f.speedFactor, 20.0);
  theFractal = nullptr;
}
