// Boxes and text: word wrapping, frames, message and information boxes, the question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "tui/render_progress_box.h"
#include "tui/widgets.h"
#include "widget_harness.h"

namespace {

using Lines = std::vector<std::string>;

// Each case gives the text, the width, the lines expected and the longest line length, which is
// the function's return value. "one two three four" at width 8 gives "one two" (7), then "three",
// because "three four" is 10. CR LF counts as a single break, and a trailing newline leaves an
// empty last line. A tab becomes 8 spaces, so "\tx" is 9 wide.
TEST(TuiWordWrap, BreaksAtTheLastSpaceThatFitsOrHard) {
  struct Case {
    const char* text;
    int width;
    Lines lines;
    int longest;
  } cases[] = {
      {"abcd efgh ijkl", 9, {"abcd efgh", "ijkl"}, 9},
      {"aaaaaaaaaaaaaaaaaaaa", 8, {"aaaaaaaa", "aaaaaaaa", "aaaa"}, 8},
      {"one two three four", 8, {"one two", "three", "four"}, 7},
      {"a\r\nb\n", 10, {"a", "b", ""}, 1},
      {"\tx", 20, {"        x"}, 9},
      {" abcdefghij", 5, {" abcd", "efghi", "j"}, 5},  // a leading space is no break
      {"", 10, {""}, 0},
      {"ab", 0, {"a", "b"}, 1},  // no width can be met: one character a line
  };
  for (const Case& c : cases) {
    // The vector starts with a stale entry; the expected lines show it is replaced, not appended
    // to.
    Lines lines{"left over"};
    EXPECT_EQ(TuiWordWrap(c.text, lines, c.width), c.longest) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

TEST(TuiMeasureText, CountsBreaksAndTheLongestRun) {
  // Three newlines give 3 breaks. The empty line between them does not end the count, and "cdefg"
  // (5) is the longest line.
  const TextMeasure m = TuiMeasureText("ab\ncdefg\n\nhij");
  EXPECT_EQ(m.lineBreaks, 3);
  EXPECT_EQ(m.longestLine, 5);
  EXPECT_EQ(TuiMeasureText("").lineBreaks, 0);
}

// Box 10 × 4 at (2, 3): the top row spans columns 2 to 11 and the bottom row is 6. With the sixth
// argument at 1, the title cells blink and the frame cells beside them do not. Row 7 stays
// untouched.
TEST(TuiDrawBox, FrameInteriorAndInvertedTitle) {
  WidgetHarness h;
  h.Fill('.', 7, 0);
  TuiDrawBox(10, 4, "Hi", 15, 1, 1, 2, 3);
  EXPECT_EQ(h.Text(1, 3, 12), std::string(".") + std::string(4, '\xdb') + "Hi" + std::string(4, '\xdb') + ".");
  EXPECT_EQ(h.Text(1, 4, 12), ".\xdb        \xdb.");
  EXPECT_EQ(h.Text(2, 6, 10), std::string(10, '\xdb'));
  EXPECT_EQ(h.Cell(3, 4).character, 0);  // the interior is cleared to code 0
  EXPECT_EQ(h.Cell(3, 4).background, 1);
  EXPECT_EQ(h.Cell(6, 3).foreground, 1);  // title in the frame's colours swapped
  EXPECT_EQ(h.Cell(6, 3).background, 15);
  EXPECT_EQ(h.Cell(6, 3).blink, 1);
  EXPECT_EQ(h.Cell(5, 3).blink, 0);
  EXPECT_EQ(h.RowText(7)[2], '.');

  console.frameChars.inverseTitle = 0;
  // No position given: it is centred on the 80 × 50 grid, at x = (80 − 6) / 2 = 37 and y = (50 −
  // 3) / 2 = 23. Only the width minus the two frame cells, 4 characters, of the title fits. With
  // inverseTitle at 0 the title keeps the frame's foreground.
  TuiDrawBox(6, 3, "LongTitle", 15, 1, 0);  // centred, title cut to the width
  EXPECT_EQ(h.Text(37, 23, 6), "\xdbLong\xdb");
  EXPECT_EQ(h.Cell(38, 23).foreground, 15);
}

// The first box spans columns 70 to 89 and rows 45 to 54, so (79, 49) is interior and (70, 49) is
// its left side. The second box spans −5 to 14 and −5 to 4, so (14, 0) is its right side and row 4
// its bottom.
TEST(TuiDrawBox, BoxesOverTheEdgeAreClipped) {
  WidgetHarness h;
  TuiDrawBox(20, 10, "T", 15, 1, 0, 70, 45);
  TuiDrawBox(20, 10, "T", 15, 1, 0, -5, -5);
  EXPECT_EQ(h.Cell(79, 49).character, 0);
  EXPECT_EQ(h.Cell(70, 49).character, 219);
  EXPECT_EQ(h.Cell(13, 0).character, 0);
  EXPECT_EQ(h.Cell(14, 0).character, 219);
  EXPECT_EQ(h.Cell(0, 4).character, 219);
}

// "Hello" gives a box of 9 × 5, centred at (35, 22), with the text on row 24. Frame 1 is captured
// while the box is up. Afterwards row 24 must show the filled dots again.
TEST(TuiMessageBox, ShowsTheTextUntilAKeyAndRestoresTheScreen) {
  WidgetHarness h;
  h.Fill('.', 7, 0);
  std::string during;
  h.OnFrame([&](int frame) {
    if (frame == 1) during = h.Text(35, 22, 9) + "|" + h.Text(35, 24, 9);
  });
  h.Script().Wait(2).Key(SDLK_a);
  TuiMessageBox("Hello", "", 1, 15, 4, 0, 0);
  EXPECT_EQ(during, std::string(9, '\xdb') + "|\xdb Hello \xdb");
  EXPECT_EQ(h.RowText(24), std::string(80, '.'));
  // The two waits and the key each take at least one frame.
  EXPECT_GE(h.frames(), 3);
}

// With the third argument at 1, a mouse release alone closes the box. With 0, the release is
// ignored and only the key, after five waits, closes it, so more than 5 frames pass.
TEST(TuiMessageBox, MouseReleaseClosesOnlyWhenAsked) {
  WidgetHarness h;
  h.Script().MouseUp();
  TuiMessageBox("Hello", "", 1, 15, 4, 0, 0);
  const int closedByMouse = h.frames();
  h.Script().MouseUp().Wait(5).Key(SDLK_a);
  TuiMessageBox("Hello", "", 0, 15, 4, 0, 0);
  EXPECT_GT(h.frames() - closedByMouse, 5);
}

TEST(TuiMessageBox, LongTextsArePagedAndTheLastPageIsCleared) {
  WidgetHarness h;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + (i < 59 ? "\n" : "");
  // 60 lines + 4 is cut to the grid's 50 rows: 46 lines a page, the box 11 wide at column 34.
  std::vector<std::string> pages;
  // Captured on every frame, so pages holds one entry per frame and not one per page.
  h.OnFrame([&](int) { pages.push_back(h.Text(36, 2, 7) + "|" + h.Text(36, 15, 7) + "|" +
                                       h.Text(36, 16, 7) + "|" + h.Text(36, 47, 7)); });
  // The wait for a key drops what is queued before it, so each key comes a frame later.
  h.Script().Key(SDLK_SPACE).Wait(1).Key(SDLK_SPACE);
  TuiMessageBox(text, "", 1, 15, 1, 0, 0);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], "line 0 |line 13|line 14|line 45");
  EXPECT_EQ(pages[2], "line 46|line 59|       |       ");
  EXPECT_FALSE(h.ranAway());
}

TEST(TuiMessageBox, TooWideForTheScreenIsNotShown) {
  WidgetHarness h;
  h.Fill('.', 7, 0);
  // The 77-character title makes the box wider than the 80 columns. Nothing is drawn and no frame
  // loop runs.
  TuiMessageBox("text", std::string(77, 'T'), 1, 15, 4, 0, 0);
  EXPECT_EQ(h.frames(), 0);
  EXPECT_EQ(h.RowText(24), std::string(80, '.'));
}

TEST(TuiInfoBox, RenderProgressIsWhiteOnBlueAndShownAtOnce) {
  WidgetHarness h;
  std::string text = "Rendering \x04\x04\xfa\xfa\xfa\xfa\xfa\xfa\xfa\xfa\n\nPress Return to abort";
  // Drawn and presented once, without entering a frame loop.
  ShowRenderProgressBox(text);
  EXPECT_EQ(h.presents(), 1);
  EXPECT_EQ(h.frames(), 0);
  // Three lines, the longest 21: a box of 25 x 7 at (27, 21).
  EXPECT_EQ(h.Cell(27, 21).character, 219);
  EXPECT_EQ(h.Cell(27, 21).foreground, 15);
  EXPECT_EQ(h.Cell(27, 21).background, 1);
  EXPECT_EQ(h.Text(29, 23, 20), text.substr(0, 20));
  EXPECT_EQ(h.Text(29, 25, 21), "Press Return to abort");
  EXPECT_EQ(h.Cell(51, 27).character, 219);
  EXPECT_EQ(h.Cell(52, 27).character, 0);

  // TuiInfoBox draws without presenting, so the present count stays at 1.
  TuiInfoBox("not shown yet", 15, 2, 0);
  EXPECT_EQ(h.presents(), 1);
}

TEST(ShowRenderNotice, AnnouncesANewPictureOnlyInRenderMode) {
  WidgetHarness h;
  Fractal f;
  Fractal* const previous = theFractal;
  theFractal = &f;
  f.mode = kExploreMode;
  f.renderPass = 0;
  // In explore mode, and in render mode with renderPass at −1, nothing is presented. Only render
  // mode with pass 0 shows the notice.
  ShowRenderNotice();
  EXPECT_EQ(h.presents(), 0);
  f.mode = kRenderMode;
  f.renderPass = -1;
  ShowRenderNotice();
  EXPECT_EQ(h.presents(), 0);
  f.renderPass = 0;
  ShowRenderNotice();
  theFractal = previous;
  EXPECT_EQ(h.presents(), 1);
  EXPECT_EQ(console.mouseHighlight, 0);
  EXPECT_EQ(h.Text(29, 23, 20), "Rendering " + std::string(10, '\xfa'));
  EXPECT_EQ(h.Cell(29, 23).background, 1);
}

// Keys to type, whether a third button ends the question, the starting button, and the expected
// return.
struct QuestionCase {
  const char* keys;
  int withCancel;
  int initial;
  int result;
};

// Enter returns the selected button, 0 or 1. Escape and the third button both return −1. With the
// third button, a starting value of −1 selects it. Up and Down move nothing.
TEST(TuiQuestion, ButtonsAndResults) {
  const QuestionCase cases[] = {
      {"{RET}", 0, 0, 0},
      {"{RIGHT}{RET}", 0, 0, 1},
      {"{RIGHT}{RIGHT}{RIGHT}{RET}", 0, 0, 1},  // no wrap past the last button
      {"{LEFT}{RET}", 0, 1, 0},
      {"{ESC}", 0, 0, -1},
      {"{KPENTER}", 0, 1, 1},
      {"{RIGHT}{RIGHT}{RET}", 1, 0, -1},  // CANCEL
      {"{RET}", 1, -1, -1},               // -1 starts on the third button
      {"{ESC}", 1, 0, -1},
      {"{UP}{DOWN}{RET}", 1, 1, 1},        // only Enter ends a question
  };
  for (const QuestionCase& c : cases) {
    WidgetHarness h;
    h.PushKeys(c.keys);
    EXPECT_EQ(TuiQuestion("Sure?", c.initial, c.withCancel, "", 15, 6, -1, -1, 15, 6), c.result)
        << c.keys << " cancel " << c.withCancel;
  }
}

TEST(TuiQuestion, LayoutAndRestore) {
  WidgetHarness h;
  h.Fill('.', 7, 0);
  std::string buttons, text;
  int yesFg = -1, noFg = -1;
  // Frame 1 is drawn before Right is read, so YES is still the selected button when its colour is
  // taken.
  h.OnFrame([&](int frame) {
    if (frame != 1) return;
    text = h.Text(27, 23, 15);
    buttons = h.Text(27, 26, 26);
    yesFg = h.Cell(30, 26).foreground;
    noFg = h.Cell(39, 26).foreground;
  });
  h.Script().Key(SDLK_RIGHT).Key(SDLK_RETURN);
  // Buttons of 6 make a row of 24, wider than the text: box 26 x 8 at (27, 21).
  EXPECT_EQ(TuiQuestion("Save changes?", 0, 1, "", 15, 6, 6, 15, 15, 6), 1);
  // The text row is 23, two below the top at 21. The buttons sit on row 26, two above the bottom
  // at 28.
  EXPECT_EQ(text, "\xdb Save changes?");
  EXPECT_EQ(buttons, "\xdb  YES      NO    CANCEL \xdb");
  EXPECT_EQ(yesFg, 6);   // selected: the given selected colours
  EXPECT_EQ(noFg, 15);
  EXPECT_EQ(h.RowText(26), std::string(80, '.'));
}

TEST(TuiQuestion, EmptyTextAndSeveralLines) {
  WidgetHarness h;
  int top = -1, buttonsRow = -1;
  // The top is the first frame cell found scanning down column 40. The scan stops once top is set,
  // which is why top is reset before the second question.
  h.OnFrame([&](int) {
    for (int y = 0; y < 50 && top < 0; ++y)
      if (h.Cell(40, y).character == 219) top = y;
    for (int y = 0; y < 50; ++y)
      if (h.RowText(y).find("YES") != std::string::npos) buttonsRow = y;
  });
  h.Script().Key(SDLK_RETURN);
  TuiQuestion("", 0, 0, "", 15, 6, -1, -1, 15, 6);
  // Height 5 puts the top at (50 − 5) / 2 = 22. The buttons are then on row 24.
  EXPECT_EQ(top, 22);  // height 5
  EXPECT_EQ(buttonsRow, 24);
  top = -1;
  h.Script().Key(SDLK_RETURN);
  TuiQuestion("one\ntwo\nthree", 0, 0, "", 15, 6, -1, -1, 15, 6);
  // Height 10 puts the top at (50 − 10) / 2 = 20. The buttons follow the three text lines, on row
  // 27.
  EXPECT_EQ(top, 20);  // height 8 + 2
  EXPECT_EQ(buttonsRow, 27);
}

TEST(TuiButtonRow, DefaultColoursComeFromTheFirstCellAndTheCursorIsHidden) {
  WidgetHarness h;
  // Foreground 14 on background 5, which the row takes as its colours when the colour arguments
  // are −1.
  h.Fill(' ', 14, 5);
  console.cursorVisible = 1;
  int cursorDuring = -1;
  h.OnFrame([&](int) { cursorDuring = console.cursorVisible; });
  h.Script().Key(SDLK_RIGHT).Key(SDLK_DOWN);
  int selection = 9;
  // Right moves the selection from its out-of-range start of 9 to 1. Down ends the row only
  // because kExitDown is among the exit flags, and that flag is returned. The cursor is hidden
  // while the row runs and shown again afterwards.
  EXPECT_EQ(TuiButtonRow({"A", "BBB"}, selection, 10, 3, 0, 0, -1, -1, -1, -1,
                         kExitEnter | kExitDown), kExitDown);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(cursorDuring, 0);
  EXPECT_EQ(console.cursorVisible, 1);
  EXPECT_EQ(h.Text(10, 3, 8), " A   BBB");
  EXPECT_EQ(h.Cell(11, 3).foreground, 14);
  EXPECT_EQ(h.Cell(15, 3).foreground, 5);  // selected: inverted
  EXPECT_EQ(h.Cell(15, 3).background, 14);
}

}  // namespace
