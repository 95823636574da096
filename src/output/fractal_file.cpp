#include "output/fractal_file.h"

#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <strings.h>
#include <vector>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "engine/auto_iterations.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "output/view_keys.h"
#include "output/waypoints.h"
#include "palette/palette_catalogue.h"
#include "platform/paths.h"

bool (*askCustomText)(std::string& text) = nullptr;
bool (*chooseOverlayImage)(Fractal& f, std::string& imageFile, int& calcMethod) = nullptr;
bool (*chooseRandomBitFile)(Fractal& f, std::string& randomFile) = nullptr;
bool (*loadRandomBitFile)(Fractal& f, const std::string& path) = nullptr;

namespace {

// A fractal file is some forty keys plus sixteen per waypoint, and a long movie path has
// hundreds of waypoints: so a save or load opens the file as one IniDocument and touches it
// once, rather than once per key through the free functions.

std::string Int(int v) { return IniIntText(v); }
std::string Real(double v) { return IniDoubleText(v); }

// Texts from dialogs may hold line breaks, which a key's line cannot; they become spaces
// rather than costing the whole value.
std::string OneLine(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0') continue;
    out += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return out;
}

std::string WaypointSection(int row) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "WAYPOINT_%03i", row + 1);
  return buf;
}

// The sixteen keys every waypoint section has, then the four of a deep view (written only
// when the row holds its texts, or to empty an older file's).
const char* const kWaypointKeys[kWaypointCells] = {
    "ITERATIONS", "MAGNITUDE",  "X1",         "X2",          "Y1",
    "Y2",         "ROTATION",   "MODIFIER_1", "MODIFIER_2",  "MODIFIER_3",
    "MODIFIER_4", "RANDOM_SEED", "TRANSITION_TIME", "OVERLAY_IMAGE_ZOOM",
    "OVERLAY_IMAGE_STRENGTH", "OVERLAY_IMAGE_INJECTION",
    kCentreXKey,  kCentreYKey,  kWidthKey,    kHeightKey};
constexpr int kPlainWaypointKeys = 16;

// Writes the deep view's keys of a section when there are texts. Without texts, keys an
// earlier save left are emptied when `emptyOld`, else kept: they no longer match the edges,
// so a load ignores them, and a fractal loaded where deep views are off and saved unmoved
// keeps its deep view for later.
void PutViewTexts(IniDocument& ini, const std::string& section, const ViewTexts& t,
                  bool emptyOld) {
  const std::pair<const char*, const std::string*> keys[4] = {
      {kCentreXKey, &t.centreX}, {kCentreYKey, &t.centreY}, {kWidthKey, &t.width}, {kHeightKey, &t.height}};
  for (const auto& [key, value] : keys)
    if (!t.Empty() || (emptyOld && ini.HasKey(section, key))) ini.WriteString(section, key, *value);
}

// A seed for RANDOM_SEED=0: the C generator seeded from the clock. Nanoseconds and a count,
// so two loads within one second still get different seeds.
int FreshSeed() {
  static unsigned calls = 0;
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  std::srand(static_cast<unsigned>(now) ^ static_cast<unsigned>(std::time(nullptr)) ^
             (++calls * 2654435761u));
  int seed = 0;
  while (seed == 0) seed = std::rand();
  return seed;
}

std::string TitleOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         strcasecmp(s.c_str() + (s.size() - suffix.size()), suffix.c_str()) == 0;
}

// What StashFractal could not put into the snapshot file: the record's identity as it was.
struct StashedIdentity {
  bool held = false;
  FractalRecord record;
  int randomSeed = 0;  // a seed of 0 would come back as a fresh one
  double overlayZoom = 0, overlayStrength = 0;  // not written while no image is set
  int overlayInjection = 0;
};
StashedIdentity stashed;

const char kSection[] = "FRACTAL";

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string TimeSortKey(const std::string& t) {
  if (t.size() != 19) return "0";
  return t.substr(6, 4) + t.substr(3, 2) + t.substr(0, 2) + t.substr(11, 2) + t.substr(14, 2) +
         t.substr(17, 2);
}

std::string FormatSaveTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &local);
  return buf;
}

namespace {
// The sections of a fractal file with the live state of f and the identity of record r;
// TIME_CREATED is written when `created` is given.
void PutFractal(IniDocument& ini, const Fractal& f, const FractalRecord& r,
                const std::string& name, const std::string& description,
                const std::string& savedBy, const std::string& knownAuthor, int fixedPalette,
                int saveSeed, int fixedAspectRatio, const std::string* created,
                const std::string& changed) {
  const bool image = r.hasImage == 1;
  auto put = [&](const char* key, const std::string& value) { ini.WriteString(kSection, key, OneLine(value)); };
  put("FUNCTION_NO", Int(r.functionNo));
  put("FRACTAL_NAME", name);
  put("FRACTAL_DESC", description);
  put("SAVED_BY", savedBy);
  put("KNOWN_AUTHOR", knownAuthor);
  put("FORMULA", r.formulaText);
  put("FORMULA_DESC", r.formulaDescription);
  if (created) put("TIME_CREATED", *created);
  put("TIME_CHANGED", changed);
  put("FIXED_PALETTE", Int(fixedPalette));
  put("FIXED_ASPECT_RATIO", Int(fixedAspectRatio));
  put("CYCLE_SPEED", Int(fixedPalette == 1 ? f.cycleSpeed : 1));
  put("CYCLE_DIRECTION", Int(fixedPalette == 1 ? f.cycleDirection : 1));
  put("ITERATIONS", Int(f.iterations));
  put("MAGNITUDE", Real(f.bailout));
  const double modifiers[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  for (int i = 0; i < 4; ++i)
    put(("MODIFIER_" + Int(i + 1)).c_str(), r.modifierUsed[i] ? Real(modifiers[i]) : "");
  if (!r.customString1.empty()) put("CUSTOM_STRING1", r.customString1);
  put("HAS_IMAGE", Int(r.hasImage));
  put("IMAGE_FILE", image ? r.imageFile : "");
  put("IMAGE_CALC_METHOD", image ? Int(r.imageCalcMethod) : "");
  put("OVERLAY_IMAGE_ZOOM", image ? Real(f.overlayZoom) : "");
  put("OVERLAY_IMAGE_STRENGTH", image ? Real(f.overlayStrength) : "");
  put("OVERLAY_IMAGE_INJECTION", image ? Real(f.overlayInjection) : "");
  put("RANDOM_FILE", r.randomFile);
  put("RANDOM_SEED", r.isRandom == 1 ? Int(saveSeed == 1 ? f.randomSeed : 0) : "");
  put("X1", Real(f.x1));
  put("Y1", Real(f.y1));
  put("X2", Real(f.x2));
  put("Y2", Real(f.y2));
  // A view that X1 ... Y2 cannot hold also goes as texts. Edges assigned directly (not
  // through the view) are the view that is meant: then the texts would contradict them.
  ViewTexts texts;
  if (f.ViewInSync() && ViewNeedsTexts(f.view)) texts = TextsOfView(f.view);
  PutViewTexts(ini, kSection, texts, false);
  put("ROTATION", Real(f.rotation));
  // The colouring's keys only where it is not the plain index (an older save's are emptied).
  for (const auto& [key, value] : ColouringKeys(f.colouring))
    if (!value.empty() || ini.HasKey(kSection, key)) put(key.c_str(), value);
  // The automatic iteration count only where it was switched (an older save's is emptied
  // where the view's depth decides again).
  if (f.autoIterations >= 0 || ini.HasKey(kSection, kAutoIterationsKey))
    put(kAutoIterationsKey, f.autoIterations >= 0 ? Int(f.autoIterations != 0 ? 1 : 0) : "");
  put("TIME_TO_RENDER", "");

  const int rows = static_cast<int>(f.waypointTable.size());
  for (int i = 0; i < rows; ++i) {
    const std::string section = WaypointSection(i);
    const auto& row = f.waypointTable[i];
    for (int c = 0; c < kPlainWaypointKeys; ++c) ini.WriteString(section, kWaypointKeys[c], OneLine(row[c]));
    PutViewTexts(ini, section,
                 ViewTexts{OneLine(row[kWpCentreX]), OneLine(row[kWpCentreY]),
                           OneLine(row[kWpWidth]), OneLine(row[kWpHeight])},
                 true);
  }
  // Ends the chain, so sections left from a longer path of an earlier save are never read.
  ini.WriteString(WaypointSection(rows), "ITERATIONS", "");
}
}  // namespace

bool SaveFractalFile(Fractal& f, const std::string& requestedPath, const std::string& name,
                     const std::string& description, const std::string& savedBy,
                     const std::string& knownAuthor, int fixedPalette, int saveSeed,
                     int fixedAspectRatio) {
  const std::string path = ResolveCaseInsensitive(requestedPath);
  IniDocument ini = IniDocument::Open(path, kMaxFractalFileBytes);
  // An existing file we cannot read must not be replaced by one that lost its foreign keys.
  if (ini.Unreadable()) return false;
  const bool existed = ini.Exists();
  DeleteFile(path + ".cache");
  const std::string now = FormatSaveTime();
  PutFractal(ini, f, f.record, name, description, savedBy, knownAuthor, fixedPalette, saveSeed,
             fixedAspectRatio, existed ? nullptr : &now, existed ? now : "");
  // A refused write (a read-only file, say) is a failed save even though a file is there.
  return ini.Save(path) != 0 && FileExists(path);
}

std::string FractalFileText(const Fractal& f, int fixedAspectRatio) {
  FractalRecord r = f.record;
  // Whatever the picture depends on is written: a seed of 0 stays 0 (RANDOM_SEED=0 would
  // draw a fresh one), and a modifier that is not 0 is written even where the record does
  // not mark it as used (an empty value reads back as 0).
  r.isRandom = f.randomSeed != 0 ? 1 : 0;
  const double modifiers[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  for (int i = 0; i < 4; ++i)
    if (modifiers[i] != 0.0) r.modifierUsed[i] = 1;
  IniDocument ini;
  PutFractal(ini, f, r, r.name, r.description, r.savedBy, r.knownAuthor, 1, 1, fixedAspectRatio,
             &r.timeCreated, r.timeChanged);
  return ini.Text();
}

namespace {
// boundIterations: a deep view asking for more iterations than it may have gets the most it
// may have (the program's loads); the renderer's loads keep what was asked and refuse it.
bool LoadFromDocument(Fractal& f, const IniDocument& ini, const std::string& path,
                      bool allWaypoints, bool interactive, bool loadOverlayImage,
                      bool boundIterations);

bool LoadPath(Fractal& f, const std::string& requestedPath, bool allWaypoints, bool interactive,
              bool loadOverlayImage, bool boundIterations) {
  const std::string path = ResolveCaseInsensitive(requestedPath);
  const IniDocument ini = IniDocument::Open(path, kMaxFractalFileBytes);
  if (!FileExists(path) || !ini.Exists()) {
    f.SetStatusMessage("Error while loading Fractal " + f.record.name, 0);
    return false;
  }
  return LoadFromDocument(f, ini, path, allWaypoints, interactive, loadOverlayImage,
                          boundIterations);
}
}  // namespace

bool LoadFractalFile(Fractal& f, const std::string& requestedPath, bool allWaypoints,
                     bool interactive, bool loadOverlayImage) {
  return LoadPath(f, requestedPath, allWaypoints, interactive, loadOverlayImage, true);
}

bool LoadFractalText(Fractal& f, const std::string& text, const std::string& path) {
  return LoadFromDocument(f, IniDocument::FromText(text), path, true, false, true, false);
}

std::string FractalTextRefusal(const std::string& text) {
  const IniDocument ini = IniDocument::FromText(text);
  bool hasSection = false;
  for (const std::string& name : ini.SectionNames())
    if (strcasecmp(name.c_str(), kSection) == 0) hasSection = true;
  if (!hasSection) return "holds no [FRACTAL] section";
  const ViewTexts t{ini.ReadString(kSection, kCentreXKey, ""), ini.ReadString(kSection, kCentreYKey, ""),
                    ini.ReadString(kSection, kWidthKey, ""), ini.ReadString(kSection, kHeightKey, "")};
  PlaneView v;
  if (!t.Empty() && !ViewFromTexts(t, v))
    return std::string("holds a deep view that cannot be read (") + kCentreXKey + ", " +
           kCentreYKey + ", " + kWidthKey + ", " + kHeightKey + ")";
  return "";
}

// The automatic count never asks a deep view for more than it takes.
static_assert(kMostAutoIterations <= kMaxDeepIterations);

std::string DeepIterationsRefusal(const Fractal& f) {
  if (f.iterations <= kMaxDeepIterations || !DeepZoomAvailable(f) ||
      !(DeepPathApplies(f) || !f.view.ExactDoubles()))
    return "";
  return "a view below double's precision takes at most " + std::to_string(kMaxDeepIterations) +
         " iterations (its reference orbit is kept in memory); this one asks for " +
         std::to_string(f.iterations);
}

namespace {
bool LoadFromDocument(Fractal& f, const IniDocument& ini, const std::string& path,
                      bool allWaypoints, bool interactive, bool loadOverlayImage,
                      bool boundIterations) {
  FractalRecord& r = f.record;
  r.filePath = path;
  const std::string title = TitleOf(path);
  if (title != "Temp") r.fileTitle = title;

  auto text = [&](const char* key, const char* def = "") { return ini.ReadString(kSection, key, def); };
  auto integer = [&](const char* key, const char* def) { return ini.ReadInt(kSection, key, def); };
  // A number no view can hold (nan, inf, 1e309) reads as if the key were absent: a damaged
  // file then shows the default picture instead of one flat colour that no key can leave.
  auto real = [&](const char* key, const char* def) {
    const double v = ini.ReadDouble(kSection, key, def);
    return std::isfinite(v) ? v : std::atof(def);
  };

  r.functionNo = integer("FUNCTION_NO", "100");
  const std::string name = text("FRACTAL_NAME");
  if (!name.empty()) r.name = name;
  r.description = text("FRACTAL_DESC");
  r.savedBy = text("SAVED_BY");
  r.knownAuthor = text("KNOWN_AUTHOR");
  r.formulaText = text("FORMULA");
  r.formulaDescription = text("FORMULA_DESC");
  r.timeCreated = text("TIME_CREATED");
  r.timeCreatedKey = TimeSortKey(r.timeCreated);
  r.timeChanged = text("TIME_CHANGED");
  r.timeChangedKey = TimeSortKey(r.timeChanged);
  r.fixedPalette = integer("FIXED_PALETTE", "0");
  r.fixedAspectRatio = integer("FIXED_ASPECT_RATIO", "0");
  r.cycleSpeed = integer("CYCLE_SPEED", "1");
  r.cycleDirection = integer("CYCLE_DIRECTION", "1");
  r.iterations = integer("ITERATIONS", "64");
  r.bailout = real("MAGNITUDE", "100.0");
  const char* const modifierDefaults[4] = {"1.0", "2.0", "0.0", "0.0"};
  double modifiers[4];
  for (int i = 0; i < 4; ++i) {
    const std::string key = "MODIFIER_" + Int(i + 1);
    r.modifierUsed[i] = text(key.c_str()).empty() ? 0 : 1;
    modifiers[i] = real(key.c_str(), modifierDefaults[i]);
  }
  r.modifier1 = modifiers[0];
  r.modifier2 = modifiers[1];
  r.modifier3 = modifiers[2];
  r.modifier4 = modifiers[3];
  r.customString1 = text("CUSTOM_STRING1");
  r.hasImage = integer("HAS_IMAGE", "0");
  r.imageFile = text("IMAGE_FILE");
  r.imageCalcMethod = integer("IMAGE_CALC_METHOD", "0");
  r.overlayZoom = real("OVERLAY_IMAGE_ZOOM", "0.0");
  r.overlayStrength = real("OVERLAY_IMAGE_STRENGTH", "0.0");
  r.overlayInjection = integer("OVERLAY_IMAGE_INJECTION", "2");
  r.randomFile = text("RANDOM_FILE");
  // An absent key is no seed at all; only a present one reads its number (default 0).
  if (!text("RANDOM_SEED").empty()) {
    r.isRandom = 1;
    r.randomSeed = integer("RANDOM_SEED", "0");
    if (r.randomSeed == 0) r.randomSeed = FreshSeed();
  } else {
    r.isRandom = 0;
    r.randomSeed = 0;
  }
  r.x1 = real("X1", "-2.2");
  r.y1 = real("Y1", "-1.5");
  r.x2 = real("X2", "0.8");
  r.y2 = real("Y2", "1.5");
  r.rotation = real("ROTATION", "0.0");
  // The colouring: absent keys are the plain index, a key that does not read is its default.
  f.colouring = ColouringSettings();
  for (const auto& [key, name] : kColouringKeyNames) {
    const std::string value = text(key);
    std::string ignored;
    if (!value.empty()) SetColouringValue(f.colouring, name, value, ignored);
  }
  // The automatic iteration count: 1 on, 0 off; absent or anything else leaves it to the
  // view's depth.
  const std::string autoText = text(kAutoIterationsKey);
  f.autoIterations = autoText == "1" ? 1 : autoText == "0" ? 0 : -1;
  // The deep view counts only while X1 ... Y2 are still the edges it was written with, and
  // only where deep views are allowed (DEEP_ZOOM): else the file means its edges, as always.
  r.hasDeepView = false;
  r.deepView = PlaneView();
  // Edges that are one point (X1 = X2 and Y1 = Y2, as a deep view's edges round) cannot be
  // what the file means: its deep view counts then even where they do not give it back. (An
  // edge moved by hand wins over the texts.)
  const bool pointEdges = r.x1 == r.x2 && r.y1 == r.y2;
  const bool flatEdges = r.x1 == r.x2 || r.y1 == r.y2;
  std::string unreadView;
  if (f.deepZoom != 0) {
    const ViewTexts t{text(kCentreXKey), text(kCentreYKey), text(kWidthKey), text(kHeightKey)};
    PlaneView v;
    const bool read = !t.Empty() && ViewFromTexts(t, v);
    if (read && (pointEdges || EdgesAsWritten(v, r.x1, r.y1, r.x2, r.y2))) {
      r.hasDeepView = true;
      r.deepView = std::move(v);
    } else if (!t.Empty() && !read && flatEdges) {
      unreadView = "; its deep view cannot be read and its edges enclose nothing";
    }
  }

  if (interactive) {
    if (!r.customString1.empty() && askCustomText) askCustomText(r.customString1);
    if (r.hasImage == 1 && chooseOverlayImage &&
        !chooseOverlayImage(f, r.imageFile, r.imageCalcMethod))
      r.imageFile = "";
  }

  // No image is injected until one is loaded for this fractal.
  f.overlayPixels = nullptr;
  f.overlayStorage.clear();
  f.overlayStorage.shrink_to_fit();
  f.overlayWidth = f.overlayHeight = 0;
  if (loadOverlayImage && r.hasImage == 1 && !r.imageFile.empty() && reloadOverlayImage) {
    std::string image;
    if (JoinInside(f.overlayFolder, r.imageFile, image)) reloadOverlayImage(f, image);
  }
  if (interactive && !r.randomFile.empty() && chooseRandomBitFile &&
      !chooseRandomBitFile(f, r.randomFile))
    r.randomFile = "";
  if (!r.randomFile.empty() && loadRandomBitFile) {
    std::string bits;
    if (JoinInside(f.randomBitsFolder, r.randomFile, bits)) loadRandomBitFile(f, bits);
  }

  f.SetFractal(r.functionNo, r.iterations, r.bailout, r.rotation, r.randomSeed, r.x1, r.x2,
               r.y1, r.y2, r.modifier1, r.modifier2, r.modifier3, r.modifier4,
               r.hasDeepView ? 1 : r.fixedAspectRatio, r.overlayZoom, r.overlayStrength,
               r.overlayInjection);
  if (r.hasDeepView) {
    f.SetPlaneView(r.deepView);
    if (r.fixedAspectRatio == 0) f.CorrectAspectRatio(f.renderWidth, f.renderHeight);
  }

  for (int row = 0; row < kMaxWaypointRows; ++row) {
    const std::string section = WaypointSection(row);
    if (ini.ReadString(section, "ITERATIONS", "").empty()) break;
    WaypointRow cells;
    for (int c = 0; c < kWaypointCells; ++c) {
      cells[c] = ini.ReadString(section, kWaypointKeys[c], "");
      // Likewise for a waypoint (cell 0, ITERATIONS, is whole): a number that is not finite
      // is an absent, empty cell. The deep texts are judged as a whole when they are used.
      if (c != 0 && c < kPlainWaypointKeys && !std::isfinite(std::atof(cells[c].c_str())))
        cells[c].clear();
    }
    f.waypointTable.push_back(std::move(cells));
    f.currentWaypoint = 0;
    if (!allWaypoints) break;
  }

  // A deep view's reference orbit is kept in memory: a file asking for more iterations than
  // it may hold is drawn with the most it takes (the previews and Explore Mode alike).
  std::string lowered;
  if (boundIterations && !DeepIterationsRefusal(f).empty()) {
    lowered = "; iterations lowered to " + Int(kMaxDeepIterations) + " (a deep view's most)";
    r.iterations = kMaxDeepIterations;
    f.SetIterations(kMaxDeepIterations);
  }
  const std::string notes = lowered + unreadView;
  f.SetStatusMessage("Fractal " + r.name + " loaded" + notes, notes.empty() ? 0 : 1);
  return true;
}
}  // namespace

int LoadFractalFileHeadless(Fractal& f, const std::string& path) {
  return LoadPath(f, path, true, false, true, false) ? 1 : 0;
}

bool StashFractal(Fractal& f) {
  const std::string temp = programFolder + "Data/Temp.ini";
  DeleteFile(temp);
  // The snapshot carries the record's own texts, not empty ones: a restore must not cost the
  // description and authors the save dialog offers next.
  const FractalRecord& r = f.record;
  const bool saved = SaveFractalFile(f, temp, r.name, r.description, r.savedBy, r.knownAuthor, 1, 1, 1);
  stashed.held = true;
  stashed.record = r;
  stashed.randomSeed = f.randomSeed;
  stashed.overlayZoom = f.overlayZoom;
  stashed.overlayStrength = f.overlayStrength;
  stashed.overlayInjection = f.overlayInjection;
  const bool paletteSaved = StashPalette(f);
  return saved && paletteSaved;
}

void RestoreFractal(Fractal& f) {
  LoadFractalFile(f, programFolder + "Data/Temp.ini", true, false, true);
  if (stashed.held) {
    // The snapshot's own file times and path are those of Temp.ini; the fractal's are these.
    FractalRecord& r = f.record;
    r.filePath = stashed.record.filePath;
    r.fileTitle = stashed.record.fileTitle;
    r.timeCreated = stashed.record.timeCreated;
    r.timeCreatedKey = stashed.record.timeCreatedKey;
    r.timeChanged = stashed.record.timeChanged;
    r.timeChangedKey = stashed.record.timeChangedKey;
    r.fixedPalette = stashed.record.fixedPalette;
    r.fixedAspectRatio = stashed.record.fixedAspectRatio;
    r.cycleSpeed = stashed.record.cycleSpeed;
    r.cycleDirection = stashed.record.cycleDirection;
    r.randomSeed = stashed.record.randomSeed;
    f.randomSeed = stashed.randomSeed;
    if (r.hasImage != 1) {
      r.overlayZoom = stashed.record.overlayZoom;
      r.overlayStrength = stashed.record.overlayStrength;
      r.overlayInjection = stashed.record.overlayInjection;
      f.overlayZoom = stashed.overlayZoom;
      f.overlayStrength = stashed.overlayStrength;
      f.overlayInjection = stashed.overlayInjection;
    }
    stashed.held = false;
  }
  RestorePalette(f);
}

bool StashFractal() {
  return theFractal && StashFractal(*theFractal);
}

void RestoreFractal() {
  if (theFractal) RestoreFractal(*theFractal);
}

void ClearFractalCaches(const std::string& folder) {
  for (const char* sub : {"Fractal_Types/", "My_Fractals/"}) {
    const std::string dir = folder + sub;
    for (const std::string& name : ListFolder(dir, false))
      if (EndsWithNoCase(name, ".cache")) DeleteFile(dir + name);
  }
}

void ClearFractalCaches() { ClearFractalCaches(programFolder); }
