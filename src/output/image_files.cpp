#include "output/image_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <vector>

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
