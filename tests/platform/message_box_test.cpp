#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/message_box.h"

// Unattended runs set MIRABO_NO_MESSAGE_BOX: the text still reaches standard error, and
// nothing waits for a click (a box here would hang the test).
TEST(ShowSystemMessage, GoesToStandardErrorWithoutABox) {
  setenv("MIRABO_NO_MESSAGE_BOX", "1", 1);
  testing::internal::CaptureStderr();
  ShowSystemMessage("Can't initialize SDL_TTF.\n\nMake sure that all SDL_TTF-Dll's are valid.");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Can't initialize SDL_TTF.\n\nMake sure"), std::string::npos) << err;
}
