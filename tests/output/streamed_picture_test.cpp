// Pictures written band by band while they are computed: the same bytes as the whole-picture
// path of render to file, for every size, option and thread count; anti-aliasing averaged
// band by band as a whole picture averages; and the refusals that come before any work.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fractal.h"
#include "output/render_to_buffer.h"
#include "output/image_files.h"
#include "output/render_to_file.h"
#include "output/streamed_picture.h"
#include "test_support.h"

namespace {
// The logo shipped in the program folder named at build time.
const std::string kLogo = std::string(MIRABO_PROGRAM_FOLDER) + "Data/Logo.gif";

// A small picture of the formula; the palette repeats colours, so that pixels of two
// entries of one colour must be written alike by both paths.
void Configure(Fractal& f, int formula, int w, int h, int threads) {
  // Sets the size before render mode and the formula, just as the prepare hook does for the
  // whole-picture path.
  f.renderWidth = w;
  f.renderHeight = h;
  f.renderThreads = threads;
  f.SetMode(kRenderMode);
  f.SetFractal(formula, 64, 100.0, 0.3, 1234, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.25, 0.5, 0,
               0.14, 1.0, 2);
  for (int i = 0; i < 256; ++i) {
    // Entries are grouped in threes: 0 to 2 take the colour of 0, 3 to 5 that of 3. Entry 40 uses
    // 39, giving (39, 216, 17), since 273 wraps to 17.
    const int c = i / 3 * 3;
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c),
                                         static_cast<uint8_t>(c * 7), 0};
  }
}

struct Picture {
  // The cases use aggregate initialization, so their values follow this field order: formula, w,
  // h, supersample, logo, format, invert.
  int formula = 1, w = 0, h = 0, supersample = 0;
  bool logo = false;
  std::string format = "png";
  bool invert = false;
};

// For example, "37x23 formula 1 ss 0 png, 2 threads".
std::string Describe(const Picture& p, int threads) {
  return std::to_string(p.w) + "x" + std::to_string(p.h) + " formula " +
         std::to_string(p.formula) + " ss " + std::to_string(p.supersample) +
         (p.logo ? " logo " : " ") + p.format + (p.invert ? " inverted" : "") + ", " +
         std::to_string(threads) + " threads";
}

// The whole-picture path: render to file's own writer, as the F dialog uses it.
void RenderWhole(const Picture& p, const TempDir& dir, const std::string& name,
                 bool antialias = false) {
  // The whole-picture reference always uses 2 threads; the streamed path is then tried with
  // several thread counts.
  Fractal f;
  Configure(f, p.formula, p.w, p.h, 2);
  f.invertPalette = p.invert;
  PictureRequest request;
  request.width = p.w;
  request.height = p.h;
  request.supersample = p.supersample;
  request.logo = p.logo;
  request.heightmap = true;
  request.antialias = antialias;
  request.format = p.format;
  // The streamed requests carry the same texts, since the outputs are compared byte for byte.
  request.texts = {{"Mirabo test", "a text"}};
  PicturePaths paths;
  paths.workingFolder = dir.path();
  paths.bitmap = "unused.bmp";
  // A hidden dot-name in the output folder.
  paths.partial = "." + name + ".partial";
  paths.target = dir.file(name + "." + p.format);
  paths.heightmap = dir.file(name + ".tga");
  paths.logo = kLogo;
  PictureHooks hooks;
  hooks.prepare = [&](int W, int H) {
    f.renderWidth = W;
    f.renderHeight = H;
    f.SetMode(kRenderMode);
    return 1;
  };
  int ms = 0;
  bool prepared = false;
  // An ASSERT here ends only this helper, so the callers also check that the picture is not empty.
  ASSERT_EQ(RenderPictureFile(f, request, paths, hooks, ms, prepared), 1);
}

// The request is taken by value, so the caller's copy is not changed; size, supersampling,
// anti-aliasing and logo come from p. It returns StreamPicture's result, which the tests expect to
// be 1 on success and 0 on a refusal or failure.
int RenderStreamed(const Picture& p, int threads, StreamRequest request, std::string& error,
                   bool antialias = false) {
  Fractal f;
  Configure(f, p.formula, p.w, p.h, threads);
  f.invertPalette = p.invert;
  request.width = p.w;
  request.height = p.h;
  request.supersample = p.supersample;
  request.antialias = antialias;
  if (p.logo) request.logo = kLogo;
  return StreamPicture(f, request, {}, error);
}

// RGBA (red first) pixels of a picture file as SDL2_image decodes it.
std::vector<uint8_t> Decode(const std::string& path, int& w, int& h) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  // On any failure an empty vector comes back and w and h keep their old values.
  if (!loaded) return {};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return {};
  w = s->w;
  h = s->h;
  std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Copies row by row because a surface's pitch may be wider than 4 x w.
  for (int y = 0; y < h; ++y)
    std::copy_n(static_cast<const uint8_t*>(s->pixels) + y * s->pitch, 4 * static_cast<size_t>(w),
                out.begin() + 4 * static_cast<std::ptrdiff_t>(y) * w);
  SDL_FreeSurface(s);
  return out;
}
}  // namespace

// The cases include a one-pixel-wide and a one-row picture, both formats, the logo, supersampling
// and the inverted palette.
TEST(StreamPicture, WritesTheBytesOfTheWholePicturePathForAnyThreadCount) {
  const Picture cases[] = {
      {1, 37, 23, 0, false, "png"},
      // 97 rows are no multiple of the 4-row bands of a 130-pixel-wide picture.
      {1, 130, 97, 0, false, "png", true},
      {1, 1, 40, 0, false, "png"},
      {1, 40, 1, 0, false, "bmp"},
      {100, 90, 70, 0, false, "png"},  // a random formula: every pixel reseeds
      {402, 64, 300, 2, true, "png"},  // the logo makes colours of its own
      {1, 333, 101, 0, true, "bmp"},
      {1, 200, 150, 3, false, "bmp", true},
  };
  for (const Picture& p : cases) {
    TempDir dir;
    // One reference file per case, against which every thread count is compared.
    RenderWhole(p, dir, "whole");
    const std::string picture = dir.read("whole." + p.format);
    const std::string heightmap = dir.read("whole.tga");
    ASSERT_FALSE(picture.empty()) << Describe(p, 2);
    for (int threads : {1, 2, 3}) {
      const std::string what = Describe(p, threads);
      StreamRequest request;
      request.picture = dir.file("streamed." + p.format);
      request.heightmap = dir.file("streamed.tga");
      request.texts = {{"Mirabo test", "a text"}};
      std::string error;
      ASSERT_EQ(RenderStreamed(p, threads, request, error), 1) << what << ": " << error;
      EXPECT_TRUE(dir.read("streamed." + p.format) == picture) << what;
      EXPECT_TRUE(dir.read("streamed.tga") == heightmap) << what;
    }
  }
}

TEST(StreamPicture, AntiAliasedPicturesOfTheDialogAreTheStreamedBytes) {
  // Render to file halves an anti-aliased PNG or BMP itself, as the streamed picture does:
  // the F dialog's file and mirabo-render's are the same bytes.
  const Picture cases[] = {
      {1, 45, 33, 0, false, "png"},
      {1, 80, 61, 2, true, "bmp"},
      {100, 64, 70, 0, true, "png", true},
  };
  // Each case renders the anti-aliased reference through the dialog's path, then streams it with 1
  // and 3 threads.
  for (const Picture& p : cases) {
    TempDir dir;
    RenderWhole(p, dir, "whole", true);
    const std::string picture = dir.read("whole." + p.format);
    ASSERT_FALSE(picture.empty()) << Describe(p, 2);
    for (int threads : {1, 3}) {
      const std::string what = Describe(p, threads) + " anti-aliased";
      StreamRequest request;
      request.picture = dir.file("streamed." + p.format);
      request.heightmap = dir.file("streamed.tga");
      request.texts = {{"Mirabo test", "a text"}};
      std::string error;
      ASSERT_EQ(RenderStreamed(p, threads, request, error, true), 1) << what << ": " << error;
      EXPECT_TRUE(dir.read("streamed." + p.format) == picture) << what;
      EXPECT_TRUE(dir.read("streamed.tga") == dir.read("whole.tga")) << what;
    }
  }
}

TEST(StreamPicture, PngDecodesToThePixelsOfTheRenderedBuffer) {
  // Indexed (the palette) and colour (a logo) pictures, each of many bands.
  for (const bool logo : {false, true}) {
    const Picture p{1, 150, 170, 0, logo, "png"};
    TempDir dir;
    StreamRequest request;
    request.picture = dir.file("p.png");
    std::string error;
    ASSERT_EQ(RenderStreamed(p, 2, request, error), 1) << error;
    Fractal f;
    Configure(f, p.formula, p.w, p.h, 2);
    // The expected pixels come from the off-screen render at the same size, with no heightmap.
    std::vector<uint8_t> expected(static_cast<size_t>(p.w * p.h * 4));
    int ms = 0;
    ASSERT_EQ(RenderToBuffer(f, expected.data(), ms, 0, 0, 0, 0, 0, nullptr), 1);
    ScaledLogo scaled;
    // The logo is only loaded when the case asks for it; the blend step runs either way, as in the
    // streamed path.
    if (logo) LoadScaledLogo(kLogo, p.w, p.h, scaled);
    BlendScaledLogo(scaled, expected.data(), p.w, p.h);
    int w = 0, h = 0;
    const std::vector<uint8_t> decoded = Decode(dir.file("p.png"), w, h);
    ASSERT_EQ(w, p.w);
    ASSERT_EQ(h, p.h);
    EXPECT_TRUE(decoded == expected) << (logo ? "with" : "without") << " the logo";
  }
}

TEST(StreamPicture, AntiAliasingAveragesBandsAsAWholePictureAverages) {
  struct Case {
    Picture p;
  } cases[] = {{{1, 45, 33, 0, false, "png"}}, {{1, 80, 61, 2, true, "bmp"}}, {{1, 1, 9, 0, false, "png"}}};
  for (const Case& c : cases) {
    const Picture& p = c.p;
    // The full-size picture is twice as wide and twice as high as the file.
    const int W = 2 * p.w, H = 2 * p.h;
    // The whole picture at twice the size, its logo blended, then every 2 x 2 block: colours
    // rounded, heights truncated.
    Fractal f;
    Configure(f, p.formula, p.w, p.h, 2);
    // Configure set the file's size, so the fractal is enlarged and put back into render mode.
    f.renderWidth = W;
    f.renderHeight = H;
    f.SetMode(kRenderMode);
    std::vector<uint8_t> full(static_cast<size_t>(W * H * 4)), levels(static_cast<size_t>(W * H));
    int ms = 0;
    ASSERT_EQ(RenderToBuffer(f, full.data(), ms, 0, 0, 0, 0, p.supersample, levels.data()), 1);
    ScaledLogo scaled;
    if (p.logo) LoadScaledLogo(kLogo, W, H, scaled);
    BlendScaledLogo(scaled, full.data(), W, H);
    std::vector<uint8_t> expected(static_cast<size_t>(p.w * p.h * 4));
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        for (int k = 0; k < 4; ++k) {
          auto at = [&](int dx, int dy) {
            return full[static_cast<size_t>(((2 * y + dy) * W + 2 * x + dx) * 4 + k)];
          };
          // Colours use the rounded mean of the 2 x 2 block. 1, 2, 2 and 2 give (7 + 2) / 4 = 2,
          // where plain truncation would give 1. Alpha is always 255.
          expected[static_cast<size_t>((y * p.w + x) * 4 + k)] = static_cast<uint8_t>(
              k == 3 ? 255 : (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
        }
    const std::vector<uint8_t> bottomUp = levels;  // the heightmap: bottom row first
    std::vector<uint8_t> heights = bottomUp;
    // Averages in place, and only the first p.w x p.h bytes are kept afterwards.
    AverageBlocks2x2(heights.data(), p.w, p.h);
    heights.resize(static_cast<size_t>(p.w * p.h));
    for (int threads : {1, 3}) {
      const std::string what = Describe(p, threads) + " anti-aliased";
      TempDir dir;
      StreamRequest request;
      request.picture = dir.file("a." + p.format);
      request.heightmap = dir.file("a.tga");
      request.indices = dir.file("a.pgm");
      std::string error;
      ASSERT_EQ(RenderStreamed(p, threads, request, error, true), 1) << what << ": " << error;
      int w = 0, h = 0;
      EXPECT_TRUE(Decode(dir.file("a." + p.format), w, h) == expected) << what;
      EXPECT_EQ(w, p.w) << what;
      const std::string tga = dir.read("a.tga");
      // Skips the 18-byte TGA header.
      EXPECT_TRUE(tga.substr(18) == std::string(heights.begin(), heights.end())) << what;
      // The indices keep the rendered size, top row first.
      std::string pgm = "P5\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
      // The levels are stored bottom row first, so they are appended last row first.
      for (int y = H - 1; y >= 0; --y)
        pgm.append(reinterpret_cast<const char*>(bottomUp.data()) + static_cast<size_t>(y * W),
                   static_cast<size_t>(W));
      EXPECT_TRUE(dir.read("a.pgm") == pgm) << what;
    }
  }
}

TEST(StreamPicture, FailuresLeaveNoFileUnderTheOutputsName) {
  TempDir dir;
  dir.write("old.png", "the old picture");
  dir.write("old.tga", "the old heightmap");
  const Picture p{1, 60, 40, 0, false, "png"};
  struct Case {
    const char* what;
    std::string picture, heightmap;
    const char* says;
  } cases[] = {
      {"a full disk", dir.file("full.png"), "", "No space left on device"},
      {"a full disk for the heightmap", dir.file("old.png"), "/dev/full", "No space left on device"},
      {"a missing folder", dir.file("none/x.png"), "", "does not exist"},
      {"a folder", dir.path() + "sub", "", "must end in .png or .bmp"},
      {"a folder named as a picture", dir.file("sub.png"), "", "is a folder"},
  };
  // The folder and the link are made before the loop, so the cases that use them find them.
  ASSERT_EQ(mkdir(dir.file("sub.png").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/full", dir.file("full.png").c_str()), 0);
  for (const Case& c : cases) {
    StreamRequest request;
    request.picture = c.picture;
    request.heightmap = c.heightmap;
    std::string error;
    EXPECT_EQ(RenderStreamed(p, 2, request, error), 0) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // The heightmap case names old.png as its picture, so a failure must not replace it.
    EXPECT_EQ(dir.read("old.png"), "the old picture") << c.what;
    // Any name starting with a dot counts as a leftover work file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(entry.path().filename().string()[0], '.') << c.what << ": " << entry.path();
  }
  // A device is written, never replaced.
  EXPECT_EQ(access("/dev/full", F_OK), 0);
  // 9 is the length of "/dev/full", so full.png is still the link and not a file that replaced it.
  EXPECT_EQ(readlink(dir.file("full.png").c_str(), std::array<char, 64>().data(), 64), 9);
}

// Each case gives the size, the anti-aliasing flag, the output names, the part rows and the
// expected error text.
TEST(PlanStream, RefusesWhatAFormatCannotHoldBeforeAnyWork) {
  struct Case {
    int w, h;
    bool antialias;
    std::string picture, heightmap, part;
    int first, end;
    const char* says;  // "" when the plan is accepted
  } cases[] = {
      {0, 10, false, "x.png", "", "", 0, 0, "no pixels"},
      {10, -5, false, "x.png", "", "", 0, 0, "no pixels"},
      {2147483647, 1, false, "x.png", "", "", 0, 0, ""},
      {1073741824, 1, true, "x.png", "", "", 0, 0, "at most 1073741823 pixels a side with anti-aliasing"},
      {40000, 40000, false, "x.bmp", "", "", 0, 0, "BMP file holds at most 4 GiB"},
      {37000, 37000, false, "x.bmp", "", "", 0, 0, ""},
      {70000, 10, false, "x.png", "h.tga", "", 0, 0, "at most 65535 pixels a side"},
      {100, 100, false, "", "", "p.part", 10, 100, ""},
      {100, 100, false, "", "", "p.part", 50, 101, "are not rows of a picture 100 rows high"},
      {100, 100, false, "", "", "p.part", 60, 50, "are not rows"},
      {100, 100, false, "x.png", "", "", 10, 100, "only a part file"},
      {100, 100, false, "x.jpg", "", "", 0, 0, "must end in .png or .bmp"},
  };
  for (const Case& c : cases) {
    StreamRequest r;
    r.width = c.w;
    r.height = c.h;
    r.antialias = c.antialias;
    r.picture = c.picture;
    r.heightmap = c.heightmap;
    r.part = c.part;
    r.firstRow = c.first;
    r.endRow = c.end;
    StreamPlan plan;
    std::string error;
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.picture + c.part;
    // A plan is accepted exactly when no error text is expected.
    EXPECT_EQ(PlanStream(r, 2, plan, error), std::string(c.says).empty()) << what;
    // Finding an empty string always succeeds, so for accepted plans only the return value is
    // checked.
    EXPECT_NE(error.find(c.says), std::string::npos) << what << ": " << error;
  }
  // What a 100,000 x 100,000 poster holds in memory does not grow with its height.
  StreamRequest poster;
  // Memory use is measured at a height of 100,000 and again at 2,000,000,000, with everything else
  // the same.
  poster.width = poster.height = 100000;
  poster.picture = "poster.png";
  StreamPlan small, tall;
  std::string error;
  ASSERT_TRUE(PlanStream(poster, 2, small, error));
  poster.height = 2000000000;
  ASSERT_TRUE(PlanStream(poster, 2, tall, error));
  EXPECT_EQ(small.memoryBytes, tall.memoryBytes);
  // Less than 200 MiB, that is 200 shifted left by 20 bits.
  EXPECT_LT(small.memoryBytes, 200ull << 20);
}
