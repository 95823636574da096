#include "palette/palette_load.h"

#include "engine/colouring.h"
#include "engine/fractal.h"
#include "palette/palette_file.h"
#include "platform/paths.h"

namespace {
bool TakePalette(Fractal& f, const PaletteFileRead& read) {
  if (read.opened) {
    for (size_t i = 0; i < read.colours.size(); ++i) {
      const PaletteColour& c = read.colours[i];
      f.palette[i] = PaletteEntry{c.red, c.green, c.blue, 0};
    }
    // A file always holds the colours in display order.
    f.invertPalette = 0;
  }
  PaletteChanged(f);
  return read.complete;
}

PaletteColours DisplayedColours(const Fractal& f) {
  PaletteColours colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    const PaletteEntry& e = f.palette[f.invertPalette ? 255 - i : i];
    colours[i] = PaletteColour{e.red, e.green, e.blue};
  }
  return colours;
}
}  // namespace

bool LoadPaletteFile(Fractal& f, const std::string& path) {
  return TakePalette(f, ReadPaletteFile(ResolveCaseInsensitive(path)));
}

bool LoadPaletteText(Fractal& f, const std::string& text) {
  return TakePalette(f, ReadPaletteText(text));
}

bool SavePaletteFile(const Fractal& f, const std::string& path) {
  // "temp.map" must replace an existing "Temp.map", as it would on the system these files
  // were first named on, instead of standing beside it.
  return WritePaletteFile(ResolveCaseInsensitive(path), DisplayedColours(f));
}

std::string PaletteText(const Fractal& f) { return PaletteFileText(DisplayedColours(f)); }

void InvertPalette(Fractal& f) {
  f.invertPalette = !f.invertPalette;
  PaletteChanged(f);
  f.cycleDirection = f.cycleDirection > 0 ? 0 : 1;
}

namespace {
std::string (*paletteNameSource)() = nullptr;
}  // namespace

void SetPaletteNameSource(std::string (*source)()) { paletteNameSource = source; }

std::string PaletteName() { return paletteNameSource ? paletteNameSource() : std::string(); }
