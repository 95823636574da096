// The Render Mode picture on the screen: colour indices through the palette into a texture,
// the picture drawn full screen with the palette bar that names the palette in use
// (palette/palette_load.h, PaletteName), and the quad helpers of the drawing code.
#pragma once

#include <cstdint>
#include <string>

#include "engine/colouring.h"

class Fractal;

// Colours the whole iteration buffer through the palette (as displayed, so inverted when
// invertPalette is set) and brings the picture and palette-bar textures up to date.
void BuildFractalTexture(Fractal& f);
// Draws the picture full screen and, for 3 s after cycleTimer, the palette bar.
void DrawRenderMode(Fractal& f);
// The same at a given tick of SDL's millisecond clock.
void DrawRenderModeAt(Fractal& f, uint32_t now);
// The Render Mode computation of one frame without drawing: recolour when renderPass is -1,
// else one progressive pass while passes remain. 1 when the texture was rebuilt.
int RenderModeStep(Fractal& f);

// One quad of a GL_QUADS batch: screen rectangle (x, y, w, h) showing the texture's pixels
// (sx, sy, sw, sh) of a texture tw x th pixels large.
void DrawTexturedQuad(int tw, int th, double x, double y, double w, double h, double sx,
                      double sy, double sw, double sh);
// One flat quad of a GL_QUADS batch (bind no texture around it).
void DrawColouredQuad(double x, double y, double w, double h, int red, int green, int blue,
                      int alpha);
