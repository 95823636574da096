#include "output/image_files.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "core/ui_log.h"
#include "engine/band_render.h"
#include "engine/worker_jobs.h"
#include "platform/paths.h"

namespace {
void Put16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 255);
  p[1] = static_cast<uint8_t>((v >> 8) & 255);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// Closes the file; on failure removes what was written. Returns whether everything was.
bool Finish(std::FILE* out, bool ok, const std::string& path) {
  if (std::fclose(out) != 0) ok = false;
  if (!ok) RemovePartialFile(path);
  if (ok) UiLogDone("write", path);
  return ok;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

bool RemovePartialFile(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  // A device or folder at that name was never a file of ours (writing to /dev/full fails too).
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return std::remove(path.c_str()) == 0;
}

int WriteTgaFile(const std::string& path, int width, int height, int bits, const uint8_t* data) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || bits % 8 != 0 || bits <= 0)
    return -5;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return -5;
  uint8_t header[18] = {};
  header[2] = bits >= 24 ? 2 : 3;
  Put16(header + 12, static_cast<unsigned>(width));
  Put16(header + 14, static_cast<unsigned>(height));
  header[16] = static_cast<uint8_t>(bits);
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  const size_t bpp = static_cast<size_t>(bits / 8);
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  std::vector<uint8_t> row;
  if (bpp >= 3) row.resize(rowBytes);
  for (int y = 0; y < height && ok; ++y) {
    const uint8_t* src = data + static_cast<size_t>(y) * rowBytes;
    if (bpp >= 3) {
      std::copy(src, src + rowBytes, row.begin());
      for (size_t i = 0; i < rowBytes; i += bpp) std::swap(row[i], row[i + 2]);
      src = row.data();
    }
    ok = std::fwrite(src, 1, rowBytes, out) == rowBytes;
  }
  if (std::fflush(out) != 0) ok = false;
  return Finish(out, ok, path) ? 0 : -3;
}

int WriteBitmapFile(const std::string& path, int width, int height, const uint8_t* rgbx) {
  if (width <= 0 || height <= 0) return -3;
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~static_cast<uint64_t>(3);
  const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(height);
  if (imageBytes + 54 > 0xFFFFFFFFull) return -3;  // the format's size fields are 32 bits
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return -3;
  uint8_t header[54] = {};
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<uint32_t>(imageBytes + 54));
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, static_cast<uint32_t>(width));
  Put32(header + 22, static_cast<uint32_t>(height));  // positive: the bottom row comes first
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 34, static_cast<uint32_t>(imageBytes));
  Put32(header + 38, 2835);  // 72 dots an inch
  Put32(header + 42, 2835);
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
  for (int y = height - 1; y >= 0 && ok; --y) {
    const uint8_t* p = rgbx + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      row[3 * x] = p[4 * x + 2];
      row[3 * x + 1] = p[4 * x + 1];
      row[3 * x + 2] = p[4 * x];
    }
    ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  if (std::fflush(out) != 0) ok = false;
  return Finish(out, ok, path) ? 0 : -3;
}

namespace {
// A table from colour (red, green, blue in the low three bytes) to palette index: open
// addressing, looked up only where the colour changes along a row. The first entry of a
// colour keeps it.
class ColourTable {
 public:
  // Adds the colour if new; false once a 257th colour turns up.
  bool Index(uint32_t colour, uint8_t& index) {
    if (Find(colour, index)) return true;
    if (count_ == 256) return false;
    uint32_t slot = Slot(colour);
    while (used_[slot]) slot = (slot + 1) & (kSize - 1);
    used_[slot] = 1;
    keys_[slot] = colour;
    values_[slot] = static_cast<uint8_t>(count_);
    colours_[count_++] = colour;
    index = values_[slot];
    return true;
  }
  // A later entry of a colour already there is an index of its own, never looked up.
  void Append(uint32_t colour) {
    uint8_t ignored;
    if (!Find(colour, ignored)) Index(colour, ignored);
    else colours_[count_++] = colour;
  }
  bool Find(uint32_t colour, uint8_t& index) const {
    for (uint32_t slot = Slot(colour); used_[slot]; slot = (slot + 1) & (kSize - 1))
      if (keys_[slot] == colour) {
        index = values_[slot];
        return true;
      }
    return false;
  }
  int count() const { return count_; }
  uint32_t colour(int i) const { return colours_[i]; }

 private:
  static constexpr int kBits = 12, kSize = 1 << kBits;  // at most 1/16 full
  static uint32_t Slot(uint32_t colour) { return (colour * 2654435761u) >> (32 - kBits); }
  uint8_t used_[kSize] = {};
  uint32_t keys_[kSize] = {};
  uint8_t values_[kSize] = {};
  uint32_t colours_[256] = {};
  int count_ = 0;
};

uint32_t PixelColour(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16;
}

// Palette indices of one row of red, green, blue, x pixels; false at a colour not in the table.
bool IndexRow(const ColourTable& table, const uint8_t* pixels, size_t width, uint8_t* out) {
  uint32_t last = PixelColour(pixels);
  uint8_t index = 0;
  if (!table.Find(last, index)) return false;
  for (size_t x = 0; x < width; ++x) {
    const uint32_t c = PixelColour(pixels + 4 * x);
    if (c != last) {
      if (!table.Find(c, index)) return false;
      last = c;
    }
    out[x] = index;
  }
  return true;
}

enum class PngOutcome { kWritten, kFailed, kColourNotInPalette };

PngOutcome WritePngBands(std::FILE* out, const PngLayout& layout, const ColourTable& table,
                         const uint8_t* rgbx, int threads) {
  const size_t W = static_cast<size_t>(layout.width);
  PngBandWriter writer([&](const uint8_t* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, out) == count;
  });
  if (!writer.Begin(PngHeader(layout))) return PngOutcome::kFailed;
  const BandGrid grid{0, layout.height, layout.bandRows};
  const int T = ClampThreadCount(threads);
  OrderedBands job;
  job.count = grid.Count();
  job.window = 4 * T;
  std::vector<PngBand> bands(static_cast<size_t>(job.window));
  std::vector<PngBandDeflater> deflaters(static_cast<size_t>(T));
  std::atomic<bool> missing{false};
  job.work = [&](int b, int slot, WorkerBlock& worker) {
    const size_t first = static_cast<size_t>(grid.First(b));
    bool ok = true;
    const bool deflated = deflaters[static_cast<size_t>(worker.threadIndex)].Deflate(
        layout, grid.Rows(b),
        [&](int r, uint8_t* row) {
          const uint8_t* pixels = rgbx + (first + static_cast<size_t>(r)) * W * 4;
          if (!layout.indexed) {
            ColourPngRow(pixels, layout.width, row);
          } else {
            row[0] = 0;
            ok = ok && IndexRow(table, pixels, W, row + 1);
          }
        },
        bands[static_cast<size_t>(slot)]);
    if (!ok) missing = true;
    return deflated && ok;
  };
  job.deliver = [&](int, int slot) { return writer.Band(bands[static_cast<size_t>(slot)]); };
  if (RunOrderedBands(job, T, nullptr, 0) != 1)
    return missing ? PngOutcome::kColourNotInPalette : PngOutcome::kFailed;
  return writer.End() ? PngOutcome::kWritten : PngOutcome::kFailed;
}
}  // namespace

int WritePngFile(const std::string& path, int width, int height, const uint8_t* rgbx,
                 const PngPictureOptions& options) {
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF / 4) return -3;
  const size_t W = static_cast<size_t>(width);

  // The palette the picture was drawn with, or the picture's own colours when there are at
  // most 256 of them (found in one pass that looks up only where a row's colour changes).
  ColourTable table;
  bool indexed = !options.colour;
  if (indexed && options.palette) {
    for (int i = 0; i < 256; ++i) table.Append(PixelColour(options.palette + 3 * i));
  } else if (indexed) {
    for (size_t y = 0; y < static_cast<size_t>(height) && indexed; ++y) {
      const uint8_t* pixels = rgbx + y * W * 4;
      uint8_t index;
      uint32_t last = PixelColour(pixels);
      indexed = table.Index(last, index);
      for (size_t x = 1; x < W && indexed; ++x) {
        const uint32_t c = PixelColour(pixels + 4 * x);
        if (c != last) indexed = table.Index(last = c, index);
      }
    }
  }
  PngLayout layout = MakePngLayout(width, height, indexed);
  layout.texts = options.texts;
  layout.paletteSize = table.count();
  for (int i = 0; i < table.count(); ++i) {
    const uint32_t c = table.colour(i);
    layout.palette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(c);
    layout.palette[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(c >> 8);
    layout.palette[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(c >> 16);
  }
  for (;;) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return -3;
    const PngOutcome outcome = WritePngBands(out, layout, table, rgbx, options.threads);
    bool ok = outcome == PngOutcome::kWritten;
    if (std::fflush(out) != 0) ok = false;
    if (outcome == PngOutcome::kColourNotInPalette) {
      // A colour the palette does not have (drawn over the picture): red, green and blue.
      std::fclose(out);
      layout.indexed = false;
      continue;
    }
    return Finish(out, ok, path) ? 0 : -3;
  }
}

void AverageBlocks2x2(uint8_t* bytes, int w, int h) {
  const size_t W = static_cast<size_t>(w) * 2;
  // Every output byte lies at or before the first byte of its block, and blocks are read in
  // the order they are written, so the halving can run in place.
  for (size_t j = 0; j < static_cast<size_t>(h); ++j) {
    const uint8_t* top = bytes + 2 * j * W;
    const uint8_t* bottom = top + W;
    uint8_t* out = bytes + j * static_cast<size_t>(w);
    for (size_t i = 0; i < static_cast<size_t>(w); ++i) {
      const int sum = top[2 * i] + top[2 * i + 1] + bottom[2 * i] + bottom[2 * i + 1];
      out[i] = static_cast<uint8_t>(static_cast<int>(sum * 0.25));
    }
  }
}

LogoPlacement PlaceLogo(int pictureWidth, int pictureHeight, int imageWidth, int imageHeight) {
  LogoPlacement p;
  if (imageWidth <= 0 || imageHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return p;
  p.width = pictureWidth / 16;
  p.height = static_cast<int>(p.width / (static_cast<double>(imageWidth) / imageHeight));
  p.margin = std::min(pictureWidth, pictureHeight) / 100;
  p.x = pictureWidth - p.margin - p.width;
  p.y = pictureHeight - p.margin - p.height;
  p.shown = p.width >= 1 && p.height >= 1;
  return p;
}

void BlendLogo(uint8_t* picture, int pictureWidth, int pictureHeight, const uint8_t* logo,
               int logoWidth, int logoHeight, int logoPitch, int x, int y) {
  for (int ly = 0; ly < logoHeight; ++ly) {
    const int py = y + ly;
    if (py < 0 || py >= pictureHeight) continue;
    const uint8_t* src = logo + static_cast<size_t>(ly) * static_cast<size_t>(logoPitch);
    uint8_t* dst = picture + static_cast<size_t>(py) * static_cast<size_t>(pictureWidth) * 4;
    for (int lx = 0; lx < logoWidth; ++lx) {
      const int px = x + lx;
      if (px < 0 || px >= pictureWidth) continue;
      const uint8_t* s = src + 4 * static_cast<size_t>(lx);
      uint8_t* d = dst + 4 * static_cast<size_t>(px);
      const int a = s[3];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
    }
  }
}

std::string NumberedName(const std::string& folder, NumberedMatch match,
                         const std::string& extension) {
  std::set<int> taken;
  const std::string ext = Lower(extension);
  for (const std::string& entry : ListFolder(folder, false)) {
    const std::string name = Lower(entry);
    if (name.size() < 10 || name.compare(0, 7, "mirabo_") != 0) continue;
    if (!std::isdigit(static_cast<unsigned char>(name[7])) ||
        !std::isdigit(static_cast<unsigned char>(name[8])) ||
        !std::isdigit(static_cast<unsigned char>(name[9])))
      continue;
    const std::string rest = name.substr(10);
    bool match_ = false;
    switch (match) {
      case NumberedMatch::kAnyExtension: match_ = rest.size() == 4 && rest[0] == '.'; break;
      case NumberedMatch::kAnySuffix: match_ = true; break;
      case NumberedMatch::kExtension: match_ = rest == ext; break;
    }
    if (match_) taken.insert(std::stoi(name.substr(7, 3)));
  }
  for (int i = 1; i <= 999; ++i) {
    if (taken.count(i)) continue;
    char text[16];
    std::snprintf(text, sizeof text, "Mirabo_%03i", i);
    return text;
  }
  return "";
}
