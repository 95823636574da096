// One-line editors for text and numbers, the colour and choice fields, and the input box.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/char_block.h"
#include "console/console.h"
#include "core/ui_log.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"
#include "tui/widgets_internal.h"

using namespace widgets_internal;

namespace {

// The exit key of the input, when exitFlags lets it end a field; 0 otherwise.
int ExitKey(const ModalInput& in, int exitFlags) {
  // Enter is checked before Up and Down, and only the keys allowed by exitFlags count.
  if (in.IsEnter() && (exitFlags & kExitEnter)) return kExitEnter;
  if (in.IsKey(SDLK_UP) && (exitFlags & kExitUp)) return kExitUp;
  if (in.IsKey(SDLK_DOWN) && (exitFlags & kExitDown)) return kExitDown;
  return 0;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Whether the editor of this kind takes the character c (already turned from ',' into
// '.') into text; selected texts are about to be replaced.
bool Accepts(int c, const std::string& text, bool selected, int kind, int allowSpace) {
  // A space is refused in every kind without allowSpace. Numbers take digits, take a sign only as
  // the first character or in place of a selected text, and take one decimal point. For example,
  // '-' after "12" is refused. A text field takes every other character, and the caller checks the
  // refused list.
  if (c == ' ' && !allowSpace) return false;
  if (kind == kFieldInteger || kind == kFieldDecimal) {
    if (IsDigit(c)) return true;
    if (c == '+' || c == '-') return text.empty() || selected;
    if (kind == kFieldDecimal && c == '.') return text.find('.') == std::string::npos;
    return false;
  }
  return true;
}

}  // namespace

int TuiEditLine(std::string& text, std::string& value, int maxLength, int x, int y,
                int foreground, int background, int allowEmpty, int allowSpace, int width,
                int kind, int showCursor, int exitFlags, const std::string& refused) {
  const UiScreen screen("edit", "", true);
  text = value;
  // maxLength 30 at x 60 on 80 columns gives a width of 18.
  if (width == -1) width = std::min(maxLength, console.columns - x - 2);
  width = std::max(0, width);
  // A non-empty starting text is shown selected, in swapped colours, and the first typed character
  // replaces it all.
  bool selected = !text.empty();

  CursorKeeper cursor;
  TextInputScope textInput;
  console.cursorPhase = 1;
  ModalKeys keys;
  for (;;) {
    DrawFieldText("", x, y, width, foreground, background);
    const size_t w = static_cast<size_t>(width);
    const bool cut = text.size() > w;
    const std::string shown = cut ? text.substr(text.size() - w) : text;
    if (selected)
      qConsole_Print(shown, x, y, background, foreground, 0);
    else
      qConsole_Print(shown, x, y, foreground, background, 0);
    // When the text is cut, the cursor sits just after the visible tail, at x + width.
    qConsole_SetCursorPos(x + static_cast<int>(cut ? w : text.size()), y);
    qConsole_ShowCursor(!selected && showCursor ? 1 : 0);

    const ModalInput in = ReadModalInput(keys);
    if (in.type == ModalInput::kQuit) return 0;
    if (in.type == ModalInput::kKey) {
      if (const int exit = ExitKey(in, exitFlags)) {
        // With allowEmpty off, an exit key on an empty text is ignored and editing goes on.
        if (allowEmpty || !text.empty()) {
          value = text;
          return exit;
        }
      } else if (in.sym == SDLK_RIGHT || in.sym == SDLK_END) {
        selected = false;
      } else if (in.sym == SDLK_DELETE) {
        if (selected) {
          text.clear();
          selected = false;
        }
      } else if (in.sym == SDLK_UP || in.sym == SDLK_DOWN) {
        // Taken by symbol; without their exit flag they do nothing here.
      } else if (in.unicode == 27) {
        // The first Escape after an edit restores value and selects it again, and the next Escape
        // returns 0 with value unchanged. With value "12" edited to "125", one Escape shows "12"
        // selected and a second one ends the editor.
        if (text == value) return 0;
        text = value;
        selected = true;
      } else if (in.unicode == 8) {
        if (!text.empty()) {
          // Backspace removes a selected text whole, otherwise its last character.
          if (selected)
            text.clear();
          else
            text.pop_back();
          selected = false;
        }
      } else if (in.unicode >= 32 && in.unicode <= 126) {
        int c = in.unicode;
        if (kind == kFieldDecimal && c == ',') c = '.';
        // maxLength only limits typing onto an unselected text, because a selected text is
        // replaced. In decimals a comma is taken as a point.
        const bool room = selected || static_cast<int>(text.size()) < maxLength;
        if (room && Accepts(c, text, selected, kind, allowSpace) &&
            refused.find(static_cast<char>(c)) == std::string::npos) {
          if (selected) text.clear();
          text.push_back(static_cast<char>(c));
          selected = false;
        }
      }
    }
    ModalStep();
    if (console.consoleQuit) return 0;
  }
}

int TuiEditInt(int& number, std::string& value, int maxLength, int x, int y, int allowEmpty,
               int showCursor, int foreground, int background, int exitFlags, int width) {
  std::string text;
  const int result = TuiEditLine(text, value, maxLength, x, y, foreground, background,
                                 allowEmpty, 0, width, kFieldInteger, showCursor, exitFlags);
  // number takes atoi of the working text on every outcome, the pending quit included. An empty
  // text or a lone "-" gives 0.
  number = std::atoi(text.c_str());
  return result;
}

int TuiEditReal(double& number, std::string& value, int maxLength, int x, int y,
                int allowEmpty, int showCursor, int foreground, int background, int exitFlags,
                int width) {
  std::string text;
  const int result = TuiEditLine(text, value, maxLength, x, y, foreground, background,
                                 allowEmpty, 0, width, kFieldDecimal, showCursor, exitFlags);
  // atof accepts a trailing point, so "1." gives 1.0.
  number = std::atof(text.c_str());
  return result;
}

int TuiEditColor(int& color, std::string& value, int x, int y, int exitFlags, int showCursor) {
  const UiScreen screen("edit", "", true);
  // Editing starts from the clamped value, and Left and Right stay within 0 to 15.
  int current = ClampColor(std::atoi(value.c_str()));
  CursorKeeper cursor;
  if (showCursor) {
    qConsole_SetCursorGlyph(29);
    // The cursor stands just right of the two swatch cells.
    qConsole_SetCursorPos(x + 2, y);
    qConsole_ShowCursor(1);
  }
  ModalKeys keys;
  for (;;) {
    DrawColorSwatch(current, x, y);
    const ModalInput in = ReadModalInput(keys);
    if (in.type == ModalInput::kQuit) return 0;
    if (in.IsKey(SDLK_RIGHT)) {
      if (current < 15) ++current;
    } else if (in.IsKey(SDLK_LEFT)) {
      if (current > 0) --current;
    } else if (in.IsKey(SDLK_ESCAPE)) {
      // Escape sets color to atoi(value) unclamped and redraws the clamped swatch. A quit returns
      // 0 without touching color or value.
      color = std::atoi(value.c_str());
      DrawColorSwatch(color, x, y);
      return 0;
    } else if (const int exit = ExitKey(in, exitFlags)) {
      color = current;
      char text[16];
      // On an exit key, value becomes the chosen colour in decimal.
      std::snprintf(text, sizeof text, "%i", current);
      value = text;
      return exit;
    }
    ModalStep();
    if (console.consoleQuit) return 0;
  }
}

int TuiEditChoice(const std::vector<std::string>& choices, std::string& current, int& index,
                  std::string& value, int width, int x, int y, int foreground, int background,
                  int visibleWidth, int showCursor, int exitFlags) {
  const UiScreen screen("edit", "", true);
  const int count = static_cast<int>(choices.size());
  int entry = 0;
  // The editor starts on the first choice equal to value, or on entry 0 when there is none.
  for (int i = 0; i < count; ++i) {
    if (choices[static_cast<size_t>(i)] == value) {
      entry = i;
      break;
    }
  }
  const int entryOnStart = entry;
  // With no choices there is nothing to pick: the value stays what it was.
  current = count > 0 ? choices[static_cast<size_t>(entry)] : value;
  index = entry;
  int shownWidth = visibleWidth == -1 ? width : visibleWidth;
  // The shown width is limited to the room left on the row, and the cursor is placed just past it.
  shownWidth = std::max(0, std::min(shownWidth, console.columns - x - 2));

  CursorKeeper cursor;
  if (showCursor) {
    qConsole_SetCursorGlyph(29);
    qConsole_SetCursorPos(x + shownWidth, y);
    qConsole_ShowCursor(1);
  }
  ModalKeys keys;
  for (;;) {
    DrawFieldText(current, x, y, shownWidth, foreground, background);
    const ModalInput in = ReadModalInput(keys);
    if (in.type == ModalInput::kQuit) return 0;
    if (count > 0 && in.type == ModalInput::kKey) {
      // With exactly two choices, Left and Right wrap around and Space flips between them. With
      // more, Left and Right stop at the ends: Right on entry 2 of three stays on 2.
      const bool toggle = count == 2;
      if (in.sym == SDLK_RIGHT) {
        if (entry < count - 1)
          ++entry;
        else if (toggle)
          entry = 0;
      } else if (in.sym == SDLK_LEFT) {
        if (entry > 0)
          --entry;
        else if (toggle)
          entry = 1;
      } else if (in.sym == SDLK_SPACE && toggle) {
        entry = 1 - entry;
      }
      // current and index follow entry after any key, even one that changed nothing.
      current = choices[static_cast<size_t>(entry)];
      index = entry;
    }
    if (in.IsKey(SDLK_ESCAPE)) {
      // Escape shows value again even when it is not among the choices, and index goes back to the
      // starting entry.
      current = value;
      index = entryOnStart;
      DrawFieldText(current, x, y, shownWidth, foreground, background);
      return 0;
    }
    if (const int exit = ExitKey(in, exitFlags)) {
      value = current;
      index = entry;
      return exit;
    }
    ModalStep();
    if (console.consoleQuit) return 0;
  }
}

int TuiInputBox(std::string& result, const std::string& initial, const std::string& title,
                const std::string& label, int maxLength, int allowEmpty, int allowSpace,
                int kind, int showCursor, int boxForeground, int boxBackground,
                int fieldForeground, int fieldBackground, const std::string& refused) {
  const UiScreen screen("input", UiLogTitle(title, label));
  const int l = static_cast<int>(label.size());
  const bool hasLabel = !label.empty();
  // The label is printed with " : ", so the field starts l + 5 cells into the box. For the label
  // "Name", maxLength 20 and 80 columns, the field is 20 wide, the content 27 and the box 31 wide
  // at x = 24, so the field starts at x + 9 = 33.
  const int fieldWidth = hasLabel ? std::min(maxLength, console.columns - 9 - l)
                                  : std::min(maxLength, console.columns - 6);
  int content = (hasLabel ? l + 3 : 0) + fieldWidth;
  content = std::max(content, static_cast<int>(title.size()));
  const int width = content + 4;
  const int height = 5;
  const int x = (console.columns - width) / 2;
  const int y = (console.rows - height) / 2;

  CharBlock saved;
  saved.Capture(x, y, x + width - 1, y + height - 1);
  TuiDrawBox(width, height, title, boxForeground, boxBackground, 0, x, y);
  if (hasLabel) qConsole_Print(label + " : ", x + 2, y + 2, boxForeground, boxBackground, 0);

  // The editor works on a local copy of initial, and result receives its working text whatever the
  // outcome.
  std::string value = initial;
  const int fieldX = hasLabel ? x + l + 5 : x + 2;
  const int edited = TuiEditLine(result, value, maxLength, fieldX, y + 2, fieldForeground,
                                 fieldBackground, allowEmpty, allowSpace, -1, kind, showCursor,
                                 kExitEnter, refused);
  // The captured box area is restored before the editor's result is returned.
  saved.Paste(x, y);
  return edited;
}
