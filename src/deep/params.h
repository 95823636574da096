// What a deep picture is computed from: the formula and its parameters, the view, the grid
// of samples and the options, as one value. The deep library reads nothing else, so it is
// driven (and tested) without the engine; the engine builds this value from its own state
// (deep/render.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "deep/plane_view.h"
#include "numbers/wide_double.h"

// Switches for comparing the deep path's ways with each other (tests and benchmarks); every
// picture is the same with any of them, only slower or faster.
struct DeepOptions {
  // Pixels take offsets with a wide exponent (deep/wide.h) at every depth, not only below
  // double's range.
  bool forceWideOffsets = false;
  // The stepwise formulas follow the shared rebase run only, never restart runs at a pixel's
  // own iteration (deep/stepwise.h).
  bool disableRestarts = false;
  // Formula 7's pixels never rebase (deep/coupled.h).
  bool disableRebasing = false;
  // Bytes of restart runs an orbit keeps (deep/stepwise.h); 0 for the default.
  std::size_t runBudget = 0;
};

// What a point's loop hands out beside its index when it is asked for it: the escape test's
// value (|z|² of the full point) at the step that escaped and at the step before, from which
// the engine makes the continuous escape value. `previous` is 0 where the step before is not
// known (a skipped stretch ended at the escape and the pixel followed again step by step
// escaped elsewhere: the growth is then taken as the square's); both are 0 for a point that
// never escaped and for formulas whose deep loops give none (deep/formula.h).
struct DeepEscapeValue {
  double last = 0.0;
  double previous = 0.0;
};

// What a point's loop hands out for the distance estimate when it is asked for it: the
// escaped point (x, y) and its derivatives by the picture's column (ux, uy) and by its row
// (wx, wy), in plane units per pixel (to the right and down, the rotation included), as the
// double loops carry them (engine/escape_records.h). All 0 for a point that never escaped
// and for formulas whose deep loops carry none (formula 1's do, those of the stepwise family
// that give test values, deep/stepwise.h, formula 7's and the quadratic family's with a
// distance, deep/formulas.h).
struct DeepEscapeDerivative {
  double x = 0.0, y = 0.0;
  double ux = 0.0, uy = 0.0, wx = 0.0, wy = 0.0;
};

// The plane's step of one column and of one row of a picture (right and down, the rotation
// included), with a wide exponent: the derivatives above are taken along them.
struct DeepPixelSteps {
  WideDouble colX, colY, rowX, rowY;
};

// How often (in steps of one point) the deep loops look at DeepParams::iterationStop.
constexpr int kDeepStopCheckSteps = 1 << 16;

struct DeepParams {
  // The formula's number (0 for none).
  int formula = 0;
  int iterations = 64;
  double bailout = 100.0;
  double modifier1 = 1.0, modifier2 = 2.0, modifier3 = 0.0, modifier4 = 0.0;
  int randomSeed = 0;
  // The text some formulas take their steps from (the fractal's custom text).
  std::string formulaText;
  // A colour index is the iteration times colourScale; colourCount - 1 is the never-escaped
  // colour.
  double colourScale = 16.0 / 64;
  int colourCount = 16;

  // The view and its rotation.
  PlaneView view;
  double rotationSin = 0.0, rotationCos = 1.0;
  // The Render Mode picture's size (its pixel is the finest the view is computed at), and
  // the grid the rows of EvaluateDeepRow count (the Render Mode pixels or coarser cells).
  int renderWidth = 0, renderHeight = 0;
  int gridColumns = 0, gridRows = 0;

  // Threads that build the skipping tables; 0 in deepBla turns skipping off.
  int renderThreads = 1;
  int deepBla = 1;
  DeepOptions options;

  // Set by a computation that is stopped from outside while its points may take billions of
  // steps: the loops read it now and then and give the point up once it is non-zero.
  const std::atomic<int>* iterationStop = nullptr;
  bool StopRequested() const {
    return iterationStop != nullptr && iterationStop->load(std::memory_order_relaxed) != 0;
  }
};
