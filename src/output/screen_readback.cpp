// The one place that reads the window's pixels back from OpenGL.
#include "output/screen_readback.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdint>
#include <new>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "output/image_files.h"

bool ReadScreenToBmp(const std::string& path, void (*redraw)()) {
  SDL_Window* window = qSDL_Window();
  if (!window || !SDL_GL_GetCurrentContext()) return false;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  if (w <= 0 || h <= 0) return false;
  if (redraw)
    redraw();
  else if (theFractal && theFractal->mode == kRenderMode)
    DrawRenderMode(*theFractal);
  else
    qConsole_Render(255);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> frame, rows;
  try {
    frame.resize(rowBytes * static_cast<size_t>(h));
    rows.resize(frame.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  // OpenGL's first row is the bottom one.
  for (int y = 0; y < h; ++y)
    std::copy(frame.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(h - 1 - y)),
              frame.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(h - y)),
              rows.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y)));
  return WriteBitmapFile(path, w, h, rows.data()) == 0;
}
