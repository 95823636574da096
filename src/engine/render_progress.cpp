/*
 * Holds the one installed set of progress hooks and forwards show and cancel requests to them,
 * ignoring any unset hook.
 */
#include "engine/render_progress.h"

#include <utility>

namespace {
RenderProgressHooks hooks;
}  // namespace

void SetRenderProgressHooks(RenderProgressHooks h) { hooks = std::move(h); }

void ShowRenderProgress(const std::string& text) {
  if (hooks.show) hooks.show(text);
}

// Without a confirm hook this returns false, so the render is never cancelled.
bool ConfirmRenderCancel() { return hooks.confirmCancel && hooks.confirmCancel(); }
