// The walls of the Palette Room: "<plain wall>" and every file of the program folder's Walls/,
// with the current wall and its texture.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kPlainWall = "<plain wall>";

struct WallRow {
  std::string name;  // file title (name without its last extension), or "<plain wall>"
  std::string path;  // full path of the image; empty for the plain wall
};

struct WallCatalogue {
  // Row 0 is always the plain wall; the files follow sorted by name without letter case.
  std::vector<WallRow> rows;
  int current = 0;
  // The current wall's image as a texture (0: plain wall), its size in pixels and the
  // power-of-two size of the texture.
  unsigned texture = 0;
  int imageWidth = 0, imageHeight = 0;
  int textureWidth = 0, textureHeight = 0;
};
extern WallCatalogue wallCatalogue;

// Lists folder + "Walls/" into the catalogue and picks the row STANDARD_WALL names (letter
// case ignored), row 0 when it names none. No image is loaded here.
void ScanWallCatalogue(const std::string& folder, const std::string& settings);
// Start-up: the scan for programFolder and settingsPath, then the current wall's image.
void BuildWallCatalogue();
// The wall rows after and before a row, wrapping.
int NextWallRow(int row);
int PreviousWallRow(int row);
