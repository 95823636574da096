// The palette catalogue: scan and order, the standard choice, every move, history and the
// fixed palettes of fractal files. Each palette file here is one flat grey whose level names
// the file, so the loaded palette tells which file a move loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/program_state.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "palette/palette_catalogue.h"
#include "palette/palette_load.h"
#include "test_support.h"

namespace {

// Tests for the palette catalogue. Each test writes palette files and a Mirabo.ini into a
// temporary folder, then calls BuildPaletteCatalogue, which fills the global paletteCatalogue,
// loads the chosen palette into the Fractal and reports whether any row was found. The move
// functions then change paletteCatalogue.current, load that row's file and push the row they left
// onto paletteCatalogue.history. The tests check these three things. Flat writes 256 identical
// "%03i %03i %03i\r\n" lines, so any palette entry read back gives the grey level and names the
// file that was loaded. Each test must call Build before it tries a move.
std::string Flat(int level) {
  std::string text;
  char line[32];
  for (int i = 0; i < 256; ++i) {
    std::snprintf(line, sizeof line, "%03i %03i %03i\r\n", level, level, level);
    text += line;
  }
  return text;
}

class Catalogue : public ::testing::Test {
 protected:
  // Palette files below Graphics_Mode_Palettes/ with the grey level that names them.
  void Build(const std::vector<std::pair<std::string, int>>& files,
             const std::string& standard = "B\\b2.MAP") {
    // Every file goes below Graphics_Mode_Palettes/. The category is the folder and the title is
    // the file name without its extension, as Titles shows.
    for (const auto& [path, level] : files) dir.write("Graphics_Mode_Palettes/" + path, Flat(level));
    // Mirabo.ini is rewritten on each call. Calling Build again in a loop therefore rebuilds the
    // catalogue with a new setting over the same palette files.
    dir.write("Mirabo.ini", "[GENERAL]\r\nSTANDARD_PALETTE=" + standard + "\r\n");
    // built keeps the return value, which is false when the scan finds no rows (see the
    // empty-catalogue tests).
    built = BuildPaletteCatalogue(f, dir.path(), dir.file("Mirabo.ini"));
  }
  // A (one palette, row 0), B (rows 1 to 3), C (rows 4 and 5), and files the scan must skip.
  void BuildABC() {
    // The scan leaves out loose.MAP (it has no category folder), notes.txt (not a .MAP file),
    // Deeper/deep.MAP (too deep) and the .hidden folder. That leaves six rows, and the default
    // standard B\b2.MAP starts the catalogue on row 2.
    Build({{"A/one.MAP", 10},
           {"B/b1.map", 20},
           {"B/b2.MAP", 21},
           {"B/B3.Map", 22},
           {"C/c1.MAP", 30},
           {"C/c2.MAP", 31},
           {"loose.MAP", 90},
           {"B/notes.txt", 91},
           {"B/Deeper/deep.MAP", 92},
           {".hidden/h.MAP", 93}});
  }
  // Entry 100 is arbitrary: a flat file gives the same red value at every index, and that value
  // equals the file's level.
  int Loaded() const { return f.palette[100].red; }
  int Current() const { return paletteCatalogue.current; }
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (const auto& r : paletteCatalogue.rows) t.push_back(r.category + "/" + r.title);
    return t;
  }

  TempDir dir;
  Fractal f;
  bool built = false;
};

// For each setting, the path that loads only the standard palette must agree with the full scan on
// both the success flag and the grey level. The rows themselves are not compared.
TEST_F(Catalogue, TheStandardPaletteAloneLoadsWhatTheCatalogueChooses) {
  // Settings the catalogue resolves itself, without case, to its first row, or to the one
  // row of a name two files share without case.
  for (const char* standard : {"B\\b2.MAP", "b\\B2.map", "C/c1.MAP", "B\\none.MAP", "B",
                               "B\\notes.txt", "Z\\b2.MAP", "B\\Deeper\\deep.MAP",
                               ".hidden\\h.MAP", "E\\e.MAP", "e\\E.MAP"}) {
    SCOPED_TRACE(standard);
    TempDir own;
    // E/e.MAP and E/E.map differ only in letter case, so the "e\E.MAP" settings check that both
    // paths pick the same one of the two.
    for (const auto& [path, level] : std::vector<std::pair<std::string, int>>{
             {"A/one.MAP", 10}, {"B/b1.map", 20}, {"B/b2.MAP", 21}, {"C/c1.MAP", 30},
             {"B/notes.txt", 91}, {"B/Deeper/deep.MAP", 92}, {".hidden/h.MAP", 93},
             {"E/e.MAP", 40}, {"E/E.map", 41}})
      own.write("Graphics_Mode_Palettes/" + path, Flat(level));
    own.write("Mirabo.ini", std::string("[GENERAL]\r\nSTANDARD_PALETTE=") + standard + "\r\n");
    Fractal alone;
    const bool loadedAlone = LoadStandardPaletteAlone(alone, own.path(), own.file("Mirabo.ini"));
    Fractal scanned;
    const bool loadedScanned = BuildPaletteCatalogue(scanned, own.path(), own.file("Mirabo.ini"));
    EXPECT_EQ(loadedAlone, loadedScanned);
    EXPECT_EQ(alone.palette[100].red, scanned.palette[100].red);
  }
}

TEST_F(Catalogue, ScansOneFolderLevelAndSortsByCategoryAndTitle) {
  BuildABC();
  EXPECT_TRUE(built);
  // B3 sorts after b2 although it starts with an upper-case letter, so the ordering ignores case.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A/one", "B/b1", "B/b2", "B/B3", "C/c1", "C/c2"}));
  const PaletteRow& r = paletteCatalogue.rows[3];
  // For B/B3 the key is "BB3", the category followed by the title.
  EXPECT_EQ(r.sortKey, "BB3");
  EXPECT_EQ(r.fileName, "B3.Map");
  EXPECT_EQ(r.fullPath, dir.file("Graphics_Mode_Palettes/B/B3.Map"));
  // The build wires the fractal to the global catalogue: both pointers must point at
  // paletteCatalogue itself.
  EXPECT_EQ(f.paletteCatalogue, &paletteCatalogue);
  EXPECT_EQ(f.currentPaletteIndex, &paletteCatalogue.current);
}

TEST_F(Catalogue, CategoriesWhoseNamesBeginAlikeInterleaveAsRunsOfTheirOwn) {
  // With the case ignored, the sort keys are "firea" < "fireworksa" < "firez" < "icex".
  // Fireworks/a therefore lands between the two Fire rows, and Fire forms two separate runs.
  Build({{"Fire/A.MAP", 1}, {"Fire/z.MAP", 2}, {"Fireworks/a.MAP", 3}, {"ice/x.MAP", 4}},
        "Fire\\z.MAP");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Fire/A", "Fireworks/a", "Fire/z", "ice/x"}));
  EXPECT_EQ(Current(), 2);
  // From row 0, the Fire range stops at row 0 because row 1 is Fireworks. From row 2, a new Fire
  // range starts at row 2.
  EXPECT_EQ(PaletteCategoryRange("Fire", 0).last, 0);
  EXPECT_EQ(PaletteCategoryRange("Fire", 2).first, 2);
  // The label counts only within the run: z is 1 of 1 in its run, not 2 of 2 among all Fire rows.
  EXPECT_EQ(PaletteBarLabel(), "Fire 1/1 - z");
  std::vector<int> visited;
  for (int i = 0; i < 4; ++i) {
    NextPaletteCategory(f);
    visited.push_back(Current());
  }
  // Starting on row 2, the moves go to ice (3), wrap to row 0, then to Fireworks (1) and back to
  // the second Fire run (2). Each run is a category of its own.
  EXPECT_EQ(visited, (std::vector<int>{3, 0, 1, 2}));
}

TEST_F(Catalogue, StandardPaletteIsMatchedWithoutCaseOrFallsBackToRowZero) {
  const std::vector<std::pair<std::string, int>> files = {
      {"A/one.MAP", 10}, {"FractInt/Royal.MAP", 40}, {"FractInt/Zinc.MAP", 41}};
  // The setting matches without regard to case or slash direction. It falls back to row 0 (A/one,
  // level 10) if the extension, the category or the folder part is missing or wrong.
  struct {
    const char* setting;
    int level;
  } cases[] = {
      {"FractInt\\Royal.MAP", 40}, {"fractint\\royal.map", 40}, {"FRACTINT/ZINC.MAP", 41},
      {"FractInt\\Royal", 10},     {"Nothing\\Royal.MAP", 10},  {"Royal.MAP", 10},
  };
  for (const auto& c : cases) {
    Build(files, c.setting);
    EXPECT_EQ(Loaded(), c.level) << c.setting;
    // A cycleTimer of 0 keeps the palette bar hidden (see PaletteBar), so choosing a palette at
    // start shows no bar.
    EXPECT_EQ(f.cycleTimer, 0) << "no palette bar at start";
  }
}

TEST_F(Catalogue, EmptyStandardPaletteChoosesSomeRow) {
  // An empty setting is only required to pick a valid row. Since the levels 10 to 12 follow row
  // order, the loaded level must match that row.
  Build({{"A/one.MAP", 10}, {"A/two.MAP", 11}, {"B/three.MAP", 12}}, "");
  ASSERT_GE(Current(), 0);
  ASSERT_LT(Current(), 3);
  EXPECT_EQ(Loaded(), 10 + Current());
}

TEST_F(Catalogue, StepMovesWrapAtBothEnds) {
  BuildABC();
  struct {
    const char* move;
    void (*op)(Fractal&);
    int from, to;
  } cases[] = {
      {"next", NextPalette, 2, 3},
      {"next past the last", NextPalette, 5, 0},
      {"previous", PreviousPalette, 3, 2},
      {"previous below row 0", PreviousPalette, 0, 5},
      {"next category", NextPaletteCategory, 1, 4},
      {"next category from the last", NextPaletteCategory, 4, 0},
      {"previous category from C", PreviousPaletteCategory, 4, 1},
      {"previous category mid-run", PreviousPaletteCategory, 3, 0},
      {"previous category from B", PreviousPaletteCategory, 1, 0},
      {"previous category from A", PreviousPaletteCategory, 0, 4},
  };
  // The grey level of each of the six rows of BuildABC, indexed by row.
  const int levels[] = {10, 20, 21, 22, 30, 31};
  for (const auto& c : cases) {
    // The history size is read after SelectPaletteRow, so the check covers only the entry pushed
    // by the move itself.
    ASSERT_TRUE(SelectPaletteRow(f, c.from));
    const size_t historyBefore = paletteCatalogue.history.size();
    c.op(f);
    EXPECT_EQ(Current(), c.to) << c.move;
    EXPECT_EQ(Loaded(), levels[c.to]) << c.move;
    // Each move pushes exactly one history entry, the row it left. The case table shows that a
    // previous-category move from anywhere in B goes to A's first row, not to B's first row.
    ASSERT_EQ(paletteCatalogue.history.size(), historyBefore + 1) << c.move;
    EXPECT_EQ(paletteCatalogue.history.back(), c.from) << c.move;
  }
}

TEST_F(Catalogue, CategoryMovesInASingleCategoryGoToRowZero) {
  // With a single category, both category moves land on row 0, the start of the only run.
  Build({{"Only/a.MAP", 1}, {"Only/b.MAP", 2}, {"Only/c.MAP", 3}}, "Only\\b.MAP");
  PreviousPaletteCategory(f);
  EXPECT_EQ(Current(), 0);
  SelectPaletteRow(f, 2);
  NextPaletteCategory(f);
  EXPECT_EQ(Current(), 0);
}

// Build leaves the history empty, and each of the 50 random moves pushes one entry, so the history
// ends at exactly 50.
TEST_F(Catalogue, RandomPaletteStaysInsideTheCatalogue) {
  BuildABC();
  for (int i = 0; i < 50; ++i) {
    RandomPalette(f);
    ASSERT_GE(Current(), 0);
    ASSERT_LT(Current(), 6);
  }
  EXPECT_EQ(paletteCatalogue.history.size(), 50u);
}

// The three moves leave history [2,3,4]. Back pops 4, then 3, then 2. Once only the oldest entry
// is left, Back selects it and keeps it, so the history stays {2}.
TEST_F(Catalogue, BackWalksTheHistoryAndStaysOnTheOldestEntry) {
  BuildABC();  // starts on row 2 (B/b2)
  NextPalette(f);              // 3
  NextPaletteCategory(f);      // 4
  PreviousPalette(f);          // 3
  std::vector<int> rows;
  for (int i = 0; i < 5; ++i) {
    PaletteBack(f);
    rows.push_back(Current());
  }
  EXPECT_EQ(rows, (std::vector<int>{4, 3, 2, 2, 2}));
  EXPECT_EQ(Loaded(), 21);
  EXPECT_EQ(paletteCatalogue.history, std::vector<int>{2});
}

TEST_F(Catalogue, BackWithoutHistoryDoesNothing) {
  BuildABC();
  // Setting 77 by hand shows whether Back reloads anything. With an empty history it must leave
  // the palette alone.
  f.palette[100].red = 77;
  PaletteBack(f);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(Loaded(), 77);
}

TEST_F(Catalogue, FixedPaletteOutsideTheCatalogueIsAddedOnce) {
  BuildABC();
  dir.write("My_Fractals/Bloom.map", Flat(55));
  NextPalette(f);  // history: row 2 (B/b2)
  // A file outside the palette folder gets a new row, sorted by its folder name as the category:
  // My_Fractals comes after C. The last two arguments set cycleDirection and cycleSpeed, and the
  // timer stays 0, so no bar is shown.
  ASSERT_TRUE(SelectPaletteByPath(f, dir.file("My_Fractals/Bloom.map"), 0, 9));
  EXPECT_EQ(Loaded(), 55);
  EXPECT_EQ(f.cycleDirection, 0);
  EXPECT_EQ(f.cycleSpeed, 9);
  EXPECT_EQ(f.cycleTimer, 0);
  ASSERT_EQ(paletteCatalogue.rows.size(), 7u);
  EXPECT_EQ(Titles()[static_cast<size_t>(Current())], "My_Fractals/Bloom");
  EXPECT_EQ(Current(), 6) << "sorted after C";
  EXPECT_EQ(PaletteBarLabel(), "My_Fractals 1/1 - Bloom");

  SelectPaletteRow(f, 0);
  // Other letter cases and a "./" in the path find the existing row instead of adding a second
  // one. The row count stays 7.
  EXPECT_TRUE(SelectPaletteByPath(f, dir.file("MY_FRACTALS/BLOOM.MAP"), 1, 2));
  EXPECT_TRUE(SelectPaletteByPath(f, dir.file("My_Fractals/./bloom.map"), 1, 2));
  EXPECT_EQ(paletteCatalogue.rows.size(), 7u);
  EXPECT_EQ(Current(), 6);
  EXPECT_EQ(Loaded(), 55);
}

TEST_F(Catalogue, CataloguedFileSelectedByPathIsNotAddedAgain) {
  BuildABC();
  // A file already in the catalogue, named here in other letter cases, selects its row (C/c2, row
  // 5) and adds nothing.
  ASSERT_TRUE(SelectPaletteByPath(f, dir.file("Graphics_Mode_Palettes/c/C2.map"), 1, 1));
  EXPECT_EQ(paletteCatalogue.rows.size(), 6u);
  EXPECT_EQ(Current(), 5);
}

TEST_F(Catalogue, RowsAddedBeforeHistoryEntriesKeepThemOnTheirPalettes) {
  BuildABC();
  NextPalette(f);  // history names row 2 (B/b2); current row 3 (B/B3)
  dir.write("Aardvark/first.map", Flat(5));
  // Aardvark sorts first, so every existing row moves down by one. The history entry 2 must follow
  // B/b2 to row 3, so that Back still loads level 21.
  ASSERT_TRUE(SelectPaletteByPath(f, dir.file("Aardvark/first.map"), 1, 1));
  EXPECT_EQ(Current(), 0);
  PaletteBack(f);
  EXPECT_EQ(Loaded(), 21) << "still B/b2, now on row 3";
  EXPECT_EQ(Current(), 3);
}

TEST_F(Catalogue, MissingFixedPaletteChangesNothing) {
  BuildABC();
  f.cycleSpeed = 3;
  f.palette[100].red = 77;
  // A missing file returns false and leaves everything as it was: no row is added, and neither the
  // speed nor the palette changes.
  EXPECT_FALSE(SelectPaletteByPath(f, dir.file("My_Fractals/None.map"), 0, 9));
  EXPECT_EQ(paletteCatalogue.rows.size(), 6u);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(f.cycleSpeed, 3);
  EXPECT_EQ(Loaded(), 77);
}

TEST_F(Catalogue, EmptyCatalogueLeavesThePaletteAndSaysWhy) {
  // The only file is loose.MAP, which the scan skips, so the catalogue is empty and current is -1.
  Build({{"loose.MAP", 90}});
  EXPECT_FALSE(built);
  EXPECT_EQ(Current(), -1);
  f.palette[100].red = 77;
  // Every move on an empty catalogue must leave the palette, the row and the history unchanged.
  for (void (*op)(Fractal&) : {NextPalette, PreviousPalette, NextPaletteCategory,
                               PreviousPaletteCategory, RandomPalette, PaletteBack}) {
    f.statusMessage.clear();
    op(f);
    EXPECT_EQ(Loaded(), 77);
    EXPECT_EQ(Current(), -1);
  }
  NextPalette(f);
  EXPECT_EQ(f.statusMessage, kNoPalettesMessage);
  EXPECT_TRUE(paletteCatalogue.history.empty());
  EXPECT_FALSE(SelectPaletteRow(f, 0));
  EXPECT_EQ(PaletteBarLabel(), kNoPalettesMessage);

  // A fractal's own palette still works and starts the catalogue.
  dir.write("My_Fractals/Own.map", Flat(66));
  // A fixed palette works even with no catalogue, and it becomes row 0 of a new one.
  EXPECT_TRUE(SelectPaletteByPath(f, dir.file("My_Fractals/Own.map"), 1, 1));
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(Loaded(), 66);
}

TEST_F(Catalogue, MissingPaletteFolderIsAnEmptyCatalogue) {
  // An empty settings file and no Graphics_Mode_Palettes folder give an empty catalogue, not an
  // error.
  dir.write("Mirabo.ini", "");
  EXPECT_FALSE(BuildPaletteCatalogue(f, dir.path(), dir.file("Mirabo.ini")));
  EXPECT_TRUE(paletteCatalogue.rows.empty());
}

TEST_F(Catalogue, InvertTurnsTheCyclingDirectionWithIt) {
  BuildABC();
  // renderPass equal to renderPasses marks a finished picture. Inverting must set it to -1 so that
  // the picture is recoloured.
  f.renderPass = f.renderPasses;
  f.cycleDirection = 1;
  InvertPalette(f);
  EXPECT_EQ(f.invertPalette, 1);
  // Each inversion toggles invertPalette and flips cycleDirection between 1 and 0.
  EXPECT_EQ(f.cycleDirection, 0);
  EXPECT_EQ(f.renderPass, -1);
  InvertPalette(f);
  EXPECT_EQ(f.invertPalette, 0);
  EXPECT_EQ(f.cycleDirection, 1);
}

TEST_F(Catalogue, StashAndRestoreKeepTheDisplayedPaletteAndTheCurrentRow) {
  BuildABC();
  const std::string saved = programFolder;
  // Stash and restore work in the Data folder below programFolder, so the test points
  // programFolder at the temporary folder and restores it before its checks.
  programFolder = dir.path();
  std::filesystem::create_directories(dir.file("Data"));
  // A red ramp with inversion on makes the displayed order 255 down to 0. After the restore,
  // palette[0].red is 255 with invertPalette cleared, so the stash kept the displayed order.
  for (int i = 0; i < 256; ++i) f.palette[static_cast<size_t>(i)] = PaletteEntry{uint8_t(i), 0, 0, 0};
  f.invertPalette = 1;
  EXPECT_TRUE(StashPalette(f));
  NextPalette(f);
  const int row = Current();
  EXPECT_TRUE(RestorePalette(f));
  programFolder = saved;
  // Restoring leaves the current row where NextPalette moved it.
  EXPECT_EQ(Current(), row);
  EXPECT_EQ(f.invertPalette, 0);
  EXPECT_EQ(f.palette[0].red, 255);
  EXPECT_EQ(f.palette[255].red, 0);
}

TEST_F(Catalogue, LabelCountsThePaletteWithinItsCategory) {
  BuildABC();
  // The label has the form "category position/count - title": b2 is second of the three B rows.
  EXPECT_EQ(PaletteBarLabel(), "B 2/3 - b2");
  SelectPaletteRow(f, 0);
  EXPECT_EQ(PaletteBarLabel(), "A 1/1 - one");
}

TEST_F(Catalogue, LoadStandardPaletteNeedsNoDisplay) {
  dir.write("Graphics_Mode_Palettes/FractInt/Royal.MAP", Flat(44));
  dir.write("Graphics_Mode_Palettes/Another/Royal.MAP", Flat(45));
  Fractal g;
  // With no settings file, the default standard palette is FractInt/Royal (level 44), not the
  // Royal.MAP found in another category.
  EXPECT_TRUE(LoadStandardPalette(g, dir.path(), dir.file("no-settings.ini")));
  EXPECT_EQ(g.palette[7].red, 44) << "the default STANDARD_PALETTE";
}

TEST(ShippedPalettes, TheCollectionHasTheStandardPaletteAndFullFiles) {
  Fractal f;
  // The check runs on the data folder shipped with the source tree; the settings path does not
  // exist.
  EXPECT_TRUE(LoadStandardPalette(f, MIRABO_SOURCE_DIR "/data", "/nonexistent/Mirabo.ini"));
  EXPECT_EQ(paletteCatalogue.rows[static_cast<size_t>(paletteCatalogue.current)].fileName,
            "Royal.MAP");
  EXPECT_GE(paletteCatalogue.rows.size(), 200u);
  int categories = 0;
  // Each step jumps past the current category's run to the first row of the next one, so the loop
  // counts runs.
  for (int r = 0; r < static_cast<int>(paletteCatalogue.rows.size());
       r = PaletteCategoryRange(paletteCatalogue.rows[static_cast<size_t>(r)].category, r).last + 1)
    ++categories;
  EXPECT_GE(categories, 10);
  // Every shipped row must load as a full 256-entry file.
  for (const PaletteRow& row : paletteCatalogue.rows)
    EXPECT_TRUE(LoadPaletteFile(f, row.fullPath)) << row.fullPath;
}

TEST(PaletteChange, CyclingRecoloursButKeepsTheBarHidden) {
  Fractal f;
  f.colourCycling = 1;
  f.cycleTimer = 0;
  f.renderPass = f.renderPasses;
  // While colour cycling is on, each step forces a recolour (renderPass -1) and keeps the bar
  // timer at 0.
  CyclePalette(f, 1, 1);
  EXPECT_EQ(f.renderPass, -1) << "every cycling step must reach the picture";
  EXPECT_EQ(f.cycleTimer, 0);

  f.colourCycling = 0;
  f.renderPasses = 3;
  f.renderPass = 1;  // a progressive render is running
  // When cycling is off and a render is running (pass 1 of 3), the pass is left alone and the bar
  // timer starts.
  CyclePalette(f, 1, 1);
  EXPECT_EQ(f.renderPass, 1);
  EXPECT_NE(f.cycleTimer, 0);
}

TEST(PaletteChange, CyclingTurnsThePaletteAndBackAgain) {
  Fractal f;
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 200};
  const Palette before = f.palette;
  // Direction 1 with one step shifts the entries up by one, so entry 0 takes the old entry 255
  // (red 255). The spare byte keeps its value.
  CyclePalette(f, 1, 1);
  EXPECT_EQ(f.palette[1].red, 0);
  EXPECT_EQ(f.palette[0].red, 255) << "the top entry comes round to 0";
  EXPECT_EQ(f.palette[0].spare, 200) << "only red, green and blue move";
  // Direction 0 with one step shifts the other way and undoes the first step.
  CyclePalette(f, 0, 1);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(f.palette[static_cast<size_t>(i)].red, before[static_cast<size_t>(i)].red);
    ASSERT_EQ(f.palette[static_cast<size_t>(i)].green, before[static_cast<size_t>(i)].green);
    ASSERT_EQ(f.palette[static_cast<size_t>(i)].blue, before[static_cast<size_t>(i)].blue);
  }
  CyclePalette(f, -1, 256);
  EXPECT_EQ(f.palette[17].blue, before[17].blue) << "256 steps are a whole turn";
  // After the whole turn the palette equals before again, so nine steps in direction 0 put
  // before[9] at entry 0.
  CyclePalette(f, 0, 9);
  EXPECT_EQ(f.palette[0].red, before[9].red);
}

TEST(PaletteBar, ShowsThreeSecondsAndFadesInTheLast) {
  // The bar is fully opaque for 2 s, then fades linearly over the last second as
  // 255*(3000-elapsed)/1000. For example, 2500 ms gives 127 and 2990 ms gives 2. After 3 s the
  // function returns -1 (hidden).
  const uint32_t t0 = 50000;
  struct {
    uint32_t elapsed;
    int alpha;
  } cases[] = {{0, 255}, {1000, 255}, {2000, 255}, {2500, 127}, {2990, 2}, {3000, 0}, {3001, -1},
               {100000, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(PaletteBarAlpha(static_cast<int>(t0), t0 + c.elapsed), c.alpha) << c.elapsed;
  EXPECT_EQ(PaletteBarAlpha(0, 1000), -1) << "a timer of 0 never shows the bar";
}

}  // namespace
