#include "app/main_menu.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "console/char_block.h"
#include "console/console.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "library/fractal_browser.h"
#include "tui/help_texts.h"
#include "app/intro.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"

namespace {
enum MenuItem { kExploreNew, kLoad, kTerrain, kHelp, kOptions, kQuit };

// Rows of the second test page below the character set: the colour test, then the gradient.
constexpr int kColorTestGap = 2;
constexpr int kGradientGap = 19;
}  // namespace

FractalBrowserHook fractalBrowser = nullptr;

const std::vector<std::string>& MainMenuItems() {
  static const std::vector<std::string> items = {
      "Explore new Fractal", "Load Fractal", "Explore 3D Terrain",
      "Show Help",           "Set Options",  "Quit",
  };
  return items;
}

void ShowHelpBox() {
  const int mode = theFractal ? theFractal->mode : kExploreMode;
  TuiMessageBox(BuildHelpText(mode), "Help", 1, 15, 1, 0, 0);
}

bool BrowseFractals(const std::string& folder, const std::string& title, int loadMode) {
  if (fractalBrowser) return fractalBrowser(programFolder + folder, title, loadMode);
  return OpenFractalLibrary(programFolder + folder, title, loadMode == 0);
}

// ExploreTerrain: terrain/terrain_command.cpp.
// ShowOptions: app/options_dialog.cpp.

void MainMenu() {
  // Keys pressed before the menu opened (the Escape that opened it, keys typed while the
  // intro ran) must not choose an item. A pending window close is kept: it still ends us.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  StartupLog("main menu");

  CharBlock screen;
  screen.CaptureScreen();
  int last = 0;
  bool running = true;
  while (running) {
    screen.Paste(0, 0);
    const int chosen = TuiListBox(MainMenuItems(), "Main Menu", 1, last, 32, 15, 1, 1, 15, 15,
                                  1, 1, 16, kAlignCentre);
    if (chosen >= 0) last = chosen;
    switch (chosen) {
      case kExploreNew:
        running = !BrowseFractals("Fractal_Types/", "Select Fractal Function", 0);
        break;
      case kLoad:
        running = !BrowseFractals("My_Fractals/", "Load Fractal", 1);
        break;
      case kTerrain:
        ExploreTerrain();
        break;
      case kHelp:
        ShowHelpBox();
        break;
      case kOptions:
        ShowOptions();
        // The options may have rebuilt the console and the engine: draw and keep it anew.
        if (theFractal) theFractal->RenderExploreView();
        screen.Clear();
        screen.CaptureScreen();
        break;
      case kQuit:
        quitRequested = 1;
        running = false;
        break;
      default:
        running = false;
        break;
    }
    // The window was closed inside the menu or a screen it opened: the user wants out, and
    // every further dialog would return at once anyway.
    if (console.consoleQuit) {
      quitRequested = 1;
      running = false;
    }
  }
}

void CharacterTestScreen() {
  if (console.columns >= 80 && console.rows >= 50) {
    qConsole_DrawCodeTable(15, 9, 1);
    ModalPresent();
    qConsole_WaitKey(1);
    if (console.consoleQuit) return;
  }

  qConsole_Clear(0, 15, 1, 0);
  const CellPos end = qConsole_DrawCharset(1, 1, std::max(1, console.columns - 2), 15, 1);
  // The row the block reached: after a last row filled exactly, that is the row below it.
  const int reached = end.y;
  qConsole_DrawColorTest(1, reached + kColorTestGap);
  if (theFractal) {
    const int entries = std::clamp(theFractal->gradientLength, 0, 256);
    for (int i = 0; i < entries; ++i) {
      const GradientEntry& g = theFractal->gradient[static_cast<size_t>(i)];
      qConsole_PutCharClipped(g.character, i + 1, reached + kGradientGap, g.foreground,
                              g.background, 0);
    }
  }
  ModalPresent();
  qConsole_WaitKey(1);
}
