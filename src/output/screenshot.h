// Screenshots (Print Screen, and silently from the terrain viewer): what the window shows,
// as the next numbered JPEG in Screenshots/.
#pragma once

#include <string>

// Draws the frame the user sees once more and reads it back, in the drawable's size, as a
// 24-bit bitmap at path (top row of the window on top). True when the bitmap was written.
// The back buffer holds nothing defined after a swap, so the frame is drawn for this.
// A view that draws itself (the terrain viewer) passes its own redraw.
bool ReadScreenToBmp(const std::string& path, void (*redraw)() = nullptr);

// The screenshot; unless silent, a box says where it went or that it failed. Never
// overwrites: with all 999 numbers taken it fails. True when the file was saved.
bool TakeScreenshot(bool silent, void (*redraw)() = nullptr);
