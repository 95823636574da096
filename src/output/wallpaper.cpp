#include "output/wallpaper.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/program_state.h"
#include "core/settings.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "output/image_files.h"
#include "output/render_to_file.h"
#include "output/external_tools.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "core/console.h"
#include "tui/widgets.h"

namespace {
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Contains(const std::string& desktops, const char* name) {
  // XDG_CURRENT_DESKTOP is a colon-separated list, e.g. "ubuntu:GNOME".
  std::stringstream in(Upper(desktops));
  std::string part;
  while (std::getline(in, part, ':'))
    if (part == name) return true;
  return false;
}

bool RunAll(const std::vector<std::vector<std::string>>& lines) {
  if (lines.empty()) return false;
  for (const std::vector<std::string>& line : lines) {
    ToolLaunch l;
    l.file = line[0];
    l.arguments.assign(line.begin() + 1, line.end());
    std::string output;
    if (RunToolCaptured(l, output, 15) != 0) return false;
  }
  return true;
}

std::string CurrentDesktop() {
  const char* d = std::getenv("XDG_CURRENT_DESKTOP");
  return d ? d : "";
}
}  // namespace

std::string FileUri(const std::string& absolutePath) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : absolutePath) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::vector<WallpaperSetter> WallpaperSetterOrder(const std::string& desktop) {
  using S = WallpaperSetter;
  for (const char* name : {"GNOME", "UNITY", "CINNAMON", "X-CINNAMON", "BUDGIE", "PANTHEON"})
    if (Contains(desktop, name)) return {S::kGsettings, S::kXfconf, S::kFeh};
  if (Contains(desktop, "XFCE")) return {S::kXfconf, S::kGsettings, S::kFeh};
  // A window manager without a desktop of its own: gsettings would "succeed" and change
  // nothing anyone reads, so the root window's painter comes first.
  return {S::kFeh, S::kGsettings, S::kXfconf};
}

std::vector<std::vector<std::string>> GsettingsCommands(const std::string& desktop,
                                                         const std::string& uri) {
  const bool cinnamon = Contains(desktop, "CINNAMON") || Contains(desktop, "X-CINNAMON");
  const std::string schema =
      cinnamon ? "org.cinnamon.desktop.background" : "org.gnome.desktop.background";
  std::vector<std::vector<std::string>> lines;
  for (const char* key : {"picture-uri", "picture-uri-dark"}) {
    if (cinnamon && std::string(key) == "picture-uri-dark") continue;
    lines.push_back({"gsettings", "reset", schema, key});
    lines.push_back({"gsettings", "set", schema, key, uri});
  }
  return lines;
}

std::vector<std::vector<std::string>> XfceImageCommands(const std::string& listing,
                                                         const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::stringstream in(listing);
  std::string property;
  while (std::getline(in, property)) {
    while (!property.empty() && std::isspace(static_cast<unsigned char>(property.back())))
      property.pop_back();
    const std::string tail = "/last-image";
    if (property.size() > tail.size() &&
        property.compare(property.size() - tail.size(), tail.size(), tail) == 0)
      lines.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", path});
  }
  return lines;
}

namespace {
// gsettings may report success and keep the old value (a settings store it cannot reach
// prints its error and exits 0): a key that reads back as anything but the new picture did
// not take. A reading that fails or says nothing leaves the verdict to the exit status.
bool GsettingsHolds(const std::vector<std::vector<std::string>>& lines, const std::string& uri) {
  for (const std::vector<std::string>& line : lines) {
    if (line.size() != 5 || line[1] != "set") continue;
    ToolLaunch get;
    get.file = line[0];
    get.arguments = {"get", line[2], line[3]};
    std::string value;
    if (RunToolCaptured(get, value, 15) != 0) continue;
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
      value.pop_back();
    if (!value.empty() && value != "'" + uri + "'") return false;
  }
  return true;
}
}  // namespace

bool SetDesktopWallpaper(const std::string& path) {
  const std::string desktop = CurrentDesktop();
  for (WallpaperSetter s : WallpaperSetterOrder(desktop)) {
    if (s == WallpaperSetter::kGsettings) {
      const std::string uri = FileUri(path);
      const auto lines = GsettingsCommands(desktop, uri);
      if (RunAll(lines) && GsettingsHolds(lines, uri)) return true;
    } else if (s == WallpaperSetter::kXfconf) {
      ToolLaunch list;
      list.file = "xfconf-query";
      list.arguments = {"-c", "xfce4-desktop", "-l"};
      std::string listing;
      if (RunToolCaptured(list, listing, 15) == 0 && RunAll(XfceImageCommands(listing, path)))
        return true;
    } else if (RunAll({{"feh", "--bg-fill", path}})) {
      return true;
    }
  }
  return false;
}

void DesktopSize(int& width, int& height) {
  static int w = 0, h = 0;
  static bool read = false;
  if (!read) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      w = mode.w;
      h = mode.h;
    }
    // Without a display to ask, the screen the program opened is the best guess.
    if (w <= 0 || h <= 0) {
      w = screenWidth > 0 ? screenWidth : 1920;
      h = screenHeight > 0 ? screenHeight : 1080;
    }
    read = true;
  }
  width = w;
  height = h;
}

int RenderWallpaper(const std::string& target) {
  Fractal& f = *theFractal;
  auto choice = [](const SettingKey& key, int count) {
    const int v = SettingInt(key, settingsPath);
    return v >= 0 && v < count ? v : std::atoi(key.def);
  };
  std::vector<FormField> fields(3);
  const int aspect = choice(Setting::WallpaperCorrectAspectRatio, 2);
  const int aa = choice(Setting::WallpaperAntialiasing, 2);
  const int ss = choice(Setting::WallpaperMedianFilter, 6);
  SetFormField(fields[0], kFieldChoice, 0, "Correct Aspect Ratio", OffOnChoices()[aspect], 1, 0,
               &OffOnChoices());
  SetFormField(fields[1], kFieldChoice, 0, "Enable Anti Aliasing", OffOnChoices()[aa], 1, 0,
               &OffOnChoices());
  SetFormField(fields[2], kFieldChoice, 0, "Supersampling", SupersampleChoices()[ss], 1, 0,
               &SupersampleChoices());
  if (TuiForm(fields, 3, 1, "Set as Wallpaper", 0, 1, 15, 1, 15, 1, 15, 0, "OK", "CANCEL") != 0 ||
      console.consoleQuit)
    return -1;
  SetSettingInt(Setting::WallpaperCorrectAspectRatio, fields[0].intValue, settingsPath);
  SetSettingInt(Setting::WallpaperAntialiasing, fields[1].intValue, settingsPath);
  SetSettingInt(Setting::WallpaperMedianFilter, fields[2].intValue, settingsPath);
  if (!FolderWritable(programFolder + "Data/")) return -3;

  int dw = 0, dh = 0;
  DesktopSize(dw, dh);
  PictureRequest request;
  request.width = dw;
  request.height = dh;
  request.antialias = fields[1].intValue == 1;
  request.supersample = SupersampleFactor(fields[2].intValue);
  request.format = "jpg";
  request.wallpaperLine = true;
  PicturePaths paths;
  paths.workingFolder = programFolder;
  paths.bitmap = "Data/Temp.bmp";
  paths.partial = "Data/.mirabo-wallpaper.jpg";
  paths.target = target;

  int renderMs = 0;
  const int result = RenderPictureInSnapshot(f, request, paths, fields[0].intValue == 1, renderMs);
  ShowNotice("Tidying up...");
  if (result == 1) {
    ShowNotice("Copying Wallpaper to archive...");
    const std::string folder = programFolder + "Wallpapers/";
    MakeFolder(folder);
    const std::string name = NumberedName(folder, NumberedMatch::kExtension, ".jpg");
    // Never over an existing file: with all 999 numbers taken the copy fails.
    if (name.empty() || FileExists(folder + name + ".jpg") ||
        !CopyFile(target, folder + name + ".jpg"))
      TuiMessageBox("Could not copy the Wallpaper to Wallpaper-Archive", "", 1, 15, 4, 0, 0);
  }
  RedrawFromSnapshot();
  return result;
}

void SetAsWallpaper(Fractal& f) {
  const std::string folder = XdgDataFolder();
  const std::string target = folder + "Mirabo.jpg";
  int r = MakeFolder(folder) && FolderWritable(folder) ? RenderWallpaper(target) : 0;
  if (f.mode == kExploreMode && console.columns > 0) f.RenderExploreView();
  if (r == 1 && !SetDesktopWallpaper(target)) r = 0;
  if (r == 1) {
    f.SetStatusMessage("Fractal set as Wallpaper");
    TuiMessageBox("Fractal set as Wallpaper", "", 1, 15, 2, 0, 0);
    return;
  }
  if (r == -1) {
    f.SetStatusMessage("Operation canceled");
    return;
  }
  const char* text = "Error while rendering to file";
  if (r == -2) text = "Out of Memory\n\nTry to disable anti aliasing";
  else if (r == -3) text = "Error while saving Bitmap file";
  TuiMessageBox(text, "", 1, 15, 4, 0, 0);
  f.SetStatusMessage("Error while rendering to file");
}
