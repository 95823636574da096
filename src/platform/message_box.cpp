#include "platform/message_box.h"

#include <SDL2/SDL_messagebox.h>

#include <cstdio>
#include <cstdlib>

void ShowSystemMessage(const std::string& text) {
  std::fprintf(stderr, "Mirabo: %s\n", text.c_str());
  std::fflush(stderr);
  if (std::getenv("MIRABO_NO_MESSAGE_BOX")) return;
  // Without a window the box is still shown; if it cannot be, stderr has the text.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Mirabo", text.c_str(), nullptr);
}
