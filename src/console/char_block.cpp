/*
 * Holds a rectangle of console cells apart from the screen: it is filled from the global console,
 * pasted back onto it, and saved to or loaded from a file. The file starts with a header of width
 * and height in six decimal digits each and the cell size in four, followed by rows of cells. Each
 * cell is written as four little-endian 32-bit fields: character, foreground, background and
 * blink. Capture sizes an empty block itself, while Paste and Save do nothing when the block is
 * empty. Load fills a separate block and swaps it in only when the whole file reads back and
 * passes the range check.
 */
#include "console/char_block.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The cap is 2^28 = 268,435,456 cells for any block. It is checked before allocating, so sizes
// from a header or a rectangle cannot ask for an unbounded vector.
constexpr long long kMaxCells = 1LL << 28;

bool InConsole(int x, int y) { return x >= 0 && x < console.columns && y >= 0 && y < console.rows; }

ConsoleCell& ConsoleAt(int x, int y) {
  // Cells are stored row by row, and the index is computed in size_t so the product cannot
  // overflow int; callers keep x and y inside the console.
  return console.cells[static_cast<size_t>(x) + static_cast<size_t>(y) * console.columns];
}

void PutLE32(unsigned char* out, int32_t value) {
  // Going through unsigned makes the shifts defined for negative values and makes the byte order
  // independent of the host.
  const uint32_t v = static_cast<uint32_t>(value);
  out[0] = static_cast<unsigned char>(v);
  out[1] = static_cast<unsigned char>(v >> 8);
  out[2] = static_cast<unsigned char>(v >> 16);
  out[3] = static_cast<unsigned char>(v >> 24);
}

int32_t GetLE32(const unsigned char* in) {
  const uint32_t v = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                     static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
  return static_cast<int32_t>(v);
}

// atoi over a fixed-width header field, which is not terminated in the file.
int HeaderNumber(const char* field, size_t length) {
  // Eight zeroed bytes hold a field of up to six digits plus its terminator. A field that is not a
  // number gives atoi's 0, which the caller's checks refuse.
  char text[8] = {};
  std::memcpy(text, field, length);
  return std::atoi(text);
}

bool PlausibleCell(const ConsoleCell& cell) {
  return cell.character >= 0 && cell.character <= 255 && cell.foreground >= 0 &&
         cell.foreground <= 15 && cell.background >= 0 && cell.background <= 15 &&
         (cell.blink == 0 || cell.blink == 1);
}

struct FileCloser {
  std::FILE* file;
  // The file is closed on every early return; Save clears the pointer after its own fclose so the
  // file is not closed twice.
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

int CharBlock::Allocate(int w, int h) {
  if (w < 1 || h < 1) return 0;
  const long long count = static_cast<long long>(w) * h;
  if (count >= kMaxCells) return 0;
  try {
    cells.assign(static_cast<size_t>(count), ConsoleCell{0, 15, 0, 0});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // On any refusal the size is left as it was, since width and height are set only after the cells
  // are in place.
  width = w;
  height = h;
  return 1;
}

int CharBlock::Capture(int x0, int y0, int x1, int y1, int dx, int dy, int t0, int t1) {
  if (cells.empty()) {
    // An empty block takes the rectangle's size, computed in long long so extreme corners cannot
    // overflow; x0 2 and x1 5 give a width of 4. A block that is already allocated keeps its size
    // and takes only what fits.
    const long long w = static_cast<long long>(x1) - x0 + 1;
    const long long h = static_cast<long long>(y1) - y0 + 1;
    if (w < 1 || h < 1 || w * h >= kMaxCells) return 0;
    if (!Allocate(static_cast<int>(w), static_cast<int>(h))) return 0;
  }
  for (int y = y0; y <= y1; ++y) {
    const long long by = static_cast<long long>(dy) + (y - y0);
    if (by < 0 || by >= height) continue;
    for (int x = x0; x <= x1; ++x) {
      const long long bx = static_cast<long long>(dx) + (x - x0);
      // Cells outside the block or outside the console are skipped, so a rectangle hanging off
      // either edge copies only the overlap.
      if (bx < 0 || bx >= width || !InConsole(x, y)) continue;
      cells[static_cast<size_t>(bx + by * width)] = ConsoleAt(x, y);
    }
  }
  tag0 = t0;
  tag1 = t1;
  return 1;
}

void CharBlock::Paste(int x, int y, int sx, int sy) const {
  if (cells.empty() || sx < 0 || sy < 0) return;
  // The part copied is the block from (sx, sy) on, clipped at the console's right and bottom
  // edges. Example: width 10, sx 3, 80 columns and x 76 give min(7, 4) = 4 columns.
  long long w = width - static_cast<long long>(sx);
  long long h = height - static_cast<long long>(sy);
  if (w > console.columns - static_cast<long long>(x)) w = console.columns - static_cast<long long>(x);
  if (h > console.rows - static_cast<long long>(y)) h = console.rows - static_cast<long long>(y);
  for (long long r = 0; r < h; ++r) {
    const long long cy = y + r;
    // Rows and columns above or left of the console are skipped one by one rather than clipped.
    if (cy < 0) continue;
    for (long long c = 0; c < w; ++c) {
      const long long cx = x + c;
      if (cx < 0) continue;
      ConsoleAt(static_cast<int>(cx), static_cast<int>(cy)) =
          cells[static_cast<size_t>((sx + c) + (sy + r) * width)];
    }
  }
}

int CharBlock::Save(const std::string& path) const {
  if (cells.empty()) return 0;
  FileCloser out{std::fopen(path.c_str(), "wb")};
  if (!out.file) return 0;
  char header[kHeaderSize + 1];
  std::snprintf(header, sizeof header, "%06i%06i%04i", width, height, kCellFileSize);
  // A width or height beyond six digits would not fit the header the readers expect.
  if (std::strlen(header) != kHeaderSize) return 0;
  if (std::fwrite(header, 1, kHeaderSize, out.file) != kHeaderSize) return 0;

  // Row by row keeps the buffer small for big blocks.
  std::vector<unsigned char> row(static_cast<size_t>(width) * kCellFileSize);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const ConsoleCell& cell = cells[static_cast<size_t>(x) + static_cast<size_t>(y) * width];
      unsigned char* p = &row[static_cast<size_t>(x) * kCellFileSize];
      // Stored as the renderer shows it (the text view may write any gradient value), so
      // that every saved cell passes the reader's check and the file loads back.
      PutLE32(p, cell.character & 255);
      PutLE32(p + 4, cell.foreground & 15);
      PutLE32(p + 8, cell.background & 15);
      PutLE32(p + 12, cell.blink != 0 ? 1 : 0);
    }
    if (std::fwrite(row.data(), 1, row.size(), out.file) != row.size()) return 0;
  }
  // The file is closed here to learn whether the buffered writes reached it; the pointer is then
  // cleared so FileCloser does not close it again.
  const int closed = std::fclose(out.file);
  out.file = nullptr;
  return closed == 0 ? 1 : 0;
}

int CharBlock::Load(const std::string& path) {
  FileCloser in{std::fopen(path.c_str(), "rb")};
  if (!in.file) return 0;
  char header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, in.file) != kHeaderSize) return 0;
  const int w = HeaderNumber(header, 6);
  const int h = HeaderNumber(header + 6, 6);
  const int cellSize = HeaderNumber(header + 12, 4);
  if (cellSize != kCellFileSize || w < 1 || h < 1) return 0;
  const long long count = static_cast<long long>(w) * h;
  if (count >= kMaxCells) return 0;

  // The header is only a claim: make sure the file holds that many cells before
  // allocating for them.
  const long long needed = count * kCellFileSize;
  if (std::fseek(in.file, 0, SEEK_END) != 0) return 0;
  const long long size = std::ftell(in.file);
  // The file may be longer than the header claims but never shorter; ftell's -1 on failure is
  // refused here too.
  if (size < 0 || size - kHeaderSize < needed) return 0;
  if (std::fseek(in.file, kHeaderSize, SEEK_SET) != 0) return 0;

  CharBlock loaded;
  // Cells are read into a separate block, so this one changes only when every cell has loaded.
  if (!loaded.Allocate(w, h)) return 0;
  std::vector<unsigned char> row(static_cast<size_t>(w) * kCellFileSize);
  for (int y = 0; y < h; ++y) {
    if (std::fread(row.data(), 1, row.size(), in.file) != row.size()) return 0;
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &row[static_cast<size_t>(x) * kCellFileSize];
      ConsoleCell& cell = loaded.cells[static_cast<size_t>(x) + static_cast<size_t>(y) * w];
      cell.character = GetLE32(p);
      cell.foreground = GetLE32(p + 4);
      cell.background = GetLE32(p + 8);
      cell.blink = GetLE32(p + 12);
      // The renderer indexes its glyph atlas and its 16 colours with these values, so a
      // damaged file must not reach the screen.
      if (!PlausibleCell(cell)) return 0;
    }
  }
  // The tags are left as they were; only the cells and the size come from the file.
  cells.swap(loaded.cells);
  width = w;
  height = h;
  return 1;
}
