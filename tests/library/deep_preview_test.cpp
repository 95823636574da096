// The browser's preview of a fractal file below double's precision shows its deep view (and
// caches it); the same file without its view texts shows what its edges alone give.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "core/ini_file.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "library/fractal_browser.h"
#include "output/fractal_file.h"
#include "test_support.h"
#include "console/char_block.h"
#include "widget_harness.h"

namespace {

namespace fs = std::filesystem;

struct DeepPreview : ::testing::Test {
  TempDir dir;
  std::unique_ptr<WidgetHarness> h;
  std::string savedFolder, savedSettings;
  int savedW = 0, savedH = 0;

  void SetUp() override {
    savedFolder = programFolder;
    savedSettings = settingsPath;
    savedW = screenWidth;
    savedH = screenHeight;
    programFolder = dir.path();
    settingsPath = dir.file("Mirabo.ini");
    screenWidth = 640;
    screenHeight = 480;
    fs::create_directories(dir.file("My_Fractals"));
    fs::create_directories(dir.file("Data"));
    fs::copy_file(std::string(MIRABO_PROGRAM_FOLDER) + "Data/Text_Mode_Gradient.dat",
                  dir.file("Data/Text_Mode_Gradient.dat"));
    reloadOverlayImage = nullptr;
    theFractal = nullptr;
    h = std::make_unique<WidgetHarness>(80, 50);
  }
  void TearDown() override {
    h.reset();
    programFolder = savedFolder;
    settingsPath = savedSettings;
    screenWidth = savedW;
    screenHeight = savedH;
  }
  // Distinct cells of the preview's picture (35 x 33 at column 42, row 6).
  size_t DistinctCells() const {
    std::set<std::tuple<int, int, int>> seen;
    for (int y = 6; y < 6 + 33; ++y)
      for (int x = 42; x < 42 + 35; ++x) {
        const ConsoleCell& c = h->Cell(x, y);
        seen.insert({c.character, c.foreground, c.background});
      }
    return seen.size();
  }
};

}  // namespace

TEST_F(DeepPreview, ShowsAndCachesTheDeepView) {
  const std::string shipped =
      std::string(MIRABO_SOURCE_DIR) + "/data/Fractal_Types/Deep_Minibrot.ini";
  const IniDocument ini = IniDocument::Open(shipped);
  ASSERT_TRUE(ini.Exists());
  dir.write("My_Fractals/Deep.ini", ini.Text());
  // The same file as a program that knows only the edges would leave it.
  IniDocument edges = IniDocument::Open(shipped);
  edges.WriteString("FRACTAL", "CENTRE_X", "");
  dir.write("My_Fractals/Edges.ini", edges.Text());

  std::shared_ptr<Fractal> pf = MakePreviewFractal();
  FractalPreview(dir.file("My_Fractals/Edges.ini"), pf, 42, 4, 35, 42, true);
  // At 1e-200 the edges are one double each way: one flat colour.
  EXPECT_EQ(DistinctCells(), 1u);

  FractalPreview(dir.file("My_Fractals/Deep.ini"), pf, 42, 4, 35, 42, true);
  EXPECT_TRUE(pf->record.hasDeepView);
  const size_t distinct = DistinctCells();
  EXPECT_GE(distinct, 4u);  // the minibrot and the rings of escape counts about it
  ASSERT_TRUE(PreviewCacheValid(dir.file("My_Fractals/Deep.ini"), 35, 33));
  CharBlock cached;
  ASSERT_EQ(cached.Load(dir.file("My_Fractals/Deep.ini.cache")), 1);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 35; ++x)
      ASSERT_EQ(h->Cell(42 + x, 6 + y).foreground,
                cached.cells[static_cast<size_t>(x + y * 35)].foreground);
}
