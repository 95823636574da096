// The frame loop's rules that need no window: the speed factor and the navigation keys.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/application.h"

TEST(FrameLoop, SpeedFactorIsTheFrameInSixtiethsFromOneMillisecondCappedAtTwenty) {
  struct Case {
    unsigned ms;
    double factor;
  } cases[] = {{0, 0.06}, {1, 0.06}, {4, 0.24}, {16, 0.96}, {17, 1.02}, {33, 1.98},
               {50, 3.0}, {333, 19.98}, {334, 20.0}, {1000, 20.0}, {60000, 20.0}};
  // A frame shorter than the clock's tick still counts as one millisecond: a factor of 0
  // would stop every held key.
  for (const Case& c : cases) EXPECT_NEAR(SpeedFactorForFrame(c.ms), c.factor, 1e-9) << c.ms;
}

TEST(FrameLoop, NavigationKeys) {
  const int navigation[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_PAGEUP,
                            SDLK_PAGEDOWN, SDLK_INSERT, SDLK_DELETE, SDLK_HOME, SDLK_END,
                            SDLK_KP_2, SDLK_KP_4, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9,
                            SDLK_0, SDLK_5, SDLK_9, SDLK_q, SDLK_w, SDLK_g, SDLK_h, SDLK_j,
                            SDLK_k, SDLK_SPACE};
  for (int key : navigation) EXPECT_TRUE(IsNavigationKey(key)) << SDL_GetKeyName(key);
  const int others[] = {SDLK_RETURN, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_a, SDLK_KP_5,
                        SDLK_KP_0, SDLK_F1, SDLK_TAB, SDLK_KP_1, SDLK_KP_3};
  for (int key : others) EXPECT_FALSE(IsNavigationKey(key)) << SDL_GetKeyName(key);
}
