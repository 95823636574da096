// The frame just drawn in the current OpenGL context, read back once, for tests that check
// pixels; y counts from the top like screen pixels.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdlib>
#include <vector>

#include "core/program_state.h"

struct Rgb {
  int r, g, b;
};

class GlFrame {
 public:
  GlFrame() : pixels_(static_cast<size_t>(screenWidth) * screenHeight * 4) {
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screenWidth, screenHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  }
  Rgb At(int x, int y) const {
    const Uint8* p = &pixels_[(static_cast<size_t>(screenHeight - 1 - y) * screenWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static bool Same(Rgb a, Rgb b) {
    // The context may keep fewer than 8 bits a channel.
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
  }
  bool Is(int x, int y, Rgb c) const { return Same(At(x, y), c); }

 protected:
  std::vector<Uint8> pixels_;
};
