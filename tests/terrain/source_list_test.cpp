// Choosing the terrain's source through its list boxes, with keys pushed as a user presses
// them and the console's cells read back.
#include <gtest/gtest.h>

#include <string>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "terrain/terrain_command.h"
#include "test_support.h"
#include "widget_harness.h"

namespace {
class SourceList : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = programFolder;
    programFolder = dir.path();
    theFractal = nullptr;
    ResetTerrainChoices();
    for (const char* name :
         {"Render_To_File/a.png", "Render_To_File/sub/b.png", "Render_To_File/.hidden.png",
          "Render_To_File/thumbs.db", "Render_To_File/x_HEIGHTMAP.TGA", "Wallpapers/w.jpg"})
      dir.write(name, "x");
  }
  void TearDown() override {
    programFolder = saved;
    ResetTerrainChoices();
  }
  bool Choose() { return ChooseTerrainSource(entry, mode); }

  TempDir dir;
  std::string saved;
  WidgetHarness h;
  std::string entry, mode;
};
}  // namespace

TEST_F(SourceList, ShowsImagesBelowBothFoldersAndEscapeCancels) {
  h.PushKey(SDLK_ESCAPE);
  EXPECT_FALSE(Choose());
  const std::string screen = h.Screen();
  EXPECT_NE(screen.find("Create 3D Terrain"), std::string::npos) << screen;
  for (const char* shown : {"<CANCEL>", "Render_To_File/a.png", "Render_To_File/sub/b.png",
                            "Wallpapers/w.jpg"})
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  for (const char* hidden : {"<CURRENT FRACTAL>", ".hidden", "thumbs", "HEIGHTMAP"})
    EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden << "\n" << screen;
  // "<CANCEL>" cancels too.
  h.PushKeys("{UP}{RET}");
  EXPECT_FALSE(Choose());
}

TEST_F(SourceList, OneModeIsTakenTwoModesAskAndEscapeGoesBack) {
  // Without a heightmap: "USE BRIGHTNESS" and no second box. The first image is preselected
  // when the finished picture is not offered.
  h.PushKey(SDLK_RETURN);
  ASSERT_TRUE(Choose());
  EXPECT_EQ(entry, "Render_To_File/a.png");
  EXPECT_EQ(mode, "USE BRIGHTNESS");

  // With a heightmap beside it both modes are offered, "USE HEIGHTMAP" first chosen.
  dir.write("Render_To_File/a_Heightmap.tga", "x");
  h.PushKey(SDLK_RETURN);
  h.PushKey(SDLK_RETURN);
  ASSERT_TRUE(Choose());
  EXPECT_EQ(mode, "USE BRIGHTNESS") << "the mode taken last time is remembered";
  h.PushKeys("{RET}{DOWN}{RET}");
  ASSERT_TRUE(Choose());
  EXPECT_EQ(mode, "USE HEIGHTMAP");
  EXPECT_NE(h.Screen().find("USE HEIGHTMAP"), std::string::npos);

  // Escape in the modes returns to the sources, where the remembered image is preselected;
  // another choice there is taken.
  h.PushKeys("{RET}{ESC}{DOWN}{RET}");
  ASSERT_TRUE(Choose());
  EXPECT_EQ(entry, "Render_To_File/sub/b.png");
  EXPECT_EQ(mode, "USE BRIGHTNESS");
}

TEST_F(SourceList, TheFinishedPictureIsOfferedFirst) {
  Fractal f;
  theFractal = &f;
  f.renderPass = f.renderPasses;
  h.PushKey(SDLK_RETURN);
  ASSERT_TRUE(Choose());
  EXPECT_EQ(entry, "<CURRENT FRACTAL>");
  // A picture still rendering is not offered.
  f.renderPass = 0;
  h.PushKey(SDLK_RETURN);
  ASSERT_TRUE(Choose());
  EXPECT_EQ(entry, "Render_To_File/a.png");
  theFractal = nullptr;
}

TEST_F(SourceList, NothingToChooseAndAWindowClose) {
  TempDir empty;
  programFolder = empty.path();
  h.Script().Wait(2).Key(SDLK_RETURN);
  EXPECT_FALSE(Choose());
  EXPECT_FALSE(h.ranAway());
  bool sawMessage = false;
  h.OnFrame([&](int) { sawMessage |= h.Screen().find("No image files found!") != std::string::npos; });
  h.Script().Wait(2).Key(SDLK_RETURN);
  EXPECT_FALSE(Choose());
  EXPECT_TRUE(sawMessage);

  programFolder = dir.path();
  h.PushQuit();
  EXPECT_FALSE(Choose());
  EXPECT_EQ(console.consoleQuit, 1);
}
