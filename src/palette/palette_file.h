// Palette files (.MAP): 256 lines of "red green blue", in display order.
//
// Read leniently (files come from many hands and editors): white space at both ends of a line
// is ignored, spaces separate the three numbers (a tab does not), runs of spaces count as one,
// text after the third number is a comment, and the read ends quietly at the first line that
// does not hold three numbers. Written strictly:
// "%03i %03i %03i" with CR LF, the form every program that reads these files accepts.
#pragma once

#include <string>

class Fractal;

// Reads the file into the engine's palette; true only when all 256 entries were read.
// A missing file (or a folder of that name) leaves the palette as it was; a short one leaves
// black for the rest. Clears invertPalette on a read. Ends with PaletteChanged either way.
bool LoadPaletteFile(Fractal& f, const std::string& path);
// Writes the palette as displayed (reversed when inverted); true on success. The old file
// is replaced only once the new one is complete.
bool SavePaletteFile(const Fractal& f, const std::string& path);
