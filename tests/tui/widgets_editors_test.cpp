// The line editor and the fields built on it: filters, selection, Escape, exit keys, the
// colour and choice fields, the input box and the key repetition they all share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/modal_step.h"
#include "tui/widgets.h"
#include "widget_harness.h"

namespace {

// The kinds as the cases use them: 1 for text, 2 for an integer, 3 for a decimal. The result is 0
// for Escape, or else the exit flag that ended the edit (1 Enter, 2 Up, 4 Down). Each case's name
// states the rule it checks.
struct EditCase {
  const char* name;
  int kind;
  const char* value;
  int maxLength;
  int allowEmpty;
  int allowSpace;
  int flags;
  const char* keys;
  int result;
  const char* text;      // the working text afterwards
  const char* newValue;  // value afterwards
};

TEST(TuiEditLine, TypingFiltersAndExitKeys) {
  const int kAll = kExitEnter | kExitUp | kExitDown;
  // A few traces. "1{BS}{RET}{ESC}{ESC}" empties the text, has Enter refused, lets the first
  // Escape restore "64", and ends on the second Escape with 0. "2,5." turns the comma into a point
  // and refuses the second point. ".5,5" refuses the comma as a second point, giving ".55". After
  // Escape restores "abc", typing x replaces it, so the restored text is selected again.
  const EditCase cases[] = {
      {"typing replaces the selected value", 2, "64", 5, 0, 0, 1, "1{RET}", 1, "1", "1"},
      {"a sign after a digit is refused", 2, "64", 5, 0, 0, 1, "1-+{RET}", 1, "1", "1"},
      {"Enter on an empty text is refused", 2, "64", 5, 0, 0, 1, "1{BS}{RET}{ESC}{ESC}", 0,
       "64", "64"},
      {"unless empty values are allowed", 2, "64", 5, 1, 0, 1, "1{BS}{RET}", 1, "", ""},
      {"Backspace clears a selected text", 1, "abc", 5, 1, 0, 1, "{BS}{RET}", 1, "", ""},
      {"a sign may replace a selected text", 2, "64", 5, 0, 0, 1, "-5{RET}", 1, "-5", "-5"},
      {"Right deselects, typing appends", 2, "64", 5, 0, 0, 1, "{RIGHT}5{RET}", 1, "645", "645"},
      {"End deselects; no sign inside", 2, "64", 5, 0, 0, 1, "{END}-{RET}", 1, "64", "64"},
      {"Delete clears only a selection", 1, "abc", 5, 0, 0, 1, "{DEL}x{DEL}{RET}", 1, "x", "x"},
      {"letters are no integer", 2, "64", 5, 0, 0, 1, "a.{RET}", 1, "64", "64"},
      {"decimal comma becomes a point", 3, "", 8, 0, 0, 1, "2,5.{RET}", 1, "2.5", "2.5"},
      {"one point only", 3, "", 8, 0, 0, 1, ".5,5{RET}", 1, ".55", ".55"},
      {"the maximum length holds", 1, "", 3, 0, 0, 1, "abcd{RET}", 1, "abc", "abc"},
      {"a selected text at full length is replaced", 1, "abc", 3, 0, 0, 1, "x{RET}", 1, "x",
       "x"},
      {"spaces refused", 1, "", 9, 0, 0, 1, "a b{RET}", 1, "ab", "ab"},
      {"spaces allowed", 1, "", 9, 0, 1, 1, "a b{RET}", 1, "a b", "a b"},
      {"Escape restores and stays open", 1, "abc", 9, 0, 0, 1, "{RIGHT}de{ESC}x{RET}", 1, "x",
       "x"},
      {"a second Escape ends", 1, "abc", 9, 0, 0, 1, "{RIGHT}de{ESC}{ESC}", 0, "abc", "abc"},
      {"Escape on an untouched text ends", 1, "abc", 9, 0, 0, 1, "{ESC}", 0, "abc", "abc"},
      {"Up ends with flag 2", 1, "abc", 9, 0, 0, kAll, "{UP}", 2, "abc", "abc"},
      {"Down ends with flag 4", 1, "abc", 9, 0, 0, kAll, "d{DOWN}", 4, "d", "d"},
      {"Up and Down without their flags", 1, "abc", 9, 0, 0, 1, "{UP}{DOWN}{RET}", 1, "abc",
       "abc"},
      {"Enter without its flag", 1, "abc", 9, 0, 0, kExitDown, "{RET}{KPENTER}{DOWN}", 4,
       "abc", "abc"},
      {"Keypad Enter", 1, "abc", 9, 0, 0, 1, "{KPENTER}", 1, "abc", "abc"},
      {"Left and Tab do nothing", 1, "", 9, 0, 0, 1, "a{LEFT}{TAB}b{RET}", 1, "ab", "ab"},
  };
  for (const EditCase& c : cases) {
    WidgetHarness h;
    h.PushKeys(c.keys);
    std::string text = "stale", value = c.value;
    // The arguments after maxLength are: position (10, 5), colours 15 on 1, the empty and space
    // rules, width −1 for automatic, the kind, a starting selection of 1 and the exit flags. The
    // text starts as "stale" to show it is overwritten.
    const int r = TuiEditLine(text, value, c.maxLength, 10, 5, 15, 1, c.allowEmpty, c.allowSpace,
                              -1, c.kind, 1, c.flags);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(value, c.newValue) << c.name;
    EXPECT_FALSE(h.ranAway()) << c.name;
  }
}

TEST(TuiEditLine, SelectionCursorAndScrolling) {
  WidgetHarness h;
  // The cursor starts hidden; the last check shows the editor leaves it that way.
  console.cursorVisible = 0;
  std::vector<std::string> shown;
  std::vector<int> cursor, firstForeground;
  h.OnFrame([&](int) {
    shown.push_back(h.Text(10, 5, 6));
    cursor.push_back(console.cursorVisible ? console.cursorX : -1);
    firstForeground.push_back(h.Cell(10, 5).foreground);
  });
  h.PushKeys("{RIGHT}cdefgh{RET}");
  std::string text, value = "ab";
  // The field is 5 cells wide.
  ASSERT_EQ(TuiEditLine(text, value, 20, 10, 5, 15, 1, 0, 0, 5, 1, 1, 1), 1);
  // Selected: inverted, no cursor. Then normal, the cursor after the text; longer than the
  // five cells, only the end shows and the cursor stays after the field.
  EXPECT_EQ(shown.front(), "ab    ");
  // Frame 0 shows "ab" selected: the foreground is the background colour 1, and no cursor is
  // shown.
  EXPECT_EQ(firstForeground.front(), 1);
  EXPECT_EQ(cursor.front(), -1);
  EXPECT_EQ(firstForeground[2], 15);
  // Once deselected, the cursor sits at column 10 plus the text length, which is 12 for "ab".
  EXPECT_EQ(cursor[2], 12);
  // "abcdefgh" is 8 characters in 5 cells, so only the last 5 show. The cursor is at 10 + 5 = 15,
  // the cell after the field.
  EXPECT_EQ(shown.back(), "defgh ");
  EXPECT_EQ(cursor.back(), 15);
  EXPECT_EQ(value, "abcdefgh");
  EXPECT_EQ(console.cursorVisible, 0);  // as before the editor
}

// Automatic width at column 70 gives 80 − 70 − 2 = 8 cells, 70 to 77. Columns 78 and 79 keep their
// dots, even though maxLength is 30.
TEST(TuiEditLine, AutomaticWidthStopsTwoCellsBeforeTheEdge) {
  WidgetHarness h;
  h.Fill('.', 7, 0);
  h.PushKeys("{RET}");
  std::string text, value = "x";
  TuiEditLine(text, value, 30, 70, 0, 15, 1, 0, 0, -1, 1, 0, 1);
  EXPECT_EQ(h.Text(70, 0, 10), "x       ..");
}

TEST(TuiEditIntAndReal, StoreTheNumberWhateverTheResult) {
  WidgetHarness h;
  int number = 0;
  std::string value = "64";
  h.PushKeys("12{RET}");
  // "12" replaces the selected "64".
  EXPECT_EQ(TuiEditInt(number, value, 5, 0, 0, 0, 1, 15, 1, 1), 1);
  EXPECT_EQ(number, 12);
  h.PushKeys("9{ESC}{ESC}");
  // 9 is typed, the first Escape restores "12" and the second ends. The number is parsed from the
  // restored text, so it is still 12.
  EXPECT_EQ(TuiEditInt(number, value, 5, 0, 0, 0, 1, 15, 1, 1), 0);
  EXPECT_EQ(number, 12);
  double real = 0;
  value = "1.5";
  h.PushKeys("-0,25{RET}");
  // The comma becomes a point, so both the number and the text read −0.25.
  EXPECT_EQ(TuiEditReal(real, value, 8, 0, 0, 0, 1, 15, 1, 1), 1);
  EXPECT_DOUBLE_EQ(real, -0.25);
  EXPECT_EQ(value, "-0.25");
}

// The colour moves by one per Left or Right within 0 to 15. Left from 0 stays 0, and three Rights
// from 14 stop at 15. Up and Down end with 2 and 4. After an Escape, the colour and the text hold
// the starting value again, 7.
TEST(TuiEditColor, StepsWithinThePaletteAndWritesTheValueBack) {
  struct Case {
    const char* value;
    const char* keys;
    int result;
    int color;
    const char* newValue;
  } cases[] = {
      {"3", "{RIGHT}{RIGHT}{RET}", 1, 5, "5"},
      {"0", "{LEFT}{DOWN}", 4, 0, "0"},
      {"14", "{RIGHT}{RIGHT}{RIGHT}{UP}", 2, 15, "15"},
      {"7", "{LEFT}{ESC}", 0, 7, "7"},
  };
  for (const Case& c : cases) {
    WidgetHarness h;
    h.PushKeys(c.keys);
    int color = -1;
    std::string value = c.value;
    EXPECT_EQ(TuiEditColor(color, value, 4, 4, 7, 1), c.result) << c.keys;
    EXPECT_EQ(color, c.color) << c.keys;
    EXPECT_EQ(value, c.newValue) << c.keys;
  }
}

// While editing, the cursor glyph is 29 at column 6, two past the swatch at 4. Afterwards the
// glyph and visibility are back at 95 and hidden. Right moves 6 to 7, and the cells show colour 7.
TEST(TuiEditColor, SwatchAndArrowCursor) {
  WidgetHarness h;
  console.cursorGlyph = 95;
  console.cursorVisible = 0;
  int glyph = 0, cursorX = 0, visible = 0;
  h.OnFrame([&](int) {
    glyph = console.cursorGlyph;
    cursorX = console.cursorX;
    visible = console.cursorVisible;
  });
  h.PushKeys("{RIGHT}{RET}");
  int color = 0;
  std::string value = "6";
  TuiEditColor(color, value, 4, 4, 1, 1);
  EXPECT_EQ(glyph, 29);
  EXPECT_EQ(cursorX, 6);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(console.cursorGlyph, 95);
  EXPECT_EQ(console.cursorVisible, 0);
  EXPECT_EQ(h.Cell(4, 4).background, 7);  // 7 and up have black text on the swatch
  EXPECT_EQ(h.Cell(5, 4).foreground, 0);
  EXPECT_EQ(h.Cell(6, 4).character, 0);
  // A value outside the palette never reaches the cells.
  value = "99";
  h.PushKeys("{RET}");
  TuiEditColor(color, value, 4, 4, 1, 0);
  EXPECT_EQ(h.Cell(4, 4).background, 15);
}

// With two choices, Left and Right wrap and Space toggles. With three, they stop at the ends and
// Space does nothing. An unknown value starts at index 0. After Escape the value, the current text
// and the index are put back, even for the unknown "Q".
TEST(TuiEditChoice, StepsTogglesAndEscape) {
  const std::vector<std::string> two = {"Fast", "Slow"};
  const std::vector<std::string> three = {"A", "B", "C"};
  struct Case {
    const std::vector<std::string>* choices;
    const char* value;
    const char* keys;
    int result;
    const char* current;
    int index;
    const char* newValue;
  } cases[] = {
      {&two, "Slow", "{RIGHT}{RET}", 1, "Fast", 0, "Fast"},
      {&two, "Fast", "{LEFT}{DOWN}", 4, "Slow", 1, "Slow"},
      {&two, "Fast", " {RET}", 1, "Slow", 1, "Slow"},
      {&three, "C", "{RIGHT}{RET}", 1, "C", 2, "C"},
      {&three, "C", "{LEFT}{LEFT}{LEFT}{RET}", 1, "A", 0, "A"},
      {&three, "B", " {UP}", 2, "B", 1, "B"},
      {&three, "Q", "{RET}", 1, "A", 0, "A"},  // unknown value: the first entry
      {&three, "B", "{RIGHT}{ESC}", 0, "B", 1, "B"},
      {&three, "Q", "{RIGHT}{ESC}", 0, "Q", 0, "Q"},
  };
  for (const Case& c : cases) {
    WidgetHarness h;
    h.PushKeys(c.keys);
    std::string current, value = c.value;
    int index = -1;
    EXPECT_EQ(TuiEditChoice(*c.choices, current, index, value, 4, 10, 10, 15, 1, -1, 1, 7),
              c.result)
        << c.value << c.keys;
    EXPECT_EQ(current, c.current) << c.value << c.keys;
    EXPECT_EQ(index, c.index) << c.value << c.keys;
    EXPECT_EQ(value, c.newValue) << c.value << c.keys;
  }
}

TEST(TuiEditChoice, ShowsTheEndOfLongChoicesInTheVisibleWidth) {
  WidgetHarness h;
  const std::vector<std::string> choices = {"Smooth scaling"};
  std::string current, value = "Smooth scaling";
  int index = 0;
  h.PushKeys("{RET}");
  // "Smooth scaling" is 14 characters in a visible width of 6, so only its last 6 show: "caling".
  TuiEditChoice(choices, current, index, value, 14, 10, 10, 15, 1, 6, 0, 1);
  EXPECT_EQ(h.Text(10, 10, 6), "caling");
}

TEST(TuiInputBox, LabelFieldAndRestore) {
  WidgetHarness h;
  h.Fill('.', 7, 0);
  std::string row;
  h.OnFrame([&](int frame) {
    if (frame == 1) row = h.Text(24, 24, 31);
  });
  h.PushKeys("xy{RET}");
  std::string out;
  // Label 4 + " : " + a field of 20: a box of 31 x 5 at (24, 22); the field at column 33.
  EXPECT_EQ(TuiInputBox(out, "abc", "Title", "Name", 20, 0, 0, 1, 1, 15, 1, 0, 7), 1);
  // "xy" replaced the selected start value "abc".
  EXPECT_EQ(out, "xy");
  EXPECT_EQ(row, "\xdb Name : abc" + std::string(18, ' ') + "\xdb");
  EXPECT_EQ(h.RowText(24), std::string(80, '.'));

  h.PushKeys("{ESC}");
  // Escape returns 0 and leaves out holding the start value "abc", not the earlier "xy".
  EXPECT_EQ(TuiInputBox(out, "abc", "", "", 20, 0, 0, 1, 1, 15, 1, 0, 7), 0);
  EXPECT_EQ(out, "abc");
}

// Holding Down in a list of 30: one step at once, then nothing for half a second, then a
// step every 30 ms until the key is released (the harness clock moves 10 ms a frame).
TEST(KeyRepetition, HeldKeysRepeatAfterHalfASecond) {
  std::vector<std::string> items;
  for (int i = 0; i < 30; ++i) items.push_back("item " + std::to_string(i));
  struct Case {
    int heldFrames;
    int index;
  } cases[] = {{40, 1}, {80, 12}};
  for (const Case& c : cases) {
    WidgetHarness h;
    h.Script().KeyDown(SDLK_DOWN).Wait(c.heldFrames).KeyUp(SDLK_DOWN).Wait(40).Key(SDLK_RETURN);
    const int index = TuiSelectList(items, 0, 0, 1, 0, 10, -1, -1, 15, 1, 0, 30, 1);
    EXPECT_NEAR(index, c.index, 1) << c.heldFrames;
  }
}

// Five SDL key repeats (repeat set) follow the key press and are not counted as steps. The mouse
// motion after them stops the list's own repetition, so a full second of holding still leaves the
// index at 1.
TEST(KeyRepetition, AnotherEventStopsTheRepetitionAndSystemRepeatsAreIgnored) {
  std::vector<std::string> items(30, "x");
  WidgetHarness h;
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  SDL_Event systemRepeat{};
  systemRepeat.type = SDL_KEYDOWN;
  systemRepeat.key.keysym.sym = SDLK_DOWN;
  systemRepeat.key.repeat = 1;
  h.PushKeyDown(SDLK_DOWN);
  for (int i = 0; i < 5; ++i) SDL_PushEvent(&systemRepeat);
  SDL_PushEvent(&move);
  h.Script().Wait(100).Key(SDLK_RETURN);
  EXPECT_EQ(TuiSelectList(items, 0, 0, 1, 0, 10, -1, -1, 15, 1, 0, 30, 1), 1);
}

}  // namespace
