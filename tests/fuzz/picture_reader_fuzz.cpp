// Pictures on any bytes: the reader of a PNG's texts and the load of the fractal it carries
// either refuse the file with a reason or keep texts no larger than a picture of ours holds,
// and the fractal loaded draws a small picture with every colour index in range.
#include <cstdint>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "fuzz_support.h"
#include "output/picture_texts.h"
#include "output/png_bands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    programFolder = fuzz::Folder();
    return true;
  }();
  (void)ready;
  const std::string path = fuzz::WriteFile("input.png", data, size);
  std::vector<PngText> texts;
  std::string error;
  if (!ReadPngTexts(path, texts, &error)) {
    fuzz::Require(!error.empty(), "a refusal without a reason");
  } else {
    std::size_t total = 0;
    for (const PngText& t : texts) {
      fuzz::Require(t.text.size() <= kMaxPngTextBytes, "a text beyond the bound");
      total += t.text.size();
    }
    fuzz::Require(total <= kMaxPngTextsBytes, "texts beyond the bound");
  }
  Fractal f;
  f.renderWidth = 8;
  f.renderHeight = 6;
  fuzz::Require(f.AllocateIterationBuffer() == 1, "no picture buffer");
  f.renderThreads = 1;
  f.SetMode(kRenderMode);
  bool hasPalette = false;
  error.clear();
  if (!LoadFractalFromPicture(f, path, hasPalette, error)) {
    fuzz::Require(!error.empty() && error.find('\n') == std::string::npos,
                  "a refusal that is not one line", error);
    return 0;
  }
  if (f.iterations > 200) f.SetIterations(200);
  fuzz::Require(RenderPicture(f, 0) == 1, "a loaded picture did not draw");
  for (int v : f.iterationBuffer)
    fuzz::Require(v >= 0 && v < 256, "a colour index out of range", std::to_string(v));
  return 0;
}
