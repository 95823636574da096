// Forms: layout, the focus moving between fields and buttons, and the values they keep; and
// the window-close rule every widget follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tui/widgets.h"
#include "widget_harness.h"

namespace {

// Passed by address to SetFormField; static storage keeps it alive for every form built from it.
const std::vector<std::string> kModes = {"Fast", "Slow"};

// A text field, an integer field, a separator and a choice field. The separator is the one the
// focus must skip.
std::vector<FormField> SampleFields() {
  std::vector<FormField> f(4);
  SetFormField(f[0], kFieldText, 10, "Name", "Bob", 1, 0);
  SetFormField(f[1], kFieldInteger, 5, "Count", "5", 0, 0);
  SetFormField(f[2], kFieldSeparator, 0, "", "", 0, 0);
  SetFormField(f[3], kFieldChoice, 0, "Mode", "Slow", 0, 0, &kModes);
  return f;
}

// TuiForm with the title "Edit" and buttons OK and CANCEL. As the cases show, it returns 0 for OK,
// 1 for CANCEL and −1 for Escape on the buttons.
int RunForm(std::vector<FormField>& f) {
  return TuiForm(f, static_cast<int>(f.size()), 0, "Edit", 0, 1, 15, 1, 0, 7, 15, 4, "OK",
                 "CANCEL");
}

// "Large" matches index 2, and realValue follows as 2.0. A width of 0 takes the longest choice,
// "Medium" with 6. A given width of 3 is kept, and "large" matches nothing, so the index is 0. For
// "2.5x" the trailing letter is dropped: realValue is 2.5 and intValue 2.
TEST(SetFormField, ChoicesNumbersAndWidth) {
  FormField f;
  const std::vector<std::string> sizes = {"Small", "Medium", "Large"};
  SetFormField(f, kFieldChoice, 0, "Size", "Large", 0, 0, &sizes);
  EXPECT_EQ(f.intValue, 2);
  EXPECT_DOUBLE_EQ(f.realValue, 2.0);
  EXPECT_EQ(f.width, 6);
  EXPECT_EQ(f.text, "Large");
  SetFormField(f, kFieldChoice, 3, "Size", "large", 0, 0, &sizes);  // exact comparison
  EXPECT_EQ(f.intValue, 0);
  EXPECT_EQ(f.width, 3);
  SetFormField(f, kFieldDecimal, 8, "Zoom", "2.5x", 0, 1);
  EXPECT_EQ(f.intValue, 2);
  EXPECT_DOUBLE_EQ(f.realValue, 2.5);
  EXPECT_EQ(f.choices, nullptr);
}

struct FormCase {
  const char* name;
  const char* keys;
  int result;
  const char* nameValue;
  const char* countValue;
  const char* modeValue;
};

// Trace of the edits case: "Al" replaces Bob, and Down moves to Count, where 9 replaces 5. Down
// skips the separator to Mode, where Left toggles to Fast. Down moves to the buttons, Right to
// CANCEL, and Return gives 1. All edits stay in the values.
TEST(TuiForm, FocusMovesBetweenFieldsAndButtons) {
  const FormCase cases[] = {
      {"Enter through every field, then OK", "{RET}{RET}{RET}{RET}", 0, "Bob", "5", "Slow"},
      {"Up on the first field stays there", "{UP}Zed{RET}{ESC}{RIGHT}{RET}", 1, "Zed", "5",
       "Slow"},
      {"Up on the buttons returns to the last field", "{RET}{RET}{RET}{UP}{RIGHT}{RET}{RET}", 0,
       "Bob", "5", "Fast"},
      {"Up skips the separator", "{DOWN}{DOWN}{UP}7{RET}{RET}{RET}", 0, "Bob", "7", "Slow"},
      {"Escape in a field, then on the buttons", "x{ESC}{ESC}{ESC}", -1, "Bob", "5", "Slow"},
      {"edits stay after the second button", "Al{DOWN}9{DOWN}{LEFT}{DOWN}{RIGHT}{RET}", 1, "Al",
       "9", "Fast"},
      {"Escape on the buttons keeps edits too", "Al{RET}{ESC}{ESC}", -1, "Al", "5", "Slow"},
  };
  for (const FormCase& c : cases) {
    WidgetHarness h;
    h.PushKeys(c.keys);
    auto f = SampleFields();
    EXPECT_EQ(RunForm(f), c.result) << c.name;
    EXPECT_EQ(f[0].value, c.nameValue) << c.name;
    EXPECT_EQ(f[1].value, c.countValue) << c.name;
    EXPECT_EQ(f[3].value, c.modeValue) << c.name;
    EXPECT_FALSE(h.ranAway()) << c.name;
  }
}

TEST(TuiForm, NumbersAndChoiceIndexFollowTheEdits) {
  WidgetHarness h;
  h.PushKeys("{DOWN}42{DOWN}{RIGHT}{RET}{RET}");
  auto f = SampleFields();
  ASSERT_EQ(RunForm(f), 0);
  // Typing 42 sets intValue. Right on the two-choice Mode field toggles Slow to Fast, so its index
  // becomes 0 and its text "Fast".
  EXPECT_EQ(f[1].intValue, 42);
  EXPECT_EQ(f[3].intValue, 0);
  EXPECT_EQ(f[3].text, "Fast");
}

TEST(TuiForm, LayoutAndTheButtonsGettingFocus) {
  WidgetHarness h;
  h.Fill('.', 7, 0);
  // Labels up to 5, fields up to 10: content 18, a box of 22 x 10 at (29, 20); labels at 31,
  // colons at 37, the field column at 39; the buttons (6 wide) at 33 on row 27.
  std::vector<std::string> rows;
  int activeBackground = -1;
  std::vector<int> okBackground;
  h.OnFrame([&](int frame) {
    if (frame == 1) {
      for (int y = 20; y < 30; ++y) rows.push_back(h.Text(29, y, 22));
      activeBackground = h.Cell(39, 22).background;
    }
    okBackground.push_back(h.Cell(34, 27).background);
  });
  // The three Returns walk the focus through Name, Count and Mode and onto OK. The final Return,
  // after a frame's wait, presses OK.
  h.Script().Keys("{RET}{RET}{RET}").Wait(1).Key(SDLK_RETURN);
  auto f = SampleFields();
  EXPECT_EQ(RunForm(f), 0);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0], std::string(9, '\xdb') + "Edit" + std::string(9, '\xdb'));
  EXPECT_EQ(rows[2], "\xdb Name  : Bob        \xdb");
  EXPECT_EQ(rows[3], "\xdb Count : 5          \xdb");
  // The separator is an empty row inside the frame.
  EXPECT_EQ(rows[4], "\xdb" + std::string(20, ' ') + "\xdb");
  EXPECT_EQ(rows[5], "\xdb Mode  : Slow       \xdb");
  EXPECT_EQ(rows[7], "\xdb     OK    CANCEL   \xdb");
  EXPECT_EQ(rows[9], std::string(22, '\xdb'));
  EXPECT_EQ(activeBackground, 15);  // "Bob" selected: the active colours inverted
  ASSERT_GE(okBackground.size(), 2u);
  EXPECT_EQ(okBackground.front(), 1);  // no highlight while a field has the focus
  EXPECT_EQ(okBackground.back(), 15);  // the first button once the last field is left
  EXPECT_EQ(h.RowText(22), std::string(80, '.'));  // restored
}

TEST(TuiForm, ButtonsWiderThanTheFieldsWidenTheBox) {
  WidgetHarness h;
  std::vector<FormField> f(1);
  SetFormField(f[0], kFieldText, 2, "A", "x", 0, 0);
  // Content 2 + 1 + 3 = 6 would put the row of two 6-cell buttons (14 cells) on the frame:
  // the box grows to 18 x 7 at (31, 21), the buttons on row 25 from column 33.
  std::string top, buttons;
  h.OnFrame([&](int frame) {
    if (frame != 1) return;
    top = h.Text(30, 21, 20);
    buttons = h.Text(31, 25, 18);
  });
  h.Script().Key(SDLK_RETURN).Key(SDLK_RETURN);
  TuiForm(f, 1, 0, "", 0, 0, 15, 1, 0, 7, 15, 4, "ACCEPT", "CANCEL");
  EXPECT_EQ(top, " " + std::string(18, '\xdb') + " ");
  EXPECT_EQ(buttons, "\xdb ACCEPT  CANCEL \xdb");
}

// The box is at 31 and the labels at 33, so the swatch is at 33 + 4 + 3 = 40. Right moves 4 to 5,
// Down goes to Back, two Lefts move 12 to 10, and the Returns reach OK and press it. The frame 1
// check shows the swatches' starting colours.
TEST(TuiForm, ColourFieldsShowSwatches) {
  WidgetHarness h;
  std::vector<FormField> f(2);
  SetFormField(f[0], kFieldColor, 2, "Fore", "4", 0, 0);
  SetFormField(f[1], kFieldColor, 2, "Back", "12", 0, 0);
  int first = -1, second = -1;
  // A box 18 wide (the buttons need 14) at (31, 21); the swatches in column 40.
  h.OnFrame([&](int frame) {
    if (frame == 1) {
      first = h.Cell(40, 23).background;
      second = h.Cell(40, 24).background;
    }
  });
  h.PushKeys("{RIGHT}{DOWN}{LEFT}{LEFT}{RET}{RET}");
  EXPECT_EQ(TuiForm(f, 2, 0, "", 0, 1, 15, 1, 0, 7, 15, 4, "OK", "CANCEL"), 0);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 12);
  EXPECT_EQ(f[0].value, "5");
  EXPECT_EQ(f[1].intValue, 10);
}

// Each widget must return the given result when the window is closed. −1 is for the widgets whose
// own cancel result is −1. The values captured by the lambdas are shared, so each case sees what
// the ones before it left.
TEST(WindowClose, EndsEveryWidgetAfterItsFirstPass) {
  struct Case {
    const char* name;
    std::function<int()> run;
    int result;
  };
  std::string text, value = "abc", current;
  int number = 0, index = 0, selection = 0;
  const std::vector<std::string> items = {"a", "b"};
  auto fields = SampleFields();
  const Case cases[] = {
      {"line editor", [&] { return TuiEditLine(text, value, 9, 0, 0, 15, 1, 0, 0, -1, 1, 1, 1); }, 0},
      {"integer", [&] { return TuiEditInt(number, value, 9, 0, 0, 0, 1, 15, 1, 1); }, 0},
      {"colour", [&] { return TuiEditColor(number, value, 0, 0, 1, 1); }, 0},
      {"choice", [&] { return TuiEditChoice(items, current, index, value, 3, 0, 0, 15, 1, -1, 1, 1); }, 0},
      {"input box", [&] { return TuiInputBox(text, "x", "", "", 9, 0, 0, 1, 1, 15, 1, 0, 7); }, 0},
      {"select list", [&] { return TuiSelectList(items, 0, 0, 1, 1, 5, -1, -1, 15, 1, 0, 2, 1); }, -1},
      {"list box", [&] { return TuiListBox(items, "", 1, 1, 5, 15, 1, 1, 15, 15, 1, 0, 9, 1); }, -1},
      {"question", [&] { return TuiQuestion("q", 0, 1, "", 15, 6, -1, -1, 15, 6); }, -1},
      {"button row", [&] { return TuiButtonRow(items, selection, 0, 0, 1, 0, -1, -1, 15, 1, 1); }, 0},
      {"form", [&] { return RunForm(fields); }, 0},
      {"message box", [&] { TuiMessageBox("m", "", 1, 15, 4, 0, 0); return 0; }, 0},
  };
  for (const Case& c : cases) {
    {  // closed while the widget runs
      WidgetHarness h;
      // A quit event while the widget runs must set consoleQuit and end it within 2 frames.
      h.Script().Quit();
      EXPECT_EQ(c.run(), c.result) << c.name;
      EXPECT_EQ(console.consoleQuit, 1) << c.name;
      EXPECT_LE(h.frames(), 2) << c.name;
    }
    {  // closed before: one pass at most, whatever is queued
      WidgetHarness h;
      // The window is already marked closed. The queued keys must not be acted on beyond a single
      // pass.
      console.consoleQuit = 1;
      h.PushKeys("{DOWN}{DOWN}{RET}");
      EXPECT_EQ(c.run(), c.result) << c.name;
      EXPECT_LE(h.frames(), 1) << c.name;
    }
  }
  EXPECT_EQ(selection, 1);  // a closed button row keeps its selection
}

}  // namespace
