// Handing the wallpaper to the desktop: the file URI, the setter chosen for each desktop, and
// the commands run, with stub tools first on PATH that record their arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "output/wallpaper.h"
#include "test_support.h"

namespace {
// Stub tools on an otherwise empty PATH; each appends its name and arguments to calls.txt.
struct StubDesktop {
  // Holds the stub scripts, calls.txt and the stored gsettings values. PATH points at this
  // directory alone, so a tool left out of the list cannot be found.
  TempDir dir;
  // Member initialisers run before the constructor body changes PATH, so this captures the
  // caller's value. An unset variable is kept as an empty string, and the destructor then restores
  // it as empty rather than unset.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::string oldDesktop = std::getenv("XDG_CURRENT_DESKTOP") ? std::getenv("XDG_CURRENT_DESKTOP") : "";

  StubDesktop(const std::vector<std::string>& tools, const std::string& desktop) {
    for (const std::string& t : tools) {
      std::string body = "#!/bin/sh\nprintf '%s' '" + t + "' >> '" + dir.file("calls.txt") +
                         "'\nfor a in \"$@\"; do printf '|%s' \"$a\" >> '" + dir.file("calls.txt") +
                         "'; done\necho >> '" + dir.file("calls.txt") + "'\n";
      // With the call "-c xfce4-desktop -l", $3 is -l, so this stub lists three properties. The
      // Xfce case expects a set only for the two ending in last-image, on both monitors, and no
      // set for color-style.
      if (t == "xfconf-query")
        body += "[ \"$3\" = -l ] && printf '/backdrop/screen0/monitor0/workspace0/last-image\\n"
                "/backdrop/screen0/monitor0/workspace0/color-style\\n"
                "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\\n'\nexit 0\n";
      // This stub exits 1 right after logging, so the first reset fails. The case expects no
      // further gsettings call and a move to feh.
      if (t == "broken-gsettings") {
        dir.write("gsettings", body + "exit 1\n");
        chmod(dir.file("gsettings").c_str(), 0755);
        continue;
      }
      // A gsettings whose store cannot be reached: it complains, exits 0, keeps the old value.
      if (t == "forgetful-gsettings") {
        // Get prints a URI other than the one set, so the read-back differs. The expected log
        // stops after the first get, and then feh runs or the call returns false.
        dir.write("gsettings", body +
                                   "[ \"$1\" = set ] && echo 'failed to commit changes to dconf' >&2\n"
                                   "[ \"$1\" = get ] && echo \"'file:///old.jpg'\"\nexit 0\n");
        chmod(dir.file("gsettings").c_str(), 0755);
        continue;
      }
      // Every call succeeds and get prints nothing, leaving no value to compare. The case expects
      // true, so only the exit status decided it.
      if (t == "mute-gsettings") {
        dir.write("gsettings", body + "exit 0\n");
        chmod(dir.file("gsettings").c_str(), 0755);
        continue;
      }
      // gsettings keeps what is set and prints it back quoted.
      if (t == "gsettings")
        body += "[ \"$1\" = set ] && printf '%s' \"$4\" > '" + dir.path() + "value-$3'\n"
                "[ \"$1\" = get ] && read -r v < '" + dir.path() + "value-$3' ; "
                "[ \"$1\" = get ] && printf \"'%s'\\n\" \"$v\"\n"
                "exit 0\n";
      dir.write(t, body);
      chmod(dir.file(t).c_str(), 0755);
    }
    // The stubs still run because their shebang names /bin/sh by absolute path. The desktop string
    // is passed through unchanged, so an empty one yields an empty XDG_CURRENT_DESKTOP.
    setenv("PATH", dir.path().c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", desktop.c_str(), 1);
  }
  // Each test case builds its own StubDesktop inside the loop. The environment is therefore
  // restored, and a fresh TempDir with an empty calls.txt is used, before the next case.
  ~StubDesktop() {
    setenv("PATH", oldPath.c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", oldDesktop.c_str(), 1);
  }
  // Returns the whole log in call order. The "no setter at all" case expects an empty string
  // because no script ran.
  std::string Calls() const { return dir.read("calls.txt"); }
};
}  // namespace

// Letters, digits, '/', '.' and '-' pass through. Each other byte becomes %XX in upper-case hex,
// so the UTF-8 pair C3 BC gives %C3%BC, and '%' itself becomes %25.
TEST(FileUri, PercentEncodesEverythingOutsideThePlainSet) {
  struct Case {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/home/ann/.local/share/Mirabo/Mirabo.jpg", "file:///home/ann/.local/share/Mirabo/Mirabo.jpg"},
      {"/tmp/data home/Mirabo.jpg", "file:///tmp/data%20home/Mirabo.jpg"},
      {"/a/100%/b#c?d.jpg", "file:///a/100%25/b%23c%3Fd.jpg"},
      {"/home/j\xC3\xBCrgen/Bild.jpg", "file:///home/j%C3%BCrgen/Bild.jpg"},
      {"/x/a+b&c;d'e\"f.jpg", "file:///x/a%2Bb%26c%3Bd%27e%22f.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUri(c.path), c.uri) << c.path;
}

// The cases show XDG_CURRENT_DESKTOP read as a colon-separated list, matched whole-item and
// case-insensitively for XFCE. X-Cinnamon counts as a gsettings desktop, and an empty or unknown
// desktop puts feh first.
TEST(WallpaperSetterOrder, TheRunningDesktopsOwnWayFirst) {
  using S = WallpaperSetter;
  struct Case {
    const char* desktop;
    std::vector<S> order;
  } cases[] = {
      {"GNOME", {S::kGsettings, S::kXfconf, S::kFeh}},
      {"ubuntu:GNOME", {S::kGsettings, S::kXfconf, S::kFeh}},
      {"X-Cinnamon", {S::kGsettings, S::kXfconf, S::kFeh}},
      {"XFCE", {S::kXfconf, S::kGsettings, S::kFeh}},
      {"xfce", {S::kXfconf, S::kGsettings, S::kFeh}},
      {"i3", {S::kFeh, S::kGsettings, S::kXfconf}},
      {"", {S::kFeh, S::kGsettings, S::kXfconf}},
      {"GNOMEISH", {S::kFeh, S::kGsettings, S::kXfconf}},  // a list item, not a substring
  };
  for (const Case& c : cases) EXPECT_EQ(WallpaperSetterOrder(c.desktop), c.order) << c.desktop;
}

TEST(SetDesktopWallpaper, EachDesktopGetsItsOwnCommands) {
  // The space tells the forms apart: gsettings receives the percent-encoded URI, while
  // xfconf-query and feh receive the raw path.
  const std::string path = "/tmp/data home/Mirabo/Mirabo.jpg";
  const std::string uri = "file:///tmp/data%20home/Mirabo/Mirabo.jpg";
  struct Case {
    const char* what;
    std::vector<std::string> tools;
    const char* desktop;
    bool result;
    std::string calls;
  } cases[] = {
      {"GNOME", {"gsettings", "xfconf-query", "feh"}, "GNOME", true,
       "gsettings|reset|org.gnome.desktop.background|picture-uri\n"
       "gsettings|set|org.gnome.desktop.background|picture-uri|" + uri + "\n"
       "gsettings|reset|org.gnome.desktop.background|picture-uri-dark\n"
       "gsettings|set|org.gnome.desktop.background|picture-uri-dark|" + uri + "\n"
       "gsettings|get|org.gnome.desktop.background|picture-uri\n"
       "gsettings|get|org.gnome.desktop.background|picture-uri-dark\n"},
      {"Cinnamon", {"gsettings"}, "X-Cinnamon", true,
       "gsettings|reset|org.cinnamon.desktop.background|picture-uri\n"
       "gsettings|set|org.cinnamon.desktop.background|picture-uri|" + uri + "\n"
       "gsettings|get|org.cinnamon.desktop.background|picture-uri\n"},
      {"Xfce, every monitor and workspace", {"gsettings", "xfconf-query", "feh"}, "XFCE", true,
       "xfconf-query|-c|xfce4-desktop|-l\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitor0/workspace0/last-image|-s|" +
           path + "\n"
       "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace1/last-image|-s|" +
           path + "\n"},
      {"no desktop", {"gsettings", "feh"}, "", true, "feh|--bg-fill|" + path + "\n"},
      {"no desktop, no feh", {"gsettings"}, "", true,
       "gsettings|reset|org.gnome.desktop.background|picture-uri\n"
       "gsettings|set|org.gnome.desktop.background|picture-uri|" + uri + "\n"
       "gsettings|reset|org.gnome.desktop.background|picture-uri-dark\n"
       "gsettings|set|org.gnome.desktop.background|picture-uri-dark|" + uri + "\n"
       "gsettings|get|org.gnome.desktop.background|picture-uri\n"
       "gsettings|get|org.gnome.desktop.background|picture-uri-dark\n"},
      {"a failing setter, then the next", {"broken-gsettings", "feh"}, "GNOME", true,
       "broken-gsettings|reset|org.gnome.desktop.background|picture-uri\n"
       "feh|--bg-fill|" + path + "\n"},
      {"gsettings keeps the old value, then the next", {"forgetful-gsettings", "feh"}, "GNOME",
       true,
       "forgetful-gsettings|reset|org.gnome.desktop.background|picture-uri\n"
       "forgetful-gsettings|set|org.gnome.desktop.background|picture-uri|" + uri + "\n"
       "forgetful-gsettings|reset|org.gnome.desktop.background|picture-uri-dark\n"
       "forgetful-gsettings|set|org.gnome.desktop.background|picture-uri-dark|" + uri + "\n"
       "forgetful-gsettings|get|org.gnome.desktop.background|picture-uri\n"
       "feh|--bg-fill|" + path + "\n"},
      {"gsettings keeps the old value, nothing else", {"forgetful-gsettings"}, "GNOME", false,
       "forgetful-gsettings|reset|org.gnome.desktop.background|picture-uri\n"
       "forgetful-gsettings|set|org.gnome.desktop.background|picture-uri|" + uri + "\n"
       "forgetful-gsettings|reset|org.gnome.desktop.background|picture-uri-dark\n"
       "forgetful-gsettings|set|org.gnome.desktop.background|picture-uri-dark|" + uri + "\n"
       "forgetful-gsettings|get|org.gnome.desktop.background|picture-uri\n"},
      {"a gsettings that reads nothing back: its exit status counts", {"mute-gsettings"}, "GNOME",
       true,
       "mute-gsettings|reset|org.gnome.desktop.background|picture-uri\n"
       "mute-gsettings|set|org.gnome.desktop.background|picture-uri|" + uri + "\n"
       "mute-gsettings|reset|org.gnome.desktop.background|picture-uri-dark\n"
       "mute-gsettings|set|org.gnome.desktop.background|picture-uri-dark|" + uri + "\n"
       "mute-gsettings|get|org.gnome.desktop.background|picture-uri\n"
       "mute-gsettings|get|org.gnome.desktop.background|picture-uri-dark\n"},
      {"no setter at all", {}, "GNOME", false, ""},
  };
  for (const Case& c : cases) {
    StubDesktop stubs(c.tools, c.desktop);
    // True once any setter is judged to have worked. A setter that exits non-zero or reads back
    // another value hands over to the next one in WallpaperSetterOrder.
    EXPECT_EQ(SetDesktopWallpaper(path), c.result) << c.what;
    EXPECT_EQ(stubs.Calls(), c.calls) << c.what;
  }
}
