// Screenshots (Print Screen, and silently from the terrain viewer): what the window shows,
// as the next numbered JPEG in Screenshots/.
#pragma once

#include <string>

#include "output/screen_readback.h"


// The screenshot; unless silent, a box says where it went or that it failed. Never
// overwrites: with all 999 numbers taken it fails. True when the file was saved.
bool TakeScreenshot(bool silent, void (*redraw)() = nullptr);
