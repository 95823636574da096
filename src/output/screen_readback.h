// The window's pixels read back from OpenGL: what the screenshot and the terrain viewer save.
#pragma once

#include <string>

// Draws the frame the user sees once more and reads it back, in the drawable's size, as a
// 24-bit bitmap at path (top row of the window on top). True when the bitmap was written.
// The back buffer holds nothing defined after a swap, so the frame is drawn for this.
// A view that draws itself (the terrain viewer) passes its own redraw.
bool ReadScreenToBmp(const std::string& path, void (*redraw)() = nullptr);
