// Render to file: the fractal at a size of the user's choosing, independent of the screen,
// with optional anti-aliasing, supersampling, a logo and an 8-bit heightmap, converted by the
// image converter into Render_To_File/.
//
// Contents
//   settings of the form           RenderFileSettings, ReadRenderFileSettings
//   the picture job                PictureRequest, PicturePaths, RenderPictureFile
//                                  (shared by the dialog and mirabo-render)
//   (the dialog and the F command are tui/render_to_file_dialog.h)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "output/image_files.h"

class Fractal;
struct SDL_Surface;

// ---- logo ----------------------------------------------------------------------------------------

// The logo scaled to its place in a W x H picture; no surface when it cannot be loaded or
// would be less than a pixel. Shared by the picture job and the video frames.
struct ScaledLogo {
  SDL_Surface* surface = nullptr;
  LogoPlacement place;
  ScaledLogo() = default;
  ScaledLogo(const ScaledLogo&) = delete;
  ScaledLogo& operator=(const ScaledLogo&) = delete;
  ~ScaledLogo();
};
void LoadScaledLogo(const std::string& path, int W, int H, ScaledLogo& logo);
// Blends it onto RGBX pixels of a W x H picture; nothing without a surface.
void BlendScaledLogo(const ScaledLogo& logo, uint8_t* pixels, int W, int H);
// The scaled logo's pixels copied out of its surface, for blending it from many threads
// onto bands of rows.
class LogoPixels {
 public:
  explicit LogoPixels(const ScaledLogo& logo);
  bool shown() const { return !pixels_.empty(); }
  // Blends onto `rows` rows of RGBX pixels, W wide, that are rows firstRow ... of the picture.
  void Blend(uint8_t* pixels, int W, int rows, int firstRow) const;

 private:
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0, pitch_ = 0, x_ = 0, y_ = 0;
};

// ---- settings ------------------------------------------------------------------------------------

struct RenderFileSettings {
  int width = 1920, height = 1080;
  int correctAspect = 1;
  int antialias = 0;
  int supersampleIndex = 2;  // index into SupersampleChoices()
  int logo = 1;
  int formatIndex = 0;       // index into ImageFormatChoices()
  int saveHeightmap = 1;
};
// The section RENDER_TO_FILE; a choice index outside its list reads as the default.
RenderFileSettings ReadRenderFileSettings(const std::string& settingsPath);

const std::vector<std::string>& ImageFormatChoices();    // "JPG", "TGA", "JP2", "PNG", "BMP", "GIF"
const std::vector<std::string>& SupersampleChoices();    // "Off", "2x" .. "6x"
const std::vector<std::string>& OffOnChoices();          // "Off", "On"
// The factor of a supersampling entry: "Off" 0, "2x" .. "6x" 2 .. 6.
int SupersampleFactor(int index);

// True for a file name the dialog may use: not empty, not "." or "..", no "/" or "\".
bool IsSafeFileName(const std::string& name);

// ---- the picture job ------------------------------------------------------------------------------

struct PictureRequest {
  int width = 0, height = 0;  // the picture as written; rendered twice as large with AA
  bool antialias = false;
  int supersample = 0;        // 0 or 2..6
  bool logo = false;
  bool heightmap = false;
  std::string format;         // "jpg", "tga", "jp2", "png", "bmp" or "gif"
  bool wallpaperLine = false; // the converter's wallpaper line (JPEG, no memory cap)
  std::vector<PngText> texts; // a PNG's iTXt chunks
};

struct PicturePaths {
  std::string workingFolder;  // the converter's, with a trailing "/"
  std::string bitmap;         // the bitmap handed to the converter, relative to workingFolder
  std::string partial;        // what the converter writes, relative; renamed to target
  std::string target;         // the result
  std::string heightmap;      // the heightmap's final path (used when requested)
  std::string logo;           // the logo image
};

struct PictureHooks {
  std::function<void(const std::string&)> notice;  // "Allocating memory..." and the like
  // Runs once the buffers are had, just before the render; returns 1 to go on, or the
  // result to end with. Sets up the engine for renderWidth x renderHeight.
  std::function<int(int renderWidth, int renderHeight)> prepare;
  std::function<void()> service;                   // keeps a window alive during conversion
  // When set, receives the colour indices of the whole rendered picture (bottom row first)
  // right after the render, before any averaging.
  std::function<void(const uint8_t* indices, int width, int height)> indices;
};

// Renders f into a fresh buffer of the request's size (doubled with AA), writes the
// heightmap, blends the logo, writes the bitmap, converts it and puts the result (and the
// heightmap) in place only when everything worked. The old result and heightmap stay
// untouched on any failure. Without a target only the heightmap is written. 1 done, -1 aborted, -2 out of memory, -3 bitmap or conversion
// failure, or what prepare returned. prepared tells whether prepare ran (and returned 1).
int RenderPictureFile(Fractal& f, const PictureRequest& request, const PicturePaths& paths,
                      const PictureHooks& hooks, int& renderMs, bool& prepared);

// Moves a finished file into place, also onto another file system (copied beside the
// target first, then renamed over it). True when the target is the new file.
bool MoveIntoPlace(const std::string& from, const std::string& to);

// The heightmap beside a result: the result's path without its last four characters.
std::string HeightmapPathFor(const std::string& target);
