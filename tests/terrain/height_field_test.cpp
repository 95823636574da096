// The height field without a window: the heightmap reader, building from indices, pixels and
// heightmaps, normalising, normals on every thread count, smoothing, inverting, the source list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "terrain/height_field.h"
#include "test_support.h"

namespace {

// An 18-byte Targa header and the bytes after it.
std::string Tga(int type, int width, int height, int bits, const std::string& pixels,
                int descriptor = 0, const std::string& identifier = "") {
  std::string h(18, '\0');
  h[0] = static_cast<char>(identifier.size());
  h[2] = static_cast<char>(type);
  h[12] = static_cast<char>(width & 255);
  h[13] = static_cast<char>(width >> 8);
  h[14] = static_cast<char>(height & 255);
  h[15] = static_cast<char>(height >> 8);
  h[16] = static_cast<char>(bits);
  h[17] = static_cast<char>(descriptor);
  return h + identifier + pixels;
}

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

struct Reset {
  Reset() { terrainHeight = kInitialTerrainHeight; }
  ~Reset() { terrainHeight = kInitialTerrainHeight; }
};

}  // namespace

// ---- the heightmap reader ----

TEST(HeightmapReader, TypesBitsOrientationAndCodes) {
  TempDir dir;
  // 24 bits: blue, green, red; grey = (int)(0.59 g + 0.30 r + 0.11 b).
  const std::string colour24 = Bytes({10, 200, 100, 0, 0, 0, 255, 255, 255, 1, 2, 3});
  const std::string colour32 = Bytes({10, 200, 100, 77, 0, 0, 0, 0, 255, 255, 255, 0, 1, 2, 3, 0});
  struct Case {
    const char* name;
    std::string bytes;
    int code;
    std::vector<int> grey;  // bottom row first
  } cases[] = {
      {"grey 8", Tga(3, 2, 2, 8, Bytes({1, 2, 3, 4})), 0, {1, 2, 3, 4}},
      {"colour 24", Tga(2, 2, 2, 24, colour24), 0, {149, 0, 255, 2}},
      {"colour 32", Tga(2, 2, 2, 32, colour32), 0, {149, 0, 255, 2}},
      {"grey 8 of type 2", Tga(2, 2, 1, 8, Bytes({5, 6})), 0, {5, 6}},
      {"identifier skipped", Tga(3, 2, 1, 8, Bytes({7, 8}), 0, "ident"), 0, {7, 8}},
      {"stored top row first", Tga(3, 2, 2, 8, Bytes({1, 2, 3, 4}), 0x20), 0, {3, 4, 1, 2}},
      {"longer than needed", Tga(3, 1, 1, 8, Bytes({9, 9, 9})), 0, {9}},
      {"truncated pixels", Tga(3, 2, 2, 8, Bytes({1, 2, 3})), -4, {}},
      {"truncated header", std::string(10, '\0'), -4, {}},
      {"empty file", "", -4, {}},
      {"65535 x 65535 in a tiny file", Tga(3, 65535, 65535, 8, "abc"), -4, {}},
      {"colour-mapped", Tga(1, 2, 2, 8, Bytes({1, 2, 3, 4})), -3, {}},
      {"run-length grey", Tga(11, 2, 2, 8, Bytes({1, 2, 3, 4})), -1, {}},
      {"run-length colour", Tga(10, 2, 2, 24, colour24), -1, {}},
      {"16 bits", Tga(2, 2, 2, 16, Bytes({1, 2, 3, 4, 5, 6, 7, 8})), -1, {}},
      {"zero width", Tga(3, 0, 2, 8, ""), -1, {}},
      {"zero height", Tga(3, 2, 0, 8, ""), -1, {}},
  };
  for (const Case& c : cases) {
    dir.write("h.tga", c.bytes);
    Heightmap hm;
    EXPECT_EQ(ReadHeightmapFile(dir.file("h.tga"), hm), c.code) << c.name;
    if (c.code == 0) {
      ASSERT_EQ(hm.grey.size(), c.grey.size()) << c.name;
      for (size_t i = 0; i < c.grey.size(); ++i) EXPECT_EQ(hm.grey[i], c.grey[i]) << c.name << " " << i;
    } else {
      EXPECT_TRUE(hm.grey.empty()) << c.name;
    }
  }
  Heightmap hm;
  EXPECT_EQ(ReadHeightmapFile(dir.file("missing.tga"), hm), -5);
  EXPECT_EQ(ReadHeightmapFile(dir.path(), hm), -4) << "a folder is no file";
}

// ---- building ----

namespace {
void ExpectColour(const Terrain& t, int c, int r, int red, int green, int blue) {
  const size_t i = (static_cast<size_t>(r) * t.width + c) * 3;
  EXPECT_FLOAT_EQ(t.colours[i], red / 255.0f) << c << "," << r;
  EXPECT_FLOAT_EQ(t.colours[i + 1], green / 255.0f) << c << "," << r;
  EXPECT_FLOAT_EQ(t.colours[i + 2], blue / 255.0f) << c << "," << r;
}
}  // namespace

TEST(TerrainBuilding, ImageAndHeightmapAreMirroredAndTheHeightmapReadBottomRowFirst) {
  // A 3 x 2 picture whose pixels all differ: pixel (x, y) has red 10 x + 100 y + 1.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) rgb.insert(rgb.end(), {static_cast<uint8_t>(10 * x + 100 * y + 1),
                                                      static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
  // Its heightmap as render to file stores it: the picture's bottom row first.
  Heightmap hm;
  hm.width = 3;
  hm.height = 2;
  hm.grey = {30, 60, 90,   // picture row 1
             0, 120, 240}; // picture row 0
  Terrain t;
  ASSERT_TRUE(TerrainFromPixels(t, 3, 2, rgb.data(), &hm));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      const int x = 2 - c;  // vertex column c is picture column width - 1 - c
      ExpectColour(t, c, r, 10 * x + 100 * r + 1, x, r);
      const int b = hm.grey[static_cast<size_t>(1 - r) * 3 + x];
      EXPECT_FLOAT_EQ(t.H(c, r), 1.0f - b / 255.0f) << c << "," << r;
    }

  // By brightness: the mean of the three channels.
  ASSERT_TRUE(TerrainFromPixels(t, 3, 2, rgb.data(), nullptr));
  EXPECT_FLOAT_EQ(t.H(0, 1), 1.0f - ((121 + 2 + 1) / 3) / 255.0f);
  const std::vector<uint8_t> white(6 * 3, 255);
  ASSERT_TRUE(TerrainFromPixels(t, 3, 2, white.data(), nullptr));
  for (float h : t.heights) EXPECT_EQ(h, 0.0f) << "white is low ground";

  // A heightmap of another size, or grids under 2 x 2, build nothing.
  Heightmap other = hm;
  other.width = 2;
  other.grey.resize(4);
  EXPECT_FALSE(TerrainFromPixels(t, 3, 2, rgb.data(), &other));
  EXPECT_TRUE(t.Empty());
  EXPECT_FALSE(TerrainFromPixels(t, 3, 1, rgb.data(), nullptr));
  EXPECT_FALSE(TerrainFromPixels(t, 1, 2, rgb.data(), nullptr));
  EXPECT_TRUE(t.Empty());
}

TEST(TerrainBuilding, ColourIndicesGiveHeightAndPaletteColourClamped) {
  std::vector<uint8_t> palette(256 * 3);
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = static_cast<uint8_t>(i);
    palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
    palette[i * 3 + 2] = 7;
  }
  const int indices[] = {0, 255, 300, -4, 128, 1};
  Terrain t;
  ASSERT_TRUE(TerrainFromIndices(t, 3, 2, indices, palette.data()));
  const int expected[] = {300, 255, 0, 1, 128, -4};  // mirrored rows
  for (int i = 0; i < 6; ++i) {
    const int v = std::clamp(expected[i], 0, 255);
    EXPECT_FLOAT_EQ(t.heights[static_cast<size_t>(i)], 1.0f - v / 255.0f) << i;
    ExpectColour(t, i % 3, i / 3, v, 255 - v, 7);
  }
}

// ---- normalising and height changes ----

TEST(TerrainHeights, NormaliseEqualHeightsAndHeightUp) {
  Reset reset;
  std::vector<uint8_t> palette(256 * 3, 100);
  const int indices[] = {255, 0, 128, 64};
  Terrain t;
  ASSERT_TRUE(TerrainFromIndices(t, 2, 2, indices, palette.data()));
  NormaliseTerrain(t, 0, terrainHeight, 2);
  EXPECT_FLOAT_EQ(t.H(1, 0), 0.0f) << "index 255 at the bottom";
  EXPECT_FLOAT_EQ(t.H(0, 0), 64.0f) << "index 0 on top";

  for (int i = 0; i < 3; ++i) ChangeTerrainHeight(t, true, 2);
  EXPECT_DOUBLE_EQ(terrainHeight, 216.0);
  EXPECT_FLOAT_EQ(t.H(0, 0), 216.0f);
  EXPECT_FLOAT_EQ(t.H(1, 0), 0.0f);
  // The next terrain keeps the height.
  Terrain next;
  ASSERT_TRUE(TerrainFromIndices(next, 2, 2, indices, palette.data()));
  NormaliseTerrain(next, 0, terrainHeight, 1);
  EXPECT_FLOAT_EQ(next.H(0, 0), 216.0f);
  ChangeTerrainHeight(next, false, 1);
  EXPECT_DOUBLE_EQ(terrainHeight, 144.0);
  EXPECT_FLOAT_EQ(next.H(0, 0), 144.0f);

  // Equal heights: flat at 0, lit from straight above, no division by zero.
  const int flat[] = {9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(TerrainFromIndices(t, 3, 2, flat, palette.data()));
  NormaliseTerrain(t, 0, terrainHeight, 3);
  for (float h : t.heights) EXPECT_EQ(h, 0.0f);
  for (size_t i = 0; i < t.normals.size(); i += 3) {
    EXPECT_EQ(t.normals[i], 0.0f);
    EXPECT_EQ(t.normals[i + 1], 1.0f);
    EXPECT_EQ(t.normals[i + 2], 0.0f);
  }
}

// ---- normals ----

namespace {
Terrain Grid(int w, int h, float (*height)(int c, int r)) {
  Terrain t;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 0);
  EXPECT_TRUE(TerrainFromPixels(t, w, h, rgb.data(), nullptr));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) t.H(c, r) = height(c, r);
  return t;
}

void ExpectNormal(const Terrain& t, int c, int r, double x, double y, double z, const char* what) {
  const double l = std::sqrt(x * x + y * y + z * z);
  const float* n = &t.normals[(static_cast<size_t>(r) * t.width + c) * 3];
  EXPECT_NEAR(n[0], x / l, 1e-5) << what << " at " << c << "," << r;
  EXPECT_NEAR(n[1], y / l, 1e-5) << what << " at " << c << "," << r;
  EXPECT_NEAR(n[2], z / l, 1e-5) << what << " at " << c << "," << r;
}

// A bumpy fixture: no two neighbouring slopes alike.
float Bumpy(int c, int r) { return static_cast<float>((c * 7 + r * 13 + c * r * 5) % 11); }
}  // namespace

TEST(TerrainNormals, TiltedPlaneEveryKindOfVertexOnEveryThreadCount) {
  // h = 0.5 c + 0.25 r: every triangle has the plane's normal (-0.5, 1, -0.25), whose z is
  // then negated for the view's rows running along -z. A 5 x 4 grid has every row of the
  // neighbour table: corners, inner edges and the interior.
  for (int threads : {1, 2, 3, 16}) {
    Terrain t = Grid(5, 4, [](int c, int r) { return 0.5f * c + 0.25f * r; });
    EXPECT_TRUE(ComputeTerrainNormals(t, threads));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 5; ++c) ExpectNormal(t, c, r, -0.5, 1.0, 0.25, "plane");
  }
}

TEST(TerrainNormals, BumpyCornersByHandAndTheSameOnEveryThreadCount) {
  Terrain one = Grid(7, 5, Bumpy);
  ComputeTerrainNormals(one, 1);
  // Each corner has one triangle. With dX the height difference to neighbour X:
  // (0, 0) from (S, E): (-dE, 1, dS); (6, 0) from (W, S): (dW, 1, dS);
  // (0, 4) from (E, N): (-dE, 1, -dN); (6, 4) from (N, W): (dW, 1, -dN).
  auto d = [&](int c, int r, int c2, int r2) { return Bumpy(c2, r2) - Bumpy(c, r); };
  ExpectNormal(one, 0, 0, -d(0, 0, 1, 0), 1, d(0, 0, 0, 1), "first row, first column");
  ExpectNormal(one, 6, 0, d(6, 0, 5, 0), 1, d(6, 0, 6, 1), "first row, last column");
  ExpectNormal(one, 0, 4, -d(0, 4, 1, 4), 1, -d(0, 4, 0, 3), "last row, first column");
  ExpectNormal(one, 6, 4, d(6, 4, 5, 4), 1, -d(6, 4, 6, 3), "last row, last column");
  // Every normal is a unit vector pointing up.
  for (size_t i = 0; i < one.normals.size(); i += 3) {
    const double l = std::hypot(one.normals[i], one.normals[i + 1], one.normals[i + 2]);
    EXPECT_NEAR(l, 1.0, 1e-5);
    EXPECT_GT(one.normals[i + 1], 0.0f);
  }
  for (int threads : {2, 3, 16}) {
    Terrain t = Grid(7, 5, Bumpy);
    ComputeTerrainNormals(t, threads);
    EXPECT_EQ(t.normals, one.normals) << threads << " threads";
  }
}

// ---- smoothing and inverting ----

TEST(TerrainSmoothing, FourPassesAgainstHandWorkedValues) {
  // Row 0: 0 10 0, row 1: 0 0 0. Rightwards: 0 8 1.6; downwards: row 1 0 1.6 0.32;
  // leftwards: 1.344 6.72 1.6 / 0.2688 1.344 0.32; upwards: row 0 1.12896 5.6448 1.344.
  Terrain t = Grid(3, 2, [](int c, int r) { return c == 1 && r == 0 ? 10.0f : 0.0f; });
  SmoothTerrain(t, 2);
  const float expected[] = {1.12896f, 5.6448f, 1.344f, 0.2688f, 1.344f, 0.32f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(t.heights[static_cast<size_t>(i)], expected[i], 1e-5) << i;
  // The normals follow the smoothed heights.
  Terrain fresh = t;
  ComputeTerrainNormals(fresh, 1);
  EXPECT_EQ(fresh.normals, t.normals);
}

TEST(TerrainSmoothing, InvertTwiceGivesTheHeightsBack) {
  Reset reset;
  Terrain t = Grid(6, 4, Bumpy);
  NormaliseTerrain(t, 0, terrainHeight, 2);
  const std::vector<float> before = t.heights;
  const std::vector<float> normalsBefore = t.normals;
  InvertTerrain(t, 2);
  EXPECT_FLOAT_EQ(t.H(0, 0), static_cast<float>(terrainHeight) - before[0]);
  EXPECT_NE(t.normals, normalsBefore);
  InvertTerrain(t, 2);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(t.heights[i], before[i], 1e-4) << i;
  FreeTerrain(t);
  FreeTerrain(t);  // harmless twice
  EXPECT_TRUE(t.Empty());
  InvertTerrain(t, 2);  // and nothing to do on an empty terrain
  SmoothTerrain(t, 2);
  NormaliseTerrain(t, 0, 64, 2);
  EXPECT_TRUE(t.Empty());
}

// ---- the source list ----

TEST(TerrainSources, FilesBelowBothFoldersWithTheNamesLeftOut) {
  TempDir dir;
  for (const char* name :
       {"Render_To_File/b.png", "Render_To_File/A.jpg", "Render_To_File/A_Heightmap.tga",
        "Render_To_File/x_HEIGHTMAP.TGA", "Render_To_File/Thumbs.db", "Render_To_File/.hidden.png",
        "Render_To_File/sub/c.bmp", "Render_To_File/.hiddenfolder/d.png",
        "Render_To_File/odd name; 'quoted'.png", "Wallpapers/Mirabo_001.jpg"})
    dir.write(name, "x");
  namespace fs = std::filesystem;
  // A link back up (a loop) is not followed; a link to a file is listed.
  fs::create_directory_symlink(dir.file("Render_To_File"), dir.file("Render_To_File/loop"));
  fs::create_symlink(dir.file("Render_To_File/b.png"), dir.file("Render_To_File/linked.png"));
  const std::vector<std::string> expected = {
      "Render_To_File/A.jpg",         "Render_To_File/b.png",
      "Render_To_File/linked.png",    "Render_To_File/odd name; 'quoted'.png",
      "Render_To_File/sub/c.bmp",     "Wallpapers/Mirabo_001.jpg"};
  EXPECT_EQ(TerrainSourceEntries(dir.path(), {"Render_To_File", "Wallpapers"}), expected);
  // Missing folders give nothing.
  EXPECT_TRUE(TerrainSourceEntries(dir.path() + "none/", {"Render_To_File", "Wallpapers"}).empty());
}

TEST(TerrainSources, HeightmapNames) {
  const struct {
    const char* image;
    const char* heightmap;
  } cases[] = {
      {"Render_To_File/Fern.jpg", "Render_To_File/Fern_Heightmap.tga"},
      {"Render_To_File/a.b/Fern.jpeg", "Render_To_File/a.b/Fern_Heightmap.tga"},
      {"Render_To_File/a.b/Fern", "Render_To_File/a.b/Fern_Heightmap.tga"},
      {"Wallpapers/x.png", "Wallpapers/x_Heightmap.tga"},
  };
  for (const auto& c : cases) EXPECT_EQ(HeightmapPathOf(c.image), c.heightmap) << c.image;
}

// The heightmap beside an image is found whatever the letter case of either name.
TEST(TerrainSources, TheHeightmapBesideAnImageIgnoresLetterCase) {
  TempDir dir;
  dir.write("Render_To_File/SKY_HEIGHTMAP.TGA", "x");
  dir.write("Render_To_File/Fern_Heightmap.tga", "x");
  dir.write("Render_To_File/Leaf_Heightmap.tga/.keep", "");  // a folder is no heightmap
  const struct {
    const char* image;
    const char* found;  // relative to the folder, "" for none
  } cases[] = {
      {"Render_To_File/Sky.jpg", "Render_To_File/SKY_HEIGHTMAP.TGA"},
      {"Render_To_File/sky.PNG", "Render_To_File/SKY_HEIGHTMAP.TGA"},
      {"Render_To_File/Fern.jpg", "Render_To_File/Fern_Heightmap.tga"},
      {"Render_To_File/FERN.bmp", "Render_To_File/Fern_Heightmap.tga"},
      {"Render_To_File/Leaf.jpg", ""},
      {"Render_To_File/Moss.jpg", ""},
  };
  for (const auto& c : cases) {
    const std::string expected = *c.found ? dir.file(c.found) : "";
    EXPECT_EQ(FindHeightmapBeside(dir.path(), c.image), expected) << c.image;
  }
}
