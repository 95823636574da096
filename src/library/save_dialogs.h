// The two forms that write the user's fractal files: S saves the current fractal into
// My_Fractals under a name of the user's choice, F2 in the browser edits a saved file's texts.
#pragma once

#include <string>

class Fractal;

// The file a typed FILE NAME is saved as: the name itself when it ends in ".INI" in any
// letter case, else the name with ".ini" appended. "" for names that would not name a file
// inside My_Fractals (a "/" or "\", "." and "..", a name starting with "." that the browser
// would never list).
std::string SaveFileName(const std::string& typed);
// Why a typed file name cannot be taken (a folder separator, a leading "."), naming the
// character; empty when it can.
std::string SaveFileNameProblem(const std::string& typed);

// The save form over f; the outcome is the status message. Uses programFolder and the user
// name of settingsPath.
void SaveFractalDialog(Fractal& f);
void SaveFractalDialog();  // theFractal

// The edit form of a file's name, description, saved-by and authors. False for a missing
// file or a failed write (the file then stays as it was); true after a write, CANCEL or
// Escape.
bool EditFractalDialog(const std::string& path);
