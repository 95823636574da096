// Palette files on any bytes: the read never fails or reads past its data, and whatever it
// read, saved and read again, is the same palette, read in full.
#include <cstdint>
#include <string>

#include "engine/fractal.h"
#include "fuzz_support.h"
#include "palette/palette_load.h"

namespace {
std::string Entry(const Palette& p, int i) {
  const PaletteEntry& e = p[static_cast<size_t>(i)];
  return std::to_string(i) + ": " + std::to_string(e.red) + " " + std::to_string(e.green) +
         " " + std::to_string(e.blue);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fractal* f = new Fractal();  // one engine object for every input: it is big
  const std::string path = fuzz::WriteFile("input.map", data, size);
  const bool full = LoadPaletteFile(*f, path);
  const Palette first = f->palette;

  const std::string saved = fuzz::Folder() + "saved.map";
  fuzz::Require(SavePaletteFile(*f, saved), "a palette could not be saved");
  fuzz::Require(LoadPaletteFile(*f, saved), "a saved palette does not read in full");
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry &a = first[static_cast<size_t>(i)], &b = f->palette[static_cast<size_t>(i)];
    fuzz::Require(a.red == b.red && a.green == b.green && a.blue == b.blue,
                  "a saved palette reads back otherwise",
                  "read " + Entry(first, i) + ", read back " + Entry(f->palette, i));
  }
  // Saved again, the bytes are the same: the written form is a fixed point.
  const std::string again = fuzz::Folder() + "again.map";
  fuzz::Require(SavePaletteFile(*f, again), "a palette could not be saved twice");
  fuzz::Require(fuzz::ReadFile(again) == fuzz::ReadFile(saved), "a palette saves two ways");
  (void)full;
  return 0;
}
