// Text gradients ("character,foreground,background" lines) on any bytes: loading never fails
// in a way the text view notices, the view drawn with the gradient stays on the console, and
// the screen it drew, saved as a CharBlock file, loads back (what the text view shows, the
// browser previews must be able to show again).
#include <cstdint>
#include <string>

#include "console/char_block.h"
#include "console/console.h"
#include "engine/fractal.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qConsole_AllocateCells(24, 10, 0, 15, 0);
  Fractal f;
  f.SetIterations(32);
  const std::string path = fuzz::WriteFile("gradient.dat", data, size);
  f.LoadTextGradient(path);
  fuzz::Require(f.gradientLength >= 1 && f.gradientLength <= 256, "gradient length",
                std::to_string(f.gradientLength));
  if (size > 0 && data[0] & 1) f.ToggleGradientInversion();
  f.RenderExploreView();

  CharBlock screen;
  fuzz::Require(screen.CaptureScreen() == 1, "the screen could not be captured");
  const std::string saved = fuzz::Folder() + "screen.blk";
  fuzz::Require(screen.Save(saved) == 1, "the screen could not be saved");
  CharBlock back;
  fuzz::Require(back.Load(saved) == 1, "a saved screen of the text view does not load back");
  return 0;
}
