#include "cli/render_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/fractal.h"

const char* const kRenderUsage =
    "Usage: mirabo-render [FRACTAL.ini] [OPTION]...\n"
    "       mirabo-render --list-formulas\n"
    "Renders one picture of a fractal without a window. A fractal file gives the starting\n"
    "values; options given beside it replace them.\n"
    "\n"
    "  --size WxH               picture size, 10 to 16383 each (default 1920x1080; for a\n"
    "                           video 10x10 to 1920x1080, default 720x576)\n"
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
    "  --video OUT.EXT          render the waypoint flight: m1v, m2v, mp4, wmv, flv or gif\n"
    "  --fps N                  video frames a second (default 25)\n"
    "  --quality Q              video quality 0 (best) to 31, or a GIF's loops (default 1)\n"
    "  --color-cycle C          turn the palette every C-th frame, backwards when C < 0\n"
    "  --frames A..B            render only video frames A to B (from 1; \"A..\" to the end)\n"
    "  --frames-dir DIR         keep the JPEG frames in DIR, named by their frame number\n"
    "  --count-frames           print the number of frames of the waypoint flight\n"
    "  --time                   print the seconds the picture took\n"
    "  --list-formulas          print the formula numbers and exit\n"
    "  -h, --help               print this text and exit\n"
    "  --version                print the version number and exit\n"
    "\n"
    "Exit status: 0 done; 2 a bad option, an unreadable input or a failed write (one line\n"
    "on standard error). See mirabo-render(1).\n";

namespace {
// A refused line: caught where the parse began.
struct Refusal {
  std::string reason;
};

[[noreturn]] void Refuse(const std::string& message) { throw Refusal{message}; }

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

// "A..B" or "A..": 1-based, A <= B; last 0 stands for the end.
bool ParseFrameRange(const std::string& text, long long& first, long long& last) {
  const size_t dots = text.find("..");
  if (dots == std::string::npos || dots == 0) return false;
  auto number = [](const std::string& t, long long& out) {
    if (t.empty() || t.size() > 12) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    out = std::stoll(t);
    return out >= 1;
  };
  if (!number(text.substr(0, dots), first)) return false;
  last = 0;
  const std::string rest = text.substr(dots + 2);
  if (!rest.empty() && (!number(rest, last) || last < first)) return false;
  return true;
}

void Parse(int argc, const char* const* argv, RenderOptions& o) {
  auto need = [&](int& i, int n, const std::string& name) {
    if (i + n >= argc) Refuse(name + " needs " + std::to_string(n) + " value" + (n > 1 ? "s" : ""));
  };
  auto integer = [&](const std::string& name, const char* text) {
    int v;
    if (!ParseInt(text, v)) Refuse("malformed number for " + name + ": '" + text + "'");
    return v;
  };
  auto real = [&](const std::string& name, const char* text) {
    double v;
    if (!ParseDouble(text, v)) Refuse("malformed number for " + name + ": '" + text + "'");
    return v;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.action = RenderOptions::Action::kHelp;
      return;
    } else if (a == "--version") {
      o.action = RenderOptions::Action::kVersion;
      return;
    } else if (a == "--list-formulas") {
      o.action = RenderOptions::Action::kListFormulas;
      return;
    } else if (a == "--size") {
      need(i, 1, a);
      const std::string v = argv[++i];
      const size_t x = v.find_first_of("xX");
      if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
          !ParseInt(v.substr(x + 1), o.height))
        Refuse("malformed size '" + v + "' (expected WxH)");
      if (o.width < 10 || o.width > 16383 || o.height < 10 || o.height > 16383)
        Refuse("size " + v + " is outside 10..16383");
      o.hasSize = true;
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
        Refuse("--supersample must be 0 or 2 to 6");
    } else if (a == "--threads") {
      need(i, 1, a);
      o.threads = integer(a, argv[++i]);
      if (o.threads < 1 || o.threads > kMaxRenderThreads)
        Refuse("--threads must be 1 to " + std::to_string(kMaxRenderThreads));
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
    } else if (a == "--video") {
      need(i, 1, a);
      o.video = argv[++i];
    } else if (a == "--fps") {
      need(i, 1, a);
      o.fps = integer(a, argv[++i]);
    } else if (a == "--quality") {
      need(i, 1, a);
      o.quality = integer(a, argv[++i]);
    } else if (a == "--color-cycle") {
      need(i, 1, a);
      o.colorCycle = integer(a, argv[++i]);
    } else if (a == "--frames") {
      need(i, 1, a);
      if (!ParseFrameRange(argv[++i], o.firstFrame, o.lastFrame))
        Refuse(std::string("malformed frame range '") + argv[i] + "' (expected A..B or A..)");
    } else if (a == "--frames-dir") {
      need(i, 1, a);
      o.framesDir = argv[++i];
    } else if (a == "--count-frames") {
      o.countFrames = true;
    } else if (a == "--time") {
      o.time = true;
    } else if (!a.empty() && a[0] == '-') {
      Refuse("unknown option '" + a + "'");
    } else if (o.fractalFile.empty()) {
      o.fractalFile = a;
    } else {
      Refuse("more than one fractal file given");
    }
  }
}

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
  options = RenderOptions();
  try {
    Parse(argc, argv, options);
  } catch (const Refusal& refusal) {
    error = refusal.reason;
    return false;
  }
  return true;
}

bool HasSuffix(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

std::string OutputFormat(const std::string& path) {
  for (const char* ext : {"png", "bmp", "jpg", "tga", "jp2", "gif"})
    if (HasSuffix(path, std::string(".") + ext)) return ext;
  return "";
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "mirabo-render: %s\n", message.c_str());
  std::exit(2);
}
