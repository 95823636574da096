// Fractal files on any bytes: the headless load either refuses the file or makes a fractal
// that draws a small picture with every colour index in range.
#include <cstdint>
#include <string>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "fuzz_support.h"
#include "output/fractal_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    programFolder = fuzz::Folder();
    return true;
  }();
  (void)ready;
  const std::string path = fuzz::WriteFile("input.ini", data, size);
  Fractal f;
  f.renderWidth = 8;
  f.renderHeight = 6;
  fuzz::Require(f.AllocateIterationBuffer() == 1, "no picture buffer");
  f.renderThreads = 1;
  f.SetMode(kRenderMode);
  if (!LoadFractalFileHeadless(f, path)) return 0;
  // A file may ask for any number of iterations; the picture only has to be drawn, not
  // drawn in detail.
  if (f.iterations > 200) f.SetIterations(200);
  fuzz::Require(RenderPicture(f, 0) == 1, "a loaded fractal did not draw");
  for (int v : f.iterationBuffer)
    fuzz::Require(v >= 0 && v < 256, "a colour index out of range", std::to_string(v));
  (void)f.GetRotationDegrees();
  return 0;
}
