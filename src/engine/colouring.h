// The Render Mode picture: colour indices through the palette into a texture, the palette
// bar, and colour cycling.
#pragma once

class Fractal;

void BuildFractalTexture(Fractal& f);
void DrawRenderMode(Fractal& f);
void CyclePalette(Fractal& f, int direction, int steps);
// After any palette change: recolour unless a render runs, show the bar unless cycling.
void PaletteChanged(Fractal& f);
