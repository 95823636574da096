// The pieces of the console's glyph atlas that can be tested on their own.
#pragma once

#include <vector>

struct SDL_Surface;

struct FaceBox {
  int width = 0;   // widest glyph of the face
  int height = 0;  // tallest glyph of the face
};

// Picks the face for cells of cellWidth x cellHeight from each face's glyph box, in file
// order. The box compared is the running maximum over all faces seen so far, so a face only
// wins by being larger than everything before it while still fitting; when no face fits, the
// first face with a positive box is taken and its glyphs are scaled down. -1 when none.
int ChooseFontFace(const std::vector<FaceBox>& faces, int cellWidth, int cellHeight,
                   FaceBox* chosenBox = nullptr);

// A new surface of exactly width x height holding the glyph scaled by the resizing method
// (1 block replication, 2 zoom without smoothing, 3 smooth zoom); nullptr on failure.
SDL_Surface* ScaleGlyph(SDL_Surface* glyph, int width, int height, int method);

// Blends src over dst at (x, y) with source-over compositing of colour and alpha; dst must be
// a 32-bit surface. Pixels outside dst are skipped.
void BlitRGBA(SDL_Surface* src, SDL_Surface* dst, int x, int y);
