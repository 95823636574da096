// The boxes of a running render: its progress and the question before an abort. The program
// hands them to the engine (engine/render_progress.h) at start-up.
#pragma once

#include <string>

// The progress box of a render: white on blue, drawn and shown at once. Without a console
// (the headless renderer) there is nothing to show it on.
void ShowRenderProgressBox(const std::string& text);
// "Do you really want to cancel the rendering?"; true for YES.
bool AskCancelRendering();
// Installs the two as the engine's render progress hooks.
void InstallRenderProgressBoxes();
