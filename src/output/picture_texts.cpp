/*
 * Stores a fractal and its palette as a picture's PNG texts and reads them back into a Fractal. It
 * can also tell what kind of file a path holds from its first bytes. LoadFractalFromPicture reads
 * the texts with ReadPngTexts, takes the first fractal text and the first palette text, and passes
 * the fractal text through FractalTextRefusal before LoadFractalText.
 */
#include "output/picture_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/fractal.h"
#include "palette/palette_load.h"
#include "output/fractal_file.h"

std::vector<PngText> PictureTexts(const Fractal& f, int fixedAspectRatio) {
  // The fractal text first, then the palette.
  return {{kFractalTextKeyword, FractalFileText(f, fixedAspectRatio)},
          {kPaletteTextKeyword, PaletteText(f)}};
}

bool IsPngFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  unsigned char head[8] = {};
  // A file shorter than 8 bytes is never a PNG.
  const bool png = std::fread(head, 1, 8, in) == 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
  std::fclose(in);
  return png;
}

std::string KindOfFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return "";
  unsigned char head[16] = {};
  // Up to 16 bytes are read; `starts` checks against n, so a magic longer than what was read never
  // matches.
  const size_t n = std::fread(head, 1, sizeof head, in);
  std::fclose(in);
  auto starts = [&](const char* magic, size_t size) {
    return n >= size && std::memcmp(head, magic, size) == 0;
  };
  if (n == 0) return "an empty file";
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "a PNG picture";
  if (starts("\x89MIRABO-PART", 12)) return "a part file of a picture (join it with --join)";
  if (starts("\xff\xd8\xff", 3)) return "a JPEG picture";
  if (starts("GIF8", 4)) return "a GIF picture";
  if (starts("BM", 2)) return "a BMP picture";
  if (starts("\0\0\0\x0cjP  ", 8)) return "a JPEG 2000 picture";
  if (starts("P5", 2) || starts("P6", 2)) return "a PGM or PPM picture";
  if (starts("RIFF", 4)) return "a RIFF file (a WebP picture or a sound)";
  if (starts("\x1f\x8b", 2)) return "a gzip file";
  if (starts("PK\x03\x04", 4)) return "a zip file";
  // With no known magic, any zero byte among the first bytes counts as binary; otherwise "" means
  // a text.
  for (size_t i = 0; i < n; ++i)
    if (head[i] == 0) return "a binary file";
  return "";
}

bool LoadFractalFromPicture(Fractal& f, const std::string& path, bool& hasPalette,
                            std::string& error) {
  hasPalette = false;
  std::vector<PngText> texts;
  std::string why;
  if (!ReadPngTexts(path, texts, &why)) {
    error = "the picture '" + path + "' " + why;
    return false;
  }
  const PngText* fractal = nullptr;
  const PngText* palette = nullptr;
  for (const PngText& t : texts) {
    // When a keyword repeats, only its first text is used.
    if (t.keyword == kFractalTextKeyword && !fractal) fractal = &t;
    if (t.keyword == kPaletteTextKeyword && !palette) palette = &t;
  }
  if (!fractal) {
    error = "the picture '" + path + "' is a PNG picture that carries no fractal (no \"" +
            std::string(kFractalTextKeyword) + "\" text)";
    return false;
  }
  // The refusal is checked before LoadFractalText is called.
  const std::string refusal = FractalTextRefusal(fractal->text);
  if (!refusal.empty()) {
    error = "the fractal the picture '" + path + "' carries " + refusal;
    return false;
  }
  if (!LoadFractalText(f, fractal->text, path)) {
    error = "cannot read the fractal the picture '" + path + "' carries";
    return false;
  }
  f.record.filePath = path;
  const size_t slash = path.rfind('/');
  // The title is the path after its last '/', without its last extension: "out/a.b.png" gives
  // "a.b".
  f.record.fileTitle = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = f.record.fileTitle.rfind('.');
  if (dot != std::string::npos) f.record.fileTitle.resize(dot);
  // A palette that fails to load does not fail the picture; hasPalette just stays false.
  if (palette) hasPalette = LoadPaletteText(f, palette->text);
  return true;
}
