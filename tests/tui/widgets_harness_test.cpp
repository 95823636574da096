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
