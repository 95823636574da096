#include "engine/render_progress.h"

#include "tui/console.h"
#include "tui/widgets.h"

// The progress box of the first pass of a Render Mode picture: white on blue, drawn and shown
// at once. The headless renderer has no console, so there is nothing to show it on.
void ShowRenderProgress(const std::string& text) {
  if (console.columns <= 0 || console.rows <= 0) return;
  TuiInfoBox(text, 15, 1, 1);
}
