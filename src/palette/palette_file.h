// Palette files (.MAP): 256 lines of "red green blue", in display order.
#pragma once

#include <string>

class Fractal;

// Reads the file into the engine's palette; true only when all 256 entries were read.
// A missing file leaves the palette as it was; a short one leaves black for the rest.
bool LoadPaletteFile(Fractal& f, const std::string& path);
// Writes the palette as displayed (reversed when inverted); true on success.
bool SavePaletteFile(const Fractal& f, const std::string& path);
