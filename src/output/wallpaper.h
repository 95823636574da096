// Set as Wallpaper (F12): the fractal rendered at the desktop's size, converted to a JPEG in
// the user's data folder, kept as a numbered copy in Wallpapers/, and handed to the desktop.
#pragma once

#include <string>
#include <vector>

class Fractal;

// "file://" + the absolute path, every byte outside the unreserved set (and "/")
// percent-encoded: spaces, "%", "#", "?" and non-ASCII letters included.
std::string FileUri(const std::string& absolutePath);

// The commands that set the wallpaper, in the order to try them: the running desktop's own
// way first (from XDG_CURRENT_DESKTOP), then the others. Each entry is one or more command
// lines that must all succeed. Xfce's lines are made once its properties are known, so its
// entry holds only the listing; see XfceImageCommands.
enum class WallpaperSetter { kGsettings, kXfconf, kFeh };
std::vector<WallpaperSetter> WallpaperSetterOrder(const std::string& currentDesktop);
// gsettings: the light and the dark picture of the desktop's schema. The value is first reset,
// so a desktop that ignores an unchanged value still shows the new picture.
std::vector<std::vector<std::string>> GsettingsCommands(const std::string& currentDesktop,
                                                         const std::string& uri);
// xfconf-query: one line for every monitor's and workspace's image property in the listing.
std::vector<std::vector<std::string>> XfceImageCommands(const std::string& listing,
                                                         const std::string& path);

// Tries the setters in order; true when one of them succeeded (for gsettings: every key it
// set reads back as the new picture).
bool SetDesktopWallpaper(const std::string& path);

// The desktop's size, read from display 0 once (at the first call).
void DesktopSize(int& width, int& height);
