// Heightmap files on any bytes: the reader returns one of its codes, never reads past the
// file, and what it accepts is a full grid of its stated size that reads the same twice.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "terrain/height_field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteFile("input.tga", data, size);
  Heightmap first;
  const int code = ReadHeightmapFile(path, first);
  fuzz::Require(code == 0 || code == -1 || code == -2 || code == -3 || code == -4,
                "an unknown result", std::to_string(code));
  if (code != 0) {
    fuzz::Require(first.grey.empty() && first.width == 0, "a refused file left a heightmap");
    return 0;
  }
  fuzz::Require(first.width > 0 && first.height > 0, "an accepted heightmap of no size");
  fuzz::Require(first.grey.size() == static_cast<std::size_t>(first.width) * first.height,
                "the grid is not its stated size");
  Heightmap again;
  fuzz::Require(ReadHeightmapFile(path, again) == 0 && again.grey == first.grey,
                "a heightmap reads two ways");
  return 0;
}
