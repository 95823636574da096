#include "core/program_state.h"

int quitRequested = 0;
std::string programFolder;
std::string settingsPath;
Fractal* theFractal = nullptr;
FPSmanager frameRateManager;
int screenWidth = 0, screenHeight = 0, screenBitDepth = 0;
int maxFpsSetting = 60;
int renderThreadCount = 1;
int runCount = 0;
std::string userName;
int exitCode = 0;
