// mirabo-render: one picture of a fractal, computed without a window, for scripts, servers
// and benchmarks. The command line is read in render_options.cpp; the fractal is set up here
// from a fractal file and the options, and handed to its job.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/picture_job.h"
#include "cli/render_options.h"
#include "cli/video_job.h"
#include "core/program_state.h"
#include "core/version.h"
#include "engine/fractal.h"
#include "engine/overlay.h"
#include "engine/palette_load.h"
#include "engine/worker_pool.h"
#include "output/fractal_file.h"
#include "palette/palette_catalogue.h"
#include "platform/paths.h"
#include "platform/processor_count.h"

int main(int argc, char** argv) {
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
      for (int number : FormulaNumbers()) std::printf("%d\n", number);
      return 0;
    case RenderOptions::Action::kRender:
      break;
  }
  const std::string format = OutputFormat(o.output);
  if (!o.output.empty() && format.empty())
    Fail("output '" + o.output + "' must end in .png, .bmp, .jpg, .tga, .jp2 or .gif");
  // Pictures and heightmaps take the render-to-file path of the program itself: the same
  // buffers, logo, bitmap and converter line, so both give the same files.
  const bool pictureJob = !o.output.empty() || !o.heightmap.empty() || !o.video.empty() ||
                          o.countFrames;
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
  std::vector<std::array<std::string, 16>> waypoints;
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
  if (o.fixedAspect) fixedAspect = 1;
  f.SetFractal(formula, iterations, bailout, rotation, seed, view[0], view[2], view[1], view[3],
               m[0], m[1], m[2], m[3], fixedAspect, f.overlayZoom, f.overlayStrength,
               f.overlayInjection);
  f.record.functionNo = formula;
  f.waypointTable = waypoints;  // a new fractal starts without them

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
    LoadStandardPaletteAlone(f, programFolder, programFolder + "Mirabo.ini");
  } else {
    if (!FileExists(ResolveCaseInsensitive(o.palette)))
      Fail("cannot read palette '" + o.palette + "'");
    if (!LoadPaletteFile(f, o.palette))
      std::fprintf(stderr, "mirabo-render: palette '%s' has fewer than 256 entries\n",
                   o.palette.c_str());
  }

  if (!o.video.empty() || o.countFrames) return RunVideo(f, o);

  if (pictureJob) return RunPicture(f, o);
  return RunPlainRender(f, o);
}
