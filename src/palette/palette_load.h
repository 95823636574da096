// The engine's side of palette files: what reading one does to the picture, and which colours
// a save writes. The file format itself is palette/palette_file.h.
#pragma once

#include <string>

class Fractal;

// Reads the file (its name found in any letter case) into the engine's palette; true only
// when all 256 entries were read. A missing file (or a folder of that name) leaves the
// palette as it was; a short one leaves black for the rest. Clears invertPalette on a read.
// Ends with PaletteChanged either way.
bool LoadPaletteFile(Fractal& f, const std::string& path);
// The same read of a palette file's text.
bool LoadPaletteText(Fractal& f, const std::string& text);
// The text of a palette file of the palette as displayed (reversed when inverted).
std::string PaletteText(const Fractal& f);
// Writes the palette as displayed (reversed when inverted); true on success. A file of that
// name in another letter case is replaced, not joined by a second one.
bool SavePaletteFile(const Fractal& f, const std::string& path);

// Shows the palette reversed (the table itself stays) and turns the cycling direction with
// it, so that cycling keeps its visible sense.
void InvertPalette(Fractal& f);

// The name of the palette in use, written under the Render Mode palette bar. Whoever keeps
// the palettes installs its source (the palette catalogue does, when it is part of the
// program); without a source the name is empty.
void SetPaletteNameSource(std::string (*source)());
std::string PaletteName();
