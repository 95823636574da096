// The F12 command driven with keys on the console and no window, with stub tools: the archive
// copy that never overwrites, and a data folder that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/console.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "output/wallpaper.h"
#include "tui/wallpaper_dialog.h"
#include "test_support.h"
#include "widget_harness.h"

namespace {
// Fixture for the wallpaper command: SetUp points programFolder, settingsPath, PATH and
// XDG_DATA_HOME into a temporary folder, and TearDown puts the saved values back. The frame hook
// appends every frame's screen text to seen, so Saw tells whether a text was shown at any moment,
// even in a box that is gone by the end.
struct WallpaperDialog : ::testing::Test {
  WidgetHarness h;
  TempDir dir;
  std::unique_ptr<Fractal> f;
  // These initialisers run when the fixture is built, before SetUp changes the globals, so they
  // hold the values to restore.
  std::string oldFolder = programFolder, oldSettings = settingsPath;
  // getenv returns null for an unset PATH, which is stored here as an empty string.
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::string seen;

  void SetUp() override {
    // The desktop's size is read once; without a display it is the screen's.
    screenWidth = 48;
    screenHeight = 32;
    programFolder = dir.path();
    settingsPath = dir.file("Mirabo.ini");
    dir.write("Data/.keep", "");
    // Stub converter: the loop leaves the second-to-last argument in in and the last in out, then
    // copies one to the other. The JPEG it makes is therefore the input bitmap, byte for byte.
    dir.write("convert", "#!/bin/sh\nfor a in \"$@\"; do in=$out; out=$a; done\n/bin/cp \"$in\" \"$out\"\n");
    chmod(dir.file("convert").c_str(), 0755);
    // Stub setter: it writes each argument on its own line into feh.txt, so a test can check
    // exactly what the setter was given.
    dir.write("bin/feh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.file("feh.txt") + "\"\n");
    chmod(dir.file("bin/feh").c_str(), 0755);
    // PATH holds only the bin folder, so the stub feh is the only setter found. The converter lies
    // in the program folder, not on PATH.
    setenv("PATH", dir.file("bin").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "", 1);
    setenv("XDG_DATA_HOME", dir.file("data home").c_str(), 1);
    f = std::make_unique<Fractal>();
    theFractal = f.get();
    // The test checks afterwards that the render size and mode still have these values.
    f->renderWidth = 64;
    f->renderHeight = 48;
    f->SetMode(kRenderMode);
    h.OnFrame([this](int) { seen += h.Screen(); });
  }
  void TearDown() override {
    theFractal = nullptr;
    programFolder = oldFolder;
    settingsPath = oldSettings;
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    screenWidth = screenHeight = 0;
  }
  bool Saw(const std::string& text) const { return seen.find(text) != std::string::npos; }
};
}  // namespace

// All 999 archive names already exist, so the archive copy fails. The wallpaper must still be
// converted and set.
TEST_F(WallpaperDialog, WithEveryArchiveNumberTakenTheWallpaperIsStillSet) {
  // %03i pads to three digits: 1 gives Mirabo_001.jpg and 999 gives Mirabo_999.jpg.
  for (int i = 1; i <= 999; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "Wallpapers/Mirabo_%03i.jpg", i);
    dir.write(name, "kept");
  }
  h.PushKeys("{RET}{RET}{RET}{RET}");
  // The archive's error box, then the success box.
  h.Script().Wait(60).Key(SDLK_RETURN).Wait(10).Key(SDLK_RETURN);
  SetAsWallpaper(*f);
  EXPECT_TRUE(Saw("Could not copy the Wallpaper to Wallpaper-Archive"));
  EXPECT_TRUE(Saw("Fractal set as Wallpaper"));
  EXPECT_EQ(f->statusMessage, "Fractal set as Wallpaper");
  // The last archive file still holds its old content, so no existing copy was overwritten.
  EXPECT_EQ(dir.read("Wallpapers/Mirabo_999.jpg"), "kept");
  const std::string jpeg = dir.file("data home/Mirabo/Mirabo.jpg");
  EXPECT_EQ(dir.read("feh.txt"), "--bg-fill\n" + jpeg + "\n");
  // The converter stub copied the bitmap: the desktop's size, doubled for anti-aliasing.
  EXPECT_EQ(dir.read("data home/Mirabo/Mirabo.jpg").size(), 54u + 96u * 3u * 64u);
  // The temporary bitmap in Data is removed once the JPEG exists.
  EXPECT_FALSE(dir.exists("Data/Temp.bmp"));
  EXPECT_EQ(f->renderWidth, 64);
  EXPECT_EQ(f->mode, kRenderMode);
  EXPECT_FALSE(h.ranAway());
}

// A plain file stands where the folder data home/Mirabo should be, so that folder cannot be
// created.
TEST_F(WallpaperDialog, ADataFolderThatCannotBeWrittenIsAnError) {
  dir.write("data home/Mirabo", "a file where the folder belongs");
  // A single Return closes the error box, which is the only box expected.
  h.Script().Wait(5).Key(SDLK_RETURN);
  SetAsWallpaper(*f);
  EXPECT_TRUE(Saw("Error while rendering to file"));
  EXPECT_FALSE(Saw("Set as Wallpaper"));  // no form: nothing could be kept
  EXPECT_EQ(f->statusMessage, "Error while rendering to file");
  // feh.txt was never written, so the setter never ran.
  EXPECT_FALSE(dir.exists("feh.txt"));
  EXPECT_FALSE(h.ranAway());
}

// With the stub feh deleted and PATH holding only bin, no setter can be found. The JPEG and the
// first free archive copy must still be left in place.
TEST_F(WallpaperDialog, NoSetterKeepsTheJpegAndTheCopyAndSaysSo) {
  std::remove(dir.file("bin/feh").c_str());
  h.PushKeys("{RET}{RET}{RET}{RET}");
  h.Script().Wait(60).Key(SDLK_RETURN);
  SetAsWallpaper(*f);
  EXPECT_TRUE(Saw("Error while rendering to file"));
  EXPECT_TRUE(dir.exists("data home/Mirabo/Mirabo.jpg"));
  EXPECT_TRUE(dir.exists("Wallpapers/Mirabo_001.jpg"));
  EXPECT_FALSE(h.ranAway());
}
