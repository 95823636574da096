// CharBlock files on any bytes: a load either refuses the file or gives cells the screen can
// show; what loaded saves and loads back as the same cells, and pasting it onto the console
// and capturing the same rectangle gives the block back, wherever it lands.
#include <cstdint>
#include <string>

#include "console/char_block.h"
#include "console/console.h"
#include "fuzz_support.h"

namespace {
bool SameCell(const ConsoleCell& a, const ConsoleCell& b) {
  return a.character == b.character && a.foreground == b.foreground &&
         a.background == b.background && a.blink == b.blink;
}

std::string Where(int x, int y) { return "cell " + std::to_string(x) + "," + std::to_string(y); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool console_ready = qConsole_AllocateCells(80, 25, 0, 15, 0) != 0;
  fuzz::Require(console_ready, "no console cells");
  const std::string path = fuzz::WriteFile("input.blk", data, size);
  CharBlock block;
  if (!block.Load(path)) {
    fuzz::Require(block.Empty(), "a refused file changed the block");
    return 0;
  }
  fuzz::Require(block.width >= 1 && block.height >= 1 &&
                    block.cells.size() == static_cast<size_t>(block.width) * block.height,
                "a loaded block has no consistent size");

  const std::string saved = fuzz::Folder() + "saved.blk";
  fuzz::Require(block.Save(saved) == 1, "a loaded block could not be saved");
  CharBlock back;
  fuzz::Require(back.Load(saved) == 1, "a saved block does not load back");
  fuzz::Require(back.width == block.width && back.height == block.height, "size changed");
  for (size_t i = 0; i < block.cells.size(); ++i)
    fuzz::Require(SameCell(block.cells[i], back.cells[i]), "a cell changed by save and load",
                  Where(static_cast<int>(i) % block.width, static_cast<int>(i) / block.width));

  // Paste anywhere near the screen, partly outside it too, and capture the same rectangle.
  const int x = static_cast<int>(data[size - 1] % 100) - 10;
  const int y = static_cast<int>(data[size - 2] % 40) - 8;
  qConsole_AllocateCells(80, 25, 0, 15, 0);
  block.Paste(x, y);
  CharBlock seen;
  seen.Allocate(block.width, block.height);
  seen.Capture(x, y, x + block.width - 1, y + block.height - 1, 0, 0);
  for (int r = 0; r < block.height; ++r) {
    for (int c = 0; c < block.width; ++c) {
      const int sx = x + c, sy = y + r;
      if (sx < 0 || sy < 0 || sx >= 80 || sy >= 25) continue;
      const size_t i = static_cast<size_t>(r) * block.width + c;
      fuzz::Require(SameCell(block.cells[i], seen.cells[i]), "paste and capture disagree",
                    Where(c, r) + " pasted at " + std::to_string(x) + "," + std::to_string(y));
    }
  }
  return 0;
}
