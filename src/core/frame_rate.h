// Frame pacing through the SDL_gfx frame-rate manager.
#pragma once

#include <SDL2/SDL2_framerate.h>

// Sets the manager's rate when it lies in 1..1000 frames per second and keeps the current
// rate otherwise. (SDL2_gfx's own setter stops at 200, which would refuse sane settings.)
// Returns 0 when the rate was accepted, -1 when it was refused.
int SetFrameRate(FPSmanager* manager, int rate);
