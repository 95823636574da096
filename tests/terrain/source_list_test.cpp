// Choosing the terrain's source through its list boxes, with keys pushed as a user presses
// them and the console's cells read back.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <string>
#include <vector>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "output/image_files.h"
#include "terrain/height_field.h"
#include "terrain/terrain_viewer.h"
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

namespace {
void WritePng(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 100, 50));
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}
}  // namespace

// Files that cannot become a terrain: the message, nothing built, and back to the caller.
TEST(TerrainBuildFailures, MessagesAndNothingBuilt) {
  const struct {
    const char* what;
    int imageWidth, imageHeight;     // 0: a zero-byte file; -1: text
    int heightmapWidth, heightmapHeight;  // 0: none; -1: a header of no size
    const char* message;
  } cases[] = {
      {"zero-byte image", 0, 0, 0, 0, "Error while creating terrain"},
      {"not an image", -1, -1, 0, 0, "Error while creating terrain"},
      {"one pixel wide", 1, 5, 0, 0, "Error while creating terrain"},
      {"one pixel high", 5, 1, 0, 0, "Error while creating terrain"},
      {"heightmap of another size", 4, 3, 3, 3, "Error while creating terrain"},
      {"broken heightmap", 4, 3, -1, -1, "Error while loading Heightmap"},
  };
  const std::string saved = programFolder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    programFolder = dir.path();
    theFractal = nullptr;
    ResetTerrainChoices();
    const std::string image = dir.file("Render_To_File/x.png");
    if (c.imageWidth > 0)
      dir.write("Render_To_File/.keep", ""), WritePng(image, c.imageWidth, c.imageHeight);
    else
      dir.write("Render_To_File/x.png", c.imageWidth == 0 ? "" : "just some text");
    if (c.heightmapWidth > 0) {
      std::vector<uint8_t> grey(static_cast<size_t>(c.heightmapWidth) * c.heightmapHeight, 9);
      ASSERT_EQ(WriteTgaFile(dir.file("Render_To_File/x_Heightmap.tga"), c.heightmapWidth,
                             c.heightmapHeight, 8, grey.data()),
                0);
    } else if (c.heightmapWidth < 0) {
      dir.write("Render_To_File/x_Heightmap.tga", std::string(18, '\0').replace(2, 1, "\3"));
    }
    WidgetHarness h;
    bool sawMessage = false;
    h.OnFrame([&](int) { sawMessage |= h.Screen().find(c.message) != std::string::npos; });
    h.Script().Key(SDLK_RETURN);
    if (c.heightmapWidth != 0) h.Script().Key(SDLK_RETURN);  // "USE HEIGHTMAP"
    h.Script().Wait(3).Key(SDLK_RETURN);
    EXPECT_FALSE(CreateTerrain());
    EXPECT_FALSE(h.ranAway());
    EXPECT_TRUE(sawMessage);
    EXPECT_TRUE(theTerrain.Empty());
    EXPECT_EQ(quitRequested, 0);
  }
  programFolder = saved;
  ResetTerrainChoices();
}
