// Choosing overlay images and random bit files: the folder listing, the remembered list
// positions, the F9 flows and an interactive load of a fractal file that names both files,
// driven by keys with no window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "output/overlay_files.h"
#include "output/fractal_file.h"
#include "test_support.h"
#include "app/commands.h"
#include "tui/overlay_choosers.h"
#include "widget_harness.h"

namespace {
void WritePicture(const std::string& path, Uint8 grey) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, grey, grey, grey));
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
  SDL_FreeSurface(s);
}

// The overlay folder of the tests: pictures at the top and in a sub-folder, and every kind
// of entry the list leaves out.
struct Choosers : ::testing::Test {
  WidgetHarness h;
  TempDir dir;
  Fractal f;
  void SetUp() override {
    dir.write("Images/Sub/.keep", "");
    WritePicture(dir.file("Images/b.png"), 90);
    WritePicture(dir.file("Images/A.png"), 30);
    WritePicture(dir.file("Images/Sub/c.png"), 150);
    dir.write("Images/Sub/notes.txt", "not a picture");
    dir.write("Images/thumbs.DB", "");
    dir.write("Images/Ground_HeightMap.TGA", "");
    dir.write("Images/.hidden.png", "");
    ASSERT_EQ(symlink("..", dir.file("Images/Sub/loop").c_str()), 0);
    ASSERT_EQ(symlink("b.png", dir.file("Images/linked.png").c_str()), 0);
    dir.write("Bits/one.bin", std::string(10, 'x'));
    dir.write("Bits/More/two.bin", std::string(20, 'y'));
    f.overlayFolder = dir.file("Images/");
    f.randomBitsFolder = dir.file("Bits/");
    OverlayListPosition() = 0;
    RandomBitListPosition() = 0;
  }
};
}  // namespace

TEST_F(Choosers, ListingSortsWithoutCaseAndLeavesOutWhatIsNoPicture) {
  std::vector<std::string> list{"<none>"};
  int position = 77;
  ListFolderFiles(list, f.overlayFolder, "SUB\\C.PNG", position);
  const std::vector<std::string> expected{"<none>",         "A.png",          "b.png",
                                          "linked.png",     "Sub\\c.png",     "Sub\\notes.txt"};
  EXPECT_EQ(list, expected);
  EXPECT_EQ(position, 4);
  // A current file that is not listed leaves the position alone.
  std::vector<std::string> bits;
  position = 1;
  ListFolderFiles(bits, f.randomBitsFolder, "gone.bin", position);
  EXPECT_EQ(bits, (std::vector<std::string>{"More\\two.bin", "one.bin"}));
  EXPECT_EQ(position, 1);
  // A missing folder lists nothing.
  ListFolderFiles(bits, dir.file("nowhere/"), "", position);
  EXPECT_EQ(bits.size(), 2u);
}

TEST_F(Choosers, F9LoadsTheChosenImageWithFreshParameters) {
  // An image loaded before, with parameters of its own.
  ASSERT_TRUE(LoadOverlayImage(f, dir.file("Images/A.png")));
  f.overlayZoom = 3;
  f.overlayStrength = 7;
  f.overlayInjection = 9;
  h.PushKeys("{DOWN}{DOWN}{DOWN}{DOWN}{RET}{DOWN}{DOWN}{RET}");  // Sub\c.png, Add
  SelectOverlayCommand(f);
  EXPECT_EQ(f.record.imageFile, "Sub\\c.png");
  EXPECT_EQ(f.record.imageCalcMethod, 2);
  EXPECT_EQ(f.record.hasImage, 1);
  ASSERT_NE(f.overlayPixels, nullptr);
  EXPECT_EQ(f.overlayPixels[0] / 3.0, 150.0);
  EXPECT_EQ(f.overlayZoom, 0.14);
  EXPECT_EQ(f.overlayStrength, 1.0);
  EXPECT_EQ(f.overlayInjection, 2);
  EXPECT_EQ(f.statusMessage, "Overlay Image Sub\\c.png selected");
  EXPECT_EQ(OverlayListPosition(), 4);

  // The list opens on the current image; Escape on the methods goes back to the files with
  // the new file kept, and the method list opens on the current method.
  h.PushKeys("{UP}{UP}{RET}{ESC}{RET}{RET}");  // b.png, back, b.png again, Add
  SelectOverlayCommand(f);
  EXPECT_EQ(f.record.imageFile, "b.png");
  EXPECT_EQ(f.record.imageCalcMethod, 2);
  EXPECT_EQ(f.overlayPixels[0] / 3.0, 90.0);
  EXPECT_FALSE(h.ranAway());
}

TEST_F(Choosers, F9EscapeAndNone) {
  ASSERT_TRUE(LoadOverlayImage(f, dir.file("Images/A.png")));
  f.record.hasImage = 1;
  f.record.imageFile = "A.png";
  f.statusMessage = "before";
  // Escape on the files: injection off, the image kept, nothing said.
  h.PushKeys("{ESC}");
  SelectOverlayCommand(f);
  EXPECT_EQ(f.record.hasImage, 0);
  EXPECT_NE(f.overlayPixels, nullptr);
  EXPECT_EQ(f.record.imageFile, "A.png");
  EXPECT_EQ(f.statusMessage, "before");
  // "<none>" (the list opens on A.png, one below it): the image goes.
  h.PushKeys("{UP}{RET}");
  SelectOverlayCommand(f);
  EXPECT_EQ(f.record.hasImage, 0);
  EXPECT_EQ(f.record.imageFile, "");
  EXPECT_EQ(f.overlayPixels, nullptr);
  EXPECT_EQ(f.statusMessage, "Overlay Image Disabled");
  // A file that is no picture fails the same way.
  h.PushKeys("{DOWN}{DOWN}{DOWN}{DOWN}{RET}{RET}");  // from A.png, still remembered
  SelectOverlayCommand(f);
  EXPECT_EQ(f.record.imageFile, "Sub\\notes.txt");
  EXPECT_EQ(f.record.hasImage, 0);
  EXPECT_EQ(f.statusMessage, "Overlay Image Disabled");
  EXPECT_FALSE(h.ranAway());
}

TEST_F(Choosers, RandomBitChooser) {
  std::string file = "one.bin";
  h.PushKeys("{RET}");  // opens on the current file
  EXPECT_TRUE(SelectRandomBitFile(f, file));
  EXPECT_EQ(file, "one.bin");
  EXPECT_EQ(RandomBitListPosition(), 1);
  h.PushKeys("{UP}{RET}");
  EXPECT_TRUE(SelectRandomBitFile(f, file));
  EXPECT_EQ(file, "More\\two.bin");
  h.PushKeys("{DOWN}{ESC}");
  EXPECT_FALSE(SelectRandomBitFile(f, file));
  EXPECT_EQ(file, "More\\two.bin");
  // An empty folder asks nothing.
  f.randomBitsFolder = dir.file("Images/Sub/Empty/");
  const int frames = h.frames();
  EXPECT_FALSE(SelectRandomBitFile(f, file));
  EXPECT_EQ(h.frames(), frames);
  EXPECT_FALSE(h.ranAway());
}

TEST_F(Choosers, InteractiveLoadAsksForBothFiles) {
  InstallOverlayLoaders();
  InstallOverlayChoosers();
  dir.write("f.ini",
            "[FRACTAL]\nFUNCTION_NO=1\nITERATIONS=50\nHAS_IMAGE=1\nIMAGE_FILE=b.png\n"
            "IMAGE_CALC_METHOD=0\nOVERLAY_IMAGE_ZOOM=0.5\nOVERLAY_IMAGE_STRENGTH=2\n"
            "OVERLAY_IMAGE_INJECTION=3\nRANDOM_FILE=one.bin\nRANDOM_SEED=5\n");
  // The image list opens on b.png: take A.png with Hypotenuse; the bit list: two.bin.
  h.PushKeys("{UP}{RET}{DOWN}{DOWN}{DOWN}{DOWN}{RET}{UP}{RET}");
  ASSERT_TRUE(LoadFractalFile(f, dir.file("f.ini"), true, true, true));
  EXPECT_EQ(f.record.imageFile, "A.png");
  EXPECT_EQ(f.record.imageCalcMethod, 4);
  ASSERT_NE(f.overlayPixels, nullptr);
  EXPECT_EQ(f.overlayPixels[0] / 3.0, 30.0);
  EXPECT_EQ(f.record.randomFile, "More\\two.bin");
  EXPECT_EQ(f.randomBitCount, 20);
  EXPECT_FALSE(h.ranAway());
  // Files named with ".." or an absolute path are refused, and loading goes on.
  dir.write("g.ini",
            "[FRACTAL]\nFUNCTION_NO=1\nHAS_IMAGE=1\nIMAGE_FILE=..\\Images\\A.png\n"
            "RANDOM_FILE=/etc/passwd\nRANDOM_SEED=5\n");
  ASSERT_TRUE(LoadFractalFile(f, dir.file("g.ini"), true, false, true));
  EXPECT_EQ(f.overlayPixels, nullptr);
  EXPECT_EQ(f.randomBitCount, 20);  // not loaded: the previous bits are untouched
  EXPECT_EQ(f.statusMessage, "Fractal  loaded");
}

// Space in Explore Mode after a fractal file named a shipped bit file: the seeds come from
// the length of the file read from disk. A named file that is missing loads no bits, and
// Space then draws from the whole fifteen-bit range.
TEST_F(Choosers, SpaceDrawsSeedsBoundedByTheLoadedBitFile) {
  InstallOverlayLoaders();
  f.randomBitsFolder = std::string(MIRABO_SOURCE_DIR) + "/data/Random_Bits/";
  struct Case {
    const char* file;
    int bytes;    // randomBitCount after loading
    int highest;  // the largest seed Space may draw
  } cases[] = {
      {"Bits_16.bin", 16, 15},
      {"Bits_4096.bin", 4096, 4095},
      {"Large\\Bits_100000.bin", 100000, 32767},
      {"Missing.bin", 0, 32767},
  };
  theFractal = &f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.write("random.ini", std::string("[FRACTAL]\nFUNCTION_NO=100\nITERATIONS=50\n") +
                                "RANDOM_FILE=" + c.file + "\nRANDOM_SEED=77777\n");
    ASSERT_TRUE(LoadFractalFile(f, dir.file("random.ini"), true, false, true));
    ASSERT_EQ(f.record.isRandom, 1);
    EXPECT_EQ(f.record.randomFile, c.file);
    EXPECT_EQ(f.randomBitCount, c.bytes);
    EXPECT_EQ(f.randomSeed, 77777);
    f.SetMode(kExploreMode);
    std::srand(7);
    int low = INT_MAX, high = INT_MIN;
    std::vector<bool> seen(static_cast<size_t>(c.highest) + 1);
    for (int i = 0; i < 4000; ++i) {
      f.exploreDirty = 0;
      ExploreCommand(SDLK_SPACE);
      ASSERT_EQ(f.exploreDirty, 1);
      low = std::min(low, f.randomSeed);
      high = std::max(high, f.randomSeed);
      if (f.randomSeed >= 0 && f.randomSeed <= c.highest)
        seen[static_cast<size_t>(f.randomSeed)] = true;
    }
    EXPECT_EQ(f.statusMessage, "Fractal randomized, new Seed: " + std::to_string(f.randomSeed));
    EXPECT_GE(low, 0);
    EXPECT_LE(high, c.highest);
    EXPECT_GT(high, c.highest * 9 / 10);  // the whole range is reached
    if (c.highest < 100) {  // a short file: every seed it allows comes up
      EXPECT_EQ(std::count(seen.begin(), seen.end(), true), c.highest + 1);
    }
  }
  theFractal = nullptr;
}
