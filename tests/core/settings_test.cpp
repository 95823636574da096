/*
 * Checks the settings table and the INI reading and writing built on it. Each key must appear
 * once, be upper case, and give its default when the file is missing. Missing sections fall back
 * to defaults, and hand-edited lines with comments, spaces, lower case and CRLF endings are still
 * read. Writes create the file and its sections, and they keep a line's comment where it was.
 */
#include "core/settings.h"

#include <cctype>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "core/ini_file.h"
#include "test_support.h"

namespace {

// Folds case so that two entries differing only in letter case count as the same key.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(Settings, EveryKeyOnceAndWellFormed) {
  std::set<std::string> seen;
  for (const SettingKey& s : AllSettings()) {
    const std::string id = std::string(s.section) + "/" + s.key;
    SCOPED_TRACE(id);
    EXPECT_TRUE(seen.insert(Upper(id)).second) << "listed twice";
    for (const char* name : {s.section, s.key})
      for (const char* c = name; *c; ++c) EXPECT_TRUE(std::isupper(*c) || std::isdigit(*c) || *c == '_');
    // Reading a missing file must give the default itself, unchanged by the comment rule.
    EXPECT_EQ(SettingString(s, "/nonexistent/Mirabo.ini"), s.def);
  }
  // The table holds 54 distinct section/key pairs, so adding or removing a setting must update
  // this count.
  EXPECT_EQ(seen.size(), 54u);
}

// Rows of the settings table that hold several keys are easy to misalign when split.
TEST(Settings, DefaultsOfSharedRows) {
  struct Case {
    SettingKey key;
    const char* def;
  };
  using namespace Setting;
  const Case cases[] = {
      {RoomBgColorB, "32"},          {RoomFrameColorG, "196"},       {RoomFrameColorB, "64"},
      {RoomFrameWidth, "1.0"},       {RenderMedianFilter, "2"},      {RenderImageFormat, "0"},
      {RenderSaveHeightmap, "1"},    {VideoFrameHeight, "576"},      {VideoMedianFilter, "0"},
      {VideoDeleteTempFiles, "1"},   {VideoCodec, "2"},              {WallpaperAntialiasing, "1"},
      {WallpaperMedianFilter, "0"},  {TuiColorBackground, "7"},      {CharResizingMethod, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key.section) + "/" + c.key.key);
    // STREQ compares the text of the default strings, not their pointers.
    EXPECT_STREQ(c.key.def, c.def);
  }
  // One backslash, as it is stored in the file.
  EXPECT_EQ(std::string(StandardPalette.def), std::string("FractInt") + '\\' + "Royal.MAP");
}

TEST(Settings, FileWithoutGeneralStartsFullScreenAtDesktopSize) {
  TempDir dir;
  // The file has no GENERAL section, so those settings take their defaults. CHARS_HORZ reads 100
  // from the file, while CHARS_VERT, absent, keeps its default of 50.
  dir.write("Mirabo.ini", "[EXPLORE_MODE]\nCHARS_HORZ=100\n");
  const std::string path = dir.file("Mirabo.ini");
  EXPECT_EQ(SettingInt(Setting::Fullscreen, path), 1);
  EXPECT_EQ(SettingInt(Setting::ResolutionX, path), 0);
  EXPECT_EQ(SettingInt(Setting::ResolutionY, path), 0);
  EXPECT_EQ(SettingInt(Setting::BitDepth, path), 0);
  EXPECT_EQ(SettingInt(Setting::MaxFps, path), 60);
  EXPECT_EQ(SettingInt(Setting::CharsHorz, path), 100);
  EXPECT_EQ(SettingInt(Setting::CharsVert, path), 50);
}

// The file uses a lower-case key, "General" in mixed case, spaces around "=" and trailing "#"
// comments. Value and comment are cut apart and trimmed, so "Grace Hopper  # nickname" reads as
// "Grace Hopper".
TEST(Settings, HandEditedValuesWithComments) {
  TempDir dir;
  dir.write("Mirabo.ini",
            "[General]\r\n"
            "render_threads = 3 # 0 detects\r\n"
            "USER_NAME=Grace Hopper  # nickname\r\n"
            "[PALETTE_ROOM]\r\n"
            "FRAME_WIDTH =  2.5\r\n");
  const std::string path = dir.file("Mirabo.ini");
  EXPECT_EQ(SettingInt(Setting::RenderThreads, path), 3);
  EXPECT_EQ(SettingString(Setting::UserName, path), "Grace Hopper");
  EXPECT_DOUBLE_EQ(SettingDouble(Setting::RoomFrameWidth, path), 2.5);
  EXPECT_DOUBLE_EQ(SettingDouble(Setting::RenderBitmapWidth, path), 1920.0);
}

TEST(Settings, RunCountGrowsAndKeepsItsComment) {
  TempDir dir;
  dir.write("Mirabo.ini", "[GENERAL]\nRUN_COUNT=9     # starts so far\nMAX_FPS=60\n");
  const std::string path = dir.file("Mirabo.ini");
  for (int run = 10; run <= 12; ++run) {
    // A nonzero return means the write succeeded. Each pass reads the stored count and writes it
    // back plus one: 9, 10, 11, 12.
    ASSERT_NE(SetSettingInt(Setting::RunCount, SettingInt(Setting::RunCount, path) + 1, path), 0);
    EXPECT_EQ(SettingInt(Setting::RunCount, path), run);
  }
  // The wider value takes its room from the padding: "9" plus five spaces and "12" plus four are
  // both six characters, so "#" keeps its column.
  EXPECT_EQ(dir.read("Mirabo.ini"), "[GENERAL]\nRUN_COUNT=12    # starts so far\nMAX_FPS=60\n");
}

TEST(Settings, WritesCreateTheFileAndTheirSections) {
  TempDir dir;
  const std::string path = dir.file("Mirabo.ini");
  ASSERT_NE(SetSetting(Setting::UserName, "Ada", path), 0);
  ASSERT_NE(SetSettingInt(Setting::VideoFps, 30, path), 0);
  ASSERT_NE(SetSettingDouble(Setting::RoomFrameWidth, 0.25, path), 0);
  ASSERT_NE(SetSettingInt(Setting::MaxFps, 75, path), 0);
  // Sections appear in the order of their first write, separated by a blank line, and MAX_FPS
  // joins the GENERAL section that already exists. Doubles are written with sixteen decimals.
  EXPECT_EQ(dir.read("Mirabo.ini"),
            "[GENERAL]\nUSER_NAME=Ada\nMAX_FPS=75\n\n[RENDER_TO_AVI]\nFPS=30\n\n"
            "[PALETTE_ROOM]\nFRAME_WIDTH=0.2500000000000000\n");
  // Same key name in another section is another setting.
  EXPECT_EQ(SettingInt(Setting::RoomFrameWidth, path), 0);
  EXPECT_EQ(SettingInt(Setting::VideoFrameWidth, path), 720);
}

}  // namespace
