// Set as Wallpaper (F12): the form, the render at the desktop's size and the hand-over.
#pragma once

#include <string>

#include "output/wallpaper.h"

class Fractal;

// The render: the form, the settings, the snapshot pair, the JPEG at target. 1 done, -1
// cancelled or aborted, -2 out of memory, -3 bitmap or conversion failure, -6 no snapshot.
int RenderWallpaper(const std::string& target);
// The F12 command.
void SetAsWallpaper(Fractal& f);
