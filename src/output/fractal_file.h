// Fractal files: one INI section FRACTAL with the formula, the view and every parameter,
// then one section per movie waypoint (WAYPOINT_001, WAYPOINT_002, ...) ended by a section
// whose ITERATIONS is empty.
//
// Contents
//   SaveFractalFile / LoadFractalFile      - the file itself
//   LoadFractalFileHeadless                - the same load for programs without dialogs
//   StashFractal / RestoreFractal          - the snapshot Data/Temp.ini (+ Data/Temp.map)
//   ClearFractalCaches                     - drops every ".cache" thumbnail
//   TimeSortKey, FormatSaveTime            - the browser's sort keys of the two times
//   hooks of the overlay-image and random-bit code
//
// The file is read once and written once per call, with the observable rules of our INI
// layer (names without case, first section and key of a name win, "#" comments kept in
// their column, new keys after the last key of their section, foreign keys and sections
// untouched). A save builds the whole new text and puts it in place with one rename, so a
// failed write leaves the old file exactly as it was.
#pragma once

#include <string>

class Fractal;

// Files bigger than this are not fractal files; they are refused like unreadable ones so a
// stray huge file cannot exhaust memory.
inline constexpr long long kMaxFractalFileBytes = 16LL * 1024 * 1024;
// The key of the automatic iteration count (engine/auto_iterations.h): 1 on, 0 off; written
// only once it was switched, and absent (or any other text) leaves it to the view's depth.
inline constexpr char kAutoIterationsKey[] = "AUTO_ITERATIONS";
// Waypoint rows read from one file; sections after this are ignored.
inline constexpr int kMaxWaypointRows = 10000;

// Writes the live state of f to path (updating an existing file in place) and deletes the
// thumbnail path + ".cache". True when the new text was written and the file is there;
// false leaves an existing file as it was.
bool SaveFractalFile(Fractal& f, const std::string& path, const std::string& name,
                     const std::string& description, const std::string& savedBy,
                     const std::string& knownAuthor, int fixedPalette, int saveSeed,
                     int fixedAspectRatio);

// The text of a fractal file of f as it is now (its live values, the record's texts and
// times, its waypoints), for pictures to carry: a fractal loaded from it draws the same
// picture. The palette is marked as the fractal's own (the picture carries it too).
std::string FractalFileText(const Fractal& f, int fixedAspectRatio);

// Reads the file into f.record and makes it the live fractal; a deep view asking for more
// than kMaxDeepIterations gets that many (said in the status message). allWaypoints false reads at
// most WAYPOINT_001; interactive asks for the custom text and the overlay and random-bit
// files (skipped while their choosers are not installed); loadOverlayImage loads the image
// the file names. False (status "Error while loading Fractal <old name>", nothing changed)
// when the file is missing or unreadable.
bool LoadFractalFile(Fractal& f, const std::string& path, bool allWaypoints, bool interactive,
                     bool loadOverlayImage);

// The load of a fractal file's text held in memory (a picture's), as LoadFractalFileHeadless
// loads a file at path (which names it: record.filePath and fileTitle).
bool LoadFractalText(Fractal& f, const std::string& text, const std::string& path);

// Why a text is refused as a fractal for a render ("" when it is taken): it has no FRACTAL
// section, or its deep view's keys are there but cannot be read. (The program's own load
// keeps its fallbacks: no section reads as the defaults, unreadable deep keys as the edges.)
std::string FractalTextRefusal(const std::string& text);

// The most iterations a view below double's precision takes: its reference orbit is kept in
// memory (about 200 bytes an iteration with its composed steps), so a million iterations take
// about 200 MB. The shipped deep fractals take at most about 30,000.
inline constexpr int kMaxDeepIterations = 1000000;

// The reason f's iterations are refused for its view ("" when they are taken): more than
// kMaxDeepIterations while its pictures are computed by the deep path.
std::string DeepIterationsRefusal(const Fractal& f);

// The headless renderer's load: every waypoint, no dialogs, the overlay image loaded, and
// the iterations as the file asks for them (the renderer refuses what a deep view may not
// have; LoadFractalFile gives such a file kMaxDeepIterations).
// 1 when the file was read, 0 when it could not be.
int LoadFractalFileHeadless(Fractal& f, const std::string& path);

// Saves the whole fractal (seed, palette and aspect fixed) to programFolder + "Data/Temp.ini"
// and its palette to "Data/Temp.map"; RestoreFractal reads both back. False when either
// could not be written: a restore would then bring back an older fractal.
bool StashFractal(Fractal& f);
void RestoreFractal(Fractal& f);
// theFractal forms.
bool StashFractal();
void RestoreFractal();

// Deletes every ".cache" file in programFolder + "Fractal_Types/" and "My_Fractals/".
void ClearFractalCaches();
void ClearFractalCaches(const std::string& folder);

// "dd.mm.yyyy hh:mm:ss" -> "yyyymmddhhmmss"; any text of another length -> "0".
std::string TimeSortKey(const std::string& time);
// The local time now as the files store it.
std::string FormatSaveTime();

// ---- hooks of the questions of an interactive load and of the overlay-image and random-bit
// code --------------------------------------------------------------------------------------
// Each stays null until that code installs it; a null question or chooser is not asked, a
// null loader leaves the data unloaded.

// Lets the user edit the fractal's custom text, offered as stored; false (text unchanged)
// when the user cancels.
extern bool (*askCustomText)(std::string& text);

// Lets the user pick an overlay image and calc method; false when none was chosen.
extern bool (*chooseOverlayImage)(Fractal& f, std::string& imageFile, int& calcMethod);
// Lets the user pick a random-bit file; false when none was chosen.
extern bool (*chooseRandomBitFile)(Fractal& f, std::string& randomFile);
// Loads a true random bit file (full path) into f; false when it cannot.
extern bool (*loadRandomBitFile)(Fractal& f, const std::string& path);
