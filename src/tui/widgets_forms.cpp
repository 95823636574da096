// Forms: a column of labelled fields edited one after another, above two buttons.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "console/char_block.h"
#include "console/console.h"
#include "core/ui_log.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"
#include "tui/widgets_internal.h"

using namespace widgets_internal;

namespace {

int VisibleWidth(const FormField& field, int x, int widthLimit) {
  int w = field.width;
  if (widthLimit > 0) w = std::min(w, widthLimit);
  return std::max(0, std::min(w, console.columns - x - 2));
}

void DrawField(const FormField& field, int x, int y, int widthLimit, int foreground,
               int background) {
  // Colour fields show a swatch built from the number in value; every other kind, separators
  // included, shows its text clipped to the visible width.
  if (field.kind == kFieldColor)
    DrawColorSwatch(std::atoi(field.value.c_str()), x, y);
  else
    DrawFieldText(field.value, x, y, VisibleWidth(field, x, widthLimit), foreground, background);
}

// Runs the editor of one field in the active colours; returns its result.
int EditField(FormField& f, int x, int y, int widthLimit, int showCursor, int foreground,
              int background) {
  // Every editor may exit by Enter, Up or Down, which is what lets TuiEditFields move between
  // fields.
  const int flags = kExitEnter | kExitUp | kExitDown;
  const int visible = VisibleWidth(f, x, widthLimit);
  switch (f.kind) {
    case kFieldInteger:
      return TuiEditInt(f.intValue, f.value, f.width, x, y, f.allowEmpty, showCursor,
                        foreground, background, flags, visible);
    case kFieldDecimal:
      return TuiEditReal(f.realValue, f.value, f.width, x, y, f.allowEmpty, showCursor,
                         foreground, background, flags, visible);
    case kFieldColor:
      return TuiEditColor(f.intValue, f.value, x, y, flags, showCursor);
    case kFieldChoice: {
      // A choice field without a list edits against an empty list rather than dereferencing a null
      // pointer.
      static const std::vector<std::string> none;
      return TuiEditChoice(f.choices ? *f.choices : none, f.text, f.intValue, f.value, f.width,
                           x, y, foreground, background, visible, showCursor, flags);
    }
    default:
      return TuiEditLine(f.text, f.value, f.width, x, y, foreground, background, f.allowEmpty,
                         f.allowSpace, visible, kFieldText, showCursor, flags, f.refused);
  }
}

}  // namespace

void SetFormField(FormField& field, int kind, int width, const std::string& label,
                  const std::string& value, int allowSpace, int allowEmpty,
                  const std::vector<std::string>* choices) {
  field.kind = kind;
  field.width = width;
  field.label = label;
  field.value = value;
  field.text = value;
  field.allowSpace = allowSpace;
  field.allowEmpty = allowEmpty;
  field.choices = choices;
  // With a list, both numeric values hold the index of value among the choices, or 0 when it is
  // absent. A zero width becomes the longest choice's length, so choices {"Low","Medium"} with
  // width 0 give width 6.
  if (choices) {
    int found = 0;
    size_t longest = 0;
    for (size_t i = 0; i < choices->size(); ++i) {
      if (found == 0 && (*choices)[i] == value) found = static_cast<int>(i);
      longest = std::max(longest, (*choices)[i].size());
    }
    field.intValue = found;
    field.realValue = found;
    if (width == 0) field.width = static_cast<int>(longest);
  } else {
    // Without a list the value is parsed as a number, and text that is not numeric gives 0.
    field.intValue = std::atoi(value.c_str());
    field.realValue = std::atof(value.c_str());
  }
}

int TuiEditFields(std::vector<FormField>& fields, int count, int x, int y, int widthLimit,
                  int spacing, int showCursor, int fieldForeground, int fieldBackground,
                  int activeForeground, int activeBackground, int startIndex, int /*unused*/) {
  const UiScreen screen("form", "", true);
  // Only fields covered by both count and the vector are used; with none there is nothing to edit,
  // and the call reports Enter.
  const int n = std::min(count, static_cast<int>(fields.size()));
  if (n <= 0) return kExitEnter;
  // Each field takes one row plus spacing blank rows, so field i sits at y + i * step.
  const int step = spacing + 1;
  int current = std::clamp(startIndex, 0, n - 1);
  // Text input stays on from one field to the next, so typing ahead is not lost.
  TextInputScope textInput;
  // All fields are drawn first so the whole column is visible, with the starting field in the
  // active colours.
  for (int i = 0; i < n; ++i) {
    const bool active = i == current;
    DrawField(fields[static_cast<size_t>(i)], x, y + i * step, widthLimit,
              active ? activeForeground : fieldForeground,
              active ? activeBackground : fieldBackground);
  }

  auto editable = [&](int i) { return fields[static_cast<size_t>(i)].kind != kFieldSeparator; };
  // direction remembers the last move so that separators are skipped the same way. With fields
  // {text, separator, int}, Up on index 2 makes current 1, and the skip carries on to 0.
  int direction = 1;
  int result = kExitEnter;
  for (;;) {
    int next = current;
    while (next >= 0 && next < n && !editable(next)) next += direction;
    if (next >= n) return result;  // the separators below the last field: left the form's end
    // Moving up found no editable field, so the search runs down from the same place instead; Up
    // on the top editable field therefore stays on it.
    if (next < 0) {
      // Nothing editable above: stay on the first field there is.
      next = current;
      while (next < n && !editable(next)) ++next;
      if (next >= n) return result;
    }
    current = next;

    FormField& field = fields[static_cast<size_t>(current)];
    const int row = y + current * step;
    result = EditField(field, x, row, widthLimit, showCursor, activeForeground, activeBackground);
    // After editing, the field is redrawn in the normal colours so that only the field being
    // edited is highlighted.
    if (field.kind == kFieldColor)
      DrawColorSwatch(std::atoi(field.value.c_str()), x, row);
    else
      qConsole_ColorRow(fieldForeground, fieldBackground, VisibleWidth(field, x, widthLimit), x,
                        row);

    // A result of 0 or a quit request ends the walk at once and returns that result.
    if (result == 0 || console.consoleQuit) return result;
    // Up on the first field edits it again. Enter, Down or any other exit moves down, and leaving
    // the last field hands its exit code to the caller.
    if (result == kExitUp) {
      if (current > 0) {
        --current;
        direction = -1;
      }
    } else {
      if (current == n - 1) return result;
      ++current;
      direction = 1;
    }
  }
}

int TuiForm(std::vector<FormField>& fields, int count, int spacing, const std::string& title,
            int widthLimit, int showCursor, int boxForeground, int boxBackground,
            int fieldForeground, int fieldBackground, int activeForeground,
            int activeBackground, const std::string& button1, const std::string& button2) {
  const UiScreen screen("form", title);
  const int n = std::min(count, static_cast<int>(fields.size()));
  int labelWidth = 0;
  bool anyLabel = false;
  for (int i = 0; i < n; ++i) {
    const FormField& f = fields[static_cast<size_t>(i)];
    labelWidth = std::max(labelWidth, static_cast<int>(f.label.size()));
    anyLabel = anyLabel || !f.label.empty();
  }
  int fieldWidth = 0;
  for (int i = 0; i < n; ++i) {
    const FormField& f = fields[static_cast<size_t>(i)];
    // room is the space a field can use beside the label column, the colon gap and the frame. The
    // widest field, once clipped to its room, sets the column width.
    const int room = console.columns - 3 * (f.label.empty() ? 0 : 1) - labelWidth - 4;
    fieldWidth = std::max(fieldWidth, std::min(f.width, room));
  }
  if (widthLimit > 0) fieldWidth = std::min(fieldWidth, widthLimit);

  const std::vector<std::string> buttons = {button1, button2};
  const int b = LongestLabel(buttons);
  // For example, labels of 5, fields of 20 and the buttons "OK"/"Cancel" give content max(28,
  // title length, 14), which makes a box 32 wide.
  int content = anyLabel ? fieldWidth + labelWidth + 3 : fieldWidth;
  content = std::max(content, static_cast<int>(title.size()));
  // Narrow forms with long button labels would otherwise put the buttons on the frame.
  content = std::max(content, 2 * b + 2);
  const int width = content + 4;
  const int step = spacing + 1;
  // With 3 fields and no spacing the box is 9 rows high: fields on y+2 to y+4, and buttons on
  // height-3, which is y+6.
  const int height = (n - 1) * step + 7;
  const int x = (console.columns - width) / 2;
  const int y = (console.rows - height) / 2;

  // The covered screen area is saved so that pasting it back removes the form on every exit.
  CharBlock saved;
  saved.Capture(x, y, x + width - 1, y + height - 1);
  TuiDrawBox(width, height, title, boxForeground, boxBackground, 0, x, y);
  for (int i = 0; i < n; ++i) {
    const FormField& f = fields[static_cast<size_t>(i)];
    if (f.kind == kFieldSeparator) continue;
    const int row = y + 2 + i * step;
    qConsole_Print(f.label, x + 2, row, boxForeground, boxBackground, 0);
    qConsole_Print(":", x + labelWidth + 3, row, boxForeground, boxBackground, 0);
  }

  // Labels start at x+2, the colon sits at x+labelWidth+3, and fields start at x+labelWidth+5.
  const int fieldX = anyLabel ? x + labelWidth + 5 : x + 2;
  const int buttonX = x + (width - 2 * b - 2) / 2;
  const int buttonY = y + height - 3;
  // lastEditable is where Up from the buttons returns to: the last field that is not a separator,
  // or 0.
  int lastEditable = n - 1;
  while (lastEditable > 0 && fields[static_cast<size_t>(lastEditable)].kind == kFieldSeparator)
    --lastEditable;

  TextInputScope textInput;
  int current = 0;
  int selection = 0;
  int ended = 0;
  for (;;) {
    // The button row is drawn without a highlight so it stays visible while the fields are edited.
    DrawButtonRow(buttons, -1, buttonX, buttonY, boxForeground, boxBackground, boxForeground,
                  boxBackground);
    TuiEditFields(fields, n, fieldX, y + 2, widthLimit, spacing, showCursor, fieldForeground,
                  fieldBackground, activeForeground, activeBackground, current, 0);
    if (console.consoleQuit) break;
    ended = TuiButtonRow(buttons, selection, buttonX, buttonY, 0, 0, boxBackground,
                         boxForeground, boxForeground, boxBackground, kExitEnter | kExitUp);
    // Up on the buttons returns to the bottom editable field. Any other exit from the buttons, or
    // a quit during field editing, ends the form.
    if (ended == kExitUp && !console.consoleQuit) {
      current = std::max(0, lastEditable);
      continue;
    }
    break;
  }
  saved.Paste(x, y);
  // On quit the current button index is returned, never below 0; Enter returns the chosen button,
  // and any other exit returns -1.
  if (console.consoleQuit) return std::max(selection, 0);
  if (ended == kExitEnter) return selection;
  return -1;
}
