// The harness the widget tests stand on: typed keys, scripted frames, the runaway guard.
#include <gtest/gtest.h>

#include "tui/modal_step.h"
#include "tui/widgets.h"
#include "widget_harness.h"


TEST(WidgetHarness, TypedCharactersArriveAsKeyPressWithText) {
  WidgetHarness h;
  h.PushText("aM,");
  h.PushKey(SDLK_LEFT);
  ModalKeys keys;
  std::vector<int> unicode;
  std::vector<SDL_Keycode> syms;
  for (int i = 0; i < 40 && h.pendingEvents() > 0; ++i) {
    const ModalInput in = ReadModalInput(keys);
    if (in.type != ModalInput::kKey) continue;
    unicode.push_back(in.unicode);
    syms.push_back(in.sym);
  }
  EXPECT_EQ(unicode, (std::vector<int>{'a', 'M', ',', 0}));
  EXPECT_EQ(syms, (std::vector<SDL_Keycode>{SDLK_a, SDLK_m, SDLK_COMMA, SDLK_LEFT}));
}

// Modal loops read the mouse as the frame loop does: a release names its button (6 and 7
// the extra buttons), and each wheel notch is one release of 4 (up) or 5 (down) in the
// user's direction, also from a wheel the system reports as flipped.
TEST(WidgetHarness, MouseReleasesAndWheelNotchesArriveAsNumberedButtons) {
  WidgetHarness h;
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  for (Uint8 b : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_MIDDLE), Uint8(SDL_BUTTON_X1),
                  Uint8(SDL_BUTTON_X2)}) {
    e.button.button = b;
    push(e);
  }
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  const struct {
    Sint32 y;
    Uint32 direction;
  } turns[] = {{3, SDL_MOUSEWHEEL_NORMAL},
               {-2, SDL_MOUSEWHEEL_NORMAL},
               {0, SDL_MOUSEWHEEL_NORMAL},  // sideways only: no button
               {1, SDL_MOUSEWHEEL_FLIPPED},
               {-1, SDL_MOUSEWHEEL_FLIPPED}};
  for (const auto& t : turns) {
    wheel.wheel.y = t.y;
    wheel.wheel.direction = t.direction;
    push(wheel);
  }
  ModalKeys keys;
  std::vector<int> buttons;
  for (int i = 0; i < 40; ++i) {
    const ModalInput in = ReadModalInput(keys);
    if (in.type == ModalInput::kMouseRelease) buttons.push_back(in.button);
  }
  EXPECT_EQ(buttons, (std::vector<int>{1, 2, 6, 7, 4, 4, 4, 5, 5, 5, 4}));
}

TEST(WidgetHarness, ScriptPushesOneStepPerFrame) {
  WidgetHarness h;
  h.Script().Wait(3).Key(SDLK_RIGHT).Key(SDLK_RETURN);
  int selection = 0;
  const int r = TuiButtonRow({"OK", "CANCEL"}, selection, 0, 0, 0, 0, -1, -1, 15, 1, kExitEnter);
  EXPECT_EQ(r, kExitEnter);
  EXPECT_EQ(selection, 1);
  // Return was pushed only after the waits and Right had been read.
  EXPECT_GE(h.frames(), 5);
  EXPECT_FALSE(h.ranAway());
}

TEST(WidgetHarness, ALoopThatNeverEndsIsClosedAndReported) {
  WidgetHarness h;
  h.maxIdleFrames = 50;
  int selection = 0;
  TuiButtonRow({"OK"}, selection, 0, 0, 0, 0, -1, -1, 15, 1, 0);  // no key can end it
  EXPECT_TRUE(h.ranAway());
  EXPECT_EQ(console.consoleQuit, 1);
}
