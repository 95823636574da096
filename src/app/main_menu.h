// The main menu, the screens it shares with the key commands, and the character test screen.
#pragma once

#include <string>
#include <vector>

// The menu's items, top to bottom.
const std::vector<std::string>& MainMenuItems();

// Runs until an item that leaves the menu is chosen, Escape, or the window is closed.
// "Quit" and closing the window set quitRequested.
void MainMenu();

// The code table (on grids of at least 80 x 50), then the character set, the colours and the
// current gradient; each page waits for a key or a mouse release.
void CharacterTestScreen();

// ---- screens shared by the menu and the key commands ------------------------------------------

// The help of the current mode in its message box, over whatever the console shows.
void ShowHelpBox();

// The fractal browser on programFolder + folder; true when a fractal was chosen (and loaded).
// loadMode 0 starts a new fractal from a formula type, 1 loads a saved one.
bool BrowseFractals(const std::string& folder, const std::string& title, int loadMode);
// Tests install their own browser here; null runs the fractal library.
using FractalBrowserHook = bool (*)(const std::string& folder, const std::string& title,
                                int loadMode);
extern FractalBrowserHook fractalBrowser;

// The terrain view with its help switch read from and written back to the settings.
void ExploreTerrain();
// The options dialog; afterwards the console and the engine may have been rebuilt.
void ShowOptions();
