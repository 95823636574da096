// Pictures of any size in little memory: the rows are computed in bands (engine/band_render.h)
// and every file of the picture is written band by band while later bands are computed, so
// memory grows with the picture's width, never with its height. The picture (PNG or BMP),
// its heightmap, its indices and part files of it come out byte for byte as the
// whole-picture path (RenderPictureFile, the F dialog's) writes them, for any thread count.
//
// Anti-aliasing computes the picture at twice the size and averages every 2 x 2 block of
// pixels into one (each of red, green and blue rounded to the nearest); the heightmap's
// blocks are averaged as render to file averages them (truncated).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output/png_bands.h"

class Fractal;

struct StreamRequest {
  int width = 0, height = 0;  // the picture as written
  bool antialias = false;
  int supersample = 0;        // 0 or 2..6
  // Rows firstRow .. endRow - 1 of the picture as written (endRow 0: to the bottom); only a
  // part file can hold less than the whole picture.
  int firstRow = 0, endRow = 0;
  std::string picture;        // the picture: ".png" or ".bmp" (by the name's end)
  std::string part;           // or a part file of the PNG picture
  std::string heightmap;      // the 8-bit grey Targa heightmap, bottom row first
  std::string indices;        // the colour indices at the rendered size (an 8-bit PGM)
  std::string logo;           // the logo image, or none
  std::vector<PngText> texts; // the PNG's iTXt chunks
};

struct StreamProgress {
  long long rowsDone = 0, rows = 0;  // rows of the picture as written
};

struct StreamHooks {
  // On the calling thread about ten times a second while the bands are computed.
  std::function<void(const StreamProgress&)> progress;
  // Polled as often: true stops the render (its files are removed).
  std::function<bool()> stop;
};

// What a request needs: the sizes of its files and of the memory it holds. Refuses (with
// the reason) what a format cannot hold.
struct StreamPlan {
  unsigned long long fixedBytes = 0;    // BMP, Targa and PGM files: their exact sizes
  unsigned long long leastPngBytes = 0; // the least a PNG (or part) of the rows can take
  unsigned long long memoryBytes = 0;   // buffers of the bands in flight
  int bandRows = 0;                     // rows a band of the picture as written
};
bool PlanStream(const StreamRequest& request, int threads, StreamPlan& plan, std::string& error);

// The rows of a width x height picture in `jobs` near-equal ranges (first, end) cut at the
// picture's band grid, so that their part files join into the bytes of one whole run. False
// when there are more jobs than bands (the most is then in error).
bool SplitPictureRows(int width, int height, int jobs, std::vector<std::pair<int, int>>& ranges,
                      std::string& error);
// The same ranges handed to `each` one by one as they are made (nothing held).
bool SplitPictureRows(int width, int height, int jobs,
                      const std::function<void(int first, int end)>& each, std::string& error);

// True for names the streamed path writes itself (".png", ".bmp" without letter case).
bool IsStreamedFormat(const std::string& path);

// Computes and writes the request with f as it is set up (its view, palette, formula);
// f's render size and mode are set here. 1 done; -1 stopped by the hook; 0 failed, with the
// reason in error. No output is left under its name unless everything was written.
int StreamPicture(Fractal& f, const StreamRequest& request, const StreamHooks& hooks,
                  std::string& error);

// The 256 palette entries as red, green, blue bytes, and for each entry the first entry of
// the same colour (the index the PNG's pixels take).
std::array<uint8_t, 768> PaletteBytes(const Fractal& f);
std::array<uint8_t, 256> FirstEntryOfColour(const std::array<uint8_t, 768>& palette);
