// mirabo-render's pictures: PNG, BMP, heightmaps, indices and part files written band by
// band as they are computed (any size a format holds, in little memory); the converter's
// formats through render to file's whole-picture job; and the plain render (no file, --time)
// kept in the iteration buffer.
#pragma once

#include <vector>

#include "output/png_bands.h"

class Fractal;
struct RenderOptions;

// f as the command line set it up; texts go into a PNG or part. 0 done, else ends the
// process with the one-line message.
int RunPicture(Fractal& f, const RenderOptions& options, const std::vector<PngText>& texts);
int RunPlainRender(Fractal& f, const RenderOptions& options);
