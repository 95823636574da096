// The Render Mode picture's palette in the engine: what a change of it asks of the picture
// and the palette bar (palette/palette_load.h names the palette), colour cycling and the
// bar's fading. Drawing the picture is display/render_mode_picture.h.
#pragma once

#include <cstdint>

class Fractal;

// Rotates the palette steps times by one entry; direction > 0 moves every colour to the
// next higher index. Ends with PaletteChanged.
void CyclePalette(Fractal& f, int direction, int steps);
// After any palette change: recolour unless a render runs, show the bar unless cycling.
void PaletteChanged(Fractal& f);

// The palette bar's opacity at that tick: 255 for the first 2 s, fading out over the third,
// -1 once the bar is gone or when cycleTimer is 0 (no bar).
int PaletteBarAlpha(int cycleTimer, uint32_t now);
