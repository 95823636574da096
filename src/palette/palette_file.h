// Palette files (.MAP): 256 lines of "red green blue", in display order. A format unit of its
// own (standard library only): it reads and writes colours; the engine decides what a read
// means for the picture (palette/palette_load.h).
//
// Read leniently (files come from many hands and editors): white space at both ends of a line
// is ignored, spaces separate the three numbers (a tab does not), runs of spaces count as one,
// text after the third number is a comment, and the read ends quietly at the first line that
// does not hold three numbers. Each number reads as atoi would and keeps its low 8 bits.
// Written strictly: "%03i %03i %03i" with CR LF, the form every program that reads these files
// accepts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct PaletteColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
using PaletteColours = std::array<PaletteColour, 256>;

struct PaletteFileRead {
  bool opened = false;      // a regular file was at the path (a folder is no palette file)
  int entries = 0;          // lines read as colours, 0 to 256
  bool complete = false;    // all 256 entries read, without a read error
  PaletteColours colours{};  // the entries read, black for the rest
};

// Reads the file at exactly this path.
PaletteFileRead ReadPaletteFile(const std::string& path);
// The same read of a file's text (a palette carried inside another file).
PaletteFileRead ReadPaletteText(const std::string& text);
// The text a palette file of these colours holds.
std::string PaletteFileText(const PaletteColours& colours);
// Writes the colours in the order given to exactly this path; true on success. The old file
// is replaced only once the new one is complete.
bool WritePaletteFile(const std::string& path, const PaletteColours& colours);
