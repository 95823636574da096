/*
 * Sets an SDL_gfx frame-rate manager's rate directly, restarting its frame count and timing base
 * at the current tick.
 */
#include "core/frame_rate.h"

#include <SDL2/SDL.h>

int SetFrameRate(FPSmanager* manager, int rate) {
  if (rate < 1 || rate > 1000) return -1;
  manager->framecount = 0;
  manager->rate = static_cast<Uint32>(rate);
  manager->rateticks = 1000.0f / static_cast<float>(rate);
  manager->baseticks = SDL_GetTicks();
  manager->lastticks = manager->baseticks;
  return 0;
}
