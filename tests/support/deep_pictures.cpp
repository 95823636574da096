/*
 * Loads the text fixtures of deep pictures, sets up a Fractal to show one at its centre and size,
 * renders it through the engine's picture path or row by row through the deep path, and compares
 * escape buffers. Show must run before Render or DeepRows, as it sizes the iteration buffer and
 * sets the view.
 */
#include "deep_pictures.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "deep_formula_brute_force.h"
#include "deep/bla.h"
#include "deep/coupled.h"
#include "deep/formula.h"
#include "engine/deep_render.h"
#include "deep/stepwise.h"
#include "engine/picture_render.h"
#include "engine/row_evaluator.h"

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A text that fails to parse records a test failure naming the path, but the partly filled picture
// is still returned.
DeepPicture LoadPicture(const std::string& path) {
  DeepPicture p;
  EXPECT_TRUE(ParseFixture(ReadFile(path), p)) << path;
  return p;
}

// Names are sorted so the order does not depend on the directory's. A name equal to the suffix is
// skipped. The folder is joined to each name as it stands, so it must end with a separator. A
// folder that cannot be opened gives an empty list.
std::vector<DeepPicture> LoadPictures(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > suffix.size() &&
          n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<DeepPicture> all;
  for (const std::string& n : names) all.push_back(LoadPicture(folder + n));
  return all;
}

// A failed parse records a test failure, and the value is still returned.
BigFloat Decimal(const std::string& text, long bits) {
  BigFloat v(bits);
  EXPECT_TRUE(BigFloat::Parse(text, bits, v)) << text;
  return v;
}

void SetCount(Fractal& f, int iterations) {
  f.SetIterations(iterations);
  f.colourCount = iterations;
  f.colourCountReal = iterations;
  f.colourScale = 1.0;
}

namespace {
// With wholeFormula false, the fractal keeps its own formula and only the modifiers change. The
// bailout is set either way. The height and width take 64 bits, and only the centre takes the
// brute force's precision. For example, 64 by 36 pixels with H = 1e-30 gives W = 64/36 · 1e-30 ≈
// 1.78e-30.
void Show(Fractal& f, const DeepPicture& p, int iterations, bool wholeFormula) {
  f.renderWidth = p.width;
  f.renderHeight = p.rows;
  f.AllocateIterationBuffer();
  f.SetMode(kRenderMode);
  if (wholeFormula) {
    ConfigureFormula(f, p);
  } else {
    f.modifier1 = p.modifiers[0];
    f.modifier2 = p.modifiers[1];
    f.modifier3 = p.modifiers[2];
    f.modifier4 = p.modifiers[3];
  }
  f.SetBailout(p.bailout);
  const long bits = BruteForcePrecision(p);
  const BigFloat height = Decimal(p.height, 64);
  BigFloat width(64);
  mpfr_mul_si(width.get(), height.get(), p.width, MPFR_RNDN);
  mpfr_div_si(width.get(), width.get(), p.rows, MPFR_RNDN);
  f.SetPlaneView(PlaneView::FromCentre(Decimal(p.centreRe, bits), Decimal(p.centreIm, bits),
                                       width, height));
  SetCount(f, iterations);
}
}  // namespace

void ShowPicture(Fractal& f, const DeepPicture& p) { Show(f, p, p.iterations, false); }

void ShowPicture(Fractal& f, const DeepPicture& p, int iterations) {
  Show(f, p, iterations, false);
}

void ShowFormulaPicture(Fractal& f, const DeepPicture& p) { Show(f, p, p.iterations, true); }

// A pixel that never escapes (-1) becomes the last index, so with 1000 iterations it becomes 999.
std::vector<int> AsIndices(const DeepPicture& p) {
  std::vector<int> v = p.escapes;
  for (int& e : v)
    if (e < 0) e = p.iterations - 1;
  return v;
}

// Gives the share of equal positions, so 3 equal out of 4 gives 0.75. Empty or unequal lengths
// give 0.
double Agreement(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.empty() || a.size() != b.size()) return 0.0;
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i) same += a[i] == b[i];
  return static_cast<double>(same) / a.size();
}

std::vector<int> Render(Fractal& f, int threads, int supersample) {
  f.renderThreads = threads;
  EXPECT_EQ(RenderPicture(f, supersample), 1);
  return f.iterationBuffer;
}

// Evaluates one row at a time on the calling thread, from column 0 in steps of 1, into a row-major
// buffer.
std::vector<int> DeepRows(const Fractal& f) {
  std::vector<int> out(static_cast<size_t>(f.renderWidth) * f.renderHeight);
  for (int r = 0; r < f.renderHeight; ++r)
    EvaluateDeepRow(f, r, 0, 1, f.renderWidth,
                    out.data() + static_cast<size_t>(r) * f.renderWidth);
  return out;
}

// The families are tried in order: stepwise, then coupled, then the ordinary table, then the wide
// one. The first that applies decides the count, and 0 is returned when none has a table.
long long Skipped(const Fractal& f) {
  const DeepFormula* deep = DeepFormulaOf(f);
  const auto orbit = f.referenceCache.Get(DeepParamsOf(f), *deep);
  // The formulas whose step changes with the iteration: a table per run of theirs.
  if (deep_stepwise::StepwiseDeepOf(DeepParamsOf(f)) != nullptr) return deep_stepwise::Skipped(*orbit);
  // 7's pair of points: a table of its own.
  if (deep_coupled::CoupledDeepOf(DeepParamsOf(f)) != nullptr) return deep_coupled::Skipped(*orbit);
  if (const auto table = BlaTableFor(DeepParamsOf(f), *deep, *orbit)) return table->skipped.load();
  // Views below double's range: the table with a wide exponent.
  const auto wide = WideBlaTableFor(DeepParamsOf(f), *deep, *orbit);
  return wide ? wide->skipped.load() : 0;
}
