// mirabo-render: one picture of a fractal, computed without a window, for scripts, servers
// and benchmarks. The command line is read in render_options.cpp; the fractal is set up here
// from a fractal file and the options, and handed to its job.
#include <array>
#include <map>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <algorithm>

#include "cli/find_job.h"
#include "cli/picture_job.h"
#include "cli/poster_job.h"
#include "cli/render_options.h"
#include "cli/video_job.h"
#include "cli/zoom_map_job.h"
#include "output/zoom_map.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/ui_log.h"
#include "core/version.h"
#include "cli/job_files.h"
#include "numbers/big_float.h"
#include "engine/auto_iterations.h"
#include "engine/deep_render.h"
#include "engine/picture_colours.h"
#include "engine/fractal.h"
#include "deep/plane_view.h"
#include "output/overlay_files.h"
#include "palette/palette_load.h"
#include "core/worker_pool.h"
#include "output/fractal_file.h"
#include "output/picture_texts.h"
#include "palette/palette_catalogue.h"
#include "platform/paths.h"
#include "platform/platform_log.h"
#include "platform/processor_count.h"

namespace {
// The view of --centre RE IM --height H: its width from the picture's proportions.
void SetViewByCentre(Fractal& f, const RenderOptions& o) {
  // Every digit given counts (about 3.33 bits a digit); the view adds what its depth needs.
  auto bits = [](const std::string& text) {
    return std::max<long>(64, static_cast<long>(text.size()) * 10 / 3 + 16);
  };
  BigFloat re, im, height, width;
  if (!BigFloat::Parse(o.centre[0], bits(o.centre[0]), re) ||
      !BigFloat::Parse(o.centre[1], bits(o.centre[1]), im) ||
      !BigFloat::Parse(o.viewHeight, bits(o.viewHeight), height))
    Fail("malformed --centre or --height");  // checked with the command line already
  width = BigFloat(height.Precision());
  mpfr_mul_ui(width.get(), height.get(), static_cast<unsigned long>(o.width), MPFR_RNDN);
  mpfr_div_ui(width.get(), width.get(), static_cast<unsigned long>(o.height), MPFR_RNDN);
  // A short centre at a great depth ("0.1" at 1e-200) is the decimal number as typed: read
  // again with the bits the depth needs, as a fractal file's centre is.
  long high = 1;
  if (!re.IsZero()) high = std::max(high, re.Exponent());
  if (!im.IsZero()) high = std::max(high, im.Exponent());
  const long needed =
      PrecisionSpanning(high, std::min(width.Exponent(), height.Exponent()), PlaneView::kCentreMarginBits);
  if ((re.Precision() < needed && !BigFloat::Parse(o.centre[0], needed, re)) ||
      (im.Precision() < needed && !BigFloat::Parse(o.centre[1], needed, im)))
    Fail("malformed --centre");
  f.SetPlaneView(PlaneView::FromCentre(re, im, width, height));
}

// The view widened to a width x height picture's proportions about its centre, as the
// program widens it; a view below double's precision keeps its depth.
void WidenToPicture(Fractal& f, int width, int height) {
  if (f.view.ExactDoubles()) {
    f.CorrectAspectRatio(width, height);
    return;
  }
  const BigFloat& w = f.view.Width();
  const BigFloat& h = f.view.Height();
  BigFloat side(std::max(w.Precision(), h.Precision()));
  mpfr_abs(side.get(), mpfr_cmpabs(w.get(), h.get()) <= 0 ? w.get() : h.get(), MPFR_RNDN);
  BigFloat newWidth(side), newHeight(side);
  if (width >= height) {
    mpfr_mul_ui(newWidth.get(), side.get(), static_cast<unsigned long>(width), MPFR_RNDN);
    mpfr_div_ui(newWidth.get(), newWidth.get(), static_cast<unsigned long>(height), MPFR_RNDN);
  } else {
    mpfr_mul_ui(newHeight.get(), side.get(), static_cast<unsigned long>(height), MPFR_RNDN);
    mpfr_div_ui(newHeight.get(), newHeight.get(), static_cast<unsigned long>(width), MPFR_RNDN);
  }
  mpfr_setsign(newWidth.get(), newWidth.get(), mpfr_signbit(w.get()), MPFR_RNDN);
  mpfr_setsign(newHeight.get(), newHeight.get(), mpfr_signbit(h.get()), MPFR_RNDN);
  PlaneView v = f.view;
  v.SetExtents(newWidth, newHeight);
  f.SetPlaneView(v);
}
// Each formula number and, after a tab, what its first shipped fractal says of it (its
// FORMULA text and the fractal's name); the number alone when none is shipped.
void ListFormulas() {
  const std::string folder = GetProgramFolder() + "Fractal_Types/";
  std::map<int, std::string> said;
  std::vector<std::string> names = ListFolder(folder, false);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!HasSuffix(name, ".ini")) continue;
    const IniDocument ini = IniDocument::Open(folder + name, kMaxFractalFileBytes);
    const int number = ini.ReadInt("FRACTAL", "FUNCTION_NO", "100");
    const std::string formula = ini.ReadString("FRACTAL", "FORMULA", "");
    if (said.count(number) || formula.empty()) continue;
    const std::string title = ini.ReadString("FRACTAL", "FRACTAL_NAME", "");
    said[number] = formula + (title.empty() ? "" : " (" + title + ")");
  }
  for (int number : FormulaNumbers()) {
    const auto it = said.find(number);
    if (it == said.end())
      std::printf("%d\n", number);
    else
      std::printf("%d\t%s\n", number, it->second.c_str());
  }
}

// Refused before any work: an output that is an input or another output of the run,
// compared as files (a link, a hard link or another spelling of the same file counts).
void CheckOutputsApart(const RenderOptions& o) {
  std::vector<NamedFile> inputs, outputs;
  if (!o.fractalFile.empty()) inputs.push_back({"the fractal file", o.fractalFile});
  if (!o.map.empty()) inputs.push_back({"the zoom map", o.map});
  if (!o.palette.empty()) inputs.push_back({"the palette", o.palette});
  for (const std::string& p : o.joinParts) inputs.push_back({"a part to join", p});
  const std::pair<const char*, const std::string*> named[] = {
      {"-o", &o.output},          {"--heightmap", &o.heightmap}, {"--indices", &o.indices},
      {"--part", &o.part},        {"--join", &o.join},           {"--video", &o.video},
      {"--zoom-map", &o.zoomMap}, {"--zoom-movie", &o.zoomMovie}};
  for (const auto& [what, path] : named)
    if (!path->empty()) outputs.push_back({what, *path});
  const std::string clash = OutputClash(inputs, outputs);
  if (!clash.empty()) Fail(clash);
}

// The fractal file given (or a picture of ours): true for a PNG picture. Anything else that
// is no text, or a text without a fractal, is refused with what it is.
bool CheckFractalInput(const std::string& path) {
  if (!FileExists(path)) Fail("cannot read fractal file '" + path + "'");
  const std::string kind = KindOfFile(path);
  if (kind == "a PNG picture") return true;
  if (!kind.empty())
    Fail("'" + path + "' is " + kind + ", neither a fractal file nor a PNG picture of Mirabo");
  std::string text;
  const int read = ReadWholeFile(path, kMaxFractalFileBytes, text);
  if (read < 0)
    Fail("'" + path + "' is larger than " + std::to_string(kMaxFractalFileBytes >> 20) +
         " MiB, more than any fractal file");
  if (read == 0) Fail("cannot read fractal file '" + path + "'");
  const std::string refusal = FractalTextRefusal(text);
  if (!refusal.empty()) Fail("the fractal file '" + path + "' " + refusal);
  return false;
}

// A picture's values are refused as the same values on the command line are (unless the
// command line replaces them).
void CheckPictureValues(const Fractal& f, const RenderOptions& o) {
  const FractalRecord& r = f.record;
  const std::string from = "the picture '" + o.fractalFile + "' carries ";
  std::string why;
  if (!o.hasFormula) why = FormulaRefusal(r.functionNo);
  if (why.empty() && !o.hasIterations) why = IterationsRefusal("ITERATIONS", r.iterations);
  if (why.empty() && !o.hasBailout) why = BailoutRefusal("MAGNITUDE", r.bailout);
  if (!why.empty()) Fail(from + "a value that is refused: " + why);
}

// The view as it will be computed: it has a width and a height, its pixels are within the
// formula's precision, and a deep view's reference orbit fits the bound on its iterations.
void CheckViewComputable(Fractal& f, const RenderOptions& o) {
  const double lw = f.view.Log2Width(), lh = f.view.Log2Height();
  if (!std::isfinite(lw) || !std::isfinite(lh))
    Fail("the view has no width or no height (X1 = X2 or Y1 = Y2)");
  const int factor = o.antialias ? 2 : 1;
  const double pixel = std::min(lw - std::log2(static_cast<double>(o.width) * factor),
                                lh - std::log2(static_cast<double>(o.height) * factor));
  char depth[64];
  std::snprintf(depth, sizeof depth, "%.3g", std::exp2(std::max(pixel, -1020.0)));
  if (!DeepZoomAvailable(f) && pixel <= std::log2(1e-16))
    Fail("formula " + std::to_string(f.record.functionNo) + " has no deep path: its views end at "
         "1e-16 plane units a pixel, and this one has " + (pixel < -1020 ? std::string("far less") : depth) +
         " (End of precision)");
  const std::string refusal = DeepIterationsRefusal(f);
  if (!refusal.empty()) Fail(refusal);
}
}  // namespace

int main(int argc, char** argv) {
  SetPlatformLog(UiLogDone);
  RenderOptions o;
  std::string error;
  if (!ParseRenderOptions(argc, argv, o, error)) Fail(error);
  switch (o.action) {
    case RenderOptions::Action::kHelp:
      std::fputs(kRenderUsage, stdout);
      return 0;
    case RenderOptions::Action::kVersion:
      std::printf("mirabo-render (Mirabo) %s\n", kMiraboVersion);
      return 0;
    case RenderOptions::Action::kListFormulas:
      ListFormulas();
      return 0;
    case RenderOptions::Action::kRender:
      break;
  }
  CheckOutputsApart(o);
  if (o.split > 0 && o.zoomMap.empty()) return RunSplit(o);
  if (!o.join.empty()) return RunJoin(o);
  const std::string format = OutputFormat(o.output);
  if (!o.output.empty() && format.empty())
    Fail("output '" + o.output + "' must end in .png, .bmp, .jpg, .tga, .jp2 or .gif");
  // Pictures, heightmaps, indices and parts are written as files; without any, the picture
  // is computed in memory alone (timings).
  const bool pictureJob = !o.output.empty() || !o.heightmap.empty() || !o.indices.empty() ||
                          !o.part.empty();
  const bool fromPicture = !o.fractalFile.empty() && CheckFractalInput(o.fractalFile);
  // A zoom movie takes its fractal from its map.
  std::string mapText;
  if (!o.zoomMovie.empty()) {
    ZoomMapReader reader;
    std::string error;
    if (!reader.Open(o.map, error)) Fail(error);
    mapText = reader.shape().fractalText;
  }
  const bool fromFile = !o.fractalFile.empty() || !mapText.empty();

  programFolder = GetProgramFolder();
  Fractal f;
  // Overlay images and random bit files named by a fractal file load as in the program.
  InstallOverlayLoaders();
  f.overlayFolder = programFolder + "Overlay_Images/";
  f.randomBitsFolder = programFolder + "Random_Bits/";
  f.renderWidth = o.width;
  f.renderHeight = o.height;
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
  decltype(f.waypointTable) waypoints;
  PlaneView fileView;
  bool pictureHasPalette = false;
  if (fromPicture) {
    std::string error;
    if (!LoadFractalFromPicture(f, o.fractalFile, pictureHasPalette, error)) Fail(error);
    CheckPictureValues(f, o);
  } else if (!mapText.empty()) {
    if (!LoadFractalText(f, mapText, o.map)) Fail("the zoom map '" + o.map + "' holds no fractal");
  } else if (!o.fractalFile.empty() && !LoadFractalFileHeadless(f, o.fractalFile)) {
    Fail("cannot read fractal file '" + o.fractalFile + "'");
  }
  if (fromFile) {
    fileView = f.view;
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
  if (o.fixedAspect) fixedAspect = 1;
  // The colouring: the file's (a plain one without a file), each setting given replacing it.
  if (!fromFile) f.colouring = ColouringSettings();
  for (const auto& [name, text] : o.colouring) {
    std::string why;
    SetColouringValue(f.colouring, name, text, why);  // checked when the line was read
  }
  // The view as given; widened to the picture's proportions below, after the picture's
  // texts took it as given (a render from them widens it the same way).
  f.SetFractal(formula, iterations, bailout, rotation, seed, view[0], view[2], view[1], view[3],
               m[0], m[1], m[2], m[3], 1, f.overlayZoom, f.overlayStrength,
               f.overlayInjection);
  f.record.functionNo = formula;
  f.waypointTable = waypoints;  // a new fractal starts without them
  // A file's view keeps its depth (its centre beyond double's precision).
  if (fromFile && !o.hasView && !fileView.ExactDoubles()) f.SetPlaneView(fileView);
  const bool byCentre = !o.centre[0].empty();
  if (byCentre) SetViewByCentre(f, o);

  const std::string fixedPalette =
      !fromPicture && o.fractalFile.size() > 4 && f.record.fixedPalette == 1
          ? ResolveCaseInsensitive(o.fractalFile.substr(0, o.fractalFile.size() - 4) + ".MAP")
          : std::string();
  if (o.palette.empty() && pictureHasPalette) {
    // A picture of ours carries the palette it was drawn with.
  } else if (o.palette.empty() && !fixedPalette.empty() && FileExists(fixedPalette)) {
    // A fractal saved with its own palette keeps it beside the file.
    LoadPaletteFile(f, fixedPalette);
  } else if (o.palette.empty()) {
    // Without a palette of its own a picture is shown in the program's standard palette;
    // the grey ramp stays when the collection is missing.
    LoadStandardPaletteAlone(f, programFolder, programFolder + "Mirabo.ini");
  } else {
    if (!FileExists(ResolveCaseInsensitive(o.palette)))
      Fail("cannot read palette '" + o.palette + "'");
    if (!LoadPaletteFile(f, o.palette))
      std::fprintf(stderr, "mirabo-render: palette '%s' has fewer than 256 entries\n",
                   o.palette.c_str());
  }

  const bool finding = !o.find.empty();
  if (finding) {
    if (const int status = FindView(f, o); status != 0) return status;
    if (!pictureJob) return 0;
  }
  if (o.autoIterations) {
    // Chosen for the picture's own view; the count goes into its texts like a typed one.
    f.SetIterations(ChooseIterations(f, o.supersample, kMostAutoIterations));
    std::fprintf(stderr, "mirabo-render: %d iterations\n", f.iterations);
  }
  const std::vector<PngText> texts = PictureTexts(f, fixedAspect);
  if (fixedAspect == 0 && !byCentre && !finding) WidenToPicture(f, o.width, o.height);
  if (!o.video.empty() || o.countFrames) return RunVideo(f, o);
  if (!o.zoomMovie.empty()) {
    if (f.colouring.NeedsDistance())
      Fail("zoom movies colour without --distance and --light (the map keeps no distance "
           "estimate)");
    return RunZoomMovie(f, o);
  }
  CheckViewComputable(f, o);
  if (!o.zoomMap.empty()) return RunZoomMap(f, o);
  if (pictureJob) return RunPicture(f, o, texts);
  return RunPlainRender(f, o);
}
