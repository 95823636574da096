#include "core/texture_upload.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include "platform/message_box.h"

int NextPowerOfTwo(int n) {
  if (n > (1 << 30)) return 0;
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

unsigned UploadTexture(SDL_Surface* surface, int minFilter, int magFilter, int bgr) {
  if (!surface || surface->w <= 0 || surface->h <= 0) return 0;
  const int width = NextPowerOfTwo(surface->w);
  const int height = NextPowerOfTwo(surface->h);
  if (width == 0 || height == 0) return 0;

  // OpenGL reads four bytes a pixel; anything else is first turned into R, G, B, A bytes.
  SDL_Surface* converted = nullptr;
  SDL_Surface* source = surface;
  GLenum format = bgr ? GL_BGRA : GL_RGBA;
  if (surface->format->BytesPerPixel != 4) {
    converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
    if (!converted) return 0;
    source = converted;
    format = GL_RGBA;
  }

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, source->pitch / 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  while (glGetError() != GL_NO_ERROR) {
  }
  if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
  GLenum error = GL_NO_ERROR;
  if (source->w == width && source->h == height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format, GL_UNSIGNED_BYTE,
                 source->pixels);
    error = glGetError();
  } else {
    // A surface smaller than its power-of-two texture fills only the corner, so OpenGL never
    // reads past the surface's own pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format, GL_UNSIGNED_BYTE,
                 nullptr);
    error = glGetError();
    if (error == GL_NO_ERROR) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, source->w, source->h, format, GL_UNSIGNED_BYTE,
                      source->pixels);
      error = glGetError();
    }
  }
  if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (converted) SDL_FreeSurface(converted);

  if (error != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    if (error == GL_OUT_OF_MEMORY) ShowSystemMessage("Out Of Memory");
    return 0;
  }
  return texture;
}

void DeleteTexture(unsigned& texture) {
  if (texture) glDeleteTextures(1, &texture);
  texture = 0;
}

SDL_Surface* CreateTextureSurface(int width, int height) {
  return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
}

void FreeSurface(SDL_Surface*& surface) {
  if (surface) SDL_FreeSurface(surface);
  surface = nullptr;
}
