/*
 * Builds and reshapes the terrain's height field and finds the files it can come from. Allocate
 * sizes three parallel arrays, the building functions fill heights and colours from colour indices
 * or pixels, and every operation ends by recomputing normals. NormalsWorker computes those per
 * vertex on several workers that share one NormalsJob and poll an abort flag. ReadHeightmapFile
 * supplies the grey bytes TerrainFromPixels may use, and the source list walks folders for images
 * while leaving out the heightmaps that HeightmapPathOf names. terrainHeight is shared state:
 * ChangeTerrainHeight scales it, and InvertTerrain reflects heights against it.
 */
#include "terrain/height_field.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "engine/worker_jobs.h"
#include "platform/paths.h"

// Changed only by ChangeTerrainHeight; the value carries over to every terrain built later in the
// same run.
double terrainHeight = kInitialTerrainHeight;

namespace {

// Frees first, so any false return leaves the terrain empty with width and height 0. Below 2 x 2 a
// vertex would have no neighbour in some direction, and VertexNormal's tables would reach outside
// the grid. Example: 640 x 480 gives 307200 heights and 921600 colour floats and 921600 normal
// floats.
bool Allocate(Terrain& t, int width, int height) {
  FreeTerrain(t);
  if (width < 2 || height < 2) return false;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // A size too large for the vector throws length_error rather than bad_alloc; both become a false
  // return.
  try {
    t.heights.assign(n, 0.0f);
    t.colours.assign(n * 3, 0.0f);
    t.normals.assign(n * 3, 0.0f);
  } catch (const std::bad_alloc&) {
    FreeTerrain(t);
    return false;
  } catch (const std::length_error&) {
    FreeTerrain(t);
    return false;
  }
  // Set only after all three arrays exist, so Empty() stays true while allocation is incomplete.
  t.width = width;
  t.height = height;
  return true;
}

// Little-endian 16-bit value, the byte order of the header fields read below.
unsigned Get16(const uint8_t* p) { return p[0] | (static_cast<unsigned>(p[1]) << 8); }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- normals ----

struct Vec {
  double x, y, z;
};

// Edge vector from vertex (c0, r0) to (c, r): one unit per column and per row, with the height
// difference as y. (c, r) must lie inside the grid, and VertexNormal's tables name only neighbours
// that exist.
Vec Sub(const Terrain& t, int c, int r, int c0, int r0) {
  return {static_cast<double>(c - c0), static_cast<double>(t.H(c, r)) - t.H(c0, r0),
          static_cast<double>(r - r0)};
}

Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector stays zero instead of dividing by zero; VertexNormal then falls back to straight
// up.
Vec Unit(Vec v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (l == 0.0) return {0.0, 0.0, 0.0};
  return {v.x / l, v.y / l, v.z / l};
}

// Neighbour offsets (column, row): N is the row above.
enum Dir { N, S, W, E, NW, NE, SW, SE };
// Indexed by Dir: kDc[W] = -1 moves one column left, and kDr[N] = -1 moves one row up.
constexpr int kDc[] = {0, 0, -1, 1, -1, 1, -1, 1};
constexpr int kDr[] = {-1, 1, 0, 0, -1, -1, 1, 1};

struct Pair {
  Dir a, b;
};
// The triangles of a vertex by its place in the grid.
constexpr Pair kInterior[] = {{W, SW}, {SW, S}, {S, SE}, {SE, E},
                              {E, NE}, {NE, N}, {N, NW}, {NW, W}};
// Edge and corner vertices use only the triangles whose neighbours exist. Every pair here and in
// kInterior is ordered so that flat ground gives (0, 1, 0). Example {S, E}: S = (0, 0, 1), E = (1,
// 0, 0), and Cross gives (0, 1, 0).
constexpr Pair kFirstRowFirstCol[] = {{S, E}};
constexpr Pair kFirstRowInner[] = {{W, S}, {S, E}};
constexpr Pair kFirstRowLastCol[] = {{W, S}};
constexpr Pair kInnerRowFirstCol[] = {{E, N}, {S, E}};
constexpr Pair kInnerRowLastCol[] = {{N, W}, {W, S}};
constexpr Pair kLastRowFirstCol[] = {{E, N}};
constexpr Pair kLastRowInner[] = {{E, N}, {N, W}};
constexpr Pair kLastRowLastCol[] = {{N, W}};

// Adds each triangle's unit normal, not its area-weighted one, so every adjacent triangle counts
// the same whatever its size or slope.
template <size_t K>
Vec SumOf(const Terrain& t, int c, int r, const Pair (&pairs)[K]) {
  Vec sum{0, 0, 0};
  for (const Pair& p : pairs) {
    const Vec a = Sub(t, c + kDc[p.a], r + kDr[p.a], c, r);
    const Vec b = Sub(t, c + kDc[p.b], r + kDr[p.b], c, r);
    const Vec n = Unit(Cross(a, b));
    sum.x += n.x;
    sum.y += n.y;
    sum.z += n.z;
  }
  return sum;
}

Vec VertexNormal(const Terrain& t, int c, int r) {
  const int lastC = t.width - 1, lastR = t.height - 1;
  Vec s;
  if (r == 0)
    s = c == 0 ? SumOf(t, c, r, kFirstRowFirstCol)
               : c == lastC ? SumOf(t, c, r, kFirstRowLastCol) : SumOf(t, c, r, kFirstRowInner);
  else if (r == lastR)
    s = c == 0 ? SumOf(t, c, r, kLastRowFirstCol)
               : c == lastC ? SumOf(t, c, r, kLastRowLastCol) : SumOf(t, c, r, kLastRowInner);
  else
    s = c == 0 ? SumOf(t, c, r, kInnerRowFirstCol)
               : c == lastC ? SumOf(t, c, r, kInnerRowLastCol) : SumOf(t, c, r, kInterior);
  Vec n = Unit(s);
  // When opposing normals cancel to zero length, straight up is used in their place.
  if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) n = {0.0, 1.0, 0.0};
  n.z = -n.z;
  return n;
}

struct NormalsJob {
  Terrain* terrain;
  int threads;
};

// Worker k walks every row but only columns k, k + threads, and so on, so no two workers write the
// same normal, and heights are only read. Example: with 4 threads, worker 1 takes columns 1, 5, 9
// and onward. The abort flag is checked before each vertex, and normals left unreached keep the
// straight-up value set beforehand.
void NormalsWorker(WorkerBlock& block) {
  const NormalsJob& job = *static_cast<const NormalsJob*>(block.context);
  Terrain& t = *job.terrain;
  for (int r = 0; r < t.height; ++r) {
    block.currentRow.store(r, std::memory_order_relaxed);
    for (int c = block.threadIndex; c < t.width; c += job.threads) {
      if (block.abortFlag.load(std::memory_order_relaxed)) return;
      const Vec n = VertexNormal(t, c, r);
      float* out = &t.normals[(static_cast<size_t>(r) * t.width + c) * 3];
      out[0] = static_cast<float>(n.x);
      out[1] = static_cast<float>(n.y);
      out[2] = static_cast<float>(n.z);
    }
  }
}

}  // namespace

// ---- heightmap ----

int ReadHeightmapFile(const std::string& path, Heightmap& out) {
  // Reset first, so every error return leaves an empty heightmap.
  out = Heightmap{};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -5;
  // Closes the file on every return path below.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};

  uint8_t h[18];
  // Header layout: byte 0 is the identifier length, 1 the colour-map flag, 2 the image type, 5 to
  // 7 the colour-map length and entry bits, 12 to 15 the width and height, 16 the bits per pixel,
  // and 17 the descriptor.
  if (std::fread(h, 1, sizeof h, f) != sizeof h) return -4;
  const int type = h[2];
  if (type == 1) return -3;
  if (type != 2 && type != 3) return -1;
  const uint64_t width = Get16(h + 12), height = Get16(h + 14);
  const int bits = h[16];
  if (width == 0 || height == 0 || (bits != 8 && bits != 24 && bits != 32)) return -1;
  // Descriptor bit 0x20 set means the first stored row is the top one.
  const bool topFirst = (h[17] & 0x20) != 0;
  // The identifier, and a colour map a true-colour file may carry, come before the pixels.
  uint64_t skip = h[0];
  // Colour-map size is the entry count times the bytes per entry, rounded up: 256 entries of 24
  // bits skip 768 bytes.
  if (h[1] != 0) skip += static_cast<uint64_t>(Get16(h + 5)) * ((h[7] + 7) / 8);

  const uint64_t bpp = static_cast<uint64_t>(bits) / 8;
  // Width and height are at most 65535, so these 64-bit products cannot overflow: at most about
  // 4.3e9 pixels and 1.7e10 bytes.
  const uint64_t pixels = width * height;
  const uint64_t bytes = pixels * bpp;
  // A header that promises more than the file holds is a short file, found before any
  // allocation of the promised size.
  if (std::fseek(f, 0, SEEK_END) != 0) return -4;
  const long size = std::ftell(f);
  // The file must hold the header, the skipped bytes and every pixel; extra bytes at the end are
  // allowed.
  if (size < 0 || static_cast<uint64_t>(size) < 18 + skip + bytes) return -4;
  if (std::fseek(f, static_cast<long>(18 + skip), SEEK_SET) != 0) return -4;

  std::vector<uint8_t> raw, grey;
  try {
    raw.resize(static_cast<size_t>(bytes));
    // Only colour files need a second buffer for the converted grey bytes.
    if (bpp != 1) grey.resize(static_cast<size_t>(pixels));
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (const std::length_error&) {
    return -2;
  }
  if (std::fread(raw.data(), 1, raw.size(), f) != raw.size()) return -4;
  if (bpp != 1) {
    for (size_t i = 0; i < static_cast<size_t>(pixels); ++i) {
      const uint8_t* p = &raw[i * bpp];  // blue, green, red (, alpha)
      // Truncated, not rounded: green 100, red 200, blue 0 gives 59 + 60 = 119.
      grey[i] = static_cast<uint8_t>(static_cast<int>(0.59 * p[1] + 0.30 * p[2] + 0.11 * p[0]));
    }
    raw.swap(grey);
  }
  if (topFirst) {
    const size_t w = static_cast<size_t>(width);
    // Swaps rows pairwise from both ends inward; the middle row of an odd height stays where it
    // is.
    for (size_t a = 0, b = static_cast<size_t>(height) - 1; a < b; ++a, --b)
      std::swap_ranges(raw.begin() + static_cast<std::ptrdiff_t>(a * w),
                       raw.begin() + static_cast<std::ptrdiff_t>((a + 1) * w),
                       raw.begin() + static_cast<std::ptrdiff_t>(b * w));
  }
  // Both fit in int, since they came from 16-bit fields.
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.grey.swap(raw);
  return 0;
}

// ---- building ----

bool TerrainFromIndices(Terrain& t, int width, int height, const int* indices,
                        const uint8_t* paletteRgb) {
  // A null pointer returns before the terrain is touched; a failed Allocate has already emptied
  // it.
  if (!indices || !paletteRgb || !Allocate(t, width, height)) return false;
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) {
      const int v = std::clamp(indices[static_cast<size_t>(r) * width + x], 0, 255);
      // Picture column x lands in vertex column width - 1 - x, which gives the mirrored grid.
      const size_t i = static_cast<size_t>(r) * width + (width - 1 - x);
      // Index 0 gives height 1, index 255 gives 0, and index 51 gives 0.8. The colour uses the
      // clamped index too, so 256 palette entries always suffice.
      t.heights[i] = 1.0f - static_cast<float>(v) / 255.0f;
      for (int k = 0; k < 3; ++k)
        t.colours[i * 3 + k] = static_cast<float>(paletteRgb[v * 3 + k]) / 255.0f;
    }
  }
  return true;
}

bool TerrainFromPixels(Terrain& t, int width, int height, const uint8_t* rgb,
                       const Heightmap* heightmap) {
  // The heightmap must match the picture exactly; a mismatch empties the terrain, just as a failed
  // Allocate would.
  if (heightmap && (heightmap->width != width || heightmap->height != height ||
                    heightmap->grey.size() != static_cast<size_t>(width) * height)) {
    FreeTerrain(t);
    return false;
  }
  if (!rgb || !Allocate(t, width, height)) return false;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int x = width - 1 - c;
      const uint8_t* p = rgb + (static_cast<size_t>(r) * width + x) * 3;
      const size_t i = static_cast<size_t>(r) * width + c;
      int b;
      if (heightmap)
        b = heightmap->grey[static_cast<size_t>(height - 1 - r) * width + x];
      else
        b = (p[0] + p[1] + p[2]) / 3;
      t.heights[i] = 1.0f - static_cast<float>(b) / 255.0f;
      for (int k = 0; k < 3; ++k) t.colours[i * 3 + k] = static_cast<float>(p[k]) / 255.0f;
    }
  }
  return true;
}

// ---- operations ----

void NormaliseTerrain(Terrain& t, double lower, double upper, int threads, const AbortPoll& poll) {
  if (t.Empty()) return;
  double largest = lower, smallest = upper;
  for (float h : t.heights) {
    largest = std::max(largest, static_cast<double>(h));
    smallest = std::min(smallest, static_cast<double>(h));
  }
  // With a span of zero the division is skipped, and every height becomes lower.
  const double span = largest - smallest;
  for (float& h : t.heights)
    h = span > 0.0 ? static_cast<float>((upper - lower) * (h - smallest) / span - lower)
                   : static_cast<float>(lower);
  // The heights have changed, so the normals are rebuilt; an abort still keeps the rescaled
  // heights.
  ComputeTerrainNormals(t, threads, poll);
}

bool ComputeTerrainNormals(Terrain& t, int threads, const AbortPoll& poll) {
  if (t.Empty()) return true;
  // What an aborted computation leaves unreached must still light sensibly: straight up.
  for (size_t i = 0; i < t.normals.size(); i += 3) {
    t.normals[i] = 0.0f;
    t.normals[i + 1] = 1.0f;
    t.normals[i + 2] = 0.0f;
  }
  const int T = ClampThreadCount(threads);
  // One WorkerBlock per worker, each with its own thread index and a pointer to the shared job.
  NormalsJob job{&t, T};
  WorkerBlock blocks[kMaxRenderThreads];
  for (int i = 0; i < T; ++i) {
    blocks[i].threadIndex = i;
    blocks[i].context = &job;
  }
  bool aborted = false;
  // The callback polls on waits 9, 19, 29 and so on, and only until the first abort, which sets
  // every worker's flag. Without a poll function nothing here stops the workers.
  RunWorkers(blocks, T, NormalsWorker, [&](int wait, bool finished) {
    if (finished || !poll || wait % 10 != 9 || aborted) return;
    if (poll()) {
      aborted = true;
      for (int i = 0; i < T; ++i) blocks[i].abortFlag.store(1);
    }
  });
  return !aborted;
}

void SmoothTerrain(Terrain& t, int threads, const AbortPoll& poll) {
  if (t.Empty()) return;
  // Each pass updates in place along its direction, so a value mixes in its already-smoothed
  // neighbour and influence spreads along the whole line. Example: neighbour 0 and own value 1
  // give 0.8, and the next 1 gives 0.2 * 0.8 + 0.8 = 0.96.
  const float a = 0.2f, b = 0.8f;
  const int W = t.width, R = t.height;
  // The starting column or row of each pass has no predecessor and keeps its value for that pass.
  for (int r = 0; r < R; ++r)
    for (int c = 1; c < W; ++c) t.H(c, r) = a * t.H(c - 1, r) + b * t.H(c, r);
  for (int c = 0; c < W; ++c)
    for (int r = 1; r < R; ++r) t.H(c, r) = a * t.H(c, r - 1) + b * t.H(c, r);
  for (int r = 0; r < R; ++r)
    for (int c = W - 2; c >= 0; --c) t.H(c, r) = a * t.H(c + 1, r) + b * t.H(c, r);
  for (int c = 0; c < W; ++c)
    for (int r = R - 2; r >= 0; --r) t.H(c, r) = a * t.H(c, r + 1) + b * t.H(c, r);
  ComputeTerrainNormals(t, threads, poll);
}

void InvertTerrain(Terrain& t, int threads, const AbortPoll& poll) {
  if (t.Empty()) return;
  // Reflects against the current terrainHeight: after normalising to 0..64, height 10 becomes 54.
  for (float& h : t.heights) h = static_cast<float>(terrainHeight - h);
  ComputeTerrainNormals(t, threads, poll);
}

void ChangeTerrainHeight(Terrain& t, bool up, int threads, const AbortPoll& poll) {
  // Example: 64 becomes 96 going up, or about 42.7 going down; repeated presses compound.
  if (up)
    terrainHeight *= 1.5;
  else
    terrainHeight /= 1.5;
  NormaliseTerrain(t, 0.0, terrainHeight, threads, poll);
}

void FreeTerrain(Terrain& t) {
  t.width = t.height = 0;
  // Swapping with an empty vector releases the capacity, which clear() would keep.
  std::vector<float>().swap(t.heights);
  std::vector<float>().swap(t.colours);
  std::vector<float>().swap(t.normals);
}

// ---- the source list ----

namespace {
namespace fs = std::filesystem;

// Compared in lower case, so "Thumbs.db" and "Sky_HEIGHTMAP.TGA" are dropped too; heightmaps are
// looked up beside their images instead of being listed.
bool Excluded(const std::string& name) {
  const std::string lower = Lower(name);
  return name.empty() || name[0] == '.' || lower == "thumbs.db" ||
         EndsWith(lower, "_heightmap.tga");
}

void Walk(const fs::path& folder, const std::string& relative, std::vector<std::string>& out,
          int depth) {
  // Recursion stops 64 folders below the starting folder.
  if (depth > 64) return;
  // The error_code overloads keep the walk from throwing; an unreadable folder adds nothing.
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return;
  struct Item {
    std::string name, key;
    bool folder;
  };
  std::vector<Item> items;
  // An error while advancing ends this folder's listing but keeps the entries already collected.
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (Excluded(name)) continue;
    std::error_code e1;
    const bool link = it->is_symlink(e1);
    // A link to a folder is neither a folder here nor a regular file, so it is dropped; a link to
    // a file is listed.
    const bool dir = !link && it->is_directory(e1);
    bool file = it->is_regular_file(e1);  // follows a link to a file
    if (e1) continue;
    if (dir || file) items.push_back({name, Lower(name), dir});
  }
  // Ties on the lower-case key fall back to the exact name, so "A.png" and "a.png" keep a fixed
  // order. Folders and files share one ordering.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });
  // Depth first: a folder's contents appear at its sorted place, each prefixed with the folder's
  // relative path.
  for (const Item& i : items) {
    if (i.folder)
      Walk(folder / i.name, relative + i.name + "/", out, depth + 1);
    else
      out.push_back(relative + i.name);
  }
}
}  // namespace

std::vector<std::string> TerrainSourceEntries(const std::string& programFolder,
                                              const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  // Copied so a slash can be added: "Wallpapers" yields entries such as "Wallpapers/Sky.jpg".
  for (std::string folder : folders) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    Walk(fs::path(programFolder + folder), folder, out, 0);
  }
  return out;
}

std::string HeightmapPathOf(const std::string& imagePath) {
  // Only a dot after the last slash counts as an extension: "a.b/c" gives "a.b/c_Heightmap.tga",
  // and "Render_To_File/Sky.jpg" gives "Render_To_File/Sky_Heightmap.tga".
  const size_t slash = imagePath.find_last_of('/');
  const size_t dot = imagePath.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? imagePath.substr(0, dot) : imagePath) + "_Heightmap.tga";
}

std::string FindHeightmapBeside(const std::string& programFolder, const std::string& imagePath) {
  const std::string path = ResolveCaseInsensitive(programFolder + HeightmapPathOf(imagePath));
  std::error_code error;
  // A path that is not a regular file, or whose check fails, yields the empty string.
  return std::filesystem::is_regular_file(path, error) ? path : std::string();
}
