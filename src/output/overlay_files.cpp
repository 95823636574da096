// Loading of overlay images and random bit files (the injection step is engine/overlay_step.h).
#include "output/overlay_files.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/overlay_step.h"
#include "output/fractal_file.h"

namespace {
// ---- Image size from the file's header, before anything is decoded ----------------------
unsigned Be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
unsigned Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
int32_t Le32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                              (uint32_t(p[3]) << 24));
}

// The picture size a PNG, GIF, BMP or JPEG header announces; false for other formats (left
// to SDL_image's own limits) and for headers too short to tell.
bool AnnouncedSize(std::FILE* in, long long& w, long long& h) {
  unsigned char b[32] = {};
  const size_t n = std::fread(b, 1, sizeof b, in);
  if (n >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) {
    w = Be32(b + 16);
    h = Be32(b + 20);
    return true;
  }
  if (n >= 10 && std::memcmp(b, "GIF8", 4) == 0) {
    w = Le16(b + 6);
    h = Le16(b + 8);
    return true;
  }
  if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    w = std::llabs(Le32(b + 18));
    h = std::llabs(Le32(b + 22));
    return true;
  }
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    // Walk the segments to the first start-of-frame marker.
    long pos = 2;
    for (int guard = 0; guard < 10000; ++guard) {
      unsigned char m[9];
      if (std::fseek(in, pos, SEEK_SET) != 0 || std::fread(m, 1, 4, in) != 4 || m[0] != 0xFF)
        return false;
      const unsigned marker = m[1];
      const long length = static_cast<long>(Be16(m + 2));
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        if (std::fread(m + 4, 1, 5, in) != 5) return false;
        h = Be16(m + 5);
        w = Be16(m + 7);
        return true;
      }
      if (length < 2) return false;
      pos += 2 + length;
    }
  }
  return false;
}

bool RegularFile(const std::string& path, long long* size = nullptr) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}

void DropImage(Fractal& f) {
  f.overlayPixels = nullptr;
  f.overlayStorage.clear();
  f.overlayStorage.shrink_to_fit();
  f.overlayWidth = f.overlayHeight = 0;
  f.overlayWidthMagic = f.overlayHeightMagic = 0;
}

bool ReadImage(Fractal& f, const std::string& path) {
  // A folder (the "<none>" entry names the folder itself), a pipe or a device is no image.
  if (!RegularFile(path)) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  long long w = 0, h = 0;
  const bool known = AnnouncedSize(in, w, h);
  std::fclose(in);
  if (known && (w <= 0 || h <= 0 || w * h > kMaxOverlayPixels)) return false;

  SDL_Surface* image = IMG_Load(path.c_str());
  if (!image) return false;
  // Eight bits a channel whatever the screen: the brightness table must not depend on it.
  SDL_Surface* rgba = nullptr;
  if (static_cast<long long>(image->w) * image->h <= kMaxOverlayPixels)
    rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(image);
  if (!rgba) return false;
  bool ok = rgba->w > 0 && rgba->h > 0;
  if (ok) {
    try {
      f.overlayStorage.assign(static_cast<size_t>(rgba->w) * rgba->h, 0);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok) {
    for (int r = 0; r < rgba->h; ++r) {
      const unsigned char* p = static_cast<const unsigned char*>(rgba->pixels) + r * rgba->pitch;
      uint16_t* out = f.overlayStorage.data() + static_cast<size_t>(r) * rgba->w;
      for (int c = 0; c < rgba->w; ++c, p += 4) out[c] = static_cast<uint16_t>(p[0] + p[1] + p[2]);
    }
    f.overlayWidth = rgba->w;
    f.overlayHeight = rgba->h;
    f.overlayWidthMagic = OverlayRemainderMagic(static_cast<uint32_t>(rgba->w));
    f.overlayHeightMagic = OverlayRemainderMagic(static_cast<uint32_t>(rgba->h));
    f.overlayPixels = f.overlayStorage.data();
  }
  SDL_FreeSurface(rgba);
  return ok;
}

bool ReadRandomBits(Fractal& f, const std::string& path) {
  // Non-blocking open: a pipe put in place of the file must not hang the program.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            st.st_size <= kMaxRandomBitBytes;
  if (ok) {
    try {
      f.randomBitStorage.assign(static_cast<size_t>(st.st_size), 0);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t done = 0;
  while (ok && done < f.randomBitStorage.size()) {
    const ssize_t n = read(fd, f.randomBitStorage.data() + done, f.randomBitStorage.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok) return false;
  f.randomBits = f.randomBitStorage.data();
  f.randomBitCount = static_cast<int>(f.randomBitStorage.size());
  return true;
}
}  // namespace

bool LoadOverlayImage(Fractal& f, const std::string& path) {
  DropImage(f);
  const bool ok = ReadImage(f, path);
  if (!ok) DropImage(f);
  if (ok) f.SetStatusMessage("Overlay Image selected", 0);
  f.Invalidate();
  return ok;
}

bool LoadRandomBits(Fractal& f, const std::string& path) {
  f.randomBits = nullptr;
  f.randomBitStorage.clear();
  f.randomBitStorage.shrink_to_fit();
  f.randomBitCount = 0;
  const bool ok = ReadRandomBits(f, path);
  if (!ok) {
    f.randomBitStorage.clear();
    f.randomBitStorage.shrink_to_fit();
  }
  f.SetStatusMessage(ok ? "True Random Bit File selected" : "Error while loading True Random Bit File",
                     0);
  f.Invalidate();
  return ok;
}

void InstallOverlayLoaders() {
  reloadOverlayImage = LoadOverlayImage;
  loadRandomBitFile = LoadRandomBits;
}
