// Pieces the widget files share; not part of the toolkit's interface.
#pragma once

#include <string>
#include <vector>

namespace widgets_internal {

// Puts the text cursor back as it was (visibility, glyph, position) when the scope ends.
class CursorKeeper {
 public:
  CursorKeeper();
  ~CursorKeeper();
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  int visible_, glyph_, x_, y_;
};

// width cells of spaces, then the text (its last width characters when longer).
void DrawFieldText(const std::string& text, int x, int y, int width, int foreground,
                   int background);
// The two-cell colour swatch of a colour field; colours outside the palette show clamped.
void DrawColorSwatch(int color, int x, int y);
int ClampColor(int color);
// The button row without any event handling; selection -1 highlights none.
void DrawButtonRow(const std::vector<std::string>& labels, int selection, int x, int y,
                   int selectedForeground, int selectedBackground, int foreground,
                   int background);
int LongestLabel(const std::vector<std::string>& labels);

}  // namespace widgets_internal
