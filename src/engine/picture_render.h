// A whole picture at the Render Mode size in one go, with the shared worker scheme: for
// headless renders (and anything else that needs every pixel at once).
#pragma once

#include "engine/fractal.h"

// Fills iterationBuffer for renderWidth x renderHeight pixels, with a x a supersampling
// (0: one sample per pixel). Returns 0 when the buffer does not match the size.
int RenderPicture(Fractal& f, int supersample);
