/*
 * Entry point: scans the arguments for -h/--help and --version, prints the usage text (with the
 * program folder filled in) or the version string, and returns 0 at once; otherwise control passes
 * to RunApplication. SDL_main.h lets SDL supply the platform's entry wrapper around main.
 */
#include <SDL2/SDL_main.h>

#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "core/version.h"
#include "platform/paths.h"

// The window program takes no arguments; only --help and --version answer on the terminal
// and end before any window opens.
int main(int argc, char** argv) {
  // The loop returns at its first recognised flag, so "--version --help" prints only the version.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: mirabo [--help | --version]\n"
          "Mirabo, an interactive fractal explorer: fly through a fractal as coloured\n"
          "characters in Explore Mode, press Return to see it in full in Render Mode.\n"
          "Press F1 in the program for its keys.\n"
          "\n"
          "  -h, --help     print this text and exit\n"
          "      --version  print the version number and exit\n"
          "\n"
          "Settings (Mirabo.ini), saved fractals (My_Fractals/) and pictures\n"
          "(Render_To_File/, Screenshots/, Wallpapers/, Videos/) stay in the program folder:\n"
          "  %s\n"
          "See also mirabo(6) and mirabo-render(1).\n",
          GetProgramFolder().c_str());
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("mirabo %s\n", kMiraboVersion);
      return 0;
    }
  }
  // Unrecognised arguments are ignored silently, and the application's return value becomes the
  // process exit code.
  return RunApplication();
}
