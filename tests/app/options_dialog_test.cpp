// The options dialog's tables, and its pages driven with scripted keys and no window: what
// each page writes to Mirabo.ini, and that cancelling writes nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "test_support.h"
#include "app/options_dialog.h"
#include "widget_harness.h"

namespace {

// TextModeChoices returns the 32 presets, and one more "Custom" entry when the size matches none
// of them, which gives 33. It also sets shown to the index of the entry for the given size.
// SplitGridText reads the columns and rows back out of a "C x R (...)" text.
TEST(OptionsTables, TextModePresetsAndTheCustomEntry) {
  ASSERT_EQ(TextModePresets().size(), 32u);
  EXPECT_EQ(TextModePresets().front(), "80 x 25 (CGA low detail)");
  EXPECT_EQ(TextModePresets()[9], "120 x 75 (VGA/8:5 medium detail)");
  EXPECT_EQ(TextModePresets().back(), "320 x 212 (3:2 super detail)");
  const struct {
    int columns, rows;
    size_t count;
    const char* shown;
  } cases[] = {
      {80, 50, 32, "80 x 50 (VGA/8:5 low detail)"},
      {80, 25, 32, "80 x 25 (CGA low detail)"},
      // 320 x 200 is both VGA/8:5 super and 16:9 super: the first one is shown.
      {320, 200, 32, "320 x 200 (VGA/8:5 super detail)"},
      {100, 40, 33, "100 x 40 (Custom)"},
      {30, 50, 33, "30 x 50 (Custom)"},
      {0, 0, 33, "0 x 0 (Custom)"},
  };
  // For each case, the entry at the index put into shown must be the expected text, and splitting
  // it must give back the same size, so the choice round-trips.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    int shown = -1;
    const std::vector<std::string> choices = TextModeChoices(c.columns, c.rows, shown);
    EXPECT_EQ(choices.size(), c.count);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(choices[static_cast<size_t>(shown)], c.shown);
    int columns = -1, rows = -1;
    ASSERT_TRUE(SplitGridText(choices[static_cast<size_t>(shown)], columns, rows));
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
  }
  int columns = 0, rows = 0;
  // Text that does not start with "C x R" is refused, and so is an empty text.
  EXPECT_FALSE(SplitGridText("Custom", columns, rows));
  EXPECT_FALSE(SplitGridText("", columns, rows));
}

// Here GraphicsModeTexts keeps each size once, in reverse of first-seen order (1920, 1280, 800
// becomes 800, 1280, 1920), and repeats the sizes for depths 16, 24 and 32: 3 sizes by 3 depths is
// 9 texts.
TEST(OptionsTables, GraphicsModesOncePerSizeInReverse) {
  // SDL lists a size once per refresh rate and pixel format.
  const std::vector<ModeSize> sizes = {{1920, 1080}, {1920, 1080}, {1280, 720}, {800, 600},
                                       {1280, 720}};
  const std::vector<std::string> texts = GraphicsModeTexts(sizes);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "800 x 600 x 16", "1280 x 720 x 16", "1920 x 1080 x 16",
                       "800 x 600 x 24", "1280 x 720 x 24", "1920 x 1080 x 24",
                       "800 x 600 x 32", "1280 x 720 x 32", "1920 x 1080 x 32"}));
  EXPECT_TRUE(GraphicsModeTexts({}).empty());
  // In this list, index = depth block times 3 plus size position. 24-bit is block 1 and 1280 x 720
  // is position 1, so 1*3+1 = 4; 32-bit 1920 x 1080 gives 2*3+2 = 8.
  EXPECT_EQ(FindModeText(texts, 1280, 720, 24), 4);
  EXPECT_EQ(FindModeText(texts, 1920, 1080, 32), 8);
  EXPECT_EQ(FindModeText(texts, 1024, 768, 24), 0);  // not listed: the first entry

  std::string w, h, d;
  // SplitModeText gives width, height and depth as strings, and needs the " x " separators:
  // "1920x1080" fails.
  ASSERT_TRUE(SplitModeText("1920 x 1080 x 32", w, h, d));
  EXPECT_EQ(w + "/" + h + "/" + d, "1920/1080/32");
  EXPECT_FALSE(SplitModeText("1920x1080", w, h, d));
}

// CleanUserName trims blanks at both ends. It refuses a name holding '#' (the file reads "# me"
// after a name as a comment) and a name that is empty once trimmed.
TEST(OptionsTables, UserNamesTheSettingsFileKeepsAsTyped) {
  const struct {
    const char* typed;
    bool usable;
    const char* name;
  } cases[] = {
      {"Ann", true, "Ann"},         {"  Ann Lee ", true, "Ann Lee"},
      {"A#b", false, ""},           {"#", false, ""},
      {"    ", false, ""},          {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string name;
    EXPECT_EQ(CleanUserName(c.typed, name), c.usable);
    if (c.usable) {
      EXPECT_EQ(name, c.name);
    }
  }
}

// A program folder of our own with its Mirabo.ini; the engine exists but no window.
struct Options : ::testing::Test {
  // Feeds scripted keys to the dialog's loop and exposes the text screen for checks.
  WidgetHarness h;
  // Temporary folder that becomes programFolder, so Mirabo.ini and the caches are written there
  // only.
  TempDir dir;
  Fractal f;
  // The global paths as they were before the test, restored in TearDown.
  std::string savedFolder, savedSettings;
  // Points the program's globals at the temporary folder and starts with 2 render threads, the
  // value the cases expect whenever nothing gets written.
  void SetUp() override {
    savedFolder = programFolder;
    savedSettings = settingsPath;
    programFolder = dir.path();
    settingsPath = dir.file("Mirabo.ini");
    theFractal = &f;
    renderThreadCount = 2;
    f.renderThreads = 2;
    userName.clear();
    quitRequested = 0;
  }
  void TearDown() override {
    programFolder = savedFolder;
    settingsPath = savedSettings;
    // f dies with the fixture, so the global must not keep pointing at it.
    theFractal = nullptr;
    userName.clear();
    quitRequested = 0;
  }
  // Keys one per frame (message boxes drop keys typed ahead of them).
  void Run(const std::string& keys) {
    h.Script().Keys(keys);
    // OptionsDialog runs its own frame loop and reads the scripted keys. The screen is printed if
    // the check fails, to show where the dialog stopped.
    OptionsDialog();
    EXPECT_FALSE(h.ranAway()) << h.Screen();
  }
};

// Threads 4 is written, applied to both counts, and clears the cached files. 0 and 17 are refused:
// no key is written and the count stays 2. In the last case {BS} empties the thread field, so only
// the trimmed name is saved.
TEST_F(Options, GeneralPageWritesNameAndThreadsWithinTheirRange) {
  const struct {
    const char* name;
    const char* keys;  // from the list: General, then the two fields, OK, Escape the list
    const char* ini;   // Mirabo.ini afterwards
    int threads;
    bool cachesCleared;
  } cases[] = {
      {"threads 4", "{RET}Ann{RET}4{RET}{RET}{ESC}",
       "[GENERAL]\nUSER_NAME=Ann\nRENDER_THREADS=4\n", 4, true},
      {"threads 0", "{RET}Ann{RET}0{RET}{RET}{ESC}", "[GENERAL]\nUSER_NAME=Ann\n", 2, false},
      {"threads 17", "{RET}Ann{RET}17{RET}{RET}{ESC}", "[GENERAL]\nUSER_NAME=Ann\n", 2, false},
      {"blanks trimmed", "{RET}  Bo {RET}{BS}{RET}{RET}{ESC}", "[GENERAL]\nUSER_NAME=Bo\n", 2,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop shares one fixture, so the globals are reset by hand between cases.
    TearDown();
    SetUp();
    dir.write("Mirabo.ini", "");
    // A cache that only an accepted thread change removes.
    dir.write("Fractal_Types/A.cache", "x");
    Run(c.keys);
    EXPECT_EQ(dir.read("Mirabo.ini"), c.ini);
    EXPECT_EQ(renderThreadCount, c.threads);
    EXPECT_EQ(f.renderThreads, c.threads);
    EXPECT_EQ(dir.exists("Fractal_Types/A.cache"), !c.cachesCleared);
  }
}

TEST_F(Options, GeneralPageRefusesANameTheFileWouldChange) {
  dir.write("Mirabo.ini", "[GENERAL]\nUSER_NAME=Ann\n");
  userName = "Ann";
  bool complained = false;
  // The message is on screen only while its box is up, so every frame is checked and a single
  // sighting is remembered.
  h.OnFrame([&](int) {
    complained = complained || h.Screen().find("character #") != std::string::npos;
  });
  // "A#b" is refused with a message; the form comes back, and Escape twice leaves it.
  h.Script().Keys("{RET}A#b{RET}{RET}{RET}").Wait(30).Keys("{RET}").Wait(5).Keys(
      "{ESC}{ESC}{ESC}");
  OptionsDialog();
  EXPECT_FALSE(h.ranAway()) << h.Screen();
  EXPECT_TRUE(complained);
  // A refused name leaves both the file and userName as they were.
  EXPECT_EQ(dir.read("Mirabo.ini"), "[GENERAL]\nUSER_NAME=Ann\n");
  EXPECT_EQ(userName, "Ann");
}

TEST_F(Options, CancelledPagesLeaveMiraboIniAsItWas) {
  // A hand-edited file: a grid no preset has, a comment, a missing font, odd numbers.
  const std::string ini =
      "[GENERAL]\nUSER_NAME=Ann # me\nRENDER_THREADS=abc\nMAX_FPS=0\n"
      "[EXPLORE_MODE]\nCHARS_HORZ=30\nCHARS_VERT=40\nFONT_NAME=Missing.fon\n";
  // A fake font and an empty palette give the Text Mode page files to list.
  dir.write("Data/A.fon", "not a font");
  dir.write("Text_Mode_Palettes/EGA.dat", "");
  const struct {
    const char* name;
    const char* keys;
    const char* shows;
  } cases[] = {
      {"General, CANCEL", "{RET}{ESC}{RIGHT}{RET}{ESC}", "General Options"},
      {"General, Escape", "{RET}{ESC}{ESC}{ESC}", "General Options"},
      {"Text Mode, CANCEL", "{DOWN}{DOWN}{RET}{ESC}{RIGHT}{RET}{ESC}", "30 x 40 (Custom)"},
      {"Text Mode, Escape", "{DOWN}{DOWN}{RET}{ESC}{ESC}{ESC}", "Font File"},
      {"the list's empty item", "{DOWN}{DOWN}{DOWN}{RET}", "< back"},
      {"< back", "{UP}{RET}", "Program Options"},
  };
  // The file is rewritten before each case and must come back byte for byte. RENDER_THREADS=abc
  // must not change the count of 2 either.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("Mirabo.ini", ini);
    bool shown = false;
    // The shown text proves the keys reached the intended page: for instance, "30 x 40 (Custom)"
    // proves the file's own grid was offered.
    h.OnFrame([&](int) { shown = shown || h.Screen().find(c.shows) != std::string::npos; });
    Run(c.keys);
    EXPECT_TRUE(shown);
    EXPECT_EQ(dir.read("Mirabo.ini"), ini);
    EXPECT_EQ(renderThreadCount, 2);
  }
}

// The page one below the first needs display modes. With none, an error box appears, one Return
// dismisses it, and the dialog ends with the file still empty.
TEST_F(Options, WithoutDisplayModesTheDialogEnds) {
  // No video here: SDL lists no modes.
  dir.write("Mirabo.ini", "");
  bool told = false;
  h.OnFrame([&](int) {
    told = told || h.Screen().find("Error while fetching display modes") != std::string::npos;
  });
  h.Script().Keys("{DOWN}{RET}").Wait(30).Keys("{RET}");
  OptionsDialog();
  EXPECT_FALSE(h.ranAway()) << h.Screen();
  EXPECT_TRUE(told);
  EXPECT_EQ(dir.read("Mirabo.ini"), "");
}

}  // namespace

// The Render Threads field shows what the file holds, and "1" when the key is missing.
TEST_F(Options, RenderThreadsShowsOneWhenTheKeyIsMissing) {
  for (const auto& [ini, shown] : {std::pair<std::string, std::string>{"", "1"},
                                   {"[GENERAL]\nRENDER_THREADS=3\n", "3"}}) {
    SCOPED_TRACE(ini);
    dir.write("Mirabo.ini", ini);
    std::string row;
    h.OnFrame([&](int) {
      // Scans rows each frame until one holds the label, then keeps that row.
      for (int y = 0; y < console.rows && row.empty(); ++y) {
        const std::string text = h.RowText(y);
        if (text.find("Render Threads") != std::string::npos) row = text;
      }
    });
    Run("{RET}{ESC}{ESC}{ESC}");
    ASSERT_FALSE(row.empty());
    // Collects every digit after the label, so the check does not depend on how the field is
    // drawn.
    const size_t label = row.find("Render Threads") + std::string("Render Threads").size();
    std::string value;
    for (size_t i = label; i < row.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(row[i]))) value += row[i];
    EXPECT_EQ(value, shown) << row;
    // Opening and leaving the page writes nothing.
    EXPECT_EQ(dir.read("Mirabo.ini"), ini);
  }
}
