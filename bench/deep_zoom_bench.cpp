// Formula 1 below double's precision: an Explore Mode frame at 1e-100 with the reference
// orbit kept and computed anew, Render Mode pictures of 1920 x 1080 at 1e-30 and 1e-290
// against today's double loop at the default view (iterations per second), and the 640 x 360
// picture at 1e-30 that bench/deep_peer.sh times beside a peer; with --skipping, a minibrot at
// 1e-300 of 100,000 iterations and the views at 1e-30 and 1e-290 with and without skipping
// iterations by linearised steps (--skipping --full: the minibrot alone; --shallow: the view
// at 1e-30 alone, with and without skipping; --small: the minibrot at 480 x 270; a last --wide
// forces offsets with a wide exponent). --records: the view at 1e-30 with the plain colouring
// and with the smooth one, whose records take each pixel's continuous value from the deep
// loops, with and without skipping, and with the distance estimate's derivatives too
// (processor seconds of the pictures alone); --distance: the same three for the minibrot at
// 1e-300 of 100,000 iterations and a spiral at 1e-1000, 480 x 270, skipping.
// 2 threads; the iteration count of each view is just above its largest escape count, found
// by a first picture. --peer-view [1e-300] prints the view bench/deep_peer.sh gives the peer.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "deep/bla.h"
#include "deep/formula.h"
#include "engine/auto_iterations.h"
#include "engine/deep_render.h"
#include "deep/reference_orbit.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "console/console.h"

#include "deep_bench.h"

namespace {
// The places of the deep tests' reference pictures: near the minibrots of the 1e-60 and
// 1e-150 pictures (for the views at 1e-30 and 1e-100), and on the spiral of the 1e-290 one.
const char* const k60Re =
    "-2.2815549365396181921457201409922223787002487700851637009250525949433001749099049246555"
    "e-01";
const char* const k60Im =
    "1.1151425080399373597457646363146006478802928863865159166875575862794286934052908863500e"
    "+00";
const char* const k150Re =
    "-2.2815549365396181921457201409912600673739835117450803237959798108441566303628780209295"
    "8007144510171295342942182840403475415586590726543934561195160612755423543690901685426869"
    "00e-01";
const char* const k150Im =
    "1.11514250803993735974576463631501406818877809046795460362746803348104090929436564332955"
    "6296577046787645719025076949725400176623446268874707462541813673378292124006235524102502"
    "6e+00";
const char* const kSpiralRe =
    "-1.0109636384562216102578544573862256546380544282625348387693117766078084074047058427482"
    "1219810516779033404531908556741193971546144260911882355703907680301615758418143435454482"
    "3068106664029419378267411891607819526448995396995334466823393126699009817557150425206538"
    "866991861344333961600610562775385144259609560703568222e-01";
const char* const kSpiralIm =
    "9.56286510809141500771096057729977435809833336510529170034314321500524659065716732526978"
    "4107873398072043444724926469284366752406567465722656200815719741551313831228054884443810"
    "5716778702037383950554772793095483119531903851700248779176701131056494620545534858599306"
    "15004427397447762045980085973915977603864276670744042e-01";

// A minibrot at 1e-300 (make_deep_fixtures --locate minibrot -300), for pictures of
// 100,000 iterations with and without skipping.
const char* const kMinibrot300Re =
    "-2.2815549365396181921457201409912600673739835117450803237959798108441566303601306675742"
    "1042711970437268939585386816469905360621768338929494238545390547809042637694660504578665"
    "5021923855101056392674180911896110189696551614861462622873807306507672912517781415620330"
    "4901039656822635917657127549818502028069966449555060753136757446e-01";
const char* const kMinibrot300Im =
    "1.11514250803993735974576463631501406818877809046795460362746803348104090929463551685725"
    "7200687476522887210032245103332467408949081745718845259984253014130065440640135534566289"
    "4064902217925091815316515964102466310163566452007834110748713222728711558136971804396545"
    "033900396680827639220627076170335199870955864828655329862093817e+00";

// The centre of the shipped Deep_Minibrot file: a minibrot's nucleus, whose orbit stays
// bounded however many iterations it is given.
const char* const kNucleusRe =
    "-0.2281554936539618192145720140991260067373983511745080323795979810844156630360130667574"
    "2104271197043723552066116400549809210759798388129243209163559172259147212849176739543319"
    "2512666704468884668995175044557042536201616694776324";
const char* const kNucleusIm =
    "1.11514250803993735974576463631501406818877809046795460362746803348104090929463551685725"
    "7200687476522862853429183935628319044336395665296493946861405958955722749635503096670549"
    "813388655745828294927358292730808013464678540884023";

// The spiral point of deep_wide_bench, for views at 1e-1000.
namespace spiral1000 {
#include "deep_wide_bench_centre.inc"
}
const char* const kSpiral1000Re = spiral1000::kCentreRe;
const char* const kSpiral1000Im = spiral1000::kCentreIm;

// The view of this centre and height with the picture's aspect ratio; colour index = escape
// iteration, so the indices count the iterations done.
void Show(Fractal& f, const char* re, const char* im, const char* height, int iterations) {
  ShowFormula1(f, re, im, 1400, height, iterations);
}

Fractal* Picture(int width, int height, bool skipping = true) {
  auto* f = new Fractal;
  DeepRenderPicture(*f, 1, width, height, skipping);
  return f;
}

// The largest escape count of the view's picture (never escaping left out), from a first
// picture with a generous count; the count to use is a little above it.
int CountFor(const char* re, const char* im, const char* height, int generous) {
  Fractal* f = Picture(160, 90);
  Show(*f, re, im, height, generous);
  RenderPicture(*f, 0);
  int most = 0, never = 0;
  for (int v : f->iterationBuffer)
    if (v < generous - 1) most = std::max(most, v); else ++never;
  if (std::getenv("DEEP_BENCH_VERBOSE"))
    std::fprintf(stderr, "%s: escapes up to %d, %d never\n", height, most, never);
  delete f;
  return most + most / 50 + 8;
}

long long IterationsDone(const Fractal& f) {
  long long n = 0;
  for (int v : f.iterationBuffer) n += v + 1;
  return n;
}

void RenderFigure(const char* name, int width, int height, const char* re, const char* im,
                  const char* h, int iterations, bool skipping = true) {
  Fractal* f = Picture(width, height, skipping);
  Show(*f, re, im, h, iterations);
  const double c0 = ProcessorSeconds();
  const auto t0 = Clock::now();
  RenderPicture(*f, 0);
  const auto t1 = Clock::now();
  const double s = Seconds(t0, t1), processor = ProcessorSeconds() - c0;
  std::printf("%-34s %5d iterations  %7.3f s  %8.1f M iterations/s, %8.1f M a processor "
              "second  (deep path: %s%s)\n",
              name, iterations, s, IterationsDone(*f) / s / 1e6,
              IterationsDone(*f) / processor / 1e6, DeepPathApplies(*f) ? "yes" : "no",
              skipping ? "" : ", no skipping");
  delete f;
}

// A picture with and without skipping iterations by linearised steps: seconds, iterations
// of the picture, iterations skipped, and the time of the table alone.
void SkippingFigure(const char* name, int width, int height, const char* re, const char* im,
                    const char* h, int iterations, bool skipping) {
  Fractal* f = Picture(width, height, skipping);
  Show(*f, re, im, h, iterations);
  const DeepFormula* deep = DeepFormulaOf(*f);
  const double c0 = ProcessorSeconds();
  const auto r0 = Clock::now();
  const auto orbit = f->referenceCache.Get(DeepParamsOf(*f), *deep);
  const auto r1 = Clock::now();
  if (skipping) BlaTableFor(DeepParamsOf(*f), *deep, *orbit);
  const auto r2 = Clock::now();
  RenderPicture(*f, 0);
  const auto t1 = Clock::now();
  const double s = Seconds(r0, t1), processor = ProcessorSeconds() - c0;
  const auto table = BlaTableFor(DeepParamsOf(*f), *deep, *orbit);
  // Pixels below double's range (their offsets wide) skip by the table with a wide exponent.
  const auto wide = skipping ? WideBlaTableFor(DeepParamsOf(*f), *deep, *orbit) : nullptr;
  const long long skipped =
      (table ? table->skipped.load() : 0) + (wide ? wide->skipped.load() : 0);
  const long long done = IterationsDone(*f);
  std::printf("%-28s %6d iterations  %7.3f s, processor %7.3f s (reference %.3f s, table "
              "%.3f s)  %.3g iterations, %.3g skipped (%.2f %%)  skipping: %s\n",
              name, iterations, s, processor, Seconds(r0, r1), Seconds(r1, r2),
              static_cast<double>(done),
              static_cast<double>(skipped), done > 0 ? 100.0 * skipped / done : 0.0,
              skipping ? "on" : "off");
  DumpPicture(std::string("minibrot_") + h + "_" + std::to_string(width) + "x" +
                  std::to_string(height) + (skipping ? "" : "_stepping"),
              f->iterationBuffer);
  delete f;
}

// The same picture with the plain colouring and with the smooth one (records with the
// continuous value), the orbit and tables made by a first picture outside the timing; the
// better of three of each.
void RecordsFigure(const char* name, int width, int height, const char* re, const char* im,
                   const char* h, int iterations, bool skipping) {
  Fractal* f = Picture(width, height, skipping);
  Show(*f, re, im, h, iterations);
  RenderPicture(*f, 0);
  // Plain, smooth, and smooth with the distance estimate's shading.
  double best[3] = {1e300, 1e300, 1e300};
  for (int round = 0; round < 3; ++round) {
    for (const int kind : {0, 1, 2}) {
      f->colouring.method = kind > 0 ? ColouringMethod::kSmooth : ColouringMethod::kIndex;
      f->colouring.distance = kind == 2 ? 1.0 : 0.0;
      const double c0 = ProcessorSeconds();
      RenderPicture(*f, 0);
      best[kind] = std::min(best[kind], ProcessorSeconds() - c0);
    }
  }
  std::printf("%-28s %6d iterations  processor: plain %7.3f s, smooth (records) %7.3f s, "
              "smooth with distance %7.3f s (%.2f x smooth)  skipping: %s%s\n",
              name, iterations, best[0], best[1], best[2], best[2] / best[1],
              skipping ? "on" : "off", f->deepOptions.forceWideOffsets ? ", wide offsets" : "");
  delete f;
}

void ExploreFigure(int columns, int rows, const char* h, int iterations, int frames,
                   const char* re = k150Re, const char* im = k150Im) {
  qConsole_AllocateCells(columns, rows, 0, 15, 0);
  Fractal f;
  f.deepOptions = benchDeepOptions;
  f.formula = FormulaByNumber(1);
  f.deepZoom = 1;
  f.renderThreads = 2;
  f.renderWidth = 1920;
  f.renderHeight = 1080;
  f.SetMode(kExploreMode);
  f.SetGrid(columns, rows, 0, 0);
  Show(f, re, im, h, iterations);
  std::vector<int> cells;
  ComputeGrid(f, cells);  // the reference orbit once
  double kept = 1e9, fresh = 1e9, drawn = 1e9, sampled = 1e9;
  for (int k = 0; k < frames; ++k) {
    auto t0 = Clock::now();
    ComputeGrid(f, cells);
    kept = std::min(kept, Seconds(t0, Clock::now()));
    f.referenceCache.Clear();
    t0 = Clock::now();
    ComputeGrid(f, cells);
    fresh = std::min(fresh, Seconds(t0, Clock::now()));
    t0 = Clock::now();
    f.RenderExploreView();
    drawn = std::min(drawn, Seconds(t0, Clock::now()));
    // What the automatic count adds to a frame: the sample of the view it follows.
    t0 = Clock::now();
    SampleEscapeCounts(f, 0, f.gridCols, f.gridRows, 2);
    sampled = std::min(sampled, Seconds(t0, Clock::now()));
  }
  long long done = 0;
  for (int v : cells) done += v + 1;
  std::printf("Explore %3dx%-3d at %s (%.12s), %d iterations, compute only: %7.2f ms reference kept, "
              "%7.2f ms computed anew (%.1f M iterations/s); whole frame %7.2f ms, the automatic "
              "count's sample %7.2f ms (best of %d)\n",
              columns, rows, h, re, iterations, kept * 1e3, fresh * 1e3, done / kept / 1e6,
              drawn * 1e3, sampled * 1e3, frames);

  // Flying in on the reference's point (a held Page Up, 1.25 % a frame) and then growing the
  // iteration count: every frame reuses the orbit (continuing it for the larger counts).
  const int builds = f.referenceCache.Builds();
  double zoomWorst = 0, zoomSum = 0;
  for (int k = 0; k < frames; ++k) {
    PlaneView v = f.view;
    v.MoveEdgesInwards(0.0125, 0.0125);
    f.SetPlaneView(v);
    const auto t0 = Clock::now();
    ComputeGrid(f, cells);
    const double t = Seconds(t0, Clock::now());
    zoomWorst = std::max(zoomWorst, t);
    zoomSum += t;
  }
  double growWorst = 0;
  for (int k = 0; k < frames; ++k) {
    f.SetIterations(f.iterations + iterations / 50);
    const auto t0 = Clock::now();
    ComputeGrid(f, cells);
    growWorst = std::max(growWorst, Seconds(t0, Clock::now()));
  }
  std::printf("  zooming in on it: %7.2f ms a frame (worst %7.2f ms); iterations growing by 2 %% "
              "a frame: worst %7.2f ms; new orbits computed: %d, continued: %d\n",
              zoomSum / frames * 1e3, zoomWorst * 1e3, growWorst * 1e3,
              f.referenceCache.Builds() - builds, f.referenceCache.Extensions());

  // The frame loop while a new orbit is computed (the kept one thrown away): the frames keep
  // coming (each asks without waiting) until the orbit is there.
  Show(f, re, im, h, iterations);
  f.referenceCache.Clear();
  const auto asked = Clock::now();
  double longest = 0;
  int waited = 0;
  for (;;) {
    const auto t0 = Clock::now();
    const bool ready = DeepReferenceReady(f);
    if (ready) ComputeGrid(f, cells);
    longest = std::max(longest, Seconds(t0, Clock::now()));
    if (ready) break;
    ++waited;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));  // the frame's pacing
  }
  std::printf("  new orbit on its own thread: first frame of the new view after %7.1f ms "
              "(%d frames shown meanwhile), longest frame %7.2f ms\n",
              Seconds(asked, Clock::now()) * 1e3, waited, longest * 1e3);
}
}  // namespace

int main(int argc, char** argv) {
  // --wide (last): offsets with a wide exponent even where doubles still hold them, to time
  // that path on the same pictures.
  if (argc > 1 && std::string(argv[argc - 1]) == "--wide") {
    benchDeepOptions.forceWideOffsets = true;
    --argc;
  }
  if (argc > 1 && std::string(argv[1]) == "--records") {
    std::printf("== formula 1, plain and smooth colouring, 2 threads ==\n");
    const int it30 = CountFor(k60Re, k60Im, "1e-30", 20000);
    for (const bool skipping : {true, false})
      RecordsFigure("Render 1920x1080 at 1e-30", 1920, 1080, k60Re, k60Im, "1e-30", it30,
                    skipping);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--distance") {
    std::printf("== formula 1, records with and without the distance estimate, 2 threads ==\n");
    RecordsFigure("Render 480x270 at 1e-300", 480, 270, kMinibrot300Re, kMinibrot300Im,
                  "1e-300", 100000, true);
    const int it1000 = CountFor(kSpiral1000Re, kSpiral1000Im, "1e-1000", 40000);
    RecordsFigure("Render 480x270 at 1e-1000", 480, 270, kSpiral1000Re, kSpiral1000Im,
                  "1e-1000", it1000, true);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--skipping") {
    // Skipping off takes minutes at full size: it is timed on a tenth of the pixels.
    std::printf("== formula 1, minibrot at 1e-300, 2 threads ==\n");
    if (argc > 2 && std::string(argv[2]) == "--full") {
      SkippingFigure("Render 1920x1080 at 1e-300", 1920, 1080, kMinibrot300Re, kMinibrot300Im,
                     "1e-300", 100000, true);
      return 0;
    }
    if (argc > 2 && std::string(argv[2]) == "--shallow") {
      const int it30 = CountFor(k60Re, k60Im, "1e-30", 20000);
      for (const bool skipping : {true, false})
        SkippingFigure("Render 1920x1080 at 1e-30", 1920, 1080, k60Re, k60Im, "1e-30", it30,
                       skipping);
      return 0;
    }
    if (argc > 2 && std::string(argv[2]) == "--small") {
      SkippingFigure("Render 480x270 at 1e-300", 480, 270, kMinibrot300Re, kMinibrot300Im,
                     "1e-300", 100000, true);
      return 0;
    }
    // The machine's pace today: the double loop at the default view.
    RenderFigure("Render 1920x1080 default view", 1920, 1080, "-0.7", "0", "3", 256);
    SkippingFigure("Render 1920x1080 at 1e-300", 1920, 1080, kMinibrot300Re, kMinibrot300Im,
                   "1e-300", 100000, true);
    // A shallow view of few iterations, where skipping has least to gain.
    const int it30 = CountFor(k60Re, k60Im, "1e-30", 20000);
    SkippingFigure("Render 1920x1080 at 1e-30", 1920, 1080, k60Re, k60Im, "1e-30", it30, true);
    SkippingFigure("Render 1920x1080 at 1e-30", 1920, 1080, k60Re, k60Im, "1e-30", it30, false);
    const int it290 = CountFor(kSpiralRe, kSpiralIm, "1e-290", 20000);
    SkippingFigure("Render 1920x1080 at 1e-290", 1920, 1080, kSpiralRe, kSpiralIm, "1e-290", it290,
                   true);
    SkippingFigure("Render 1920x1080 at 1e-290", 1920, 1080, kSpiralRe, kSpiralIm, "1e-290", it290,
                   false);
    SkippingFigure("Render 608x342 at 1e-300", 608, 342, kMinibrot300Re, kMinibrot300Im,
                   "1e-300", 100000, true);
    SkippingFigure("Render 608x342 at 1e-300", 608, 342, kMinibrot300Re, kMinibrot300Im,
                   "1e-300", 100000, false);
    return 0;
  }
  const bool peerOnly = argc > 1 && std::string(argv[1]) == "--peer-view";
  if (peerOnly && argc > 2 && std::string(argv[2]) == "1e-300") {
    // The minibrot of --skipping, for bench/deep_peer.sh.
    std::printf("%s %s 1e-300 100000\n", kMinibrot300Re, kMinibrot300Im);
    return 0;
  }
  const int it30 = CountFor(k60Re, k60Im, "1e-30", 20000);
  if (peerOnly) {
    // The view bench/deep_peer.sh gives the peer: centre, height, iteration count.
    std::printf("%s %s 1e-30 %d\n", k60Re, k60Im, it30);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--peer-picture") {
    RenderFigure("Render 640x360 at 1e-30", 640, 360, k60Re, k60Im, "1e-30", it30);
    return 0;
  }
  const int it100 = CountFor(k150Re, k150Im, "1e-100", 40000);
  std::printf("== formula 1 below double's precision, 2 threads ==\n");
  ExploreFigure(80, 50, "1e-100", it100, 20);
  ExploreFigure(320, 256, "1e-100", it100, 5);
  // On a minibrot's nucleus (the shipped file's view, and a larger count), and on the spiral
  // at 1e-290: deeper orbits that cost more.
  ExploreFigure(80, 50, "1e-200", 8888, 3, kNucleusRe, kNucleusIm);
  ExploreFigure(80, 50, "1e-200", 100000, 2, kNucleusRe, kNucleusIm);
  const int it290 = CountFor(kSpiralRe, kSpiralIm, "1e-290", 20000);
  ExploreFigure(80, 50, "1e-290", it290, 5, kSpiralRe, kSpiralIm);
  if (argc > 1 && std::string(argv[1]) == "--explore") return 0;
  RenderFigure("Render 1920x1080 default view", 1920, 1080, "-0.7", "0", "3", 256);
  RenderFigure("Render 1920x1080 at 1e-30", 1920, 1080, k60Re, k60Im, "1e-30", it30);
  RenderFigure("Render 1920x1080 at 1e-30", 1920, 1080, k60Re, k60Im, "1e-30", it30, false);
  RenderFigure("Render 1920x1080 at 1e-290", 1920, 1080, kSpiralRe, kSpiralIm, "1e-290", it290);
  RenderFigure("Render 640x360 at 1e-30", 640, 360, k60Re, k60Im, "1e-30", it30);
  return 0;
}
