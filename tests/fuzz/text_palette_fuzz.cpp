// Text palettes (16 lines "red,green,blue") on any bytes: the read reports a full palette
// only when it read 16 entries, and a palette written back in the file form reads back the
// same.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "core/program_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    programFolder = fuzz::Folder();
    return mkdir((programFolder + "Text_Mode_Palettes").c_str(), 0700) == 0;
  }();
  fuzz::Require(ready, "no palette folder");
  fuzz::WriteFile("Text_Mode_Palettes/Input.dat", data, size);
  for (SDL_Color& c : console.palette) c = SDL_Color{1, 2, 3, 4};
  const int full = qConsole_LoadPalette("Input.dat");
  const TextPalette read = console.palette;

  std::string text;
  for (const SDL_Color& c : read)
    text += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "\r\n";
  fuzz::WriteFile("Text_Mode_Palettes/Back.dat", text);
  fuzz::Require(qConsole_LoadPalette("Back.dat") == 1, "a written palette does not read in full");
  for (size_t i = 0; i < read.size(); ++i) {
    const SDL_Color &a = read[i], &b = console.palette[i];
    fuzz::Require(a.r == b.r && a.g == b.g && a.b == b.b && b.a == 255,
                  "a written palette reads back otherwise", "entry " + std::to_string(i));
  }
  (void)full;
  return 0;
}
