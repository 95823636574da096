// mirabo-render --find (cli/find_job.h).
#include "cli/find_job.h"

#include <cstdio>

#include "deep/finder.h"
#include "engine/finder_request.h"
#include "engine/fractal.h"
#include "deep/plane_view.h"

int FindView(Fractal& f, const RenderOptions& o) {
  const finder::Target target =
      o.find == "spiral" ? finder::Target::kSpiral : finder::Target::kMinibrot;
  if (!finder::CanFind(f.record.functionNo))
    Fail("--find: formula " + std::to_string(f.record.functionNo) +
         " has no finder (formulas 1, 2, 3, 4, 106, 108, 111, 112, 114, 115, 120 and 129)");
  const finder::Result r = finder::Find(FinderRequestForView(f, target));
  if (r.status != finder::Status::kFound) {
    std::fprintf(stderr, "mirabo-render: %s\n", r.message.c_str());
    return 3;
  }
  std::printf("%s\n", finder::Describe(r).c_str());
  std::fflush(stdout);
  const long bits = static_cast<long>(r.digits * 10 / 3 + 64);
  BigFloat x(bits), y(bits), height(bits), width(bits);
  if (!BigFloat::Parse(r.viewX, bits, x) || !BigFloat::Parse(r.viewY, bits, y))
    Fail("--find: the centre found is not a number");
  mpfr_set_ld(height.get(), r.viewHeight, MPFR_RNDN);
  mpfr_mul_ui(width.get(), height.get(), static_cast<unsigned long>(o.width), MPFR_RNDN);
  mpfr_div_ui(width.get(), width.get(), static_cast<unsigned long>(o.height), MPFR_RNDN);
  f.SetPlaneView(PlaneView::FromCentre(x, y, width, height));
  return 0;
}
