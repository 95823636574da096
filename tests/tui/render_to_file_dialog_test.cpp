// The F command's form and its checks, driven with keys on the console and no window: bad
// sizes and unsafe names send the user back to the form, nothing starts without a snapshot.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "console/console.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "output/render_to_file.h"
#include "tui/render_to_file_dialog.h"
#include "test_support.h"
#include "widget_harness.h"

namespace {
struct RenderDialog : ::testing::Test {
  WidgetHarness h;
  TempDir dir;
  std::unique_ptr<Fractal> f;
  std::string oldFolder = programFolder, oldSettings = settingsPath;
  std::string seen;  // every screen shown, joined

  void SetUp() override {
    programFolder = dir.path();
    settingsPath = dir.file("Mirabo.ini");
    dir.write("Data/.keep", "");
    dir.write("Render_To_File/.keep", "");
    f = std::make_unique<Fractal>();
    theFractal = f.get();
    f->renderWidth = 64;
    f->renderHeight = 48;
    f->SetMode(kExploreMode);
    h.OnFrame([this](int) { seen += h.Screen(); });
  }
  void TearDown() override {
    theFractal = nullptr;
    programFolder = oldFolder;
    settingsPath = oldSettings;
    quitRequested = 0;
  }
  bool Saw(const std::string& text) const { return seen.find(text) != std::string::npos; }
};

const char* kSizeMessage = "Maximum Image Size is 16383 x 16383";
}  // namespace

TEST_F(RenderDialog, BadSizesGoBackToTheFormAndNothingIsStored) {
  // The width field starts as "1920": four Backspaces empty it.
  for (const char* width : {"9", "16384", "", "999999", "-5"}) {
    seen.clear();
    console.consoleQuit = 0;
    // The form takes what is queued; the message box drops what is queued before it, so its
    // key comes later.
    h.PushKeys(std::string("{BS}{BS}{BS}{BS}") + width +
               "{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}");
    h.Script()
        .Wait(80)
        .Key(SDLK_RETURN)  // closes the size message
        .Wait(2)
        .Keys("{ESC}")
        .Wait(2)
        .Keys("{ESC}")
        .Wait(2)
        .Keys("{ESC}");
    std::string name = "Mirabo_001", format;
    int ms = 0, shutdown = 0;
    EXPECT_EQ(RenderToFile(name, format, ms, shutdown), -1) << width;
    EXPECT_TRUE(Saw(kSizeMessage)) << "width '" << width << "'";
    EXPECT_FALSE(h.ranAway()) << width << "\n" << h.Screen();
    EXPECT_FALSE(dir.exists("Mirabo.ini")) << "settings were stored for width " << width;
  }
}

TEST_F(RenderDialog, UnsafeNamesGoBackToTheForm) {
  for (const char* typed : {"a/b", "..", "x\\y"}) {
    seen.clear();
    console.consoleQuit = 0;
    h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}" +
               std::string(typed) + "{RET}{RET}{RET}{RET}");
    h.Script()
        .Wait(80)
        .Key(SDLK_RETURN)
        .Wait(2)
        .Keys("{ESC}")
        .Wait(2)
        .Keys("{ESC}")
        .Wait(2)
        .Keys("{ESC}");
    std::string name = "Mirabo_001", format;
    int ms = 0, shutdown = 0;
    EXPECT_EQ(RenderToFile(name, format, ms, shutdown), -1) << typed;
    EXPECT_TRUE(Saw("A file name must not contain")) << typed;
    EXPECT_FALSE(h.ranAway()) << typed;
  }
}

TEST_F(RenderDialog, WithoutASnapshotNothingStartsAndTheErrorIsShown) {
  // A folder where the snapshot file goes: it cannot be written.
  dir.write("Data/Temp.ini/.keep", "");
  dir.write("Mirabo.ini", "[RENDER_TO_FILE]\nBITMAP_WIDTH=32\nBITMAP_HEIGHT=24\n");
  f->x1 = -1.25;
  h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}");
  h.Script().Wait(80).Key(SDLK_RETURN);
  RenderToFileCommand(*f);
  EXPECT_TRUE(Saw("Error while rendering to file"));
  EXPECT_EQ(f->statusMessage, "Error while rendering to file");
  EXPECT_FALSE(Saw("Rendering to file"));
  EXPECT_EQ(f->renderWidth, 64);
  EXPECT_EQ(f->renderHeight, 48);
  EXPECT_EQ(f->mode, kExploreMode);
  EXPECT_EQ(f->x1, -1.25);
  EXPECT_FALSE(dir.exists("Data/Temp.bmp"));
  EXPECT_FALSE(h.ranAway());
}

TEST_F(RenderDialog, AMissingOutputFolderIsMadeAndTheSuccessIsShown) {
  std::filesystem::remove_all(dir.file("Render_To_File"));
  dir.write("convert", "#!/bin/sh\nfor a in \"$@\"; do in=$out; out=$a; done\n/bin/cp \"$in\" \"$out\"\n");
  chmod(dir.file("convert").c_str(), 0755);
  dir.write("Mirabo.ini", "[RENDER_TO_FILE]\nBITMAP_WIDTH=32\nBITMAP_HEIGHT=24\nIMAGE_FORMAT=4\n");
  f->SetFractal(1, 32, 100.0, 0.0, 0, -2.0, 1.0, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1, 0.14, 1.0, 2);
  const double x1 = f->x1;
  h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}");
  // The success box, then NO to opening the picture.
  h.Script().Wait(80).Key(SDLK_RETURN).Wait(5).Keys("{RIGHT}{RET}");
  RenderToFileCommand(*f);
  EXPECT_TRUE(Saw("Fractal successfully rendered to file:")) << h.Screen();
  EXPECT_TRUE(Saw("Render_To_File\\Mirabo_001.bmp"));
  EXPECT_TRUE(Saw("Do you want to open the image now?"));
  EXPECT_EQ(f->statusMessage, "Fractal rendered successfully to file");
  EXPECT_TRUE(dir.exists("Render_To_File/Mirabo_001.bmp"));
  EXPECT_TRUE(dir.exists("Render_To_File/Mirabo_001_Heightmap.tga"));
  EXPECT_FALSE(dir.exists("Data/Temp.bmp"));
  // Everything the render changed is back.
  EXPECT_EQ(f->renderWidth, 64);
  EXPECT_EQ(f->renderHeight, 48);
  EXPECT_EQ(f->mode, kExploreMode);
  EXPECT_EQ(f->x1, x1);
  EXPECT_FALSE(h.ranAway());
}

TEST_F(RenderDialog, AnOutputFolderThatCannotBeMadeFailsBeforeTheRender) {
  std::filesystem::remove_all(dir.file("Render_To_File"));
  dir.write("Render_To_File", "a file where the folder belongs");
  dir.write("Mirabo.ini", "[RENDER_TO_FILE]\nBITMAP_WIDTH=32\nBITMAP_HEIGHT=24\n");
  h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}");
  h.Script().Wait(80).Key(SDLK_RETURN);
  RenderToFileCommand(*f);
  EXPECT_TRUE(Saw("Error while saving Bitmap file"));
  EXPECT_TRUE(Saw("Check disk space and access rights of folder Render_To_File"));
  EXPECT_FALSE(Saw("Rendering to file"));
  EXPECT_EQ(f->statusMessage, "Error while rendering to file");
  EXPECT_FALSE(h.ranAway());
}

// The converter writes to a scratch file of its own and the picture is moved into place: a
// picture the user names like that scratch file must still be there afterwards.
TEST_F(RenderDialog, APictureNamedLikeTheConvertersScratchFileIsKept) {
  dir.write("convert", "#!/bin/sh\nfor a in \"$@\"; do in=$out; out=$a; done\n/bin/cp \"$in\" \"$out\"\n");
  chmod(dir.file("convert").c_str(), 0755);
  dir.write("Mirabo.ini",
            "[RENDER_TO_FILE]\nBITMAP_WIDTH=32\nBITMAP_HEIGHT=24\nIMAGE_FORMAT=0\nSAVE_HEIGHTMAP=0\n");
  f->SetFractal(1, 32, 100.0, 0.0, 0, -2.0, 1.0, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1, 0.14, 1.0, 2);
  h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}"
             ".mirabo-converting{RET}{RET}{RET}{RET}");
  h.Script().Wait(80).Key(SDLK_RETURN).Wait(5).Keys("{RIGHT}{RET}");
  RenderToFileCommand(*f);
  EXPECT_TRUE(Saw("Render_To_File\\.mirabo-converting.jpg")) << h.Screen();
  EXPECT_FALSE(Saw("Error while")) << h.Screen();
  EXPECT_TRUE(dir.exists("Render_To_File/.mirabo-converting.jpg"));
  EXPECT_EQ(f->statusMessage, "Fractal rendered successfully to file");
  EXPECT_FALSE(h.ranAway());
}

// A picture that exists spelt in other letter case is the same name: the question comes, and
// YES leaves one picture, the new one.
TEST_F(RenderDialog, TheOverwriteQuestionIgnoresLetterCase) {
  dir.write("Mirabo.ini",
            "[RENDER_TO_FILE]\nBITMAP_WIDTH=32\nBITMAP_HEIGHT=24\nIMAGE_FORMAT=4\nSAVE_HEIGHTMAP=0\n");
  dir.write("Render_To_File/SKY.BMP", "the old picture");
  f->SetFractal(1, 32, 100.0, 0.0, 0, -2.0, 1.0, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1, 0.14, 1.0, 2);
  h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}{BS}"
             "sky{RET}{RET}{RET}{RET}");
  // YES to overwriting, the success box, NO to opening the picture.
  h.Script().Wait(40).Key(SDLK_RETURN).Wait(80).Key(SDLK_RETURN).Wait(5).Keys("{RIGHT}{RET}");
  RenderToFileCommand(*f);
  EXPECT_TRUE(Saw("already exists.")) << h.Screen();
  EXPECT_TRUE(Saw("Render_To_File\\sky.bmp")) << h.Screen();
  EXPECT_TRUE(dir.exists("Render_To_File/sky.bmp"));
  EXPECT_FALSE(dir.exists("Render_To_File/SKY.BMP"));
  EXPECT_FALSE(h.ranAway());
}

// YES to opening the picture when the desktop has no program for it: the user is told.
TEST_F(RenderDialog, OpeningThePictureWithoutAViewerSaysSo) {
  dir.write("bin/xdg-open", "#!/bin/sh\necho 'no method available' >&2\nexit 3\n");
  chmod(dir.file("bin/xdg-open").c_str(), 0755);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.file("bin") + ":" + oldPath).c_str(), 1);
  dir.write("Mirabo.ini",
            "[RENDER_TO_FILE]\nBITMAP_WIDTH=32\nBITMAP_HEIGHT=24\nIMAGE_FORMAT=4\nSAVE_HEIGHTMAP=0\n");
  f->SetFractal(1, 32, 100.0, 0.0, 0, -2.0, 1.0, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1, 0.14, 1.0, 2);
  h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}");
  // The success box, YES to opening the picture, then the message about it.
  h.Script().Wait(80).Key(SDLK_RETURN).Wait(5).Keys("{RET}").Wait(40).Key(SDLK_RETURN);
  RenderToFileCommand(*f);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_TRUE(Saw("Do you want to open the image now?"));
  EXPECT_TRUE(Saw("The image could not be opened")) << h.Screen();
  EXPECT_TRUE(dir.exists("Render_To_File/Mirabo_001.bmp"));
  EXPECT_FALSE(h.ranAway());
}
