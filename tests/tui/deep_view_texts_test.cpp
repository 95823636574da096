// The view below double's precision as the user reads and types it: the P dialog's centre,
// width and height, the magnification on the bottom bar and in the verbose window, and the
// magnifier sampling the right plane point.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <string>

#include "core/program_state.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "app/mode_input.h"
#include "test_support.h"
#include "app/commands.h"
#include "console/console.h"
#include "tui/parameter_dialogs.h"
#include "tui/status_bars.h"
#include "widget_harness.h"

namespace {
const char* const kCentreX =
    "-0.74364388703715870475219150611477407979953329349080149174372123591846137669573020113"
    "0937466201958264263595876371854271938068537185922188393915215365840256341754129358";
const char* const kCentreY =
    "0.13182590420531197049313205638513908377265014121521114055325758608137659281042632918"
    "3514678165918762204912512830754731384364012061961781560389392401278105431946284215";

BigFloat Big(const std::string& text, long bits = 1000) {
  BigFloat v(bits);
  EXPECT_TRUE(BigFloat::Parse(text, bits, v)) << text;
  return v;
}

// Formula 1 in Explore Mode on an 80 x 50 console, an 800 x 600 picture, showing a 4 : 3
// view of the given height about the deep centre.
struct DeepTexts : ::testing::Test {
  WidgetHarness h;
  Fractal f;
  std::string firstFrame;

  void SetUp() override {
    f.formula = FormulaByNumber(1);
    f.deepZoom = 1;
    f.renderWidth = 800;
    f.renderHeight = 600;
    f.SetMode(kExploreMode);
    f.SetGrid(80, 50, 0, 0);
    f.SetIterations(250);
    f.SetBailout(4);
    f.SetRotation(0);
    Show("3e-100");
    f.SetStatusMessage("before");
    theFractal = &f;
    quitRequested = 0;
    LocationHistory().clear();
    h.OnFrame([this](int) {
      if (firstFrame.empty()) firstFrame = h.Screen();
    });
  }
  void TearDown() override {
    theFractal = nullptr;
    LocationHistory().clear();
  }
  void Show(const std::string& height) {
    const BigFloat hh = Big(height, 64);
    BigFloat w(64);
    mpfr_mul_d(w.get(), hh.get(), 4.0 / 3.0, MPFR_RNDN);
    f.SetPlaneView(PlaneView::FromCentre(Big(kCentreX), Big(kCentreY), w, hh));
  }
  void Press(SDL_Keycode key, const std::string& keys) {
    h.PushKeys(keys);
    firstFrame.clear();
    GlobalCommand(key);
    ExploreCommand(key);
    EXPECT_FALSE(h.ranAway()) << h.Screen();
  }
};

bool Same(const PlaneView& a, const PlaneView& b) {
  return mpfr_equal_p(a.CentreX().get(), b.CentreX().get()) &&
         mpfr_equal_p(a.CentreY().get(), b.CentreY().get()) &&
         mpfr_equal_p(a.Width().get(), b.Width().get()) &&
         mpfr_equal_p(a.Height().get(), b.Height().get());
}

// |a - b| / pixel, the pixel being a Render Mode pixel of the view.
double InPixels(const BigFloat& a, const BigFloat& b, const Fractal& f) {
  BigFloat d(2000);
  mpfr_sub(d.get(), a.get(), b.get(), MPFR_RNDN);
  mpfr_abs(d.get(), d.get(), MPFR_RNDN);
  mpfr_div(d.get(), d.get(), f.view.Height().get(), MPFR_RNDN);
  return d.ToDouble() * f.renderHeight;
}
}  // namespace

TEST_F(DeepTexts, ParametersFormShowsAndTakesTheCentreAndExtents) {
  const struct Case {
    const char* name;
    const char* keys;     // Centre X, Centre Y, Width, Height, then Escape to the buttons, OK
    const char* centreX;  // nullptr: unchanged
    const char* width;    // nullptr: unchanged; "4/3": four thirds of the height
    const char* height;
    const char* status;
  } cases[] = {
      {"nothing typed", "{ESC}{RET}", nullptr, nullptr, nullptr, "Fractal Parameters Changed"},
      {"a height alone keeps the shape", "{RET}{RET}{RET}1.5e-120{RET}{ESC}{RET}", nullptr,
       "4/3", "1.5e-120", "Fractal Parameters Changed"},
      {"width and height", "{RET}{RET}1e-110{RET}2E-110{RET}{ESC}{RET}", nullptr, "1e-110",
       "2e-110", "Fractal Parameters Changed"},
      {"a centre", "0.25{RET}{ESC}{RET}", "0.25", nullptr, nullptr,
       "Fractal Parameters Changed"},
      {"junk", "{RET}{RET}{RET}abc{RET}{ESC}{RET}", nullptr, nullptr, nullptr,
       "Invalid number"},
      {"inf", "{RET}{RET}{RET}inf{RET}{ESC}{RET}", nullptr, nullptr, nullptr, "Invalid number"},
      {"nan", "{RET}{RET}nan{RET}{ESC}{RET}", nullptr, nullptr, nullptr, "Invalid number"},
      {"zero", "{RET}{RET}{RET}0{RET}{ESC}{RET}", nullptr, nullptr, nullptr,
       "End of precision"},
      {"negative", "{RET}{RET}{RET}-1e-100{RET}{ESC}{RET}", nullptr, nullptr, nullptr,
       "End of precision"},
      {"below the deep limit", "{RET}{RET}{RET}1e-4300{RET}{ESC}{RET}", nullptr, nullptr,
       nullptr, "End of precision"},
      {"far below every limit", "{RET}{RET}{RET}1e-100000{RET}{ESC}{RET}", nullptr, nullptr,
       nullptr, "End of precision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const PlaneView before = f.view;
    Press(SDLK_p, c.keys);
    EXPECT_NE(firstFrame.find("Centre X"), std::string::npos) << firstFrame;
    EXPECT_NE(firstFrame.find("Height"), std::string::npos);
    EXPECT_EQ(firstFrame.find("X 1 "), std::string::npos);
    EXPECT_EQ(f.statusMessage, c.status);
    EXPECT_EQ(f.statusMessageAlert, std::string(c.status) == "Fractal Parameters Changed" ? 0 : 1);
    EXPECT_EQ(LocationHistory().size(), 1u);
    const BigFloat cx = c.centreX ? Big(c.centreX) : before.CentreX();
    EXPECT_TRUE(mpfr_equal_p(f.view.CentreX().get(), cx.get()));
    EXPECT_TRUE(mpfr_equal_p(f.view.CentreY().get(), before.CentreY().get()));
    // Typed extents to the last digit of a double (their exponent being far below double's).
    auto expectExtent = [](const BigFloat& got, const BigFloat& want) {
      BigFloat ratio(64);
      mpfr_div(ratio.get(), got.get(), want.get(), MPFR_RNDN);
      EXPECT_NEAR(ratio.ToDouble(), 1, 1e-15);
    };
    expectExtent(f.view.Height(), c.height ? Big(c.height, 200) : before.Height());
    if (c.width && std::string(c.width) == "4/3") {
      EXPECT_NEAR(f.view.Log2Width() - f.view.Log2Height(), std::log2(4.0 / 3), 1e-12);
    } else {
      expectExtent(f.view.Width(), c.width ? Big(c.width, 200) : before.Width());
    }
    if (!c.centreX && !c.width && !c.height) {
      EXPECT_TRUE(Same(f.view, before));
    }
  }
}

// The centre is shown with the digits the depth needs: the shown text (a 0 typed after it
// changes nothing of its value) is the centre to a tenth of a pixel, at every depth.
TEST_F(DeepTexts, TheShownCentreHasTheDigitsTheDepthNeeds) {
  for (const char* height : {"3e-20", "3e-100", "3e-290"}) {
    SCOPED_TRACE(height);
    SetUp();
    Show(height);
    const PlaneView before = f.view;
    Press(SDLK_p, "{RIGHT}0{RET}{RIGHT}0{RET}{ESC}{RET}");
    EXPECT_EQ(f.statusMessage, "Fractal Parameters Changed");
    EXPECT_LT(InPixels(f.view.CentreX(), before.CentreX(), f), 0.1);
    EXPECT_LT(InPixels(f.view.CentreY(), before.CentreY(), f), 0.1);
    EXPECT_TRUE(mpfr_equal_p(f.view.Height().get(), before.Height().get()));
  }
}

// At the top, typed edges whose pixel double cannot resolve make a deep view of formula 1
// from the texts themselves; without the deep path they are refused as always.
TEST_F(DeepTexts, TypedEdgesBelowDoublesPrecisionMakeADeepView) {
  for (int deepZoom : {1, 0}) {
    SCOPED_TRACE(deepZoom);
    SetUp();
    f.deepZoom = deepZoom;
    f.SetView(-2.2, -1.5, 0.8, 1.5);
    Press(SDLK_p,
          "0.25{RET}0.25000000000000000000004{RET}0.1{RET}0.10000000000000000000003{RET}"
          "{ESC}{RET}");
    EXPECT_NE(firstFrame.find("X 1 "), std::string::npos);
    if (deepZoom) {
      EXPECT_EQ(f.statusMessage, "Fractal Parameters Changed");
      EXPECT_FALSE(f.view.ExactDoubles());
      EXPECT_NEAR(f.view.Width().ToDouble() / 4e-23, 1, 1e-15);
      EXPECT_NEAR(f.view.Height().ToDouble() / 3e-23, 1, 1e-15);
      // The centre from the texts, far below a double's last digit.
      EXPECT_LT(InPixels(f.view.CentreX(), Big("0.25000000000000000000002"), f), 1e-6);
      EXPECT_LT(InPixels(f.view.CentreY(), Big("0.100000000000000000000015"), f), 1e-6);
    } else {
      EXPECT_EQ(f.statusMessage, "End of precision");
      EXPECT_TRUE(f.view.ExactDoubles());
      EXPECT_EQ(f.x1, -2.2);
    }
  }
}

TEST_F(DeepTexts, TheDepthReadsAsAMagnification) {
  const struct {
    const char* height;
    const char* text;
  } cases[] = {
      {"3e-250", "1.0E+0250"},
      {"2e-250", "1.5E+0250"},
      {"3.0001e-30", "1.0E+0030"},  // 9.9997E+0029 rounds up into the next exponent
      {"3e-3000", "1.0E+3000"},
      {"3e-12000", "1.0E+12000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    Show(c.height);
    EXPECT_EQ(MagnificationText(f), c.text);
  }
  Show("2e-250");
  EXPECT_EQ(BuildDepthText(f), "MAG 1.5E+0250 ");
  // On the top bar's right, left of the waypoint position; the bottom bar's fields stay.
  f.showStatusBars = 1;
  DrawStatusBars(f, CellPos{0, 0});
  EXPECT_EQ(h.RowText(0).substr(80 - 14), "MAG 1.5E+0250 ");
  EXPECT_EQ(BuildBottomStatusText(f).find("MAG"), std::string::npos);
  const auto lines = VerboseInfoLines(f);
  EXPECT_EQ(lines[8].substr(0, 40), std::string("C_X  ") + std::string(kCentreX).substr(0, 35));
  EXPECT_EQ(lines[9].substr(0, 40), std::string("C_Y  ") + std::string(kCentreY).substr(0, 35));
  EXPECT_EQ(lines[10], "MAG  1.5E+0250");
  EXPECT_EQ(lines[14].substr(0, 7), "R_H  2.");
  EXPECT_NE(lines[14].find("e-250"), std::string::npos);
  // Above the limit the texts are those of double edges, as always.
  f.SetView(-2.2, -1.5, 0.8, 1.5);
  EXPECT_EQ(BuildDepthText(f), "");
  EXPECT_EQ(VerboseInfoLines(f)[8], "X_1  -2.2000000000000002");
}

// The magnifier at 1e-100 samples through the deep path: at its own scale (X 1) with the
// pointer on the centre cell, its middle cell is the view's centre sample.
TEST_F(DeepTexts, MagnifierSamplesTheRightPointAtDepth) {
  f.gradientLength = 256;
  f.colourCount = 256;
  for (int k = 0; k < 256; ++k)
    f.gradient[static_cast<size_t>(k)] = {33 + k % 90, k % 16, (k / 16) % 8, 0};
  f.magnifier = 1;
  f.magnifyFactor = 0;
  const MagnifierLayout m = MagnifierLayoutFor(f, CellPos{40, 25});
  EXPECT_TRUE(m.deep);
  EXPECT_FALSE(m.beyondPrecision);
  // Interior from (52, 31) on an 80 x 50 console, 26 x 16 cells: the middle is (13, 8).
  const size_t middle = static_cast<size_t>(52 + 13 + (31 + 8) * 80);
  // Explore Mode never waits for the view's reference orbit: until it is there the box
  // stays empty.
  console.cells[middle].character = 0;
  DrawMagnifier(f, CellPos{40, 25});
  EXPECT_EQ(console.cells[middle].character, 0);
  f.referenceCache.WaitIdle();
  DrawMagnifier(f, CellPos{40, 25});
  EXPECT_EQ(f.referenceCache.Builds(), 1);
  const int expected = f.gradient[static_cast<size_t>(EvalDeepPixel(f, 0, 40, 25))].character;
  EXPECT_EQ(console.cells[middle].character, expected);
  // Its own zoom finds the deep path's limit too (cells 2^-52 of a 3e-290 view's, below
  // 2^-1010).
  Show("3e-290");
  f.magnifyFactor = 52;
  EXPECT_TRUE(MagnifierLayoutFor(f, CellPos{40, 25}).beyondPrecision);
  f.magnifyFactor = 0;
  EXPECT_FALSE(MagnifierLayoutFor(f, CellPos{40, 25}).beyondPrecision);
  // With deep zoom off the old notice stands.
  f.deepZoom = 0;
  EXPECT_TRUE(MagnifierLayoutFor(f, CellPos{40, 25}).beyondPrecision);
}
