// The main menu, the character test screen and the key commands, driven by scripted keys
// with no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "widget_harness.h"

namespace {
struct BrowserCall {
  std::string folder, title;
  int loadMode;
};
std::vector<BrowserCall> browserCalls;
bool browserChooses = false;

bool FakeBrowser(const std::string& folder, const std::string& title, int loadMode) {
  browserCalls.push_back({folder, title, loadMode});
  return browserChooses;
}

// The menu box on 80 x 50: 36 x 15 from (22, 17); items every second row from row 19.
constexpr int kFirstItemRow = 19;
int ItemRow(int item) { return kFirstItemRow + 2 * item; }
bool RowSelected(const WidgetHarness& h, int item) {
  const ConsoleCell& c = h.Cell(30, ItemRow(item));
  return c.foreground == 1 && c.background == 15;
}
// The highlighted item, -1 for none (the list drops its highlight when Escape leaves it).
int SelectedItem(const WidgetHarness& h) {
  for (int item = 0; item < 6; ++item)
    if (RowSelected(h, item)) return item;
  return -1;
}

struct Menu : ::testing::Test {
  WidgetHarness h;
  void SetUp() override {
    quitRequested = 0;
    browserCalls.clear();
    browserChooses = false;
    fractalBrowser = FakeBrowser;
  }
  void TearDown() override {
    quitRequested = 0;
    fractalBrowser = nullptr;
    theFractal = nullptr;
  }
  // The item highlighted in the last frame that showed one.
  int lastSelected = -1;
  void TrackSelection(std::function<void()> also = {}) {
    lastSelected = -1;
    h.OnFrame([this, also](int) {
      if (SelectedItem(h) >= 0) lastSelected = SelectedItem(h);
      if (also) also();
    });
  }
  void Down(int n) {
    for (int i = 0; i < n; ++i) h.Script().Key(SDLK_DOWN);
  }
};
}  // namespace

TEST_F(Menu, ShowsItsItemsInOrderAndEscapeLeavesIt) {
  EXPECT_EQ(MainMenuItems(), (std::vector<std::string>{"Explore new Fractal", "Load Fractal",
                                                       "Explore 3D Terrain", "Show Help",
                                                       "Set Options", "Quit"}));
  int firstSelected = -2;
  h.OnFrame([&](int frame) {
    if (frame == 1) firstSelected = SelectedItem(h);
  });
  h.Script().Wait(1).Key(SDLK_ESCAPE);
  MainMenu();
  EXPECT_FALSE(h.ranAway());
  EXPECT_EQ(quitRequested, 0);
  EXPECT_TRUE(browserCalls.empty());
  EXPECT_NE(h.RowText(17).find("Main Menu"), std::string::npos) << h.Screen();
  for (int item = 0; item < 6; ++item) {
    const std::string& text = MainMenuItems()[static_cast<size_t>(item)];
    const int x = 24 + (32 - static_cast<int>(text.size())) / 2;  // centred in 32 cells
    EXPECT_EQ(h.Text(x, ItemRow(item), static_cast<int>(text.size())), text) << h.Screen();
  }
  EXPECT_EQ(firstSelected, 0);
  EXPECT_EQ(h.Cell(30, ItemRow(1)).foreground, 15);
  EXPECT_EQ(h.Cell(30, ItemRow(1)).background, 1);
}

TEST_F(Menu, QuitAndClosingTheWindowEndTheProgram) {
  struct Case {
    const char* name;
    int downs;
    bool close;
    int quit;
  };
  const Case cases[] = {
      {"Quit", 5, false, 1},
      {"window closed", 0, true, 1},
      {"Escape", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quitRequested = 0;
    console.consoleQuit = 0;
    Down(c.downs);
    if (c.close)
      h.Script().Quit();
    else if (c.downs)
      h.Script().Key(SDLK_RETURN);
    else
      h.Script().Key(SDLK_ESCAPE);
    MainMenu();
    EXPECT_FALSE(h.ranAway());
    EXPECT_EQ(quitRequested, c.quit);
  }
  console.consoleQuit = 0;
}

TEST_F(Menu, BrowsingEndsTheMenuOnlyWhenAFractalWasChosen) {
  struct Case {
    int item;
    bool chooses;
    const char* folder;
    const char* title;
    int loadMode;
  };
  const Case cases[] = {
      {0, false, "Fractal_Types/", "Select Fractal Function", 0},
      {0, true, "Fractal_Types/", "Select Fractal Function", 0},
      {1, false, "My_Fractals/", "Load Fractal", 1},
      {1, true, "My_Fractals/", "Load Fractal", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << (c.chooses ? ", chosen" : ", cancelled"));
    browserCalls.clear();
    browserChooses = c.chooses;
    Down(c.item);
    h.Script().Key(SDLK_RETURN).Wait(2);
    // After a cancelled browser the menu is back, on the item chosen last.
    bool backOnItem = false;
    TrackSelection([&] {
      if (!browserCalls.empty() && SelectedItem(h) == c.item) backOnItem = true;
    });
    if (!c.chooses) h.Script().Key(SDLK_ESCAPE);
    MainMenu();
    h.OnFrame(nullptr);
    EXPECT_FALSE(h.ranAway());  // a menu that stayed open would be closed by the harness
    ASSERT_EQ(browserCalls.size(), 1u);
    EXPECT_EQ(browserCalls[0].folder, programFolder + c.folder);
    EXPECT_EQ(browserCalls[0].title, c.title);
    EXPECT_EQ(browserCalls[0].loadMode, c.loadMode);
    EXPECT_EQ(backOnItem, !c.chooses);
    EXPECT_EQ(quitRequested, 0);
  }
}

TEST_F(Menu, ItemsWithoutAFinishedFeatureComeBackToTheMenu) {
  // The fixture's browser chooses nothing, as a user leaving it with Escape.
  for (int item : {0, 1, 2, 4}) {
    SCOPED_TRACE(MainMenuItems()[static_cast<size_t>(item)]);
    Down(item);
    h.Script().Key(SDLK_RETURN).Wait(3);
    if (item == 4) h.Script().Key(SDLK_ESCAPE).Wait(3);  // closes the options' page list
    if (item == 2) h.Script().Key(SDLK_ESCAPE).Wait(3);  // closes "No image files found!"
    h.Script().Key(SDLK_ESCAPE);
    TrackSelection();
    MainMenu();
    EXPECT_FALSE(h.ranAway());
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(lastSelected, item) << h.Screen();
  }
}

TEST_F(Menu, HelpShowsTheTextOfTheCurrentModeOverTwoPages) {
  Fractal f;
  theFractal = &f;
  const struct {
    int mode;
    const char* firstLine;
    const char* lastLine;
    int pages;
  } cases[] = {
      {kExploreMode, "EXPLORE MODE CONTROLS (current mode)",
       "Press F1 in Render Mode to get Render Mode specific controls!", 2},
      {kRenderMode, "RENDER MODE CONTROLS (current mode)",
       "Press F1 in Explore Mode to get Explore Mode specific controls!", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    f.mode = c.mode;
    bool sawFirst = false, sawLast = false;
    TrackSelection([&] {
      const std::string screen = h.Screen();
      sawFirst = sawFirst || screen.find(c.firstLine) != std::string::npos;
      sawLast = sawLast || screen.find(c.lastLine) != std::string::npos;
    });
    Down(3);
    h.Script().Key(SDLK_RETURN).Wait(3);
    for (int page = 0; page < c.pages; ++page) h.Script().Key(SDLK_SPACE).Wait(3);
    h.Script().Key(SDLK_ESCAPE);
    MainMenu();
    h.OnFrame(nullptr);
    EXPECT_FALSE(h.ranAway());
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(sawLast);
    EXPECT_EQ(lastSelected, 3) << h.Screen();  // back on "Show Help"
    EXPECT_EQ(quitRequested, 0);
  }
}

TEST_F(Menu, KeysPressedBeforeItOpenedChooseNothing) {
  h.PushKey(SDLK_RETURN);  // already queued: would choose "Explore new Fractal"
  h.Script().Wait(1).Key(SDLK_ESCAPE);
  MainMenu();
  EXPECT_TRUE(browserCalls.empty());
  EXPECT_FALSE(h.ranAway());
}

namespace {
// A gradient whose entries are easy to tell apart: character 'A' + i, colours from i.
void MarkGradient(Fractal& f, int length) {
  f.gradientLength = length;
  for (int i = 0; i < length; ++i)
    f.gradient[static_cast<size_t>(i)] = {'A' + i % 26, i % 16, (i + 3) % 16, 0};
}
}  // namespace

TEST_F(Menu, TestScreenShowsTheCodeTableThenCharactersColoursAndGradient) {
  Fractal f;
  theFractal = &f;
  MarkGradient(f, 16);
  std::string firstPage;
  h.OnFrame([&](int frame) {
    if (frame == 1) firstPage = h.Text(1, 1, 3);
  });
  h.Script().Wait(2).Key(SDLK_SPACE).Wait(2).Key(SDLK_SPACE);
  CharacterTestScreen();
  EXPECT_FALSE(h.ranAway());
  EXPECT_EQ(firstPage, "000");  // the numbered code table
  // 78 codes a row from (1, 1): code 255 lands on row 4, column 1 + 21.
  EXPECT_EQ(h.Cell(2, 1).character, 1);
  EXPECT_EQ(h.Cell(1, 2).character, 78);
  EXPECT_EQ(h.Cell(22, 4).character, 255);
  EXPECT_EQ(h.Cell(22, 4).foreground, 15);
  EXPECT_EQ(h.Cell(22, 4).background, 1);
  EXPECT_EQ(h.Cell(0, 0).background, 1);  // the page is cleared to blue first
  // The gradient on row 4 + 19, entry i at column i + 1.
  for (int i = 0; i < 16; ++i) {
    const ConsoleCell& c = h.Cell(i + 1, 23);
    EXPECT_EQ(c.character, 'A' + i) << i;
    EXPECT_EQ(c.foreground, i) << i;
    EXPECT_EQ(c.background, (i + 3) % 16) << i;
  }
  EXPECT_EQ(h.Cell(17, 23).character, 0);
}

TEST_F(Menu, TestScreenOnSmallGridsSkipsTheCodeTableAndClipsTheGradient) {
  Fractal f;
  theFractal = &f;
  MarkGradient(f, 60);
  struct Case {
    int columns, rows;
    int gradientRow;  // -1: below the grid
  };
  // 80 x 25: 78 codes a row, rows 1-4, gradient on 23. 30 x 40: 28 a row, rows 1-10,
  // gradient on 29 and wider than the grid. 40 x 12: the gradient row is off the grid.
  const Case cases[] = {{80, 25, 23}, {30, 40, 29}, {40, 12, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    qConsole_AllocateCells(c.columns, c.rows, 0, 15, 0);
    std::string firstPage;
    h.OnFrame([&](int frame) {
      if (frame == 1) firstPage = h.Text(1, 1, 3);
    });
    h.Script().Wait(2).Key(SDLK_SPACE);  // one page only
    CharacterTestScreen();
    h.OnFrame(nullptr);
    EXPECT_FALSE(h.ranAway());
    EXPECT_NE(firstPage, "000");
    EXPECT_EQ(h.Cell(2, 1).character, 1);
    EXPECT_EQ(console.cells.size(), static_cast<size_t>(c.columns * c.rows));
    if (c.gradientRow >= 0) {
      const int shown = std::min(60, c.columns - 1);
      EXPECT_EQ(h.Cell(shown, c.gradientRow).character, 'A' + (shown - 1) % 26);
      if (c.gradientRow + 1 < c.rows) {
        EXPECT_EQ(h.Cell(1, c.gradientRow + 1).character, 0);
      }
    }
  }
}

// The colour rows start two rows below the row the character block reached, the gradient 19
// rows below it. When the codes fill their last row exactly, the block reaches the row after
// it, as a block that ends part-way along a row does not.
TEST_F(Menu, TestScreenPlacesColoursAndGradientBelowTheRowTheCodesReached) {
  Fractal f;
  theFractal = &f;
  MarkGradient(f, 8);
  struct Case {
    int columns, rows;
    int reached;
  };
  // 64 and 32 codes a row divide 256 and fill rows 1-4 and 1-8; 78 a row end on row 4.
  const Case cases[] = {{66, 40, 5}, {34, 40, 9}, {80, 30, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    qConsole_AllocateCells(c.columns, c.rows, 0, 15, 0);
    h.Script().Wait(2).Key(SDLK_SPACE);
    CharacterTestScreen();
    EXPECT_FALSE(h.ranAway());
    EXPECT_EQ(h.Cell(1, c.reached + 1).character, 0) << "a blank row after the codes";
    // Foreground 0 on background 0, the darkest shade first.
    EXPECT_EQ(h.Cell(1, c.reached + 2).character, 178);
    EXPECT_EQ(h.Cell(1, c.reached + 2).foreground, 0);
    EXPECT_EQ(h.Cell(5, c.reached + 2).background, 1);
    EXPECT_EQ(h.Cell(1, c.reached + 17).foreground, 15);
    EXPECT_EQ(h.Cell(1, c.reached + 19).character, 'A');
    EXPECT_EQ(h.Cell(1, c.reached + 18).character, 0);
  }
}

namespace {
// The key commands on an 80 x 50 grid with the engine in Explore Mode.
struct Commands : ::testing::Test {
  WidgetHarness h;
  std::unique_ptr<Fractal> f;
  void SetUp() override {
    quitRequested = 0;
    f = std::make_unique<Fractal>();
    theFractal = f.get();
    f->SetMode(kExploreMode);
    f->SetStatusMessage("");
  }
  void TearDown() override {
    theFractal = nullptr;
    quitRequested = 0;
    browserCalls.clear();
    fractalBrowser = nullptr;
  }
  // Offers a key to both tables, as the frame loop does.
  void Press(int key) {
    GlobalCommand(key);
    ExploreCommand(key);
  }
};
}  // namespace

TEST_F(Commands, OverlaySwitchesToggleAndSayWhatTheyDid) {
  struct Step {
    int key;
    int bars, verbose, magnifier, factor;
    const char* message;
  };
  const Step steps[] = {
      {SDLK_KP_PLUS, 1, 0, 0, 5, ""},  // the zoom keys wait for the magnifier
      {SDLK_TAB, 0, 0, 0, 5, ""},
      {SDLK_TAB, 1, 0, 0, 5, ""},
      {SDLK_F2, 1, 1, 0, 5, "Verbose Info enabled"},
      {SDLK_KP_MULTIPLY, 1, 1, 1, 5, "Magnifier enabled"},
      {SDLK_KP_PLUS, 1, 1, 1, 6, "Magnify Factor set to X 7"},
      {SDLK_KP_MINUS, 1, 1, 1, 5, "Magnify Factor set to X 6"},
      {SDLK_F2, 1, 0, 1, 5, "Verbose Info disabled"},
      {SDLK_KP_MULTIPLY, 1, 0, 0, 5, "Magnifier disabled"},
      {SDLK_KP_MINUS, 1, 0, 0, 5, "Magnifier disabled"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(SDL_GetKeyName(s.key));
    Press(s.key);
    EXPECT_EQ(f->showStatusBars, s.bars);
    EXPECT_EQ(f->verboseInfo, s.verbose);
    EXPECT_EQ(f->magnifier, s.magnifier);
    EXPECT_EQ(f->magnifyFactor, s.factor);
    EXPECT_EQ(f->statusMessage, s.message);
  }
  // Below X 1 the factor reads as a division.
  Press(SDLK_KP_MULTIPLY);
  for (int i = 0; i < 7; ++i) Press(SDLK_KP_MINUS);
  EXPECT_EQ(f->statusMessage, "Magnify Factor set to / 3");
  EXPECT_EQ(h.frames(), 0);  // none of them opens a dialog
}

TEST_F(Commands, ExploreKeysDoNothingInRenderMode) {
  f->SetMode(kRenderMode);
  for (int key : {SDLK_ESCAPE, SDLK_TAB, SDLK_F2, SDLK_KP_MULTIPLY, SDLK_c}) ExploreCommand(key);
  EXPECT_EQ(h.frames(), 0);  // Escape opened no menu, C no message
  EXPECT_EQ(f->showStatusBars, 1);
  EXPECT_EQ(f->verboseInfo, 0);
  EXPECT_EQ(f->magnifier, 0);
}

TEST_F(Commands, EscapeOpensTheMainMenuAndItsQuitEndsTheProgram) {
  bool sawMenu = false;
  h.OnFrame([&](int) { sawMenu = sawMenu || h.RowText(17).find("Main Menu") != std::string::npos; });
  for (int i = 0; i < 5; ++i) h.Script().Key(SDLK_DOWN);
  h.Script().Key(SDLK_RETURN);
  Press(SDLK_ESCAPE);
  EXPECT_TRUE(sawMenu);
  EXPECT_FALSE(h.ranAway());
  EXPECT_EQ(quitRequested, 1);
}

TEST_F(Commands, HelpAndCreditsBoxes) {
  struct Case {
    int key, mode;
    const char* title;
    const char* firstText;
    int background;
  };
  const Case cases[] = {
      {SDLK_F1, kExploreMode, "Help", "EXPLORE MODE CONTROLS (current mode)", 1},
      {SDLK_F1, kRenderMode, "Help", "RENDER MODE CONTROLS (current mode)", 1},
      {SDLK_F3, kExploreMode, "Credits", "SPECIAL THANKS GOES TO:", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstText);
    f->SetMode(c.mode);
    // A picture of 'x' in Explore Mode's snapshot, and '#' on the console itself.
    h.Fill('x', 4, 2);
    f->exploreSnapshot.Clear();
    f->exploreSnapshot.CaptureScreen();
    h.Fill('#', 4, 2);
    bool sawText = false, sawTitle = false;
    int boxBackground = -1, behind = -1;
    h.OnFrame([&](int) {
      const std::string screen = h.Screen();
      if (screen.find(c.firstText) == std::string::npos) return;
      sawText = true;
      sawTitle = sawTitle || screen.find(c.title) != std::string::npos;
      boxBackground = h.Cell(40, 10).background;
      behind = h.Cell(0, 0).character;
    });
    for (int page = 0; page < 3; ++page) h.Script().Wait(2).Key(SDLK_SPACE);
    Press(c.key);
    h.OnFrame(nullptr);
    h.PushQuit();  // ends any page the script did not reach
    EXPECT_TRUE(sawText) << h.Screen();
    EXPECT_TRUE(sawTitle);
    EXPECT_EQ(boxBackground, c.background);
    // Render Mode clears the console behind the help; Explore Mode shows its picture.
    EXPECT_EQ(behind, c.mode == kRenderMode ? 0 : 'x');
    console.consoleQuit = 0;
    quitRequested = 0;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

TEST_F(Commands, MoviePreviewNeedsTwoWaypoints) {
  const struct {
    size_t waypoints;
    const char* text;
  } cases[] = {
      {0, "No Waypoints defined."},
      {1, "Define a minimum amount of 2 Waypoints to preview a video."},
  };
  for (const auto& c : cases) {
    f->waypointTable.assign(c.waypoints, {});
    bool saw = false;
    h.OnFrame([&](int) { saw = saw || h.Screen().find(c.text) != std::string::npos; });
    h.Script().Wait(2).Key(SDLK_SPACE);
    Press(SDLK_c);
    h.OnFrame(nullptr);
    EXPECT_TRUE(saw) << c.waypoints;
    EXPECT_FALSE(h.ranAway());
  }
}

TEST_F(Commands, ReturnSwitchesModesAndKeypadZeroInverts) {
  h.maxIdleFrames = 5;  // the render notice must not wait for anything
  Press(SDLK_RETURN);
  EXPECT_EQ(f->mode, kRenderMode);
  EXPECT_FALSE(h.ranAway());
  Press(SDLK_KP_0);
  EXPECT_EQ(f->invertPalette, 1);
  Press(SDLK_RETURN);
  EXPECT_EQ(f->mode, kExploreMode);
  EXPECT_EQ(f->invertGradient, 0);
  Press(SDLK_KP_0);
  EXPECT_EQ(f->invertGradient, 1);
  EXPECT_EQ(f->statusMessage, "Text Mode Gradient reversed");
}

TEST_F(Commands, ClosingTheWindowInsideADialogEndsTheProgram) {
  h.Script().Wait(2).Quit();
  Press(SDLK_F1);
  EXPECT_EQ(quitRequested, 1);
  console.consoleQuit = 0;
}

TEST_F(Commands, BrowserKeysOpenTheirFolders) {
  fractalBrowser = FakeBrowser;
  browserCalls.clear();
  Press(SDLK_n);
  Press(SDLK_l);
  ASSERT_EQ(browserCalls.size(), 2u);
  EXPECT_EQ(browserCalls[0].folder, programFolder + "Fractal_Types/");
  EXPECT_EQ(browserCalls[0].title, "Select Fractal Function");
  EXPECT_EQ(browserCalls[0].loadMode, 0);
  EXPECT_EQ(browserCalls[1].folder, programFolder + "My_Fractals/");
  EXPECT_EQ(browserCalls[1].title, "Load Fractal");
  EXPECT_EQ(browserCalls[1].loadMode, 1);
}
