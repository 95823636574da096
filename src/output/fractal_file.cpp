#include "output/fractal_file.h"

#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/app.h"
#include "app/ini_file.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "palette/palette_catalogue.h"
#include "platform/paths.h"
#include "tui/widgets.h"

bool (*chooseOverlayImage)(Fractal& f, std::string& imageFile, int& calcMethod) = nullptr;
bool (*chooseRandomBitFile)(Fractal& f, std::string& randomFile) = nullptr;
bool (*loadRandomBitFile)(Fractal& f, const std::string& path) = nullptr;

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// The file as text, read and edited in memory.
//
// The INI layer opens the file for every key. A fractal file is some forty keys plus sixteen
// per waypoint, and a long movie path has hundreds of waypoints: key by key, loading and
// saving grow with the square of the path. So the file is parsed once, and edited with the
// same rules the INI layer applies to one key at a time, which keeps files written by either
// interchangeable.

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Line {
  std::string text;
  std::string end;  // "\n", "\r\n" or "" for a last line without one
};

bool ParseHeader(std::string_view text, std::string_view& name) {
  text = Trim(text);
  if (text.empty() || text.front() != '[') return false;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(text.substr(1, close - 1));
  return true;
}

bool ParseKey(std::string_view text, std::string_view& key, std::string_view& value,
              std::size_t& valueStart) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(text.substr(0, eq));
  valueStart = eq + 1;
  while (valueStart < text.size() && IsBlank(text[valueStart])) ++valueStart;
  value = Trim(text.substr(valueStart));
  return true;
}

// What a read returns for a raw value: cut to the longest value, before any "#", without
// the blanks in front of the comment.
std::string StripComment(std::string value) {
  if (value.size() > kIniMaxValueLength) value.resize(kIniMaxValueLength);
  const std::size_t hash = value.find('#');
  if (hash != std::string::npos) value.resize(hash);
  while (!value.empty() && IsBlank(value.back())) value.pop_back();
  return value;
}

// A new value in front of the old value's comment, the comment staying in its column.
std::string KeepComment(const std::string& value, const std::string& raw) {
  const std::size_t k = raw.find('#');
  if (k == std::string::npos) return value;
  if (k == 0) return value + raw;
  const std::size_t from = IsBlank(raw[k - 1]) ? k - 1 : k;
  std::string out = value;
  if (out.size() < from) out.append(from - out.size(), ' ');
  out.append(raw, from, std::string::npos);
  return out;
}

// One section: its header line and the lines up to the next header. Lines before the first
// header form a block without a header.
struct Block {
  bool hasHeader = false;
  std::string lowerName;
  std::vector<Line> lines;  // lines[0] is the header when hasHeader
};

class IniText {
 public:
  // False when the file is there but cannot be read (or is far too big to be ours).
  bool Load(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return true;  // no file: an empty text
    if (!fs::is_regular_file(st)) return false;
    const auto size = fs::file_size(path, ec);
    if (ec || size > static_cast<std::uintmax_t>(kMaxFractalFileBytes)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data(static_cast<std::size_t>(size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return false;
    exists_ = true;
    Parse(data);
    return true;
  }

  bool exists() const { return exists_; }

  // The raw value (trimmed, comment still on it) of the first key of the name in the first
  // section of the name; false when either is missing.
  bool Raw(std::string_view section, std::string_view key, std::string& value) const {
    const Block* b = Find(section);
    if (!b) return false;
    const std::string k = Lower(Trim(key));
    for (std::size_t i = 1; i < b->lines.size(); ++i) {
      std::string_view lk, lv;
      std::size_t start;
      if (!ParseKey(b->lines[i].text, lk, lv, start)) continue;
      if (Lower(lk) == k) {
        value = std::string(lv);
        return true;
      }
    }
    return false;
  }

  std::string Read(std::string_view section, std::string_view key, const std::string& def) const {
    std::string value;
    if (!Raw(section, key, value)) value = def;
    return StripComment(std::move(value));
  }
  bool Has(std::string_view section, std::string_view key) const {
    std::string value;
    return Raw(section, key, value);
  }
  int ReadInt(std::string_view section, std::string_view key, const std::string& def) const {
    const long v = std::strtol(Read(section, key, def).c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
  }
  double ReadDouble(std::string_view section, std::string_view key, const std::string& def) const {
    return std::atof(Read(section, key, def).c_str());
  }

  // The INI layer's write of one key, in memory. False for text that cannot stand on one line.
  bool Write(const std::string& section, const std::string& key, const std::string& value) {
    if (!Storable(section, key, value)) return false;
    const std::string_view sec = Trim(section), k = Trim(key);
    Block* b = Find(sec);
    if (b) {
      int lastKey = 0;
      for (std::size_t i = 1; i < b->lines.size(); ++i) {
        std::string_view lk, lv;
        std::size_t start;
        if (!ParseKey(b->lines[i].text, lk, lv, start)) continue;
        lastKey = static_cast<int>(i);
        if (Lower(lk) == Lower(k)) {
          Line& line = b->lines[i];
          line.text = line.text.substr(0, start) + KeepComment(value, std::string(lv));
          return true;
        }
      }
      Line& at = b->lines[lastKey];
      if (at.end.empty()) at.end = lineEnd_;
      b->lines.insert(b->lines.begin() + lastKey + 1, Line{std::string(k) + "=" + value, lineEnd_});
      return true;
    }
    Line* last = LastLine();
    if (last && last->end.empty()) last->end = lineEnd_;
    if (last && !Trim(last->text).empty()) blocks_.back().lines.push_back(Line{"", lineEnd_});
    Block nb;
    nb.hasHeader = true;
    nb.lowerName = Lower(sec);
    nb.lines.push_back(Line{"[" + std::string(sec) + "]", lineEnd_});
    nb.lines.push_back(Line{std::string(k) + "=" + value, lineEnd_});
    blocks_.push_back(std::move(nb));
    first_.emplace(blocks_.back().lowerName, blocks_.size() - 1);
    return true;
  }

  std::string Serialize() const {
    std::string out = bom_;
    for (const Block& b : blocks_)
      for (const Line& l : b.lines) {
        out += l.text;
        out += l.end;
      }
    return out;
  }

 private:
  static bool Storable(const std::string& section, const std::string& key,
                       const std::string& value) {
    auto hasBreak = [](const std::string& s) {
      return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
    };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
    const std::string_view s = Trim(section), k = Trim(key);
    if (s.empty() || k.empty()) return false;
    if (s.find(']') != std::string_view::npos) return false;
    if (k.find('=') != std::string_view::npos || k.front() == '[') return false;
    return true;
  }

  void Parse(std::string_view rest) {
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
      bom_ = "\xEF\xBB\xBF";
      rest.remove_prefix(3);
    }
    blocks_.emplace_back();  // the lines before the first header
    bool endFound = false;
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      Line line;
      if (nl == std::string_view::npos) {
        line.text = std::string(rest);
        rest = {};
      } else {
        std::size_t textEnd = nl;
        line.end = "\n";
        if (nl > 0 && rest[nl - 1] == '\r') {
          --textEnd;
          line.end = "\r\n";
        }
        line.text = std::string(rest.substr(0, textEnd));
        rest.remove_prefix(nl + 1);
      }
      if (!endFound && !line.end.empty()) {
        lineEnd_ = line.end;
        endFound = true;
      }
      std::string_view name;
      if (ParseHeader(line.text, name)) {
        Block b;
        b.hasHeader = true;
        b.lowerName = Lower(name);
        blocks_.push_back(std::move(b));
        first_.emplace(blocks_.back().lowerName, blocks_.size() - 1);
      }
      blocks_.back().lines.push_back(std::move(line));
    }
  }

  const Block* Find(std::string_view section) const {
    const auto it = first_.find(Lower(Trim(section)));
    return it == first_.end() ? nullptr : &blocks_[it->second];
  }
  Block* Find(std::string_view section) {
    const auto it = first_.find(Lower(Trim(section)));
    return it == first_.end() ? nullptr : &blocks_[it->second];
  }
  Line* LastLine() {
    for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b)
      if (!b->lines.empty()) return &b->lines.back();
    return nullptr;
  }

  bool exists_ = false;
  std::string bom_;
  std::string lineEnd_ = "\n";
  std::vector<Block> blocks_{Block{}};
  std::unordered_map<std::string, std::size_t> first_;  // emplace keeps the first of a name
};

// Puts the new text in place of the file: written beside it, then renamed over it, so the
// old file stays whole until the new one is complete. A link is followed, not replaced.
bool ReplaceFile(const std::string& requested, const std::string& data) {
  std::error_code ec;
  fs::path target = requested;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  const fs::file_status st = fs::status(target, ec);
  const bool exists = !ec && fs::exists(st);
  if (exists) {
    if (!fs::is_regular_file(st)) return false;
    // A file nobody may write is read-only for us too, even when we run as root.
    constexpr fs::perms anyWrite = fs::perms::owner_write | fs::perms::group_write |
                                   fs::perms::others_write;
    if ((st.permissions() & anyWrite) == fs::perms::none) return false;
  }
  static unsigned serial = 0;
  const fs::path temp =
      target.parent_path() /
      ("." + target.filename().string() + ".saving" + std::to_string(++serial));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  if (exists) fs::permissions(temp, st.permissions(), ec);
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Numbers as the files hold them

std::string Int(int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%i", v);
  return buf;
}

std::string Real(double v) {
  const int n = std::snprintf(nullptr, 0, "%.16f", v);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, "%.16f", v);
  return text;
}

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

const char* const kWaypointKeys[16] = {
    "ITERATIONS", "MAGNITUDE",  "X1",         "X2",          "Y1",
    "Y2",         "ROTATION",   "MODIFIER_1", "MODIFIER_2",  "MODIFIER_3",
    "MODIFIER_4", "RANDOM_SEED", "TRANSITION_TIME", "OVERLAY_IMAGE_ZOOM",
    "OVERLAY_IMAGE_STRENGTH", "OVERLAY_IMAGE_INJECTION"};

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
  return s.size() >= suffix.size() && Lower(s.substr(s.size() - suffix.size())) == Lower(suffix);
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

bool SaveFractalFile(Fractal& f, const std::string& requestedPath, const std::string& name,
                     const std::string& description, const std::string& savedBy,
                     const std::string& knownAuthor, int fixedPalette, int saveSeed,
                     int fixedAspectRatio) {
  const std::string path = ResolveCaseInsensitive(requestedPath);
  IniText ini;
  // An existing file we cannot read must not be replaced by one that lost its foreign keys.
  if (!ini.Load(path)) return false;
  const bool existed = ini.exists();
  DeleteFile(path + ".cache");

  const FractalRecord& r = f.record;
  const bool image = r.hasImage == 1;
  auto put = [&](const char* key, const std::string& value) { ini.Write(kSection, key, OneLine(value)); };
  put("FUNCTION_NO", Int(r.functionNo));
  put("FRACTAL_NAME", name);
  put("FRACTAL_DESC", description);
  put("SAVED_BY", savedBy);
  put("KNOWN_AUTHOR", knownAuthor);
  put("FORMULA", r.formulaText);
  put("FORMULA_DESC", r.formulaDescription);
  const std::string now = FormatSaveTime();
  if (!existed) put("TIME_CREATED", now);
  put("TIME_CHANGED", existed ? now : "");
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
  put("ROTATION", Real(f.rotation));
  put("TIME_TO_RENDER", "");

  const int rows = static_cast<int>(f.waypointTable.size());
  for (int i = 0; i < rows; ++i) {
    const std::string section = WaypointSection(i);
    for (int c = 0; c < 16; ++c) ini.Write(section, kWaypointKeys[c], OneLine(f.waypointTable[i][c]));
  }
  // Ends the chain, so sections left from a longer path of an earlier save are never read.
  ini.Write(WaypointSection(rows), "ITERATIONS", "");

  // A refused write (a read-only file, say) is a failed save even though a file is there.
  return ReplaceFile(path, ini.Serialize()) && FileExists(path);
}

bool LoadFractalFile(Fractal& f, const std::string& requestedPath, bool allWaypoints,
                     bool interactive, bool loadOverlayImage) {
  const std::string path = ResolveCaseInsensitive(requestedPath);
  IniText ini;
  if (!FileExists(path) || !ini.Load(path) || !ini.exists()) {
    f.SetStatusMessage("Error while loading Fractal " + f.record.name, 0);
    return false;
  }

  FractalRecord& r = f.record;
  r.filePath = path;
  const std::string title = TitleOf(path);
  if (title != "Temp") r.fileTitle = title;

  auto text = [&](const char* key, const char* def = "") { return ini.Read(kSection, key, def); };
  auto integer = [&](const char* key, const char* def) { return ini.ReadInt(kSection, key, def); };
  auto real = [&](const char* key, const char* def) { return ini.ReadDouble(kSection, key, def); };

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

  if (interactive) {
    if (!r.customString1.empty()) {
      std::string entered = r.customString1;
      if (TuiInputBox(entered, r.customString1, "Custom parameter in formula",
                      "Please enter some text:", 255, 1, 1, kFieldText, 1, 15, 1, 15, 0) == 1)
        r.customString1 = entered;
    }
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
               r.fixedAspectRatio, r.overlayZoom, r.overlayStrength, r.overlayInjection);

  for (int row = 0; row < kMaxWaypointRows; ++row) {
    const std::string section = WaypointSection(row);
    if (ini.Read(section, "ITERATIONS", "").empty()) break;
    std::array<std::string, 16> cells;
    for (int c = 0; c < 16; ++c) cells[c] = ini.Read(section, kWaypointKeys[c], "");
    f.waypointTable.push_back(std::move(cells));
    f.currentWaypoint = 0;
    if (!allWaypoints) break;
  }

  f.SetStatusMessage("Fractal " + r.name + " loaded", 0);
  return true;
}

int LoadFractalFileHeadless(Fractal& f, const std::string& path) {
  return LoadFractalFile(f, path, true, false, true) ? 1 : 0;
}

void StashFractal(Fractal& f) {
  const std::string temp = programFolder + "Data/Temp.ini";
  DeleteFile(temp);
  // The snapshot carries the record's own texts, not empty ones: a restore must not cost the
  // description and authors the save dialog offers next.
  const FractalRecord& r = f.record;
  SaveFractalFile(f, temp, r.name, r.description, r.savedBy, r.knownAuthor, 1, 1, 1);
  stashed.held = true;
  stashed.record = r;
  stashed.randomSeed = f.randomSeed;
  stashed.overlayZoom = f.overlayZoom;
  stashed.overlayStrength = f.overlayStrength;
  stashed.overlayInjection = f.overlayInjection;
  StashPalette(f);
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

void StashFractal() {
  if (theFractal) StashFractal(*theFractal);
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
