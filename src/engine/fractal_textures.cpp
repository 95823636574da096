// Release of the picture's OpenGL textures; the only OpenGL the engine object itself owns.
#include <SDL2/SDL_opengl.h>

#include "engine/fractal.h"

void Fractal::ReleaseTextures() {
  if (fractalTexture) glDeleteTextures(1, &fractalTexture);
  if (paletteTexture) glDeleteTextures(1, &paletteTexture);
  fractalTexture = paletteTexture = 0;
}
