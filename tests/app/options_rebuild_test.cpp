// The Text Mode page accepted for real: a console and engine rebuilt in an OpenGL context of
// SDL's offscreen driver, keeping the fractal; an unusable font brings the old settings back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/settings.h"
#include "app/application.h"
#include "engine/fractal.h"
#include "test_support.h"
#include "app/options_dialog.h"
#include "widget_harness.h"

namespace {

class TextModeRebuild : public ::testing::Test {
 protected:
  // The offscreen driver must be set before qSDL_Init, so that SDL gets an OpenGL context without
  // a display. SDL is started once for the whole suite, in a shared folder holding the shipped
  // font, gradient and palette, plus Broken.fon, whose bytes are no font.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    folder_ = new TempDir;
    namespace fs = std::filesystem;
    const std::string shipped = MIRABO_PROGRAM_FOLDER;
    fs::create_directories(folder_->file("Data"));
    fs::create_directories(folder_->file("Text_Mode_Palettes"));
    for (const char* file : {"Data/ASCII.fon", "Data/Text_Mode_Gradient.dat",
                             "Text_Mode_Palettes/EGA.dat"})
      fs::copy_file(shipped + file, folder_->file(file));
    folder_->write("Data/Broken.fon", "MZ this is no font");
    savedFolder_ = programFolder;
    savedSettings_ = settingsPath;
    programFolder = folder_->path();
    settingsPath = folder_->file("Mirabo.ini");
    ASSERT_EQ(qSDL_Init("Mirabo options test", "", 800, 600, 0, 0, 60, 0), 1);
  }
  // Shuts down the console before SDL, the reverse of setup, then restores the paths and deletes
  // the folder.
  static void TearDownTestSuite() {
    qConsole_Shutdown();
    qSDL_Shutdown();
    programFolder = savedFolder_;
    settingsPath = savedSettings_;
    delete folder_;
    folder_ = nullptr;
  }
  // Each test starts from an empty Mirabo.ini, an 80 x 50 console and a fractal with distinctive
  // values, so ExpectTheSameFractal can tell whether a rebuild kept them.
  void SetUp() override {
    folder_->write("Mirabo.ini", "");
    ASSERT_EQ(qConsole_Init("Data/ASCII.fon", 3, 80, 50, 0, 15, 0), 1);
    RecreateFractal();
    ASSERT_NE(theFractal, nullptr);
    Fractal& f = *theFractal;
    f.renderWidth = 800;
    f.renderHeight = 600;
    f.SetIterations(300);
    f.SetBailout(12.5);
    f.modifier1 = 1.25;
    f.modifier2 = -0.75;
    f.randomSeed = 77;
    f.SetView(-1.25, -0.5, 0.75, 1.0);
    f.waypointTable.resize(2);
    // Every waypoint cell is "1" except row 1, column 0, which is "400".
    for (auto& row : f.waypointTable) row.fill("1");
    f.waypointTable[1][0] = "400";
    // Entry i gets red i and blue 200, so entry 10 is checked for red 10 and blue 200.
    for (int i = 0; i < 256; ++i)
      f.palette[static_cast<size_t>(i)] = PaletteEntry{static_cast<uint8_t>(i), 7, 200, 0};
    quitRequested = 0;
  }
  void TearDown() override {
    delete theFractal;
    theFractal = nullptr;
    qConsole_Shutdown();
    quitRequested = 0;
  }
  // Compares against SetUp's values. SetView's arguments map to x1, y1, x2, y2, which the view
  // checks rely on, and the view is compared within 1e-12 rather than exactly.
  void ExpectTheSameFractal() {
    ASSERT_NE(theFractal, nullptr);
    const Fractal& f = *theFractal;
    EXPECT_EQ(f.iterations, 300);
    EXPECT_DOUBLE_EQ(f.bailout, 12.5);
    EXPECT_DOUBLE_EQ(f.modifier1, 1.25);
    EXPECT_DOUBLE_EQ(f.modifier2, -0.75);
    EXPECT_EQ(f.randomSeed, 77);
    EXPECT_NEAR(f.x1, -1.25, 1e-12);
    EXPECT_NEAR(f.x2, 0.75, 1e-12);
    EXPECT_NEAR(f.y1, -0.5, 1e-12);
    EXPECT_NEAR(f.y2, 1.0, 1e-12);
    ASSERT_EQ(f.waypointTable.size(), 2u);
    EXPECT_EQ(std::atoi(f.waypointTable[1][0].c_str()), 400);
    EXPECT_EQ(f.palette[10].red, 10);
    EXPECT_EQ(f.palette[10].blue, 200);
  }

  // Static so the folder and saved paths outlive each test, from SetUpTestSuite to
  // TearDownTestSuite.
  static TempDir* folder_;
  static std::string savedFolder_, savedSettings_;
};
TempDir* TextModeRebuild::folder_ = nullptr;
std::string TextModeRebuild::savedFolder_, TextModeRebuild::savedSettings_;

TEST_F(TextModeRebuild, AFinerGridKeepsTheFractal) {
  // Preview thumbnails of both folders are drawn for the old grid: the rebuild clears them.
  namespace fs = std::filesystem;
  // Both a lower-case and an upper-case extension, so the clearing must match either.
  const char* const caches[] = {"Fractal_Types/A.ini.cache", "My_Fractals/B.INI.CACHE"};
  for (const char* cache : caches) {
    fs::create_directories(fs::path(folder_->file(cache)).parent_path());
    folder_->write(cache, "thumbnail");
  }
  folder_->write("My_Fractals/B.INI", "[FRACTAL]\n");
  {
    WidgetHarness h;
    // Text Mode; one grid to the right (120 x 75); Return through the eight fields; OK;
    // Escape leaves the page list.
    h.Script().Keys("{DOWN}{DOWN}{RET}{RIGHT}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{ESC}");
    OptionsDialog();
    EXPECT_FALSE(h.ranAway()) << h.Screen();
  }
  // The file, the console and the engine's grid must all agree on 120 x 75.
  EXPECT_EQ(SettingInt(Setting::CharsHorz, settingsPath), 120);
  EXPECT_EQ(SettingInt(Setting::CharsVert, settingsPath), 75);
  EXPECT_EQ(console.columns, 120);
  EXPECT_EQ(console.rows, 75);
  EXPECT_NE(console.font, nullptr);
  EXPECT_EQ(theFractal->gridCols, 120);
  EXPECT_EQ(theFractal->statusMessage, "Text Mode changed");
  ExpectTheSameFractal();
  // All nine keys of the page are in the file (it was empty), with the values shown.
  const struct {
    const char* key;
    const char* value;
  } written[] = {{"CHARS_HORZ", "120"},        {"CHARS_VERT", "75"},
                 {"ENABLE_TUI", "1"},          {"TUI_COLOR_FOREGROUND", "0"},
                 {"TUI_COLOR_BACKGROUND", "7"}, {"BACKGROUND_COLOR", "0"},
                 {"CHAR_RESIZING_METHOD", "3"}, {"FONT_NAME", "ASCII.fon"},
                 {"PALETTE", "EGA.dat"}};
  // The "(missing)" default shows up in the failure if a key was never written.
  for (const auto& w : written)
    EXPECT_EQ(ReadString("EXPLORE_MODE", w.key, "(missing)", settingsPath), w.value) << w.key;
  for (const char* cache : caches) EXPECT_FALSE(fs::exists(folder_->file(cache))) << cache;
  EXPECT_TRUE(fs::exists(folder_->file("My_Fractals/B.INI"))) << "only the caches go";
}

// Five Returns reach the font field and {RIGHT} picks Broken.fon. After OK, the refusal box waits
// for the Return given after 40 frames.
TEST_F(TextModeRebuild, AnUnusableFontBringsTheOldTextSettingsBack) {
  std::string message;
  {
    WidgetHarness h;
    h.OnFrame([&](int) {
      if (h.Screen().find("Can't initialize font") != std::string::npos) message = h.Screen();
    });
    // Text Mode; Return to the font field; Broken.fon (after ASCII.fon); Return to the end;
    // OK; the message waits for a key; Escape leaves the page list.
    h.Script()
        .Keys("{DOWN}{DOWN}{RET}{RET}{RET}{RET}{RET}{RET}{RIGHT}{RET}{RET}{RET}{RET}")
        .Wait(40)
        .Keys("{RET}")
        .Wait(5)
        .Keys("{ESC}");
    OptionsDialog();
    EXPECT_FALSE(h.ranAway()) << h.Screen();
  }
  EXPECT_NE(message.find("Broken.fon is a valid bitmap font"), std::string::npos) << message;
  // The old font is back in the file, the program was not asked to quit, and the console keeps 80
  // columns with a font.
  EXPECT_EQ(SettingString(Setting::FontName, settingsPath), "ASCII.fon");
  EXPECT_EQ(quitRequested, 0);
  EXPECT_EQ(console.columns, 80);
  EXPECT_NE(console.font, nullptr);
  ExpectTheSameFractal();
}

}  // namespace

TEST_F(TextModeRebuild, WithoutASnapshotNothingIsRebuiltAndTheSettingsStay) {
  namespace fs = std::filesystem;
  // A folder where the snapshot goes: it cannot be written, even as root.
  fs::remove(folder_->file("Data/Temp.ini"));  // left by the suite's earlier rebuilds
  // A directory where the snapshot file goes, so writing it fails.
  fs::create_directories(folder_->file("Data/Temp.ini"));
  // Kept to prove the console was not rebuilt.
  const TTF_Font* const font = console.font;
  std::string message;
  bool blamedTheSettings = false;
  {
    WidgetHarness h;
    h.OnFrame([&](int) {
      if (h.Screen().find("Error while writing to Data\\Temp.ini") != std::string::npos)
        message = h.Screen();
      // Any frame mentioning Mirabo.ini fails the test, since only the snapshot write may be
      // blamed.
      if (h.Screen().find("Mirabo.ini") != std::string::npos) blamedTheSettings = true;
    });
    h.Script()
        .Keys("{DOWN}{DOWN}{RET}{RIGHT}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}")
        .Wait(10)
        .Keys("{RET}")
        .Wait(5)
        .Keys("{ESC}");
    OptionsDialog();
    EXPECT_FALSE(h.ranAway()) << h.Screen();
  }
  // Removed so later rebuilds in the suite can write the snapshot again.
  fs::remove_all(folder_->file("Data/Temp.ini"));
  EXPECT_FALSE(message.empty()) << "the message names the snapshot file";
  EXPECT_FALSE(blamedTheSettings) << "Mirabo.ini was written fine";
  // The grid chosen on the page was not saved.
  EXPECT_NE(SettingInt(Setting::CharsHorz, settingsPath), 120);
  EXPECT_EQ(console.font, font);
  EXPECT_EQ(console.columns, 80);
  ExpectTheSameFractal();
}
