// The engine object's state and its view onto the plane.
#include <gtest/gtest.h>

#include <cmath>

#include <SDL2/SDL.h>

#include "engine/fractal.h"

namespace {
// Radians per degree (pi / 180), used to check the radians that SetRotationDegrees stores.
constexpr double kDegree = 0.017453292519943295;

// A Render Mode engine for a picture of the given size.
struct Engine {
  Fractal f;
  // The render size must be set before AllocateIterationBuffer, which sizes the buffer from
  // renderWidth by renderHeight, so every Engine starts with a buffer matching its picture.
  Engine(int w, int h) {
    f.renderWidth = w;
    f.renderHeight = h;
    f.AllocateIterationBuffer();
  }
};
}  // namespace

TEST(FractalState, DefaultsAfterConstruction) {
  Fractal f;
  EXPECT_EQ(f.formula, FormulaByNumber(1));
  EXPECT_EQ(f.iterations, 64);
  EXPECT_DOUBLE_EQ(f.bailout, 100.0);
  EXPECT_EQ(f.mode, kExploreMode);
  EXPECT_EQ(f.colourCount, 16);
  // The colour scale is colourCount divided by iterations: 16 / 64 = 0.25.
  EXPECT_DOUBLE_EQ(f.colourScale, 16.0 / 64);
  EXPECT_DOUBLE_EQ(f.modifier1, 1.0);
  EXPECT_DOUBLE_EQ(f.modifier2, 2.0);
  EXPECT_EQ(f.gradientLength, 16);
  EXPECT_EQ(f.gradient[0].character, 'A');
  EXPECT_EQ(f.gradient[15].character, 'P');
  EXPECT_EQ(f.gradient[15].foreground, 15);
  EXPECT_EQ(f.gradient[15].background, 0);
  EXPECT_EQ(f.renderPass, 0);
  EXPECT_EQ(f.renderPasses, 1);
  EXPECT_EQ(f.currentWaypoint, -1);
  EXPECT_DOUBLE_EQ(f.speedFactor, 1.0);
}

TEST(FractalState, GreyPaletteIsRoundedRamp) {
  Fractal f;
  for (int i = 0; i < 255; ++i) {
    // Each grey level is i * 256 / 255 rounded, capped at 255. For example, 128 gives 128.50 and
    // rounds to 129, while 127 gives 127.498 and stays 127. Entry 255 is checked on its own below.
    const int expected = static_cast<int>(std::lround(i * 256.0 / 255.0));
    EXPECT_EQ(f.palette[i].red, expected > 255 ? 255 : expected) << i;
    EXPECT_EQ(f.palette[i].green, f.palette[i].red);
    EXPECT_EQ(f.palette[i].blue, f.palette[i].red);
  }
  EXPECT_EQ(f.palette[127].red, 127);
  EXPECT_EQ(f.palette[128].red, 129);
  EXPECT_EQ(f.palette[255].red, 255);
}

TEST(FractalState, ParametersClampAndReport) {
  Fractal f;
  // Iterations below 1 are raised to 1 and a negative bailout becomes 0. Bailout messages drop
  // trailing zeros (4, 2.5), while degree messages always show two decimals.
  f.SetIterations(0);
  EXPECT_EQ(f.iterations, 1);
  EXPECT_EQ(f.statusMessage, "Iteration Count set to 1");
  f.SetIterations(256);
  EXPECT_EQ(f.statusMessage, "Iteration Count set to 256");
  f.SetBailout(-5);
  EXPECT_EQ(f.bailout, 0.0);
  EXPECT_EQ(f.statusMessage, "Bailout set to 0");
  f.SetBailout(4);
  EXPECT_EQ(f.statusMessage, "Bailout set to 4");
  f.SetBailout(2.5);
  EXPECT_EQ(f.statusMessage, "Bailout set to 2.5");
  f.SetRotation(0.5);
  EXPECT_EQ(f.statusMessage, "Rotation set to 0.5");
  f.SetRotationDegrees(90);
  EXPECT_EQ(f.statusMessage, "Rotation set to 90.00 degrees");
  EXPECT_DOUBLE_EQ(f.rotation, 90 * kDegree);
}

TEST(FractalState, EveryChangeInvalidates) {
  Fractal f;
  // This resets the dirty flag and marks the render as finished, so each setter below is seen
  // clearing both: exploreDirty back to 1 and renderPass back to 0.
  auto settle = [&] {
    f.exploreDirty = 0;
    f.renderPass = 3;
    f.renderPasses = 3;
  };
  settle();
  f.SetIterations(100);
  EXPECT_EQ(f.exploreDirty, 1);
  EXPECT_EQ(f.renderPass, 0);
  settle();
  f.SetBailout(3);
  EXPECT_EQ(f.renderPass, 0);
  settle();
  f.SetRotation(1);
  EXPECT_EQ(f.renderPass, 0);
}

TEST(FractalState, RotationDegreesComeBackIntoRange) {
  struct Case {
    double degrees, expected;
  } cases[] = {{725, 5}, {-360, 0}, {359, 359}, {-725, -5}, {0, 0}, {360, 0}};
  Fractal f;
  for (const Case& c : cases) {
    f.SetRotationDegrees(c.degrees);
    EXPECT_NEAR(f.GetRotationDegrees(), c.expected, 1e-9) << c.degrees;
  }
  // A file may hold any rotation. Far beyond 360 turns a subtraction of 360 no longer changes
  // the number, so the reduction must not count down to the range.
  for (double radians : {1e20, 1e300, -1e300, 1.7e308, -4e18}) {
    f.rotation = radians;
    const double d = f.GetRotationDegrees();
    // Positive rotations must land in [0, 360) and negative ones in (-360, 0], even for values
    // near the double limit.
    if (radians > 0)
      EXPECT_TRUE(d >= 0 && d < 360) << radians << " -> " << d;
    else
      EXPECT_TRUE(d > -360 && d <= 0) << radians << " -> " << d;
  }
}

TEST(FractalState, ModeChoosesColourCount) {
  Fractal f;
  f.SetIterations(64);
  // Render Mode uses 256 colours, so the scale becomes 256 / 64 = 4. Explore Mode turns colour
  // cycling off and goes back to one colour per gradient entry.
  f.SetMode(kRenderMode);
  EXPECT_EQ(f.colourCount, 256);
  EXPECT_DOUBLE_EQ(f.colourScale, 256.0 / 64);
  f.colourCycling = 1;
  f.SetMode(kExploreMode);
  EXPECT_EQ(f.colourCycling, 0);
  EXPECT_EQ(f.colourCount, f.gradientLength);
  EXPECT_DOUBLE_EQ(f.colourScale, f.gradientLength / 64.0);
}

TEST(FractalState, IsRendering) {
  struct Case {
    int pass, passes, expected;
  } cases[] = {{-1, 4, 0}, {0, 4, 1}, {3, 4, 1}, {4, 4, 0}, {5, 4, 0}};
  Fractal f;
  for (const Case& c : cases) {
    f.renderPass = c.pass;
    f.renderPasses = c.passes;
    EXPECT_EQ(f.IsRendering(), c.expected) << c.pass << "/" << c.passes;
  }
}

TEST(FractalState, UnknownFormulaNumberDrawsFormulaOne) {
  Engine e(64, 48);
  // Numbers outside the known formulas, including 0 and negatives, fall back to formula 1.
  for (int number : {26, 500, -1, 0}) {
    e.f.SetFractal(number, 64, 100, 0, 0, -2.2, 0.8, -1.5, 1.5, 1, 2, 0, 0, 1, 0.14, 1, 2);
    EXPECT_EQ(e.f.formula, FormulaByNumber(1)) << number;
  }
}

TEST(FractalState, ImpossibleBufferSizeIsRefused) {
  Fractal f;
  // A 70000 by 70000 request is refused: the call returns 0 and leaves the buffer empty.
  f.renderWidth = 70000;
  f.renderHeight = 70000;
  EXPECT_EQ(f.AllocateIterationBuffer(), 0);
  EXPECT_TRUE(f.iterationBuffer.empty());
  f.renderWidth = 640;
  f.renderHeight = 480;
  EXPECT_EQ(f.AllocateRenderBuffers(), 1);
  ASSERT_NE(f.fractalSurface, nullptr);
  // The surface is rounded up to powers of two (640 becomes 1024, 480 becomes 512), while the
  // iteration buffer holds exactly 640 * 480 cells.
  EXPECT_EQ(f.fractalSurface->w, 1024);
  EXPECT_EQ(f.fractalSurface->h, 512);
  EXPECT_EQ(f.iterationBuffer.size(), 640u * 480u);
}

TEST(FractalView, AspectRatioKeepsShorterSideAndCentre) {
  struct Case {
    int w, h;
    double x1, y1, x2, y2;  // view given
    double ex, ey;          // extents expected
  } cases[] = {
      {1024, 768, -1.5, -1.5, 1.5, 1.5, 4.0, 3.0},
      {768, 1024, -1.5, -1.5, 1.5, 1.5, 3.0, 4.0},
      {1000, 1000, -2, -1, 2, 1, 2.0, 2.0},
      {1920, 1080, -2.2, -1.5, 0.8, 1.5, 3.0 * 1920 / 1080, 3.0},
  };
  for (const Case& c : cases) {
    Engine e(c.w, c.h);
    e.f.SetView(c.x1, c.y1, c.x2, c.y2);
    const double cx = e.f.centreX, cy = e.f.centreY;
    e.f.CorrectAspectRatio(c.w, c.h);
    EXPECT_NEAR(e.f.extentX, c.ex, 1e-12) << c.w << "x" << c.h;
    EXPECT_NEAR(e.f.extentY, c.ey, 1e-12) << c.w << "x" << c.h;
    EXPECT_NEAR(e.f.centreX, cx, 1e-12);
    EXPECT_NEAR(e.f.centreY, cy, 1e-12);
    EXPECT_EQ(e.f.statusMessage, "Aspect ratio corrected");
  }
}

TEST(FractalView, CellsMapToTopLeftCorners) {
  // The pixel steps are 4 / 100 = 0.04 across and 2 / 50 = 0.04 down. Cell (99, 49) therefore maps
  // to -2 + 99 * 0.04 = 1.96 and 1 - 49 * 0.04 = -0.96.
  Engine e(100, 50);
  e.f.SetMode(kRenderMode);
  e.f.SetView(-2, -1, 2, 1);
  double x, y;
  e.f.CellToPlane(0, 0, x, y);
  EXPECT_DOUBLE_EQ(x, -2);
  EXPECT_DOUBLE_EQ(y, 1);  // row 0 is the top edge
  e.f.CellToPlane(99, 49, x, y);
  EXPECT_DOUBLE_EQ(x, 2 - 0.04);  // one step left of the right edge
  EXPECT_DOUBLE_EQ(y, -1 + 0.04);  // one step above the bottom edge
  e.f.CellToPlane(50, 25, x, y);
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 0);
}

TEST(FractalView, RotationTurnsAboutTheCentre) {
  Engine e(100, 100);
  e.f.SetMode(kRenderMode);
  e.f.SetView(-1, -1, 1, 1);
  e.f.SetRotationDegrees(90);
  double x, y;
  // The screen's horizontal axis now points up the plane, so the screen's top-left corner
  // shows the plane's bottom-left corner and the right edge's middle shows the top.
  e.f.CellToPlane(0, 0, x, y);
  EXPECT_NEAR(x, -1, 1e-12);
  EXPECT_NEAR(y, -1, 1e-12);
  // Column 100 is one past the last cell, so it lands exactly on the view's right edge.
  e.f.CellToPlane(100, 50, x, y);  // the middle of the right edge
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
}

TEST(FractalView, GridStepsFollowTheMode) {
  Engine e(200, 100);
  e.f.SetView(-2, -1, 2, 1);
  // Explore Mode steps by the 80 x 50 grid; switching to Render Mode recomputes the steps from the
  // 200 x 100 render size.
  e.f.SetGrid(80, 50, 0, 0);
  EXPECT_DOUBLE_EQ(e.f.pixelStepX, 4.0 / 80);
  EXPECT_DOUBLE_EQ(e.f.pixelStepY, 2.0 / 50);
  e.f.SetMode(kRenderMode);
  EXPECT_DOUBLE_EQ(e.f.pixelStepX, 4.0 / 200);
  EXPECT_DOUBLE_EQ(e.f.pixelStepY, 2.0 / 100);
}

TEST(FractalView, MakeViewSquareShrinksTheLongerSide) {
  Engine e(10, 10);
  e.f.SetView(-3, -1, 1, 1);
  // The 4 x 2 view is cut to 2 x 2 about its centre at x = -1, which gives -2 to 0.
  e.f.MakeViewSquare();
  EXPECT_DOUBLE_EQ(e.f.x1, -2);
  EXPECT_DOUBLE_EQ(e.f.x2, 0);
  EXPECT_DOUBLE_EQ(e.f.y1, -1);
  EXPECT_DOUBLE_EQ(e.f.y2, 1);
}

TEST(FractalView, PrecisionLimitUsesRenderResolution) {
  Engine e(1000, 500);
  EXPECT_FALSE(e.f.BeyondPrecision(1e-12, 1e-12));
  // 1e-13 / 1000 columns is exactly 1e-16 per pixel, and a step at the limit already counts as
  // beyond it. By contrast, 1e-12 / 1000 = 1e-15 stays within precision.
  EXPECT_TRUE(e.f.BeyondPrecision(1e-13, 1e-12));   // 1e-16 per pixel across 1000 pixels
  EXPECT_TRUE(e.f.BeyondPrecision(1e-12, 5e-14));   // 1e-16 per pixel across 500 rows
}
