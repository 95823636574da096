#include "output/render_to_file.h"
#include "platform/output_file.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL2_rotozoom.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "core/ui_log.h"
#include "engine/fractal.h"
#include "output/render_to_buffer.h"
#include "output/external_tools.h"
#include "output/fractal_file.h"
#include "output/image_files.h"
#include "output/picture_texts.h"
#include "output/streamed_picture.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "console/console.h"

namespace {
constexpr double kConversionSeconds = 900;
// Room left beside the buffers for everything else the program holds.
constexpr long long kMemoryReserve = 64LL * 1024 * 1024;

// Allocates n bytes when the system can really give them: Linux promises far more than it
// has and ends the process later, so what is available is checked first.
std::unique_ptr<uint8_t[]> AllocateChecked(unsigned long long n, unsigned long long alsoNeeded) {
  const long long available = AvailableMemoryBytes();
  if (available >= 0 &&
      static_cast<unsigned long long>(available) < n + alsoNeeded + kMemoryReserve)
    return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]);
}

void Notice(const PictureHooks& hooks, const std::string& text) {
  if (hooks.notice) hooks.notice(text);
}
}  // namespace

// ---- logo ----------------------------------------------------------------------------------------

ScaledLogo::~ScaledLogo() {
  if (surface) SDL_FreeSurface(surface);
}

void LoadScaledLogo(const std::string& path, int W, int H, ScaledLogo& logo) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return;
  logo.place = PlaceLogo(W, H, rgba->w, rgba->h);
  if (logo.place.shown)
    logo.surface = zoomSurface(rgba, static_cast<double>(logo.place.width) / rgba->w,
                               static_cast<double>(logo.place.height) / rgba->h, SMOOTHING_ON);
  SDL_FreeSurface(rgba);
  if (logo.surface && logo.surface->format->BytesPerPixel != 4) {
    SDL_FreeSurface(logo.surface);
    logo.surface = nullptr;
  }
}

void BlendScaledLogo(const ScaledLogo& logo, uint8_t* pixels, int W, int H) {
  if (!logo.surface) return;
  SDL_LockSurface(logo.surface);
  BlendLogo(pixels, W, H, static_cast<const uint8_t*>(logo.surface->pixels),
            std::min(logo.surface->w, logo.place.width),
            std::min(logo.surface->h, logo.place.height), logo.surface->pitch, logo.place.x,
            logo.place.y);
  SDL_UnlockSurface(logo.surface);
}

LogoPixels::LogoPixels(const ScaledLogo& logo) {
  if (!logo.surface) return;
  SDL_LockSurface(logo.surface);
  width_ = std::min(logo.surface->w, logo.place.width);
  height_ = std::min(logo.surface->h, logo.place.height);
  pitch_ = logo.surface->pitch;
  const uint8_t* from = static_cast<const uint8_t*>(logo.surface->pixels);
  pixels_.assign(from, from + static_cast<size_t>(pitch_) * static_cast<size_t>(logo.surface->h));
  SDL_UnlockSurface(logo.surface);
  x_ = logo.place.x;
  y_ = logo.place.y;
}

void LogoPixels::Blend(uint8_t* pixels, int W, int rows, int firstRow) const {
  if (pixels_.empty() || y_ + height_ <= firstRow || y_ >= firstRow + rows) return;
  BlendLogo(pixels, W, rows, pixels_.data(), width_, height_, pitch_, x_, y_ - firstRow);
}

// ---- settings ---------------------------------------------------------------------------------------

const std::vector<std::string>& ImageFormatChoices() {
  static const std::vector<std::string> v = {"JPG", "TGA", "JP2", "PNG", "BMP", "GIF"};
  return v;
}
const std::vector<std::string>& SupersampleChoices() {
  static const std::vector<std::string> v = {"Off", "2x", "3x", "4x", "5x", "6x"};
  return v;
}
const std::vector<std::string>& OffOnChoices() {
  static const std::vector<std::string> v = {"Off", "On"};
  return v;
}

int SupersampleFactor(int index) {
  if (index < 0 || index >= static_cast<int>(SupersampleChoices().size())) return 0;
  return std::atoi(SupersampleChoices()[static_cast<size_t>(index)].c_str());
}

RenderFileSettings ReadRenderFileSettings(const std::string& path) {
  RenderFileSettings s;
  s.width = SettingInt(Setting::RenderBitmapWidth, path);
  s.height = SettingInt(Setting::RenderBitmapHeight, path);
  auto choice = [&](const SettingKey& key, int count) {
    const int v = SettingInt(key, path);
    return v >= 0 && v < count ? v : std::atoi(key.def);
  };
  s.correctAspect = choice(Setting::RenderCorrectAspectRatio, 2);
  s.antialias = choice(Setting::RenderAntialiasing, 2);
  s.supersampleIndex = choice(Setting::RenderMedianFilter, 6);
  s.logo = choice(Setting::RenderLogo, 2);
  s.formatIndex = choice(Setting::RenderImageFormat, 6);
  s.saveHeightmap = choice(Setting::RenderSaveHeightmap, 2);
  return s;
}

bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  bool moved = std::rename(from.c_str(), to.c_str()) == 0;
  if (!moved) {
    const std::string beside = to + ".partial";
    const ScratchPath held(beside);
    moved = CopyFile(from, beside) && std::rename(beside.c_str(), to.c_str()) == 0;
    RemovePartialFile(beside);
  }
  if (moved) UiLogDone("write", to);
  return moved;
}

std::string HeightmapPathFor(const std::string& target) {
  return target.substr(0, target.size() >= 4 ? target.size() - 4 : 0) + "_Heightmap.tga";
}

// ---- the picture job -----------------------------------------------------------------------------------

namespace {
// The RGBX pixels of a 2w x 2h picture averaged 2 x 2 in place into the first w x h pixels
// (each of red, green and blue rounded to the nearest, x 255). Every pixel is written at or
// before the first byte of its block, so nothing is overwritten before it is read.
void HalvePixels(uint8_t* pixels, int w, int h) {
  const size_t W = 2 * static_cast<size_t>(w);
  for (size_t y = 0; y < static_cast<size_t>(h); ++y)
    for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
      const uint8_t* top = pixels + 4 * (2 * y * W + 2 * x);
      const uint8_t* bottom = top + 4 * W;
      uint8_t out[4];
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((top[c] + top[4 + c] + bottom[c] + bottom[4 + c] + 2) / 4);
      out[3] = 255;
      std::memcpy(pixels + 4 * (y * static_cast<size_t>(w) + x), out, 4);
    }
}
}  // namespace

int RenderPictureFile(Fractal& f, const PictureRequest& request, const PicturePaths& paths,
                      const PictureHooks& hooks, int& renderMs, bool& prepared) {
  prepared = false;
  const int factor = request.antialias ? 2 : 1;
  const int W = factor * request.width, H = factor * request.height;
  const unsigned long long pixelsCount = static_cast<unsigned long long>(W) * H;
  if (W <= 0 || H <= 0) return -3;

  const bool picture = !paths.target.empty();
  Notice(hooks, "Allocating memory...");
  std::unique_ptr<uint8_t[]> pixels;
  if (picture) {
    pixels = AllocateChecked(4 * pixelsCount, 0);
    if (!pixels) return -2;
  }

  ScaledLogo logo;
  if (request.logo) LoadScaledLogo(paths.logo, W, H, logo);

  if (hooks.prepare) {
    const int go = hooks.prepare(W, H);
    if (go != 1) return go;
  }
  prepared = true;

  // Without the memory for it, the picture is made without a heightmap.
  std::unique_ptr<uint8_t[]> heights;
  if (request.heightmap || hooks.indices) {
    heights = AllocateChecked(pixelsCount, 0);
    if (!heights && (hooks.indices || !picture)) return -2;
  }

  const int r = RenderToBuffer(f, pixels.get(), renderMs, 0, 0, 0, 0, request.supersample,
                                 heights.get());
  if (r != 1) return -1;
  if (hooks.indices) hooks.indices(heights.get(), W, H);

  // The new heightmap waits beside the old one until the picture is in place.
  const bool heightmapWanted = request.heightmap && !paths.heightmap.empty();
  const std::string heightmapPartial = heightmapWanted ? paths.heightmap + ".partial" : "";
  // Every scratch file of the job goes with a signal that ends it (RemoveScratchFiles).
  const ScratchPath heldHeightmap(heightmapPartial);
  const ScratchPath heldBitmap(paths.workingFolder + paths.bitmap);
  const ScratchPath heldPartial(paths.workingFolder + paths.partial);
  bool heightmapMade = false;
  if (heights && heightmapWanted) {
    Notice(hooks, "Saving heightmap...");
    if (request.antialias) AverageBlocks2x2(heights.get(), request.width, request.height);
    heightmapMade =
        WriteTgaFile(heightmapPartial, request.width, request.height, 8, heights.get()) == 0;
    heights.reset();
  }

  BlendScaledLogo(logo, pixels.get(), W, H);

  heights.reset();
  if (!picture) {
    if (!heightmapWanted) return 1;
    if (!heightmapMade) return -3;
    return std::rename(heightmapPartial.c_str(), paths.heightmap.c_str()) == 0 ? 1 : -3;
  }

  Notice(hooks, "Writing bitmap file...");
  const std::string bitmap = paths.workingFolder + paths.bitmap;
  const std::string partial = paths.workingFolder + paths.partial;
  std::string shown = request.format;
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string converting =
      (request.antialias ? "Antialiasing and converting to " : "Converting to ") + shown + "...";
  // PNG and BMP are written here, not by the converter: the same pixels for a fraction of
  // the time (starting the converter alone costs more than the whole write), anti-aliased
  // by averaging every 2 x 2 pixels as a picture streamed in bands averages them. The other
  // formats stay the converter's work.
  const bool ownWriter = !request.wallpaperLine &&
                         (request.format == "png" || request.format == "bmp");
  int result;
  if (ownWriter) {
    Notice(hooks, converting);
    RemovePartialFile(partial);
    // Pixels drawn through the palette are written as its indices (a blended logo makes
    // colours of its own), compressed on the render threads.
    const std::array<uint8_t, 768> palette = PaletteBytes(f);
    if (request.antialias) HalvePixels(pixels.get(), request.width, request.height);
    const int w = request.width, h = request.height;
    PngPictureOptions png;
    png.palette = palette.data();
    png.colour = logo.surface != nullptr || request.antialias;
    png.texts = request.texts;
    png.threads = f.renderThreads;
    const int written = request.format == "png" ? WritePngFile(partial, w, h, pixels.get(), png)
                                                : WriteBitmapFile(partial, w, h, pixels.get());
    pixels.reset();
    result = written == 0 && MoveIntoPlace(partial, paths.target) ? 1 : -3;
  } else {
    result = WriteBitmapFile(bitmap, W, H, pixels.get()) == 0 ? 1 : -3;
    pixels.reset();
    if (result == 1) {
      Notice(hooks, converting);
      RemovePartialFile(partial);
      const ToolLaunch launch =
          request.wallpaperLine
              ? JpegConversion(programFolder, request.antialias, paths.bitmap, paths.partial)
              : RenderToFileConversion(programFolder, paths.workingFolder, request.format,
                                       request.antialias, paths.bitmap, paths.partial);
      if (!RunToolAndWait(launch, paths.partial, kConversionSeconds, hooks.service) ||
          !MoveIntoPlace(partial, paths.target))
        result = -3;
    }
    RemovePartialFile(bitmap);
  }
  RemovePartialFile(partial);
  if (result == 1) {
    // The picture is in place: now the heightmap beside it is replaced (or, when none was
    // asked for, the old one that belonged to the old picture goes).
    if (heightmapMade)
      std::rename(heightmapPartial.c_str(), paths.heightmap.c_str());
    else if (!paths.heightmap.empty())
      RemovePartialFile(paths.heightmap);
  }
  if (!heightmapPartial.empty()) RemovePartialFile(heightmapPartial);
  return result;
}
