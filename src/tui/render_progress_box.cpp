/*
 * Supplies the engine's render progress hooks: an info box with the progress text, and a question
 * that reports cancel when it returns 0, its first answer.
 */
#include "tui/render_progress_box.h"

#include "console/console.h"
#include "engine/render_progress.h"
#include "tui/widgets.h"

void ShowRenderProgressBox(const std::string& text) {
  if (console.columns <= 0 || console.rows <= 0) return;
  TuiInfoBox(text, 15, 1, 1);
}

bool AskCancelRendering() {
  return TuiQuestion("Do you really want to cancel the rendering?", 1, 0, "", 15, 6, -1, -1, -1,
                     -1) == 0;
}

void InstallRenderProgressBoxes() {
  SetRenderProgressHooks({ShowRenderProgressBox, AskCancelRendering});
}
