// The fractal library under the widget harness: list orders, paging, letters and search,
// the order menu, details, delete, the preview cache and the load of the chosen file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/navigation.h"
#include "palette/palette_load.h"
#include "library/fractal_browser.h"
#include "output/fractal_file.h"
#include "palette/palette_catalogue.h"
#include "platform/file_times.h"
#include "test_support.h"
#include "console/char_block.h"
#include "widget_harness.h"

namespace {

namespace fs = std::filesystem;

using Keys = std::map<std::string, std::string>;

// A small fractal file; keys given replace the defaults.
std::string FractalText(const std::string& name, const Keys& keys = {}) {
  // The defaults make a function 1 file with 16 iterations over x from -2.2 to 1.0 and y from -1.2
  // to 1.2. Because this is a std::map, the file's lines always come out in alphabetical key
  // order, not in the order listed here.
  Keys all = {{"FUNCTION_NO", "1"},   {"FRACTAL_NAME", name}, {"ITERATIONS", "16"},
              {"MAGNITUDE", "4.0"},   {"MODIFIER_1", "1.0"},  {"MODIFIER_2", "2.0"},
              {"X1", "-2.2"},         {"Y1", "-1.2"},         {"X2", "1.0"},
              {"Y2", "1.2"},          {"FIXED_ASPECT_RATIO", "0"}};
  // A key given here replaces its default or adds a new one. An empty value still writes a "KEY="
  // line, which the details test relies on for SAVED_BY.
  for (const auto& [k, v] : keys) all[k] = v;
  std::string text = "[FRACTAL]\n";
  for (const auto& [k, v] : all) text += k + "=" + v + "\n";
  return text;
}

// Threads of this process now.
size_t ThreadCount() {
  // Each entry of /proc/self/task is one thread of this process on Linux. The preview tests
  // compare this count before and after a render to show no worker thread outlives it.
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Only the modification time is returned; the creation time FileTimes also fills is dropped. The
// tests compare these values only for equality and order, so their unit does not matter here.
std::int64_t Modified(const std::string& path) {
  std::int64_t c = 0, m = 0;
  FileTimes(path, c, m);
  return m;
}

// Each test runs in a fresh temporary folder that serves as the program folder, with its own
// settings file and a 640 x 480 screen. SetUp saves the globals it overwrites and TearDown
// restores them, so tests do not leak into one another.
struct Library : ::testing::Test {
  TempDir dir;
  std::unique_ptr<WidgetHarness> h;
  std::unique_ptr<Fractal> main;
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
    fs::create_directories(dir.file("Fractal_Types"));
    fs::create_directories(dir.file("My_Fractals"));
    fs::create_directories(dir.file("Data"));
    // The shipped text gradient is copied into the temporary Data folder, so code that reads it
    // from the program folder finds it there.
    fs::copy_file(std::string(MIRABO_PROGRAM_FOLDER) + "Data/Text_Mode_Gradient.dat",
                  dir.file("Data/Text_Mode_Gradient.dat"));
    // The library's remembered state is reset: search text, order and last choices. Without this,
    // the cursor placement and search tests would start from whatever an earlier test left.
    FractalLibrary() = FractalLibraryState{};
    // An overlay hook installed by an earlier test must not run in this one.
    reloadOverlayImage = nullptr;
  }
  void TearDown() override {
    // The global pointer is cleared before the fixture's own Fractal is destroyed, so it never
    // points at freed memory. The harness goes next, before the saved globals come back.
    theFractal = nullptr;
    h.reset();
    programFolder = savedFolder;
    settingsPath = savedSettings;
    screenWidth = savedW;
    screenHeight = savedH;
  }
  // Tests call Start before anything that draws. The layout test calls it again after h.reset() to
  // switch console sizes.
  void Start(int columns = 80, int rows = 50) { h = std::make_unique<WidgetHarness>(columns, rows); }
  // Loads through OpenFractalLibrary land in the fractal that theFractal points to. That is why
  // the load tests inspect main afterwards.
  void MakeMain() {
    main = std::make_unique<Fractal>();
    main->renderWidth = 640;
    main->renderHeight = 480;
    theFractal = main.get();
  }
  // Both helpers build paths under the temporary My_Fractals folder.
  std::string Mine(const std::string& name) { return dir.file("My_Fractals/" + name); }
  void WriteMine(const std::string& file, const std::string& name, const Keys& keys = {}) {
    dir.write("My_Fractals/" + file, FractalText(name, keys));
  }
  // The highlighted list row's text (1 on 15 at column 3), "" when none.
  std::string Highlighted() const {
    // The scan covers rows 4 to rows - 5, the list area, and returns the first row drawn 1 on 15
    // at column 3, cut to 36 columns. On a 25-row console that is rows 4 to 20.
    for (int y = 4; y < console.rows - 4; ++y)
      if (h->Cell(3, y).foreground == 1 && h->Cell(3, y).background == 15)
        return Trim(h->Text(3, y, 36));
    return "";
  }
  // Only trailing spaces are removed; leading ones stay, so names are compared exactly as drawn
  // from their left edge.
  static std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Every row of the console is searched. The frame callbacks use this to notice message boxes
  // while they are up.
  bool ScreenHas(const std::string& text) const {
    for (int y = 0; y < console.rows; ++y)
      if (h->RowText(y).find(text) != std::string::npos) return true;
    return false;
  }
};

// A list of rows whose files do not exist: the browser's keys without any preview.
SortedTable NamesOnly(const std::vector<std::string>& names) {
  // Each row points to a path under /nonexistent, so no file is ever read. These lists are meant
  // for browser runs with previews turned off.
  SortedTable list = MakeFractalList();
  for (const std::string& n : names) {
    // Rows are appended at the current end, in the order the names are given.
    const int row = list.AddRow(list.RowCount(), "/nonexistent/" + n + ".ini");
    list.SetCell(row, kListName, n);
  }
  return list;
}

// The zero pad below ten keeps text order equal to number order. For example, "Fractal 09" sorts
// before "Fractal 10".
std::vector<std::string> Numbered(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back((i < 10 ? "Fractal 0" : "Fractal ") + std::to_string(i));
  return names;
}

}  // namespace

// ---- orders ---------------------------------------------------------------------------------------

TEST(FractalListOrder, EveryOrderHasItsKey) {
  // One row carrying every key field, so each of the eight orders can be checked against its key.
  SortedTable list = MakeFractalList();
  const int r = list.AddRow(0, "/x/Spiral.ini");
  list.SetCell(r, kListName, "Spiral");
  list.SetCell(r, kListCreatedKey, "20240102030405");
  list.SetCell(r, kListChangedKey, "0");
  list.SetCell(r, kListFunction, "42");
  list.SetCell(r, kListSavedBy, "Ann");
  list.SetCell(r, kListAuthor, "Bob");
  list.SetCell(r, kListRandom, "1");
  list.SetCell(r, kListRenderTime, "90.5000000000000000");
  // Every key ends with the name, which breaks ties between equal fields. The function number is
  // padded to five digits. The render time 90.5 becomes 9050, that is hundredths of a second
  // padded to sixteen digits. Order 0 is the name followed by "0".
  const char* const expected[8] = {"Spiral0",        "20240102030405Spiral", "0Spiral",
                                   "00042Spiral",    "AnnSpiral",            "BobSpiral",
                                   "1Spiral",        "0000000000009050Spiral"};
  // The order index is exactly the table index, from 0 to 7.
  for (int order = 0; order < 8; ++order)
    EXPECT_EQ(FractalListKey(list, r, order), expected[order]) << "order " << order;
  EXPECT_EQ(FractalListOrderNames().size(), 8u);
  EXPECT_EQ(FractalListOrderNames()[7], "Time To Render");
}

// A render time that is inf, nan or too large for the key shows how such values are sorted.
TEST(FractalListOrder, SortsTimesAndRenderTimesAsTheyRead) {
  struct Row {
    const char* name;
    const char* created;
    const char* ttr;
  } rows[] = {{"b", "20240101000000", "1000.0"},
              {"a", "0", "90.5"},
              {"c", "20230101000000", "inf"},
              {"d", "20250101000000", "nan"},
              {"e", "19990101000000", "1e300"}};
  SortedTable list = MakeFractalList();
  for (const Row& row : rows) {
    const int r = list.AddRow(list.RowCount(), std::string("/x/") + row.name);
    list.SetCell(r, kListName, row.name);
    list.SetCell(r, kListCreatedKey, row.created);
    list.SetCell(r, kListRenderTime, row.ttr);
  }
  // found receives the row that the given path ends up on after sorting, or 0 when no row has that
  // path.
  int found = -1;
  // By created key: "0" < 1999 < 2023 < 2024 < 2025 gives a, e, c, b, d, and "/x/c" lands on row
  // 2.
  EXPECT_EQ(SortFractalList(list, 1, "/x/c", found), (std::vector<std::string>{"a", "e", "c", "b", "d"}));
  EXPECT_EQ(found, 2);
  // NaN counts as no time (-1); huge times saturate and sort last.
  EXPECT_EQ(SortFractalList(list, 7, "/x/none", found), (std::vector<std::string>{"d", "a", "b", "c", "e"}));
  // By render time: d's nan becomes -1, whose key "-000000000000100d" sorts before digits because
  // '-' comes before '0'. Then come a (9050) and b (100000). inf and 1e300 both saturate to the
  // same number, so the name orders c before e. "/x/none" matches no row, so found is 0.
  EXPECT_EQ(found, 0);
  EXPECT_EQ(list.CellText(0, kListSortKey), "-000000000000100d");  // as a file without a time
}

// Only whole text that reads as an integer from 0 to 7 keeps its value; trailing characters,
// out-of-range numbers and empty text all give order 0.
TEST(FractalListOrder, SortOrderSettingOutsideTheTableIsOrderZero) {
  const std::pair<const char*, int> cases[] = {{"0", 0}, {"3", 3}, {"7", 7}, {"8", 0}, {"-1", 0},
                                               {"abc", 0}, {"", 0}, {"3x", 0}, {"99", 0}};
  for (const auto& [text, order] : cases) EXPECT_EQ(ParseSortOrder(text), order) << text;
}

// ---- browser keys ------------------------------------------------------------------------------------

TEST_F(Library, CursorKeysWrapAndPageOnAShortConsole) {
  // Each case is a key sequence; RET ends the browser on the cursor's row.
  struct Case {
    const char* keys;
    int row;        // result
    int topIndex;   // the name at the top of the shown page
  } cases[] = {
      {"{RET}", 0, 0},
      {"{UP}{RET}", 39, 34},  // the page that holds the last row
      {"{UP}{DOWN}{RET}", 0, 0},
      {"{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}"
       "{DOWN}{DOWN}{RET}",
       17, 1},  // scrolls by one row
      {"{PGDN}{RET}", 17, 17},
      {"{PGDN}{PGDN}{PGDN}{RET}", 39, 34},
      {"{PGDN}{DOWN}{PGUP}{RET}", 1, 0},
      {"{END}{RET}", 39, 34},
      {"{END}{HOME}{RET}", 0, 0},
      {"{END}{UP}{UP}{UP}{UP}{UP}{UP}{RET}", 33, 33},  // scrolls up by one row
  };
  // A 25-row console gives a 17-row page holding list rows 4 to 20. With 40 names, the pages start
  // at 0, 17 and 34, so the last page holds 34 to 39.
  Start(80, 25);
  const std::vector<std::string> names = Numbered(40);
  // A fresh list for each case, so no cursor position carries over; the harness keeps only the
  // queued keys.
  for (const Case& c : cases) {
    SortedTable list = NamesOnly(names);
    int order = 0;
    h->PushKeys(c.keys);
    EXPECT_EQ(FractalBrowser(list, "T", "", order, false), c.row) << c.keys;
    // The row drawn at (3, 4) is the top of the page shown. For example, {PGDN}{DOWN}{PGUP} goes 0
    // → 17 → 18 → 1 and shows the page from 0.
    EXPECT_EQ(Trim(h->Text(3, 4, 36)), names[c.topIndex]) << c.keys;
    EXPECT_EQ(Highlighted(), names[c.row]) << c.keys;
    // Page height rows - 8 = 17: nothing of the list below it.
    EXPECT_EQ(Trim(h->Text(3, 21, 36)), "") << c.keys;
  }
  // Escape returns -1 whatever row the cursor was on, and no row is left highlighted.
  SortedTable list = NamesOnly(names);
  int order = 0;
  h->PushKeys("{DOWN}{ESC}");
  EXPECT_EQ(FractalBrowser(list, "T", "", order, false), -1);
  EXPECT_EQ(Highlighted(), "");
}

// The list sorts these names without regard to case.
TEST_F(Library, LettersAndSearchFindTheNextMatchAfterTheCursorAndWrap) {
  Start();
  // In sorted order the rows are Alpha 0, beta 1, bongo 2, Bravo 3, Charlie 4.
  const std::vector<std::string> names = {"Alpha", "beta", "Bravo", "Charlie", "bongo"};
  struct Case {
    std::vector<SDL_Keycode> keys;
    int row;
  } cases[] = {
      {{SDLK_b}, 1},
      {{SDLK_b, SDLK_b}, 2},
      {{SDLK_b, SDLK_b, SDLK_b, SDLK_b}, 1},  // wraps past the end
      {{SDLK_c, SDLK_z}, 4},                  // no such letter: stays
      {{SDLK_a}, 0},                          // only the cursor's own row matches
  };
  // A letter moves to the next row after the cursor whose name starts with it, in either case,
  // wrapping at the end. For example, b four times gives 1, 2, 3, then 1 again. A letter with no
  // match leaves the cursor where it is.
  for (const Case& c : cases) {
    SortedTable list = NamesOnly(names);  // sorted: Alpha beta bongo Bravo Charlie
    int order = 0;
    for (SDL_Keycode k : c.keys) h->PushKey(k);
    h->PushKey(SDLK_RETURN);
    EXPECT_EQ(FractalBrowser(list, "T", "", order, false), c.row);
  }

  // Search: case ignored, anywhere in the name, remembered in lower case and offered again.
  SortedTable list = NamesOnly(names);
  // The search is F3 "AR" then Enter, so it finds "ar" inside Charlie, row 4. The second F3 offers
  // "ar" again, and Enter repeats the search; it wraps back to Charlie, the only match.
  int order = 0;
  h->PushKey(SDLK_F3);
  h->PushKeys("AR{RET}");
  h->PushKey(SDLK_F3);
  h->PushKeys("{RET}");
  h->PushKey(SDLK_RETURN);
  EXPECT_EQ(FractalBrowser(list, "T", "", order, false), 4);
  EXPECT_EQ(FractalLibrary().searchText, "ar");

  // The flag is set if the not-found message ever appears on any frame.
  bool notFound = false;
  h->OnFrame([&](int) { notFound = notFound || ScreenHas("Fractal not found"); });
  // Two backspaces clear the offered "ar". The 40-frame wait lets the message box draw, and Space
  // dismisses it before Return picks the row.
  h->Script().Key(SDLK_F3).Keys("{BS}{BS}zzz{RET}").Wait(40).Key(SDLK_SPACE).Wait(2).Key(SDLK_RETURN);
  SortedTable again = NamesOnly(names);
  // The starting path puts the cursor on Bravo, row 3, and the failed search leaves it there. The
  // failed text is still remembered.
  EXPECT_EQ(FractalBrowser(again, "T", "/nonexistent/Bravo.ini", order, false), 3);
  EXPECT_TRUE(notFound);
  EXPECT_EQ(FractalLibrary().searchText, "zzz");
}

// END puts the cursor on Gamma. Three downs in the order menu choose index 3, the function order.
TEST_F(Library, OrderMenuResortsAndKeepsTheCursorOnTheSameFile) {
  Start();
  SortedTable list = NamesOnly({"Alpha", "Beta", "Gamma"});
  const int fn[3] = {30, 10, 20};
  for (int r = 0; r < 3; ++r) list.SetCell(r, kListFunction, std::to_string(fn[r]));
  int order = 0;
  h->PushKey(SDLK_END);  // Gamma
  h->PushKey(SDLK_F4);
  h->PushKeys("{DOWN}{DOWN}{DOWN}{RET}");  // "Fractal Function"
  h->PushKey(SDLK_RETURN);
  // After re-sorting by function number (Beta 10, Gamma 20, Alpha 30), the cursor follows Gamma to
  // row 1.
  const int row = FractalBrowser(list, "T", "", order, false);
  EXPECT_EQ(order, 3);
  EXPECT_EQ(row, 1);  // Beta 10, Gamma 20, Alpha 30
  EXPECT_EQ(list.CellText(row, kListName), "Gamma");
  EXPECT_EQ(Highlighted(), "Gamma");
}

// The same layout is checked on a 50-row and a 25-row console. The picture height P is rows - 17,
// so 33 and 8.
TEST_F(Library, LayoutOnBothConsoleSizes) {
  struct Case {
    int rows;
    int picture;  // P = rows - 17
  } cases[] = {{50, 33}, {25, 8}};
  for (const Case& c : cases) {
    // The old harness goes before a new one is made for the next console size. The library state
    // is reset so the first preview is drawn anew.
    h.reset();
    Start(80, c.rows);
    FractalLibrary() = FractalLibraryState{};
    WriteMine("Spiral.ini", "Spiral", {{"SAVED_BY", "Ann"}, {"MODIFIER_3", "0.5"}});
    WriteMine("Other.ini", "Other");
    SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
    int order = 0;
    // Return once the browser waits: a key queued before it would stop the first preview.
    h->Script().Wait(2).Key(SDLK_RETURN);
    ASSERT_EQ(FractalBrowser(list, "Load Fractal", Mine("Spiral.ini"), order, true), 1);
    // R is the console's row count; the frame, help line and divider are all placed relative to
    // it.
    const int R = c.rows;
    // Character 219 marks the frame: top left at (1, 2) and bottom right at (78, R - 3).
    EXPECT_EQ(h->Cell(1, 2).character, 219);
    EXPECT_EQ(h->Cell(78, R - 3).character, 219);  // bottom right of the frame
    EXPECT_NE(h->RowText(2).find("Load Fractal"), std::string::npos);
    // The help line sits on row R - 3, drawn 1 on 15, and ends at the frame's right edge.
    EXPECT_EQ(h->Text(3, R - 3, 75),
              "F1=Details / F2=Edit / F3=Search / F4=Order / Space=Randomize / Del=Delete\xDB");
    EXPECT_EQ(h->Cell(3, R - 3).foreground, 1);
    EXPECT_EQ(h->Cell(3, R - 3).background, 15);
    // The divider between list and panel runs down column 40 from row 4 to R - 5 and stops just
    // above R - 4.
    for (int y = 4; y <= R - 5; ++y) EXPECT_EQ(h->Cell(40, y).character, 179) << y;
    EXPECT_NE(h->Cell(40, R - 4).character, 179);
    EXPECT_EQ(Trim(h->Text(3, 4, 36)), "Other");
    EXPECT_EQ(Highlighted(), "Spiral");
    // The panel starts at Y = 4 with the name. The picture fills rows Y + 2 to Y + 1 + P, and the
    // detail lines follow from Y + P + 3. For example, on 50 rows SAVED BY is on row 40.
    const int Y = 4, P = c.picture;
    EXPECT_EQ(Trim(h->Text(42, Y, 35)), "Spiral");
    EXPECT_EQ(Trim(h->Text(42, Y + P + 3, 35)), "SAVED BY : Ann");
    EXPECT_EQ(Trim(h->Text(42, Y + P + 4, 35)), "AUTHOR   :");
    EXPECT_EQ(Trim(h->Text(42, Y + P + 7, 35)), "MODIFIER : 1 2 3");
    EXPECT_EQ(h->Text(42, Y + P + 8, 11), "TTR      : ");
    // The picture fills W x P cells from (42, 6): the gradient never draws code 0.
    for (int y = Y + 2; y < Y + 2 + P; ++y)
      for (int x = 42; x < 42 + 35; ++x) ASSERT_NE(h->Cell(x, y).character, 0) << x << "," << y;
    // The preview's cache file holds the picture: 35 columns by P rows.
    CharBlock cache;
    ASSERT_EQ(cache.Load(Mine("Spiral.ini.cache")), 1);
    EXPECT_EQ(cache.width, 35);
    EXPECT_EQ(cache.height, P);
  }
  // The shipped folder has neither F2 nor Del.
  SortedTable list = NamesOnly({"A"});
  // The last Start left a 25-row console, so the help line is on row 22 (25 - 3). With this title
  // it lacks F2 and Del.
  int order = 0;
  h->PushKey(SDLK_RETURN);
  FractalBrowser(list, "Select Fractal Function", "", order, false);
  EXPECT_EQ(h->Text(3, 22, 52), "F1=Details / F3=Search / F4=Order / Space=Randomize\xDB");
}

// A file whose FRACTAL_DESC holds a bar and whose SAVED_BY is empty, so the details box is checked
// for both.
TEST_F(Library, DetailsShowOnlyFilledKeysWithUnderlinesAndBarsAsBreaks) {
  Start();
  WriteMine("D.ini", "Dee", {{"FRACTAL_DESC", "first|second"}, {"KNOWN_AUTHOR", "Ann"},
                              {"FORMULA_DESC", "fd"}, {"SAVED_BY", ""}});
  SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
  std::vector<std::string> shown;
  // The rows are taken once, on the first frame where the details box is up.
  h->OnFrame([&](int) {
    if (shown.empty() && ScreenHas("Fractal File Details"))
      for (int y = 0; y < console.rows; ++y) shown.push_back(h->RowText(y));
  });
  int order = 0;
  h->Script().Key(SDLK_F1).Wait(40).Key(SDLK_SPACE).Wait(2).Key(SDLK_RETURN);
  // F1 opens the details. After 40 frames Space closes them, and Return picks row 0, the only row.
  EXPECT_EQ(FractalBrowser(list, "T", "", order, true), 0);
  ASSERT_FALSE(shown.empty());
  // The box's lines, trimmed, from the name on.
  std::vector<std::string> lines;
  // The box is located by its first heading. Its left edge is the heading's column, and its top is
  // two rows up, where the name and a blank line sit.
  int left = -1, top = -1;
  for (size_t y = 0; y < shown.size() && top < 0; ++y) {
    const size_t at = shown[y].find("FRACTAL DESCRIPTION");
    if (at != std::string::npos) {
      left = static_cast<int>(at);
      top = static_cast<int>(y) - 2;
    }
  }
  ASSERT_GE(top, 0);
  // Each line is cut at its first 219 character, the box's right edge, and trimmed.
  for (size_t y = static_cast<size_t>(top); y < shown.size(); ++y) {
    std::string line = shown[y].substr(static_cast<size_t>(left));
    line = line.substr(0, line.find('\xDB'));
    lines.push_back(Trim(line));
  }
  // Each underline is as long as its heading: "FRACTAL DESCRIPTION" has 19 characters, "KNOWN
  // AUTHORS" 13 and "FILE NAME" 9. The empty SAVED_BY gets no heading.
  const std::string rule19(19, '\xC4'), rule13(13, '\xC4'), rule9(9, '\xC4');
  const std::vector<std::string> expected = {
      "Dee", "", "FRACTAL DESCRIPTION", rule19, "first", "second", "",
      "KNOWN AUTHORS", rule13, "Ann", "", "FORMULA DESCRIPTION", rule19, "fd", "",
      "FILE NAME", rule9};
  // The line after the last rule must exist; it holds the start of the file's path.
  ASSERT_GE(lines.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  EXPECT_NE(Mine("D.ini").find(lines[expected.size()].substr(0, 20)), std::string::npos);
  // The screen under the box came back.
  EXPECT_EQ(Trim(h->Text(42, 4, 35)), "Dee");
}

TEST_F(Library, DeleteRemovesTheFileItsCacheAndItsOwnPalette) {
  Start();
  WriteMine("Alpha.ini", "Alpha");
  WriteMine("Beta.ini", "Beta");
  dir.write("My_Fractals/Alpha.MAP", "x");
  dir.write("My_Fractals/beta.map", "x");
  WriteMine("Gamma.ini", "Gamma");
  WriteMine("gamma.INI", "Gamma2");
  dir.write("My_Fractals/Gamma.MAP", "x");
  SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
  ASSERT_EQ(list.RowCount(), 4);
  int order = 0;
  // Beta (row 1) goes with its .cache and its palette in other letters; then the last row,
  // gamma.INI, whose palette Gamma.MAP is also Gamma.ini's.
  h->PushKeys("{DOWN}");
  h->PushKey(SDLK_DELETE);
  h->PushKeys("{RET}{END}");
  h->PushKey(SDLK_DELETE);
  h->PushKeys("{RET}{RET}");
  // After two deletions, Alpha and Gamma remain. Deleting the last row moved the cursor up to row
  // 1, where the final Return picks it.
  const int row = FractalBrowser(list, "T", "", order, true);
  EXPECT_FALSE(dir.exists("My_Fractals/Beta.ini"));
  EXPECT_FALSE(dir.exists("My_Fractals/Beta.ini.cache"));
  EXPECT_FALSE(dir.exists("My_Fractals/beta.map"));
  EXPECT_TRUE(dir.exists("My_Fractals/Alpha.MAP"));
  EXPECT_TRUE(dir.exists("My_Fractals/Gamma.MAP"));
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_EQ(row, 1);  // the cursor moved up from the removed last row
  EXPECT_EQ(Highlighted(), list.CellText(1, kListName));
  EXPECT_EQ(Trim(h->Text(3, 6, 36)), "");  // the removed rows are gone from the screen

  // NO keeps the file.
  h->PushKey(SDLK_DELETE);
  // RIGHT moves the confirmation to NO, RET answers it, and the next RET leaves the browser; the
  // row count stays 2.
  h->PushKeys("{RIGHT}{RET}{RET}");
  FractalBrowser(list, "T", "", order, true);
  EXPECT_EQ(list.RowCount(), 2);
}

// The file vanishes after the list was read but before Delete is pressed.
TEST_F(Library, DeletingAFileThatVanishedSaysSoAndKeepsTheRow) {
  Start();
  WriteMine("Alpha.ini", "Alpha");
  SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
  fs::remove(Mine("Alpha.ini"));
  bool said = false;
  h->OnFrame([&](int) { said = said || ScreenHas("Can't delete file."); });
  int order = 0;
  h->Script().Key(SDLK_DELETE).Keys("{RET}").Wait(40).Key(SDLK_SPACE).Wait(2).Key(SDLK_RETURN);
  // The message is dismissed with Space, Return picks row 0, and the row remains in the list.
  EXPECT_EQ(FractalBrowser(list, "T", "", order, true), 0);
  EXPECT_TRUE(said);
  EXPECT_EQ(list.RowCount(), 1);
}

// The only file is deleted with the confirmation's default answer.
TEST_F(Library, DeletingTheOnlyFileEndsTheBrowserWithNothingLoaded) {
  Start();
  MakeMain();
  WriteMine("Alpha.ini", "Alpha");
  const std::string before = main->record.name;
  h->PushKey(SDLK_DELETE);
  h->PushKeys("{RET}");
  // With the folder emptied, the library returns false, and main keeps the record it had.
  EXPECT_FALSE(OpenFractalLibrary(dir.file("My_Fractals/"), "Load Fractal", false));
  EXPECT_FALSE(dir.exists("My_Fractals/Alpha.ini"));
  EXPECT_EQ(main->record.name, before);
}

// The message box is dismissed with Space after 40 frames.
TEST_F(Library, EmptyFolderSaysHowToSaveFractals) {
  Start();
  MakeMain();
  bool said = false;
  h->OnFrame([&](int) { said = said || ScreenHas("No fractal files found!"); });
  h->Script().Wait(40).Key(SDLK_SPACE);
  // Neither a file without the .ini ending nor a directory named like one counts as a fractal
  // file, so the folder still reads as empty.
  dir.write("My_Fractals/readme.txt", "not a fractal");
  fs::create_directories(dir.file("My_Fractals/folder.ini"));
  EXPECT_FALSE(OpenFractalLibrary(dir.file("My_Fractals/"), "Load Fractal", false));
  EXPECT_TRUE(said);
}

// ---- load ------------------------------------------------------------------------------------------

TEST_F(Library, LoadingAShippedTypeEmptiesItsDescriptionAndStartsTheHistoryAnew) {
  // A load from the shipped types folder empties the description and records the file as the last
  // shipped choice.
  Start();
  MakeMain();
  paletteCatalogue = PaletteCatalogue{};
  dir.write("Fractal_Types/Web.ini", FractalText("Web", {{"FRACTAL_DESC", "shipped words"}}));
  // The history holds five entries beforehand, so the reset to one after the load can be seen.
  LocationHistory().assign(5, LocationEntry{});
  h->PushKey(SDLK_RETURN);
  ASSERT_TRUE(OpenFractalLibrary(dir.file("Fractal_Types/"), "Select Fractal Function", true));
  EXPECT_EQ(main->statusMessage, "Fractal Web loaded");
  EXPECT_EQ(main->record.name, "Web");
  EXPECT_EQ(main->record.description, "");
  EXPECT_EQ(FractalLibrary().lastShippedSelection, dir.file("Fractal_Types/Web.ini"));
  EXPECT_EQ(LocationHistory().size(), 1u);
  // The view is moved away from the loaded one so that stepping back has somewhere to go.
  main->Invalidate();
  main->SetView(0, 0, 1, 1);
  // The only entry is the loaded start. Stepping back returns to it, with x1 back at the file's
  // -2.2.
  EXPECT_TRUE(StepBackInHistory(*main));
  EXPECT_EQ(main->statusMessage, "Reached starting location");
  EXPECT_DOUBLE_EQ(main->x1, -2.2);
}

// A loaded deep view is where the history starts, kept to the last bit: Backspace after the
// next gesture shows it again, not the nearest doubles of its edges.
TEST_F(Library, TheHistoryOfALoadedDeepViewStartsAtThatViewExactly) {
  // The shipped deep file loads into a fractal already set to formula 1 with deep zoom on.
  Start();
  MakeMain();
  main->formula = FormulaByNumber(1);
  main->deepZoom = 1;
  paletteCatalogue = PaletteCatalogue{};
  fs::copy_file(std::string(MIRABO_SOURCE_DIR) + "/data/Fractal_Types/Deep_Minibrot.ini",
                Mine("Deep_Minibrot.ini"));
  h->PushKey(SDLK_RETURN);
  ASSERT_TRUE(OpenFractalLibrary(dir.file("My_Fractals/"), "Load Fractal", false));
  ASSERT_TRUE(main->record.hasDeepView);
  const PlaneView loaded = main->view;
  // The loaded view does not fit in doubles exactly, so restoring it from doubles would not
  // reproduce it.
  ASSERT_FALSE(loaded.ExactDoubles());
  // Sixty zooms and a push put a smaller view on the history. Its height must be more than one
  // binary order below the loaded view's.
  for (int i = 0; i < 60; ++i) Zoom(*main, 1, 1);
  PushLocation(*main);
  ASSERT_LT(main->view.Log2Height(), loaded.Log2Height() - 1);
  ASSERT_TRUE(StepBackInHistory(*main));
  EXPECT_EQ(main->statusMessage, "Reached starting location");
  // Each of centre, height and width must equal the loaded value bit for bit, compared with
  // mpfr_equal_p.
  EXPECT_TRUE(mpfr_equal_p(main->view.CentreX().get(), loaded.CentreX().get()));
  EXPECT_TRUE(mpfr_equal_p(main->view.CentreY().get(), loaded.CentreY().get()));
  EXPECT_TRUE(mpfr_equal_p(main->view.Height().get(), loaded.Height().get()));
  EXPECT_TRUE(mpfr_equal_p(main->view.Width().get(), loaded.Width().get()));
}

// Fixed.ini sorts before Free.ini, so a bare Return loads it first.
TEST_F(Library, LoadUsesThePaletteBesideTheFileElseARandomOne) {
  Start();
  MakeMain();
  // Two catalogue palettes and the fixed one beside the file, each one flat colour.
  auto palette = [](int v) {
    std::string text;
    for (int i = 0; i < 256; ++i) text += std::to_string(v) + " " + std::to_string(v) + " 0\r\n";
    return text;
  };
  dir.write("Graphics_Mode_Palettes/Cat/One.MAP", palette(10));
  dir.write("Graphics_Mode_Palettes/Cat/Two.MAP", palette(20));
  dir.write("My_Fractals/fixed.map", palette(99));
  // The catalogue is built from Graphics_Mode_Palettes under the temporary folder: One and Two.
  BuildPaletteCatalogue(*main, dir.path(), settingsPath);
  WriteMine("Fixed.ini", "Fixed", {{"FIXED_PALETTE", "1"}, {"CYCLE_SPEED", "3"}, {"CYCLE_DIRECTION", "0"}});
  WriteMine("Free.ini", "Free", {{"FIXED_PALETTE", "0"}});

  h->PushKey(SDLK_RETURN);  // Fixed is first
  ASSERT_TRUE(OpenFractalLibrary(dir.file("My_Fractals/"), "Load Fractal", false));
  // The palette is read from fixed.map beside Fixed.ini, whose letters differ only in case; its
  // red is 99. The cycle settings come from the file.
  EXPECT_EQ(main->palette[0].red, 99);
  EXPECT_EQ(main->cycleSpeed, 3);
  EXPECT_EQ(main->cycleDirection, 0);

  // A palette of no catalogue row in the engine: the random choice must replace it with the
  // palette of the row it makes current.
  ASSERT_TRUE(LoadPaletteText(*main, palette(55)));
  const size_t history = paletteCatalogue.history.size();
  // A nonzero timer shows that loading the free file resets it to 0.
  main->cycleTimer = 12345;
  h->PushKeys("{DOWN}{RET}");
  ASSERT_TRUE(OpenFractalLibrary(dir.file("My_Fractals/"), "Load Fractal", false));
  EXPECT_EQ(main->statusMessage, "Fractal Free loaded");
  // The random choice adds one history entry.
  EXPECT_EQ(paletteCatalogue.history.size(), history + 1);
  // Loading Fixed added its own palette to the catalogue as a third row.
  ASSERT_EQ(paletteCatalogue.rows.size(), 3u) << "One, Two and the fixed palette beside Fixed";
  ASSERT_GE(paletteCatalogue.current, 0);
  const std::map<std::string, int> flat = {{"One", 10}, {"Two", 20}, {"fixed", 99}};
  const std::string title = paletteCatalogue.rows[static_cast<size_t>(paletteCatalogue.current)].title;
  ASSERT_EQ(flat.count(title), 1u) << title;
  EXPECT_EQ(main->palette[0].red, flat.at(title)) << "the palette of the current row " << title;
  EXPECT_EQ(main->palette[255].red, flat.at(title));
  // The cycle timer is reset by the load.
  EXPECT_EQ(main->cycleTimer, 0);
}

// The sort order setting is read only on the first open in a run. The order and the last choice
// are then kept in the library state.
TEST_F(Library, ReopeningPlacesTheCursorOnTheLastChoiceInTheLastOrder) {
  Start();
  MakeMain();
  WriteMine("A.ini", "A", {{"FUNCTION_NO", "3"}});
  WriteMine("B.ini", "B", {{"FUNCTION_NO", "1"}});
  WriteMine("C.ini", "C", {{"FUNCTION_NO", "2"}});
  // SORT_ORDER_1=3 sorts by function number: B 1, C 2, A 3, so one down picks C.
  dir.write("Mirabo.ini", "[GENERAL]\nSORT_ORDER_1=3\n");
  h->PushKeys("{DOWN}{RET}");  // by function: B C A
  ASSERT_TRUE(OpenFractalLibrary(dir.file("My_Fractals/"), "Load Fractal", false));
  EXPECT_EQ(main->record.name, "C");
  // The setting changed to 0 is not read again, so the second open still sorts by function.
  dir.write("Mirabo.ini", "[GENERAL]\nSORT_ORDER_1=0\n");  // read once per run only
  std::string first = "?";
  // The highlighted row on the first frame shows where the cursor starts: on C, the last choice.
  h->OnFrame([&](int) {
    if (first == "?") first = Highlighted();
  });
  // One down from C gives A.
  h->PushKeys("{DOWN}{RET}");
  ASSERT_TRUE(OpenFractalLibrary(dir.file("My_Fractals/"), "Load Fractal", false));
  EXPECT_EQ(first, "C");
  EXPECT_EQ(main->record.name, "A");
  EXPECT_EQ(FractalLibrary().order, 3);
}

// A preview writes its time-to-render estimate into the file; the list orders by that time
// from then on, not by the one the file held when the library opened.
TEST_F(Library, TimeOrderUsesTheTimesThePreviewsWrote) {
  // Both files start without a TIME_TO_RENDER, so only the previews can supply one.
  Start();
  MakeMain();
  WriteMine("A.ini", "Absolute Arrow");
  WriteMine("C.ini", "Classic Set");
  SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
  ASSERT_EQ(list.RowCount(), 2);
  int order = 0;
  // Each wait lets a preview finish before the next key moves the cursor or Escape leaves.
  h->Script().Wait(3).Key(SDLK_DOWN).Wait(3).Key(SDLK_ESCAPE);
  EXPECT_EQ(FractalBrowser(list, "T", "", order, true), -1);
  for (int r = 0; r < 2; ++r) {
    const std::string path = list.CellText(r, kListPath);
    // The time written into each file must show up in the list cell, formatted the same way.
    const std::string written = ReadString("FRACTAL", "TIME_TO_RENDER", "", path);
    ASSERT_NE(written, "") << path;
    char expected[64];
    // The time is formatted with "%10.16f", which makes the cell text; for example, 90.5 becomes
    // "90.5000000000000000".
    std::snprintf(expected, sizeof expected, "%10.16f", std::atof(written.c_str()));
    EXPECT_EQ(list.CellText(r, kListRenderTime), expected) << path;
  }
}

// ---- preview cache -------------------------------------------------------------------------------------

struct Preview : Library {
  // Each preview test draws into a shared preview fractal on an 80 x 50 console.
  std::shared_ptr<Fractal> pf;
  void SetUp() override {
    Library::SetUp();
    Start();
    pf = MakePreviewFractal();
  }
  // Inside Show, h is the picture height and hides the harness member. With the default of 42, the
  // tests expect a 35 x 33 picture.
  void Show(const std::string& path, bool useCache = true, int h = 42) {
    FractalPreview(path, pf, 42, 4, 35, h, useCache);
  }
  // Returns "?" when the file has no TIME_TO_RENDER key, and "" when the key is present but empty.
  std::string Ttr(const std::string& path) { return ReadString("FRACTAL", "TIME_TO_RENDER", "?", path); }
};

// A file's first visit renders it and writes both its cache and its render time.
TEST_F(Preview, ASecondVisitReusesTheCacheUntilTheFileChanges) {
  WriteMine("S.ini", "S");
  const std::string path = Mine("S.ini"), cache = path + ".cache";
  Show(path);
  ASSERT_TRUE(fs::exists(cache));
  EXPECT_NE(Ttr(path), "");
  EXPECT_TRUE(PreviewCacheValid(path, 35, 33));
  const std::string fileBytes = dir.read("My_Fractals/S.ini");
  const std::string cacheBytes = dir.read("My_Fractals/S.ini.cache");
  const std::int64_t stamp = Modified(cache);
  // The screen is wiped so that the cells seen after the next visit can only have come from the
  // cache.
  h->Fill(' ', 15, 0);
  Show(path);
  EXPECT_EQ(dir.read("My_Fractals/S.ini"), fileBytes);
  // A cache that is reused is not rewritten, so its time and bytes stay the same.
  EXPECT_EQ(Modified(cache), stamp);
  EXPECT_EQ(dir.read("My_Fractals/S.ini.cache"), cacheBytes);
  CharBlock block;
  ASSERT_EQ(block.Load(cache), 1);
  for (int y = 0; y < 33; ++y)  // pasted from the cache
    for (int x = 0; x < 35; ++x)
      ASSERT_EQ(h->Cell(42 + x, 6 + y).foreground, block.cells[static_cast<size_t>(x + y * 35)].foreground);

  // Space renders anyway.
  Show(path, false);
  // With useCache false the preview renders and saves the cache again even though it was valid.
  EXPECT_NE(Modified(cache), stamp);

  // A save drops the cache; the next visit renders and writes both again.
  MakeMain();
  LoadFractalFile(*main, path, true, false, true);
  // Saving the file deletes its cache and empties its render time.
  ASSERT_TRUE(SaveFractalFile(*main, path, "S", "", "", "", 0, 0, 0));
  EXPECT_FALSE(fs::exists(cache));
  EXPECT_EQ(Ttr(path), "");
  Show(path);
  EXPECT_TRUE(fs::exists(cache));
  EXPECT_NE(Ttr(path), "");

  // The file copied over later (a restore from a backup): rendered again.
  const std::string copy = dir.read("My_Fractals/S.ini");
  const std::int64_t before = Modified(cache);
  // The pause makes the rewritten file's time come after the cache's, so the cache reads as stale.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dir.write("My_Fractals/S.ini", copy);
  // After the copy, the file's own time is newer than its cache's, so the cache no longer counts
  // as valid.
  EXPECT_FALSE(PreviewCacheValid(path, 35, 33));
  Show(path);
  EXPECT_GT(Modified(cache), before);
  EXPECT_TRUE(PreviewCacheValid(path, 35, 33));
}

// A cache is replaced if it is cut short, has the wrong cell size, is truncated, or is valid but
// the wrong size. Each entry is named by its damage.
TEST_F(Preview, DamagedOrWronglySizedCachesAreReplaced) {
  CharBlock small;
  small.Allocate(10, 10);
  TempDir scratch;
  small.Save(scratch.file("small"));
  // The header shared by the second and third entries, as their names describe them.
  const std::string header = "000035000033";
  const std::vector<std::pair<const char*, std::string>> caches = {
      {"short", "00003"},
      {"cell size 8", header + "0008" + std::string(35 * 33 * 8, '\0')},
      {"cut off", header + "0016" + std::string(100, '\0')},
      {"10 x 10", scratch.read("small")},
  };
  WriteMine("S.ini", "S");
  const std::string path = Mine("S.ini"), cache = path + ".cache";
  for (const auto& [what, bytes] : caches) {
    dir.write("My_Fractals/S.ini.cache", bytes);
    std::int64_t c = 0, m = 0;
    FileTimes(path, c, m);
    // The cache is dated well after the file, so only its contents can make it invalid.
    SetFileModified(cache, c + 2000000000LL);  // newer than the file: only its contents are wrong
    Show(path);
    CharBlock block;
    // Whatever the damage, the cache left behind loads as a 35 x 33 block.
    ASSERT_EQ(block.Load(cache), 1) << what;
    EXPECT_EQ(block.width, 35) << what;
    EXPECT_EQ(block.height, 33) << what;
  }
}

// Files that are not fractal files are left unchanged, and they never get a cache.
TEST_F(Preview, FilesThatAreNoFractalFilesAndTinyGridsAreNeverWritten) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"junk.ini", "just some words\nno sections\n"},
      {"binary.ini", std::string("\x00\x01\x02\xFF[\xFE]=\x00", 9)},
      {"other.ini", "[SOMETHING]\nKEY=1\n"},
  };
  for (const auto& [name, bytes] : files) {
    dir.write("My_Fractals/" + name, bytes);
    Show(Mine(name));
    // The preview must not write a render time, or anything else, into such a file.
    EXPECT_EQ(dir.read("My_Fractals/" + name), bytes) << name;
    EXPECT_FALSE(fs::exists(Mine(name) + ".cache")) << name;
  }
  WriteMine("S.ini", "S");
  const std::string before = dir.read("My_Fractals/S.ini");
  // Picture heights of 9 or less and widths of 0 or less write neither the file nor a cache.
  for (int hgt : {9, 5, 0, -3}) FractalPreview(Mine("S.ini"), pf, 42, 4, 35, hgt, true);
  FractalPreview(Mine("S.ini"), pf, 42, 4, 0, 42, true);
  FractalPreview(Mine("S.ini"), pf, 42, 4, -5, 42, true);
  EXPECT_EQ(dir.read("My_Fractals/S.ini"), before);
  EXPECT_FALSE(fs::exists(Mine("S.ini.cache")));
}

// Seed 0 draws a new picture on every visit, while a stored nonzero seed reuses its cache.
TEST_F(Preview, TheStoredSeedZeroRendersEveryVisit) {
  WriteMine("R.ini", "R", {{"FUNCTION_NO", "1"}, {"RANDOM_SEED", "0"}});
  WriteMine("K.ini", "K", {{"FUNCTION_NO", "1"}, {"RANDOM_SEED", "77"}});
  for (const char* name : {"R.ini", "K.ini"}) Show(Mine(name));
  const std::int64_t r = Modified(Mine("R.ini.cache")), k = Modified(Mine("K.ini.cache"));
  // The pause lets a rewritten cache get a different time from the first one.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (const char* name : {"R.ini", "K.ini"}) Show(Mine(name));
  // R's cache is written again on the second visit, while K's keeps its time.
  EXPECT_NE(Modified(Mine("R.ini.cache")), r);
  EXPECT_EQ(Modified(Mine("K.ini.cache")), k);
  EXPECT_EQ(Trim(h->Text(42, 4 + 33 + 7, 35)), "MODIFIER : 1 2 R");
}

// A file with a stored seed of 0 is drawn anew on every visit, and each time with its image.
TEST_F(Preview, TheStoredSeedZeroRendersWithItsOverlayImage) {
  // The image file's contents do not matter: the hook below stands in for the load.
  dir.write("Overlay_Images/Dots.png", "a picture");
  WriteMine("R.ini", "R",
            {{"FUNCTION_NO", "1"}, {"RANDOM_SEED", "0"}, {"HAS_IMAGE", "1"}, {"IMAGE_FILE", "Dots.png"}});
  // The hook is a lambda without captures, so it records into a static vector, which is cleared
  // first.
  static std::vector<std::string> loaded;
  loaded.clear();
  // Each render of R calls the hook once and names the image it asks for.
  reloadOverlayImage = [](Fractal&, const std::string& image) {
    loaded.push_back(image);
    return true;
  };
  Show(Mine("R.ini"));
  ASSERT_TRUE(fs::exists(Mine("R.ini.cache")));
  // The hook is cleared right after use, so later tests never call it.
  Show(Mine("R.ini"));  // the cache is valid; the seed 0 renders anyway, with the image
  reloadOverlayImage = nullptr;
  ASSERT_EQ(loaded.size(), 2u);
  for (const std::string& image : loaded) EXPECT_EQ(fs::path(image).filename(), "Dots.png");
}

// Each stored value is written into the file and the cache renewed, so the next Show redraws the
// TTR line from it.
TEST_F(Preview, StoredRenderTimesOfAnySizeFitTheirLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"90", "TTR      : 1.50m / 0.0h"},
      {"inf", "TTR      : infm / infh"},
      {"nan", "TTR      : -0.02m / -0.0h"},
      {"junk", "TTR      : -0.02m / -0.0h"},
      {"1e300", "TTR      : 1666666666666666"},  // cut at the panel's width
  };
  WriteMine("S.ini", "S");
  Show(Mine("S.ini"));
  // For example, 90 seconds shows as 1.50 minutes and 0.0 hours. nan and unreadable text both read
  // as -1 second, shown as -0.02 minutes.
  for (const auto& [stored, line] : cases) {
    WriteString("FRACTAL", "TIME_TO_RENDER", stored, Mine("S.ini"));
    RenewPreviewCache(Mine("S.ini"));
    Show(Mine("S.ini"));
    EXPECT_EQ(Trim(h->Text(42, 4 + 33 + 8, 35)).substr(0, line.size()), line) << stored;
    // Column 77 is just past the 35-column panel that starts at 42, and it must stay empty.
    EXPECT_EQ(h->Cell(42 + 35, 4 + 33 + 8).character, 0) << stored;  // nothing past the panel
  }
  SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
  int found = 0;
  SortFractalList(list, 7, "", found);  // "1e300" saturates
  // 1e300 saturates to 2147483647, the largest 32-bit int, padded to sixteen digits and followed
  // by the name.
  EXPECT_EQ(list.CellText(0, kListSortKey), "0000002147483647S");
}

// With 2147483647 iterations the preview would not finish in any useful time; only the waiting key
// ends it.
TEST_F(Preview, AKeyPressStopsAPreviewThatWouldTakeForever) {
  WriteMine("Deep.ini", "Deep", {{"ITERATIONS", "2147483647"}, {"X1", "-0.1"}, {"X2", "0.1"},
                                 {"Y1", "-0.1"}, {"Y2", "0.1"}});
  // The key is already waiting when the preview starts.
  h->PushKeyDown(SDLK_DOWN);
  const size_t threads = ThreadCount();
  const auto start = std::chrono::steady_clock::now();
  Show(Mine("Deep.ini"));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("stopped after %.2f s\n", seconds);
  // The computation has ended, not been left to finish on threads of its own.
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_FALSE(fs::exists(Mine("Deep.ini.cache")));
  // A stopped preview writes neither a cache nor a render time.
  EXPECT_EQ(Ttr(Mine("Deep.ini")), "?");
  // The key is left in the queue for the browser to read.
  EXPECT_EQ(h->pendingEvents(), 1);  // the key is left for the browser
}

// ---- the render-time estimate --------------------------------------------------------------------

TEST(PreviewRenderEstimate, TheCellTimeScaledToTheScreenInSeconds) {
  // The estimate is the time per cell times the screen's pixel count, divided by 1000. For
  // example, 50 ms over 10 x 5 cells is 1 ms a cell, and 800 x 600 = 480000 pixels gives 480 s.
  const struct {
    double ms;
    int columns, rows, screenW, screenH;
    double seconds;
  } cases[] = {
      {50, 10, 5, 800, 600, 480},          // 1 ms a cell, 480000 pixels
      {1, 100, 40, 1024, 768, 0.196608},   // 1/4000 ms a cell
      {0, 35, 33, 640, 480, 0},
      {2000, 35, 33, 1920, 1080, 2000.0 / (35 * 33) * 1920 * 1080 / 1000},
      {3, 1, 1, 1, 1, 0.003},
  };
  // The tolerance grows with the expected value, so large estimates are compared relatively.
  for (const auto& c : cases)
    EXPECT_NEAR(PreviewRenderEstimate(c.ms, c.columns, c.rows, c.screenW, c.screenH), c.seconds,
                1e-9 * (1 + c.seconds))
        << c.ms << " ms, " << c.columns << "x" << c.rows << " cells, " << c.screenW << "x" << c.screenH;
}

// Shift alone does nothing in the browser, so it does not stop a preview either.
TEST_F(Preview, ShiftAloneDoesNotStopAPreview) {
  // 200000 iterations take long enough for a stray key check to matter, yet the preview still
  // finishes.
  WriteMine("Slow.ini", "Slow", {{"ITERATIONS", "200000"}, {"X1", "-0.1"}, {"X2", "0.1"},
                                 {"Y1", "-0.1"}, {"Y2", "0.1"}});
  // The shift key is held down when the preview begins.
  h->PushKeyDown(SDLK_LSHIFT);
  Show(Mine("Slow.ini"));
  EXPECT_TRUE(fs::exists(Mine("Slow.ini.cache")));
  EXPECT_NE(Ttr(Mine("Slow.ini")), "?");
  // The shift event is still queued after the preview.
  EXPECT_EQ(h->pendingEvents(), 1);  // still the browser's to read
}

// ---- odd folders ---------------------------------------------------------------------------------------

TEST_F(Library, OddNamesVanishingFilesAndLargeFoldersDoNotUpsetTheBrowser) {
  // The odd cases: Latin-1 bytes in the name, an upper-case ending, a file with no name key, and a
  // file that is removed after the list was read.
  Start();
  WriteMine("\xE9t\xE9.ini", "\xC9t\xE9 \xFF");
  WriteMine("UPPER.INI", "Upper");
  WriteMine("noname.ini", "");
  // The file is rewritten without FRACTAL_NAME, so its row shows an empty name.
  dir.write("My_Fractals/noname.ini", "[FRACTAL]\nFUNCTION_NO=1\n");
  WriteMine("gone.ini", "Gone");
  SortedTable list = ReadFractalFolder(dir.file("My_Fractals/"));
  ASSERT_EQ(list.RowCount(), 4);
  fs::remove(Mine("gone.ini"));
  int order = 0;
  // Details of every row, the vanished file's too (it reads as empty).
  int detailBoxes = 0;
  bool detailsOpen = false, vanishedDetails = false;
  std::set<std::string> highlighted;
  // A box is counted each time the details go from hidden to shown. The highlighted row is
  // recorded only while no box is up.
  h->OnFrame([&](int) {
    const bool now = ScreenHas("Fractal File Details");
    if (now && !detailsOpen) ++detailBoxes;
    if (now && ScreenHas("gone.ini")) vanishedDetails = true;
    detailsOpen = now;
    if (!now) highlighted.insert(Highlighted());
  });
  // Each round moves down, presses Space, opens the details, waits 40 frames and closes them with
  // Space.
  for (int i = 0; i < 5; ++i)
    h->Script().Key(SDLK_DOWN).Key(SDLK_SPACE).Key(SDLK_F1).Wait(40).Key(SDLK_SPACE).Wait(2);
  h->Script().Key(SDLK_RETURN);
  // Five steps down a list of four wrap round to the second row.
  const int chosen = FractalBrowser(list, "T", "", order, true);
  EXPECT_EQ(chosen, 1);
  EXPECT_FALSE(h->ranAway());
  EXPECT_EQ(detailBoxes, 5);
  EXPECT_TRUE(vanishedDetails) << "the vanished file's details name it";
  // Every row was highlighted in turn: the nameless file shows an empty row.
  EXPECT_EQ(highlighted, (std::set<std::string>{"", "Gone", "Upper", "\xC9t\xE9 \xFF"}));
  h->OnFrame(nullptr);

  // 3000 files check that a large folder reads in full.
  TempDir many;
  for (int i = 0; i < 3000; ++i)
    many.write("f" + std::to_string(i) + ".ini", FractalText("F" + std::to_string(i)));
  SortedTable big = ReadFractalFolder(many.path());
  EXPECT_EQ(big.RowCount(), 3000);
  // On 50 rows the page is 42 rows. END goes to 2999, PGUP to 2957 and UP to 2956, which is 3000 -
  // 1 - 42 - 1.
  h->PushKeys("{END}{PGUP}{UP}{RET}");
  EXPECT_EQ(FractalBrowser(big, "T", "", order, false), 3000 - 1 - 42 - 1);
}

TEST_F(Library, AKeyThatOpenedADialogDoesNotRepeatAfterAClickClosedIt) {
  // A message box closed with the mouse leaves no key event behind: without care the key
  // that opened it would still count as held and open it again 500 ms later.
  Start();
  // Each case names the key that opens a box, the text typed into it, and the text that shows the
  // box is up.
  struct Case {
    SDL_Keycode key;
    const char* typed;
    const char* shows;
  } cases[] = {{SDLK_F1, "", "Fractal File Details"}, {SDLK_F3, "zzz{RET}", "Fractal not found"}};
  for (const Case& c : cases) {
    SortedTable list = NamesOnly({"Alpha", "Beta"});
    int openings = 0;
    bool open = false;
    // An opening is counted each time the box's text goes from absent to present.
    h->OnFrame([&](int) {
      const bool now = ScreenHas(c.shows);
      if (now && !open) ++openings;
      open = now;
    });
    // The box is closed with a mouse release. The 80-frame wait is longer than the 500 ms repeat
    // delay, so a held key would have reopened it.
    h->Script().Key(c.key).Keys(c.typed).Wait(60).MouseUp().Wait(80).Key(SDLK_RETURN);
    int order = 0;
    EXPECT_EQ(FractalBrowser(list, "T", "", order, false), 0) << c.shows;
    // The box opened exactly once and the harness did not run away.
    EXPECT_EQ(openings, 1) << c.shows;
    EXPECT_FALSE(h->ranAway()) << c.shows;
  }
}
