// The dialog toolkit of the character console. Every widget is a plain function that runs
// its own modal loop (draw, read one event, ModalStep) and returns a result; nothing is kept
// between calls. Callers choose texts and colours (palette indices; -1 where a colour is
// said to default).
//
// Contents
//   FormField, SetFormField, flags                                       (this header)
//   boxes and text: TuiDrawBox, TuiWordWrap, TuiMeasureText, TuiMessageBox, TuiInfoBox,
//                   ShowRenderNotice, TuiQuestion, TuiButtonRow            (widgets_boxes.cpp)
//   editors:        TuiEditLine, TuiEditInt, TuiEditReal, TuiEditColor, TuiEditChoice,
//                   TuiInputBox                                          (widgets_editors.cpp)
//   lists:          TuiDrawList, TuiSelectList, TuiListBox                 (widgets_lists.cpp)
//   forms:          TuiForm, TuiEditFields                                 (widgets_forms.cpp)
//
// A window-close event seen by any widget sets console.consoleQuit; from then on every
// widget returns after its first pass (editors 0, lists -1, the question -1, the form its
// current button).
#pragma once

#include <string>
#include <vector>

// ---- form fields -------------------------------------------------------------------------

enum FieldKind {
  kFieldText = 1,
  kFieldInteger = 2,
  kFieldDecimal = 3,
  kFieldColor = 4,
  kFieldChoice = 5,
  kFieldSeparator = 6,  // a row without label, skipped by navigation
};

// Exit flags of the editors and button rows, and the results that tell which key ended them
// (0 is Escape).
enum ExitFlag {
  kExitEnter = 1,  // Return or Keypad Enter
  kExitUp = 2,
  kExitDown = 4,
};

struct FormField {
  int kind = kFieldText;
  int width = 0;       // longest value in characters; kind 5: 0 = the longest choice
  std::string label;   // text left of the colon
  std::string value;   // the value as text, updated by editing
  int allowSpace = 0;  // kind 1
  int allowEmpty = 0;  // kinds 1-3
  const std::vector<std::string>* choices = nullptr;  // kind 5
  std::string refused;  // kind 1: characters the editor does not take
  std::string text;    // working copy of value
  int intValue = 0;    // kinds 2 and 4: the number; kind 5: the chosen entry
  double realValue = 0.0;  // kind 3: the number; kind 5: the chosen entry
};

// Fills a field; with choices the value is looked up among them (exact comparison; entry 0
// when absent), otherwise intValue and realValue are atoi and atof of the value.
void SetFormField(FormField& field, int kind, int width, const std::string& label,
                  const std::string& value, int allowSpace, int allowEmpty,
                  const std::vector<std::string>* choices = nullptr);

// ---- boxes and text ------------------------------------------------------------------------

// A framed box in console.frameChars with its interior cleared; x or y of -1 centres it.
void TuiDrawBox(int width, int height, const std::string& title, int foreground,
                int background, int titleBlink, int x = -1, int y = -1);

// Breaks the text into lines of at most width characters, at the last space that fits or
// hard where a word is longer. Returns the length of the longest line.
int TuiWordWrap(const std::string& text, std::vector<std::string>& lines, int width);

struct TextMeasure {
  int lineBreaks = 0;
  int longestLine = 0;
};
TextMeasure TuiMeasureText(const std::string& text);

// A centred box with the wrapped text, page by page, each page waiting for a key (or a mouse
// release when mouseCloses); the screen under it is restored.
void TuiMessageBox(const std::string& text, const std::string& title, int mouseCloses,
                   int foreground, int background, int titleBlink, int narrow);

// A centred box with the wrapped text that does not wait; with present it is drawn and
// shown at once. Nothing under it is saved.
void TuiInfoBox(const std::string& text, int foreground, int background, int present);

// After a change of the fractal: in Render Mode, tells that a new picture is coming (or
// shows the picture of a render under way). Nothing in Explore Mode.
void ShowRenderNotice();

// YES / NO (/ CANCEL) question: 0 yes, 1 no, -1 cancel, Escape or window close.
// initial -1 stands for the third button.
int TuiQuestion(const std::string& text, int initial, int withCancel, const std::string& title,
                int foreground, int background, int selectedForeground,
                int selectedBackground, int buttonForeground, int buttonBackground);

// A row of buttons as wide as the longest label, Left/Right to choose. Returns 0 for Escape
// (selection -1) or a window close, else the exit flag of the key that ended it.
int TuiButtonRow(const std::vector<std::string>& labels, int& selection, int x, int y,
                 int initial, int unused, int selectedForeground, int selectedBackground,
                 int foreground, int background, int exitFlags);

// ---- editors ---------------------------------------------------------------------------------

// One-line editor at (x, y), typing and deleting at the end only. text is the working
// string (starts as value); value takes text when an exit key ends the editor. width -1:
// min(maxLength, columns - x - 2). kind 1 text, 2 integer, 3 decimal.
// Characters in refused are not taken (as a space is not without allowSpace).
int TuiEditLine(std::string& text, std::string& value, int maxLength, int x, int y,
                int foreground, int background, int allowEmpty, int allowSpace, int width,
                int kind, int showCursor, int exitFlags, const std::string& refused = {});
// Integer and decimal editors: store atoi / atof of the text whatever the result. width is
// the visible width as for TuiEditLine (forms pass their column's width).
int TuiEditInt(int& number, std::string& value, int maxLength, int x, int y, int allowEmpty,
               int showCursor, int foreground, int background, int exitFlags, int width = -1);
int TuiEditReal(double& number, std::string& value, int maxLength, int x, int y,
                int allowEmpty, int showCursor, int foreground, int background, int exitFlags,
                int width = -1);
// A two-cell swatch of text palette colour atoi(value); Left/Right change it.
int TuiEditColor(int& color, std::string& value, int x, int y, int exitFlags, int showCursor);
// One of the choices, Left/Right (Space toggles two); visibleWidth -1 takes width.
int TuiEditChoice(const std::vector<std::string>& choices, std::string& current, int& index,
                  std::string& value, int width, int x, int y, int foreground, int background,
                  int visibleWidth, int showCursor, int exitFlags);
// A centred box with an optional label and one editor: 1 confirmed, 0 Escape.
int TuiInputBox(std::string& result, const std::string& initial, const std::string& title,
                const std::string& label, int maxLength, int allowEmpty, int allowSpace,
                int kind, int showCursor, int boxForeground, int boxBackground,
                int fieldForeground, int fieldBackground, const std::string& refused = {});

// ---- lists ---------------------------------------------------------------------------------

enum ListAlignment { kAlignCentre = 0, kAlignLeft = 1, kAlignRight = 2 };

// One page of items from firstItem, every rowStep rows; selectedRow (a page row, -1 none)
// in the selected colours.
void TuiDrawList(const std::vector<std::string>& items, int x, int y, int selectedForeground,
                 int selectedBackground, int foreground, int background, int rowStep,
                 int pageRows, int alignment, int selectedRow, int firstItem, int itemWidth);
// Chooses an item: its index, or -1 (Escape when allowed, window close, no items).
int TuiSelectList(const std::vector<std::string>& items, int x, int y, int escapeAllowed,
                  int initialIndex, int itemWidth, int selectedForeground,
                  int selectedBackground, int foreground, int background, int spacing,
                  int pageRows, int alignment);
// TuiSelectList in a centred box; the box stays on the console.
int TuiListBox(const std::vector<std::string>& items, const std::string& title,
               int escapeAllowed, int initialIndex, int itemWidth, int boxForeground,
               int boxBackground, int selectedForeground, int selectedBackground,
               int itemForeground, int itemBackground, int spacing, int maximumRows,
               int alignment);

// ---- forms ---------------------------------------------------------------------------------

// Labelled fields above two buttons: 0 first button, 1 second, -1 Escape on the buttons.
// The fields keep what was edited in every outcome.
int TuiForm(std::vector<FormField>& fields, int count, int spacing, const std::string& title,
            int widthLimit, int showCursor, int boxForeground, int boxBackground,
            int fieldForeground, int fieldBackground, int activeForeground,
            int activeBackground, const std::string& button1, const std::string& button2);
// The fields' column at (x, y), one editor after another from startIndex; returns the
// result of the last editor (0 Escape; 1 or 4 when the last field was left).
int TuiEditFields(std::vector<FormField>& fields, int count, int x, int y, int widthLimit,
                  int spacing, int showCursor, int fieldForeground, int fieldBackground,
                  int activeForeground, int activeBackground, int startIndex, int unused);
