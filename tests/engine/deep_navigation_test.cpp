// Navigation below double's precision: the steps work on the view in arbitrary precision and
// do there what they do at the top (the same plane point, scaled), the precision limit moves
// to the deep path's for formula 1 only, and the location history keeps deep views exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "engine/deep_render.h"
#include "app/application.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/navigation.h"
#include "test_support.h"

namespace {
// A point near the boundary of the set, to 320 digits (a Misiurewicz point found by Newton's
// method would serve as well; navigation only needs digits far beyond double's).
const char* const kCentreX =
    "-0.7436438870371587047521915061147740797995332934908014917437212359184613766957302011"
    "3093746620195826426359587637185427193806853718592218839391521536584025634175412935891"
    "2857401932619372466049637016612783159712598214069628106025637346312183761478201945"
    "11386724130413049870912384";
const char* const kCentreY =
    "0.131825904205311970493132056385139083772650141215211140553257586081376592810426"
    "3291835146781659187622049125128307547313843640120619617815603893924012781054319462"
    "8421578634025170542018419216938142013024197023107651390498516736271509640812931745"
    "2718963042789234670912847";

BigFloat Big(const std::string& text, long bits = 1200) {
  BigFloat v(bits);
  EXPECT_TRUE(BigFloat::Parse(text, bits, v)) << text;
  return v;
}

BigFloat Pow2(long e) {
  BigFloat v(64);
  mpfr_set_ui_2exp(v.get(), 1, e, MPFR_RNDN);
  return v;
}

// (a - b) / scale as a double.
double Scaled(const BigFloat& a, const BigFloat& b, const BigFloat& scale) {
  BigFloat d(std::max(a.Precision(), b.Precision()));
  mpfr_sub(d.get(), a.get(), b.get(), MPFR_RNDN);
  mpfr_div(d.get(), d.get(), scale.get(), MPFR_RNDN);
  return d.ToDouble();
}

bool Same(const PlaneView& a, const PlaneView& b) {
  return mpfr_equal_p(a.CentreX().get(), b.CentreX().get()) &&
         mpfr_equal_p(a.CentreY().get(), b.CentreY().get()) &&
         mpfr_equal_p(a.Width().get(), b.Width().get()) &&
         mpfr_equal_p(a.Height().get(), b.Height().get()) &&
         a.ExactDoubles() == b.ExactDoubles();
}

// Formula 1 with the deep path on, a 1920 x 1080 Render Mode size for the precision test,
// the steps of Explore Mode at speed 1.
struct DeepNav : ::testing::Test {
  Fractal f;
  void SetUp() override {
    f.formula = FormulaByNumber(1);
    f.deepZoom = 1;
    f.renderWidth = 1920;
    f.renderHeight = 1080;
    f.SetRotation(0);
    f.speedFactor = 1.0;
    f.moveStepX = 1.0 / 80;
    f.moveStepY = 1.0 / 50;
    f.zoomStep = 0.0125;
    f.rotateStep = 0.025;
    f.SetStatusMessage("");
    LocationHistory().clear();
  }
  void TearDown() override { LocationHistory().clear(); }

  // A 16 : 9 view of height 2^heightLog2 about the deep centre.
  void ShowDeep(long heightLog2, double rotation = 0) {
    const BigFloat h = Pow2(heightLog2);
    BigFloat w(64);
    mpfr_mul_d(w.get(), h.get(), 16.0 / 9.0, MPFR_RNDN);
    f.SetPlaneView(PlaneView::FromCentre(Big(kCentreX), Big(kCentreY), w, h));
    f.SetRotation(rotation);
  }
};
}  // namespace

// Every gesture does at 1e-100 what it does at the top, scaled: the same moves of the centre
// and the same extents as fractions of the view, so zooming about the centre stays on it and a
// mouse zoom (zoom with a drift towards the pointer) reaches the same plane point.
TEST_F(DeepNav, GesturesAtDepthDoWhatTheyDoAtTheTop) {
  struct Gesture {
    const char* name;
    std::function<void(Fractal&)> run;
  };
  const auto mouseZoom = [](double column, double row) {
    // As a held left button on an 80 x 50 grid does: one zoom step, then the drift.
    return [=](Fractal& g) {
      Zoom(g, 1, 1);
      Pan(g, (column - 40) / 40 * 0.025, (row - 25) / 25 * 0.025);
    };
  };
  const Gesture gestures[] = {
      {"zoom in about the centre", [](Fractal& g) { for (int i = 0; i < 40; ++i) Zoom(g, 1, 1); }},
      {"zoom out", [](Fractal& g) { for (int i = 0; i < 7; ++i) Zoom(g, -1, -1); }},
      {"stretch", [](Fractal& g) { Zoom(g, 1, 0); Zoom(g, 0, -1); }},
      {"move", [](Fractal& g) { Move(g, 1, 0); Move(g, 0, -1); Move(g, -1, 1); }},
      {"mouse zoom towards a corner", [&](Fractal& g) {
         const auto step = mouseZoom(70, 8);
         for (int i = 0; i < 30; ++i) step(g);
       }},
  };
  // log2 of the deep view's height: about 1e-100.
  const long depth = -332;
  for (double rotation : {0.0, 0.7}) {
    for (const Gesture& g : gestures) {
      SCOPED_TRACE(testing::Message() << g.name << ", rotation " << rotation);
      // At the top: a view of height 1 about a point of doubles.
      Fractal top;
      top.renderWidth = 1920;
      top.renderHeight = 1080;
      top.formula = FormulaByNumber(1);
      top.SetRotation(rotation);
      top.moveStepX = f.moveStepX;
      top.moveStepY = f.moveStepY;
      top.zoomStep = f.zoomStep;
      top.SetView(-0.5 - 8.0 / 9, -0.5, -0.5 + 8.0 / 9, 0.5);
      ShowDeep(depth, rotation);
      const PlaneView before = f.view;
      g.run(top);
      g.run(f);
      ASSERT_FALSE(f.view.ExactDoubles());
      EXPECT_EQ(f.statusMessage, top.statusMessage);
      const BigFloat scale = Pow2(depth);
      // The centre moved as at the top (relative to a view of height 1), to 1e-12 of a view.
      EXPECT_NEAR(Scaled(f.view.CentreX(), before.CentreX(), scale), top.centreX + 0.5, 1e-12);
      EXPECT_NEAR(Scaled(f.view.CentreY(), before.CentreY(), scale), top.centreY, 1e-12);
      BigFloat zero(64);
      EXPECT_NEAR(Scaled(f.view.Width(), zero, scale), top.extentX, 1e-12);
      EXPECT_NEAR(Scaled(f.view.Height(), zero, scale), top.extentY, 1e-12);
    }
  }
}

// Zooming in from a view of double edges: bit for bit today's steps while the Render Mode
// pixel is above 1e-16; then formula 1 goes on to its deep limit (where the view itself ends,
// about 1e-4200 a pixel), and so does every other formula with a deep path, such as the folded
// 115 and the random 105, whose step changes with the iteration, and stops there with "End of
// precision"; formula 6, which has none, or DEEP_ZOOM=0, stops at the old limit.
TEST_F(DeepNav, ThePrecisionLimitMovesOnlyForFormulasWithADeepPath) {
  struct Case {
    const char* name;
    int formula, deepZoom;
    bool deep;
    int deepestPower;  // the pixel at the deep limit is below 10^deepestPower
  } cases[] = {
      {"formula 1", 1, 1, true, -4000},
      {"formula 1, DEEP_ZOOM=0", 1, 0, false, 0},
      {"formula 115", 115, 1, true, -4000},
      {"formula 2", 2, 1, true, -4000},
      {"formula 105", 105, 1, true, -4000},
      {"formula 115, DEEP_ZOOM=0", 115, 0, false, 0},
      {"formula 6", 6, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    f.formula = FormulaByNumber(c.formula);
    f.deepZoom = c.deepZoom;
    f.speedFactor = 16;  // a fifth of the width a step
    f.SetView(0.25, 1e-3, 0.25 + 16e-12, 1e-3 + 9e-12);
    // Today's steps, computed here as they always were.
    double x1 = f.x1, x2 = f.x2, y1 = f.y1, y2 = f.y2;
    bool doublesRefused = false;
    PlaneView lastExact = f.view;
    int steps = 0;
    for (; steps < 40000; ++steps) {
      const double before[4] = {f.x1, f.y1, f.x2, f.y2};
      Zoom(f, 1, 1);
      if (f.statusMessage == "End of precision") {
        EXPECT_EQ(f.statusMessageAlert, 1);
        const double after[4] = {f.x1, f.y1, f.x2, f.y2};
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "a refused zoom moves nothing";
        break;
      }
      if (!doublesRefused) {
        const double s = 16 * 0.0125, dx = s * std::fabs(x1 - x2), dy = s * std::fabs(y1 - y2);
        const double nx1 = x1 + dx, nx2 = x2 - dx, ny1 = y1 + dy, ny2 = y2 - dy;
        if ((nx2 - nx1) / 1920 <= 1e-16 || (ny2 - ny1) / 1080 <= 1e-16) {
          doublesRefused = true;
          EXPECT_TRUE(c.deep) << "zoomed past the old limit at step " << steps;
          EXPECT_FALSE(f.view.ExactDoubles());
        } else {
          x1 = nx1, x2 = nx2, y1 = ny1, y2 = ny2;
          ASSERT_TRUE(f.view.ExactDoubles()) << steps;
          lastExact = f.view;
          ASSERT_EQ(f.x1, x1);
          ASSERT_EQ(f.x2, x2);
          ASSERT_EQ(f.y1, y1);
          ASSERT_EQ(f.y2, y2);
        }
      }
    }
    ASSERT_LT(steps, 40000);
    EXPECT_EQ(doublesRefused, c.deep);
    const double pixelLog2 = f.view.Log2Height() - std::log2(1080.0);
    if (c.deep) {
      // Stopped within one step of the deep path's limit.
      EXPECT_LT(pixelLog2, DeepestPixelLog2(f) + 1);
      EXPECT_GT(pixelLog2, DeepestPixelLog2(f));
      EXPECT_LT(pixelLog2 * std::log10(2.0), c.deepestPower);
      // The centre did not drift from where the zoom began.
      EXPECT_TRUE(mpfr_equal_p(f.view.CentreX().get(), lastExact.CentreX().get()));
      EXPECT_TRUE(mpfr_equal_p(f.view.CentreY().get(), lastExact.CentreY().get()));
      // Zooming out is never refused.
      Zoom(f, -1, -1);
      EXPECT_EQ(f.statusMessage, "Zooming out");
    } else {
      EXPECT_TRUE(f.view.ExactDoubles());
      EXPECT_GT(f.extentY / 1080, 1e-16);
    }
  }
}

// Back and forth across the old limit: each Backspace shows exactly the view of the gesture
// before, deep or of doubles, and zooming in again from there goes deep again.
TEST_F(DeepNav, HistoryGoesBackAndForthAcrossTheLimit) {
  f.speedFactor = 16;
  f.SetView(0.25, 1e-3, 0.25 + 16e-12, 1e-3 + 9e-12);
  const PlaneView top = f.view;
  PushLocation(f);  // the start
  auto zoomUntilDeep = [&](int extra) {
    while (f.view.ExactDoubles()) Zoom(f, 1, 1);
    for (int i = 0; i < extra; ++i) Zoom(f, 1, 1);
    PushLocation(f);  // the gesture ends
    return f.view;
  };
  const PlaneView deep1 = zoomUntilDeep(10);
  const PlaneView deep2 = zoomUntilDeep(200);  // about 1e-40
  EXPECT_LT(deep2.Log2Height(), deep1.Log2Height() - 60);
  ASSERT_EQ(LocationHistory().size(), 3u);

  ASSERT_TRUE(StepBackInHistory(f));
  EXPECT_TRUE(Same(f.view, deep1));
  EXPECT_EQ(f.statusMessage, "Jumped to previous location");
  ASSERT_TRUE(StepBackInHistory(f));
  EXPECT_TRUE(Same(f.view, top));
  EXPECT_TRUE(f.view.ExactDoubles());
  EXPECT_EQ(f.x1, 0.25);
  EXPECT_EQ(f.x2, 0.25 + 16e-12);
  EXPECT_EQ(f.statusMessage, "Reached starting location");

  // And forth again: the same steps lead to the same deep view.
  const PlaneView again = zoomUntilDeep(10);
  EXPECT_TRUE(Same(again, deep1));
  ASSERT_TRUE(StepBackInHistory(f));
  EXPECT_TRUE(Same(f.view, top));
}

// Keypad 5 at depth keeps the centre to the last bit and gives the view the picture's shape
// from its shorter side.
TEST_F(DeepNav, AspectRatioAtDepthKeepsTheCentre) {
  ShowDeep(-700);
  PlaneView square = f.view;
  square.SetExtents(Pow2(-700), Pow2(-701));
  f.SetPlaneView(square);
  const PlaneView before = f.view;
  f.CorrectAspectRatio(400, 800);
  EXPECT_EQ(f.statusMessage, "Aspect ratio corrected");
  EXPECT_TRUE(mpfr_equal_p(f.view.CentreX().get(), before.CentreX().get()));
  EXPECT_TRUE(mpfr_equal_p(f.view.CentreY().get(), before.CentreY().get()));
  EXPECT_DOUBLE_EQ(f.view.Log2Width(), -701);
  EXPECT_DOUBLE_EQ(f.view.Log2Height(), -700);
}

// DEEP_ZOOM in section GENERAL of Mirabo.ini is read with the engine: missing or 1 lets
// formula 1 past double's limit, 0 keeps that limit.
TEST(DeepZoomSetting, ZeroKeepsDoublesLimitForFormulaOne) {
  TempDir dir;
  const std::string savedFolder = programFolder, savedSettings = settingsPath;
  programFolder = MIRABO_PROGRAM_FOLDER;
  settingsPath = dir.file("Mirabo.ini");
  const struct {
    const char* ini;
    int deepZoom;
  } cases[] = {
      {"", 1},
      {"[GENERAL]\nDEEP_ZOOM=1\n", 1},
      {"[GENERAL]\nDEEP_ZOOM=0\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    dir.write("Mirabo.ini", c.ini);
    RecreateFractal();
    ASSERT_NE(theFractal, nullptr);
    Fractal& f = *theFractal;
    EXPECT_EQ(f.deepZoom, c.deepZoom);
    f.formula = FormulaByNumber(1);
    f.renderWidth = 800;
    f.renderHeight = 600;
    // One step from the old limit.
    f.SetView(0.25, 0.5, 0.25 + 8.1e-14, 0.5 + 6.1e-14);
    Zoom(f, 1, 1);
    EXPECT_EQ(f.statusMessage, c.deepZoom ? "Zooming in" : "End of precision");
    EXPECT_EQ(f.view.ExactDoubles(), c.deepZoom == 0);
  }
  delete theFractal;
  theFractal = nullptr;
  programFolder = savedFolder;
  settingsPath = savedSettings;
}
