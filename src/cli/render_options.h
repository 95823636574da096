// The command line of mirabo-render: its options with their defaults, and the checks that
// need nothing but the line itself. The jobs (picture_job.h, video_job.h) take it from here.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RenderOptions {
  // What the line asks for besides a render.
  enum class Action { kRender, kHelp, kVersion, kListFormulas };
  Action action = Action::kRender;

  std::string fractalFile;
  int width = 1920, height = 1080;
  int formula = 1, iterations = 64, seed = 0;
  bool autoIterations = false;  // --iterations auto
  double bailout = 100.0, rotation = 0.0;
  double view[4] = {-2.2, -1.5, 0.8, 1.5};
  double modifiers[4] = {1.0, 2.0, 0.0, 0.0};
  bool fixedAspect = false;
  int supersample = 0;
  int threads = 0;
  std::string palette, indices, output, heightmap;
  bool time = false;
  bool antialias = false, logo = false;
  bool hasSize = false;
  // Video.
  std::string video, framesDir;
  int fps = 25, quality = 1, colorCycle = 0;
  long long firstFrame = 1, lastFrame = 0;
  bool countFrames = false;
  // Zoom movies: the map of a flight into the end view's centre (its outermost frame
  // fromHeight high), and the movie made from a map (its seconds, eased or at a constant rate).
  std::string zoomMap, fromHeight, zoomMovie, map;
  double seconds = 0.0;
  bool ease = false;
  // The view by its centre and height (decimal texts of any precision): checked here, set
  // by the setup of the fractal.
  std::string centre[2], viewHeight;
  // --find minibrot|spiral: the nearest one in the view is printed and becomes the view.
  std::string find;
  // Posters: the rows of a part (first .. last, from 0), the part file, the join of parts,
  // the number of equal jobs to print row ranges for, progress on standard error.
  int firstRow = 0, lastRow = 0;
  bool hasRows = false;
  std::string part, join;
  std::vector<std::string> joinParts;
  int split = 0;
  bool progress = false;
  // The colouring's settings as given (name as SetColouringValue takes it, text), in order;
  // each already checked. They replace a fractal file's.
  std::vector<std::pair<std::string, std::string>> colouring;
  // Which values the command line gave: they override a fractal file's.
  bool hasFormula = false, hasIterations = false, hasSeed = false, hasBailout = false;
  bool hasRotation = false, hasView = false, hasModifiers = false;
};

// The largest side of a picture kept whole in memory (converter formats, the plain render);
// PNG and BMP are written band by band up to their own limits.
inline constexpr int kWholePictureLimit = 16383;
// The longest decimal text --centre and --height take: more digits than the deepest view
// (about 1e-4214) can use.
inline constexpr size_t kLongestDecimal = 5000;

// Every option the parser accepts has its line here (a test compares the two).
extern const char* const kRenderUsage;

// Reads the command line (argv[1] ...). False with a one-line reason in error; --help,
// --version and --list-formulas end the reading (action).
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error);

// The reasons a value is refused ("" when it is taken), for the command line and for the
// values a picture carries; `what` names where the value came from ("--iterations").
std::string FormulaRefusal(int formula);
std::string IterationsRefusal(const std::string& what, int iterations);
std::string BailoutRefusal(const std::string& what, double bailout);

// True when s ends in suffix (lower case), without regard to letter case.
bool HasSuffix(const std::string& s, const std::string& suffix);

// The picture's format from the output's extension: one of the converter's six, or "".
std::string OutputFormat(const std::string& path);

// The one line on standard error ("mirabo-render: ...") and exit status 2.
[[noreturn]] void Fail(const std::string& message);
