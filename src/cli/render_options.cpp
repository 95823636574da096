/*
 * Reads mirabo-render's command line into RenderOptions and holds the refusal texts that
 * render_main also uses for a picture's own values. Parse walks argv once, checking each value as
 * it is read; a bad value throws a Refusal carrying one line, which ParseRenderOptions catches and
 * turns into a false return plus the error text. After the walk, the positional arguments become
 * the parts to join or the one fractal file, and CheckCombinations refuses options that clash or
 * lack their partner. Fail prints a message and ends the process with status 2, the status the
 * usage text gives for a bad option.
 */
#include "cli/render_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <algorithm>
#include <vector>

#include "numbers/big_float.h"
#include "engine/fractal.h"

// Printed as it stands for -h and --help. The limits it states (10 pixels a side, the largest
// side, --supersample 0 or 2 to 6, --seconds up to 86400, --from-height up to 1e19) are the ones
// Parse and CheckCombinations enforce, so a change to one belongs in the other too.
const char* const kRenderUsage =
    "Usage: mirabo-render [FRACTAL.ini | PICTURE.png] [OPTION]...\n"
    "       mirabo-render --join OUT.png PART...\n"
    "       mirabo-render FRACTAL.ini --zoom-map OUT.zmap --from-height H [--size WxH]\n"
    "       mirabo-render --zoom-movie OUT.mp4 --map MAP.zmap --seconds S [--fps F]\n"
    "       mirabo-render --list-formulas\n"
    "Renders one picture of a fractal without a window. A fractal file, or a PNG picture\n"
    "Mirabo wrote (it carries its fractal), gives the starting values; options given beside\n"
    "it replace them.\n"
    "\n"
    "  --size WxH               picture size, 10 pixels a side or more (default 1920x1080):\n"
    "                           PNG up to 2147483647 a side, BMP up to 4 GiB, the other\n"
    "                           formats up to 16383; a video up to 1920x1080 (default 720x576)\n"
    "  --formula N              formula number (default 1; see --list-formulas)\n"
    "  --iterations N           iteration count (default 64), or auto: chosen from the\n"
    "                           view's own escape counts (written into the picture)\n"
    "  --bailout B              escape value (default 100)\n"
    "  --rotation RADIANS       rotation of the view (default 0)\n"
    "  --seed N                 seed of the random formulas (default 0)\n"
    "  --view X1 Y1 X2 Y2       corners of the view (default -2.2 -1.5 0.8 1.5)\n"
    "  --centre RE IM           centre of the view, decimal numbers of any length, given\n"
    "                           with its height; the width follows the picture's shape\n"
    "  --height H               height of the view, such as 3 or 1.5e-250\n"
    "  --find minibrot|spiral   find the minibrot (or spiral centre) nearest the view's\n"
    "                           centre, print \"period P centre RE IM height H\" and render\n"
    "                           that view with -o (exit 3 when the view holds none)\n"
    "  --modifiers M1 M2 M3 M4  the formula's modifiers (default 1 2 0 0)\n"
    "  --fixed-aspect           stretch the view to the picture as given (default: widen\n"
    "                           the view to the picture's proportions)\n"
    "  --supersample A          A x A samples a pixel, 2 to 6, or 0 for one (default 0)\n"
    "  --threads N              worker threads, 1 to 16 (default: one a processor)\n"
    "  --palette FILE.MAP       palette (default: the fractal's own, else the standard one)\n"
    "  --colouring METHOD       index (default), bands, smooth or histogram\n"
    "  --density D              palette entries a step of the escape value (default 1)\n"
    "  --offset O               palette entries added to every position (default 0)\n"
    "  --transfer T             linear (default), sqrt or log of the escape value\n"
    "  --distance STRENGTH      darken towards the set by the distance estimate, in\n"
    "                           pixels (default 0: off)\n"
    "  --light DEGREES          light the slopes from that direction (default: off)\n"
    "  --inside R,G,B           colour of the points that never escape\n"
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
    "  --zoom-map OUT.zmap      compute the zoom from frames --from-height high into the\n"
    "                           view's centre as a zoom map, for frames up to --size; with\n"
    "                           --split N and --rows A..B --part OUT.part: bands of the map\n"
    "  --from-height H          height of the zoom map's outermost frame, such as 3\n"
    "  --zoom-movie OUT.EXT     make a zoom movie from a zoom map: m1v, m2v, mp4, wmv or flv\n"
    "  --map MAP.zmap           the zoom map the movie is made from\n"
    "  --seconds S              length of the zoom movie (with --fps and --size)\n"
    "  --ease                   zoom movie: start and end slowly (default: a constant rate)\n"
  "  --rows A..B              render only rows A to B (from 0) into a part file (--part)\n"
    "  --part OUT.part          write the rows as a part of the PNG picture, to be joined\n"
    "  --join OUT.png PART...   join part files of one picture into the PNG picture (or\n"
    "                           parts of one zoom map into OUT.zmap)\n"
    "  --split N                print the row ranges of N equal jobs (for --rows) and exit\n"
    "  --progress               rows done, rate and time left on standard error (default:\n"
    "                           on when standard error is a terminal)\n"
    "  --time                   print the seconds the picture took\n"
    "  --list-formulas          print the formula numbers and what they compute, and exit\n"
    "  -h, --help               print this text and exit\n"
    "  --version                print the version number and exit\n"
    "\n"
    "Exit status: 0 done; 2 a bad option, an unreadable input or a failed write (one line\n"
    "on standard error); 3 --find found nothing in the view (one line on standard error).\n"
    "See mirabo-render(1).\n";

namespace {
// A refused line: caught where the parse began.
struct Refusal {
  // The whole message for the user, without the "mirabo-render: " prefix that Fail adds.
  std::string reason;
};

// Throwing lets helpers and lambdas stop the parse from any depth; the only catch is in
// ParseRenderOptions.
[[noreturn]] void Refuse(const std::string& message) { throw Refusal{message}; }

// The largest value an int holds, and the most a PNG side may be. ParseSide and ParseRowRange
// compare against it, so the casts to int after them cannot wrap.
constexpr int kLargestSide = 2147483647;
// The smallest --height accepted. CheckDecimal compares against it at 64 bits.
constexpr const char* kLeastHeight = "1e-4200";

// An empty text is refused first: strtol on "" would leave end at the terminator and read as 0.
bool ParseInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol itself skips leading spaces and takes a sign, so " -5" is accepted. The range test
  // matters where long has 64 bits: "3000000000" fits a long but not an int, and is refused rather
  // than wrapped.
  if (*end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

// A plain double. 0 malformed; -1 a number too large or too small in size for a double
// (beyond 1.8e308, or below 2.2e-308 and not 0).
int ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return 0;
  char* end = nullptr;
  errno = 0;
  // errno was cleared just before the call, so an ERANGE here comes from this call alone.
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || end == text.c_str()) return 0;
  // strtod also accepts "inf", "nan" and hexadecimal such as "0x1p3". Any n, i, x or p refuses
  // those, while "1e5" still passes because e is not in the set.
  const bool letters = text.find_first_of("nNiIxXpP") != std::string::npos;
  if (letters) return 0;  // inf, nan, hexadecimal
  // Overflow sets ERANGE and gives an infinity; underflow may also set it. Both return -1, and
  // real() in Parse tells them apart by the size of strtod's result.
  if (errno == ERANGE || !std::isfinite(v)) return -1;
  out = v;
  return 1;
}

// "A..B" or "A..": 1-based, A <= B; last 0 stands for the end.
bool ParseFrameRange(const std::string& text, long long& first, long long& last) {
  const size_t dots = text.find("..");
  // A range needs its first frame: "..5" is refused, while "5.." is an open end.
  if (dots == std::string::npos || dots == 0) return false;
  auto number = [](const std::string& t, long long& out) {
    // Twelve digits at most, so stoll cannot overflow.
    if (t.empty() || t.size() > 12) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    out = std::stoll(t);
    // Frame 0 is refused because frames count from 1.
    return out >= 1;
  };
  if (!number(text.substr(0, dots), first)) return false;
  // 0 marks "to the end": "3.." gives first 3 and last 0.
  last = 0;
  const std::string rest = text.substr(dots + 2);
  // The rest must be one number of at least first: "5..3" is refused, "5..5" is one frame, and
  // "1..2..3" fails because "2..3" is not digits.
  if (!rest.empty() && (!number(rest, last) || last < first)) return false;
  return true;
}

// A decimal text of --centre or --height: at most kLongestDecimal characters, finite, below
// `largest` in size; a height above 0 and no smaller than the deepest view takes.
void CheckDecimal(const std::string& option, const std::string& text, const char* largest,
                  bool height) {
  // The length is checked before any parse, which bounds the work spent on a very long text.
  if (text.size() > kLongestDecimal)
    Refuse("the number for " + option + " has " + std::to_string(text.size()) +
           " characters; it takes at most " + std::to_string(kLongestDecimal));
  // 64 bits are enough to judge the size against the bounds; the centre itself is parsed again,
  // with the bits its depth needs, where the view is set.
  BigFloat value(64), bound(64);
  if (!BigFloat::Parse(text, 64, value)) {
    // A number whose exponent is beyond what any number holds reads as malformed: told apart
    // here by its form (digits, a point, an exponent of digits).
    const size_t e = text.find_first_of("eE");
    // A text counts as a plain number only with an e or E that is neither first nor last and
    // nothing but digits, points and signs in their places. "1e-99999999999999999999" passes this
    // test; "abc" does not.
    bool plain = e != std::string::npos && e > 0 && e + 1 < text.size();
    for (size_t i = 0; plain && i < text.size(); ++i) {
      const char c = text[i];
      plain = std::isdigit(static_cast<unsigned char>(c)) || c == '.' || i == e ||
              ((c == '-' || c == '+') && (i == 0 || i == e + 1));
    }
    // text[e + 1] exists because plain requires e + 1 < size. A height with a huge negative
    // exponent is reported as below the deepest view, not as malformed.
    if (plain && text[e + 1] == '-' && height)
      Refuse("--height " + text + " is below " + kLeastHeight + ", the deepest view there is");
    if (plain)
      Refuse("the number for " + option + " is beyond any view in size: '" + text + "'");
    Refuse("malformed number for " + option + ": '" + text +
           "' (expected a decimal number such as -0.75 or 1.5e-250)");
  }
  // A number too small for any exponent reads as 0: a height of it is below the deepest view.
  const std::string mantissa = text.substr(0, text.find_first_of("eE"));
  // A nonzero digit in the mantissa tells a number that only underflowed apart from a typed zero.
  // "1e-5000" that reads as 0 is refused here, while "0.0" goes on and is refused below as not
  // greater than 0.
  if (height && value.IsZero() && mantissa.find_first_of("123456789") != std::string::npos)
    Refuse("--height " + text + " is below " + kLeastHeight + ", the deepest view there is");
  // Both callers pass "1e300". cmpabs compares sizes, so -1e301 is refused as well as 1e301.
  BigFloat::Parse(largest, 64, bound);
  if (mpfr_cmpabs(value.get(), bound.get()) > 0)
    Refuse("the number for " + option + " is larger than " + largest + " in size: '" + text + "'");
  if (!height) return;
  // This refuses zero and negative heights, which the size bound above lets through.
  if (value.Sign() <= 0) Refuse("--height must be greater than 0 (got '" + text + "')");
  BigFloat least(64);
  BigFloat::Parse(kLeastHeight, 64, least);
  // This catches a height such as "1e-4300" that still fits the exponent range but is below
  // kLeastHeight.
  if (mpfr_cmp(value.get(), least.get()) < 0)
    Refuse("--height " + text + " is below " + kLeastHeight + ", the deepest view there is");
}

// A side of --size: an optional sign and digits (what lies beyond a picture's limit is
// refused as such, not as malformed).
bool ParseSide(const std::string& text, long long& out) {
  // The sign is allowed so that "-5x100" is read and then refused by the 10-pixel rule, not as
  // malformed; a lone sign is refused.
  size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() == i) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  // Beyond 18 digits: far beyond every limit, with its sign.
  out = text.size() - i > 18 ? (text[0] == '-' ? -1 : kLargestSide + 1LL) : std::stoll(text);
  return true;
}

// "A..B": rows from 0, both given, A and B within a picture's rows.
bool ParseRowRange(const std::string& text, long long& first, long long& last) {
  const size_t dots = text.find("..");
  // "..5" still fails, because the empty first number is refused by the lambda.
  if (dots == std::string::npos) return false;
  auto number = [](const std::string& t, long long& out) {
    // Ten digits at most keeps stoll in range. A row must be below kLargestSide, so the casts to
    // int in Parse are exact. Rows are not compared with the picture's height here.
    if (t.empty() || t.size() > 10) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    out = std::stoll(t);
    return out < kLargestSide;
  };
  return number(text.substr(0, dots), first) && number(text.substr(dots + 2), last);
}

// The next three wrap the shared refusal texts; an empty text means accepted, and anything else
// stops the parse.
void CheckFormula(int formula) {
  const std::string r = FormulaRefusal(formula);
  if (!r.empty()) Refuse(r);
}
void CheckIterations(const std::string& what, int iterations) {
  const std::string r = IterationsRefusal(what, iterations);
  if (!r.empty()) Refuse(r);
}
void CheckBailout(const std::string& what, double bailout) {
  const std::string r = BailoutRefusal(what, bailout);
  if (!r.empty()) Refuse(r);
}

// A file name given to an option: never empty.
void CheckName(const std::string& option, const std::string& name) {
  if (name.empty()) Refuse(option + " needs a file name (it was given an empty one)");
}

// Options that only make sense together, or never together.
void CheckCombinations(const RenderOptions& o) {
  // --part is left out of picture: a part is a band, not a whole picture, and is checked on its
  // own below.
  const bool picture = !o.output.empty() || !o.heightmap.empty() || !o.indices.empty();
  // --split with --zoom-map is the zoom map's band job, not the job that prints row ranges, so it
  // is exempt here.
  if (o.split > 0 && o.zoomMap.empty() && (picture || !o.part.empty() || o.hasRows || !o.join.empty() ||
                      !o.video.empty() || o.countFrames))
    Refuse("--split prints the row ranges alone; give -o, --part, --rows, --join and --video "
           "to the jobs that render them");
  if (!o.join.empty()) {
    if (picture || !o.part.empty() || o.hasRows || !o.video.empty())
      Refuse("--join takes only the joined picture and the part files");
    if (o.joinParts.empty()) Refuse("--join needs the part files to join");
    if (!HasSuffix(o.join, ".png") && !HasSuffix(o.join, ".zmap"))
      Refuse("the joined picture '" + o.join + "' must end in .png (or .zmap for a zoom map)");
    // A join takes no fractal, so the checks below do not apply to it.
    return;
  }
  if (!o.zoomMap.empty()) {
    if (picture || !o.video.empty() || o.countFrames || !o.zoomMovie.empty())
      Refuse("--zoom-map writes the zoom map alone: -o, --heightmap, --indices, --video and "
             "--zoom-movie are other jobs");
    if (o.fromHeight.empty()) Refuse("--zoom-map needs --from-height H (its outermost frame)");
    if (o.supersample != 0 || o.antialias || o.logo)
      Refuse("a zoom map keeps one sample a point: --supersample, --antialias and --logo are "
             "for pictures");
  } else if (!o.fromHeight.empty()) {
    Refuse("--from-height goes with --zoom-map");
  }
  if (!o.zoomMovie.empty()) {
    if (picture || !o.video.empty() || !o.part.empty() || o.hasRows || o.split > 0 ||
        !o.fractalFile.empty())
      Refuse("--zoom-movie makes the movie from its zoom map alone: no fractal file, -o, "
             "--video, --part, --rows or --split");
    if (o.hasFormula || o.hasIterations || o.hasBailout || o.hasSeed || o.hasView ||
        o.hasModifiers || !o.centre[0].empty() || !o.viewHeight.empty() || !o.find.empty())
      Refuse("--zoom-movie takes its fractal from the map: --formula, --iterations, --bailout, "
             "--seed, --view, --centre, --height, --modifiers and --find are the map's to set");
    if (o.map.empty()) Refuse("--zoom-movie needs --map MAP.zmap");
    // The negated test also refuses the default 0 when --seconds was never given.
    if (!(o.seconds > 0)) Refuse("--zoom-movie needs --seconds S (above 0)");
  } else if (!o.map.empty() || o.seconds != 0 || o.ease) {
    Refuse("--map, --seconds and --ease go with --zoom-movie");
  }
  // The split zoom map stops here, before the --rows and --part rules below.
  if (o.split > 0 && !o.zoomMap.empty()) return;
  if (o.hasRows && o.part.empty())
    Refuse("--rows needs --part OUT.part (the rows of a band go into a part file)");
  if (!o.part.empty() && (picture || !o.video.empty() || o.countFrames))
    Refuse("--part writes the part file alone: -o, --heightmap, --indices and --video are "
           "for whole pictures");
  // Both or neither: exactly one of the two being empty is refused.
  if (o.centre[0].empty() != o.viewHeight.empty())
    Refuse("--centre and --height go together: the view's centre and its height");
  if (!o.centre[0].empty() && o.hasView)
    Refuse("--centre and --view both set the view: give one of them");
}

void Parse(int argc, const char* const* argv, RenderOptions& o) {
  std::vector<std::string> positional;
  // i is the option's index, so its n values take argv[i + 1] to argv[i + n]. Example: "prog
  // --view 1 2 3" has argc 5 and i 1; 1 + 4 = 5 is not below 5, so it is refused.
  auto need = [&](int& i, int n, const std::string& name) {
    if (i + n >= argc) Refuse(name + " needs " + std::to_string(n) + " value" + (n > 1 ? "s" : ""));
  };
  auto integer = [&](const std::string& name, const char* text) {
    int v;
    if (!ParseInt(text, v)) Refuse("malformed number for " + name + ": '" + text + "'");
    return v;
  };
  auto real = [&](const std::string& name, const char* text) {
    double v = 0;
    const int r = ParseDouble(text, v);
    if (r == 0) Refuse("malformed number for " + name + ": '" + text + "'");
    if (r < 0)
      Refuse("the number for " + name + " is " + (std::fabs(std::strtod(text, nullptr)) > 1 ? "too large" : "too small") +
             " for a double: '" + text + "'" +
             (name == "--view" ? " (deep views are given by --centre RE IM --height H)" : ""));
    return v;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // These three return at once. Later arguments, even malformed ones, go unchecked and
    // CheckCombinations does not run, but an earlier bad option such as "--formula 999 --help" has
    // already been refused.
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
      long long w = 0, h = 0;
      if (x == std::string::npos || !ParseSide(v.substr(0, x), w) || !ParseSide(v.substr(x + 1), h))
        Refuse("malformed size '" + v + "' (expected WxH)");
      // This is tested before the casts below, which would wrap a larger value. Negative sides fit
      // an int and are refused by the 10-pixel rule.
      if (w > kLargestSide || h > kLargestSide)
        Refuse("size " + v + " is outside 10.." + std::to_string(kLargestSide) +
               " (the most a PNG holds)");
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
      if (o.width < 10 || o.height < 10)
        Refuse("size " + v + " is outside 10.." + std::to_string(kLargestSide) +
               " (a side of 10 pixels or more)");
      o.hasSize = true;
    } else if (a == "--formula") {
      need(i, 1, a);
      o.hasFormula = true;
      o.formula = integer(a, argv[++i]);
      CheckFormula(o.formula);
    } else if (a == "--iterations") {
      need(i, 1, a);
      o.hasIterations = true;
      // argv[i + 1] exists after need. "auto" skips CheckIterations and leaves o.iterations at its
      // default.
      if (std::string(argv[i + 1]) == "auto") {
        o.autoIterations = true;
        ++i;
        continue;
      }
      // The last --iterations wins: a number after "auto" turns auto off again.
      o.autoIterations = false;
      o.iterations = integer(a, argv[++i]);
      CheckIterations(a, o.iterations);
    } else if (a == "--bailout") {
      need(i, 1, a);
      o.hasBailout = true;
      o.bailout = real(a, argv[++i]);
      CheckBailout(a, o.bailout);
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
      // Read in the order X1 Y1 X2 Y2.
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
      CheckName(a, o.palette);
    } else if (a == "--indices") {
      need(i, 1, a);
      o.indices = argv[++i];
      CheckName(a, o.indices);
    } else if (a == "-o") {
      need(i, 1, a);
      o.output = argv[++i];
      CheckName(a, o.output);
    } else if (a == "--heightmap") {
      need(i, 1, a);
      o.heightmap = argv[++i];
      CheckName(a, o.heightmap);
    } else if (a == "--antialias") {
      o.antialias = true;
    } else if (a == "--logo") {
      o.logo = true;
    } else if (a == "--video") {
      need(i, 1, a);
      o.video = argv[++i];
      CheckName(a, o.video);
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
      CheckName(a, o.framesDir);
    } else if (a == "--zoom-map") {
      need(i, 1, a);
      o.zoomMap = argv[++i];
      CheckName(a, o.zoomMap);
    } else if (a == "--from-height") {
      need(i, 1, a);
      o.fromHeight = argv[++i];
      // The text is kept as typed; the double only serves the range check.
      const double h = real(a, o.fromHeight.c_str());
      if (!(h > 0) || h > 1e19) Refuse("--from-height must be above 0 and at most 1e19");
    } else if (a == "--zoom-movie") {
      need(i, 1, a);
      o.zoomMovie = argv[++i];
      CheckName(a, o.zoomMovie);
    } else if (a == "--map") {
      need(i, 1, a);
      o.map = argv[++i];
      CheckName(a, o.map);
    } else if (a == "--seconds") {
      need(i, 1, a);
      o.seconds = real(a, argv[++i]);
      if (!(o.seconds > 0) || o.seconds > 86400)
        Refuse("--seconds must be above 0 and at most 86400 (a day)");
    } else if (a == "--ease") {
      o.ease = true;
    } else if (a == "--count-frames") {
      o.countFrames = true;
    } else if (a == "--time") {
      o.time = true;
    } else if (a == "--centre") {
      need(i, 2, a);
      for (std::string& v : o.centre) {
        v = argv[++i];
        CheckDecimal(a, v, "1e300", false);
      }
    } else if (a == "--find") {
      need(i, 1, a);
      o.find = argv[++i];
      if (o.find != "minibrot" && o.find != "spiral")
        Refuse("--find takes minibrot or spiral, not '" + o.find + "'");
    } else if (a == "--height") {
      need(i, 1, a);
      o.viewHeight = argv[++i];
      CheckDecimal(a, o.viewHeight, "1e300", true);
    } else if (a == "--rows") {
      need(i, 1, a);
      const std::string v = argv[++i];
      long long first = 0, last = 0;
      if (!ParseRowRange(v, first, last))
        Refuse("malformed row range '" + v + "' (expected A..B, rows counted from 0)");
      // ParseRowRange does not order the two numbers, so the order is checked here: "10..3" is
      // refused.
      if (last < first) Refuse("row range '" + v + "' is reversed (expected A..B with A <= B)");
      o.firstRow = static_cast<int>(first);
      o.lastRow = static_cast<int>(last);
      o.hasRows = true;
    } else if (a == "--part") {
      need(i, 1, a);
      o.part = argv[++i];
      CheckName(a, o.part);
    } else if (a == "--join") {
      need(i, 1, a);
      o.join = argv[++i];
      CheckName(a, o.join);
    } else if (a == "--split") {
      need(i, 1, a);
      o.split = integer(a, argv[++i]);
      if (o.split < 1) Refuse("--split must be 1 or more");
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--colouring" || a == "--density" || a == "--offset" ||
               a == "--transfer" || a == "--distance" || a == "--light" || a == "--inside") {
      need(i, 1, a);
      const std::string name = a.substr(2), text = argv[++i];
      ColouringSettings checked;
      std::string why;
      if (!SetColouringValue(checked, name, text, why)) Refuse(a + ": " + why);
      o.colouring.emplace_back(name, text);
    } else if (!a.empty() && a[0] == '-') {
      Refuse("unknown option '" + a + "'");
    } else {
      positional.push_back(a);
    }
  }
  // Parts to join, or the one fractal file (or picture of ours).
  if (!o.join.empty()) {
    // With --join every positional argument is a part, so there is no fractal file.
    o.joinParts = positional;
  } else if (positional.size() > 1) {
    Refuse("more than one fractal file given");
  } else if (!positional.empty()) {
    o.fractalFile = positional[0];
  }
  CheckCombinations(o);
}

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
  // The options are reset first, so nothing from an earlier call remains. After a false return
  // they may be only partly filled.
  options = RenderOptions();
  try {
    Parse(argc, argv, options);
  } catch (const Refusal& refusal) {
    error = refusal.reason;
    return false;
  }
  return true;
}

std::string FormulaRefusal(int formula) {
  const std::vector<int>& known = FormulaNumbers();
  // A linear search of FormulaNumbers; an empty string means the number is known.
  if (std::find(known.begin(), known.end(), formula) != known.end()) return "";
  return "there is no formula " + std::to_string(formula) +
         " (mirabo-render --list-formulas lists them)";
}

std::string IterationsRefusal(const std::string& what, int iterations) {
  return iterations >= 1 ? "" : what + " must be 1 or more (got " + std::to_string(iterations) + ")";
}

std::string BailoutRefusal(const std::string& what, double bailout) {
  // isfinite excludes infinity and NaN, so "--bailout inf" would be refused here even if it
  // reached this point.
  if (std::isfinite(bailout) && bailout > 0) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%g", bailout);
  return what + " must be greater than 0 (got " + text + ")";
}

bool HasSuffix(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

std::string OutputFormat(const std::string& path) {
  // The first match wins and is returned without its dot; main refuses an -o whose result is
  // empty.
  for (const char* ext : {"png", "bmp", "jpg", "tga", "jp2", "gif"})
    if (HasSuffix(path, std::string(".") + ext)) return ext;
  return "";
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "mirabo-render: %s\n", message.c_str());
  // Ends the process at once with status 2 and never returns, so callers may treat it as the end
  // of their path.
  std::exit(2);
}
