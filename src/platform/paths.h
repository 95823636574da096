// Files, folders and the names of them.
//
// On disk the separator is "/". Paths stored in our files (palettes, walls, overlay images,
// random-bit files) are written with "\" and read with either, so settings and fractal files
// move between systems unchanged. Names are compared without letter case, as the files we read
// were named on a system that ignores it: "Standard.INI" opens "standard.ini".
#pragma once

#include <string>
#include <vector>

// The folder of the running executable, with a trailing "/"; "./" if it cannot be found.
std::string GetProgramFolder();

// The path itself when it exists; otherwise the existing path whose components match it
// without letter case; otherwise the path unchanged.
std::string ResolveCaseInsensitive(const std::string& path);

// "\" → "/" and back.
std::string StoredToNative(const std::string& stored);
std::string NativeToStored(const std::string& native);

// Joins a relative path read from a file (either separator) to a folder and resolves it
// without case. A path that could lead out of the folder (absolute, a drive letter, a ".."
// component) or names nothing is refused with false, like a missing file. True does not
// mean the file exists.
bool JoinInside(const std::string& folder, const std::string& relative, std::string& out);

// A regular file (or a link to one) / a folder is there.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// Copies over an existing target; false on any failure.
bool CopyFile(const std::string& from, const std::string& to);
// Deletes a file (never a folder); false when nothing was deleted.
bool DeleteFile(const std::string& path);
// Creates the folder and any missing parents; true when the folder exists afterwards.
bool MakeFolder(const std::string& path);

// Names (not paths) of the sub-folders (folders = true) or files of a folder, hidden names
// (starting with ".") left out, sorted without letter case. Empty for a missing folder.
std::vector<std::string> ListFolder(const std::string& folder, bool folders);

// The user's data folder for files that live outside the program folder (the current
// wallpaper): $XDG_DATA_HOME/Mirabo/, by default ~/.local/share/Mirabo/. Not created here.
std::string XdgDataFolder();
