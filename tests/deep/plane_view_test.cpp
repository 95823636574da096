// The view at any depth: exact double views, deep views, their doubles and navigation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/fractal.h"
#include "deep/plane_view.h"

namespace {
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

BigFloat Decimal(const std::string& text, long bits) {
  BigFloat v(bits);
  EXPECT_TRUE(BigFloat::Parse(text, bits, v)) << text;
  return v;
}

// True when a and b hold the same number (precision aside).
bool Equal(const BigFloat& a, const BigFloat& b) { return mpfr_equal_p(a.get(), b.get()) != 0; }

struct Edges {
  double x1, y1, x2, y2;
};

// Views today's doubles can hold, some of them odd: every one must come back bit for bit.
const Edges kDoubleViews[] = {
    {-2.2, -1.5, 0.8, 1.5},
    {-0.7486, 0.1281, -0.7386, 0.1356},
    {-0.7436438870371587, 0.1318259042053119, -0.7436438870351587, 0.1318259042073119},
    {0.25, 0.0, 0.25 + 4e-17, 3e-17},                 // below the precision limit
    {1.0, 2.0, -1.0, -2.0},                           // edges swapped
    {-1e-300, 5e-324, 1.0, 1e300},                    // exponents far apart, a subnormal
    {0.0, -0.0, 0.0, 0.0},                            // no extent at all
    {-std::numeric_limits<double>::infinity(), 0.0, 1.0, std::nan("")},
};
}  // namespace

TEST(PlaneView, DoubleEdgesComeBackBitForBitWithExactCentreAndExtents) {
  for (const Edges& e : kDoubleViews) {
    const PlaneView v = PlaneView::FromEdges(e.x1, e.y1, e.x2, e.y2);
    double a, b, c, d;
    v.Edges(a, b, c, d);
    EXPECT_TRUE(v.ExactDoubles());
    EXPECT_TRUE(Same(a, e.x1) && Same(b, e.y1) && Same(c, e.x2) && Same(d, e.y2)) << e.x1;
    if (!std::isfinite(e.x1 + e.x2 + e.y1 + e.y2)) continue;
    // centre - width / 2 and centre + width / 2 are the edges again, exactly.
    for (int axis = 0; axis < 2; ++axis) {
      const BigFloat& centre = axis == 0 ? v.CentreX() : v.CentreY();
      const BigFloat& extent = axis == 0 ? v.Width() : v.Height();
      const double low = axis == 0 ? e.x1 : e.y1, high = axis == 0 ? e.x2 : e.y2;
      BigFloat edge(4096), half(4096);
      mpfr_div_2ui(half.get(), extent.get(), 1, MPFR_RNDN);
      mpfr_sub(edge.get(), centre.get(), half.get(), MPFR_RNDN);
      EXPECT_EQ(mpfr_cmp_d(edge.get(), low), 0) << e.x1 << " axis " << axis;
      mpfr_add(edge.get(), centre.get(), half.get(), MPFR_RNDN);
      EXPECT_EQ(mpfr_cmp_d(edge.get(), high), 0) << e.x1 << " axis " << axis;
    }
  }
}

TEST(PlaneView, EngineDerivesTheSameDoublesAsTheEdgesAlone) {
  Fractal f;
  f.renderWidth = 640;
  f.renderHeight = 360;
  for (int mode : {kExploreMode, kRenderMode}) {
    f.SetMode(mode);
    for (const Edges& e : kDoubleViews) {
      f.SetView(e.x1, e.y1, e.x2, e.y2);
      const double ex = std::fabs(e.x1 - e.x2), ey = std::fabs(e.y1 - e.y2);
      const double columns = mode == kExploreMode ? f.gridCols : 640;
      const double rows = mode == kExploreMode ? f.gridRows : 360;
      EXPECT_TRUE(Same(f.x1, e.x1) && Same(f.y1, e.y1) && Same(f.x2, e.x2) && Same(f.y2, e.y2));
      EXPECT_TRUE(Same(f.extentX, ex) && Same(f.extentY, ey)) << e.x1;
      EXPECT_TRUE(Same(f.centreX, e.x1 + ex / 2) && Same(f.centreY, e.y1 + ey / 2)) << e.x1;
      EXPECT_TRUE(Same(f.pixelStepX, ex / columns) && Same(f.pixelStepY, ey / rows)) << e.x1;
    }
  }
}

TEST(PlaneView, DeepViewGivesNearestDoublesAndItsOwnExtents) {
  Fractal f;
  const BigFloat re = Decimal("-0.743643887037158704752191506114774", 256);
  const BigFloat im = Decimal("0.131825904205311970493132056385139", 256);
  f.SetPlaneView(PlaneView::FromCentre(re, im, Decimal("3e-250", 64), Decimal("2e-250", 64)));
  EXPECT_FALSE(f.view.ExactDoubles());
  // Far below double's precision both edges round to the centre's nearest double.
  EXPECT_EQ(f.x1, re.ToDouble());
  EXPECT_EQ(f.x2, re.ToDouble());
  EXPECT_EQ(f.y1, im.ToDouble());
  EXPECT_EQ(f.y2, im.ToDouble());
  EXPECT_DOUBLE_EQ(f.extentX, 3e-250);
  EXPECT_DOUBLE_EQ(f.extentY, 2e-250);
  EXPECT_DOUBLE_EQ(f.pixelStepX, 3e-250 / f.gridCols);
  EXPECT_TRUE(f.ViewInSync());
  // The centre holds the extents' depth and a margin: 2^-830 is about 3e-250.
  EXPECT_GE(f.view.CentrePrecision(), 830 + PlaneView::kCentreMarginBits);
}

TEST(PlaneView, DeepNavigationIsExactAboutTheCentreAndNeverForgetsDigits) {
  PlaneView v = PlaneView::FromEdges(-2.2, -1.5, 0.8, 1.5);
  const BigFloat startX = v.CentreX(), startY = v.CentreY();
  // Zoom in on the centre to about 1e-4000: the centre stays where it is.
  while (v.Log2Width() > -13300) v.MoveEdgesInwards(0.25, 0.25);
  EXPECT_TRUE(Equal(v.CentreX(), startX) && Equal(v.CentreY(), startY));
  EXPECT_NEAR(v.Log2Width() - v.Log2Height(), std::log2(3.0 / 3.0), 1e-9);
  EXPECT_TRUE(v.IsRegular());
  // A move there and back is exact at this depth.
  v.ShiftCentre(0.375, -1.5);
  EXPECT_FALSE(Equal(v.CentreX(), startX));
  EXPECT_FALSE(Equal(v.CentreY(), startY));
  v.ShiftCentre(-0.375, 1.5);
  EXPECT_TRUE(Equal(v.CentreX(), startX) && Equal(v.CentreY(), startY));
  // Moved at depth, zoomed far out and back in: the place is the same to the last pixel.
  v.ShiftCentre(0.3, 0.2);
  const BigFloat deepX = v.CentreX();
  const double deepLog2 = v.Log2Width();
  while (v.Log2Width() < 2.0) v.MoveEdgesInwards(-20.0, -20.0);
  EXPECT_GT(v.Log2Width(), 0.0);
  for (int i = 0; v.Log2Width() > deepLog2 && i < 100000; ++i) v.MoveEdgesInwards(0.25, 0.25);
  EXPECT_TRUE(Equal(v.CentreX(), deepX));
}

TEST(PlaneView, DirectlyAssignedEdgesAreTheViewThatWasMeant) {
  Fractal f;
  f.SetPlaneView(PlaneView::FromCentre(Decimal("0.25", 64), Decimal("0", 64),
                                       Decimal("1e-40", 64), Decimal("1e-40", 64)));
  ASSERT_TRUE(f.ViewInSync());
  f.x1 = -1.25;
  EXPECT_FALSE(f.ViewInSync());
  // A mode change takes the doubles over, as it always has.
  f.SetMode(kRenderMode);
  EXPECT_TRUE(f.ViewInSync());
  EXPECT_TRUE(f.view.ExactDoubles());
  EXPECT_EQ(f.x1, -1.25);
  EXPECT_EQ(f.extentX, std::fabs(-1.25 - f.x2));
}

TEST(BigFloat, ParseTakesPlainDecimalsOnly) {
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"-0.75", true},        {"1.5e-250", true},   {"+.5", true},     {"7.", true},
      {"3E+10", true},        {"1e-100000", true},  {"", false},       {"-", false},
      {".", false},           {"1e", false},        {"1e+", false},    {"0x1p3", false},
      {"inf", false},         {"-inf", false},      {"nan", false},    {"1.5x", false},
      {" 1", false},          {"1 ", false},        {"1..2", false},   {"--1", false},
      {"1e99999999999999", false},
  };
  for (const auto& c : cases) {
    BigFloat v(64);
    EXPECT_EQ(BigFloat::Parse(c.text, 64, v), c.ok) << "'" << c.text << "'";
  }
  // A hundred thousand digits are read, to the precision asked for.
  std::string many = "0." + std::string(100000, '3');
  BigFloat third(200);
  ASSERT_TRUE(BigFloat::Parse(many, 200, third));
  BigFloat exact(200);
  mpfr_set_ui(exact.get(), 1, MPFR_RNDN);
  mpfr_div_ui(exact.get(), exact.get(), 3, MPFR_RNDN);
  EXPECT_TRUE(Equal(third, exact));
  EXPECT_EQ(Decimal("-1.5e-250", 64).ToScientific(3), "-1.50e-250");
}
