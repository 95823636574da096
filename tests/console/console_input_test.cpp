// qConsole_WaitKey driven by pushed events, and the mouse-to-cell mapping.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "tui/modal_step.h"

namespace {

// Builds a key press with every other field zeroed, so the only data the wait can read is the
// type, the pressed state, the key symbol and the modifiers.
SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// SDL_strlcpy cuts the UTF-8 string to the fixed text buffer and always ends it with a terminator.
SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

// A mouse release gets the left button so it looks like an ordinary click; any other type carries
// nothing but its type.
SDL_Event OfType(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEBUTTONUP) e.button.button = SDL_BUTTON_LEFT;
  return e;
}

// Runs WaitKey with one batch of events pushed at each modal step; a wait still running well
// after the script has run out gets a quit event, which the test then sees.
class WaitKeyTest : public ::testing::Test {
 protected:
  // The console is global and shared by every test, so a quit flag left set by an earlier test
  // would make each later wait return at once.
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    console.consoleQuit = 0;
    console.lastKey = 0;
  }
  // The hook captures the step list of the last Run by reference, so it is cleared before that
  // list can go out of scope.
  void TearDown() override {
    qConsole_SetModalStepHook({});
    console.consoleQuit = 0;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // Step n pushes batch n; after the script the wait gets three quiet passes, then a quit on every
  // pass. With one batch: step 0 pushes it, steps 1 to 3 push nothing, step 4 pushes the quit.
  int Run(const std::vector<std::vector<SDL_Event>>& steps, int mouseReleaseEnds = 0) {
    steps_ = 0;
    qConsole_SetModalStepHook([&] {
      if (static_cast<size_t>(steps_) < steps.size()) {
        for (SDL_Event e : steps[static_cast<size_t>(steps_)]) SDL_PushEvent(&e);
      } else if (static_cast<size_t>(steps_) >= steps.size() + 3) {
        SDL_Event quit = OfType(SDL_QUIT);
        SDL_PushEvent(&quit);
      }
      ++steps_;
    });
    return qConsole_WaitKey(mouseReleaseEnds);
  }
  // Counts the passes the wait made, so a test can show that a wait ended before the hook ever
  // ran.
  int steps_ = 0;
};

TEST_F(WaitKeyTest, KeysThatEndTheWait) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    int key;
  };
  // Keys with no character, such as arrows and F5, end the wait with 0; Return, Escape, Backspace,
  // Tab and Ctrl+C give their control codes.
  const std::vector<Case> cases = {
      {"typed letter", {KeyDown(SDLK_a), Text("a")}, 'a'},
      {"shifted letter comes from the text", {KeyDown(SDLK_a, KMOD_LSHIFT), Text("A")}, 'A'},
      {"arrow key", {KeyDown(SDLK_LEFT)}, 0},
      {"function key", {KeyDown(SDLK_F5)}, 0},
      {"return", {KeyDown(SDLK_RETURN)}, 13},
      {"keypad enter", {KeyDown(SDLK_KP_ENTER)}, 13},
      {"escape", {KeyDown(SDLK_ESCAPE)}, 27},
      {"backspace", {KeyDown(SDLK_BACKSPACE)}, 8},
      {"tab", {KeyDown(SDLK_TAB)}, 9},
      {"ctrl+c", {KeyDown(SDLK_c, KMOD_LCTRL)}, 3},
      {"text from an input method, alone", {Text("q")}, 'q'},
  };
  for (const Case& c : cases) {
    // -1 is no result of any case, so the check below shows that the wait wrote lastKey itself.
    console.lastKey = -1;
    EXPECT_EQ(Run({c.events}), c.key) << c.what;
    EXPECT_EQ(console.lastKey, c.key) << c.what;
    EXPECT_EQ(console.consoleQuit, 0) << c.what;
  }
}

// Each batch here is ignored, so the x at step 5 ends the wait long before the quit, which would
// only come at step 9.
TEST_F(WaitKeyTest, IgnoredInput) {
  // Characters above 127, bare modifiers and a mouse release (without the flag) go by.
  const int key = Run({{KeyDown(SDLK_e), Text("\xc3\xa9")},
                       {Text("\xe2\x82\xac")},
                       {KeyDown(SDLK_LSHIFT)},
                       {KeyDown(SDLK_RALT)},
                       {OfType(SDL_MOUSEBUTTONUP)},
                       {KeyDown(SDLK_x), Text("x")}});
  EXPECT_EQ(key, 'x');
}

TEST_F(WaitKeyTest, PendingEventsAreDrainedFirst) {
  SDL_Event early[2] = {KeyDown(SDLK_z), Text("z")};
  for (SDL_Event& e : early) SDL_PushEvent(&e);
  // The z pushed before the call is dropped unread, so the Return pushed at step 0 is what ends
  // the wait.
  EXPECT_EQ(Run({{KeyDown(SDLK_RETURN)}}), 13);
}

TEST_F(WaitKeyTest, AWindowCloseWaitingBeforeTheWaitIsKept) {
  // Closed just before a message box came up: the close must not go with the other
  // pending input, or the program would wait for a key in a window the user shut.
  console.lastKey = 'p';
  SDL_Event early[3] = {KeyDown(SDLK_z), OfType(SDL_QUIT), Text("z")};
  for (SDL_Event& e : early) SDL_PushEvent(&e);
  // The quit ends the wait and leaves the previous key 'p' in place as the result.
  EXPECT_EQ(Run({{KeyDown(SDLK_RETURN)}}), 'p');
  EXPECT_EQ(console.consoleQuit, 1);
  EXPECT_EQ(steps_, 0) << "the wait ends before its first pass";
}

TEST_F(WaitKeyTest, MouseReleaseEndsOnlyWithTheFlag) {
  console.lastKey = 'k';
  // Both end the wait under the flag and keep 'k'. If the wheel did not end it, the later quit
  // would set consoleQuit, and the third run could then never return a space.
  EXPECT_EQ(Run({{OfType(SDL_MOUSEBUTTONUP)}}, 1), 'k');
  EXPECT_EQ(Run({{OfType(SDL_MOUSEWHEEL)}}, 1), 'k');
  EXPECT_EQ(Run({{OfType(SDL_MOUSEBUTTONUP)}, {KeyDown(SDLK_SPACE), Text(" ")}}, 0), ' ');
}

TEST_F(WaitKeyTest, WindowCloseEndsThisAndEveryLaterWait) {
  console.lastKey = 'p';
  EXPECT_EQ(Run({{OfType(SDL_QUIT)}}), 'p');
  EXPECT_EQ(console.consoleQuit, 1);
  // consoleQuit stays set, so this wait returns 'p' at once and ignores its script.
  EXPECT_EQ(Run({{KeyDown(SDLK_a), Text("a")}}), 'p');
  EXPECT_EQ(steps_, 0) << "a later wait returns without a pass";
}

TEST(MouseCell, PixelToCell) {
  const int savedW = screenWidth, savedH = screenHeight;
  screenWidth = 1024;
  screenHeight = 768;
  // 80 x 50 cells of 12 x 15 take 960 x 750 pixels, which puts the origin at ((1024 - 960) / 2,
  // (768 - 750) / 2) = (32, 9).
  ASSERT_EQ(qConsole_AllocateCells(80, 50, 0, 15, 0), 1);
  console.cellWidth = 12;
  console.cellHeight = 15;
  EXPECT_EQ(qConsole_OriginX(), 32);
  EXPECT_EQ(qConsole_OriginY(), 9);
  // Pixels map to cells by (px - 32) / 12 and (py - 9) / 15, clamped to the grid. (512, 384) gives
  // (480 / 12, 375 / 15) = (40, 25), and (-500, 400) gives x 0 and y 391 / 15 = 26.
  const std::vector<std::pair<std::pair<int, int>, CellPos>> cases = {
      {{32, 9}, {0, 0}},      {{43, 23}, {0, 0}},    {{44, 24}, {1, 1}},
      {{31, 8}, {0, 0}},      {{0, 0}, {0, 0}},      {{-500, 400}, {0, 26}},
      {{991, 758}, {79, 49}}, {{1023, 767}, {79, 49}}, {{5000, 9000}, {79, 49}},
      {{512, 384}, {40, 25}},
  };
  for (const auto& [pixel, cell] : cases)
    EXPECT_EQ(qConsole_CellAt(pixel.first, pixel.second), cell)
        << pixel.first << "," << pixel.second;
  qConsole_AllocateCells(0, 0, 0, 15, 0);
  console.cellWidth = console.cellHeight = 0;
  // With no cells and a zero cell size, any pixel maps to (0, 0).
  EXPECT_EQ(qConsole_CellAt(100, 100), (CellPos{0, 0}));
  screenWidth = savedW;
  screenHeight = savedH;
}

}  // namespace
