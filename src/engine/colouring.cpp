/*
 * Colours the iteration buffer through the palette into fractalSurface and the palette into
 * paletteSurface, uploading each as a new GL texture on every call. It then draws the picture and
 * a palette bar that fades out within three seconds of cycleTimer. PaletteChanged and CyclePalette
 * request a recolour through renderPass = -1 and restart the bar's timer.
 */
#include "engine/colouring.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include "engine/fractal.h"
#include "engine/texture_upload.h"
#include "platform/message_box.h"

namespace {
// Example: red 0x12, green 0x34 and blue 0x56 give 0xFF563412.
void WriteDisplayedColour(Uint32* pixel, const PaletteEntry& e) {
  // ABGR8888: red in the lowest byte, as the texture upload expects RGBA in memory.
  *pixel = static_cast<Uint32>(e.red) | (static_cast<Uint32>(e.green) << 8) |
           (static_cast<Uint32>(e.blue) << 16) | 0xFF000000u;
}

void Quad(double x, double y, double w, double h, double u0, double v0, double u1, double v1) {
  glTexCoord2d(u0, v0);
  glVertex2d(x, y);
  glTexCoord2d(u1, v0);
  glVertex2d(x + w, y);
  glTexCoord2d(u1, v1);
  glVertex2d(x + w, y + h);
  glTexCoord2d(u0, v1);
  glVertex2d(x, y + h);
}
}  // namespace

void BuildFractalTexture(Fractal& f) {
  if (f.fractalSurface && !f.iterationBuffer.empty()) {
    SDL_LockSurface(f.fractalSurface);
    // The pitch in 4-byte pixels, since surface rows can be longer than renderWidth.
    const int pitch = f.fractalSurface->pitch / 4;
    Uint32* pixels = static_cast<Uint32*>(f.fractalSurface->pixels);
    for (int y = 0; y < f.renderHeight; ++y) {
      const int* row = f.iterationBuffer.data() + static_cast<size_t>(y) * f.renderWidth;
      Uint32* out = pixels + static_cast<size_t>(y) * pitch;
      for (int x = 0; x < f.renderWidth; ++x) {
        int v = row[x] & 255;
        // Inversion mirrors the index: with invertPalette set, index 10 shows entry 245.
        if (f.invertPalette) v = 255 - v;
        WriteDisplayedColour(out + x, f.palette[static_cast<size_t>(v)]);
      }
    }
    SDL_UnlockSurface(f.fractalSurface);
    // The old texture is always freed and a new one uploaded, even when the size is unchanged.
    if (f.fractalTexture) glDeleteTextures(1, &f.fractalTexture);
    f.fractalTexture = UploadTexture(f.fractalSurface, GL_NEAREST, GL_NEAREST, 0);
    f.textureWidth = NextPowerOfTwo(f.renderWidth);
    f.textureHeight = NextPowerOfTwo(f.renderHeight);
    if (!f.fractalTexture)
      ShowSystemMessage(
          "Error while creating OpenGL Texture to render the fractal.\n\nPlease try lower "
          "screen resolution.");
  }
  if (f.paletteSurface) {
    SDL_LockSurface(f.paletteSurface);
    Uint32* pixels = static_cast<Uint32*>(f.paletteSurface->pixels);
    for (int i = 0; i < 256; ++i)
      WriteDisplayedColour(pixels + i, f.palette[static_cast<size_t>(f.invertPalette ? 255 - i : i)]);
    SDL_UnlockSurface(f.paletteSurface);
    if (f.paletteTexture) glDeleteTextures(1, &f.paletteTexture);
    f.paletteTexture = UploadTexture(f.paletteSurface, GL_LINEAR, GL_LINEAR, 0);
    f.paletteTextureWidth = 256;
    f.paletteTextureHeight = 1;
  }
}

void DrawRenderMode(Fractal& f) {
  const int W = f.renderWidth, H = f.renderHeight;
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4ub(255, 255, 255, 255);
  if (f.fractalTexture && f.textureWidth > 0 && f.textureHeight > 0) {
    glBindTexture(GL_TEXTURE_2D, f.fractalTexture);
    glBegin(GL_QUADS);
    Quad(0, 0, W, H, 0, 0, static_cast<double>(W) / f.textureWidth,
         static_cast<double>(H) / f.textureHeight);
    glEnd();
  }
  // Unsigned arithmetic: a cycleTimer later than now wraps to a huge value, and no bar is drawn.
  const Uint32 e = SDL_GetTicks() - static_cast<Uint32>(f.cycleTimer);
  if (e <= 3000) {
    // k runs from 300 down to 0; alpha stays 255 for the first two seconds and then falls
    // linearly: at e = 2500, k = 50 and alpha = 127.
    const int k = static_cast<int>((3000 - e) / 10);
    const int alpha = k > 100 ? 255 : static_cast<int>(k * 2.55);
    const int h1 = H / 24, h2 = H / 48;
    glColor4ub(255, 255, 255, static_cast<GLubyte>(alpha));
    glBindTexture(GL_TEXTURE_2D, f.paletteTexture);
    glBegin(GL_QUADS);
    Quad(0, 0, W, h1, 0, 0, 1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    // index / 2.56 · W / 100 equals index · W / 256: at W = 1000, index 64 starts the line at 250.
    const int a = static_cast<int>((f.minColourIndex / 2.56) * (W / 100.0));
    const int b = static_cast<int>(((f.maxColourIndex + 1) / 2.56) * (W / 100.0));
    glBegin(GL_QUADS);
    // Drawn in the bar's white, untextured because the texture was unbound above.
    Quad(a, h1 - 1, b - a, 1, 0, 0, 0, 0);
    glColor4ub(0, 0, 0, static_cast<GLubyte>(alpha));
    Quad(0, h1, W, h2, 0, 0, 0, 0);
    glEnd();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void PaletteChanged(Fractal& f) {
  // Outside a computation, -1 makes the next RenderModeStep recolour the kept indices without
  // computing.
  if (!f.IsRendering()) f.renderPass = -1;
  // While colour cycling is on, the timer is left alone, so cycling steps do not keep the bar
  // showing.
  if (!f.colourCycling) f.cycleTimer = static_cast<int>(SDL_GetTicks());
}

void CyclePalette(Fractal& f, int direction, int steps) {
  // Each step rotates the palette by one entry: a positive direction moves every colour up one
  // index and wraps entry 255 to 0; otherwise colours move down and entry 0 wraps to 255.
  for (int s = 0; s < steps; ++s) {
    if (direction > 0) {
      const PaletteEntry last = f.palette[255];
      for (int i = 254; i >= 0; --i) {
        // Only red, green and blue move; any other members of PaletteEntry stay at their index.
        f.palette[static_cast<size_t>(i + 1)].red = f.palette[static_cast<size_t>(i)].red;
        f.palette[static_cast<size_t>(i + 1)].green = f.palette[static_cast<size_t>(i)].green;
        f.palette[static_cast<size_t>(i + 1)].blue = f.palette[static_cast<size_t>(i)].blue;
      }
      f.palette[0].red = last.red;
      f.palette[0].green = last.green;
      f.palette[0].blue = last.blue;
    } else {
      const PaletteEntry first = f.palette[0];
      for (int i = 1; i <= 255; ++i) {
        f.palette[static_cast<size_t>(i - 1)].red = f.palette[static_cast<size_t>(i)].red;
        f.palette[static_cast<size_t>(i - 1)].green = f.palette[static_cast<size_t>(i)].green;
        f.palette[static_cast<size_t>(i - 1)].blue = f.palette[static_cast<size_t>(i)].blue;
      }
      f.palette[255].red = first.red;
      f.palette[255].green = first.green;
      f.palette[255].blue = first.blue;
    }
  }
  // Runs even when steps is 0 or less, so the recolour request and the timer restart still apply.
  PaletteChanged(f);
}
