// The quadratic deep formulas with and without skipping iterations by linearised steps:
// formula 106 (M1 = 1, M2 = 2: the quadratic set with the test X² − Y²) and formula 108
// (M3 = 2 from 0: the quadratic set with X² + Y²) about a minibrot, 1e-100 high, 320 x 180 on
// 2 threads: seconds, processor seconds, iterations of the picture and iterations skipped.
// Usage: deep_family_bench [height [iterations]] (1e-100 and 20000 unless given; 1e-290 and
// 100000 show the long orbits beside the minibrot).
//        deep_family_bench --file FRACTAL.ini [WIDTH HEIGHT]
// renders a fractal file's view (1920 x 1080 unless given) on 2 threads with skipping on and
// off: the shipped Far_Folds.ini shows formula 115 below double's range (1e-997 high).
//        deep_family_bench --records [height [iterations]]
// the same two formulas 640 x 360 with the plain colouring, the smooth one (the loops' test
// values) and the smooth one with the distance estimate (their derivatives): processor
// seconds of the pictures alone, the better of three, skipping on and off.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "deep/bla.h"
#include "deep/formula.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "deep/reference_orbit.h"
#include "output/fractal_file.h"

#include "deep_bench.h"

namespace {
// A minibrot of the quadratic set 1e-300 across: at 1e-100 its surroundings take tens of
// thousands of iterations.
const char* const kRe =
    "-2.2815549365396181921457201409912600673739835117450803237959798108441566303601306675742"
    "1042711970437268939585386816469905360621768338929494238545390547809042637694660504578665"
    "5021923855101056392674180911896110189696551614861462622873807306507672912517781415620330"
    "4901039656822635917657127549818502028069966449555060753136757446e-01";
const char* const kIm =
    "1.11514250803993735974576463631501406818877809046795460362746803348104090929463551685725"
    "7200687476522887210032245103332467408949081745718845259984253014130065440640135534566289"
    "4064902217925091815316515964102466310163566452007834110748713222728711558136971804396545"
    "033900396680827639220627076170335199870955864828655329862093817e+00";

// The iterations the pixels skipped, by the table of doubles or, below double's range, the
// table with a wide exponent.
long long Skipped(const Fractal& f) {
  const DeepFormula* deep = DeepFormulaOf(f);
  if (deep == nullptr) return 0;
  const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
  if (const auto table = BlaTableFor(DeepParamsOf(f), *deep, *orbit)) return table->skipped.load();
  const auto wide = WideBlaTableFor(DeepParamsOf(f), *deep, *orbit);
  return wide ? wide->skipped.load() : 0;
}

// The view of a fractal file, width x height on 2 threads, with or without skipping.
int FileFigure(const char* path, int width, int height, bool skipping) {
  Fractal f;
  f.renderWidth = width;
  f.renderHeight = height;
  if (!LoadFractalFileHeadless(f, path)) {
    std::fprintf(stderr, "deep_family_bench: cannot read %s\n", path);
    return 1;
  }
  f.deepZoom = 1;
  f.deepBla = skipping ? 1 : 0;
  f.renderThreads = 2;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
  const TimedPicture t = TimeRender(f);
  const long long skipped = Skipped(f);
  std::printf("%s  formula %d  %d x %d  2^%.1f high  %d iterations  %.3f s, processor %.3f s  "
              "%.3g iterations, %.3g skipped (%.1f %%), escapes up to %d  deep path: %s  "
              "skipping: %s\n",
              path, f.record.functionNo, width, height, f.view.Log2Height(), f.iterations,
              t.seconds, t.processor, static_cast<double>(t.done), static_cast<double>(skipped),
              t.done > 0 ? 100.0 * skipped / t.done : 0.0, t.most,
              DeepPathApplies(f) ? "yes" : "no", skipping ? "on" : "off");
  return 0;
}

// A width x height picture of the formula about the bench's centre, `height` high.
void SetUp(Fractal& f, int width, int height, int number, double m1, double m2, double m3,
           const char* planeHeight, int iterations, bool skipping) {
  DeepRenderPicture(f, number, width, height, skipping);
  f.SetIterations(iterations);
  f.SetBailout(4);
  f.modifier1 = m1;
  f.modifier2 = m2;
  f.modifier3 = m3;
  f.modifier4 = 0;
  const BigFloat h = Big(planeHeight, 64);
  BigFloat w(64);
  mpfr_mul_d(w.get(), h.get(), static_cast<double>(width) / height, MPFR_RNDN);
  f.SetPlaneView(PlaneView::FromCentre(Big(kRe, 1100), Big(kIm, 1100), w, h));
}

void Figure(int number, double m1, double m2, double m3, const char* height, int iterations,
            bool skipping) {
  Fractal f;
  SetUp(f, 320, 180, number, m1, m2, m3, height, iterations, skipping);
  const TimedPicture t = TimeRender(f);
  const long long skipped = Skipped(f);
  std::printf("formula %3d  %s high  %6d iterations  %7.3f s, processor %7.3f s  %.3g iterations, "
              "%.3g skipped (%.1f %%), escapes up to %d  deep path: %s  skipping: %s\n",
              number, height, iterations, t.seconds, t.processor, static_cast<double>(t.done),
              static_cast<double>(skipped), t.done > 0 ? 100.0 * skipped / t.done : 0.0, t.most,
              DeepPathApplies(f) ? "yes" : "no", skipping ? "on" : "off");
}
// Figure's picture at 640 x 360 with the plain colouring, the smooth one and the smooth one
// with the distance estimate, the orbit and tables made by a first picture outside the timing.
void RecordsFigure(int number, double m1, double m2, double m3, const char* height,
                   int iterations, bool skipping) {
  Fractal f;
  SetUp(f, 640, 360, number, m1, m2, m3, height, iterations, skipping);
  RenderPicture(f, 0);
  double best[3] = {1e300, 1e300, 1e300};
  for (int round = 0; round < 3; ++round) {
    for (const int kind : {0, 1, 2}) {
      f.colouring.method = kind > 0 ? ColouringMethod::kSmooth : ColouringMethod::kIndex;
      f.colouring.distance = kind == 2 ? 1.0 : 0.0;
      const double c0 = ProcessorSeconds();
      RenderPicture(f, 0);
      best[kind] = std::min(best[kind], ProcessorSeconds() - c0);
    }
  }
  std::printf("formula %3d  %s high  %6d iterations  processor: plain %7.3f s, smooth %7.3f s, "
              "smooth with distance %7.3f s  skipping: %s\n",
              number, height, iterations, best[0], best[1], best[2], skipping ? "on" : "off");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--records") {
    const char* height = argc > 2 ? argv[2] : "1e-100";
    const int iterations = argc > 3 ? std::atoi(argv[3]) : 20000;
    for (bool skipping : {true, false}) RecordsFigure(106, 1, 2, 0, height, iterations, skipping);
    for (bool skipping : {true, false}) RecordsFigure(108, 0, 0, 2, height, iterations, skipping);
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--file") {
    const int width = argc > 4 ? std::atoi(argv[3]) : 1920;
    const int height = argc > 4 ? std::atoi(argv[4]) : 1080;
    for (bool skipping : {true, false})
      if (FileFigure(argv[2], width, height, skipping) != 0) return 1;
    return 0;
  }
  const char* height = argc > 1 ? argv[1] : "1e-100";
  const int iterations = argc > 2 ? std::atoi(argv[2]) : 20000;
  for (bool skipping : {true, false}) Figure(106, 1, 2, 0, height, iterations, skipping);
  for (bool skipping : {true, false}) Figure(108, 0, 0, 2, height, iterations, skipping);
  return 0;
}
