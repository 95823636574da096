#include "engine/render_progress.h"

#include "tui/console.h"

// The information box comes with the dialog toolkit; until a console is up there is
// nothing to draw on.
void ShowRenderProgress(const std::string& text) {
  if (console.columns <= 0) return;
  (void)text;
}
