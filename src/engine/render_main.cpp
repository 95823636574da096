// mirabo-render: one picture of a fractal, computed without a window, for scripts, servers
// and benchmarks.
#include <SDL2/SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <array>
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
#include "output/video.h"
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

// The command line as parsed. The defaults here are the ones the usage text names, and the
// has-flags tell main which values the user gave, so only those replace a fractal file's values.
struct Options {
  std::string fractalFile;
  int width = 1920, height = 1080;
  int formula = 1, iterations = 64, seed = 0;
  double bailout = 100.0, rotation = 0.0;
  double view[4] = {-2.2, -1.5, 0.8, 1.5};
  double modifiers[4] = {1.0, 2.0, 0.0, 0.0};
  bool fixedAspect = false;
  int supersample = 0;
  // 0 asks for one thread a processor, decided in main; Parse lets only 1 to kMaxRenderThreads
  // through otherwise.
  int threads = 0;
  std::string palette, indices, output, heightmap;
  bool time = false;
  bool antialias = false, logo = false;
  // True when --size was given; without it a video falls back to 720 x 576 instead of the picture
  // default.
  bool hasSize = false;
  // Video.
  std::string video, framesDir;
  int fps = 25, quality = 1, colorCycle = 0;
  // Set by ParseFrameRange: frames are 1-based, and lastFrame 0 means up to the flight's last
  // frame.
  long long firstFrame = 1, lastFrame = 0;
  bool countFrames = false;
  // Which values the command line gave: they override a fractal file's.
  bool hasFormula = false, hasIterations = false, hasSeed = false, hasBailout = false;
  bool hasRotation = false, hasView = false, hasModifiers = false;
};

// Prints the message as one line on standard error and exits with status 2, the status the usage
// text gives for every refused option, input or write.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "mirabo-render: %s\n", message.c_str());
  std::exit(2);
}

bool ParseInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // strtol returns a long, which may be wider than int, so the bounds are checked here. For
  // example "12abc" stops at 'a' and "99999999999" is out of int's range, and both are refused.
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
  // Refuses trailing text, an out-of-range value (errno ERANGE) and texts strtod reads as infinity
  // or NaN, so every accepted value is a finite double.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// "A..B" or "A..": 1-based, A <= B; last 0 stands for the end.
bool ParseFrameRange(const std::string& text, long long& first, long long& last) {
  // Example: "3..7" gives first 3, last 7, and "3.." gives first 3, last 0. "..5" (dots at 0),
  // "5..3" and "3...5" are refused; in the last, the rest ".5" holds a non-digit.
  const size_t dots = text.find("..");
  if (dots == std::string::npos || dots == 0) return false;
  auto number = [](const std::string& t, long long& out) {
    // Digits only and at most twelve of them, so stoll cannot overflow; 0 is refused because
    // frames count from 1.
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

Options Parse(int argc, char** argv) {
  Options o;
  // Fails unless n values follow position i. For example, with argc 4 and "--view" at i 1, 1 + 4
  // >= 4 fails before argv is read past its end.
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
  // Options are read left to right, and a repeated option overwrites the earlier value; help,
  // version and the formula list print and exit at once without reading further.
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
      // Either x or X separates the two numbers: "800x600" splits at 3, while "800" or "x600" is
      // malformed.
      const size_t x = v.find_first_of("xX");
      if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
          !ParseInt(v.substr(x + 1), o.height))
        Fail("malformed size '" + v + "' (expected WxH)");
      if (o.width < 10 || o.width > 16383 || o.height < 10 || o.height > 16383)
        Fail("size " + v + " is outside 10..16383");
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
      // The one-sample setting is 0, not 1, so 1 and values above 6 are refused.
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
    } else if (a == "--video") {
      need(i, 1, a);
      o.video = argv[++i];
    } else if (a == "--fps") {
      need(i, 1, a);
      // --fps, --quality and --color-cycle are not range-checked here; RunVideo hands them to
      // VideoSettingsProblem along with the other video settings.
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
        Fail(std::string("malformed frame range '") + argv[i] + "' (expected A..B or A..)");
    } else if (a == "--frames-dir") {
      need(i, 1, a);
      o.framesDir = argv[++i];
    } else if (a == "--count-frames") {
      o.countFrames = true;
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
  // Lowers only the characters of s, so suffix must be given in lower case; "OUT.PNG" then ends in
  // ".png".
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

// Writes iterationBuffer as a binary (P5) greyscale PGM, top row first, each value narrowed to one
// byte. Returns false when the file cannot be opened, a row is written short or closing fails.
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
  // Rows go out from the last one in memory to the first, turning the job's bottom-up order into
  // the PGM's top-down one.
  for (int y = height - 1; y >= 0 && ok; --y)
    ok = std::fwrite(indices + static_cast<size_t>(y) * width, 1, static_cast<size_t>(width), out) ==
         static_cast<size_t>(width);
  return std::fclose(out) == 0 && ok;
}

// The picture's format from the output's extension: one of the converter's six, or "".
std::string OutputFormat(const std::string& path) {
  // An empty or unmatched path gives ""; main refuses that only when -o was given.
  for (const char* ext : {"png", "bmp", "jpg", "tga", "jp2", "gif"})
    if (HasSuffix(path, std::string(".") + ext)) return ext;
  return "";
}
// ---- video ----------------------------------------------------------------------------------

// The private frame folder and the partial files of a run, removed when a signal ends it.
char gFrameFolder[4096];
// Plain char arrays rather than strings, so the signal handler reads them without allocating; an
// empty first byte means there is nothing to remove.
char gFramePartial[4096];

void RemoveFrameFolder() {
  // KeepFrame's partial file lives in the user's frames folder, outside the private folder, so it
  // is removed on its own.
  if (gFramePartial[0]) unlink(gFramePartial);
  if (!gFrameFolder[0]) return;
  // The folder is emptied entry by entry first, since rmdir removes only an empty folder.
  if (DIR* d = opendir(gFrameFolder)) {
    char path[8192];
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      std::snprintf(path, sizeof path, "%s/%s", gFrameFolder, e->d_name);
      unlink(path);
    }
    closedir(d);
  }
  rmdir(gFrameFolder);
}

void OnStopSignal(int sig) {
  RemoveFrameFolder();
  // Restores the default action and raises the signal again, so after the cleanup the process
  // still ends as that signal would end it.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

[[noreturn]] void FailVideo(const std::string& message) {
  RemoveFrameFolder();
  Fail(message);
}

// Keeps a finished frame under its global number: a link where the folders share a disk,
// else a copy written under another name first.
bool KeepFrame(const std::string& from, const std::string& folder, const std::string& name) {
  const std::string to = folder + "/" + name;
  // For a name "n.jpg" the file is first made as ".n.jpg.partial", so the final name never shows a
  // half-written frame.
  const std::string partial = folder + "/." + name + ".partial";
  // Recorded so that a signal arriving during the link or copy removes the partial file.
  std::snprintf(gFramePartial, sizeof gFramePartial, "%s", partial.c_str());
  unlink(partial.c_str());
  // A hard link costs no copy but works only within one file system, so CopyFile is the fallback;
  // rename then puts the final name in place in one step.
  bool ok = link(from.c_str(), partial.c_str()) == 0 || CopyFile(from, partial);
  ok = ok && std::rename(partial.c_str(), to.c_str()) == 0;
  // After a successful rename this finds nothing; after a failure it removes whatever was left.
  unlink(partial.c_str());
  gFramePartial[0] = '\0';
  return ok;
}

int RunVideo(Fractal& f, const Options& o) {
  VideoSettings s;
  // With only --count-frames the type defaults to MP4, so the settings can still be checked.
  s.type = o.video.empty() ? kVideoMP4 : VideoTypeOfPath(o.video);
  if (s.type < 0)
    Fail("video '" + o.video + "' must end in .m1v, .m2v, .mp4, .wmv, .flv or .gif");
  s.width = o.hasSize ? o.width : 720;
  s.height = o.hasSize ? o.height : 576;
  s.fps = o.fps;
  s.quality = o.quality;
  s.colorCycle = o.colorCycle;
  s.antialias = o.antialias;
  s.logo = o.logo;
  s.correctAspect = o.fixedAspect ? 0 : 1;
  // Supersample 0 maps to index 0, and A from 2 to 6 maps to A - 1; for example 3 x 3 becomes 2.
  s.supersampleIndex = o.supersample == 0 ? 0 : o.supersample - 1;
  std::string problem = VideoSettingsProblem(s);
  if (!problem.empty()) {
    // The message is cut before its hint paragraph, and each run of newlines becomes "; ", so
    // "A\n\nB" prints as "A; B" on the single error line.
    const size_t hint = problem.find("\n\nIf you");
    if (hint != std::string::npos) problem.erase(hint);
    for (size_t at; (at = problem.find('\n')) != std::string::npos;)
      problem.replace(at, problem.find_first_not_of('\n', at) - at, "; ");
    Fail("video settings refused: " + problem);
  }
  if (f.waypointTable.size() < 2) Fail("the fractal file has fewer than 2 waypoints");
  // Unless --fixed-aspect was given, the waypoints' views are adjusted to the video's proportions
  // before the frames are counted.
  if (s.correctAspect) CorrectWaypointAspect(f.waypointTable, s.width, s.height);
  const long long total = VideoFrameTotal(f.waypointTable, s.fps);
  if (total < 0) Fail("the waypoints give more than " + std::to_string(kMaxVideoFrames) + " frames");
  if (total == 0) Fail("the waypoints give no frames (every transition time is 0)");
  // With --count-frames alone the count is the whole result; with --video as well, rendering goes
  // on.
  if (o.countFrames) {
    std::printf("%lld\n", total);
    if (o.video.empty()) return 0;
  }
  if (o.firstFrame > total)
    Fail("frame " + std::to_string(o.firstFrame) + " is past the last frame, " +
         std::to_string(total));
  // Example with 250 frames: "200.." gives 200 to 250, "200..900" is clipped to 250, and "300.."
  // was already refused above.
  const long long last = o.lastFrame == 0 ? total : std::min(o.lastFrame, total);
  if (!o.framesDir.empty() && !FolderExists(o.framesDir))
    Fail("frames folder '" + o.framesDir + "' does not exist");

  // A folder of this run's own beside the video: slices may share the output folder.
  const size_t slash = o.video.rfind('/');
  // "out/a.mp4" gives a folder under "out", and a bare file name gives one under "."; mkdtemp
  // replaces the six X's with a unique suffix.
  std::string pattern = (slash == std::string::npos ? std::string(".") : o.video.substr(0, slash)) +
                        "/.mirabo-video-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("cannot create a frame folder beside '" + o.video + "'");
  std::snprintf(gFrameFolder, sizeof gFrameFolder, "%s", pattern.c_str());
  // The handlers are set only once the folder exists, so from here on an interrupt or termination
  // removes the folder and its frames.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  VideoJob job;
  job.settings = s;
  job.framesFolder = pattern + "/";
  job.logoPath = programFolder + "Data/Logo.gif";
  job.first = o.firstFrame;
  job.last = last;
  // Each finished frame is also kept in --frames-dir, under the name VideoFrameName gives for its
  // global number and the flight's total.
  if (!o.framesDir.empty())
    job.frameDone = [&](long long n, const std::string& path) {
      return KeepFrame(path, o.framesDir, VideoFrameName(s.type, n, total, "jpg"));
    };
  VideoOutcome outcome;
  // -2 means memory ran out, and any other result but 1 is a failed frame write; both remove the
  // frame folder before exiting.
  const int r = RenderVideoFrames(f, job, outcome);
  if (r == -2) FailVideo("not enough memory for frames of that size");
  if (r != 1) FailVideo("cannot write a frame (is the image converter installed?)");
  int encodeMs = 0;
  if (EncodeVideoFrames(job, o.firstFrame, total, o.video, encodeMs) != 1)
    FailVideo("cannot encode '" + o.video + "' (is the encoder installed?)");
  // On a normal end the frames are removed, and --time prints the render and encode seconds on one
  // line of standard output.
  RemoveFrameFolder();
  if (o.time) std::printf("%.6f %.6f\n", outcome.renderMs / 1000.0, encodeMs / 1000.0);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  // The extension is checked before any work, so a wrong one fails at once.
  const std::string format = OutputFormat(o.output);
  if (!o.output.empty() && format.empty())
    Fail("output '" + o.output + "' must end in .png, .bmp, .jpg, .tga, .jp2 or .gif");
  // Pictures and heightmaps take the render-to-file path of the program itself: the same
  // buffers, logo, bitmap and converter line, so both give the same files.
  const bool pictureJob = !o.output.empty() || !o.heightmap.empty() || !o.video.empty() ||
                          o.countFrames;
  // Only existence is checked here; a file that exists but cannot be read as a fractal fails at
  // LoadFractalFileHeadless below.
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
  // Only the plain path needs the buffer now, since RenderPicture refuses a buffer that is not
  // renderWidth x renderHeight; the other jobs set their size through hooks.prepare.
  if (!pictureJob && !f.AllocateIterationBuffer())
    Fail("not enough memory for a picture of that size");
  int threads = o.threads;
  // 0, the default, asks for one thread a processor; ClampThreadCount then bounds whichever count
  // results.
  if (threads == 0) threads = DetectProcessorCount();
  f.renderThreads = ClampThreadCount(threads);
  f.SetMode(kRenderMode);

  // The picture starts from the defaults or from the file; every value given on the
  // command line replaces the one it started from.
  int formula = 1, iterations = 64, seed = 0, fixedAspect = 0;
  double bailout = 100.0, rotation = 0.0;
  double view[4] = {-2.2, -1.5, 0.8, 1.5};
  double m[4] = {1.0, 2.0, 0.0, 0.0};
  decltype(f.waypointTable) waypoints;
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
    waypoints = f.waypointTable;
  }
  if (o.hasFormula) formula = o.formula;
  if (o.hasIterations) iterations = o.iterations;
  if (o.hasSeed) seed = o.seed;
  if (o.hasBailout) bailout = o.bailout;
  if (o.hasRotation) rotation = o.rotation;
  if (o.hasView) std::copy(o.view, o.view + 4, view);
  if (o.hasModifiers) std::copy(o.modifiers, o.modifiers + 4, m);
  // The file's fixed-aspect flag is kept, and --fixed-aspect can only turn it on, never off.
  if (o.fixedAspect) fixedAspect = 1;
  // SetFractal takes the corners as x1, x2, y1, y2, while view holds X1 Y1 X2 Y2 in --view's
  // order, hence view[0], view[2], view[1], view[3]; the overlay settings pass through unchanged.
  f.SetFractal(formula, iterations, bailout, rotation, seed, view[0], view[2], view[1], view[3],
               m[0], m[1], m[2], m[3], fixedAspect, f.overlayZoom, f.overlayStrength,
               f.overlayInjection);
  f.record.functionNo = formula;
  f.waypointTable = waypoints;  // a new fractal starts without them

  // For a file "dir/a.ini" saved with fixedPalette 1, the palette looked for is "dir/a.MAP", found
  // case-insensitively; the last four characters are taken as the extension.
  const std::string fixedPalette =
      o.fractalFile.size() > 4 && f.record.fixedPalette == 1
          ? ResolveCaseInsensitive(o.fractalFile.substr(0, o.fractalFile.size() - 4) + ".MAP")
          : std::string();
  // --palette comes first, then the file's own palette when that file exists, and otherwise the
  // standard palette.
  if (o.palette.empty() && !fixedPalette.empty() && FileExists(fixedPalette)) {
    // A fractal saved with its own palette keeps it beside the file.
    LoadPaletteFile(f, fixedPalette);
  } else if (o.palette.empty()) {
    // Without a palette of its own a picture is shown in the program's standard palette;
    // the grey ramp stays when the collection is missing.
    LoadStandardPaletteAlone(f, programFolder, programFolder + "Mirabo.ini");
  } else {
    if (!FileExists(ResolveCaseInsensitive(o.palette)))
      Fail("cannot read palette '" + o.palette + "'");
    // A short palette only gives a warning: the render goes on and the exit status stays 0.
    if (!LoadPaletteFile(f, o.palette))
      std::fprintf(stderr, "mirabo-render: palette '%s' has fewer than 256 entries\n",
                   o.palette.c_str());
  }

  // Video and frame counting end here, with RunVideo's return as the exit status.
  if (!o.video.empty() || o.countFrames) return RunVideo(f, o);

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
    // Without -o (a heightmap alone) the working folder is the current one.
    paths.workingFolder = slash == std::string::npos ? "./" : o.output.substr(0, slash + 1);
    // The process id keeps the intermediate names of runs that share a folder apart.
    const std::string own = ".mirabo-render-" + std::to_string(getpid());
    paths.bitmap = own + "-in.bmp";
    paths.partial = own + "." + format;
    paths.target = o.output;
    paths.heightmap = o.heightmap;
    paths.logo = programFolder + "Data/Logo.gif";
    PictureHooks hooks;
    // The job calls this with the size it renders at, and the fractal is put in Render Mode again
    // at that size.
    hooks.prepare = [&](int W, int H) {
      f.renderWidth = W;
      f.renderHeight = H;
      f.SetMode(kRenderMode);
      return 1;
    };
    // Starts true, so a run without --indices never fails on it.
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
    // A closing time mark, so the last notice's step has an end.
    steps.emplace_back("", Clock::now());
    if (o.time && r == 1) {
      std::fprintf(stderr, "mirabo-render: render %.3f s", renderMs / 1000.0);
      // Each step runs from one mark to the next, reported from the second notice on. A step is
      // named by its notice's opening word: "Saving" is the heightmap, "Writing" the bitmap, and
      // anything else the conversion.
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
    // Failures are reported in this order: memory, the indices file, then the picture or heightmap
    // write.
    if (r == -2) Fail("not enough memory for a picture of that size");
    if (!indicesWritten) Fail("cannot write '" + o.indices + "'");
    if (r != 1)
      Fail("cannot write '" + (o.output.empty() ? o.heightmap : o.output) +
           "' (is the image converter installed?)");
    if (o.time) std::printf("%.6f\n", renderMs / 1000.0);
    return 0;
  }

  const auto start = std::chrono::steady_clock::now();
  // The result is not used; the buffer size RenderPicture checks was allocated above.
  RenderPicture(f, o.supersample);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Without -o the plain path writes only the indices, and writes nothing without --indices.
  if (!o.indices.empty() && !WritePgm(f, o.indices)) Fail("cannot write '" + o.indices + "'");
  if (o.time) std::printf("%.6f\n", seconds);
  return 0;
}
