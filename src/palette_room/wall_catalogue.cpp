/*
 * Fills the global wallCatalogue with a plain-wall row and the image files of the Walls folder,
 * picks the current row from the standard-wall setting, and steps through rows with wraparound.
 * BuildWallCatalogue scans first and then loads the current row's image; the scan always leaves
 * that index valid.
 */
#include "palette_room/wall_catalogue.h"

#include <algorithm>
#include <filesystem>

#include "core/program_state.h"
#include "core/settings.h"
#include "palette_room/palette_room.h"
#include "platform/paths.h"

WallCatalogue wallCatalogue;

namespace {
// ASCII only: bytes outside 'a'..'z', non-ASCII ones included, compare unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}
}  // namespace

void ScanWallCatalogue(const std::string& folder, const std::string& settings) {
  // The sort below starts at begin() + 1, so this row stays at index 0.
  std::vector<WallRow> rows{{kPlainWall, ""}};
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string walls = ResolveCaseInsensitive(base + "Walls");
  // Sorted without letter case already; hidden files (the folder's .keep) are no walls.
  for (const std::string& file : ListFolder(walls, false))
    rows.push_back({std::filesystem::path(file).stem().string(), walls + "/" + file});
  // By name, not file name: "Brick.old.png" (name "Brick.old") comes after "Brick.png".
  std::stable_sort(rows.begin() + 1, rows.end(), [](const WallRow& a, const WallRow& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return Upper(x) < Upper(y); });
  });

  const std::string wanted = SettingString(Setting::RoomStandardWall, settings);
  int current = 0;
  // An empty setting, or one that matches no row, leaves row 0; with duplicate names the first
  // match wins.
  if (!wanted.empty()) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (EqualNoCase(rows[i].name, wanted)) {
        current = static_cast<int>(i);
        break;
      }
  }
  wallCatalogue.rows = std::move(rows);
  wallCatalogue.current = current;
}

void BuildWallCatalogue() {
  ScanWallCatalogue(programFolder, settingsPath);
  LoadWallTexture(wallCatalogue.rows[static_cast<size_t>(wallCatalogue.current)].path);
}

int NextWallRow(int row) {
  const int n = static_cast<int>(wallCatalogue.rows.size());
  if (n == 0) return 0;
  // Out-of-range rows restart at 0; with 3 rows, 2 gives 0 and -5 gives 0.
  return row + 1 >= n || row < 0 ? 0 : row + 1;
}

int PreviousWallRow(int row) {
  const int n = static_cast<int>(wallCatalogue.rows.size());
  if (n == 0) return 0;
  // With 3 rows, 0 gives 2 and 7 gives 2.
  return row - 1 < 0 || row >= n ? n - 1 : row - 1;
}
