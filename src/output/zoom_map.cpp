/*
 * Precomputes a zoom movie's escape data into a file and renders frames from it. The plane around
 * the end view is sampled on a log-polar grid of rings (levels), each ring finer than the one
 * outside it, plus a square end picture at the end view's own pixel. PlanZoomMap sizes the grid,
 * ComputeZoomMapBand evaluates one band of rows on the worker pool, and WriteZoomMap writes a
 * head, bands and a tail for a band range. A map can therefore be made in parts (SplitZoomMap) and
 * joined (JoinZoomMapParts). ZoomMapReader indexes a whole map, decodes bands on demand into a
 * cache, and Frame interpolates a rotated frame of any height from them.
 */
#include "output/zoom_map.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/worker_pool.h"
#include "deep/params.h"
#include "numbers/big_float.h"
#include "engine/colouring_methods.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/picture_colours.h"
#include "platform/output_file.h"

namespace {
// Only the first 16 bytes are written and compared; the seventeenth element is the literal's
// terminator.
constexpr char kMagic[17] = "MIRABO-ZOOMMAP\r\n";
// A head with another version is reported as damaged (-1), not as "not a map".
constexpr uint32_t kVersion = 1;
constexpr double kTwoPi = 6.283185307179586;
// Points a band holds at most (half a megabyte of records).
constexpr int kBandPoints = 1 << 16;
// Below this plane size of a map pixel the deep path computes the points; above it the
// formula's double loop does, as for a picture above double's precision.
constexpr double kDeepPointPixel = 1e-15;
// The deepest end view pixel: the offsets of its points must stay normal doubles.
constexpr double kDeepestLog2Pixel = -1016.0;
// Longest shape text read (the fractal text included).
constexpr uint32_t kLongestShapeText = 64u << 20;

// Writes little-endian regardless of the host's byte order; Get32 is its inverse.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint32_t Get32(const unsigned char* p) {
  // p[3] is widened before its shift so that its top bit cannot land in a signed int's sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Passing a previous result as crc continues the checksum over concatenated bytes, as ReadHead
// does across its three reads.
uint32_t Crc(const void* bytes, size_t n, uint32_t crc = 0) {
  return static_cast<uint32_t>(
      crc32(crc, static_cast<const Bytef*>(bytes), static_cast<uInt>(n)));
}

// Corner distance of a width x height frame in frame heights.
double CornerFactor(int width, int height) {
  // For example, a 1920x1080 frame gives hypot 2202.9 / 2160 ≈ 1.02: the frame's corners lie about
  // 1.02 frame heights from its centre.
  return std::hypot(static_cast<double>(width), static_cast<double>(height)) / (2.0 * height);
}

std::string Number(double v) {
  char text[64];
  // 17 significant digits read back to the same double, so the Text() of a shape read from a file
  // equals the text it was written from; part matching compares these texts.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A file's head: the shape and the band range. 1 read; 0 not a map; -1 damaged.
int ReadHead(std::istream& in, ZoomMapShape& shape, int& first, int& end) {
  // The head is laid out as 16 magic bytes, a version, the text length, the shape text, the first
  // band, the end band, and a CRC of everything before it.
  unsigned char fixed[24];
  if (!in.read(reinterpret_cast<char*>(fixed), 24)) return 0;
  if (std::memcmp(fixed, kMagic, 16) != 0) return 0;
  if (Get32(fixed + 16) != kVersion) return -1;
  const uint32_t length = Get32(fixed + 20);
  // The length is capped before the string is allocated from it.
  if (length > kLongestShapeText) return -1;
  std::string text(length, '\0');
  unsigned char tail[12];
  if (!in.read(text.data(), length) || !in.read(reinterpret_cast<char*>(tail), 12)) return -1;
  uint32_t crc = Crc(fixed, 24);
  crc = Crc(text.data(), text.size(), crc);
  // Only the first 8 tail bytes (the band range) are checksummed; the last 4 are the stored CRC.
  crc = Crc(tail, 8, crc);
  if (crc != Get32(tail + 8)) return -1;
  if (!ZoomMapShape::FromText(text, shape)) return -1;
  first = static_cast<int>(Get32(tail));
  end = static_cast<int>(Get32(tail + 4));
  // A head must describe a non-empty range inside the shape's bands.
  if (first < 0 || end > shape.Bands() || first >= end) return -1;
  return 1;
}

struct BandHead {
  uint32_t index = 0, raw = 0, packed = 0, rawCrc = 0, packedCrc = 0;
};
// Each band record starts with 24 bytes: "BAND", then its index, raw length, packed length, raw
// CRC and packed CRC.
bool ReadBandHead(std::istream& in, BandHead& h) {
  unsigned char b[24];
  if (!in.read(reinterpret_cast<char*>(b), 24) || std::memcmp(b, "BAND", 4) != 0) return false;
  h.index = Get32(b + 4);
  h.raw = Get32(b + 8);
  h.packed = Get32(b + 12);
  h.rawCrc = Get32(b + 16);
  h.packedCrc = Get32(b + 20);
  return true;
}

// The lengths a band's record gives are those of its points (checked before anything is read
// or allocated by them).
bool BandSizesFit(const BandHead& h, size_t points) {
  // A band's raw size must be 8 bytes per point (one int32 count and one float). Its packed size
  // must not exceed zlib's bound for that raw size. For example, a band of 65536 points must give
  // raw 524288, so a damaged head cannot make a reader allocate beyond the band's own size.
  return h.raw == points * 8 && h.packed <= compressBound(h.raw);
}

// The records of a band from its compressed bytes; false when they fail a check.
bool DecodeBand(const BandHead& h, const std::string& packed, size_t points,
                std::vector<ZoomMapReader::Point>* out) {
  // The packed CRC is checked before uncompress runs on the bytes; the raw CRC is checked after.
  if (Crc(packed.data(), packed.size()) != h.packedCrc) return false;
  if (h.raw != points * 8) return false;
  std::string raw(h.raw, '\0');
  uLongf size = h.raw;
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                 reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      size != h.raw || Crc(raw.data(), raw.size()) != h.rawCrc)
    return false;
  // With out null, this only validates, as the join does before copying a band.
  if (out) {
    out->resize(points);
    // All counts come first, then all fractions. A negative count stands for an inside point and
    // reads back as kInside with fraction 0.
    for (size_t k = 0; k < points; ++k) {
      int32_t count;
      float fraction;
      std::memcpy(&count, raw.data() + 4 * k, 4);
      std::memcpy(&fraction, raw.data() + 4 * (points + k), 4);
      (*out)[k] = {count < 0 ? EscapeRecord::kInside : count, count < 0 ? 0.0f : fraction};
    }
  }
  return true;
}
}  // namespace

// Bands below LevelBands() hold ring rows, and the rest hold rows of the end picture. For example,
// with bandRows 30 and mapRows 100, band 3 starts at row 90 and holds the last 10 rows.
ZoomMapShape::BandPlace ZoomMapShape::Band(int b) const {
  BandPlace p;
  const int levels = LevelBands();
  if (b < levels) {
    p.firstRow = b * bandRows;
    p.rows = std::min(bandRows, mapRows - p.firstRow);
    p.width = columns;
  } else {
    p.end = true;
    p.firstRow = (b - levels) * bandRows;
    p.rows = std::min(bandRows, endSide - p.firstRow);
    p.width = endSide;
  }
  return p;
}

// A blank line separates the numeric keys from the fractal text, which FromText needs in order to
// split them.
std::string ZoomMapShape::Text() const {
  std::string s;
  s += "frame=" + std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + "\n";
  s += "columns=" + std::to_string(columns) + "\n";
  s += "rows=" + std::to_string(mapRows) + "\n";
  s += "end_side=" + std::to_string(endSide) + "\n";
  s += "band_rows=" + std::to_string(bandRows) + "\n";
  s += "log2_outer=" + Number(log2Outer) + "\n";
  s += "log2_step=" + Number(log2Step) + "\n";
  s += "log2_end_half=" + Number(log2EndHalf) + "\n";
  s += "log2_start_height=" + Number(log2StartHeight) + "\n";
  s += "log2_end_height=" + Number(log2EndHeight) + "\n";
  s += "\n" + fractalText;
  return s;
}

// Every line before the first blank line must be a known key=value, and exactly ten lines must be
// seen. strtol and strtod reject trailing text through e; "frame" is read by sscanf, which leaves
// e null.
bool ZoomMapShape::FromText(const std::string& text, ZoomMapShape& shape) {
  const size_t blank = text.find("\n\n");
  if (blank == std::string::npos) return false;
  ZoomMapShape s;
  s.fractalText = text.substr(blank + 2);
  std::istringstream in(text.substr(0, blank));
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    char* e = nullptr;
    if (key == "frame") {
      if (std::sscanf(value.c_str(), "%dx%d", &s.frameWidth, &s.frameHeight) != 2) return false;
    } else if (key == "columns") {
      s.columns = static_cast<int>(std::strtol(value.c_str(), &e, 10));
    } else if (key == "rows") {
      s.mapRows = static_cast<int>(std::strtol(value.c_str(), &e, 10));
    } else if (key == "end_side") {
      s.endSide = static_cast<int>(std::strtol(value.c_str(), &e, 10));
    } else if (key == "band_rows") {
      s.bandRows = static_cast<int>(std::strtol(value.c_str(), &e, 10));
    } else if (key == "log2_outer") {
      s.log2Outer = std::strtod(value.c_str(), &e);
    } else if (key == "log2_step") {
      s.log2Step = std::strtod(value.c_str(), &e);
    } else if (key == "log2_end_half") {
      s.log2EndHalf = std::strtod(value.c_str(), &e);
    } else if (key == "log2_start_height") {
      s.log2StartHeight = std::strtod(value.c_str(), &e);
    } else if (key == "log2_end_height") {
      s.log2EndHeight = std::strtod(value.c_str(), &e);
    } else {
      return false;
    }
    if (e != nullptr && *e != '\0') return false;
    ++seen;
  }
  // The ranges keep the grid usable: at least 8 columns, at least 2 rows and end sides, at least
  // one row per band, and a positive step.
  if (seen != 10 || s.columns < 8 || s.mapRows < 2 || s.endSide < 2 || s.bandRows < 1 ||
      s.frameWidth < 1 || s.frameHeight < 1 || !(s.log2Step > 0) || !std::isfinite(s.log2Outer))
    return false;
  shape = s;
  return true;
}

// Returns the empty string on success, or the message to show. As a worked example, a 1920x1080
// frame gives columns = ceil(2π·1.02·1080/8)·8 = 6928. log2Step = 2π/6928/ln 2 ≈ 0.00131, so
// neighbouring rings differ in radius by the same fraction as neighbouring columns differ in arc.
std::string PlanZoomMap(const Fractal& f, double log2StartHeight, int width, int height,
                        ZoomMapShape& shape) {
  const double log2End = f.view.Log2Height();
  if (!std::isfinite(log2End)) return "the end view has no height";
  // The start height must be at least twice the end height (one octave).
  if (!(log2StartHeight >= log2End + 1))
    return "--from-height must be at least twice the end view's height";
  // The end view's pixel, its height over the frame height, must stay at 2^-1016 or above.
  if (log2End - std::log2(static_cast<double>(height)) < kDeepestLog2Pixel)
    return "zoom maps reach end views with pixels of about 1e-306 at most";
  if (log2StartHeight > 64) return "--from-height is too large (at most 1e19)";
  ZoomMapShape s;
  s.frameWidth = width;
  s.frameHeight = height;
  const double corner = CornerFactor(width, height);
  s.columns = static_cast<int>(std::ceil(kTwoPi * corner * height / 8.0)) * 8;
  s.log2Step = kTwoPi / s.columns / std::log(2.0);
  s.log2Outer = log2StartHeight + std::log2(corner);
  // The end picture's samples lie on the last frame's own: its pixel is the frame's.
  s.endSide = 2 * static_cast<int>(std::ceil(corner * height));
  s.log2EndHalf = log2End + std::log2(s.endSide / 2.0 / height);
  // The levels go a little inside the end picture's inscribed disc (which reaches half - 1
  // of its pixels to the right and down).
  const double half = s.endSide / 2.0;
  // The innermost ring lies 1.5 end pixels inside the end picture's half side, so the rings
  // overlap the square that replaces them.
  const double log2Inner = s.log2EndHalf + std::log2((half - 1.5) / half);
  // The row count covers outer to inner in steps of log2Step; the +1 keeps row mapRows-1 at or
  // inside the inner radius.
  s.mapRows = static_cast<int>(std::ceil((s.log2Outer - log2Inner) / s.log2Step)) + 1;
  // For 1920x1080 this gives 65536 / 6928 = 9 rows per band (62352 points).
  s.bandRows = std::max(1, kBandPoints / std::max(s.columns, s.endSide));
  s.log2StartHeight = log2StartHeight;
  s.log2EndHeight = log2End;
  shape = s;
  return "";
}

// Band points are offsets from the view's centre. Ring row i places column k at radius
// 2^(log2Outer − row·log2Step) and angle 2πk/columns. End rows form a square grid with y falling
// as the row grows.
bool ComputeZoomMapBand(const Fractal& f, const ZoomMapShape& shape, int b,
                        std::vector<EscapeRecord>& records) {
  const ZoomMapShape::BandPlace place = shape.Band(b);
  const size_t points = static_cast<size_t>(place.rows) * place.width;
  std::vector<double> dx(points), dy(points);
  std::vector<char> deep(static_cast<size_t>(place.rows));
  const bool deepAvailable = DeepZoomAvailable(f);
  for (int i = 0; i < place.rows; ++i) {
    double pixel;
    if (!place.end) {
      const double r = std::exp2(shape.log2Outer - (place.firstRow + i) * shape.log2Step);
      pixel = kTwoPi * r / shape.columns;
      for (int k = 0; k < place.width; ++k) {
        const double angle = kTwoPi * k / shape.columns;
        dx[static_cast<size_t>(i) * place.width + k] = r * std::cos(angle);
        dy[static_cast<size_t>(i) * place.width + k] = r * std::sin(angle);
      }
    } else {
      pixel = std::exp2(shape.log2EndHalf + 1) / shape.endSide;
      const double half = shape.endSide / 2.0;
      for (int k = 0; k < place.width; ++k) {
        dx[static_cast<size_t>(i) * place.width + k] = (k - half) * pixel;
        dy[static_cast<size_t>(i) * place.width + k] = (half - (place.firstRow + i)) * pixel;
      }
    }
    // A row takes the deep path only when deep zoom is available for f and its point spacing is at
    // most 1e-15.
    deep[static_cast<size_t>(i)] = deepAvailable && pixel <= kDeepPointPixel;
  }
  // The deep points skip as a picture reaching as far as the band does (its outer radius, to
  // a power of 2, so that the bands of an octave share one table of composed steps).
  DeepParams p;
  // reach is the band's outer radius rounded up to a power of 2. samples divides that picture's
  // side by the spacing at the row just past the band's last row, the band's finest spacing.
  if (deepAvailable) {
    p = DeepParamsOf(f);
    const double reach =
        place.end ? std::exp2(shape.log2EndHalf)
                  : std::exp2(std::ceil(shape.log2Outer - place.firstRow * shape.log2Step));
    const BigFloat side(2 * reach, 64);
    PlaneView view = p.view;
    view.SetExtents(side, side);
    p.view = view;
    const int samples = place.end ? shape.endSide
                                  : static_cast<int>(std::ceil(2 * reach / (kTwoPi * std::exp2(
                                        shape.log2Outer - (place.firstRow + place.rows) *
                                        shape.log2Step) / shape.columns)));
    p.renderWidth = p.renderHeight = p.gridColumns = p.gridRows = std::max(1, samples);
  }
  // Every record starts at its default value, so rows that are stopped early keep defaults; the
  // false result reports this.
  records.assign(points, EscapeRecord());
  // Chunks of one row handed out in turn, so the workers share the slow rows.
  constexpr int kChunk = 512;
  // For a width of 6928 this makes 14 chunks per row, the last one 272 points long.
  const int chunksPerRow = (place.width + kChunk - 1) / kChunk;
  const int chunks = place.rows * chunksPerRow;
  std::atomic<int> next{0};
  RunWorkers(
      f.renderThreads, [&](int) {
    for (;;) {
      // A stop request ends each worker at its next chunk.
      if (f.StopRequested()) return;
      const int c = next.fetch_add(1);
      if (c >= chunks) return;
      const int row = c / chunksPerRow, first = (c % chunksPerRow) * kChunk;
      const int n = std::min(kChunk, place.width - first);
      const size_t at = static_cast<size_t>(row) * place.width + first;
      EvaluateRecordOffsets(f, deep[static_cast<size_t>(row)] != 0 ? &p : nullptr, dx.data() + at,
                            dy.data() + at, n, records.data() + at);
    }
  }, nullptr, 5);
  return !f.StopRequested();
}

// Writes the inverse of DecodeBand: counts first, then fractions, with inside points written as -1
// and 0. The raw bytes are compressed at zlib level 6 behind the 24-byte band header.
std::string EncodeZoomMapBand(int b, const std::vector<EscapeRecord>& records) {
  const size_t n = records.size();
  std::string raw(8 * n, '\0');
  for (size_t k = 0; k < n; ++k) {
    const int32_t count = records[k].Inside() ? -1 : records[k].count;
    const float fraction = records[k].Inside() ? 0.0f : records[k].fraction;
    std::memcpy(raw.data() + 4 * k, &count, 4);
    std::memcpy(raw.data() + 4 * (n + k), &fraction, 4);
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6);
  packed.resize(size);
  std::string s = "BAND";
  Put32(s, static_cast<uint32_t>(b));
  Put32(s, static_cast<uint32_t>(raw.size()));
  Put32(s, static_cast<uint32_t>(packed.size()));
  Put32(s, Crc(raw.data(), raw.size()));
  Put32(s, Crc(packed.data(), packed.size()));
  return s + packed;
}

std::string ZoomMapHead(const ZoomMapShape& shape, int firstBand, int endBand) {
  const std::string text = shape.Text();
  std::string s(kMagic, 16);
  Put32(s, kVersion);
  Put32(s, static_cast<uint32_t>(text.size()));
  s += text;
  Put32(s, static_cast<uint32_t>(firstBand));
  Put32(s, static_cast<uint32_t>(endBand));
  // The CRC covers everything from the magic through the end band, as ReadHead recomputes it.
  Put32(s, Crc(s.data(), s.size()));
  return s;
}

std::string ZoomMapTail(int bands) {
  // The tail holds the number of bands in the file, not a band index.
  std::string s = "END!";
  Put32(s, static_cast<uint32_t>(bands));
  return s;
}

// Adds, for each band, its raw size plus a thousandth of it plus 64 bytes, with 4096 and the
// fractal text added for the head and tail.
long long ZoomMapBytesAtMost(const ZoomMapShape& shape, int firstBand, int endBand) {
  long long bytes = 4096 + static_cast<long long>(shape.fractalText.size());
  for (int b = firstBand; b < endBand; ++b) {
    const ZoomMapShape::BandPlace p = shape.Band(b);
    bytes += 8LL * p.rows * p.width + 64 + 8LL * p.rows * p.width / 1000;
  }
  return bytes;
}

// Returns 1 when the file is committed, 0 on a file error (with error set), and -1 when a stop
// request or the progress callback (bands done, bands in range) ends the run.
int WriteZoomMap(Fractal& f, const ZoomMapShape& shape, int firstBand, int endBand,
                 const std::string& path, const std::function<bool(int, int)>& progress,
                 std::string& error) {
  OutputFile file;
  if (!file.Open(path)) {
    error = file.error();
    return 0;
  }
  std::string head = ZoomMapHead(shape, firstBand, endBand);
  if (!file.Write(head.data(), head.size())) {
    error = file.error();
    return 0;
  }
  CountingColours counting(f);
  std::vector<EscapeRecord> records;
  for (int b = firstBand; b < endBand; ++b) {
    if (!ComputeZoomMapBand(f, shape, b, records)) return -1;
    const std::string band = EncodeZoomMapBand(b, records);
    if (!file.Write(band.data(), band.size())) {
      error = file.error();
      return 0;
    }
    if (progress && !progress(b - firstBand + 1, endBand - firstBand)) return -1;
  }
  const std::string tail = ZoomMapTail(endBand - firstBand);
  if (!file.Write(tail.data(), tail.size()) || !file.Commit()) {
    error = file.error();
    return 0;
  }
  return 1;
}

// Splits the bands into jobs ranges of about equal point counts. For example, bands of 10, 10, 10
// and 30 points with jobs 2 give before = 0, 10, 20, 30, 60. The first goal is 30, giving (0,3),
// and the second range is (3,4).
std::vector<std::pair<int, int>> SplitZoomMap(const ZoomMapShape& shape, int jobs) {
  const int bands = shape.Bands();
  // jobs is clamped to the band count, and the cap below then leaves every range at least one
  // band.
  jobs = std::clamp(jobs, 1, bands);
  std::vector<long long> before(static_cast<size_t>(bands) + 1, 0);
  for (int b = 0; b < bands; ++b) {
    const ZoomMapShape::BandPlace p = shape.Band(b);
    before[static_cast<size_t>(b) + 1] = before[static_cast<size_t>(b)] +
                                         static_cast<long long>(p.rows) * p.width;
  }
  std::vector<std::pair<int, int>> ranges;
  int first = 0;
  for (int j = 1; j <= jobs; ++j) {
    const long long goal = before.back() * j / jobs;
    int end = first + 1;
    while (end < bands && before[static_cast<size_t>(end)] < goal) ++end;
    // Leave a band for each job still to come.
    end = std::min(end, bands - (jobs - j));
    if (j == jobs) end = bands;
    ranges.emplace_back(first, end);
    first = end;
  }
  return ranges;
}

// Only the magic is compared, so a part file passes too.
bool IsZoomMapFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[16];
  return in.read(magic, 16) && std::memcmp(magic, kMagic, 16) == 0;
}

int JoinZoomMapParts(const std::string& output, const std::vector<std::string>& parts,
                     std::string& error) {
  // endBand -1 stands for the shape's band count, so this joins into a whole map.
  return JoinZoomMapParts(output, parts, nullptr, 0, -1, error);
}

// Checks the structure only: the head's text and range, each band header's index in turn, and the
// tail's count with nothing after it. Band bytes are skipped, not checksummed.
bool ZoomMapPartComplete(const std::string& path, const ZoomMapShape& shape, int firstBand,
                         int endBand) {
  std::ifstream in(path, std::ios::binary);
  ZoomMapShape s;
  int first = 0, end = 0;
  if (!in || ReadHead(in, s, first, end) != 1 || s.Text() != shape.Text() || first != firstBand ||
      end != endBand)
    return false;
  for (int b = first; b < end; ++b) {
    BandHead h;
    if (!ReadBandHead(in, h) || h.index != static_cast<uint32_t>(b)) return false;
    in.seekg(h.packed, std::ios::cur);
  }
  unsigned char tail[8];
  return in.read(reinterpret_cast<char*>(tail), 8) && std::memcmp(tail, "END!", 4) == 0 &&
         Get32(tail + 4) == static_cast<uint32_t>(end - first) && in.peek() == EOF;
}

// The first pass reads every head and requires each shape text to equal the wanted shape's, or the
// first part's. The parts are then sorted and must tile firstBand..endBand exactly. The second
// pass decodes each band to check it and copies it under a new head and tail.
int JoinZoomMapParts(const std::string& output, const std::vector<std::string>& parts,
                     const ZoomMapShape* wanted, int firstBand, int endBand, std::string& error) {
  struct Part {
    std::string path;
    int first = 0, end = 0;
  };
  std::vector<Part> list;
  ZoomMapShape shape;
  std::string shapeText;
  for (const std::string& path : parts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read the part '" + path + "'";
      return 0;
    }
    ZoomMapShape s;
    Part p{path};
    const int r = ReadHead(in, s, p.first, p.end);
    if (r <= 0) {
      error = "'" + path + "' is " + (r == 0 ? "no part of a zoom map" : "a damaged zoom map part");
      return 0;
    }
    if (list.empty()) {
      shape = wanted ? *wanted : s;
      shapeText = shape.Text();
    }
    if (s.Text() != shapeText) {
      error = "the part '" + path + "' is of another zoom map than '" + list[0].path + "'";
      return 0;
    }
    list.push_back(p);
  }
  if (list.empty()) {
    error = "no parts to join";
    return 0;
  }
  std::sort(list.begin(), list.end(), [](const Part& a, const Part& b) { return a.first < b.first; });
  if (endBand < 0) endBand = shape.Bands();
  int at = firstBand;
  for (const Part& p : list) {
    // For example, parts (0,3) and (5,8) report bands 3..4 as missing; a part starting before at
    // overlaps the previous one.
    if (p.first != at) {
      error = p.first > at ? "bands " + std::to_string(at) + ".." + std::to_string(p.first - 1) +
                                 " of the zoom map are in no part"
                           : "the part '" + p.path + "' overlaps another";
      return 0;
    }
    at = p.end;
  }
  if (at != endBand) {
    error = at > endBand ? "the parts reach past band " + std::to_string(endBand - 1)
                         : "bands " + std::to_string(at) + ".." + std::to_string(endBand - 1) +
                               " of the zoom map are in no part";
    return 0;
  }
  OutputFile file;
  if (!file.Open(output)) {
    error = file.error();
    return 0;
  }
  const std::string head = ZoomMapHead(shape, firstBand, endBand);
  if (!file.Write(head.data(), head.size())) {
    error = file.error();
    return 0;
  }
  for (const Part& p : list) {
    std::ifstream in(p.path, std::ios::binary);
    ZoomMapShape s;
    int first = 0, end = 0;
    // Each part is read again from its start, so a part that changed since the first pass is
    // caught here.
    if (ReadHead(in, s, first, end) != 1) {
      error = "the part '" + p.path + "' changed while it was joined";
      return 0;
    }
    const std::string damaged = "the part '" + p.path + "' is damaged or truncated";
    for (int b = first; b < end; ++b) {
      BandHead h;
      const ZoomMapShape::BandPlace place = shape.Band(b);
      if (!ReadBandHead(in, h) || h.index != static_cast<uint32_t>(b) ||
          !BandSizesFit(h, static_cast<size_t>(place.rows) * place.width)) {
        error = damaged;
        return 0;
      }
      std::string packed(h.packed, '\0');
      if (!in.read(packed.data(), h.packed) ||
          !DecodeBand(h, packed, static_cast<size_t>(place.rows) * place.width, nullptr)) {
        error = damaged;
        return 0;
      }
      std::string record = "BAND";
      // The band header is rewritten from the fields just read, so the copied record is byte for
      // byte the part's.
      for (uint32_t v : {h.index, h.raw, h.packed, h.rawCrc, h.packedCrc}) Put32(record, v);
      record += packed;
      if (!file.Write(record.data(), record.size())) {
        error = file.error();
        return 0;
      }
    }
    unsigned char tail[8];
    // Each part must end with its own tail, counting its bands, and nothing after it.
    if (!in.read(reinterpret_cast<char*>(tail), 8) || std::memcmp(tail, "END!", 4) != 0 ||
        Get32(tail + 4) != static_cast<uint32_t>(end - first) || in.peek() != EOF) {
      error = damaged;
      return 0;
    }
  }
  const std::string tail = ZoomMapTail(endBand - firstBand);
  if (!file.Write(tail.data(), tail.size()) || !file.Commit()) {
    error = file.error();
    return 0;
  }
  return 1;
}

// Accepts only a whole map (bands 0 to Bands()). It records each band's file offset by reading
// headers and skipping packed bytes; band data is read later by BandRecords.
bool ZoomMapReader::Open(const std::string& path, std::string& error) {
  path_ = path;
  cache_.clear();
  offsets_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the zoom map '" + path + "'";
    return false;
  }
  int first = 0, end = 0;
  const int r = ReadHead(in, shape_, first, end);
  if (r <= 0) {
    error = "'" + path + "' is " + (r == 0 ? "no zoom map" : "a damaged zoom map");
    return false;
  }
  if (first != 0 || end != shape_.Bands()) {
    error = "'" + path + "' is one part of a zoom map: join the parts first (--join)";
    return false;
  }
  for (int b = 0; b < end; ++b) {
    BandHead h;
    const long long at = in.tellg();
    const ZoomMapShape::BandPlace place = shape_.Band(b);
    if (!ReadBandHead(in, h) || h.index != static_cast<uint32_t>(b) ||
        !BandSizesFit(h, static_cast<size_t>(place.rows) * place.width)) {
      error = "the zoom map '" + path + "' is damaged or truncated";
      return false;
    }
    offsets_.push_back(at);
    in.seekg(h.packed, std::ios::cur);
  }
  unsigned char tail[8];
  if (!in.read(reinterpret_cast<char*>(tail), 8) || std::memcmp(tail, "END!", 4) != 0 ||
      Get32(tail + 4) != static_cast<uint32_t>(end)) {
    error = "the zoom map '" + path + "' is damaged or truncated";
    return false;
  }
  return true;
}

// Returns the cached band, or reads, checks and decodes it into the cache. A band that fails its
// check is removed again, so a later call tries the file anew. The file is opened afresh on each
// miss.
const std::vector<ZoomMapReader::Point>* ZoomMapReader::BandRecords(int b, std::string& error) {
  const auto it = cache_.find(b);
  if (it != cache_.end()) return &it->second;
  std::ifstream in(path_, std::ios::binary);
  in.seekg(offsets_[static_cast<size_t>(b)]);
  BandHead h;
  const ZoomMapShape::BandPlace place = shape_.Band(b);
  std::vector<Point>& records = cache_[b];
  std::string packed;
  bool ok = ReadBandHead(in, h) && BandSizesFit(h, static_cast<size_t>(place.rows) * place.width);
  if (ok) {
    packed.assign(h.packed, '\0');
    ok = static_cast<bool>(in.read(packed.data(), h.packed)) &&
         DecodeBand(h, packed, static_cast<size_t>(place.rows) * place.width, &records);
  }
  if (!ok) {
    cache_.erase(b);
    error = "the zoom map '" + path_ + "' is damaged: band " + std::to_string(b) +
            " fails its check";
    return nullptr;
  }
  return &records;
}

// The first pass maps each pixel to end-picture coordinates or to a fractional (row, column) of
// the rings and tracks the ring rows used. Next, bands are loaded and cache entries below the
// first needed band are dropped. The second pass interpolates each pixel from four neighbouring
// samples.
bool ZoomMapReader::Frame(double log2Height, int width, int height, double sine, double cosine,
                          int threads, std::vector<EscapeRecord>& out, std::string& error) {
  const ZoomMapShape& s = shape_;
  const double pixel = std::exp2(log2Height) / height;
  const double endPixel = std::exp2(s.log2EndHalf + 1) / s.endSide;
  const double half = s.endSide / 2.0;
  const size_t n = static_cast<size_t>(width) * height;
  // Where each pixel samples: the end picture (kind 1, its coordinates) or the levels
  // (kind 0, row and column coordinates).
  std::vector<double> u(n), v(n);
  std::vector<char> kind(n);
  double lowRow = s.mapRows, highRow = -1;
  std::mutex reach;
  ParallelFor(height, threads, [&](int firstY, int endY) {
    double low = s.mapRows, high = -1;
    for (int y = firstY; y < endY; ++y) {
      for (int x = 0; x < width; ++x) {
        // Pictures sample each pixel at its upper left corner.
        const double sx = (x - width / 2.0) * pixel, sy = (height / 2.0 - y) * pixel;
        // Rotates the frame offset by the angle whose sine and cosine are given, about the end
        // view's centre.
        const double px = sx * cosine - sy * sine, py = sy * cosine + sx * sine;
        const size_t k = static_cast<size_t>(y) * width + x;
        const double ex = px / endPixel + half, ey = half - py / endPixel;
        // Pixels inside the end square use it directly: ex is its column and ey its row, both
        // fractional.
        if (ex >= 0 && ey >= 0 && ex <= s.endSide - 1 && ey <= s.endSide - 1) {
          kind[k] = 1;
          u[k] = ey;
          v[k] = ex;
          continue;
        }
        const double r = std::hypot(px, py);
        // Inverts r = 2^(log2Outer − row·log2Step). A point at the outer radius gives row 0, and
        // one at half that radius gives 1/0.00131 ≈ 764 rows for the 1920x1080 step.
        double row = (s.log2Outer - std::log2(r)) / s.log2Step;
        // Points outside the outer ring take row 0.
        row = std::clamp(row, 0.0, static_cast<double>(s.mapRows - 1));
        double angle = std::atan2(py, px);
        if (angle < 0) angle += kTwoPi;
        kind[k] = 0;
        u[k] = row;
        // atan2 plus 2π for negative angles gives [0, 2π), so the column lies in [0, columns); the
        // level lookup wraps column + 1 back to 0.
        v[k] = angle / kTwoPi * s.columns;
        low = std::min(low, row);
        high = std::max(high, row);
      }
    }
    std::lock_guard<std::mutex> lock(reach);
    lowRow = std::min(lowRow, low);
    highRow = std::max(highRow, high);
  });
  // The bands this frame needs are read; the ones above it are let go (frames go deeper).
  const int levels = s.LevelBands();
  std::vector<const std::vector<Point>*> bands(static_cast<size_t>(s.Bands()), nullptr);
  int firstBand = levels, lastBand = -1;
  if (highRow >= 0) {
    firstBand = static_cast<int>(std::floor(lowRow)) / s.bandRows;
    // The row after the deepest one used is included because it is the interpolation partner,
    // capped at the last row.
    lastBand = std::min(s.mapRows - 1, static_cast<int>(std::floor(highRow)) + 1) / s.bandRows;
  }
  // Cache entries below the first needed band are dropped. End bands have indices at or above
  // levels and stay; a frame with no ring pixels drops every ring band.
  for (auto it = cache_.begin(); it != cache_.end();)
    it = it->first < firstBand ? cache_.erase(it) : std::next(it);
  for (int b = firstBand; b <= lastBand; ++b)
    if (!(bands[static_cast<size_t>(b)] = BandRecords(b, error))) return false;
  // The end bands are always loaded.
  for (int b = levels; b < s.Bands(); ++b)
    if (!(bands[static_cast<size_t>(b)] = BandRecords(b, error))) return false;

  auto level = [&](int row, int column) -> const Point& {
    column %= s.columns;
    const auto& band = *bands[static_cast<size_t>(row / s.bandRows)];
    return band[static_cast<size_t>(row % s.bandRows) * s.columns + column];
  };
  auto endPoint = [&](int row, int column) -> const Point& {
    const auto& band = *bands[static_cast<size_t>(levels + row / s.bandRows)];
    return band[static_cast<size_t>(row % s.bandRows) * s.endSide + column];
  };
  out.assign(n, EscapeRecord());
  ParallelFor(height, threads, [&](int firstY, int endY) {
    for (size_t k = static_cast<size_t>(firstY) * width; k < static_cast<size_t>(endY) * width;
         ++k) {
      const bool end = kind[k] != 0;
      const int rowLimit = end ? s.endSide - 1 : s.mapRows - 1;
      const int r0 = std::min(static_cast<int>(u[k]), rowLimit);
      const int c0 = static_cast<int>(v[k]);
      // At the edge the second row and column repeat the first, and u − r0 then gives their
      // weight.
      const int r1 = std::min(r0 + 1, rowLimit);
      const int c1 = end ? std::min(c0 + 1, s.endSide - 1) : c0 + 1;
      const double fr = u[k] - r0, fc = v[k] - c0;
      const Point* q[4];
      if (end) {
        q[0] = &endPoint(r0, c0), q[1] = &endPoint(r0, c1);
        q[2] = &endPoint(r1, c0), q[3] = &endPoint(r1, c1);
      } else {
        q[0] = &level(r0, c0), q[1] = &level(r0, c1);
        q[2] = &level(r1, c0), q[3] = &level(r1, c1);
      }
      // Bilinear weights: for example, fr 0.25 and fc 0.5 give 0.375, 0.375, 0.125 and 0.125.
      const double w[4] = {(1 - fr) * (1 - fc), (1 - fr) * fc, fr * (1 - fc), fr * fc};
      bool inside = false;
      for (const Point* p : q) inside = inside || p->Inside();
      // If any corner is inside, values are not blended: the nearest of the four corners is copied
      // as it is, whether or not that corner is itself inside.
      if (inside) {
        const Point& nearest = *q[(fr >= 0.5 ? 2 : 0) + (fc >= 0.5 ? 1 : 0)];
        out[k].count = nearest.count;
        out[k].fraction = nearest.fraction;
        continue;
      }
      double value = 0;
      for (int j = 0; j < 4; ++j) value += w[j] * q[j]->Value();
      EscapeRecord r;
      // The blended Value() is split back into a whole count and a fraction: 12.3 becomes count 12
      // and fraction 0.3.
      r.count = static_cast<int32_t>(std::floor(value));
      r.fraction = static_cast<float>(value - r.count);
      out[k] = r;
    }
  });
  return true;
}

// Returns one log2 height per frame, linear in t from start to the end height. Eased movies use t
// − sin(2πt)/2π, which has zero slope at both ends; for three frames t is 0, 0.5 and 1 either way.
// A single frame gets t = 1, the end view.
std::vector<double> ZoomMovieHeights(const ZoomMapShape& shape, int frames, bool eased,
                                     int width, int height) {
  // The first frame's corners stay within the map.
  const double start = std::min(shape.log2StartHeight,
                                shape.log2Outer - std::log2(CornerFactor(width, height)));
  std::vector<double> heights;
  for (int i = 0; i < frames; ++i) {
    double t = frames > 1 ? static_cast<double>(i) / (frames - 1) : 1.0;
    if (eased) t -= std::sin(kTwoPi * t) / kTwoPi;
    heights.push_back(start + (shape.log2EndHeight - start) * t);
  }
  return heights;
}

// For the histogram method the distribution is built from this frame's records alone, then each
// row range is indexed and coloured in parallel.
void ColourZoomFrame(const Fractal& f, const std::vector<EscapeRecord>& records, int width,
                     int height, uint8_t* rgba) {
  ColourContext c;
  MakeColourContext(f, c);
  ValueDistribution distribution;
  if (c.settings.method == ColouringMethod::kHistogram) {
    std::vector<double> values;
    SampleValues(records.data(), width, 0, height, values);
    distribution.Build(values);
    c.distribution = &distribution;
  }
  ParallelFor(height, f.renderThreads, [&](int firstY, int endY) {
    const size_t first = static_cast<size_t>(firstY) * width;
    const size_t n = static_cast<size_t>(endY - firstY) * width;
    std::vector<int> indices(n);
    for (size_t k = 0; k < n; ++k) indices[k] = IndexOfRecord(f, records[first + k]);
    ColourPixels(c, records.data() + first, indices.data(), n, rgba + 4 * first);
  });
}
