// The display layer over SDL 2: one window with an OpenGL 2.1 compatibility context.
#include "core/qsdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "core/frame_rate.h"
#include "core/program_state.h"
#include "core/ui_log.h"

namespace {
SDL_Window* window = nullptr;
SDL_GLContext glContext = nullptr;
SDL_Surface* windowIcon = nullptr;
std::string caption;
bool quitRegistered = false;
unsigned swapCount = 0;
}  // namespace

unsigned qSDL_SwapCount() { return swapCount; }

namespace {
// A round trip to the X server: it has then drawn every frame we swapped. The GL driver
// finishes first, so a swap it still held (a software renderer under load) is out as well.
void SyncWithDisplay() {
  if (!window) return;
  if (SDL_GL_GetCurrentContext()) glFinish();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    XSync(info.info.x11.display, False);
}
}  // namespace

SDL_Window* qSDL_Window() { return window; }

void SetWindowIconAndCaption(const std::string& text, const std::string& iconPath) {
  caption = text;
  if (window) SDL_SetWindowTitle(window, text.c_str());
  if (iconPath.empty()) return;
  if (windowIcon) {
    SDL_FreeSurface(windowIcon);
    windowIcon = nullptr;
  }
  windowIcon = IMG_Load(iconPath.c_str());
  // A missing icon only skips this step.
  if (windowIcon && window) SDL_SetWindowIcon(window, windowIcon);
}

int InitOpenGLState() {
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glViewport(0, 0, screenWidth, screenHeight);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, screenWidth, screenHeight, 0.0, 0.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Offset by less than half a pixel so that integer coordinates hit pixel centres exactly.
  glTranslatef(0.375f, 0.375f, 0.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return 1;
}

int qSDL_Init(const std::string& text, const std::string& iconPath, int width, int height,
              int bitDepth, unsigned fullscreenFlags, int maxFps, int waitForRetrace) {
  window = nullptr;
  glContext = nullptr;
  windowIcon = nullptr;
  screenWidth = screenHeight = screenBitDepth = 0;

  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) return 0;
  if (!quitRegistered) {
    std::atexit(SDL_Quit);
    quitRegistered = true;
  }

  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);

  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    if (width == 0) width = desktop.w;
    if (height == 0) height = desktop.h;
    if (bitDepth == 0) bitDepth = static_cast<int>(SDL_BITSPERPIXEL(desktop.format));
  }
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    SDL_Quit();
    return 0;
  }

  Uint32 flags = SDL_WINDOW_OPENGL | fullscreenFlags;
  window = SDL_CreateWindow(text.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                            height, flags);
  if (!window) {
    SDL_Quit();
    return 0;
  }
  glContext = SDL_GL_CreateContext(window);
  if (!glContext) {
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return 0;
  }
  SDL_GL_SetSwapInterval(waitForRetrace ? 1 : 0);
  SetWindowIconAndCaption(text, iconPath);

  // The mode actually obtained (a full-screen request may be granted another size).
  SDL_GL_GetDrawableSize(window, &screenWidth, &screenHeight);
  if (screenWidth <= 0 || screenHeight <= 0) SDL_GetWindowSize(window, &screenWidth, &screenHeight);
  screenBitDepth = bitDepth;

  if (!InitOpenGLState()) return 0;
  SDL_GL_SwapWindow(window);

  SDL_initFramerate(&frameRateManager);
  SetFrameRate(&frameRateManager, maxFps);
  qSDL_DiscardPendingEvents();
  SetUiLogSync(SyncWithDisplay);
  return 1;
}

void qSDL_DiscardPendingEvents() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_QUIT - 1);
  SDL_FlushEvents(SDL_QUIT + 1, SDL_LASTEVENT);
}

unsigned qSDL_Ticks() { return SDL_GetTicks(); }

bool qSDL_TakeStopKey() {
  bool stop = false;
  SDL_Event event;
  SDL_PumpEvents();
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN ||
                                      event.key.keysym.sym == SDLK_KP_ENTER ||
                                      event.key.keysym.sym == SDLK_ESCAPE)) {
      stop = true;
    } else if (event.type == SDL_QUIT) {
      // Closing the window while the picture builds still ends the program.
      quitRequested = 1;
    }
  }
  return stop;
}

void CentreWindowAboveTaskbar() {
  if (!window || caption.empty()) return;
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) return;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_SetWindowPosition(window, usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2);
  SDL_ShowWindow(window);
}

void qSDL_SwapBuffers() {
  ++swapCount;
  if (window) SDL_GL_SwapWindow(window);
}

void qSDL_PaceAndSwap() {
  SDL_framerateDelay(&frameRateManager);
  qSDL_SwapBuffers();
}

void qSDL_Shutdown() {
  if (windowIcon) {
    SDL_FreeSurface(windowIcon);
    windowIcon = nullptr;
  }
  if (glContext) {
    SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
  }
  if (window) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  SDL_Quit();
}
