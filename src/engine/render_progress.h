// The progress of a running render, shown through hooks the program installs: the engine has
// no boxes of its own. Without hooks (the headless renderer, most tests) nothing is shown and
// no key cancels.
#pragma once

#include <functional>
#include <string>

struct RenderProgressHooks {
  // Shows the progress text at once (drawn and presented).
  std::function<void(const std::string& text)> show;
  // Asked when Return or Escape is pressed during an off-screen render: true cancels it. A
  // window closed while asking sets console.consoleQuit.
  std::function<bool()> confirmCancel;
};
void SetRenderProgressHooks(RenderProgressHooks hooks);

void ShowRenderProgress(const std::string& text);
bool ConfirmRenderCancel();

// The progress text of the off-screen render. Video: "Rendering" with 10 dots, the frame
// numbers and the elapsed and remaining time (no remaining time before frame 2); otherwise
// "Rendering to file" with 32 dots. The dots are character 250, the first `marked` of them
// character 4.
std::string OutputProgressText(int video, int currentFrame, int totalFrames, double elapsedMs,
                               int marked);
// Dots to mark for a worker at `currentRow` of `height` rows: the rows per dot are at least
// 1, and the marks never pass the dots.
int ProgressMarks(int currentRow, int height, int dots);
