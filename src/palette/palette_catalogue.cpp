#include "palette/palette_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/program_state.h"
#include "core/settings.h"
#include "engine/fractal.h"
#include "palette/palette_load.h"
#include "platform/paths.h"

PaletteCatalogue paletteCatalogue;

namespace {
// The Render Mode bar names the palette in use by the catalogue's current row.
const bool kNamesThePalette = (SetPaletteNameSource(PaletteBarLabel), true);
}  // namespace

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Upper(x) < Upper(y); });
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && UpperCase(s.substr(s.size() - suffix.size())) ==
                                          UpperCase(suffix);
}

bool HasRow(int row) {
  return row >= 0 && row < static_cast<int>(paletteCatalogue.rows.size());
}

bool CatalogueEmpty(Fractal& f) {
  if (!paletteCatalogue.rows.empty()) return false;
  f.SetStatusMessage(kNoPalettesMessage, 1);
  return true;
}

void Remember() { paletteCatalogue.history.push_back(paletteCatalogue.current); }

// The engine keeps untyped handles on the catalogue for code that only has the engine.
void Attach(Fractal& f) {
  f.paletteCatalogue = &paletteCatalogue;
  f.currentPaletteIndex = &paletteCatalogue.current;
}

// The path as one spelling for comparisons: made absolute and tidied, so "./a/../b.map" and
// "b.map" are the same file.
std::string ComparablePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return UpperCase(p.lexically_normal().string());
}
}  // namespace

int InsertPaletteRow(const PaletteRow& row) {
  auto& rows = paletteCatalogue.rows;
  // After rows with the same key: a later arrival never displaces an earlier one.
  const auto at = std::upper_bound(rows.begin(), rows.end(), row,
                                   [](const PaletteRow& a, const PaletteRow& b) {
                                     return LessNoCase(a.sortKey, b.sortKey);
                                   });
  const int index = static_cast<int>(at - rows.begin());
  rows.insert(at, row);
  if (paletteCatalogue.current >= index) ++paletteCatalogue.current;
  for (int& h : paletteCatalogue.history)
    if (h >= index) ++h;
  return index;
}

bool BuildPaletteCatalogue(Fractal& f, const std::string& folder, const std::string& settings) {
  Attach(f);
  paletteCatalogue = PaletteCatalogue{};
  // Stored with "\" but accepted with "/" too, as hand-edited settings may have it.
  const std::string standard =
      UpperCase(NativeToStored(SettingString(Setting::StandardPalette, settings)));

  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string root = ResolveCaseInsensitive(base + "Graphics_Mode_Palettes");
  for (const std::string& category : ListFolder(root, true)) {
    const std::string categoryFolder = root + "/" + category;
    for (const std::string& file : ListFolder(categoryFolder, false)) {
      if (!EndsWithNoCase(file, ".MAP")) continue;
      const std::string title = file.substr(0, file.size() - 4);
      InsertPaletteRow(PaletteRow{category + title, category, file, title,
                                  categoryFolder + "/" + file});
    }
  }

  const int count = static_cast<int>(paletteCatalogue.rows.size());
  if (count == 0) {
    paletteCatalogue.current = -1;
    f.SetStatusMessage(kNoPalettesMessage, 1);
    f.cycleTimer = 0;
    return false;
  }
  paletteCatalogue.current = 0;
  if (!standard.empty()) {
    for (int i = 0; i < count; ++i) {
      const PaletteRow& r = paletteCatalogue.rows[static_cast<size_t>(i)];
      if (UpperCase(r.category + "\\" + r.fileName) == standard) {
        paletteCatalogue.current = i;
        break;
      }
    }
  } else {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    paletteCatalogue.current = std::rand() % count;
  }
  const bool loaded =
      LoadPaletteFile(f, paletteCatalogue.rows[static_cast<size_t>(paletteCatalogue.current)].fullPath);
  f.cycleTimer = 0;
  return loaded;
}

void BuildPaletteCatalogue() {
  if (theFractal) BuildPaletteCatalogue(*theFractal, programFolder, settingsPath);
}

bool LoadStandardPalette(Fractal& f, const std::string& folder, const std::string& settings) {
  return BuildPaletteCatalogue(f, folder, settings);
}

bool LoadStandardPaletteAlone(Fractal& f, const std::string& folder,
                              const std::string& settings) {
  // A setting that names exactly one palette of the collection is loaded without scanning
  // the whole collection (a headless render needs only that file); anything else takes the
  // catalogue's own choice.
  const std::string standard = NativeToStored(SettingString(Setting::StandardPalette, settings));
  const size_t slash = standard.find('\\');
  if (slash != std::string::npos && standard.find('\\', slash + 1) == std::string::npos) {
    const std::string category = standard.substr(0, slash), file = standard.substr(slash + 1);
    auto only = [](const std::vector<std::string>& names, const std::string& name) {
      std::string found;
      int count = 0;
      for (const std::string& n : names)
        if (UpperCase(n) == UpperCase(name)) found = n, ++count;
      return count == 1 ? found : std::string();
    };
    if (!category.empty() && !file.empty() && EndsWithNoCase(file, ".MAP")) {
      std::string base = folder;
      if (!base.empty() && base.back() != '/') base += '/';
      const std::string root = ResolveCaseInsensitive(base + "Graphics_Mode_Palettes");
      const std::string categoryName = only(ListFolder(root, true), category);
      const std::string fileName =
          categoryName.empty() ? "" : only(ListFolder(root + "/" + categoryName, false), file);
      if (!fileName.empty()) {
        Attach(f);
        const bool loaded = LoadPaletteFile(f, root + "/" + categoryName + "/" + fileName);
        f.cycleTimer = 0;
        return loaded;
      }
    }
  }
  return BuildPaletteCatalogue(f, folder, settings);
}

bool SelectPaletteRow(Fractal& f, int row) {
  Attach(f);
  if (!HasRow(row)) {
    CatalogueEmpty(f);
    return false;
  }
  paletteCatalogue.current = row;
  return LoadPaletteFile(f, paletteCatalogue.rows[static_cast<size_t>(row)].fullPath);
}

RowRange PaletteCategoryRange(const std::string& category, int startRow) {
  const auto& rows = paletteCatalogue.rows;
  auto same = [&](int i) { return HasRow(i) && rows[static_cast<size_t>(i)].category == category; };
  int first = startRow;
  while (same(first)) --first;
  int last = startRow;
  while (same(last)) ++last;
  return RowRange{first + 1, last - 1};
}

int NextPaletteCategoryRow(int row) {
  const auto& rows = paletteCatalogue.rows;
  if (rows.empty()) return -1;
  if (!HasRow(row)) return 0;
  const std::string& category = rows[static_cast<size_t>(row)].category;
  for (int i = row + 1; i < static_cast<int>(rows.size()); ++i)
    if (rows[static_cast<size_t>(i)].category != category) return i;
  return 0;
}

int PreviousPaletteCategoryRow(int row) {
  const auto& rows = paletteCatalogue.rows;
  if (rows.empty()) return -1;
  if (!HasRow(row)) return 0;
  const RowRange own = PaletteCategoryRange(rows[static_cast<size_t>(row)].category, row);
  if (own.first > 0) {
    const int before = own.first - 1;
    return PaletteCategoryRange(rows[static_cast<size_t>(before)].category, before).first;
  }
  const int lastRow = static_cast<int>(rows.size()) - 1;
  const RowRange lastRun = PaletteCategoryRange(rows[static_cast<size_t>(lastRow)].category, lastRow);
  // One category only: the last run is our own.
  return lastRun.first <= row ? 0 : lastRun.first;
}

void NextPalette(Fractal& f) {
  if (CatalogueEmpty(f)) return;
  Remember();
  const int next = paletteCatalogue.current + 1;
  SelectPaletteRow(f, next < static_cast<int>(paletteCatalogue.rows.size()) ? next : 0);
}

void PreviousPalette(Fractal& f) {
  if (CatalogueEmpty(f)) return;
  Remember();
  const int previous = paletteCatalogue.current - 1;
  SelectPaletteRow(f, previous >= 0 ? previous
                                    : static_cast<int>(paletteCatalogue.rows.size()) - 1);
}

void NextPaletteCategory(Fractal& f) {
  if (CatalogueEmpty(f)) return;
  Remember();
  SelectPaletteRow(f, NextPaletteCategoryRow(paletteCatalogue.current));
}

void PreviousPaletteCategory(Fractal& f) {
  if (CatalogueEmpty(f)) return;
  Remember();
  SelectPaletteRow(f, PreviousPaletteCategoryRow(paletteCatalogue.current));
}

void RandomPalette(Fractal& f) {
  if (CatalogueEmpty(f)) return;
  Remember();
  SelectPaletteRow(f, std::rand() % static_cast<int>(paletteCatalogue.rows.size()));
}

void PaletteBack(Fractal& f) {
  auto& history = paletteCatalogue.history;
  if (history.empty()) return;
  const int row = history.back();
  if (history.size() >= 2) history.pop_back();
  SelectPaletteRow(f, row);
}

bool SelectPaletteByPath(Fractal& f, const std::string& path, int cycleDirection,
                         int cycleSpeed) {
  Attach(f);
  const std::string resolved = ResolveCaseInsensitive(path);
  if (!FileExists(resolved)) return false;
  const std::filesystem::path p(resolved);
  const std::string fileName = p.filename().string();
  const std::string title = p.stem().string();
  const std::string category = p.parent_path().filename().string();

  f.cycleDirection = cycleDirection;
  f.cycleSpeed = cycleSpeed;

  const std::string wanted = ComparablePath(resolved);
  int row = -1;
  for (size_t i = 0; i < paletteCatalogue.rows.size() && row < 0; ++i)
    if (ComparablePath(paletteCatalogue.rows[i].fullPath) == wanted) row = static_cast<int>(i);
  // The row keeps the file's real spelling: an upper-cased path would name nothing on a
  // file system that minds letter case.
  if (row < 0) row = InsertPaletteRow(PaletteRow{category + title, category, fileName, title, resolved});
  const bool loaded = SelectPaletteRow(f, row);
  f.cycleTimer = 0;
  return loaded;
}

bool StashPalette(Fractal& f) { return SavePaletteFile(f, programFolder + "Data/Temp.map"); }

bool RestorePalette(Fractal& f) { return LoadPaletteFile(f, programFolder + "Data/Temp.map"); }

std::string PaletteBarLabel() {
  const PaletteCatalogue& c = paletteCatalogue;
  if (c.current < 0 || c.current >= static_cast<int>(c.rows.size())) return kNoPalettesMessage;
  const PaletteRow& row = c.rows[static_cast<size_t>(c.current)];
  const RowRange range = PaletteCategoryRange(row.category, c.current);
  char text[512];
  std::snprintf(text, sizeof text, "%s %i/%i - %s", row.category.c_str(),
                c.current - range.first + 1, range.last - range.first + 1, row.title.c_str());
  return text;
}
