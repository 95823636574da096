// The display layer: the SDL window, its OpenGL context and the frame pacing.
#pragma once

#include <string>

struct SDL_Window;

// Opens the window (or full screen) with an OpenGL context. width, height or bitDepth of 0
// take the desktop's current value. fullscreenFlags is 0 or SDL_WINDOW_FULLSCREEN.
// Returns 1 on success, 0 on failure. Sets screenWidth, screenHeight, screenBitDepth.
int qSDL_Init(const std::string& caption, const std::string& iconPath, int width, int height,
              int bitDepth, unsigned fullscreenFlags, int maxFps, int waitForRetrace);
void qSDL_Shutdown();
SDL_Window* qSDL_Window();
void qSDL_SwapBuffers();
// How many frames qSDL_SwapBuffers has ended so far: lets a drawing routine tell whether a
// frame it did not draw came in between two of its own.
unsigned qSDL_SwapCount();
void SetWindowIconAndCaption(const std::string& caption, const std::string& iconPath);
int InitOpenGLState();
void CentreWindowAboveTaskbar();
// The frame-rate manager's pacing delay followed by a buffer swap: the end of every frame.
void qSDL_PaceAndSwap();
// Drops every pending event except a quit request, which must never be lost: a window closed
// while the program starts or a picture builds still ends the program.
void qSDL_DiscardPendingEvents();
// Milliseconds since SDL started: the one clock of frame and picture timings.
unsigned qSDL_Ticks();
// Takes every pending event: true when Return, keypad Enter or Escape was pressed among them
// (the stop keys of a picture being built). A window close sets quitRequested.
bool qSDL_TakeStopKey();
