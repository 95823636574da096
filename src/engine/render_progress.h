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
