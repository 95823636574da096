// Boxes and text: frames, word wrapping, message and information boxes, the question and
// the button row it stands on.
#include <algorithm>

#include "console/char_block.h"
#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"
#include "tui/widgets_internal.h"

namespace widgets_internal {

// Keeps the console cursor's visibility, glyph and position from construction and puts them back
// in the destructor. A widget can therefore hide or move the cursor and still leave it as it found
// it on every return path, the early quit returns included.
CursorKeeper::CursorKeeper()
    : visible_(console.cursorVisible),
      glyph_(console.cursorGlyph),
      x_(console.cursorX),
      y_(console.cursorY) {}

CursorKeeper::~CursorKeeper() {
  console.cursorVisible = visible_;
  console.cursorGlyph = glyph_;
  console.cursorX = x_;
  console.cursorY = y_;
}

// Clears width cells and prints the text over them. A longer text shows only its last width
// characters, so the end being typed stays in view: "abcdefgh" at width 5 shows "defgh". A width
// of zero or less draws nothing.
void DrawFieldText(const std::string& text, int x, int y, int width, int foreground,
                   int background) {
  if (width <= 0) return;
  qConsole_FillRow(' ', width, x, y, foreground, background, 0);
  const size_t w = static_cast<size_t>(width);
  const std::string shown = text.size() > w ? text.substr(text.size() - w) : text;
  qConsole_Print(shown, x, y, foreground, background, 0);
}

// Keeps a colour inside the text palette range: 20 becomes 15, and -3 becomes 0.
int ClampColor(int color) { return std::clamp(color, 0, 15); }

// Paints two space cells in the clamped colour as the background, so the swatch is what the colour
// looks like.
void DrawColorSwatch(int color, int x, int y) {
  const int c = ClampColor(color);
  const int foreground = c < 7 ? 15 : 0;
  qConsole_PutCharClipped(' ', x, y, foreground, c, 0);
  qConsole_PutCharClipped(' ', x + 1, y, foreground, c, 0);
}

// Returns 0 for an empty list.
int LongestLabel(const std::vector<std::string>& labels) {
  size_t longest = 0;
  for (const std::string& label : labels) longest = std::max(longest, label.size());
  return static_cast<int>(longest);
}

void DrawButtonRow(const std::vector<std::string>& labels, int selection, int x, int y,
                   int selectedForeground, int selectedBackground, int foreground,
                   int background) {
  const int b = LongestLabel(labels);
  for (size_t i = 0; i < labels.size(); ++i) {
    const bool selected = static_cast<int>(i) == selection;
    const int fg = selected ? selectedForeground : foreground;
    const int bg = selected ? selectedBackground : background;
    // Every button is b cells wide with a two-cell gap after it. For YES, NO and CANCEL, b is 6,
    // so the buttons start at x, x + 8 and x + 16, and "NO" is drawn at offset (6 - 2) / 2 = 2
    // inside its button.
    const int bx = x + static_cast<int>(i) * (b + 2);
    qConsole_FillRow(' ', b, bx, y, fg, bg, 0);
    qConsole_Print(labels[i], bx + (b - static_cast<int>(labels[i].size())) / 2, y, fg, bg, 0);
  }
}

}  // namespace widgets_internal

using namespace widgets_internal;

void TuiDrawBox(int width, int height, const std::string& title, int foreground,
                int background, int titleBlink, int x, int y) {
  // Centring uses integer division: a box 40 wide on 80 columns starts at x = 20.
  if (x == -1) x = (console.columns - width) / 2;
  if (y == -1) y = (console.rows - height) / 2;
  const FrameCharSet& f = console.frameChars;
  const int right = x + width - 1;
  const int bottom = y + height - 1;

  qConsole_PutCharClipped(f.topLeft, x, y, foreground, background, 0);
  qConsole_FillRow(f.top, width - 2, x + 1, y, foreground, background, 0);
  qConsole_PutCharClipped(f.topRight, right, y, foreground, background, 0);
  for (int row = y + 1; row <= bottom - 1; ++row) {
    qConsole_PutCharClipped(f.left, x, row, foreground, background, 0);
    qConsole_PutCharClipped(f.right, right, row, foreground, background, 0);
  }
  qConsole_PutCharClipped(f.bottomLeft, x, bottom, foreground, background, 0);
  qConsole_FillRow(f.bottom, width - 2, x + 1, bottom, foreground, background, 0);
  qConsole_PutCharClipped(f.bottomRight, right, bottom, foreground, background, 0);
  // The frame is drawn first, then the interior rectangle inside it is filled, so older text under
  // the box is cleared.
  qConsole_FillRect(0, x + 1, y + 1, right - 1, bottom - 1, foreground, background, 0);

  if (!title.empty()) {
    // The title is cut to the inner width (width - 2) and centred on the top edge; with
    // inverseTitle its colours are swapped.
    const std::string shown = title.substr(0, static_cast<size_t>(std::max(0, width - 2)));
    const int tx = x + (width - static_cast<int>(shown.size())) / 2;
    if (f.inverseTitle)
      qConsole_Print(shown, tx, y, background, foreground, titleBlink);
    else
      qConsole_Print(shown, tx, y, foreground, background, titleBlink);
  }
}

// Carriage returns are dropped and each tab becomes eight spaces before the text is split at each
// newline. An empty text gives one empty line, and a trailing newline gives a trailing empty line.
int TuiWordWrap(const std::string& text, std::vector<std::string>& lines, int width) {
  lines.clear();
  // A width below one could never be met and would split forever.
  const size_t w = static_cast<size_t>(std::max(1, width));

  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\t')
      clean.append(8, ' ');
    else
      clean.push_back(c);
  }
  size_t start = 0;
  for (;;) {
    const size_t end = clean.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(clean.substr(start));
      break;
    }
    lines.push_back(clean.substr(start, end - start));
    start = end + 1;
  }

  // Splitting a line only ever shortens it and inserts the rest after it, so one walk that
  // revisits each inserted line reaches the same fixed point as repeated passes.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    if (line.size() <= w) continue;
    // line[w] is the first character past the limit, so a space there breaks the line at exactly
    // w. The search stops at index 1, so a leading space is never a break point. For "hello world"
    // at width 7, line[7] is 'o' and the search moves back to the space at 5, giving "hello" and
    // "world". The space at the break is dropped. Without a space, "abcdefghij" at width 4 is cut
    // hard to "abcd", and the walk later splits the rest into "efgh" and "ij".
    size_t p = w;
    while (p >= 1 && line[p] != ' ') --p;
    std::string rest;
    if (p >= 1) {
      rest = line.substr(p + 1);
      line.resize(p);
    } else {
      rest = line.substr(w);
      line.resize(w);
    }
    lines.insert(lines.begin() + static_cast<long>(i) + 1, rest);
  }

  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return static_cast<int>(longest);
}

// Counts the newlines and the longest run of characters between them, in bytes. A tab counts as
// one character here but as eight in TuiWordWrap. For "ab\ncde" the result is 1 break and a
// longest line of 3.
TextMeasure TuiMeasureText(const std::string& text) {
  TextMeasure m;
  int run = 0;
  for (char c : text) {
    if (c == '\n') {
      ++m.lineBreaks;
      run = 0;
    } else {
      m.longestLine = std::max(m.longestLine, ++run);
    }
  }
  return m;
}

void TuiMessageBox(const std::string& text, const std::string& title, int mouseCloses,
                   int foreground, int background, int titleBlink, int narrow) {
  const UiScreen screen("message", UiLogTitle(title, text));
  std::vector<std::string> lines;
  // A narrow box wraps at two thirds of the columns (53 of 80) and is at most two thirds of the
  // rows high.
  const int wrapWidth =
      narrow ? static_cast<int>(console.columns / 1.5) : console.columns - 4;
  const int longest = TuiWordWrap(text, lines, wrapWidth);
  const int maxHeight = narrow ? static_cast<int>(console.rows / 1.5) : console.rows;
  const int height = std::min(static_cast<int>(lines.size()) + 4, maxHeight);
  const int width = std::max(longest, static_cast<int>(title.size())) + 4;
  // A box with no room for a text row could never show its text.
  if (width > console.columns || height > console.rows || height < 5) return;

  CharBlock saved;
  saved.CaptureScreen();
  const int x = (console.columns - width) / 2;
  const int y = (console.rows - height) / 2;
  TuiDrawBox(width, height, title, foreground, background, titleBlink, x, y);

  // Each page holds height - 4 text rows, starting two rows below the top edge. With 30 lines on
  // 25 rows the height is 25, so the first page shows 21 lines and the second shows 9. Redrawing
  // the box between pages clears the rows of the page before.
  const size_t pageRows = static_cast<size_t>(height - 4);
  size_t row = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (row == pageRows) {
      qConsole_WaitKey(mouseCloses);
      TuiDrawBox(width, height, title, foreground, background, titleBlink, x, y);
      row = 0;
    }
    qConsole_Print(lines[i], x + 2, y + 2 + static_cast<int>(row), foreground, background, 0);
    ++row;
  }
  qConsole_WaitKey(mouseCloses);
  // The whole screen was captured, so pasting at the origin restores it all.
  saved.Paste(0, 0);
}

// Lays out like TuiMessageBox at full width, with no title and no size check. Lines beyond height
// - 4 are not shown.
void TuiInfoBox(const std::string& text, int foreground, int background, int present) {
  std::vector<std::string> lines;
  const int longest = TuiWordWrap(text, lines, console.columns - 4);
  const int height = std::min(static_cast<int>(lines.size()) + 4, console.rows);
  const int width = longest + 4;
  const int x = (console.columns - width) / 2;
  const int y = (console.rows - height) / 2;
  UiLogLine("ui: open info: " + UiLogTitle("", text));
  TuiDrawBox(width, height, "", foreground, background, 0, x, y);
  for (int i = 0; i < height - 4 && i < static_cast<int>(lines.size()); ++i)
    qConsole_Print(lines[static_cast<size_t>(i)], x + 2, y + 2 + i, foreground, background, 0);
  if (present) ModalPresent();
}

void ShowRenderNotice() {
  if (!theFractal || theFractal->mode != kRenderMode) return;
  Fractal& f = *theFractal;
  // A pass of 0 shows the notice, a positive pass redraws the picture and swaps it to the window,
  // and a negative pass does nothing.
  if (f.renderPass == 0) {
    qConsole_SetMouseHighlight(0);
    std::string text = "Rendering ..........\n\nPress Return to abort";
    std::replace(text.begin(), text.end(), '.', static_cast<char>(250));
    TuiInfoBox(text, 15, 1, 1);
  } else if (f.renderPass > 0) {
    DrawRenderMode(f);
    qSDL_PaceAndSwap();
  }
}

int TuiButtonRow(const std::vector<std::string>& labels, int& selection, int x, int y,
                 int initial, int /*unused*/, int selectedForeground, int selectedBackground,
                 int foreground, int background, int exitFlags) {
  const UiScreen screen("buttons", "", true);
  // A colour given as -1 is taken from the console cell at (x, y), and the selected colours
  // default to that pair swapped.
  if (foreground == -1) foreground = qConsole_GetForeground(x, y);
  if (background == -1) background = qConsole_GetBackground(x, y);
  if (selectedForeground == -1) selectedForeground = background;
  if (selectedBackground == -1) selectedBackground = foreground;
  const int last = static_cast<int>(labels.size()) - 1;
  // Clamping keeps the starting selection on an existing button. With no labels, last is -1 and
  // the selection becomes 0.
  selection = std::clamp(initial, 0, std::max(0, last));

  CursorKeeper cursor;
  qConsole_ShowCursor(0);
  // Once a quit is pending, the row is drawn once and no input is read, so nested widgets unwind
  // at once.
  if (console.consoleQuit) {
    DrawButtonRow(labels, selection, x, y, selectedForeground, selectedBackground, foreground,
                  background);
    return 0;
  }
  ModalKeys keys;
  for (;;) {
    DrawButtonRow(labels, selection, x, y, selectedForeground, selectedBackground, foreground,
                  background);
    const ModalInput in = ReadModalInput(keys);
    if (in.type == ModalInput::kQuit) return 0;
    // Left and Right stop at the ends and do not wrap. Keys outside exitFlags fall through and do
    // nothing.
    if (in.IsKey(SDLK_RIGHT)) {
      if (selection < last) ++selection;
    } else if (in.IsKey(SDLK_LEFT)) {
      if (selection > 0) --selection;
    } else if (in.IsKey(SDLK_ESCAPE)) {
      selection = -1;
      return 0;
    } else if (in.IsEnter() && (exitFlags & kExitEnter)) {
      return kExitEnter;
    } else if (in.IsKey(SDLK_UP) && (exitFlags & kExitUp)) {
      return kExitUp;
    } else if (in.IsKey(SDLK_DOWN) && (exitFlags & kExitDown)) {
      return kExitDown;
    }
    ModalStep();
    if (console.consoleQuit) return 0;
  }
}

int TuiQuestion(const std::string& text, int initial, int withCancel, const std::string& title,
                int foreground, int background, int selectedForeground,
                int selectedBackground, int buttonForeground, int buttonBackground) {
  // The text is split only at newlines and is never wrapped, so long lines widen the box.
  const UiScreen screen("question", UiLogTitle(title, text));
  std::vector<std::string> labels = {"YES", "NO"};
  if (withCancel) labels.push_back("CANCEL");
  const int b = LongestLabel(labels);
  const int rowWidth = static_cast<int>(labels.size()) * (b + 2);

  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const TextMeasure m = TuiMeasureText(text);
  // The rows are the border, a blank row, the text lines, a blank row, the buttons, a blank row
  // and the border. "Save?" gives a height of 8, with the text at y + 2 and the buttons at y + 5.
  const int height = (text.empty() ? 5 : 8) + m.lineBreaks;
  int content = std::max(static_cast<int>(title.size()), m.longestLine);
  // The box is at least as wide as the buttons. With CANCEL, rowWidth is 3 * 8 = 24, so the width
  // is at least 26.
  if (content < rowWidth - 2) content = rowWidth - 2;
  const int width = content + 4;
  const int x = (console.columns - width) / 2;
  const int y = (console.rows - height) / 2;

  CharBlock saved;
  saved.Capture(x, y, x + width - 1, y + height - 1);
  TuiDrawBox(width, height, title, foreground, background, 0, x, y);
  if (!text.empty())
    for (size_t i = 0; i < lines.size(); ++i)
      qConsole_Print(lines[i], x + 2, y + 2 + static_cast<int>(i), foreground, background, 0);

  int selection = 0;
  // Without CANCEL, an initial of -1 asks for index 2, and TuiButtonRow clamps that to 1 (NO).
  const int first = initial == -1 ? 2 : initial;
  // rowWidth includes the gap after the last button, so adding 2 centres the visible buttons. A
  // width of 26 with a rowWidth of 24 puts the row at x + 2.
  TuiButtonRow(labels, selection, x + (width - rowWidth + 2) / 2, y + height - 3, first, 0,
               selectedForeground, selectedBackground, buttonForeground, buttonBackground,
               kExitEnter);
  // Only the box area was captured, and only that area is restored.
  saved.Paste(x, y);
  if (console.consoleQuit) return -1;
  if (selection == 0) return 0;
  if (selection == 1) return 1;
  // Escape leaves the selection at -1 and CANCEL leaves it at 2; both give -1.
  return -1;
}
