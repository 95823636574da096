// Render to file without a window: the off-screen render against the picture render, the
// progress text, the form's settings and names, and the whole file job with stub converters
// standing in for the real one where a failure must be shown.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "engine/render_progress.h"
#include "output/render_to_buffer.h"
#include "output/render_to_file.h"
#include "test_support.h"

namespace {
// Reads the file in binary mode into a string; a file that cannot be opened gives an empty string,
// because the iterator starts at its end.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts the fractal in render mode at w x h with the given thread count and a fixed set of formula
// parameters. It fills all 256 palette entries so that every entry's colour can be computed from
// its index.
void Configure(Fractal& f, int formula, int w, int h, int threads) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.AllocateIterationBuffer();
  f.renderThreads = threads;
  f.SetMode(kRenderMode);
  f.SetFractal(formula, 64, 100.0, 0.3, 1234, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.25, 0.5, 1,
               0.14, 1.0, 2);
  // Entry i gets red i, green 255 - i and blue i * 3 cut to a byte. For example, entry 100 is
  // (100, 155, 44), since 300 wraps to 44.
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(i * 3), 0};
}

// The expected progress bar: marked copies of one byte, then count - marked copies of another.
// Dots(3, 10) is 3 + 7 = 10 bytes; marked must not exceed count.
std::string Dots(int marked, int count) {
  return std::string(static_cast<size_t>(marked), '\x04') +
         std::string(static_cast<size_t>(count - marked), '\xFA');
}

// A program folder with a stub converter that records its arguments and either copies the
// bitmap to the output (ok), or fails after writing part of it.
struct StubProgram {
  // The temporary folder that becomes the program folder for the lifetime of the object.
  TempDir dir;
  // Default member initializers run before the constructor body, so the old folder is saved before
  // the constructor replaces it.
  std::string oldFolder = programFolder;
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

  // An empty body writes no convert script at all; that is the case with no converter.
  explicit StubProgram(const std::string& converterBody) {
    programFolder = dir.path();
    // Places empty .keep files in Render_To_File and Data, the folders that the paths from
    // DialogPaths point into.
    dir.write("Render_To_File/.keep", "");
    dir.write("Data/.keep", "");
    if (!converterBody.empty()) {
      // The first loop writes each argument on its own line to args.txt. After the second loop,
      // out is the last argument and in the one before it. With "... Data/Temp.bmp
      // Render_To_File/.mirabo-converting.tga", in is the bitmap and out is the partial file.
      dir.write("convert",
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n"
                "for a in \"$@\"; do in=$out; out=$a; done\n" +
                    converterBody + "\n");
      // Without the execute bits the script could not be run as a program.
      chmod(dir.file("convert").c_str(), 0755);
    }
    // Only the stub, or nothing at all, may answer to "convert".
    setenv("PATH", dir.file("no-tools").c_str(), 1);
  }
  // Puts back the program folder and PATH that were saved at construction, so the next case starts
  // from them.
  ~StubProgram() {
    programFolder = oldFolder;
    setenv("PATH", oldPath.c_str(), 1);
  }
};

// The bitmap and partial paths are relative to workingFolder, while the target, heightmap and logo
// are absolute. DialogPaths("Old", "tga") targets programFolder + "Render_To_File/Old.tga", with
// the heightmap at Render_To_File/Old_Heightmap.tga.
PicturePaths DialogPaths(const std::string& name, const std::string& format = "png") {
  PicturePaths p;
  p.workingFolder = programFolder;
  p.bitmap = "Data/Temp.bmp";
  p.partial = "Render_To_File/.mirabo-converting." + format;
  p.target = programFolder + "Render_To_File/" + name + "." + format;
  p.heightmap = HeightmapPathFor(p.target);
  p.logo = programFolder + "Data/Logo.gif";
  return p;
}

// Every request made here asks for a heightmap; the other options keep their defaults.
PictureRequest Request(int w, int h, const std::string& format = "png") {
  PictureRequest r;
  r.width = w;
  r.height = h;
  r.heightmap = true;
  r.format = format;
  return r;
}

// The prepare hook resizes the fractal to whatever size the job asks for, which can differ from
// the request. An anti-aliased 20 x 15 request is rendered at 40 x 30. The lambda holds f by
// reference, so the fractal must outlive the hooks.
PictureHooks SizingHooks(Fractal& f) {
  PictureHooks hooks;
  hooks.prepare = [&f](int W, int H) {
    f.renderWidth = W;
    f.renderHeight = H;
    f.SetMode(kRenderMode);
    return 1;
  };
  return hooks;
}
}  // namespace

// Fills the iteration buffer with the picture render first. The off-screen render must then give,
// for every pixel, the same level in the heightmap and that level's palette colour.
TEST(RenderToBuffer, MatchesThePictureRenderForEveryThreadCount) {
  struct Case {
    int formula, supersample;
  } cases[] = {{1, 0}, {1, 3}, {402, 0}, {402, 2}};
  for (const Case& c : cases) {
    for (int threads : {1, 2, 3}) {
      Fractal f;
      Configure(f, c.formula, 37, 23, threads);
      // Only the two-thread runs use the inverted palette, so both palette directions are covered.
      f.invertPalette = threads == 2;
      RenderPicture(f, c.supersample);
      // Both buffers start at 7, so a pixel the render skipped shows up as a mismatch.
      std::vector<uint8_t> pixels(37 * 23 * 4, 7), heights(37 * 23, 7);
      // Starts at -1 so the check below proves the render wrote a time.
      int ms = -1;
      ASSERT_EQ(RenderToBuffer(f, pixels.data(), ms, 0, 0, 0, 0, c.supersample, heights.data()), 1);
      EXPECT_GE(ms, 0);
      for (int r = 0; r < 23; ++r) {
        for (int x = 0; x < 37; ++x) {
          // The level of pixel x in row r, top row first.
          const int v = f.iterationBuffer[static_cast<size_t>(r * 37 + x)];
          // Levels in the heightmap (bottom row first), colours of the shown palette entry.
          ASSERT_EQ(heights[static_cast<size_t>((22 - r) * 37 + x)], v)
              << "formula " << c.formula << ", " << threads << " threads, pixel " << x << "," << r;
          // With the palette inverted, level v shows entry 255 - v; level 10 shows entry 245.
          const PaletteEntry& e = f.palette[static_cast<size_t>(f.invertPalette ? 255 - v : v)];
          const uint8_t* p = &pixels[static_cast<size_t>((r * 37 + x) * 4)];
          ASSERT_EQ(p[0], e.red);
          ASSERT_EQ(p[1], e.green);
          ASSERT_EQ(p[2], e.blue);
          ASSERT_EQ(p[3], 255);
        }
      }
    }
  }
}

// A first argument of 0 gives the single-picture bar of 32 dots, and a mark count above 32 stops
// at a full bar. A first argument of 1 gives the frame bar of 10 dots with elapsed and remaining
// times. 60 s is 1 min, and 3690 s is 61.5 min, shown as 62.
TEST(OutputProgressText, DotsFramesAndTimes) {
  EXPECT_EQ(OutputProgressText(0, 0, 0, 0, 0),
            "Rendering to file " + Dots(0, 32) + "\n\nPress Return to abort");
  EXPECT_EQ(OutputProgressText(0, 0, 0, 0, 5),
            "Rendering to file " + Dots(5, 32) + "\n\nPress Return to abort");
  EXPECT_EQ(OutputProgressText(0, 0, 0, 0, 99),
            "Rendering to file " + Dots(32, 32) + "\n\nPress Return to abort");
  // Frame 1: no estimate yet.
  EXPECT_EQ(OutputProgressText(1, 1, 125, 3000, 3),
            "Rendering " + Dots(3, 10) +
                "\n\nFrame 1 of 125\n\nTime elapsed : 3 secs / 0 mins / 0\xFA" "0 hrs\n\n\nPress "
                "Return to abort");
  // Frame 3 after 60 s: 60 / 2 x 123 = 3690 s left; the decimal points are dots as well.
  EXPECT_EQ(OutputProgressText(1, 3, 125, 60000, 10),
            "Rendering " + Dots(10, 10) +
                "\n\nFrame 3 of 125\n\nTime elapsed : 60 secs / 1 mins / 0\xFA" "0 hrs\nTime left    : "
                "3690 secs / 62 mins / 1\xFA" "0 hrs\n\nPress Return to abort");
}

// Each case gives row, height, dot count and expected marks. With 1080 rows, row 32 still gives 0
// marks, row 33 gives 1 and the last row gives all 32. A row past the height stops at the dot
// count. Row -1 and zero dots both give 0.
TEST(ProgressMarks, NeverDividesByZeroNorPassesTheDots) {
  struct Case {
    int row, height, dots, expected;
  } cases[] = {
      {0, 1080, 32, 0},    {32, 1080, 32, 0},  {33, 1080, 32, 1},    {1079, 1080, 32, 32},
      {5, 10, 32, 5},      {9, 10, 32, 9},     // fewer rows than dots: one row a dot
      {100, 64, 32, 32},   {-1, 64, 32, 0},    {3, 10, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressMarks(c.row, c.height, c.dots), c.expected)
        << "row " << c.row << " of " << c.height << ", " << c.dots << " dots";
}

// The ini file does not exist yet, so the first read shows the defaults.
TEST(RenderFileSettings, AnIndexOutsideItsListGivesTheDefault) {
  TempDir dir;
  const std::string ini = dir.file("Mirabo.ini");
  RenderFileSettings s = ReadRenderFileSettings(ini);
  EXPECT_EQ(s.width, 1920);
  EXPECT_EQ(s.height, 1080);
  EXPECT_EQ(s.supersampleIndex, 2);
  EXPECT_EQ(SupersampleFactor(s.supersampleIndex), 3);
  // Values outside their lists fall back to the defaults, as a correct-aspect value of 2,
  // anti-aliasing -1 and median filter 6 show. IMAGE_FORMAT=5 is inside its list and is kept.
  // MEDIAN_FILTER is the key behind supersampleIndex.
  dir.write("Mirabo.ini",
            "[RENDER_TO_FILE]\nBITMAP_WIDTH=640\nCORRECT_ASPECT_RATIO=2\nANTIALIASING=-1\n"
            "MEDIAN_FILTER=6\nLOGO=0\nIMAGE_FORMAT=5\nSAVE_HEIGHTMAP=abc\n");
  s = ReadRenderFileSettings(ini);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.correctAspect, 1);
  EXPECT_EQ(s.antialias, 0);
  EXPECT_EQ(s.supersampleIndex, 2);
  EXPECT_EQ(s.logo, 0);
  EXPECT_EQ(s.formatIndex, 5);
  EXPECT_EQ(s.saveHeightmap, 0);  // "abc" reads as 0, a valid index
  // Index 0 means no supersampling; indices 1 to 5 give factors 2 to 6.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(SupersampleFactor(i), i == 0 ? 0 : i + 1);
}

// A name may contain spaces, percent signs, brackets, a leading dash and inner dots, and "..."
// passes. "." and "..", the empty name and any slash or backslash are refused.
TEST(IsSafeFileName, RefusesPathsAndDotNames) {
  for (const char* ok : {"Mirabo_001", "my picture", "50% [final]", "-x", "a.b", "..."})
    EXPECT_TRUE(IsSafeFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "/etc", "a\\b", "../x"})
    EXPECT_FALSE(IsSafeFileName(bad)) << bad;
  // The heightmap name replaces the picture's extension with _Heightmap.tga in the same folder.
  EXPECT_EQ(HeightmapPathFor("/p/Render_To_File/Mirabo_007.jpg"),
            "/p/Render_To_File/Mirabo_007_Heightmap.tga");
}

// Only a converter that exits 0 and writes the output counts as success; the three failures all
// answer -3.
TEST(RenderPictureFile, ReplacesTheResultAndHeightmapOnlyOnSuccess) {
  struct Case {
    const char* what;
    const char* converter;  // "" for none at all
    int expected;
  } cases[] = {
      {"no converter", "", -3},
      {"fails with a partial file", "printf part > \"$out\"; exit 1", -3},
      {"exits 0 without output", "exit 0", -3},
      {"succeeds", "/bin/cp \"$in\" \"$out\"", 1},
  };
  // TGA goes through the converter (PNG and BMP do not: see the next test).
  for (const Case& c : cases) {
    StubProgram program(c.converter);
    // Old files under the target names, so a failed job can be seen to keep them.
    program.dir.write("Render_To_File/Old.tga", "old picture");
    program.dir.write("Render_To_File/Old_Heightmap.tga", "old heightmap");
    Fractal f;
    Configure(f, 1, 40, 30, 2);
    int ms = 0;
    bool prepared = false;
    // The job must come back within 5 s even when the converter fails or is missing.
    const auto start = std::chrono::steady_clock::now();
    const int r = RenderPictureFile(f, Request(40, 30, "tga"), DialogPaths("Old", "tga"),
                                    SizingHooks(f), ms, prepared);
    EXPECT_EQ(r, c.expected) << c.what;
    EXPECT_TRUE(prepared) << c.what;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5)
        << c.what;
    // Nothing of ours is left behind.
    EXPECT_FALSE(program.dir.exists("Data/Temp.bmp")) << c.what;
    EXPECT_FALSE(program.dir.exists("Render_To_File/.mirabo-converting.tga")) << c.what;
    EXPECT_FALSE(program.dir.exists("Render_To_File/Old_Heightmap.tga.partial")) << c.what;
    if (r == 1) {
      // The stub copied our bitmap: a 40 x 30 24-bit picture.
      EXPECT_EQ(program.dir.read("Render_To_File/Old.tga").size(), 54u + 120u * 30u);
      const std::string tga = program.dir.read("Render_To_File/Old_Heightmap.tga");
      // The 18-byte TGA header plus one byte a pixel: 1200 bytes.
      EXPECT_EQ(tga.size(), 18u + 40u * 30u);
      // A memory limit, the quality and the format come first; the input bitmap and then the
      // partial file, both relative to the working folder, come last.
      EXPECT_EQ(program.dir.read("args.txt"),
                "-limit\nmemory\n756mb\n-quality\n100\n-format\ntga\nData/Temp.bmp\n"
                "Render_To_File/.mirabo-converting.tga\n");
    } else {
      // On any failure the old picture and heightmap stay byte for byte.
      EXPECT_EQ(program.dir.read("Render_To_File/Old.tga"), "old picture") << c.what;
      EXPECT_EQ(program.dir.read("Render_To_File/Old_Heightmap.tga"), "old heightmap") << c.what;
    }
  }
}

// No convert exists here, so a success proves these two formats are written directly.
TEST(RenderPictureFile, PngAndBmpAreWrittenWithoutTheConverter) {
  for (const std::string format : {"png", "bmp"}) {
    SCOPED_TRACE(format);
    StubProgram program("");  // no converter anywhere
    program.dir.write("Render_To_File/Old." + format, "old picture");
    program.dir.write("Render_To_File/Old_Heightmap.tga", "old heightmap");
    Fractal f;
    Configure(f, 1, 40, 30, 2);
    int ms = 0;
    bool prepared = false;
    std::vector<std::string> notices;
    PictureHooks hooks = SizingHooks(f);
    // Collects each notice text in order, for comparison with the steps below.
    hooks.notice = [&](const std::string& text) { notices.push_back(text); };
    ASSERT_EQ(RenderPictureFile(f, Request(40, 30, format), DialogPaths("Old", format), hooks, ms,
                                prepared),
              1);
    // The user sees the same steps as with the converter.
    const std::string shown = format == "png" ? "PNG" : "BMP";
    EXPECT_EQ(notices, (std::vector<std::string>{"Allocating memory...", "Saving heightmap...",
                                                 "Writing bitmap file...",
                                                 "Converting to " + shown + "..."}));
    EXPECT_FALSE(program.dir.exists("Data/Temp.bmp"));
    EXPECT_FALSE(program.dir.exists("Render_To_File/.mirabo-converting." + format));
    EXPECT_FALSE(program.dir.exists("Render_To_File/Old_Heightmap.tga.partial"));
    EXPECT_EQ(program.dir.read("Render_To_File/Old_Heightmap.tga").size(), 18u + 40u * 30u);
    // The picture holds what the render gave: the palette colour of every pixel's index.
    SDL_Surface* loaded = IMG_Load(program.dir.file("Render_To_File/Old." + format).c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    // On a little-endian machine this format stores each pixel as red, green, blue, alpha bytes,
    // which is the order the checks read.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 40);
    ASSERT_EQ(s->h, 30);
    const std::string heights = program.dir.read("Render_To_File/Old_Heightmap.tga");
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        // The heightmap's rows run bottom up.
        const int index = static_cast<uint8_t>(heights[18 + static_cast<size_t>(29 - y) * 40 + x]);
        const PaletteEntry& e = f.palette[static_cast<size_t>(index)];
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
        // Counts mismatches instead of asserting each pixel, so one report gives the total.
        wrong += p[0] != e.red || p[1] != e.green || p[2] != e.blue;
      }
    EXPECT_EQ(wrong, 0);
    SDL_FreeSurface(s);
  }
}

// A 20 x 15 anti-aliased JPEG 2000 request. The picture is rendered at 40 x 30 and halved by the
// converter's 50% resize, while the job itself halves the heightmap.
TEST(RenderPictureFile, AntiAliasingHalvesInTheConverterAndAveragesTheHeightmap) {
  StubProgram program("/bin/cp \"$in\" \"$out\"");
  Fractal f;
  Configure(f, 1, 40, 30, 2);
  PictureRequest request = Request(20, 15);
  request.antialias = true;
  request.format = "jp2";
  PicturePaths paths = DialogPaths("AA");
  // DialogPaths builds PNG names, so the partial, target and heightmap are rebuilt for jp2.
  paths.partial = "Render_To_File/.mirabo-converting.jp2";
  paths.target = programFolder + "Render_To_File/AA.jp2";
  paths.heightmap = HeightmapPathFor(paths.target);
  std::vector<uint8_t> full;
  PictureHooks hooks = SizingHooks(f);
  // Keeps a copy of the full-size index buffer that the job hands over.
  hooks.indices = [&](const uint8_t* indices, int W, int H) {
    full.assign(indices, indices + W * H);
  };
  int ms = 0;
  bool prepared = false;
  ASSERT_EQ(RenderPictureFile(f, request, paths, hooks, ms, prepared), 1);
  EXPECT_EQ(program.dir.read("args.txt"),
            "-quality\n100\n-format\njp2\n-resize\n50%\n-define\njp2:mode=int\nData/Temp.bmp\n"
            "Render_To_File/.mirabo-converting.jp2\n");
  // The bitmap handed over is the doubled picture, the heightmap already the halved one.
  EXPECT_EQ(program.dir.read("Render_To_File/AA.jp2").size(), 54u + 120u * 30u);
  const std::string tga = program.dir.read("Render_To_File/AA_Heightmap.tga");
  ASSERT_EQ(tga.size(), 18u + 20u * 15u);
  ASSERT_EQ(full.size(), 40u * 30u);
  for (int j = 0; j < 15; ++j)
    for (int i = 0; i < 20; ++i) {
      // Heightmap row j comes from rows 2j and 2j + 1 of the buffer as handed over, and each byte
      // is the truncated mean. Levels 10, 11, 11 and 13 sum to 45 and give 11.
      const int sum = full[static_cast<size_t>(2 * j * 40 + 2 * i)] +
                      full[static_cast<size_t>(2 * j * 40 + 2 * i + 1)] +
                      full[static_cast<size_t>((2 * j + 1) * 40 + 2 * i)] +
                      full[static_cast<size_t>((2 * j + 1) * 40 + 2 * i + 1)];
      ASSERT_EQ(static_cast<uint8_t>(tga[static_cast<size_t>(18 + j * 20 + i)]), sum / 4);
    }
}

// The address-space limit is set in a forked child, so the test process keeps its own limit. The
// child reports through its exit code: 0 for a pass, 1 for a wrong answer, 3 when the limit could
// not be set.
TEST(RenderPictureFile, WithoutTheMemoryItAnswersOutOfMemoryBeforeAnything) {
  StubProgram program("/bin/cp \"$in\" \"$out\"");
  // In a child under an address-space limit, as `prlimit --as` would set it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    // Only the soft limit is lowered, to 3 GiB; setrlimit refuses a soft limit above the hard one.
    limit.rlim_cur = 3ULL * 1024 * 1024 * 1024;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    Fractal f;
    Configure(f, 1, 40, 30, 1);
    // Anti-aliasing doubles this to 32766 x 32766, about 1.07 billion pixels, which is about 1 GiB
    // even at one byte a pixel.
    PictureRequest request = Request(16383, 16383);
    request.antialias = true;
    int ms = 0;
    // Starts true, so the result shows that the job itself cleared it.
    bool prepared = true;
    PictureHooks hooks = SizingHooks(f);
    const int r = RenderPictureFile(f, request, DialogPaths("Big"), hooks, ms, prepared);
    // _exit skips the test framework's exit handlers in the child.
    _exit(r == -2 && !prepared ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(RenderPictureFile, TheLogoSitsInTheCornerAndABrokenOneIsLeftOut) {
  // Three renders of one picture: without the logo, with ours, with a damaged file.
  std::string bitmaps[3];
  for (int k = 0; k < 3; ++k) {
    StubProgram program("/bin/cp \"$in\" \"$out\"");
    // The program's own logo, copied into the temporary program folder.
    if (k == 1) program.dir.write("Data/Logo.gif", ReadWholeFile(MIRABO_PROGRAM_FOLDER "Data/Logo.gif"));
    // A file that starts like a GIF but cannot be decoded.
    if (k == 2) program.dir.write("Data/Logo.gif", "GIF89a broken");
    Fractal f;
    Configure(f, 1, 320, 200, 2);
    PictureRequest request = Request(320, 200, "bmp");
    request.logo = k > 0;
    int ms = 0;
    bool prepared = false;
    ASSERT_EQ(RenderPictureFile(f, request, DialogPaths("Logo", "bmp"), SizingHooks(f), ms, prepared),
              1);
    bitmaps[k] = program.dir.read("Render_To_File/Logo.bmp");
    // 320 pixels x 3 bytes = 960 bytes a row, with no padding because 960 is a multiple of 4.
    ASSERT_EQ(bitmaps[k].size(), 54u + 960u * 200u);
  }
  EXPECT_EQ(bitmaps[2], bitmaps[0]) << "a damaged logo changed the picture";
  // The logo is 20 pixels wide, 2 from the right and bottom edges: bitmap rows run bottom up.
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // Picture row y is bitmap row 199 - y, so y = 0 starts at byte 54 + 199 x 960.
      const size_t at = 54 + static_cast<size_t>(199 - y) * 960 + 3 * static_cast<size_t>(x);
      const bool differs = bitmaps[1].compare(at, 3, bitmaps[0], at, 3) != 0;
      // Columns 298 to 317 and rows 193 to 197: 318 is 320 - 2 and 198 is 200 - 2.
      const bool inside = x >= 298 && x < 318 && y >= 193 && y < 198;
      (inside ? changedInside : changedOutside) += differs ? 1 : 0;
    }
  EXPECT_GT(changedInside, 20);
  EXPECT_EQ(changedOutside, 0);
}
