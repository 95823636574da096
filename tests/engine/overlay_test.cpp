// Overlay images and random bit files: the injection step on a tiny image whose brightnesses
// fall on thirds, loading images of every kind of badness, random bit files, and the same
// picture from every thread count with an image injected.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "numbers/deterministic_math.h"
#include "engine/fractal.h"
#include "engine/navigation.h"
#include "output/overlay_files.h"
#include "engine/overlay_step.h"
#include "engine/picture_render.h"
#include "test_support.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 3 x 2 pixels; brightness (R + G + B) / 3 of each, row by row.
const unsigned char kFixture[2][3][3] = {
    {{10, 20, 31}, {0, 0, 0}, {255, 255, 255}},
    {{1, 0, 0}, {100, 50, 0}, {7, 7, 8}},
};
const double kBrightness[2][3] = {{61 / 3.0, 0.0, 255.0}, {1 / 3.0, 50.0, 22 / 3.0}};

// Writes the fixture as a 24-bit PNG.
void WriteFixture(const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(s, nullptr);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k)
        static_cast<unsigned char*>(s->pixels)[r * s->pitch + 3 * c + k] = kFixture[r][c][k];
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
  SDL_FreeSurface(s);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFixture(dir.file("fixture.png"));
    ASSERT_TRUE(LoadOverlayImage(f, dir.file("fixture.png")));
    f.record.hasImage = 1;
    // One plane unit is one image pixel.
    f.overlayZoom = 0.01;
    f.overlayStrength = 100.0;
  }
  TempDir dir;
  Fractal f;
};
}  // namespace

TEST_F(Overlay, LoadingKeepsTheBrightnessOfEveryPixel) {
  ASSERT_EQ(f.overlayWidth, 3);
  ASSERT_EQ(f.overlayHeight, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(f.overlayPixels[r * 3 + c] / 3.0, kBrightness[r][c]) << c << "," << r;
  EXPECT_EQ(f.statusMessage, "Overlay Image selected");
}

TEST_F(Overlay, InjectionAppliesTheMethodWithTheSampledBrightness) {
  struct Case {
    const char* what;
    int method;
    double strength, x, y;
    double ex, ey;  // NaN: expect NaN
  };
  const double b = kBrightness[1][2];  // column 2 of row 1
  const Case cases[] = {
      // Column |trunc(x) mod 3|, row |trunc(y) mod 2|: x -2.7 -> 2, y 1.9 -> 1.
      {"multiply", 0, 100, -2.7, 1.9, -2.7 * b, 1.9 * b},
      {"divide", 1, 100, -2.7, 1.9, -2.7 / b, 1.9 / b},
      {"add", 2, 50, -2.7, 1.9, -2.7 + b / 2, 1.9 + b / 2},
      {"power of a negative value uses its size", 3, 100, -2.7, -1.9, std::pow(2.7, b),
       std::pow(1.9, b)},
      {"hypotenuse", 4, 100, -2.7, 1.9, std::hypot(-2.7, b), std::hypot(1.9, b)},
      {"remainder keeps the sign of the value", 5, 10, -2.7, 1.9,
       std::fmod(-2.7, 5 * b / 10), std::fmod(1.9, 5 * b / 10)},
      // The black pixel (column 1, row 0): division and remainder by 0 follow the floats.
      {"divide by a black pixel", 1, 100, 1.5, 0.5, kInf, kInf},
      {"divide 0 by a black pixel", 1, 100, 1.0, 0.0, kInf, kNaN},
      {"remainder by a black pixel", 5, 100, 1.5, 0.5, kNaN, kNaN},
      {"strength 0", 1, 0, 2.5, 0.5, kInf, kInf},
      {"unknown method", 6, 100, -2.7, 1.9, -2.7, 1.9},
      {"negative method", -1, 100, -2.7, 1.9, -2.7, 1.9},
      // Beyond the 32-bit range and NaN sample column 2 (INT_MIN mod 3 = -2) and row 0.
      {"huge and NaN coordinates", 0, 100, 1e300, kNaN, 1e300 * 255.0, kNaN},
      {"NaN column, finite row", 0, 100, kNaN, 0.5, kNaN, 0.5 * 255.0},
      {"beyond INT_MAX", 2, 100, -3e9, 0.0, -3e9 + 255.0, 255.0},
  };
  for (const Case& c : cases) {
    f.record.imageCalcMethod = c.method;
    f.overlayStrength = c.strength;
    double x = c.x, y = c.y;
    InjectOverlay(f, x, y);
    if (std::isnan(c.ex)) EXPECT_TRUE(std::isnan(x)) << c.what << ": x = " << x;
    else EXPECT_DOUBLE_EQ(x, c.ex) << c.what;
    if (std::isnan(c.ey)) EXPECT_TRUE(std::isnan(y)) << c.what << ": y = " << y;
    else EXPECT_DOUBLE_EQ(y, c.ey) << c.what;
  }
}

TEST_F(Overlay, ZoomMirrorsAndSwitch) {
  f.record.imageCalcMethod = 0;  // multiply: the sign of a product follows its factors exactly
  auto injected = [&](double x, double y) {
    double a = x, b = y;
    InjectOverlay(f, a, b);
    return std::make_pair(a, b);
  };
  // The image repeats and is mirrored at both axes.
  for (double x : {0.5, 1.5, 2.5, 4.2})
    for (double y : {0.5, 1.5, 3.7}) {
      const auto [ex, ey] = injected(x, y);
      EXPECT_EQ(injected(-x, y), std::make_pair(-ex, ey)) << x << "," << y;
      EXPECT_EQ(injected(x, -y), std::make_pair(ex, -ey)) << x << "," << y;
      EXPECT_EQ(injected(-x, -y), std::make_pair(-ex, -ey)) << x << "," << y;
    }
  // Column 5 mod 3 = 2, row 3 mod 2 = 1.
  EXPECT_DOUBLE_EQ(injected(5.5, 3.5).second, 3.5 * kBrightness[1][2]);
  // Zoom 0: every point samples the top-left pixel.
  f.overlayZoom = 0;
  for (double x : {-123.0, 0.0, 7.5, 1e10})
    EXPECT_DOUBLE_EQ(injected(x, -1.0).second, -kBrightness[0][0]) << x;
  // Switched off with the image still loaded: nothing changes.
  f.record.hasImage = 0;
  double x = 2.5, y = 1.5;
  InjectOverlay(f, x, y);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(y, 1.5);
  EXPECT_NE(f.overlayPixels, nullptr);
}

TEST_F(Overlay, BadFilesFailReleaseTheImageAndSayNothing) {
  dir.write("text.png", "this is not a picture\n");
  const std::string png = FileBytes(dir.file("fixture.png"));
  dir.write("truncated.png", png.substr(0, 40));
  // A valid header announcing 100000 x 100000 pixels, then nothing.
  std::string huge = png.substr(0, 33);
  huge.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));
  dir.write("huge.png", huge);
  // A complete, valid picture above the bound: 4100 x 4100 black pixels in 2 KB.
  const std::string command = "convert -size 4100x4100 xc:black -depth 8 -type Grayscale '" +
                              dir.file("big.png") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const char* const files[] = {"missing.png", "", "text.png", "truncated.png", "huge.png",
                               "big.png"};
  for (const char* name : files) {
    ASSERT_TRUE(LoadOverlayImage(f, dir.file("fixture.png")));
    f.statusMessage = "before";
    f.exploreDirty = 0;
    EXPECT_FALSE(LoadOverlayImage(f, dir.file(name))) << "'" << name << "'";
    EXPECT_EQ(f.overlayPixels, nullptr) << name;
    EXPECT_EQ(f.overlayWidth, 0) << name;
    EXPECT_TRUE(f.overlayStorage.empty()) << name;
    EXPECT_EQ(f.statusMessage, "before") << name;
    EXPECT_EQ(f.exploreDirty, 1) << name;
  }
}

TEST(RandomBits, LoadOnlyWholeRegularFilesOfBoundedLength) {
  TempDir dir;
  Fractal f;
  dir.write("ten.bin", std::string("\x00\x01\x7f\x80\xff\x10\x20\x30\x40\x50", 10));
  ASSERT_TRUE(LoadRandomBits(f, dir.file("ten.bin")));
  EXPECT_EQ(f.randomBitCount, 10);
  EXPECT_EQ(static_cast<int8_t>(f.randomBits[3]), -128);
  EXPECT_EQ(static_cast<int8_t>(f.randomBits[4]), -1);
  EXPECT_EQ(f.statusMessage, "True Random Bit File selected");

  dir.write("empty.bin", "");
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  {
    std::ofstream big(dir.file("big.bin"), std::ios::binary);
  }
  ASSERT_EQ(truncate(dir.file("big.bin").c_str(), kMaxRandomBitBytes + 1), 0);
  dir.write("sub/x.bin", "x");
  for (const char* name : {"missing.bin", "empty.bin", "pipe", "big.bin", "sub"}) {
    ASSERT_TRUE(LoadRandomBits(f, dir.file("ten.bin")));
    f.exploreDirty = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LoadRandomBits(f, dir.file(name))) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
    EXPECT_EQ(f.randomBitCount, 0) << name;
    EXPECT_EQ(f.randomBits, nullptr) << name;
    EXPECT_EQ(f.statusMessage, "Error while loading True Random Bit File") << name;
    EXPECT_EQ(f.exploreDirty, 1) << name;
  }
}

TEST(OverlayPicture, SameIndicesForEveryThreadCount) {
  TempDir dir;
  WriteFixture(dir.file("fixture.png"));
  std::vector<int> first;
  for (int threads : {1, 2, 16}) {
    for (int method = 0; method < 6; ++method) {
      Fractal f;
      f.renderWidth = 61;
      f.renderHeight = 37;
      f.AllocateIterationBuffer();
      f.renderThreads = threads;
      f.SetMode(kRenderMode);
      ASSERT_TRUE(LoadOverlayImage(f, dir.file("fixture.png")));
      f.record.hasImage = 1;
      f.record.imageCalcMethod = method;
      f.SetFractal(1, 64, 100.0, 0.0, 0, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 0, 0.3, 2.0, 1);
      RenderPicture(f, 0);
      std::vector<int> indices(f.iterationBuffer.begin(),
                               f.iterationBuffer.begin() + f.renderWidth * f.renderHeight);
      if (threads == 1) {
        first.insert(first.end(), indices.begin(), indices.end());
      } else {
        EXPECT_TRUE(std::equal(indices.begin(), indices.end(),
                               first.begin() + method * f.renderWidth * f.renderHeight))
            << threads << " threads, method " << method;
      }
    }
  }
}

TEST(RandomBits, SpaceDrawsSeedsWithinTheFilesLength) {
  struct Case {
    int bytes;
    int highest;  // the largest seed possible
  } cases[] = {{10, 9}, {100000, 32767}, {32768, 32767}};
  for (const Case& c : cases) {
    Fractal f;
    f.record.isRandom = 1;
    f.record.randomFile = "bits.bin";
    f.randomBitCount = c.bytes;
    std::srand(1);
    int low = INT_MAX, high = INT_MIN;
    for (int i = 0; i < 5000; ++i) {
      Randomize(f);
      low = std::min(low, f.randomSeed);
      high = std::max(high, f.randomSeed);
    }
    EXPECT_EQ(low, 0) << c.bytes;
    EXPECT_LE(high, c.highest) << c.bytes;
    EXPECT_GT(high, c.highest * 9 / 10) << c.bytes;  // the whole range is reached
  }
}

TEST(ShippedOverlayImages, EveryImageLoadsWithItsSize) {
  struct Case {
    const char* file;
    int width, height;
  } cases[] = {
      {"Checkers.gif", 64, 64},           {"Colour_Channels.png", 300, 200},
      {"Diagonal_Gradient.jpg", 512, 384}, {"Logo_Letters.png", 584, 224},
      {"Maze.png", 1024, 256},             {"Noise.png", 256, 256},
      {"Radial_Gradient.png", 256, 256},   {"Rings.png", 400, 400},
      {"Seamless_Tile.png", 128, 128},     {"Soft_Noise.jpg", 200, 320},
      {"Stripes.tga", 256, 64},            {"Tiny_Checkers.bmp", 8, 8},
      {"Waves.bmp", 320, 200},             {"Patterns/Big_Rings.gif", 640, 480},
      {"Patterns/Colour_Bands.tga", 192, 192}, {"Patterns/Fine_Checkers.png", 1024, 1024},
  };
  const std::string folder = std::string(MIRABO_SOURCE_DIR) + "/data/Overlay_Images/";
  for (const Case& c : cases) {
    Fractal f;
    ASSERT_TRUE(LoadOverlayImage(f, folder + c.file)) << c.file;
    EXPECT_EQ(f.overlayWidth, c.width) << c.file;
    EXPECT_EQ(f.overlayHeight, c.height) << c.file;
    // Light and dark parts: an image of one brightness would only scale the orbit.
    const auto [low, high] = std::minmax_element(f.overlayStorage.begin(), f.overlayStorage.end());
    EXPECT_GT((*high - *low) / 3.0, 80.0) << c.file;
  }
  // The colour picture's brightness mixes three different channels: at the top left red and
  // green are 0, so at most a third of blue counts.
  Fractal f;
  ASSERT_TRUE(LoadOverlayImage(f, folder + "Colour_Channels.png"));
  EXPECT_LE(f.overlayPixels[0], 255);
  EXPECT_GT(f.overlayPixels[299 + 199 * 300], 510);  // red and green both full there
}

TEST(OverlayEdges, OnePixelBlackImageAndAbsurdParameters) {
  TempDir dir;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, 0);
  ASSERT_EQ(SDL_SaveBMP(s, dir.file("black.bmp").c_str()), 0);
  SDL_FreeSurface(s);
  Fractal f;
  ASSERT_TRUE(LoadOverlayImage(f, dir.file("black.bmp")));
  ASSERT_EQ(f.overlayWidth * f.overlayHeight, 1);
  f.record.hasImage = 1;
  struct Case {
    int method;
    double zoom, strength, x, y, ex, ey;
  } cases[] = {
      {0, 0.14, 1.0, 0.7, -0.3, 0.0, -0.0},     // black: a product of 0
      {1, 0.14, 1.0, 0.7, -0.3, kInf, -kInf},   // and a division by 0
      {2, 1e300, 1e300, 0.7, -0.3, 0.7, -0.3},  // 1e300 x 0 adds nothing
      {2, -1e308, -5, 2.0, 3.0, 2.0, 3.0},
  };
  for (const Case& c : cases) {
    f.record.imageCalcMethod = c.method;
    f.overlayZoom = c.zoom;
    f.overlayStrength = c.strength;
    double x = c.x, y = c.y;
    InjectOverlay(f, x, y);
    EXPECT_EQ(x, c.ex) << c.method << " " << c.zoom;
    EXPECT_EQ(y, c.ey) << c.method << " " << c.zoom;
  }
}

namespace {
// Pictures with a shipped image injected, pinned by a checksum of their colour indices (taken
// from the first, plain injection step) so that a faster step must draw exactly the same
// pixels. Each method on formula 1
// (whose loop carries its own squares), a few other formulas with their own call sites, a
// view with huge and NaN orbits, an injection from the first iteration, a zoom below one
// pixel per unit and a strength that makes e large.
struct OverlayGolden {
  int formula;
  const char* image;
  int method;
  double zoom, strength;
  int injection;
  int iterations;
  double bailout;
  double view[4];  // x1, x2, y1, y2
  double modifiers[4];
  std::uint64_t checksum;
};

// clang-format off
constexpr OverlayGolden kOverlayGolden[] = {
    {1, "Rings.png", 0, 0.14, 1.0, 2, 128, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0xe6f775c730da0ac0},
    {1, "Rings.png", 1, 0.14, 1.0, 2, 128, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0x5e93f463b6b14358},
    {1, "Rings.png", 2, 0.14, 1.0, 2, 128, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0x8a508bdf66d2e307},
    {1, "Rings.png", 3, 0.14, 1.0, 2, 128, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0xe041b19ea8eaf68f},
    {1, "Rings.png", 4, 0.14, 1.0, 2, 128, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0x6e6648212a22c489},
    {1, "Rings.png", 5, 0.14, 1.0, 2, 128, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0x4a403f28c1ef640d},
    {1, "Colour_Channels.png", 0, 3.7, 0.9, 0, 256, 1e6, {-1.9, 0.6, -1.1, 1.2}, {1.0, 2.0, 0.1, -0.2}, 0xfb245cabb1d0159c},
    {1, "Maze.png", 1, 0.9, 0.6, 1, 256, 1e10, {-2.5, 1.5, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0x8d702b8e461ac961},
    {1, "Noise.png", 2, 0.003, 40.0, 3, 128, 4.0, {-2.0, 1.0, -1.2, 1.2}, {1.0, 2.0, 0.0, 0.0}, 0xc72d884e15d93c1d},
    {1, "Patterns/Fine_Checkers.png", 3, 25.0, 80.0, 2, 256, 100.0, {-3.0, 3.0, -3.0, 3.0}, {1.0, 2.0, 0.0, 0.0}, 0x90f46590f3cb9194},
    {1, "Tiny_Checkers.bmp", 4, 0.5, 3.0, 2, 128, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0x1e3492e93f925af3},
    {1, "Waves.bmp", 5, 1.3, 4.0, 1, 256, 100.0, {-2.2, 0.8, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0xc6549a1ddb555203},
    {2, "Rings.png", 0, 0.14, 1.0, 2, 128, 4.0, {-1.4575, 1.4575, -1.0931, 1.0931}, {0.3422, 2.1968, 0.0, 0.0}, 0xae1dbfdb4f88cfe8},
    {2, "Soft_Noise.jpg", 5, 0.6, 0.3, 1, 128, 4.0, {-1.4575, 1.4575, -1.0931, 1.0931}, {0.3422, 2.1968, 0.0, 0.0}, 0x5d1064a79782eade},
    {5, "Stripes.tga", 3, 0.14, 1.0, 2, 64, 4.0, {-1.7962, 1.8337, -1.3613, 1.3613}, {0.1359, 1.8298, 1.8849, 0.1617}, 0x1b7a721852a86c0a},
    {400, "Checkers.gif", 1, 0.2, 2.0, 2, 128, 100.0, {-2.0, 2.0, -1.5, 1.5}, {1.0, 2.0, 0.0, 0.0}, 0xa2e3a31f0f8cb393},
};
// clang-format on

std::uint64_t IndexChecksum(const std::vector<int>& indices) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (int v : indices) {
    h ^= static_cast<std::uint64_t>(v & 0xFF);
    h *= 0x100000001b3ULL;
  }
  return h;
}
}  // namespace

TEST(OverlayPicture, PinnedPicturesWithShippedImages) {
  const std::string folder = std::string(MIRABO_SOURCE_DIR) + "/data/Overlay_Images/";
  for (const OverlayGolden& g : kOverlayGolden) {
    SCOPED_TRACE("formula " + std::to_string(g.formula) + ", " + g.image + ", method " +
                 std::to_string(g.method));
    Fractal f;
    f.renderWidth = 64;
    f.renderHeight = 48;
    ASSERT_EQ(f.AllocateIterationBuffer(), 1);
    f.renderThreads = 2;
    f.SetMode(kRenderMode);
    ASSERT_TRUE(LoadOverlayImage(f, folder + g.image));
    f.record.hasImage = 1;
    f.record.imageCalcMethod = g.method;
    f.SetFractal(g.formula, g.iterations, g.bailout, 0.0, 0, g.view[0], g.view[1], g.view[2],
                 g.view[3], g.modifiers[0], g.modifiers[1], g.modifiers[2], g.modifiers[3], 0,
                 g.zoom, g.strength, g.injection);
    ASSERT_EQ(RenderPicture(f, 0), 1);
    std::vector<int> indices(f.iterationBuffer.begin(),
                             f.iterationBuffer.begin() + f.renderWidth * f.renderHeight);
    // Not a flat picture: the pin must see the image.
    const auto [low, high] = std::minmax_element(indices.begin(), indices.end());
    EXPECT_LT(*low, *high);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llx",
                  static_cast<unsigned long long>(IndexChecksum(indices)));
    EXPECT_EQ(IndexChecksum(indices), g.checksum) << hex;
    // The same picture point by point through the formula itself, on one thread.
    std::vector<int> plain;
    for (int r = 0; r < f.renderHeight; ++r)
      for (int c = 0; c < f.renderWidth; ++c) plain.push_back(f.EvalPixel(0, c, r));
    EXPECT_EQ(IndexChecksum(plain), g.checksum);
  }
}

namespace {
// The definitions the fast step must agree with, written the plain way.
uint32_t PlainWrap(double v, uint32_t size) {
  const long long n = (v > -2147483649.0 && v < 2147483648.0) ? static_cast<long long>(v)
                                                               : static_cast<long long>(INT_MIN);
  return static_cast<uint32_t>(std::llabs(n % static_cast<long long>(size)));
}

bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// Values around every boundary of the conversion and the remainders, and random ones.
std::vector<double> HardValues() {
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.5, 399.0, 400.0, -400.0,
                                2147483647.0, 2147483647.9, 2147483648.0, -2147483648.0,
                                -2147483648.9, -2147483649.0, 4294967296.0, 1e300, -1e300,
                                5e-324, -5e-324, kInf, -kInf, kNaN, -kNaN};
  std::srand(20);
  for (int i = 0; i < 20000; ++i) {
    const double unit = std::rand() / static_cast<double>(RAND_MAX) - 0.5;
    const int exponent = std::rand() % 80 - 20;
    values.push_back(std::ldexp(unit, exponent));
  }
  return values;
}
}  // namespace

TEST(OverlayStep, FastRemaindersAgreeWithThePlainDefinitions) {
  const std::vector<double> values = HardValues();
  for (uint32_t size : {1u, 2u, 3u, 7u, 64u, 200u, 400u, 1023u, 1024u, 4097u, 65536u,
                        16777216u}) {
    const uint64_t magic = OverlayRemainderMagic(size);
    for (double v : values)
      ASSERT_EQ(overlay_detail::Wrap(v, size, magic), PlainWrap(v, size)) << v << " mod " << size;
  }
  // A wrong constant still reads inside the table.
  for (double v : values) ASSERT_LT(overlay_detail::Wrap(v, 400, 0), 400u) << v;

  const double divisors[] = {0.0, -0.0, 1e-300, 0.3, -0.3, 1.0, 5.0 / 3.0, 12.75, 1e300,
                             kInf, -kInf, kNaN};
  for (double d : divisors)
    for (double x : values)
      ASSERT_TRUE(SameDouble(overlay_detail::Remainder(x, d), std::fmod(x, d)))
          << "fmod(" << x << ", " << d << ")";
}

TEST(OverlayStep, MethodsAgreeWithTheLibraryForEveryBrightness) {
  const std::vector<double> values = HardValues();
  namespace od = overlay_detail;
  for (int sum = 0; sum < 766; sum += 5) {
    const double e = sum == 0 ? 0.0 : od::kThirds.value[sum] / 7;
    for (size_t k = 0; k < values.size(); k += 13) {
      const double v = values[k];
      double x = v, y = -v;
      od::Sampler::Apply<od::kPower>(e, x, y);
      ASSERT_TRUE(SameDouble(x, dmath::pow(std::fabs(v), e))) << v << "^" << e;
      ASSERT_TRUE(SameDouble(y, dmath::pow(std::fabs(-v), e))) << v << "^" << e;
      x = v;
      y = -v;
      od::Sampler::Apply<od::kRemainder>(e, x, y);
      ASSERT_TRUE(SameDouble(x, std::fmod(v, 5 * e))) << v << " rem " << e;
      ASSERT_TRUE(SameDouble(y, std::fmod(-v, 5 * e))) << v << " rem " << e;
    }
  }
}

// An image that is loaded but switched off, or a calc method outside 0 to 5, leaves formula 1
// drawing the plain picture (through the vector loops where the processor has them).
TEST(OverlayPicture, SwitchedOffOrUnknownMethodDrawsThePlainPicture) {
  const std::string rings = std::string(MIRABO_SOURCE_DIR) + "/data/Overlay_Images/Rings.png";
  auto render = [&](bool image, int hasImage, int method) {
    Fractal f;
    f.renderWidth = 64;
    f.renderHeight = 48;
    EXPECT_EQ(f.AllocateIterationBuffer(), 1);
    f.renderThreads = 2;
    f.SetMode(kRenderMode);
    if (image) {
      EXPECT_TRUE(LoadOverlayImage(f, rings));
    }
    f.record.hasImage = hasImage;
    f.record.imageCalcMethod = method;
    f.SetFractal(1, 128, 100.0, 0.0, 0, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 0, 0.14, 1.0, 2);
    EXPECT_EQ(RenderPicture(f, 0), 1);
    return std::vector<int>(f.iterationBuffer.begin(),
                            f.iterationBuffer.begin() + f.renderWidth * f.renderHeight);
  };
  const std::vector<int> plain = render(false, 0, 0);
  EXPECT_EQ(render(true, 0, 0), plain);
  EXPECT_EQ(render(true, 1, 6), plain);
  EXPECT_EQ(render(true, 1, -1), plain);
  EXPECT_NE(render(true, 1, 0), plain);
}
