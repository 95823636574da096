// Waypoints: the segment maths, the commands with their dialogs, and the live preview.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "console/console.h"
#include "numbers/big_float.h"
#include "engine/fractal.h"
#include "deep/plane_view.h"
#include "engine/location_history.h"
#include "output/waypoints.h"
#include "tui/waypoint_commands.h"
#include "widget_harness.h"


namespace {

// A row with the given view and iteration count, everything else fixed.
WaypointRow Row(double x1, double x2, double y1, double y2, int iterations = 100,
                const char* seconds = "1", int seed = 0) {
  WaypointRow r;
  auto real = [](double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.16f", v);
    return std::string(buf);
  };
  r[kWpIterations] = std::to_string(iterations);
  r[kWpBailout] = real(4);
  r[kWpX1] = real(x1);
  r[kWpX2] = real(x2);
  r[kWpY1] = real(y1);
  r[kWpY2] = real(y2);
  r[kWpRotation] = real(0);
  for (int i = 0; i < 4; ++i) r[kWpModifier1 + i] = real(i);
  r[kWpRandomSeed] = std::to_string(seed);
  r[kWpTransitionTime] = seconds;
  r[kWpOverlayZoom] = real(0.1);
  r[kWpOverlayStrength] = real(1);
  r[kWpOverlayInjection] = "2";
  return r;
}

}  // namespace

// ---- segment maths ----------------------------------------------------------------------------

TEST(SegmentMaths, FrameCounts) {
  const struct {
    double seconds, rate;
    int frames;
  } cases[] = {
      {5, 60, 300},  {1.5, 10, 15}, {0.01, 60, 1}, {0.25, 10, 3},
      {0, 60, 0},    {-2, 60, 0},   {std::nan(""), 60, 0},
      {1e300, 60, INT_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentFrameCount(c.seconds, c.rate), c.frames) << c.seconds << " s at " << c.rate;
}

TEST(SegmentMaths, ZoomExponentFindsTheLargestStepThatDoesNotOvershoot) {
  const struct {
    double a, b;
    int n;
  } cases[] = {{3, 0.003, 100}, {0.003, 3, 100}, {1, 0.5, 2}, {2, 1e-12, 600}, {1, 1.0001, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " in " << c.n);
    const double k = ZoomExponent(c.a, c.b, c.n);
    const double exact = std::log10(c.b / c.a) / (c.n - 1);
    EXPECT_NEAR(k, exact, std::fabs(exact) * 1e-3);
    const double reached = c.a * std::pow(10.0, k * (c.n - 1));
    if (c.a > c.b)
      EXPECT_GE(reached, c.b);
    else
      EXPECT_LE(reached, c.b);
  }
  // Nothing to zoom, nothing to spread it over, or sizes that cannot scale: no zoom at all.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double a, b;
    int n;
  } none[] = {{2, 2, 100}, {3, 1, 1}, {3, 1, 0}, {3, 1, -5}, {0, 1, 100},
              {1, 0, 100}, {nan, 1, 10}, {1, inf, 10}, {-1, -2, 10}};
  for (const auto& c : none) EXPECT_EQ(ZoomExponent(c.a, c.b, c.n), 0.0) << c.a << " " << c.b;
}

TEST(SegmentMaths, APureZoomShrinksByAConstantFactorPerFrame) {
  // Same centre (0, 0), widths 3 -> 0.003 and heights 2 -> 0.002, 100 frames at 10 fps.
  WaypointSegment s(Row(-1.5, 1.5, -1, 1), Row(-0.0015, 0.0015, -0.001, 0.001, 100, "10"), 10);
  ASSERT_EQ(s.frames(), 100);
  ASSERT_TRUE(s.pureZoom());
  const double factor = std::pow(10.0, -3.0 / 99);
  double width = 0;
  for (int j = 0; j < 100; ++j) {
    s.Step();
    const WaypointValues& v = s.current();
    const double w = v.x2 - v.x1;
    if (j == 0) {
      EXPECT_DOUBLE_EQ(v.x1, -1.5);  // frame 0 shows the start view
      EXPECT_DOUBLE_EQ(w, 3.0);
    } else {
      EXPECT_NEAR(w / width, factor, 1e-4) << "frame " << j;
    }
    EXPECT_NEAR(v.x1 + w / 2, 0.0, 1e-15);
    EXPECT_NEAR((v.y1 + v.y2) / 2, 0.0, 1e-15);
    width = w;
  }
  EXPECT_TRUE(s.finished());
  EXPECT_NEAR(width, 0.003, 0.003 * 1e-3);
  EXPECT_GE(width, 0.003 * (1 - 1e-12));
}

TEST(SegmentMaths, OtherSegmentsMoveLinearlyAndLandOnTheDestination) {
  WaypointRow from = Row(-2, 1, -1.5, 1.5, 10, "1", 77);
  WaypointRow to = Row(-1, 0.5, -0.5, 0.25, 110, "0.5", 99);
  to[kWpBailout] = "8";
  to[kWpModifier1 + 3] = "-3";
  to[kWpOverlayInjection] = "12";
  WaypointSegment s(from, to, 10);
  ASSERT_EQ(s.frames(), 5);
  EXPECT_FALSE(s.pureZoom());
  EXPECT_EQ(s.randomSeed(), 77);
  const struct {
    double x1, y2, iterations, bailout, m4, injection;
  } after[] = {{-1.8, 1.25, 30, 4.8, 1.4, 4},    {-1.6, 1.0, 50, 5.6, 0.8, 6},
               {-1.4, 0.75, 70, 6.4, 0.2, 8},    {-1.2, 0.5, 90, 7.2, -0.4, 10},
               {-1.0, 0.25, 110, 8.0, -3.0, 12}};
  for (const auto& e : after) {
    s.Step();
    const WaypointValues& v = s.current();
    SCOPED_TRACE(testing::Message() << "step " << s.stepsDone());
    EXPECT_NEAR(v.x1, e.x1, 1e-12);
    EXPECT_NEAR(v.y2, e.y2, 1e-12);
    EXPECT_NEAR(v.iterations, e.iterations, 1e-12);
    EXPECT_NEAR(v.bailout, e.bailout, 1e-12);
    EXPECT_NEAR(v.overlayInjection, e.injection, 1e-12);
    EXPECT_EQ(v.randomSeed, 77);
    if (s.finished()) {
      // Exactly the destination, not a sum of rounded steps.
      EXPECT_EQ(v.x1, -1.0);
      EXPECT_EQ(v.x2, 0.5);
      EXPECT_EQ(v.y1, -0.5);
      EXPECT_EQ(v.y2, 0.25);
      EXPECT_EQ(v.modifier[3], -3.0);
    }
  }
  s.Step();  // past the end: nothing moves
  EXPECT_EQ(s.stepsDone(), 5);

  // Applied to the engine: integer parts, and a colour scale that never divides by zero.
  Fractal f;
  WaypointValues v = s.current();
  v.iterations = 41.9;
  v.overlayInjection = 3.7;
  f.exploreDirty = 0;
  ApplyWaypointValues(f, v);
  EXPECT_EQ(f.iterations, 41);
  EXPECT_EQ(f.overlayInjection, 3);
  EXPECT_DOUBLE_EQ(f.colourScale, f.colourCountReal / 41);
  EXPECT_EQ(f.exploreDirty, 1);
  v.iterations = 0.5;
  ApplyWaypointValues(f, v);
  EXPECT_EQ(f.iterations, 1);
}

TEST(SegmentMaths, DegenerateSegmentsEndAtOnce) {
  // A same-centre segment of one frame, and times a file may hold that give no frame at all.
  WaypointSegment one(Row(-1, 1, -1, 1), Row(-0.5, 0.5, -0.5, 0.5, 100, "0.05"), 10);
  ASSERT_EQ(one.frames(), 1);
  one.Step();
  EXPECT_TRUE(one.finished());
  EXPECT_EQ(one.current().x1, -0.5);
  for (const char* t : {"0", "-4", "nan", "", "garbage"}) {
    WaypointSegment s(Row(-1, 1, -1, 1), Row(-0.5, 0.5, -0.5, 0.5, 100, t), 60);
    EXPECT_EQ(s.frames(), 0) << t;
    EXPECT_TRUE(s.finished());
  }
}

// ---- commands ----------------------------------------------------------------------------------

namespace {

struct Commands : ::testing::Test {
  WidgetHarness h;
  Fractal f;
  void SetUp() override {
    LocationHistory().clear();
    LastTransitionTime() = "5";
    f.renderThreads = 1;
    f.SetView(-2, -1.5, 1, 1.5);
  }
  void TearDown() override { LocationHistory().clear(); }

  // n rows at views 0, 1, 2 ... to the right, each 1 wide, current = the last.
  void MakeRows(int n) {
    for (int i = 0; i < n; ++i) {
      f.SetView(i, 0, i + 1, 1);
      f.iterations = 10 + i;
      f.waypointTable.push_back(MakeWaypointRow(f, "2"));
    }
    f.currentWaypoint = n - 1;
  }
};

}  // namespace

TEST_F(Commands, TheFirstWaypointIsAddedWithoutAQuestion) {
  AddWaypoint(f);
  ASSERT_EQ(f.waypointTable.size(), 1u);
  EXPECT_EQ(f.waypointTable[0][kWpTransitionTime], "5.000000");
  EXPECT_EQ(f.waypointTable[0][kWpX1], "-2.0000000000000000");
  EXPECT_EQ(f.waypointTable[0][kWpIterations], "64");
  EXPECT_EQ(f.currentWaypoint, 0);
  EXPECT_EQ(f.statusMessage, "Waypoint added");
  EXPECT_EQ(h.frames(), 0);
}

TEST_F(Commands, LaterWaypointsAskForTheirTransitionTime) {
  AddWaypoint(f);
  // Clear the offered "5", refuse 0 (asked again), then give 2.5.
  h.PushKey(SDLK_BACKSPACE);
  h.PushText("0");
  h.PushKey(SDLK_RETURN);
  h.PushKey(SDLK_BACKSPACE);
  h.PushText("2.5");
  h.PushKey(SDLK_RETURN);
  f.SetView(0, 0, 1, 1);
  AddWaypoint(f);
  ASSERT_EQ(f.waypointTable.size(), 2u);
  EXPECT_EQ(f.waypointTable[1][kWpTransitionTime], "2.500000");
  EXPECT_EQ(f.waypointTable[1][kWpX2], "1.0000000000000000");
  EXPECT_EQ(f.currentWaypoint, 1);
  EXPECT_EQ(LastTransitionTime(), "2.5");

  // Cancelled: nothing appended, and the accepted time stays on offer.
  h.PushKey(SDLK_ESCAPE);
  AddWaypoint(f);
  EXPECT_EQ(f.waypointTable.size(), 2u);
  EXPECT_EQ(f.statusMessage, "Add Waypoint canceled");
  EXPECT_EQ(LastTransitionTime(), "2.5");
}

TEST_F(Commands, ARefusedTimeIsOfferedAgainEvenAfterACancel) {
  AddWaypoint(f);
  // Enter 0.75, then refuse with 0, then cancel: the last text entered stays on offer.
  h.PushKey(SDLK_BACKSPACE);
  h.PushText("0");
  h.PushKey(SDLK_RETURN);
  h.PushKey(SDLK_ESCAPE);
  AddWaypoint(f);
  EXPECT_EQ(f.waypointTable.size(), 1u);
  EXPECT_EQ(f.statusMessage, "Add Waypoint canceled");
  EXPECT_EQ(LastTransitionTime(), "0");

  // The next question offers it: Return on the offered 0 is refused, then 3 is typed (had
  // 5 been offered, the first Return would have taken it).
  h.PushKey(SDLK_RETURN);
  h.PushText("3");
  h.PushKey(SDLK_RETURN);
  AddWaypoint(f);
  ASSERT_EQ(f.waypointTable.size(), 2u);
  EXPECT_EQ(f.waypointTable[1][kWpTransitionTime], "3.000000");
  EXPECT_EQ(LastTransitionTime(), "3");
}

TEST_F(Commands, AddingWhileAnEarlierWaypointIsCurrentBeamsToTheLast) {
  MakeRows(3);
  f.currentWaypoint = 1;
  AddWaypoint(f);
  EXPECT_EQ(f.waypointTable.size(), 3u);
  EXPECT_EQ(f.currentWaypoint, 2);
  EXPECT_EQ(f.x1, 2.0);
  EXPECT_EQ(f.iterations, 12);
  EXPECT_EQ(f.statusMessage, "Beamed to last Waypoint, go on with making Waypoints");
  EXPECT_EQ(LocationHistory().size(), 1u);
}

TEST_F(Commands, DeletingTheLastAndTheOnlyWaypoint) {
  MakeRows(2);
  DeleteWaypoint(f);
  EXPECT_EQ(f.waypointTable.size(), 1u);
  EXPECT_EQ(f.currentWaypoint, 0);
  EXPECT_EQ(f.x1, 0.0);
  EXPECT_EQ(f.statusMessage, "Last Waypoint deleted, beamed to previous Waypoint");
  DeleteWaypoint(f);
  EXPECT_TRUE(f.waypointTable.empty());
  EXPECT_EQ(f.currentWaypoint, -1);
  EXPECT_EQ(f.statusMessage, "All Waypoints deleted");
  f.SetStatusMessage("");
  DeleteWaypoint(f);  // nothing left: nothing happens
  EXPECT_EQ(f.statusMessage, "");
}

TEST_F(Commands, DeletingAMiddleWaypointOffersChoices) {
  const struct {
    int downs;  // how far down the list
    SDL_Keycode key;
    std::size_t rows;
    int current;
    double x1;
    const char* message;
  } cases[] = {
      {0, SDLK_RETURN, 3, 1, 2.0, "Waypoint deleted, beamed to next Waypoint"},
      {1, SDLK_RETURN, 4, 3, 3.0, "Beamed to last Waypoint, press d again to delete this Waypoint"},
      {2, SDLK_RETURN, 3, 2, 2.0, "Deleted last Waypoint, beamed to new last Waypoint"},
      {3, SDLK_RETURN, 4, 1, 1.0, "Operation canceled"},
      {0, SDLK_ESCAPE, 4, 1, 1.0, "Operation canceled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    f.waypointTable.clear();
    MakeRows(4);
    BeamToWaypoint(f, 1);
    for (int i = 0; i < c.downs; ++i) h.PushKey(SDLK_DOWN);
    h.PushKey(c.key);
    DeleteWaypoint(f);
    EXPECT_EQ(f.waypointTable.size(), c.rows);
    EXPECT_EQ(f.currentWaypoint, c.current);
    EXPECT_EQ(f.x1, c.x1);
    EXPECT_EQ(f.statusMessage, c.message);
  }
}

TEST_F(Commands, JumpsMoveOnlyWithinTheTable) {
  const struct {
    void (*jump)(Fractal&);
    int from, to;
    const char* message;  // "" for a jump that does nothing
  } cases[] = {
      {JumpToFirstWaypoint, 2, 0, "Beamed to first Waypoint"},
      {JumpToPreviousWaypoint, 2, 1, "Beamed to previous Waypoint"},
      {JumpToPreviousWaypoint, 0, 0, ""},
      {JumpToNextWaypoint, 0, 1, "Beamed to next Waypoint"},
      {JumpToNextWaypoint, 2, 2, ""},
      {JumpToLastWaypoint, 0, 2, "Beamed to last Waypoint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    f.waypointTable.clear();
    MakeRows(3);
    BeamToWaypoint(f, c.from);
    f.SetStatusMessage("");
    LocationHistory().clear();
    c.jump(f);
    EXPECT_EQ(f.currentWaypoint, c.to);
    EXPECT_EQ(f.x1, c.to);
    EXPECT_EQ(f.iterations, 10 + c.to);
    EXPECT_EQ(f.statusMessage, c.message);
    EXPECT_EQ(LocationHistory().size(), c.message[0] ? 1u : 0u);
  }
  // On an empty table every jump does nothing.
  f.waypointTable.clear();
  f.currentWaypoint = -1;
  for (const auto& c : cases) c.jump(f);
  EXPECT_EQ(f.currentWaypoint, -1);
}

TEST_F(Commands, ChangingTheTransitionTimeOfTheCurrentWaypoint) {
  MakeRows(3);
  BeamToWaypoint(f, 0);
  ChangeTransitionTime(f);  // row 0 has no transition into it: no question
  EXPECT_EQ(h.frames(), 0);

  BeamToWaypoint(f, 1);
  bool offered = false;
  h.OnFrame([&](int) { offered = offered || h.Screen().find("2.00") != std::string::npos; });
  h.PushText("-1");  // replaces the offered text
  h.PushKey(SDLK_RETURN);  // refused, asked again with "-1"
  h.PushKey(SDLK_BACKSPACE);
  h.PushKey(SDLK_BACKSPACE);
  h.PushText("7.25");
  h.PushKey(SDLK_RETURN);
  ChangeTransitionTime(f);
  EXPECT_TRUE(offered);
  EXPECT_EQ(f.waypointTable[1][kWpTransitionTime], "7.250000");
  EXPECT_EQ(f.statusMessage, "Transition Time changed");
  EXPECT_EQ(LastTransitionTime(), "5");

  h.PushKey(SDLK_ESCAPE);
  ChangeTransitionTime(f);
  EXPECT_EQ(f.waypointTable[1][kWpTransitionTime], "7.250000");
  EXPECT_EQ(f.statusMessage, "Operation canceled");
}

TEST_F(Commands, ThePreviewNeedsTwoWaypoints) {
  const struct {
    int rows;
    const char* text;
  } cases[] = {{0, "No Waypoints defined."}, {1, "Define a minimum amount of 2 Waypoints"}};
  for (const auto& c : cases) {
    f.waypointTable.clear();
    MakeRows(c.rows);
    bool shown = false;
    h.OnFrame([&](int) { shown = shown || h.Screen().find(c.text) != std::string::npos; });
    h.Script().Key(SDLK_SPACE);
    PreviewMovieCommand(f);
    EXPECT_TRUE(shown) << c.text;
  }
}

// ---- live preview -------------------------------------------------------------------------------

namespace {

struct Preview : Commands {
  void SetUp() override {
    Commands::SetUp();
    f.maxFps = 10;
    f.SetMode(kExploreMode);
    MakeRows(3);  // two segments of 2 s: 20 frames each at 10 fps
    f.currentWaypoint = 0;
  }
};

}  // namespace

TEST_F(Preview, PlaysToTheLastWaypoint) {
  PreviewMovie(f);
  EXPECT_EQ(f.currentWaypoint, 2);
  EXPECT_EQ(f.statusMessage, "End of Video reached. Press F5 to beam to first Waypoint");
  EXPECT_EQ(f.x1, 2.0);
  EXPECT_EQ(f.x2, 3.0);
  EXPECT_EQ(f.iterations, 12);
  EXPECT_EQ(f.waypointStatusText, "@ 2.00 / 2.00");
  EXPECT_EQ(f.renderPass, 0);
  EXPECT_EQ(h.frames(), 40);
  EXPECT_EQ(LocationHistory().size(), 1u);
}

TEST_F(Preview, StartingAtTheLastWaypointPlaysOnlyTheLastSegment) {
  f.currentWaypoint = 2;
  PreviewMovie(f);
  EXPECT_EQ(h.frames(), 20);
  EXPECT_EQ(f.currentWaypoint, 2);
  EXPECT_EQ(f.x1, 2.0);
}

TEST_F(Preview, AKeyStopsItAtTheStartOfTheSegment) {
  // 25 frames: the key arrives in the second segment.
  h.Script().Wait(24).Key(SDLK_a).Key(SDLK_b);
  PreviewMovie(f);
  EXPECT_EQ(f.statusMessage, "Video preview stopped");
  EXPECT_EQ(f.currentWaypoint, 1);
  EXPECT_GT(f.x1, 1.0);
  EXPECT_LT(f.x1, 2.0);
  EXPECT_LE(h.frames(), 27);
  EXPECT_EQ(h.pendingEvents(), 0);  // the stopping keys are not left for the commands
}

TEST_F(Preview, AMouseButtonStopsItToo) {
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  h.OnFrame([&](int frame) {
    if (frame == 5) SDL_PushEvent(&press);
  });
  PreviewMovie(f);
  EXPECT_EQ(f.statusMessage, "Video preview stopped");
  EXPECT_EQ(f.currentWaypoint, 0);
  EXPECT_LE(h.frames(), 7);
}

TEST_F(Preview, TheWheelStopsItAsAnyButton) {
  const struct {
    Sint32 y;
    Uint32 direction;
  } turns[] = {{1, SDL_MOUSEWHEEL_NORMAL}, {-3, SDL_MOUSEWHEEL_NORMAL}, {2, SDL_MOUSEWHEEL_FLIPPED}};
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.y);
    f.currentWaypoint = 0;
    f.statusMessage.clear();
    const int framesBefore = h.frames();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = turn.y;
    wheel.wheel.direction = turn.direction;
    h.OnFrame([&](int frame) {
      if (frame == framesBefore + 5) SDL_PushEvent(&wheel);
    });
    PreviewMovie(f);
    EXPECT_EQ(f.statusMessage, "Video preview stopped");
    EXPECT_EQ(f.currentWaypoint, 0);
    EXPECT_LE(h.frames() - framesBefore, 7);
  }
}

TEST_F(Preview, SlowDrawingTakesSeveralStepsPerFrame) {
  // Each frame takes 250 ms of the harness clock: after the first measured second the rate is
  // 4 frames a second, so each drawn frame performs 10 / 4 = 2 steps.
  h.msPerFrame = 250;
  f.waypointTable.resize(2);
  f.waypointTable[1][kWpTransitionTime] = "10.000000";  // 100 steps
  f.currentWaypoint = 0;
  PreviewMovie(f);
  EXPECT_EQ(f.currentWaypoint, 1);
  EXPECT_EQ(f.x1, 1.0);
  EXPECT_LT(h.frames(), 60);
  EXPECT_GT(h.frames(), 45);
}

// ---- the history across beams and the preview at depth ------------------------------------------

namespace {

// A spiral point of the classic set's rim, far beyond double's digits.
const char kSpiralRe[] =
    "-0.101096363845622161025785445738622565463805442826253483876931177660780840740470584274821";
const char kSpiralIm[] =
    "0.956286510809141500771096057729977435809833336510529170034314321500524659065716732526978";

// A 4 : 3 view 10^heightLog10 high on the spiral point: its edges as doubles are one point.
PlaneView SpiralView(int heightLog10) {
  BigFloat re(400), im(400), h(64), w(64);
  EXPECT_TRUE(BigFloat::Parse(kSpiralRe, 400, re));
  EXPECT_TRUE(BigFloat::Parse(kSpiralIm, 400, im));
  EXPECT_TRUE(BigFloat::Parse("1e" + std::to_string(heightLog10), 64, h));
  mpfr_mul_ui(w.get(), h.get(), 4, MPFR_RNDN);
  mpfr_div_ui(w.get(), w.get(), 3, MPFR_RNDN);
  return PlaneView::FromCentre(re, im, w, h);
}

bool SameView(const PlaneView& a, const PlaneView& b) {
  return mpfr_equal_p(a.CentreX().get(), b.CentreX().get()) &&
         mpfr_equal_p(a.CentreY().get(), b.CentreY().get()) &&
         mpfr_equal_p(a.Width().get(), b.Width().get()) &&
         mpfr_equal_p(a.Height().get(), b.Height().get()) && a.ExactDoubles() == b.ExactDoubles();
}

}  // namespace

// Whatever leaves a deep view for a waypoint (a beam, Y while an earlier waypoint is current,
// the preview) lets Backspace bring back that view to the last bit, whether the waypoint it
// went to is of doubles or deep itself.
TEST_F(Preview, BackspaceAfterABeamOrThePreviewShowsTheDeepViewExactly) {
  f.deepZoom = 1;
  f.renderWidth = 80;
  f.renderHeight = 60;
  const PlaneView here = SpiralView(-60);
  const struct {
    const char* what;
    int current;  // the waypoint current before
    void (*act)(Fractal&);
  } cases[] = {
      {"F5 to a waypoint of doubles", 1, JumpToFirstWaypoint},
      {"F6 to a waypoint of doubles", 1, JumpToPreviousWaypoint},
      {"F7 to the deep waypoint", 0, JumpToNextWaypoint},
      {"F8 to a waypoint of doubles", 1, JumpToLastWaypoint},
      {"Y while an earlier waypoint is current", 1, AddWaypoint},
      {"the preview from the deep waypoint", 1, PreviewMovie},
      {"the preview into the deep waypoint", 0, PreviewMovie},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Waypoints: doubles, a view 1e-80 high on the spiral, doubles.
    f.waypointTable.clear();
    MakeRows(3);
    f.SetPlaneView(SpiralView(-80));
    f.waypointTable[1] = MakeWaypointRow(f, "2");
    f.currentWaypoint = c.current;
    // The gesture that reached the deep view ended here.
    LocationHistory().clear();
    f.SetPlaneView(here);
    PushLocation(f);
    c.act(f);
    ASSERT_FALSE(SameView(f.view, here));
    ASSERT_TRUE(StepBackInHistory(f));
    EXPECT_TRUE(SameView(f.view, here));
  }
}

// The interactive load's questions need the harness, which lives in this file.
#include "output/fractal_file.h"
#include "test_support.h"

namespace {
bool ChooseNoImage(Fractal&, std::string&, int&) { return false; }
}  // namespace

TEST_F(Commands, AnInteractiveLoadAsksForTheCustomTextAndTheImage) {
  TempDir dir;
  dir.write("c.ini", "[FRACTAL]\nCUSTOM_STRING1=abc\nHAS_IMAGE=1\nIMAGE_FILE=Leaf.png\n");
  chooseOverlayImage = &ChooseNoImage;
  h.PushText("de f");  // the offered text is selected: typing replaces it
  h.PushKey(SDLK_RETURN);
  ASSERT_TRUE(LoadFractalFile(f, dir.file("c.ini"), true, true, false));
  EXPECT_EQ(f.record.customString1, "de f");
  EXPECT_EQ(f.record.imageFile, "");  // no image chosen

  // Escape keeps the stored text; a load that is not interactive asks nothing.
  h.PushText("x");
  h.PushKey(SDLK_ESCAPE);
  ASSERT_TRUE(LoadFractalFile(f, dir.file("c.ini"), true, true, false));
  EXPECT_EQ(f.record.customString1, "abc");
  const int frames = h.frames();
  ASSERT_TRUE(LoadFractalFile(f, dir.file("c.ini"), true, false, false));
  EXPECT_EQ(h.frames(), frames);
  EXPECT_EQ(f.record.imageFile, "Leaf.png");
  chooseOverlayImage = nullptr;
}
