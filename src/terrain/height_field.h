// The terrain's height field: a grid of vertices with height, colour and normal, built from a
// picture of colour indices, from image pixels or from a heightmap, and the operations the
// viewer's keys call. Pure: no SDL, no OpenGL; the normals use the engine's worker scheme.
//
// Contents
//   Terrain, terrainHeight                                     the one height field of the run
//   Heightmap, ReadHeightmapFile                               the Targa heightmap reader
//   TerrainFromIndices, TerrainFromPixels                      building
//   NormaliseTerrain, ComputeTerrainNormals, SmoothTerrain,
//   InvertTerrain, ChangeTerrainHeight, FreeTerrain            operations
//   TerrainSourceEntries, HeightmapPathOf                      the source list
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The grid is the picture mirrored left to right: vertex column c is picture column
// width - 1 - c, row r is picture row r from the top. Vertex (c, r) is at index c + r * width.
struct Terrain {
  int width = 0, height = 0;
  std::vector<float> heights;  // width * height
  std::vector<float> colours;  // width * height * 3, red, green, blue in 0..1
  std::vector<float> normals;  // width * height * 3, unit vectors, z already negated

  bool Empty() const { return width <= 0 || height <= 0 || heights.empty(); }
  float& H(int c, int r) { return heights[static_cast<size_t>(r) * width + c]; }
  float H(int c, int r) const { return heights[static_cast<size_t>(r) * width + c]; }
};

// The height the terrain spans after building (0 to terrainHeight); kept for the run.
extern double terrainHeight;
constexpr double kInitialTerrainHeight = 64.0;

// ---- heightmap -------------------------------------------------------------------------------

// One grey byte a pixel, bottom row first (as render to file stores it).
struct Heightmap {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
};

// Reads an uncompressed Targa heightmap: type 3 (grey) or 2 (true colour), 8, 24 or 32 bits.
// Colour pixels become grey = (int)(0.59 g + 0.30 r + 0.11 b). The identifier field is
// skipped, and a file stored top row first is turned round so grey is always bottom row
// first. 0 on success; -5 the file cannot be opened, -4 read error or a file shorter than
// its header says, -3 a colour-mapped file (type 1), -2 out of memory, -1 any other type,
// a size of zero or a bit depth other than 8, 24 or 32.
int ReadHeightmapFile(const std::string& path, Heightmap& out);

// ---- building --------------------------------------------------------------------------------

// From a picture of colour indices (top row first) and its palette (256 x red, green, blue
// bytes): height 1 - v / 255, colour palette[v] / 255. Indices outside 0..255 are clamped.
// False (and an empty terrain) for a grid under 2 x 2 or no memory.
bool TerrainFromIndices(Terrain& t, int width, int height, const int* indices,
                        const uint8_t* paletteRgb);

// From image pixels (red, green, blue bytes, top row first, rows of width * 3 bytes): the
// colour is the pixel's, the height value b the heightmap's byte of the same picture pixel
// when one is given, otherwise the mean of red, green and blue; height 1 - b / 255. False
// for a grid under 2 x 2, a heightmap of another size, or no memory.
bool TerrainFromPixels(Terrain& t, int width, int height, const uint8_t* rgb,
                       const Heightmap* heightmap);

// ---- operations ------------------------------------------------------------------------------

// Called by the normal computation at every tenth 100 ms wait; true stops the workers.
using AbortPoll = std::function<bool()>;

// Rescales the heights to span lower..upper (a terrain of equal heights becomes flat at
// lower), then computes the normals.
void NormaliseTerrain(Terrain& t, double lower, double upper, int threads,
                      const AbortPoll& poll = nullptr);

// Vertex normals from the triangles each vertex forms with its neighbours, on `threads`
// workers (worker k takes columns k, k + T, ...). Normals not reached before an abort are
// (0, 1, 0). True when all were computed.
bool ComputeTerrainNormals(Terrain& t, int threads, const AbortPoll& poll = nullptr);

// Four smoothing passes (rightwards, downwards, leftwards, upwards, each 0.2 of the previous
// value and 0.8 of its own), then the normals.
void SmoothTerrain(Terrain& t, int threads, const AbortPoll& poll = nullptr);

// Every height h becomes terrainHeight - h; then the normals.
void InvertTerrain(Terrain& t, int threads, const AbortPoll& poll = nullptr);

// terrainHeight times 1.5 (up) or divided by 1.5, then NormaliseTerrain(0, terrainHeight).
void ChangeTerrainHeight(Terrain& t, bool up, int threads, const AbortPoll& poll = nullptr);

// Releases every array; harmless on an empty terrain.
void FreeTerrain(Terrain& t);

// ---- the source list ---------------------------------------------------------------------------

// Every file below programFolder + each of the folders (in the order given), as paths relative
// to programFolder with "/" separators: folders are walked depth first with names in order
// (letter case ignored); hidden names, "thumbs.db" and names ending in "_Heightmap.tga" (case
// ignored) are left out, links to folders are not followed, unreadable folders are skipped.
std::vector<std::string> TerrainSourceEntries(const std::string& programFolder,
                                              const std::vector<std::string>& folders);

// The heightmap render to file writes beside an image: the name without its extension (the
// part after the last dot of the file name) + "_Heightmap.tga".
std::string HeightmapPathOf(const std::string& imagePath);

// The heightmap file beside the image entry (relative to programFolder), its name matched
// without letter case ("SKY_HEIGHTMAP.TGA" beside "Sky.jpg"); empty when there is none.
std::string FindHeightmapBeside(const std::string& programFolder, const std::string& imagePath);
