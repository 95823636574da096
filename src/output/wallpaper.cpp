/*
 * Sets the desktop wallpaper by running external tools in an order picked from
 * XDG_CURRENT_DESKTOP: gsettings with a percent-encoded file URI, xfconf-query on each image
 * property the Xfce listing names, or feh painting the root window. SetDesktopWallpaper walks
 * WallpaperSetterOrder, builds that setter's command lines and stops at the first setter whose
 * lines all exit 0. For gsettings, every key it set must also read back as the new URI.
 * DesktopSize keeps the desktop's size in function statics, read once from SDL's display 0,
 * falling back to the program's screen size or 1920x1080.
 */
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
#include "console/console.h"

namespace {
// Works byte by byte; the unsigned char cast keeps toupper defined for bytes above 127.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Matches whole entries only, ignoring case on the desktop side: "ubuntu:GNOME" contains "GNOME",
// but "GNOME-Flashback" does not. The name passed in must already be uppercase, since only the
// list is uppercased.
bool Contains(const std::string& desktops, const char* name) {
  // XDG_CURRENT_DESKTOP is a colon-separated list, e.g. "ubuntu:GNOME".
  std::stringstream in(Upper(desktops));
  std::string part;
  while (std::getline(in, part, ':'))
    if (part == name) return true;
  return false;
}

// Runs the lines in order and stops at the first one that returns nonzero. An empty list counts as
// failure, so an Xfce listing with no image properties falls through to the next setter. Each line
// must hold at least the program name, which becomes the tool's file.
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

// An unset variable gives the empty string, which matches no desktop and so selects the
// window-manager order.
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
      // The high nibble comes first: c >> 4 picks the first hex digit and c & 15 the second.
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// Any one entry of a colon list decides the order: "X-Cinnamon" gives gsettings first, "XFCE"
// gives xfconf first, and an empty or unknown list gives feh first.
std::vector<WallpaperSetter> WallpaperSetterOrder(const std::string& desktop) {
  using S = WallpaperSetter;
  for (const char* name : {"GNOME", "UNITY", "CINNAMON", "X-CINNAMON", "BUDGIE", "PANTHEON"})
    if (Contains(desktop, name)) return {S::kGsettings, S::kXfconf, S::kFeh};
  if (Contains(desktop, "XFCE")) return {S::kXfconf, S::kGsettings, S::kFeh};
  // A window manager without a desktop of its own: gsettings would "succeed" and change
  // nothing anyone reads, so the root window's painter comes first.
  return {S::kFeh, S::kGsettings, S::kXfconf};
}

// Cinnamon uses its own schema and only picture-uri; other desktops get both picture-uri and
// picture-uri-dark. Each key gets a reset line and then a set line, so GNOME yields four lines and
// Cinnamon two.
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

// Every listing line that ends in "/last-image" and is longer than that suffix yields one set
// line, after its trailing whitespace (including "\r") is trimmed. Xfce receives the plain path,
// not a URI.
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
    // Only set lines have five words; the four-word reset lines are skipped.
    if (line.size() != 5 || line[1] != "set") continue;
    ToolLaunch get;
    get.file = line[0];
    get.arguments = {"get", line[2], line[3]};
    std::string value;
    if (RunToolCaptured(get, value, 15) != 0) continue;
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
      value.pop_back();
    // gsettings prints a string value wrapped in single quotes, so the new URI is compared with
    // quotes added around it.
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
      // The listing must succeed first; its lines then become the commands, and an empty result
      // fails through RunAll.
      if (RunToolCaptured(list, listing, 15) == 0 && RunAll(XfceImageCommands(listing, path)))
        return true;
    } else if (RunAll({{"feh", "--bg-fill", path}})) {
      return true;
    }
  }
  return false;
}

// The statics keep the first answer for the whole run, so a later change of the desktop mode is
// not seen. SDL failing, or reporting a non-positive size, triggers the fallback.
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
