#include "palette/palette_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/colouring.h"
#include "engine/fractal.h"
#include "platform/paths.h"

namespace {
// Blanks of any kind count as the separating space; runs collapse to one.
std::string NormaliseBlanks(const std::string& line) {
  std::string out;
  for (char ch : line) {
    const bool blank = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(ch);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

uint8_t LowByte(const std::string& text) { return static_cast<uint8_t>(std::atoi(text.c_str()) & 255); }
}  // namespace

bool LoadPaletteFile(Fractal& f, const std::string& path) {
  const std::string resolved = ResolveCaseInsensitive(path);
  std::ifstream in(resolved, std::ios::binary);
  if (!in) {
    PaletteChanged(f);
    return false;
  }
  for (auto& e : f.palette) e = PaletteEntry{};
  int n = 0;
  std::string line;
  for (; n < 256; ++n) {
    if (!std::getline(in, line)) line.clear();
    line = NormaliseBlanks(line);
    if (line.empty()) break;
    const size_t s1 = line.find(' ');
    if (s1 == std::string::npos) break;
    const std::string rest = line.substr(s1 + 1);
    const size_t s2 = rest.find(' ');
    if (rest.empty() || s2 == std::string::npos) break;
    const std::string last = rest.substr(s2 + 1);
    if (last.empty()) break;
    f.palette[static_cast<size_t>(n)] =
        PaletteEntry{LowByte(line.substr(0, s1)), LowByte(rest.substr(0, s2)), LowByte(last), 0};
  }
  const bool failed = in.bad();
  f.invertPalette = 0;
  PaletteChanged(f);
  return n == 256 && !failed;
}

bool SavePaletteFile(const Fractal& f, const std::string& path) {
  const std::string temp = path + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) return false;
  bool ok = true;
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry& e = f.palette[static_cast<size_t>(f.invertPalette ? 255 - i : i)];
    if (std::fprintf(out, "%03i %03i %03i\n", e.red, e.green, e.blue) < 0) ok = false;
  }
  if (std::fclose(out) != 0) ok = false;
  // Replace the old file only once the new one is complete.
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
