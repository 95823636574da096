// Views below double's precision wherever a view is kept: their texts, fractal files, the
// snapshot, waypoint rows, the flight between waypoints and the video's aspect correction;
// damaged texts fall back to the edges; views of doubles write the files they always wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "output/fractal_file.h"
#include "output/video.h"
#include "output/view_keys.h"
#include "output/waypoints.h"
#include "tui/waypoint_commands.h"
#include "test_support.h"

namespace {

// A minibrot of formula 1 found by Newton's method (tools/make_deep_fixtures.cpp).
const char kMiniRe[] =
    "-0.2281554936539618192145720140991260067373983511745080323795979810844156630360130667574210"
    "427119704372689395853868164699053606217683389294942385453938214698287026738339871487757088"
    "503186380979705801621962742921688994337721403804483589450186619762359929522223332604175372"
    "681760148177618162940801307941139582134031461011";
const char kMiniIm[] =
    "1.1151425080399373597457646363150140681887780904679546036274680334810409092946355168572572"
    "006874765228872100322451033324674089490817457188452599841372267718766684323174507558977346"
    "190484023761265355867489164965713441454380751594810646939517982339086267590402908894445478"
    "68681845657450392012588311816073725794814671260";

BigFloat Num(const char* text, long bits) {
  BigFloat v(bits);
  EXPECT_TRUE(BigFloat::Parse(text, bits, v)) << text;
  return v;
}

// The view of that centre, height h and width 4/3 h.
PlaneView DeepView(const char* re, const char* im, const char* height, long bits = 1200) {
  const BigFloat h = Num(height, 64);
  BigFloat w(64);
  mpfr_mul_ui(w.get(), h.get(), 4, MPFR_RNDN);
  mpfr_div_ui(w.get(), w.get(), 3, MPFR_RNDN);
  return PlaneView::FromCentre(Num(re, bits), Num(im, bits), w, h);
}

bool Same(const BigFloat& a, const BigFloat& b) { return mpfr_equal_p(a.get(), b.get()) != 0; }
bool SameView(const PlaneView& a, const PlaneView& b) {
  return Same(a.CentreX(), b.CentreX()) && Same(a.CentreY(), b.CentreY()) &&
         Same(a.Width(), b.Width()) && Same(a.Height(), b.Height());
}

std::string Real(double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.16f", v);
  return buf;
}

// The value of text with `key` set to value (added at the end of the section when absent;
// an empty key name leaves the text as it is).
std::string WithKey(std::string text, const std::string& key, const std::string& value) {
  const std::string line = "\n" + key + "=";
  const size_t at = text.find(line);
  if (at == std::string::npos) return text.replace(text.find("\n[WAYPOINT_001]"), 0, line + value);
  const size_t end = text.find('\n', at + 1);
  return text.replace(at + line.size(), end - at - line.size(), value);
}
std::string WithoutKey(std::string text, const std::string& key) {
  const size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return text;
  return text.erase(at, text.find('\n', at + 1) - at);
}

struct DeepFiles : ::testing::Test {
  TempDir dir;
  Fractal f;
  std::string savedFolder;
  void SetUp() override {
    savedFolder = programFolder;
    programFolder = dir.path();
    reloadOverlayImage = nullptr;
    f.renderWidth = 800;
    f.renderHeight = 600;
    f.SetPlaneView(DeepView(kMiniRe, kMiniIm, "1e-200"));
  }
  void TearDown() override { programFolder = savedFolder; }
  bool Save(const std::string& name, int fixedAspect = 1) {
    return SaveFractalFile(f, dir.file(name), "Deep", "", "", "", 1, 1, fixedAspect);
  }
  bool Load(Fractal& g, const std::string& name) {
    g.renderWidth = 800;
    g.renderHeight = 600;
    return LoadFractalFile(g, dir.file(name), true, false, true);
  }
};

}  // namespace

// ---- the texts ----------------------------------------------------------------------------------

TEST(ViewTexts, GiveBackTheViewExactlyAtEveryDepthAndPlace) {
  const struct {
    const char* re;
    const char* im;
    const char* height;
  } cases[] = {
      {kMiniRe, kMiniIm, "1e-20"},
      {kMiniRe, kMiniIm, "3.3e-200"},
      {kMiniRe, kMiniIm, "7e-4000"},
      {"0", "0", "1e-100"},
      {"1e-50", "-2.5e-60", "1e-300"},
      {"12345.6789", "-0.1", "1e-30"},
      {"-1.9999999999999999999999999999999999999999", "0.5", "1e-35"},
  };
  for (const auto& c : cases) {
    const PlaneView v = DeepView(c.re, c.im, c.height);
    ASSERT_TRUE(ViewNeedsTexts(v)) << c.height;
    const ViewTexts t = TextsOfView(v);
    PlaneView back;
    ASSERT_TRUE(ViewFromTexts(t, back)) << t.centreX << " " << t.height;
    EXPECT_TRUE(SameView(back, v)) << c.re << " at " << c.height;
    // Written again they are the same texts: a load and a save change nothing.
    const ViewTexts again = TextsOfView(back);
    EXPECT_EQ(again.centreX, t.centreX);
    EXPECT_EQ(again.centreY, t.centreY);
    EXPECT_EQ(again.width, t.width);
    EXPECT_EQ(again.height, t.height);
    EXPECT_NE(t.height.find('e'), std::string::npos) << t.height;
  }
  // The centre is a plain decimal with digits for its precision; the height has its exponent.
  const ViewTexts t = TextsOfView(DeepView(kMiniRe, kMiniIm, "1e-200"));
  EXPECT_EQ(t.centreX.substr(0, 22), "-0.2281554936539618192");
  EXPECT_GT(t.centreX.size(), 200u);
  EXPECT_EQ(t.height.substr(t.height.size() - 5), "e-200");
}

TEST(ViewTexts, HandWrittenShortTextsMeanTheirDecimalNumbers) {
  // "-0.7" has two digits, but the view at 1e-100 reads it with the bits its size needs.
  const ViewTexts t{"-0.7", "0.1", "1.5e-100", "1e-100"};
  PlaneView v;
  ASSERT_TRUE(ViewFromTexts(t, v));
  const BigFloat exact = Num("-0.7", v.CentreX().Precision());
  EXPECT_TRUE(Same(v.CentreX(), exact));
  EXPECT_GE(v.CentrePrecision(), 332 + PlaneView::kCentreMarginBits);
}

TEST(ViewTexts, ViewsOfDoublesNeedNone) {
  EXPECT_FALSE(ViewNeedsTexts(PlaneView()));
  EXPECT_FALSE(ViewNeedsTexts(PlaneView::FromEdges(-0.75, 0.1, -0.75 + 1e-15, 0.1 + 1e-15)));
  // A view of a centre and extents that doubles hold exactly needs none either.
  EXPECT_FALSE(ViewNeedsTexts(PlaneView::FromCentre(BigFloat(-0.5, 64), BigFloat(0.25, 64),
                                                    BigFloat(1.0, 64), BigFloat(0.5, 64))));
}

// ---- fractal files ------------------------------------------------------------------------------

TEST_F(DeepFiles, SaveAndLoadKeepAViewAt1e200) {
  f.iterations = 5000;
  ASSERT_TRUE(Save("Deep.ini"));
  const IniDocument ini = IniDocument::Open(dir.file("Deep.ini"));
  const ViewTexts t = TextsOfView(f.view);
  EXPECT_EQ(ini.ReadString("FRACTAL", "CENTRE_X", ""), t.centreX);
  EXPECT_EQ(ini.ReadString("FRACTAL", "CENTRE_Y", ""), t.centreY);
  EXPECT_EQ(ini.ReadString("FRACTAL", "WIDTH", ""), t.width);
  EXPECT_EQ(ini.ReadString("FRACTAL", "HEIGHT", ""), t.height);
  // X1 ... Y2 are still the nearest doubles.
  EXPECT_EQ(ini.ReadString("FRACTAL", "X1", ""), Real(f.x1));
  EXPECT_EQ(ini.ReadString("FRACTAL", "Y2", ""), Real(f.y2));
  // The text a rendered picture carries holds the deep view too.
  EXPECT_NE(FractalFileText(f, 1).find("\nCENTRE_X=" + t.centreX + "\n"), std::string::npos);

  Fractal g;
  ASSERT_TRUE(Load(g, "Deep.ini"));
  EXPECT_TRUE(SameView(g.view, f.view));
  EXPECT_TRUE(g.record.hasDeepView);
  EXPECT_TRUE(g.ViewInSync());
  EXPECT_EQ(g.iterations, 5000);
  EXPECT_NEAR(g.view.Log2Height(), std::log2(1e-200), 1e-9);
}

TEST_F(DeepFiles, AFileOfFreeAspectIsFittedToThePictureAboutTheSameCentre) {
  f.renderWidth = 1000;  // saved from a 1000 x 300 picture
  f.renderHeight = 300;
  f.CorrectAspectRatio(1000, 300);
  ASSERT_TRUE(Save("Wide.ini", 0));
  Fractal g;
  ASSERT_TRUE(Load(g, "Wide.ini"));  // an 800 x 600 picture
  EXPECT_TRUE(Same(g.view.CentreX(), f.view.CentreX()));
  EXPECT_TRUE(Same(g.view.CentreY(), f.view.CentreY()));
  EXPECT_NEAR(g.view.Log2Width() - g.view.Log2Height(), std::log2(800.0 / 600.0), 1e-12);
  EXPECT_NEAR(g.view.Log2Height(), f.view.Log2Height(), 1e-12);  // the smaller extent stays
}

TEST_F(DeepFiles, TheSnapshotKeepsTheDeepViewAndItsWaypoints) {
  dir.write("Data/keep", "");
  f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  const PlaneView view = f.view;
  const auto table = f.waypointTable;
  ASSERT_TRUE(StashFractal(f));
  f.SetView(-2, -1, 1, 1);
  f.waypointTable.clear();
  RestoreFractal(f);
  EXPECT_TRUE(SameView(f.view, view));
  EXPECT_EQ(f.waypointTable, table);
}

TEST_F(DeepFiles, EdgesEditedByHandWinOverTheTexts) {
  ASSERT_TRUE(Save("Deep.ini"));
  const std::string text = dir.read("Deep.ini");
  // X1 moved by hand: the file means its edges.
  dir.write("Edited.ini", WithKey(text, "X1", "-0.3000000000000000"));
  Fractal g;
  ASSERT_TRUE(Load(g, "Edited.ini"));
  EXPECT_FALSE(g.record.hasDeepView);
  EXPECT_TRUE(g.view.ExactDoubles());
  EXPECT_EQ(g.x1, -0.3);
  EXPECT_EQ(g.x2, std::atof(Real(f.x2).c_str()));
}

TEST_F(DeepFiles, DamagedTextsFallBackToTheEdges) {
  ASSERT_TRUE(Save("Deep.ini"));
  const std::string text = dir.read("Deep.ini");
  const std::string hundredThousandDigits = "-0.2281554936" + std::string(100000, '7');
  const std::string longZeros = "-0." + std::string(100000, '0') + "1";
  // Each case sets `key` to `value`, or removes `key` and `alsoRemoved` when remove is set.
  const struct {
    const char* what;
    const char* key;
    std::string value;
    bool remove;
    const char* alsoRemoved;
  } cases[] = {
      {"junk centre", "CENTRE_X", "abc", false, ""},
      {"junk after the number", "CENTRE_X", "-0.228x", false, ""},
      {"hexadecimal", "CENTRE_Y", "0x1.1p0", false, ""},
      {"100,000 digits", "CENTRE_X", hundredThousandDigits, false, ""},
      {"100,000 zeros", "CENTRE_Y", longZeros, false, ""},
      {"inf", "CENTRE_X", "inf", false, ""},
      {"nan", "CENTRE_Y", "nan", false, ""},
      {"centre beyond any exponent", "CENTRE_X", "1e99999999999999999999", false, ""},
      {"height 0", "HEIGHT", "0", false, ""},
      {"negative height", "HEIGHT", "-1e-200", false, ""},
      {"height 1e-100000", "HEIGHT", "1e-100000", false, ""},
      {"height below any exponent", "HEIGHT", "1e-99999999999999999999", false, ""},
      {"empty width", "WIDTH", "", false, ""},
      {"keys of the x axis only", "CENTRE_Y", "", true, "HEIGHT"},
      {"no HEIGHT", "HEIGHT", "", true, ""},
  };
  for (const auto& c : cases) {
    std::string damaged = text;
    if (c.remove) {
      damaged = WithoutKey(WithoutKey(damaged, c.key), c.alsoRemoved);
    } else {
      damaged = WithKey(damaged, c.key, c.value);
    }
    dir.write("Damaged.ini", damaged);
    Fractal g;
    ASSERT_TRUE(Load(g, "Damaged.ini")) << c.what;
    EXPECT_FALSE(g.record.hasDeepView) << c.what;
    EXPECT_TRUE(g.view.ExactDoubles()) << c.what;
    EXPECT_EQ(Real(g.x1), Real(f.x1)) << c.what;
    EXPECT_EQ(Real(g.y2), Real(f.y2)) << c.what;
  }
}

TEST_F(DeepFiles, ViewsOfDoublesWriteNoTexts) {
  // The shipped fractals, loaded and saved again, gain no key.
  const std::string shipped = std::string(MIRABO_SOURCE_DIR) + "/data/Fractal_Types/Classic_Set.ini";
  const IniDocument original = IniDocument::Open(shipped);
  ASSERT_TRUE(original.Exists());
  dir.write("Classic.ini", original.Text());
  Fractal g;
  ASSERT_TRUE(Load(g, "Classic.ini"));
  g.waypointTable.push_back(MakeWaypointRow(g, "5"));
  ASSERT_TRUE(SaveFractalFile(g, dir.file("Classic.ini"), "Classic", "", "", "", 1, 1, 1));
  const std::string saved = dir.read("Classic.ini");
  for (const char* key : {"CENTRE_X", "CENTRE_Y", "WIDTH", "HEIGHT"})
    EXPECT_EQ(saved.find(std::string("\n") + key + "="), std::string::npos) << key;
  for (int c = kWpCentreX; c <= kWpHeight; ++c) EXPECT_EQ(g.waypointTable[0][c], "");

  // A deep file saved again with a view of doubles: its old texts no longer match the edges,
  // which are the view again.
  ASSERT_TRUE(Save("Deep.ini"));
  f.SetView(-2, -1.5, 1, 1.5);
  ASSERT_TRUE(Save("Deep.ini"));
  Fractal h;
  ASSERT_TRUE(Load(h, "Deep.ini"));
  EXPECT_FALSE(h.record.hasDeepView);
  EXPECT_TRUE(h.view.ExactDoubles());
  EXPECT_EQ(h.x1, -2);
  EXPECT_EQ(h.y2, 1.5);
}

TEST_F(DeepFiles, WithDeepZoomOffAFileMeansItsEdgesAndKeepsItsTexts) {
  f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  ASSERT_TRUE(Save("Deep.ini"));
  Fractal g;
  g.deepZoom = 0;
  ASSERT_TRUE(Load(g, "Deep.ini"));
  EXPECT_FALSE(g.record.hasDeepView);
  EXPECT_TRUE(g.view.ExactDoubles());
  EXPECT_EQ(Real(g.x1), Real(f.x1));
  BeamToWaypoint(g, 0);
  EXPECT_TRUE(g.view.ExactDoubles());
  // Saved unmoved, the file still holds the deep view for a program that shows it.
  ASSERT_TRUE(SaveFractalFile(g, dir.file("Deep.ini"), "Deep", "", "", "", 1, 1, 1));
  Fractal h;
  ASSERT_TRUE(Load(h, "Deep.ini"));
  EXPECT_TRUE(h.record.hasDeepView);
  EXPECT_TRUE(SameView(h.view, f.view));
  ASSERT_EQ(h.waypointTable.size(), 1u);
  PlaneView row;
  EXPECT_TRUE(WaypointDeepView(h.waypointTable[0], row));
}

// ---- waypoints ---------------------------------------------------------------------------------

TEST_F(DeepFiles, WaypointRowsKeepTheirDeepViewThroughAFile) {
  f.waypointTable.push_back(MakeWaypointRow(f, "5"));
  const WaypointRow deepRow = f.waypointTable[0];
  EXPECT_NE(deepRow[kWpCentreX], "");
  EXPECT_NE(deepRow[kWpHeight].find("e-200"), std::string::npos);
  ASSERT_TRUE(Save("Path.ini"));
  const IniDocument ini = IniDocument::Open(dir.file("Path.ini"));
  EXPECT_EQ(ini.ReadString("WAYPOINT_001", "CENTRE_X", ""), deepRow[kWpCentreX]);

  Fractal g;
  ASSERT_TRUE(Load(g, "Path.ini"));
  ASSERT_EQ(g.waypointTable.size(), 1u);
  EXPECT_EQ(g.waypointTable[0], deepRow);
  g.SetView(-2, -1.5, 1, 1.5);
  BeamToWaypoint(g, 0);
  EXPECT_TRUE(SameView(g.view, f.view));

  // An edge cell edited by hand: the row means its edges.
  WaypointRow edited = deepRow;
  edited[kWpX1] = "-0.2000000000000000";
  PlaneView unused;
  EXPECT_FALSE(WaypointDeepView(edited, unused));
  EXPECT_FALSE(ReadWaypointRow(edited).deep);
}

TEST(DeepFlight, FromTheDefaultViewTo1e100AtAConstantZoomRate) {
  Fractal f;
  f.renderWidth = 640;
  f.renderHeight = 480;
  WaypointRow from = MakeWaypointRow(f, "1");  // -2.2 .. 0.8 by -1.5 .. 1.5
  f.SetPlaneView(DeepView(kMiniRe, kMiniIm, "1e-100"));
  WaypointRow to = MakeWaypointRow(f, "12.5");
  const PlaneView target = f.view;
  const double rate = 24;
  WaypointSegment s(from, to, rate);
  ASSERT_TRUE(s.deepFlight());
  ASSERT_EQ(s.frames(), 300);

  // Each frame shrinks each extent by the same factor: (1e-100 / 3)^(1 / 300) in height.
  const double log2FactorY = (std::log2(1e-100) - std::log2(3.0)) / 300;
  const double log2FactorX = (std::log2(4e-100 / 3) - std::log2(3.0)) / 300;
  // The point both ends show at the same place (the zoom's fixed point) stays there.
  auto fraction = [](const PlaneView& v, const BigFloat& p, bool xAxis) {
    BigFloat d(4096);
    mpfr_sub(d.get(), p.get(), (xAxis ? v.CentreX() : v.CentreY()).get(), MPFR_RNDN);
    mpfr_div(d.get(), d.get(), (xAxis ? v.Width() : v.Height()).get(), MPFR_RNDN);
    return d.ToDouble();
  };
  double previousW = std::log2(3.0), previousH = std::log2(3.0);
  int done = 0;
  std::vector<double> fx, fy;
  // The fixed point p = (ce - k cd) / (1 - k), k the ratio of the sizes, per axis.
  auto fixedPoint = [](const BigFloat& cd, const BigFloat& ce, double log2Ratio) {
    BigFloat k(4096), p(4096), one(4096);
    mpfr_set_d(k.get(), log2Ratio, MPFR_RNDN);
    mpfr_exp2(k.get(), k.get(), MPFR_RNDN);
    mpfr_mul(p.get(), k.get(), cd.get(), MPFR_RNDN);
    mpfr_sub(p.get(), ce.get(), p.get(), MPFR_RNDN);
    mpfr_ui_sub(one.get(), 1, k.get(), MPFR_RNDN);
    mpfr_div(p.get(), p.get(), one.get(), MPFR_RNDN);
    return p;
  };
  const PlaneView d = PlaneView::FromEdges(-2.2, -1.5, 0.8, 1.5);
  const BigFloat px = fixedPoint(d.CentreX(), target.CentreX(), target.Log2Width() - d.Log2Width());
  const BigFloat py = fixedPoint(d.CentreY(), target.CentreY(), target.Log2Height() - d.Log2Height());
  const double startX = fraction(d, px, true), startY = fraction(d, py, false);
  while (!s.finished()) {
    s.Step();
    ++done;
    const WaypointValues& v = s.current();
    ASSERT_TRUE(v.deep);
    const double w = v.view.Log2Width(), h = v.view.Log2Height();
    EXPECT_NEAR(h - previousH, log2FactorY, 1e-9) << "frame " << done;
    EXPECT_NEAR(w - previousW, log2FactorX, 1e-9) << "frame " << done;
    previousW = w;
    previousH = h;
    EXPECT_NEAR(fraction(v.view, px, true), startX, 1e-9) << "frame " << done;
    EXPECT_NEAR(fraction(v.view, py, false), startY, 1e-9) << "frame " << done;
  }
  EXPECT_EQ(done, 300);
  EXPECT_TRUE(SameView(s.current().view, target));  // the last frame is the last waypoint

  // Applied to the fractal, a frame is its view, below double's precision.
  Fractal g;
  ApplyWaypointValues(g, s.current());
  EXPECT_TRUE(SameView(g.view, target));
  EXPECT_TRUE(g.ViewInSync());
}

TEST(DeepFlight, SegmentsOfDoublesFlyAsTheyAlwaysDid) {
  Fractal f;
  f.SetView(-1.5, -1, 1.5, 1);
  WaypointRow from = MakeWaypointRow(f, "1");
  f.SetView(-0.0015, -0.001, 0.0015, 0.001);
  WaypointRow to = MakeWaypointRow(f, "10");
  WaypointSegment s(from, to, 10);
  EXPECT_FALSE(s.deepFlight());
  EXPECT_TRUE(s.pureZoom());
  while (!s.finished()) {
    s.Step();
    EXPECT_FALSE(s.current().deep);
  }
}

TEST(DeepFlight, VideoAspectCorrectionKeepsTheDeepCentre) {
  Fractal f;
  f.SetPlaneView(DeepView(kMiniRe, kMiniIm, "1e-150"));
  std::vector<WaypointRow> rows = {MakeWaypointRow(f, "1"), MakeWaypointRow(f, "1")};
  CorrectWaypointAspect(rows, 1920, 1080);
  for (const WaypointRow& row : rows) {
    PlaneView v;
    ASSERT_TRUE(WaypointDeepView(row, v));
    EXPECT_TRUE(Same(v.CentreX(), f.view.CentreX()));
    EXPECT_TRUE(Same(v.CentreY(), f.view.CentreY()));
    EXPECT_NEAR(v.Log2Width() - v.Log2Height(), std::log2(1920.0 / 1080.0), 1e-12);
  }
}

TEST_F(DeepFiles, TheShippedDeepFractalsLoadAtTheirDepths) {
  // The spiral at the edge of double's precision holds its centre to far below the deep
  // limit, so that a zoom on it stays on the spiral all the way down.
  const struct {
    const char* file;
    double heightPower;  // the height is about 10^heightPower
    long centreBits;     // at least
    int formula;
  } cases[] = {{"Deep_Spiral.ini", -100, 400, 1},
               {"Deep_Minibrot.ini", -200, 700, 1},
               {"Classic_Deep_Spiral.ini", std::log10(1.8e-12), 1100, 1},
               {"Far_Minibrot.ini", -997, 3300, 1},
               {"Far_Folds.ini", -997, 3300, 115}};
  for (const auto& c : cases) {
    const std::string path = std::string(MIRABO_SOURCE_DIR) + "/data/Fractal_Types/" + c.file;
    Fractal g;
    g.renderWidth = 1920;
    g.renderHeight = 1080;
    ASSERT_TRUE(LoadFractalFile(g, path, true, false, true)) << c.file;
    EXPECT_TRUE(g.record.hasDeepView) << c.file;
    EXPECT_EQ(g.record.functionNo, c.formula) << c.file;
    EXPECT_NEAR(g.view.Log2Height(), c.heightPower * std::log2(10.0), 1e-9) << c.file;
    // Fitted to a wide picture about the same centre.
    EXPECT_NEAR(g.view.Log2Width() - g.view.Log2Height(), std::log2(1920.0 / 1080), 1e-12);
    EXPECT_TRUE(Same(g.view.CentreX(), g.record.deepView.CentreX())) << c.file;
    EXPECT_GE(g.view.CentreX().Precision(), c.centreBits) << c.file;
    EXPECT_GE(g.view.CentreY().Precision(), c.centreBits) << c.file;
    // Saved again, the view texts are the shipped ones.
    const IniDocument shipped = IniDocument::Open(path);
    g.SetPlaneView(g.record.deepView);
    const ViewTexts t = TextsOfView(g.view);
    EXPECT_EQ(t.centreX, shipped.ReadString("FRACTAL", "CENTRE_X", "")) << c.file;
    EXPECT_EQ(t.centreY, shipped.ReadString("FRACTAL", "CENTRE_Y", "")) << c.file;
    EXPECT_EQ(t.height, shipped.ReadString("FRACTAL", "HEIGHT", "")) << c.file;
  }
}

TEST(DeepFlight, TheVideoFramesAreTheDeepPathThereAndBack) {
  Fractal f;
  f.renderWidth = 320;
  f.renderHeight = 240;
  const WaypointRow top = MakeWaypointRow(f, "3");
  f.SetPlaneView(DeepView(kMiniRe, kMiniIm, "1e-100"));
  const PlaneView deep = f.view;
  const WaypointRow bottom = MakeWaypointRow(f, "2");
  f.SetView(-2.2, -1.5, 0.8, 1.5);
  VideoFrameSequencer video(f, {top, bottom, top}, 10, 0);
  ASSERT_EQ(video.total(), 50);
  double deepest = 0;
  long long framesAtTheBottom = 0;
  while (video.Next()) {
    ASSERT_TRUE(f.ViewInSync());
    deepest = std::min(deepest, f.view.Log2Height());
    if (SameView(f.view, deep)) framesAtTheBottom = video.frame();
  }
  EXPECT_EQ(video.frame(), 50);
  EXPECT_EQ(framesAtTheBottom, 20);  // the down flight ends on the deep waypoint
  EXPECT_NEAR(deepest, std::log2(1e-100), 1e-9);
  // And back up: the last frame is the first waypoint's view of doubles, exactly.
  EXPECT_TRUE(f.view.ExactDoubles());
  EXPECT_EQ(f.x1, -2.2);
  EXPECT_EQ(f.y2, 1.5);
}

// A deep view's reference orbit is kept in memory: a file asking for more iterations than a
// deep view may have is drawn in the program with the most it may have (and says so), while
// the renderer's load keeps what was asked so that the renderer can refuse it. A view of
// doubles keeps any count.
TEST_F(DeepFiles, IterationsBeyondTheDeepBoundAreLoweredInTheProgram) {
  f.SetIterations(5000);
  ASSERT_TRUE(Save("deep.ini"));
  const std::string text = dir.read("deep.ini");
  dir.write("many.ini", WithKey(text, "ITERATIONS", "50000000"));
  dir.write("edges.ini", "[FRACTAL]\nFUNCTION_NO=1\nITERATIONS=50000000\n");
  const struct {
    const char* file;
    bool program;
    int iterations;
  } cases[] = {
      {"deep.ini", true, 5000},
      {"many.ini", true, kMaxDeepIterations},
      {"many.ini", false, 50000000},
      {"edges.ini", true, 50000000},
  };
  for (const auto& c : cases) {
    Fractal g;
    g.renderWidth = 800;
    g.renderHeight = 600;
    ASSERT_TRUE(c.program ? LoadFractalFile(g, dir.file(c.file), false, false, true)
                          : LoadFractalFileHeadless(g, dir.file(c.file)) == 1)
        << c.file;
    EXPECT_EQ(g.iterations, c.iterations) << c.file << (c.program ? " in the program" : " headless");
    const bool lowered = c.iterations == kMaxDeepIterations;
    EXPECT_EQ(g.statusMessage.find("iterations lowered to 1000000") != std::string::npos, lowered)
        << g.statusMessage;
    EXPECT_EQ(DeepIterationsRefusal(g).empty(), c.program || c.iterations <= kMaxDeepIterations)
        << c.file;
  }
}

// Edges that are one point cannot be what a file means: a deep view whose edges are such
// (as they round, or as another program wrote them) still counts, and one whose keys cannot
// be read says so on the status line instead of drawing one colour without a word.
TEST_F(DeepFiles, FlatEdgesNeverHideTheDeepView) {
  ASSERT_TRUE(Save("deep.ini"));
  const std::string text = dir.read("deep.ini");
  dir.write("moved.ini",
            WithKey(WithKey(WithKey(WithKey(text, "X1", "0.5000000000000000"), "X2", "0.5000000000000000"),
                            "Y1", "0.2500000000000000"),
                    "Y2", "0.2500000000000000"));
  dir.write("junk.ini", WithKey(text, "CENTRE_X", "junk"));
  Fractal moved, junk;
  ASSERT_TRUE(Load(moved, "moved.ini"));
  EXPECT_TRUE(moved.record.hasDeepView);
  EXPECT_TRUE(SameView(moved.view, f.view));
  ASSERT_TRUE(Load(junk, "junk.ini"));
  EXPECT_FALSE(junk.record.hasDeepView);
  EXPECT_NE(junk.statusMessage.find("its deep view cannot be read"), std::string::npos)
      << junk.statusMessage;
}
