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
#include "output/external_tools.h"
#include "output/fractal_file.h"
#include "output/image_files.h"
#include "output/picture_texts.h"
#include "output/streamed_picture.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "core/console.h"
#include "tui/widgets.h"

namespace {
constexpr double kConversionSeconds = 900;
// Room left beside the buffers for everything else the program holds.
constexpr long long kMemoryReserve = 64LL * 1024 * 1024;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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

  const int r = f.RenderToBuffer(pixels.get(), renderMs, 0, 0, 0, 0, request.supersample,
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

// ---- the dialog ------------------------------------------------------------------------------------------

std::string SuggestOutputName() {
  return NumberedName(programFolder + "Render_To_File/", NumberedMatch::kAnyExtension);
}

void RedrawFromSnapshot() {
  if (theFractal && console.columns > 0) theFractal->exploreSnapshot.Paste(0, 0);
}

void ShowNotice(const std::string& text) {
  RedrawFromSnapshot();
  TuiInfoBox(text, 15, 1, 1);
}

// True when a file can be created in the folder (which is made when missing).
bool FolderWritable(const std::string& folder) {
  if (!MakeFolder(folder)) return false;
  const std::string probe = folder + ".mirabo-write-test";
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

int RenderPictureInSnapshot(Fractal& f, const PictureRequest& request, const PicturePaths& paths,
                            bool correctAspect, int& renderMs) {
  const int oldWidth = f.renderWidth, oldHeight = f.renderHeight, oldMode = f.mode;
  PictureHooks hooks;
  hooks.notice = ShowNotice;
  hooks.service = ServiceWindow;
  hooks.prepare = [&](int W, int H) {
    if (!StashFractal(f)) return -6;
    f.renderWidth = W;
    f.renderHeight = H;
    f.SetMode(kRenderMode);
    if (correctAspect) f.CorrectAspectRatio(W, H);
    return 1;
  };
  bool prepared = false;
  const int result = RenderPictureFile(f, request, paths, hooks, renderMs, prepared);
  if (prepared) {
    f.renderWidth = oldWidth;
    f.renderHeight = oldHeight;
    RestoreFractal(f);
    f.SetStatusMessage("");
    f.SetMode(oldMode);
  }
  return result;
}

int RenderToFile(std::string& name, std::string& format, int& renderMs, int& shutdown) {
  Fractal& f = *theFractal;
  const RenderFileSettings s = ReadRenderFileSettings(settingsPath);
  std::vector<FormField> fields(10);
  SetFormField(fields[0], kFieldInteger, 6, "Bitmap Width (pixel)", IniIntText(s.width), 0, 1);
  SetFormField(fields[1], kFieldInteger, 6, "Bitmap Height (pixel)", IniIntText(s.height), 0, 1);
  auto choice = [&](FormField& field, const char* label, const std::vector<std::string>& list,
                    int index) {
    SetFormField(field, kFieldChoice, 0, label, list[static_cast<size_t>(index)], 0, 0, &list);
  };
  choice(fields[2], "Correct Aspect Ratio", OffOnChoices(), s.correctAspect);
  choice(fields[3], "Enable Anti Aliasing", OffOnChoices(), s.antialias);
  choice(fields[4], "Supersampling", SupersampleChoices(), s.supersampleIndex);
  choice(fields[5], "Enable Logo", OffOnChoices(), s.logo);
  choice(fields[6], "Shutdown when done", OffOnChoices(), 0);
  SetFormField(fields[7], kFieldText, 32, "File Name", name, 1, 0);
  choice(fields[8], "Image Format", ImageFormatChoices(), s.formatIndex);
  choice(fields[9], "Save Heightmap", OffOnChoices(), s.saveHeightmap);

  const std::string outputFolder = programFolder + "Render_To_File/";
  std::string target, replaced;
  for (;;) {
    if (TuiForm(fields, 10, 1, "Render Fractal to file", 0, 1, 15, 1, 15, 1, 15, 0, "OK",
                "CANCEL") != 0 ||
        console.consoleQuit)
      return -1;
    const int width = fields[0].intValue, height = fields[1].intValue;
    if (width < 10 || width > 16383 || height < 10 || height > 16383) {
      TuiMessageBox(
          "Minimum Image Size is 10 x 10\nMaximum Image Size is 16383 x 16383\n\nIf you're "
          "interested in making bigger images, let me know.",
          "", 1, 15, 6, 0, 0);
      continue;
    }
    name = fields[7].value;
    if (!IsSafeFileName(name)) {
      TuiMessageBox("A file name must not contain \"/\" or \"\\\",\nnor be \".\" or \"..\".", "",
                    1, 15, 6, 0, 0);
      continue;
    }
    format = Lower(ImageFormatChoices()[static_cast<size_t>(fields[8].intValue)]);
    target = outputFolder + name + "." + format;
    // Names are the same without regard to letter case: "Sky" replaces "SKY.jpg".
    replaced = ResolveCaseInsensitive(target);
    if (FileExists(replaced) &&
        TuiQuestion("The file name\n\n" + name + "\n\nalready exists.\n\nDo you want to "
                    "overwrite the file?",
                    0, 0, "", 15, 6, -1, -1, -1, -1) != 0) {
      if (console.consoleQuit) return -1;
      continue;
    }
    break;
  }

  SetSettingInt(Setting::RenderBitmapWidth, fields[0].intValue, settingsPath);
  SetSettingInt(Setting::RenderBitmapHeight, fields[1].intValue, settingsPath);
  SetSettingInt(Setting::RenderCorrectAspectRatio, fields[2].intValue, settingsPath);
  SetSettingInt(Setting::RenderAntialiasing, fields[3].intValue, settingsPath);
  SetSettingInt(Setting::RenderMedianFilter, fields[4].intValue, settingsPath);
  SetSettingInt(Setting::RenderLogo, fields[5].intValue, settingsPath);
  SetSettingInt(Setting::RenderImageFormat, fields[8].intValue, settingsPath);
  SetSettingInt(Setting::RenderSaveHeightmap, fields[9].intValue, settingsPath);

  // A folder we cannot write to fails now, not after a render of many minutes.
  if (!FolderWritable(outputFolder) || !FolderWritable(programFolder + "Data/")) return -3;

  PictureRequest request;
  request.width = fields[0].intValue;
  request.height = fields[1].intValue;
  request.antialias = fields[3].intValue == 1;
  request.supersample = SupersampleFactor(fields[4].intValue);
  request.logo = fields[5].intValue == 1;
  request.heightmap = fields[9].intValue == 1;
  request.format = format;
  // The picture carries its fractal as it is before the render widens its view.
  request.texts = PictureTexts(f, fields[2].intValue == 1 ? 0 : 1);

  PicturePaths paths;
  paths.workingFolder = programFolder;
  paths.bitmap = "Data/Temp.bmp";
  // The converter's scratch file lives in Data/, out of the way of every name the user
  // may give a picture.
  paths.partial = "Data/.mirabo-converting." + format;
  paths.target = target;
  paths.heightmap = HeightmapPathFor(target);
  paths.logo = programFolder + "Data/Logo.gif";

  const int result = RenderPictureInSnapshot(f, request, paths, fields[2].intValue == 1, renderMs);
  if (result == 1) {
    shutdown = fields[6].intValue;
    // The old picture spelt otherwise was the one the user chose to overwrite.
    if (replaced != target && FileExists(replaced)) RemovePartialFile(replaced);
  }
  ShowNotice("Tidying up...");
  RedrawFromSnapshot();
  return result;
}

void RenderToFileCommand(Fractal& f) {
  std::string name = SuggestOutputName();
  std::string format;
  int renderMs = 0, shutdown = 0;
  int result = RenderToFile(name, format, renderMs, shutdown);
  const std::string path = programFolder + "Render_To_File/" + name + "." + format;
  if (result == 1 && !FileExists(path)) result = 0;
  if (result == 1) {
    if (shutdown && StartShutdown()) {
      quitRequested = 1;
      return;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    long long size = 0;
    if (file) {
      std::fseek(file, 0, SEEK_END);
      size = std::ftell(file);
      std::fclose(file);
    }
    const double s = renderMs / 1000.0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "Fractal successfully rendered to file:\n\nRender_To_File\\%s\n\nFile size: "
                  "%.1fMB\n\nRendered in in %.3f secs / %.1f mins / %.1f hrs",
                  (name + "." + format).c_str(), size / 1048576.0, s, s / 60, s / 3600);
    TuiMessageBox(text, "", 1, 15, 2, 0, 0);
    f.SetStatusMessage("Fractal rendered successfully to file");
    if (TuiQuestion("Do you want to open the image now?", 0, 0, "", 15, 1, -1, -1, -1, -1) == 0 &&
        !OpenWithDesktop(path))
      TuiMessageBox("The image could not be opened: no program to show it was found.\n\nThe "
                    "picture is saved as Render_To_File\\" + name + "." + format + ".",
                    "", 1, 15, 4, 0, 0);
    return;
  }
  if (result == -1) {
    f.SetStatusMessage("Operation canceled");
    return;
  }
  const char* text = "Error while rendering to file";
  if (result == -2)
    text = "Out of Memory\n\nTry lower image resolution or disable anti aliasing";
  else if (result == -3)
    text =
        "Error while saving Bitmap file\n\nCheck disk space and access rights of folder "
        "Render_To_File";
  TuiMessageBox(text, "", 1, 15, 4, 0, 0);
  f.SetStatusMessage("Error while rendering to file");
}
