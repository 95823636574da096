// The program-wide values: one instance each, alive from start-up to shutdown. They sit in
// core/, below every subsystem, so the engine, the text screens and the output code read them
// without reaching up into the application shell (src/app) that sets them.
#pragma once

#include <string>

#include <SDL2/SDL2_framerate.h>

class Fractal;

extern int quitRequested;
extern std::string programFolder;  // the executable's folder, with a trailing "/"
extern std::string settingsPath;   // programFolder + "Mirabo.ini"
extern Fractal* theFractal;
extern FPSmanager frameRateManager;
extern int screenWidth, screenHeight, screenBitDepth;
extern int maxFpsSetting;          // MAX_FPS as read at start-up
extern int renderThreadCount;      // RENDER_THREADS after detection (1 until read)
extern int runCount;               // RUN_COUNT of this run
extern std::string userName;       // the nickname (USER_NAME); "SAVED BY" of saved fractals
extern int exitCode;               // what the program returns once the frame loop has ended
