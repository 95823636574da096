/*
 * Turns the iteration buffer's colour indices into the Render Mode picture and draws it.
 * BuildFractalTexture maps each index through a 256-entry table of displayed colours (or copies
 * record colours) into fractalSurface, writes the palette into paletteSurface, then lets
 * RefreshTexture overwrite the GL textures in place when their size still fits. DrawRenderModeAt
 * draws the picture and, while PaletteBarAlpha is not negative, the fading palette bar.
 * RenderModeStep chooses per frame between recolouring only and one more progressive pass.
 */
#include "display/render_mode_picture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>

#include "console/console.h"
#include "core/texture_upload.h"
#include "engine/fractal.h"
#include "palette/palette_load.h"
#include "engine/picture_colours.h"
#include "platform/message_box.h"

namespace {
// The displayed colour of every index, in the surface's own pixel layout: the per-pixel loop
// is then one table look-up.
void DisplayedColours(const Fractal& f, const SDL_PixelFormat* format, Uint32 table[256]) {
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& e = f.palette[static_cast<size_t>(f.invertPalette ? 255 - i : i)];
    table[i] = SDL_MapRGBA(format, e.red, e.green, e.blue, 255);
  }
}

// Brings an existing texture up to date in place when it still has the right size, so a
// cycling step neither frees nor allocates texture memory; otherwise makes a new one.
// Returns the texture name, 0 on failure.
unsigned RefreshTexture(unsigned texture, int oldWidth, int oldHeight, SDL_Surface* surface,
                        int usedWidth, int usedHeight, int filter) {
  // The stored size is the power-of-two size the texture was made with; only when the surface
  // needs that same size and has 4-byte pixels can glTexSubImage2D overwrite its storage.
  if (texture && oldWidth == NextPowerOfTwo(surface->w) &&
      oldHeight == NextPowerOfTwo(surface->h) && surface->format->BytesPerPixel == 4) {
    // Drains errors left by earlier GL calls, so the check after the upload sees only this
    // upload's outcome.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Surface rows can be padded, so GL is told to step pitch / 4 pixels from row to row;
    // alignment 1 stops it rounding rows further.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, usedWidth, usedHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                    surface->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, 0);
    if (error == GL_NO_ERROR) return texture;
  }
  if (texture) glDeleteTextures(1, &texture);
  return UploadTexture(surface, filter, filter, 0);
}
}  // namespace

void BuildFractalTexture(Fractal& f) {
  Uint32 table[256];
  const int W = f.renderWidth, H = f.renderHeight;
  SDL_Surface* s = f.fractalSurface;
  // The picture is skipped when the render size is not positive, exceeds the surface, or the
  // buffer holds fewer than W x H indices; the palette bar below is still refreshed.
  if (s && W > 0 && H > 0 && W <= s->w && H <= s->h &&
      f.iterationBuffer.size() >= static_cast<size_t>(W) * static_cast<size_t>(H)) {
    DisplayedColours(f, s->format, table);
    SDL_LockSurface(s);
    Uint8* base = static_cast<Uint8*>(s->pixels);
    // Red, green, blue, alpha bytes in memory: the records' colours go straight in.
    if (f.ColoursFromRecords() && s->format->format == SDL_PIXELFORMAT_RGBA32) {
      ColourRecordPicture(f, base, static_cast<size_t>(s->pitch));
    } else {
      for (int y = 0; y < H; ++y) {
        const int* in = f.iterationBuffer.data() + static_cast<size_t>(y) * W;
        Uint32* out = reinterpret_cast<Uint32*>(base + static_cast<size_t>(y) * s->pitch);
        // Only the low 8 bits pick the colour, so indices wrap: 300 gives 44.
        for (int x = 0; x < W; ++x) out[x] = table[in[x] & 255];
      }
    }
    SDL_UnlockSurface(s);
    f.fractalTexture = RefreshTexture(f.fractalTexture, f.textureWidth, f.textureHeight, s, W,
                                      H, GL_NEAREST);
    // Recorded after the refresh, so the next call compares against the size this texture was made
    // for.
    f.textureWidth = NextPowerOfTwo(W);
    f.textureHeight = NextPowerOfTwo(H);
    if (!f.fractalTexture)
      ShowSystemMessage(
          "Error while creating OpenGL Texture to render the fractal.\n\nPlease try lower "
          "screen resolution.");
  }
  if (SDL_Surface* p = f.paletteSurface) {
    DisplayedColours(f, p->format, table);
    SDL_LockSurface(p);
    Uint32* pixels = static_cast<Uint32*>(p->pixels);
    for (int i = 0; i < 256 && i < p->w; ++i) pixels[i] = table[i];
    SDL_UnlockSurface(p);
    f.paletteTexture = RefreshTexture(f.paletteTexture, f.paletteTextureWidth,
                                      f.paletteTextureHeight, p, p->w, p->h, GL_LINEAR);
    f.paletteTextureWidth = 256;
    f.paletteTextureHeight = 1;
  }
}

void DrawTexturedQuad(int tw, int th, double x, double y, double w, double h, double sx,
                      double sy, double sw, double sh) {
  // Texture coordinates are pixel positions over the texture size: an 800 x 600 picture in a 1024
  // x 1024 texture gives u1 = 0.78125 and v1 = 0.5859375.
  const double u0 = sx / tw, v0 = sy / th, u1 = (sx + sw) / tw, v1 = (sy + sh) / th;
  glTexCoord2d(u0, v0);
  glVertex2d(x, y);
  glTexCoord2d(u1, v0);
  glVertex2d(x + w, y);
  glTexCoord2d(u1, v1);
  glVertex2d(x + w, y + h);
  glTexCoord2d(u0, v1);
  glVertex2d(x, y + h);
}

void DrawColouredQuad(double x, double y, double w, double h, int red, int green, int blue,
                      int alpha) {
  glColor4ub(static_cast<GLubyte>(red), static_cast<GLubyte>(green), static_cast<GLubyte>(blue),
             static_cast<GLubyte>(alpha));
  glVertex2d(x, y);
  glVertex2d(x + w, y);
  glVertex2d(x + w, y + h);
  glVertex2d(x, y + h);
}

void DrawRenderMode(Fractal& f) { DrawRenderModeAt(f, SDL_GetTicks()); }

void DrawRenderModeAt(Fractal& f, uint32_t now) {
  const int W = f.renderWidth, H = f.renderHeight;
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4ub(255, 255, 255, 255);
  if (f.fractalTexture && f.textureWidth > 0 && f.textureHeight > 0) {
    glBindTexture(GL_TEXTURE_2D, f.fractalTexture);
    glBegin(GL_QUADS);
    DrawTexturedQuad(f.textureWidth, f.textureHeight, 0, 0, W, H, 0, 0, W, H);
    glEnd();
  }
  const int alpha = PaletteBarAlpha(f.cycleTimer, now);
  if (alpha >= 0) {
    // The bar is a 24th of the screen high and the name strip under it a 48th: at H = 1080, 45 and
    // 22 pixels.
    const int h1 = H / 24, h2 = H / 48;
    if (f.paletteTexture) {
      glColor4ub(255, 255, 255, static_cast<GLubyte>(alpha));
      glBindTexture(GL_TEXTURE_2D, f.paletteTexture);
      glBegin(GL_QUADS);
      DrawTexturedQuad(f.paletteTextureWidth, f.paletteTextureHeight, 0, 0, W, h1, 0, 0, 256, 1);
      glEnd();
    }
    // Left unbound because the quads of this batch are flat-coloured.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBegin(GL_QUADS);
    // The range of indices the picture uses, as a line under the colours; index · W / 256
    // in whole pixels. Nothing to mark before the first pixel has been computed.
    const int low = f.minColourIndex, high = f.maxColourIndex;
    if (high >= low) {
      // At W = 1920, indices 0 to 127 give a = 0 and b = 960, a line under the left half of the
      // bar, on its bottom row.
      const int a = low * W / 256, b = (high + 1) * W / 256;
      DrawColouredQuad(a, h1 - 1, b - a, 1, 255, 255, 255, alpha);
    }
    DrawColouredQuad(0, h1, W, h2, 0, 0, 0, alpha);
    glEnd();
    const int glyphHeight = h2 - 4;
    // At h2 = 22 the glyphs are 18 high and 19 wide; a screen too small for positive sizes gets no
    // text.
    const int glyphWidth = static_cast<int>(h2 / 1.125);
    if (glyphHeight > 0 && glyphWidth > 0)
      qConsole_DrawText(PaletteName(), 4, h1 + 2, glyphWidth, glyphHeight, 255, 255, 255,
                        alpha, 1);
  }
  // Leaves no texture bound and white current, so later drawing is neither textured nor tinted.
  glBindTexture(GL_TEXTURE_2D, 0);
  glColor4ub(255, 255, 255, 255);
}

int RenderModeStep(Fractal& f) {
  // -1 asks for recolouring only: the kept indices get the current palette, no pass runs, and
  // renderPass is then marked finished.
  if (f.renderPass == -1) {
    BuildFractalTexture(f);
    f.renderPass = f.renderPasses;
    return 1;
  }
  if (f.renderPass < f.renderPasses) {
    // A failed pass leaves renderPass unchanged and rebuilds nothing.
    if (!f.RenderPass()) return 0;
    BuildFractalTexture(f);
    ++f.renderPass;
    return 1;
  }
  return 0;
}
