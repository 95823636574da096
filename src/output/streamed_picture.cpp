#include "output/streamed_picture.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "engine/band_render.h"
#include "engine/fractal.h"
#include "engine/picture_colours.h"
#include "engine/worker_jobs.h"
#include "output/image_files.h"
#include "output/picture_parts.h"
#include "output/render_to_file.h"
#include "platform/output_file.h"
#include "platform/process.h"

namespace {
constexpr unsigned long long kBmpLimit = 0xFFFFFFFFull;  // its size fields are 32 bits
constexpr int kTgaLimit = 65535;                         // its sizes are 16 bits
constexpr int kPngLimit = 0x7FFFFFFF;
// Deflate packs at most about 1032 bytes into one: no PNG of a picture is smaller than this.
constexpr unsigned long long kBestDeflateRatio = 1032;

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

std::string PgmHeader(int width, int height) {
  return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

unsigned long long BmpRowBytes(int width) {
  return (static_cast<unsigned long long>(width) * 3 + 3) & ~3ull;
}

// The header of a bottom-up 24-bit bitmap as WriteBitmapFile writes it.
std::vector<uint8_t> BmpHeader(int width, int height) {
  std::vector<uint8_t> h(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  const unsigned long long image = BmpRowBytes(width) * static_cast<unsigned long long>(height);
  h[0] = 'B';
  h[1] = 'M';
  put32(2, static_cast<uint32_t>(image + 54));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  h[26] = 1;
  h[28] = 24;
  put32(34, static_cast<uint32_t>(image));
  put32(38, 2835);
  put32(42, 2835);
  return h;
}

std::vector<uint8_t> TgaHeader(int width, int height) {
  std::vector<uint8_t> h(18, 0);
  h[2] = 3;
  h[12] = static_cast<uint8_t>(width);
  h[13] = static_cast<uint8_t>(width >> 8);
  h[14] = static_cast<uint8_t>(height);
  h[15] = static_cast<uint8_t>(height >> 8);
  h[16] = 8;
  return h;
}

// What one worker keeps between its bands.
struct WorkerScratch {
  std::vector<uint8_t> levels;    // the band's colour indices at the rendered size
  std::vector<uint8_t> colours;   // its pixels as red, green, blue, x
  std::vector<uint8_t> halved;    // anti-aliased: the pixels of the picture as written
  std::vector<uint8_t> heights;   // the heightmap's rows of the band
  std::vector<uint8_t> reversed;  // rows of a bottom-up file, in the file's order
  PngBandDeflater deflater;
};

void Resize(std::vector<uint8_t>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}
}  // namespace

bool IsStreamedFormat(const std::string& path) {
  return EndsWithNoCase(path, ".png") || EndsWithNoCase(path, ".bmp");
}

std::array<uint8_t, 768> PaletteBytes(const Fractal& f) {
  std::array<uint8_t, 768> bytes{};
  for (size_t i = 0; i < 256; ++i) {
    bytes[3 * i] = f.palette[i].red;
    bytes[3 * i + 1] = f.palette[i].green;
    bytes[3 * i + 2] = f.palette[i].blue;
  }
  return bytes;
}

std::array<uint8_t, 256> FirstEntryOfColour(const std::array<uint8_t, 768>& palette) {
  std::array<uint8_t, 256> first{};
  for (int i = 0; i < 256; ++i) {
    first[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int j = 0; j < i; ++j)
      if (std::equal(palette.begin() + 3 * j, palette.begin() + 3 * j + 3, palette.begin() + 3 * i)) {
        first[static_cast<size_t>(i)] = static_cast<uint8_t>(j);
        break;
      }
  }
  return first;
}

bool SplitPictureRows(int width, int height, int jobs, std::vector<std::pair<int, int>>& ranges,
                      std::string& error) {
  ranges.clear();
  return SplitPictureRows(
      width, height, jobs, [&](int first, int end) { ranges.emplace_back(first, end); }, error);
}

bool SplitPictureRows(int width, int height, int jobs,
                      const std::function<void(int first, int end)>& each, std::string& error) {
  const long long B = PictureBandRows(width, height);
  const long long bands = (height + B - 1) / B;
  if (jobs < 1 || jobs > bands) {
    error = "a picture " + std::to_string(width) + "x" + std::to_string(height) + " splits into 1 to " +
            std::to_string(bands) + " jobs (its bands of " + std::to_string(B) + " rows)";
    return false;
  }
  for (long long j = 0; j < jobs; ++j) {
    const long long first = j * bands / jobs * B, end = std::min<long long>((j + 1) * bands / jobs * B, height);
    each(static_cast<int>(first), static_cast<int>(end));
  }
  return true;
}

bool PlanStream(const StreamRequest& r, int threads, StreamPlan& plan, std::string& error) {
  plan = StreamPlan();
  const int factor = r.antialias ? 2 : 1;
  if (r.width < 1 || r.height < 1) {
    error = "the picture has no pixels";
    return false;
  }
  const int limit = kPngLimit / factor;
  if (r.width > limit || r.height > limit) {
    error = "a picture is at most " + std::to_string(limit) + " pixels a side" +
            (r.antialias ? " with anti-aliasing" : "");
    return false;
  }
  const int endRow = r.endRow == 0 ? r.height : r.endRow;
  if (r.firstRow < 0 || endRow > r.height || r.firstRow >= endRow) {
    error = "rows " + std::to_string(r.firstRow) + ".." + std::to_string(endRow - 1) +
            " are not rows of a picture " + std::to_string(r.height) + " rows high";
    return false;
  }
  const bool whole = r.firstRow == 0 && endRow == r.height;
  if (!whole && (!r.picture.empty() || !r.heightmap.empty() || !r.indices.empty())) {
    error = "only a part file can hold some of the rows";
    return false;
  }
  const unsigned long long W = static_cast<unsigned long long>(r.width);
  const unsigned long long H = static_cast<unsigned long long>(r.height);
  const bool bmp = !r.picture.empty() && EndsWithNoCase(r.picture, ".bmp");
  if (!r.picture.empty() && !IsStreamedFormat(r.picture)) {
    error = "'" + r.picture + "' must end in .png or .bmp to be written as it is computed";
    return false;
  }
  if (bmp) {
    const unsigned long long size = 54 + BmpRowBytes(r.width) * H;
    if (size > kBmpLimit) {
      error = "a BMP file holds at most 4 GiB: " + std::to_string(r.width) + "x" +
              std::to_string(r.height) + " needs " + std::to_string(size) + " bytes (PNG has no such limit)";
      return false;
    }
    plan.fixedBytes += size;
  }
  if (!r.heightmap.empty()) {
    if (r.width > kTgaLimit || r.height > kTgaLimit) {
      error = "a Targa heightmap is at most 65535 pixels a side";
      return false;
    }
    plan.fixedBytes += 18 + W * H;
  }
  if (!r.indices.empty())
    plan.fixedBytes += PgmHeader(r.width * factor, r.height * factor).size() +
                       W * H * static_cast<unsigned long long>(factor * factor);
  const bool png = (!r.picture.empty() && !bmp) || !r.part.empty();
  if (png)
    plan.leastPngBytes = static_cast<unsigned long long>(endRow - r.firstRow) * (1 + 3 * W) /
                         kBestDeflateRatio / (r.antialias ? 1 : 3);
  plan.bandRows = PictureBandRows(r.width, r.height);
  // A band at the rendered size: its values, levels and colours on every worker, and the
  // deflated bands waiting to be written (at worst as large as what went in).
  const unsigned long long bandPixels =
      W * static_cast<unsigned long long>(factor * factor) * static_cast<unsigned long long>(plan.bandRows);
  const unsigned long long T = static_cast<unsigned long long>(ClampThreadCount(threads));
  plan.memoryBytes = T * bandPixels * (4 + 1 + 4 + 4 + 2) +
                     (png ? 4 * T * W * static_cast<unsigned long long>(plan.bandRows) * 3 : 0);
  return true;
}

int StreamPicture(Fractal& f, const StreamRequest& r, const StreamHooks& hooks,
                  std::string& error) {
  StreamPlan plan;
  if (!PlanStream(r, f.renderThreads, plan, error)) return 0;
  const long long available = AvailableMemoryBytes();
  if (available >= 0 && static_cast<unsigned long long>(available) < plan.memoryBytes + (64ull << 20)) {
    error = "not enough memory for bands of a picture " + std::to_string(r.width) +
            " pixels wide (" + std::to_string(plan.memoryBytes >> 20) + " MiB)";
    return 0;
  }
  const int factor = r.antialias ? 2 : 1;
  const int W = r.width, H = r.height;
  const int Wr = factor * W, Hr = factor * H;
  const int endRow = r.endRow == 0 ? H : r.endRow;
  const size_t w = static_cast<size_t>(W), wr = static_cast<size_t>(Wr);

  // The files, each under a scratch name until everything is written.
  OutputFile picture, heightmap, indices;
  const bool bmp = !r.picture.empty() && EndsWithNoCase(r.picture, ".bmp");
  const bool png = !r.picture.empty() && !bmp;
  OutputFile& pngFile = picture;  // the PNG or the part
  const std::string pngTarget = png ? r.picture : r.part;
  // Disk room: the fixed sizes are reserved on the disk below; a PNG that could not fit
  // even at deflate's best is refused here.
  if (!pngTarget.empty() && plan.leastPngBytes > 0) {
    const long long free = FreeDiskBytes(pngTarget);
    if (free >= 0 && static_cast<unsigned long long>(free) < plan.leastPngBytes) {
      error = "not enough room on the disk for '" + pngTarget + "': it takes at least " +
              std::to_string(plan.leastPngBytes >> 20) + " MiB, " +
              std::to_string(static_cast<unsigned long long>(free) >> 20) + " MiB are free";
      return 0;
    }
  }
  auto open = [&](OutputFile& file, const std::string& target, uint64_t size) {
    if (target.empty()) return true;
    if (!file.Open(target) || !file.Reserve(size)) {
      error = file.error();
      return false;
    }
    return true;
  };
  const std::vector<uint8_t> bmpHeader = bmp ? BmpHeader(W, H) : std::vector<uint8_t>();
  const std::vector<uint8_t> tgaHeader = TgaHeader(W, H);
  const std::string pgmHeader = PgmHeader(Wr, Hr);
  const unsigned long long bmpRow = BmpRowBytes(W);
  if (!open(picture, bmp ? r.picture : pngTarget, bmp ? 54 + bmpRow * static_cast<unsigned long long>(H) : 0) ||
      !open(heightmap, r.heightmap, 18 + static_cast<uint64_t>(W) * static_cast<uint64_t>(H)) ||
      !open(indices, r.indices, pgmHeader.size() + static_cast<uint64_t>(Wr) * static_cast<uint64_t>(Hr)))
    return 0;
  if ((bmp && !picture.WriteAt(0, bmpHeader.data(), bmpHeader.size())) ||
      (!r.heightmap.empty() && !heightmap.WriteAt(0, tgaHeader.data(), tgaHeader.size())) ||
      (!r.indices.empty() && !indices.WriteAt(0, pgmHeader.data(), pgmHeader.size()))) {
    error = !picture.error().empty() ? picture.error()
            : !heightmap.error().empty() ? heightmap.error() : indices.error();
    return 0;
  }

  f.renderWidth = Wr;
  f.renderHeight = Hr;
  f.SetMode(kRenderMode);

  ScaledLogo logo;
  if (!r.logo.empty()) LoadScaledLogo(r.logo, Wr, Hr, logo);
  // The workers blend it band by band from a copy of its pixels.
  const LogoPixels logoPixels(logo);
  // Pixels drawn through the palette are written as its indices; averaged or blended ones
  // (anti-aliasing, the logo) are colours of their own.
  // So are the colours of a colouring from the escape records.
  const bool fromRecords = !f.colouring.Plain();
  const bool colourRows = r.antialias || logoPixels.shown() || fromRecords;
  ColourContext recordColours;
  ValueDistribution distribution;
  if (fromRecords && !PrepareBandColours(f, r.supersample, recordColours, distribution)) return -1;
  const std::array<uint8_t, 768> paletteBytes = PaletteBytes(f);
  // What each colour index becomes: its pixel (red, green, blue, 255 in memory order) and
  // its index in the PNG, the palette's inversion included.
  const std::array<uint8_t, 256> firstEntry = FirstEntryOfColour(paletteBytes);
  std::array<uint32_t, 256> pixelOf{};
  std::array<uint8_t, 256> pngIndexOf{};
  for (size_t v = 0; v < 256; ++v) {
    const size_t shown = f.invertPalette ? 255 - v : v;
    const PaletteEntry& e = f.palette[shown];
    const uint8_t bytes[4] = {e.red, e.green, e.blue, 255};
    std::memcpy(&pixelOf[v], bytes, 4);
    pngIndexOf[v] = firstEntry[shown];
  }
  // The levels (indices as bytes) are kept only for the files that hold them.
  const bool keepLevels = !r.indices.empty() || !r.heightmap.empty();
  PngLayout layout = MakePngLayout(W, H, !colourRows);
  layout.palette = paletteBytes;
  layout.texts = r.texts;
  const std::string pngHeader = PngHeader(layout);

  BandRender job;
  job.grid = {factor * r.firstRow, factor * endRow, factor * layout.bandRows};
  job.supersample = r.supersample;
  const int T = ClampThreadCount(f.renderThreads);
  const int window = BandWindow(job, T);
  std::vector<WorkerScratch> scratch(static_cast<size_t>(T));
  std::vector<PngBand> deflated(static_cast<size_t>(window));
  std::vector<std::pair<int, int>> bandRows(static_cast<size_t>(window));  // first, rows as written
  std::mutex errorMutex;
  auto failWith = [&](const std::string& why) {
    std::lock_guard<std::mutex> lock(errorMutex);
    if (error.empty()) error = why;
    return false;
  };

  job.encode = [&](const ComputedBand& b) {
    WorkerScratch& s = scratch[static_cast<size_t>(b.worker)];
    const size_t rowsR = static_cast<size_t>(b.rows);
    const size_t rows = rowsR / static_cast<size_t>(factor);
    const int first = b.firstRow / factor;  // as written
    auto level = [&](size_t i) { return static_cast<uint8_t>(std::clamp(b.values[i], 0, 255)); };
    if (keepLevels) {
      Resize(s.levels, rowsR * wr);
      for (size_t i = 0; i < rowsR * wr; ++i) s.levels[i] = level(i);
    }
    if (!r.indices.empty() &&
        !indices.WriteAt(pgmHeader.size() + static_cast<uint64_t>(b.firstRow) * wr, s.levels.data(), rowsR * wr))
      return failWith(indices.error());
    if (!r.heightmap.empty()) {
      // Bottom row first: the band's rows lie together in the file, in reverse.
      const uint8_t* heights = s.levels.data();
      if (r.antialias) {
        Resize(s.heights, rowsR * wr);
        std::copy(s.levels.begin(), s.levels.begin() + static_cast<std::ptrdiff_t>(rowsR * wr), s.heights.begin());
        AverageBlocks2x2(s.heights.data(), W, static_cast<int>(rows));
        heights = s.heights.data();
      }
      Resize(s.reversed, rows * w);
      for (size_t y = 0; y < rows; ++y)
        std::copy(heights + y * w, heights + (y + 1) * w, s.reversed.begin() + static_cast<std::ptrdiff_t>((rows - 1 - y) * w));
      const uint64_t at = 18 + static_cast<uint64_t>(H - first - static_cast<int>(rows)) * w;
      if (!heightmap.WriteAt(at, s.reversed.data(), rows * w)) return failWith(heightmap.error());
    }
    if (r.picture.empty() && r.part.empty()) return true;

    // The pixels as written, red, green, blue, x: from the palette, the logo blended over
    // them, anti-aliased 2 x 2.
    const uint8_t* pixels = nullptr;
    if (colourRows || bmp) {
      Resize(s.colours, rowsR * wr * 4);
      if (b.records)
        ColourPixels(recordColours, b.records, b.values, rowsR * wr, s.colours.data());
      else
        for (size_t i = 0; i < rowsR * wr; ++i)
          std::memcpy(s.colours.data() + 4 * i, &pixelOf[level(i)], 4);
      logoPixels.Blend(s.colours.data(), Wr, b.rows, b.firstRow);
      pixels = s.colours.data();
      if (r.antialias) {
        Resize(s.halved, rows * w * 4);
        for (size_t y = 0; y < rows; ++y)
          for (size_t x = 0; x < w; ++x) {
            const uint8_t* top = s.colours.data() + 4 * (2 * y * wr + 2 * x);
            const uint8_t* bottom = top + 4 * wr;
            uint8_t* out = s.halved.data() + 4 * (y * w + x);
            for (int c = 0; c < 3; ++c)
              out[c] = static_cast<uint8_t>((top[c] + top[4 + c] + bottom[c] + bottom[4 + c] + 2) / 4);
            out[3] = 255;
          }
        pixels = s.halved.data();
      }
    }
    if (bmp) {
      const size_t rowBytes = static_cast<size_t>(bmpRow);
      Resize(s.reversed, rows * rowBytes);
      for (size_t y = 0; y < rows; ++y) {
        uint8_t* out = s.reversed.data() + (rows - 1 - y) * rowBytes;
        const uint8_t* p = pixels + 4 * y * w;
        for (size_t x = 0; x < w; ++x) {
          out[3 * x] = p[4 * x + 2];
          out[3 * x + 1] = p[4 * x + 1];
          out[3 * x + 2] = p[4 * x];
        }
        std::fill(out + 3 * w, out + rowBytes, 0);
      }
      const uint64_t at = 54 + static_cast<uint64_t>(H - first - static_cast<int>(rows)) * bmpRow;
      if (!picture.WriteAt(at, s.reversed.data(), rows * rowBytes)) return failWith(picture.error());
      return true;
    }
    bandRows[static_cast<size_t>(b.slot)] = {first, static_cast<int>(rows)};
    const bool ok = s.deflater.Deflate(
        layout, static_cast<int>(rows),
        [&](int y, uint8_t* row) {
          const size_t at = static_cast<size_t>(y) * w;
          if (colourRows) {
            ColourPngRow(pixels + 4 * at, W, row);
            return;
          }
          row[0] = 0;
          for (size_t x = 0; x < w; ++x) row[1 + x] = pngIndexOf[level(at + x)];
        },
        deflated[static_cast<size_t>(b.slot)]);
    return ok || failWith("cannot compress the picture (out of memory?)");
  };

  PngBandWriter writer([&](const uint8_t* bytes, size_t count) { return pngFile.Write(bytes, count); });
  PartWriter part(pngFile);
  if (png && !writer.Begin(pngHeader)) {
    error = pngFile.error();
    return 0;
  }
  if (!r.part.empty() &&
      !part.Begin(layout, pngHeader, PartSettings(r.supersample, r.antialias, !r.logo.empty()),
                  r.firstRow, endRow, job.grid.Count())) {
    error = pngFile.error();
    return 0;
  }
  if (png || !r.part.empty())
    job.deliver = [&](int, int slot) {
      const PngBand& band = deflated[static_cast<size_t>(slot)];
      const auto [first, rows] = bandRows[static_cast<size_t>(slot)];
      const bool ok = png ? writer.Band(band) : part.Band(first, rows, band);
      return ok || failWith(pngFile.error());
    };

  std::atomic<long long> rowsDone{0};
  job.rowsDone = &rowsDone;
  const long long rowsWanted = endRow - r.firstRow;
  job.observer = [&](int) {
    if (hooks.progress) hooks.progress({rowsDone.load() / factor, rowsWanted});
    return hooks.stop && hooks.stop();
  };
  const int result = RenderBands(f, job);
  if (result == -1) return -1;
  if (result != 1) {
    if (error.empty()) error = "not enough memory for the bands of the picture";
    return 0;
  }
  if (hooks.progress) hooks.progress({rowsWanted, rowsWanted});
  if ((png && !writer.End()) || (!r.part.empty() && !part.End())) {
    error = pngFile.error();
    return 0;
  }
  // Every file is complete: now they take their names.
  for (OutputFile* file : {&picture, &heightmap, &indices}) {
    if (file->target().empty()) continue;
    if (!file->Commit()) {
      error = file->error();
      return 0;
    }
  }
  return 1;
}
