// Release of the picture's OpenGL textures; the only textures the engine object itself owns.
#include "core/texture_upload.h"
#include "engine/fractal.h"

void Fractal::ReleaseTextures() {
  DeleteTexture(fractalTexture);
  DeleteTexture(paletteTexture);
}
