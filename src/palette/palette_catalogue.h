// The palette catalogue: every .MAP file one folder below Graphics_Mode_Palettes/, sorted by
// category and title, with the current row and the history of rows left behind.
//
// Contents
//   PaletteRow, PaletteCatalogue, paletteCatalogue   - the one table of the run
//   BuildPaletteCatalogue, LoadStandardPalette       - start-up scan and standard choice
//   SelectPaletteRow, SelectPaletteByPath            - jumps
//   NextPalette ... RandomPalette, PaletteBack       - the moves of Render Mode
//   StashPalette, RestorePalette                     - palette state around other work
//   PaletteCategoryRange, row choices                - what the bar label and the room need
//   PaletteBarLabel                                  - the Render Mode bar's name of the palette
//
// Every move loads the new current row's file into the engine's palette. On an empty
// catalogue (no palette folders shipped) the moves leave the palette as it is and say so in
// the status message.
#pragma once

#include <string>
#include <vector>

class Fractal;

struct PaletteRow {
  std::string sortKey;   // category + title, no separator; ordered without letter case
  std::string category;  // the folder that holds the file
  std::string fileName;  // with extension, as the file system spells it
  std::string title;     // file name without extension
  std::string fullPath;  // native path of the file
};

struct PaletteCatalogue {
  std::vector<PaletteRow> rows;
  int current = -1;  // -1 only while there are no rows
  // Rows left by the moves, oldest first. Never cleared; rows inserted later shift the
  // numbers here with them, so an entry keeps naming the palette it was pushed for.
  std::vector<int> history;
};
extern PaletteCatalogue paletteCatalogue;

// The status message of a move on a catalogue without rows.
inline constexpr const char* kNoPalettesMessage =
    "No palettes found in Graphics_Mode_Palettes";

// Scans folder + "Graphics_Mode_Palettes/<category>/*.MAP", replaces the catalogue, picks the
// STANDARD_PALETTE row (a random one when the setting is empty) and loads it with no palette
// bar showing. True when a palette with all 256 entries was loaded.
bool BuildPaletteCatalogue(Fractal& f, const std::string& folder, const std::string& settings);
// Start-up form: theFractal, programFolder and settingsPath.
void BuildPaletteCatalogue();
// For programs without the interactive shell: the catalogue's standard palette into f.
bool LoadStandardPalette(Fractal& f, const std::string& folder,
                         const std::string& settings);
// The same palette, but when STANDARD_PALETTE names exactly one file of the collection only
// that file is read and the catalogue is left as it was (for a one-picture render).
bool LoadStandardPaletteAlone(Fractal& f, const std::string& folder,
                              const std::string& settings);

// Makes the row current and loads its file; false (and nothing changed) for a row that does
// not exist, else the load result. Pushes nothing on the history.
bool SelectPaletteRow(Fractal& f, int row);

// Each pushes the current row on the history, moves, and loads the new row.
void NextPalette(Fractal& f);
void PreviousPalette(Fractal& f);
void NextPaletteCategory(Fractal& f);
void PreviousPaletteCategory(Fractal& f);
void RandomPalette(Fractal& f);  // rand() modulo the row count, no reseeding
// Back to the row last pushed; the oldest entry stays, so repeated use settles on it.
void PaletteBack(Fractal& f);

// A fractal's own palette file: makes its row current, adding a row (category = the folder
// holding the file) when no row names that file in any letter case. Sets the cycling
// direction and speed, loads the file and hides the palette bar. False when the file is
// missing (nothing changes) or has fewer than 256 entries.
bool SelectPaletteByPath(Fractal& f, const std::string& path, int cycleDirection,
                         int cycleSpeed);

// The scratch copy programFolder + "Data/Temp.map" of the palette as displayed.
bool StashPalette(Fractal& f);
bool RestorePalette(Fractal& f);

struct RowRange {
  int first = 0;
  int last = -1;  // last < first: the start row is not of that category
};
// The run of adjacent rows of exactly that category around the start row.
RowRange PaletteCategoryRange(const std::string& category, int startRow);
// The row choices of the category moves, without history or loading (the Palette Room
// moves by category through these). -1 on an empty catalogue.
int NextPaletteCategoryRow(int row);
int PreviousPaletteCategoryRow(int row);

// Places a row at its sorted position and returns that position (history entries at or
// after it move along).
int InsertPaletteRow(const PaletteRow& row);

// The text under the Render Mode palette bar: "<category> <n>/<count> - <title>" of the current
// row (the catalogue installs it as the engine's PaletteName).
std::string PaletteBarLabel();
