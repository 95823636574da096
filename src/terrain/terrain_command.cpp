/*
 * Runs Terrain Mode from a command. ChooseTerrainSource offers the finished fractal and the image
 * files, remembering the last entry and height mode for the run. CreateTerrain then frees the old
 * terrain, builds theTerrain through TerrainFromFractal or TerrainFromImage, scales it to
 * 0..terrainHeight and hands it to the viewer. Dialogs are drawn over the explore snapshot or a
 * cleared console, and a window close seen in any of them becomes quitRequested, which
 * ExploreTerrain turns into consoleQuit on the way out.
 */
#include "terrain/terrain_command.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <new>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/settings.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "platform/paths.h"
#include "terrain/height_field.h"
#include "terrain/terrain_viewer.h"
#include "app/main_menu.h"
#include "tui/widgets.h"

namespace {
// The choices kept for the run, with their list positions.
std::string lastEntry = kCurrentFractalEntry;
// Used when lastEntry is no longer listed, clamped to the list; 1 is the first entry after
// "<CANCEL>".
int lastEntryPosition = 1;
std::string lastMode = kUseHeightmap;

void ClearBehindBoxes() {
  if (theFractal && theFractal->mode == kExploreMode)
    theFractal->exploreSnapshot.Paste(0, 0);
  else
    qConsole_Clear(0, 15, 0, 0);
}

void ErrorMessage(const std::string& text) {
  ClearBehindBoxes();
  TuiMessageBox(text, "", 1, 15, 4, 0, 0);
}

int ListBox(const std::vector<std::string>& items, const std::string& title, int initial) {
  size_t longest = title.size();
  for (const std::string& s : items) longest = std::max(longest, s.size());
  // At least 20 columns wide, and no wider than the console less six, unless that would be under
  // 20.
  const int width = std::clamp(static_cast<int>(longest) + 2, 20, std::max(20, console.columns - 6));
  return TuiListBox(items, title, 1, initial, width, 15, 1, 1, 15, 15, 1, 0,
                    std::max(1, console.rows - 6), kAlignLeft);
}

void ShowGeneratingNotice() {
  const std::string text = "Generating terrain, please wait...";
  // Drawn before building starts, since building and the normals may take a while.
  if (theFractal && theFractal->mode == kRenderMode) {
    DrawRenderMode(*theFractal);
    qConsole_DrawCaption(text, 255, 255, 255, 1);
  } else {
    if (theFractal) theFractal->exploreSnapshot.Paste(0, 0);
    TuiInfoBox(text, 15, 1, 1);
  }
}
}  // namespace

void ResetTerrainChoices() {
  lastEntry = kCurrentFractalEntry;
  lastEntryPosition = 1;
  lastMode = kUseHeightmap;
}

int TerrainThreads() { return theFractal ? theFractal->renderThreads : renderThreadCount; }

bool ChooseTerrainSource(std::string& entry, std::string& mode) {
  std::vector<std::string> items = {"<CANCEL>"};
  // The fractal is offered only once its render has run every pass.
  if (theFractal && theFractal->renderPass == theFractal->renderPasses)
    items.push_back(kCurrentFractalEntry);
  const std::vector<std::string> files =
      TerrainSourceEntries(programFolder, {"Render_To_File", "Wallpapers"});
  items.insert(items.end(), files.begin(), files.end());
  // A list holding only "<CANCEL>" means there is nothing to choose.
  if (items.size() == 1) {
    ErrorMessage("No image files found!");
    return false;
  }
  for (;;) {
    auto found = std::find(items.begin(), items.end(), lastEntry);
    // The last choice is reselected by name; if it is gone, the same position is used.
    const int initial = found != items.end()
                            ? static_cast<int>(found - items.begin())
                            : std::clamp(lastEntryPosition, 0, static_cast<int>(items.size()) - 1);
    ClearBehindBoxes();
    const int chosen = ListBox(items, "Create 3D Terrain", initial);
    // Zero ("<CANCEL>") or anything below it returns false.
    if (chosen <= 0 || console.consoleQuit) return false;
    lastEntry = items[static_cast<size_t>(chosen)];
    lastEntryPosition = chosen;
    entry = lastEntry;
    if (entry == kCurrentFractalEntry) return true;

    std::vector<std::string> modes = {kUseBrightness};
    if (!FindHeightmapBeside(programFolder, entry).empty()) modes.push_back(kUseHeightmap);
    // Without a heightmap beside the image, brightness is the only mode and no second box appears.
    if (modes.size() == 1) {
      mode = lastMode = kUseBrightness;
      return true;
    }
    // modes is {brightness, heightmap} here, so position 1 reselects the heightmap.
    const int m = ListBox(modes, "", lastMode == kUseHeightmap ? 1 : 0);
    if (console.consoleQuit) return false;
    // Cancelling the mode box returns to the source list instead of ending.
    if (m < 0) continue;
    mode = lastMode = modes[static_cast<size_t>(m)];
    return true;
  }
}

bool TerrainFromFractal(const Fractal& f) {
  // Negative sizes count as 0; the buffer must cover the picture, and a grid under 2 x 2 then
  // fails in TerrainFromIndices.
  const size_t n = static_cast<size_t>(std::max(0, f.renderWidth)) * std::max(0, f.renderHeight);
  if (f.iterationBuffer.size() < n) return false;
  // The palette is flattened into 256 red, green, blue byte triples, the layout TerrainFromIndices
  // reads.
  uint8_t rgb[256 * 3];
  for (int i = 0; i < 256; ++i) {
    rgb[i * 3] = f.palette[static_cast<size_t>(i)].red;
    rgb[i * 3 + 1] = f.palette[static_cast<size_t>(i)].green;
    rgb[i * 3 + 2] = f.palette[static_cast<size_t>(i)].blue;
  }
  return TerrainFromIndices(theTerrain, f.renderWidth, f.renderHeight, f.iterationBuffer.data(),
                            rgb);
}

bool TerrainFromImage(const std::string& path, const Heightmap* heightmap) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return false;
  // One pixel format whatever the file held: red, green, blue bytes.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) return false;
  bool built = false;
  try {
    // Surface rows may be padded out to pitch bytes, so each row's w * 3 bytes is copied into a
    // tightly packed buffer.
    std::vector<uint8_t> pixels(static_cast<size_t>(rgb->w) * static_cast<size_t>(rgb->h) * 3);
    const size_t rowBytes = static_cast<size_t>(rgb->w) * 3;
    for (int y = 0; y < rgb->h; ++y)
      std::copy_n(static_cast<const uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch,
                  rowBytes, pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
    built = TerrainFromPixels(theTerrain, rgb->w, rgb->h, pixels.data(), heightmap);
  } catch (const std::bad_alloc&) {
    built = false;
  }
  // Freed on every path after conversion, including a failed build.
  SDL_FreeSurface(rgb);
  return built;
}

bool CreateTerrain() {
  TerrainView& v = terrainView;
  // The 3D view is left for the dialogs. It is set up again only on cancel, and only when a
  // terrain remains and no quit is pending.
  const bool shown = v.in3D;
  if (shown) Leave3DView(v);
  std::string entry, mode;
  if (!ChooseTerrainSource(entry, mode)) {
    if (console.consoleQuit) quitRequested = 1;
    if (shown && !theTerrain.Empty() && !quitRequested) SetUp3DView(v, theTerrain);
    qSDL_DiscardPendingEvents();
    return false;
  }
  ShowGeneratingNotice();
  // The old terrain is released before building, so any failure below leaves theTerrain empty, and
  // the viewer's F10 handling ends on that.
  FreeTerrainAndLists();

  bool built = false;
  if (entry == kCurrentFractalEntry) {
    built = theFractal && TerrainFromFractal(*theFractal);
  } else if (mode == kUseHeightmap) {
    Heightmap heightmap;
    const std::string found = FindHeightmapBeside(programFolder, entry);
    // A missing or unreadable heightmap is an error; there is no fallback to brightness.
    if (found.empty() || ReadHeightmapFile(found, heightmap) != 0) {
      ErrorMessage("Error while loading Heightmap");
      if (console.consoleQuit) quitRequested = 1;
      return false;
    }
    built = TerrainFromImage(programFolder + entry, &heightmap);
  } else {
    built = TerrainFromImage(programFolder + entry, nullptr);
  }
  if (!built) {
    FreeTerrainAndLists();
    ErrorMessage("Error while creating terrain");
    if (console.consoleQuit) quitRequested = 1;
    return false;
  }
  // Built heights lie in 0..1; this scales them to 0..terrainHeight and computes the normals
  // before the viewer starts.
  NormaliseTerrain(theTerrain, 0.0, terrainHeight, TerrainThreads(), PollNormalsAbort);
  RunTerrainViewer();
  return true;
}

void ExploreTerrain() {
  // The help toggle is read before the viewer runs and saved after it, so a change made in the
  // viewer persists.
  terrainView.showHelp = SettingInt(Setting::TerrainShowHelp, settingsPath) != 0 ? 1 : 0;
  CreateTerrain();
  SetSettingInt(Setting::TerrainShowHelp, terrainView.showHelp, settingsPath);
  // The window was closed somewhere in Terrain Mode: the menu and every dialog end too.
  if (quitRequested) console.consoleQuit = 1;
}
