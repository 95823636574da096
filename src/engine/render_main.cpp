// mirabo-render: one picture of a fractal, computed without a window, for scripts, servers
// and benchmarks.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/version.h"
#include "engine/fractal.h"
#include "engine/palette_load.h"
#include "engine/overlay.h"
#include "engine/picture_render.h"
#include "engine/worker_pool.h"
#include "output/fractal_file.h"
#include "output/render_to_file.h"
#include "palette/palette_catalogue.h"
#include "platform/paths.h"
#include "platform/processor_count.h"

namespace {
// Every option the parser below accepts has its line here (a test compares the two).
const char* kUsage =
    "Usage: mirabo-render [FRACTAL.ini] [OPTION]...\n"
    "       mirabo-render --list-formulas\n"
    "Renders one picture of a fractal without a window. A fractal file gives the starting\n"
    "values; options given beside it replace them.\n"
    "\n"
    "  --size WxH               picture size, 10 to 16383 each (default 1920x1080)\n"
    "  --formula N              formula number (default 1; see --list-formulas)\n"
    "  --iterations N           iteration count (default 64)\n"
    "  --bailout B              escape value (default 100)\n"
    "  --rotation RADIANS       rotation of the view (default 0)\n"
    "  --seed N                 seed of the random formulas (default 0)\n"
    "  --view X1 Y1 X2 Y2       corners of the view (default -2.2 -1.5 0.8 1.5)\n"
    "  --modifiers M1 M2 M3 M4  the formula's modifiers (default 1 2 0 0)\n"
    "  --fixed-aspect           stretch the view to the picture as given (default: widen\n"
    "                           the view to the picture's proportions)\n"
    "  --supersample A          A x A samples a pixel, 2 to 6, or 0 for one (default 0)\n"
    "  --threads N              worker threads, 1 to 16 (default: one a processor)\n"
    "  --palette FILE.MAP       palette (default: the fractal's own, else the standard one)\n"
    "  --indices OUT.pgm        write the iteration indices as an 8-bit PGM\n"
    "  -o OUT.EXT               write the picture: png, bmp, jpg, tga, jp2 or gif\n"
    "  --heightmap OUT.tga      write the colour indices as a grey Targa heightmap\n"
    "  --antialias              render at twice the size and average 2 x 2 pixels\n"
    "  --logo                   put the logo in the lower right corner\n"
    "  --time                   print the seconds the picture took\n"
    "  --list-formulas          print the formula numbers and exit\n"
    "  -h, --help               print this text and exit\n"
    "  --version                print the version number and exit\n"
    "\n"
    "Exit status: 0 done; 2 a bad option, an unreadable input or a failed write (one line\n"
    "on standard error). See mirabo-render(1).\n";

struct Options {
  std::string fractalFile;
  int width = 1920, height = 1080;
  int formula = 1, iterations = 64, seed = 0;
  double bailout = 100.0, rotation = 0.0;
  double view[4] = {-2.2, -1.5, 0.8, 1.5};
  double modifiers[4] = {1.0, 2.0, 0.0, 0.0};
  bool fixedAspect = false;
  int supersample = 0;
  int threads = 0;
  std::string palette, indices, output, heightmap;
  bool time = false;
  bool antialias = false, logo = false;
  // Which values the command line gave: they override a fractal file's.
  bool hasFormula = false, hasIterations = false, hasSeed = false, hasBailout = false;
  bool hasRotation = false, hasView = false, hasModifiers = false;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "mirabo-render: %s\n", message.c_str());
  std::exit(2);
}

bool ParseInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

Options Parse(int argc, char** argv) {
  Options o;
  auto need = [&](int& i, int n, const std::string& name) {
    if (i + n >= argc) Fail(name + " needs " + std::to_string(n) + " value" + (n > 1 ? "s" : ""));
  };
  auto integer = [&](const std::string& name, const char* text) {
    int v;
    if (!ParseInt(text, v)) Fail("malformed number for " + name + ": '" + text + "'");
    return v;
  };
  auto real = [&](const std::string& name, const char* text) {
    double v;
    if (!ParseDouble(text, v)) Fail("malformed number for " + name + ": '" + text + "'");
    return v;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--version") {
      std::printf("mirabo-render (Mirabo) %s\n", kMiraboVersion);
      std::exit(0);
    } else if (a == "--list-formulas") {
      for (int number : FormulaNumbers()) std::printf("%d\n", number);
      std::exit(0);
    } else if (a == "--size") {
      need(i, 1, a);
      const std::string v = argv[++i];
      const size_t x = v.find_first_of("xX");
      if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
          !ParseInt(v.substr(x + 1), o.height))
        Fail("malformed size '" + v + "' (expected WxH)");
      if (o.width < 10 || o.width > 16383 || o.height < 10 || o.height > 16383)
        Fail("size " + v + " is outside 10..16383");
    } else if (a == "--formula") {
      need(i, 1, a);
      o.hasFormula = true;
      o.formula = integer(a, argv[++i]);
    } else if (a == "--iterations") {
      need(i, 1, a);
      o.hasIterations = true;
      o.iterations = integer(a, argv[++i]);
    } else if (a == "--bailout") {
      need(i, 1, a);
      o.hasBailout = true;
      o.bailout = real(a, argv[++i]);
    } else if (a == "--rotation") {
      need(i, 1, a);
      o.hasRotation = true;
      o.rotation = real(a, argv[++i]);
    } else if (a == "--seed") {
      need(i, 1, a);
      o.hasSeed = true;
      o.seed = integer(a, argv[++i]);
    } else if (a == "--view") {
      need(i, 4, a);
      o.hasView = true;
      for (double& v : o.view) v = real(a, argv[++i]);
    } else if (a == "--modifiers") {
      need(i, 4, a);
      o.hasModifiers = true;
      for (double& v : o.modifiers) v = real(a, argv[++i]);
    } else if (a == "--fixed-aspect") {
      o.fixedAspect = true;
    } else if (a == "--supersample") {
      need(i, 1, a);
      o.supersample = integer(a, argv[++i]);
      if (o.supersample != 0 && (o.supersample < 2 || o.supersample > 6))
        Fail("--supersample must be 0 or 2 to 6");
    } else if (a == "--threads") {
      need(i, 1, a);
      o.threads = integer(a, argv[++i]);
      if (o.threads < 1 || o.threads > kMaxRenderThreads)
        Fail("--threads must be 1 to " + std::to_string(kMaxRenderThreads));
    } else if (a == "--palette") {
      need(i, 1, a);
      o.palette = argv[++i];
    } else if (a == "--indices") {
      need(i, 1, a);
      o.indices = argv[++i];
    } else if (a == "-o") {
      need(i, 1, a);
      o.output = argv[++i];
    } else if (a == "--heightmap") {
      need(i, 1, a);
      o.heightmap = argv[++i];
    } else if (a == "--antialias") {
      o.antialias = true;
    } else if (a == "--logo") {
      o.logo = true;
    } else if (a == "--time") {
      o.time = true;
    } else if (!a.empty() && a[0] == '-') {
      Fail("unknown option '" + a + "'");
    } else if (o.fractalFile.empty()) {
      o.fractalFile = a;
    } else {
      Fail("more than one fractal file given");
    }
  }
  return o;
}

bool HasSuffix(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

bool WritePgm(const Fractal& f, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "P5\n%d %d\n255\n", f.renderWidth, f.renderHeight);
  std::vector<unsigned char> row(static_cast<size_t>(f.renderWidth));
  bool ok = true;
  for (int y = 0; y < f.renderHeight && ok; ++y) {
    for (int x = 0; x < f.renderWidth; ++x)
      row[static_cast<size_t>(x)] = static_cast<unsigned char>(
          f.iterationBuffer[static_cast<size_t>(y) * f.renderWidth + x]);
    ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  return std::fclose(out) == 0 && ok;
}

// The indices of a picture job (bottom row first) as the same top-row-first PGM.
bool WritePgmFromBottomUp(const uint8_t* indices, int width, int height, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "P5\n%d %d\n255\n", width, height);
  bool ok = true;
  for (int y = height - 1; y >= 0 && ok; --y)
    ok = std::fwrite(indices + static_cast<size_t>(y) * width, 1, static_cast<size_t>(width), out) ==
         static_cast<size_t>(width);
  return std::fclose(out) == 0 && ok;
}

// The picture's format from the output's extension: one of the converter's six, or "".
std::string OutputFormat(const std::string& path) {
  for (const char* ext : {"png", "bmp", "jpg", "tga", "jp2", "gif"})
    if (HasSuffix(path, std::string(".") + ext)) return ext;
  return "";
}
}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const std::string format = OutputFormat(o.output);
  if (!o.output.empty() && format.empty())
    Fail("output '" + o.output + "' must end in .png, .bmp, .jpg, .tga, .jp2 or .gif");
  // Pictures and heightmaps take the render-to-file path of the program itself: the same
  // buffers, logo, bitmap and converter line, so both give the same files.
  const bool pictureJob = !o.output.empty() || !o.heightmap.empty();
  if (!o.fractalFile.empty() && !FileExists(o.fractalFile))
    Fail("cannot read fractal file '" + o.fractalFile + "'");

  programFolder = GetProgramFolder();
  Fractal f;
  // Overlay images and random bit files named by a fractal file load as in the program.
  InstallOverlayLoaders();
  f.overlayFolder = programFolder + "Overlay_Images/";
  f.randomBitsFolder = programFolder + "Random_Bits/";
  f.renderWidth = o.width;
  f.renderHeight = o.height;
  if (!pictureJob && !f.AllocateIterationBuffer())
    Fail("not enough memory for a picture of that size");
  int threads = o.threads;
  if (threads == 0) threads = DetectProcessorCount();
  f.renderThreads = ClampThreadCount(threads);
  f.SetMode(kRenderMode);

  // The picture starts from the defaults or from the file; every value given on the
  // command line replaces the one it started from.
  int formula = 1, iterations = 64, seed = 0, fixedAspect = 0;
  double bailout = 100.0, rotation = 0.0;
  double view[4] = {-2.2, -1.5, 0.8, 1.5};
  double m[4] = {1.0, 2.0, 0.0, 0.0};
  if (!o.fractalFile.empty()) {
    if (!LoadFractalFileHeadless(f, o.fractalFile))
      Fail("cannot read fractal file '" + o.fractalFile + "'");
    const FractalRecord& r = f.record;
    formula = r.functionNo;
    iterations = r.iterations;
    seed = f.randomSeed;
    bailout = r.bailout;
    rotation = r.rotation;
    view[0] = r.x1;
    view[1] = r.y1;
    view[2] = r.x2;
    view[3] = r.y2;
    m[0] = r.modifier1;
    m[1] = r.modifier2;
    m[2] = r.modifier3;
    m[3] = r.modifier4;
    fixedAspect = r.fixedAspectRatio;
  }
  if (o.hasFormula) formula = o.formula;
  if (o.hasIterations) iterations = o.iterations;
  if (o.hasSeed) seed = o.seed;
  if (o.hasBailout) bailout = o.bailout;
  if (o.hasRotation) rotation = o.rotation;
  if (o.hasView) std::copy(o.view, o.view + 4, view);
  if (o.hasModifiers) std::copy(o.modifiers, o.modifiers + 4, m);
  if (o.fixedAspect) fixedAspect = 1;
  f.SetFractal(formula, iterations, bailout, rotation, seed, view[0], view[2], view[1], view[3],
               m[0], m[1], m[2], m[3], fixedAspect, f.overlayZoom, f.overlayStrength,
               f.overlayInjection);
  f.record.functionNo = formula;

  const std::string fixedPalette =
      o.fractalFile.size() > 4 && f.record.fixedPalette == 1
          ? ResolveCaseInsensitive(o.fractalFile.substr(0, o.fractalFile.size() - 4) + ".MAP")
          : std::string();
  if (o.palette.empty() && !fixedPalette.empty() && FileExists(fixedPalette)) {
    // A fractal saved with its own palette keeps it beside the file.
    LoadPaletteFile(f, fixedPalette);
  } else if (o.palette.empty()) {
    // Without a palette of its own a picture is shown in the program's standard palette;
    // the grey ramp stays when the collection is missing.
    LoadStandardPalette(f, programFolder, programFolder + "Mirabo.ini");
  } else {
    if (!FileExists(ResolveCaseInsensitive(o.palette)))
      Fail("cannot read palette '" + o.palette + "'");
    if (!LoadPaletteFile(f, o.palette))
      std::fprintf(stderr, "mirabo-render: palette '%s' has fewer than 256 entries\n",
                   o.palette.c_str());
  }

  if (pictureJob) {
    PictureRequest request;
    request.width = o.width;
    request.height = o.height;
    request.antialias = o.antialias;
    request.supersample = o.supersample;
    request.logo = o.logo;
    request.heightmap = !o.heightmap.empty();
    request.format = format;
    PicturePaths paths;
    // The converter works in the output's folder on names of ours; the result is renamed.
    const size_t slash = o.output.rfind('/');
    paths.workingFolder = slash == std::string::npos ? "./" : o.output.substr(0, slash + 1);
    const std::string own = ".mirabo-render-" + std::to_string(getpid());
    paths.bitmap = own + "-in.bmp";
    paths.partial = own + "." + format;
    paths.target = o.output;
    paths.heightmap = o.heightmap;
    paths.logo = programFolder + "Data/Logo.gif";
    PictureHooks hooks;
    hooks.prepare = [&](int W, int H) {
      f.renderWidth = W;
      f.renderHeight = H;
      f.SetMode(kRenderMode);
      return 1;
    };
    bool indicesWritten = true;
    if (!o.indices.empty())
      hooks.indices = [&](const uint8_t* indices, int W, int H) {
        indicesWritten = WritePgmFromBottomUp(indices, W, H, o.indices);
      };
    // With --time the steps after the render are timed too (on standard error), from the
    // notices the job gives as it goes.
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<std::string, Clock::time_point>> steps;
    hooks.notice = [&](const std::string& text) { steps.emplace_back(text, Clock::now()); };
    int renderMs = 0;
    bool prepared = false;
    const int r = RenderPictureFile(f, request, paths, hooks, renderMs, prepared);
    steps.emplace_back("", Clock::now());
    if (o.time && r == 1) {
      std::fprintf(stderr, "mirabo-render: render %.3f s", renderMs / 1000.0);
      for (size_t i = 1; i + 1 < steps.size(); ++i) {
        const std::string& t = steps[i].first;
        const char* name = t.rfind("Saving", 0) == 0    ? "heightmap"
                           : t.rfind("Writing", 0) == 0 ? "bitmap"
                                                        : "conversion";
        std::fprintf(stderr, ", %s %.3f s", name,
                     std::chrono::duration<double>(steps[i + 1].second - steps[i].second).count());
      }
      std::fputc('\n', stderr);
    }
    if (r == -2) Fail("not enough memory for a picture of that size");
    if (!indicesWritten) Fail("cannot write '" + o.indices + "'");
    if (r != 1)
      Fail("cannot write '" + (o.output.empty() ? o.heightmap : o.output) +
           "' (is the image converter installed?)");
    if (o.time) std::printf("%.6f\n", renderMs / 1000.0);
    return 0;
  }

  const auto start = std::chrono::steady_clock::now();
  RenderPicture(f, o.supersample);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (!o.indices.empty() && !WritePgm(f, o.indices)) Fail("cannot write '" + o.indices + "'");
  if (o.time) std::printf("%.6f\n", seconds);
  return 0;
}
