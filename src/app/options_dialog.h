// "Program Options": the user name and render threads, the graphics mode and the text mode.
//
// Confirmed pages write Mirabo.ini through the settings table and rebuild what depends on
// the values (the engine's threads, the console, or the whole display), keeping the fractal
// through the Data/Temp.ini snapshot. Cancelled pages leave Mirabo.ini untouched.
#pragma once

#include <string>
#include <vector>

// ---- tables (no window needed) -------------------------------------------------------------

// The 32 text grids, row by row: CGA low .. CGA super, EGA .., VGA/8:5 .., 5:4, 4:3, 16:9,
// 5:3, 3:2.
const std::vector<std::string>& TextModePresets();
// The choices of "Text Mode Resolution" for a grid: the presets, and "%i x %i (Custom)"
// appended when none has that size. shown is the entry to preselect (the first preset of the
// size, else the custom entry).
std::vector<std::string> TextModeChoices(int columns, int rows, int& shown);
// Columns and rows of a grid text ("120 x 75 (VGA/8:5 medium detail)"); false when it holds
// no "x" between two numbers.
bool SplitGridText(const std::string& text, int& columns, int& rows);

struct ModeSize {
  int width = 0, height = 0;
};
// The texts of "Screen Resolution" for the sizes the display lists (a size listed again for
// another refresh rate or format counts once): "%i x %i x 32" for every size, then x 24, then
// x 16, the whole list reversed.
std::vector<std::string> GraphicsModeTexts(const std::vector<ModeSize>& sizes);
// The entry "%i x %i x %i" of the mode in use; 0 when it is not listed.
int FindModeText(const std::vector<std::string>& texts, int width, int height, int depth);
// The three numbers of a mode text, as texts, taken around its " x " separators.
bool SplitModeText(const std::string& text, std::string& width, std::string& height,
                   std::string& depth);

// A user name as the settings file can keep it: blanks at both ends go (the file trims them),
// and a "#" (where the file's comments start) makes it unusable. False for an unusable or
// empty name.
bool CleanUserName(const std::string& typed, std::string& name);

// ---- the dialog ----------------------------------------------------------------------------

// The page list; each page runs and comes back to it. Escape, the empty item and "< back"
// end the dialog. theFractal, the console and the window may be new afterwards.
void OptionsDialog();
