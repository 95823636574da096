#include "output/picture_texts.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/fractal.h"
#include "palette/palette_load.h"
#include "output/fractal_file.h"

std::vector<PngText> PictureTexts(const Fractal& f, int fixedAspectRatio) {
  return {{kFractalTextKeyword, FractalFileText(f, fixedAspectRatio)},
          {kPaletteTextKeyword, PaletteText(f)}};
}

bool IsPngFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  unsigned char head[8] = {};
  const bool png = std::fread(head, 1, 8, in) == 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
  std::fclose(in);
  return png;
}

bool LoadFractalFromPicture(Fractal& f, const std::string& path, bool& hasPalette,
                            std::string& error) {
  hasPalette = false;
  std::vector<PngText> texts;
  if (!ReadPngTexts(path, texts)) {
    error = "cannot read the picture '" + path + "'";
    return false;
  }
  const PngText* fractal = nullptr;
  const PngText* palette = nullptr;
  for (const PngText& t : texts) {
    if (t.keyword == kFractalTextKeyword && !fractal) fractal = &t;
    if (t.keyword == kPaletteTextKeyword && !palette) palette = &t;
  }
  if (!fractal) {
    error = "the picture '" + path + "' carries no fractal (no \"" +
            std::string(kFractalTextKeyword) + "\" text)";
    return false;
  }
  // The fractal file's own load reads it, from a file of its own for the moment.
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirabo-picture-XXXXXX.ini";
  const int fd = mkstemps(name.data(), 4);
  bool loaded = false;
  if (fd >= 0) {
    const std::string& text = fractal->text;
    loaded = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    loaded = close(fd) == 0 && loaded && LoadFractalFileHeadless(f, name) == 1;
    unlink(name.c_str());
  }
  if (!loaded) {
    error = "cannot read the fractal the picture '" + path + "' carries";
    return false;
  }
  f.record.filePath = path;
  const size_t slash = path.rfind('/');
  f.record.fileTitle = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = f.record.fileTitle.rfind('.');
  if (dot != std::string::npos) f.record.fileTitle.resize(dot);
  if (palette) hasPalette = LoadPaletteText(f, palette->text);
  return true;
}
