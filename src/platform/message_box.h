// A message the user must see before or outside the text-mode screens.
#pragma once

#include <string>

// Shows text in a system message box and writes it to standard error. The box is left out
// when the environment variable MIRABO_NO_MESSAGE_BOX is set (tests, unattended runs), so
// nothing ever waits for a click there. On X11, SDL draws the box with a core font of the
// X server (package xfonts-base); where the server has none, only standard error shows it.
void ShowSystemMessage(const std::string& text);
