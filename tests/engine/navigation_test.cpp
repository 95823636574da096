// Steps through the plane and the parameters, and the location history walked back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/navigation.h"

namespace {
constexpr double kDegree = 0.017453292519943295;

// A 3 x 2 view centred on the origin, a Render Mode size for the precision test, speed 1.
struct Nav : ::testing::Test {
  Fractal f;
  void SetUp() override {
    f.renderWidth = 800;
    f.renderHeight = 600;
    f.SetRotation(0);
    f.SetView(-1.5, -1.0, 1.5, 1.0);
    f.speedFactor = 1.0;
    f.moveStepX = 1.0 / 80;
    f.moveStepY = 1.0 / 50;
    f.zoomStep = 0.0125;
    f.rotateStep = 0.025;
    f.exploreDirty = 0;
    f.SetStatusMessage("");
    LocationHistory().clear();
  }
  void TearDown() override {
    LocationHistory().clear();
    reloadOverlayImage = nullptr;
  }
};
}  // namespace

TEST_F(Nav, ZoomStepsEachAxisByItsShareOfTheView) {
  struct Case {
    double a, b, speed;
    double width, height;
    const char* message;
  };
  const Case cases[] = {
      {1, 1, 1, 2.925, 1.95, "Zooming in"},
      {-1, -1, 1, 3.075, 2.05, "Zooming out"},
      {1, 0, 1, 2.925, 2.0, "Stretching / shrinking fractal"},
      {0, -1, 1, 3.0, 2.05, "Stretching / shrinking fractal"},
      {-1, 1, 1, 3.075, 1.95, "Stretching / shrinking fractal"},
      {1, 1, 2, 2.85, 1.9, "Zooming in"},
  };
  for (const Case& c : cases) {
    SetUp();
    f.speedFactor = c.speed;
    Zoom(f, c.a, c.b);
    SCOPED_TRACE(testing::Message() << "Zoom(" << c.a << ", " << c.b << ") speed " << c.speed);
    EXPECT_NEAR(f.x2 - f.x1, c.width, 1e-12);
    EXPECT_NEAR(f.y2 - f.y1, c.height, 1e-12);
    EXPECT_NEAR(f.extentX, c.width, 1e-12);
    // Both edges move: the centre stays.
    EXPECT_NEAR(f.x1 + f.x2, 0.0, 1e-12);
    EXPECT_NEAR(f.y1 + f.y2, 0.0, 1e-12);
    EXPECT_EQ(f.statusMessage, c.message);
    EXPECT_EQ(f.statusMessageAlert, 0);
    EXPECT_EQ(f.exploreDirty, 1);
  }
}

TEST_F(Nav, ZoomInStopsAtThePrecisionOfAPixel) {
  // The limit of double's precision, as every formula without a deep path (and every one with
  // DEEP_ZOOM=0) has it; formula 1 goes deeper (deep_navigation_test.cpp).
  f.deepZoom = 0;
  // Just wider than 1e-16 per pixel on both axes: a step in is still allowed ...
  f.SetView(0.25, 0.5, 0.25 + 8.3e-14, 0.5 + 6.3e-14);
  Zoom(f, 1, 1);
  EXPECT_EQ(f.statusMessage, "Zooming in");
  // ... and one more step in on any axis would go below it.
  f.SetView(0.25, 0.5, 0.25 + 8.1e-14, 0.5 + 6.1e-14);
  const double x1 = f.x1, x2 = f.x2, y1 = f.y1, y2 = f.y2;
  for (auto [a, b] : {std::pair{1.0, 1.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, -1.0}}) {
    f.exploreDirty = 0;
    Zoom(f, a, b);
    EXPECT_EQ(f.statusMessage, "End of precision");
    EXPECT_EQ(f.statusMessageAlert, 1);
    EXPECT_EQ(f.x1, x1);
    EXPECT_EQ(f.x2, x2);
    EXPECT_EQ(f.y1, y1);
    EXPECT_EQ(f.y2, y2);
    EXPECT_EQ(f.exploreDirty, 0);
  }
  // Out is always allowed, however deep the view.
  Zoom(f, -1, -1);
  EXPECT_EQ(f.statusMessage, "Zooming out");
  EXPECT_GT(f.x2 - f.x1, x2 - x1);
}

TEST_F(Nav, ZoomInNeverFoldsTheViewOverItself) {
  // Without a render size there is no pixel to measure; a step that would take the whole
  // width (Ctrl step at the speed factor's cap) must still be refused.
  f.renderWidth = f.renderHeight = 0;
  f.zoomStep = 0.025;
  f.speedFactor = 20;
  Zoom(f, 1, 1);
  EXPECT_EQ(f.statusMessage, "End of precision");
  EXPECT_DOUBLE_EQ(f.x2 - f.x1, 3.0);
}

TEST_F(Nav, MoveGoesWholeCellsInScreenDirections) {
  struct Case {
    double degrees, a, b, speed;
    double dx, dy;  // in units of the view's extent
  };
  const Case cases[] = {
      {0, 1, 0, 1, 1.0 / 80, 0},
      {0, -1, 0, 1, -1.0 / 80, 0},
      {0, 0, -1, 1, 0, 1.0 / 50},  // up on screen is +y in the plane
      {0, 0, 1, 1, 0, -1.0 / 50},
      {90, 1, 0, 1, 0, 1.0 / 50},  // right on screen, turned a quarter: along +y
      {90, 0, -1, 1, -1.0 / 80, 0},
      {0, 1, 0, 1.4, 1.0 / 80, 0},  // the speed factor rounds to one cell
      {0, 1, 0, 1.6, 2.0 / 80, 0},  // ... and to two
      // Above 120 frames per second each frame is short: a held key still moves a cell.
      {0, 1, 0, 0.4, 1.0 / 80, 0},
      {0, -1, 0, 0.06, -1.0 / 80, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    f.SetRotationDegrees(c.degrees);
    f.speedFactor = c.speed;
    Move(f, c.a, c.b);
    SCOPED_TRACE(testing::Message() << "Move(" << c.a << ", " << c.b << ") at " << c.degrees
                                    << " degrees, speed " << c.speed);
    EXPECT_NEAR(f.x1, -1.5 + c.dx * 3.0, 1e-12);
    EXPECT_NEAR(f.x2, 1.5 + c.dx * 3.0, 1e-12);
    EXPECT_NEAR(f.y1, -1.0 + c.dy * 2.0, 1e-12);
    EXPECT_NEAR(f.y2, 1.0 + c.dy * 2.0, 1e-12);
    EXPECT_EQ(f.statusMessage, "Moving");
    EXPECT_EQ(f.exploreDirty, 1);
  }
}

TEST_F(Nav, PanShiftsByFractionsOfTheViewSilently) {
  f.speedFactor = 2;
  Pan(f, 0.1, -0.05);
  EXPECT_NEAR(f.x1, -1.5 + 0.1 * 3 * 2, 1e-12);
  EXPECT_NEAR(f.y1, -1.0 + 0.05 * 2 * 2, 1e-12);
  EXPECT_NEAR(f.extentX, 3.0, 1e-12);
  EXPECT_EQ(f.statusMessage, "");
  EXPECT_EQ(f.exploreDirty, 1);
}

TEST_F(Nav, RotateTurnsTheSamplingNotTheEdges) {
  struct Case {
    double direction, speed, rotation;
    const char* message;
  };
  const Case cases[] = {
      {1, 1, 0.025, "Rotating Left"},
      {-1, 1, -0.025, "Rotating Right"},
      {1, 3, 0.075, "Rotating Left"},
      {0.5, 1, 0.0125, "Rotating Right"},  // only exactly 1 counts as left
  };
  for (const Case& c : cases) {
    SetUp();
    f.speedFactor = c.speed;
    Rotate(f, c.direction);
    EXPECT_DOUBLE_EQ(f.rotation, c.rotation);
    EXPECT_DOUBLE_EQ(f.rotationSin, std::sin(c.rotation));
    EXPECT_DOUBLE_EQ(f.rotationCos, std::cos(c.rotation));
    EXPECT_EQ(f.statusMessage, c.message);
    EXPECT_DOUBLE_EQ(f.x1, -1.5);
    EXPECT_DOUBLE_EQ(f.y2, 1.0);
    EXPECT_EQ(f.exploreDirty, 1);
  }
}

TEST_F(Nav, SetModifiersStoresOnlyWhatTheFractalUses) {
  // The default fractal uses M1 and M2 only.
  f.modifier3 = 0.5;
  SetModifiers(f, 1.0, 2.0, 3.0, 0.0);
  EXPECT_DOUBLE_EQ(f.modifier3, 0.5);
  EXPECT_EQ(f.statusMessage, "");
  EXPECT_EQ(f.exploreDirty, 1);

  SetModifiers(f, 1.0, 2.5, 0.5, 0.0);
  EXPECT_DOUBLE_EQ(f.modifier2, 2.5);
  EXPECT_EQ(f.statusMessage, "Fractal Modifier 2 set to 2.500");

  // Several changes: every one is stored, the last one is reported.
  f.record.modifierUsed[3] = 1;
  SetModifiers(f, -0.25, 2.5, 0.5, 7.0);
  EXPECT_DOUBLE_EQ(f.modifier1, -0.25);
  EXPECT_DOUBLE_EQ(f.modifier4, 7.0);
  EXPECT_EQ(f.statusMessage, "Fractal Modifier 4 set to 7.000");
}

TEST_F(Nav, OverlayParametersChangeOnlyWithAnImageLoaded) {
  SetOverlayParameters(f, 0.5, 2.0, 7);
  EXPECT_DOUBLE_EQ(f.overlayZoom, 0.14);
  EXPECT_DOUBLE_EQ(f.overlayStrength, 1.0);
  EXPECT_EQ(f.overlayInjection, 2);
  EXPECT_EQ(f.statusMessage, "");
  EXPECT_EQ(f.exploreDirty, 1);

  const uint16_t pixel = 3;
  f.overlayPixels = &pixel;
  SetOverlayParameters(f, 0.15, 1.0, 2);
  EXPECT_DOUBLE_EQ(f.overlayZoom, 0.15);
  EXPECT_EQ(f.statusMessage, "Overlay Image Zoom set to 0.150");
  SetOverlayParameters(f, 0.15, 0.999, 2);
  EXPECT_EQ(f.statusMessage, "Overlay Image Strength set to 0.999");
  SetOverlayParameters(f, 0.15, 0.999, 3);
  EXPECT_EQ(f.overlayInjection, 3);
  EXPECT_EQ(f.statusMessage, "Overlay Image Injection set to 3");
  f.overlayPixels = nullptr;
}

TEST_F(Nav, RandomizeDrawsASeedWithinTheRandomBits) {
  f.randomSeed = 42;
  Randomize(f);
  EXPECT_EQ(f.randomSeed, 42);
  EXPECT_EQ(f.statusMessage, "Current Fractal is not random");
  EXPECT_EQ(f.exploreDirty, 0);

  struct Case {
    const char* file;
    int bitCount;
    int modulus;  // 0: the plain draw
  };
  // A named file whose bits did not load (count 0) must not divide by zero.
  const Case cases[] = {{"", 0, 0}, {"", 10, 0}, {"Bits\\a.dat", 10, 10}, {"a.dat", 0, 0}};
  for (const Case& c : cases) {
    f.record.isRandom = 1;
    f.record.randomFile = c.file;
    f.randomBitCount = c.bitCount;
    std::srand(1234);
    const int draw = std::rand() % 32768;  // fifteen bits, as the bit files assume
    const int expected = c.modulus ? draw % c.modulus : draw;
    std::srand(1234);
    Randomize(f);
    EXPECT_EQ(f.randomSeed, expected) << c.file << " " << c.bitCount;
    EXPECT_EQ(f.statusMessage, "Fractal randomized, new Seed: " + std::to_string(expected));
    EXPECT_EQ(f.exploreDirty, 1);
  }
}

TEST(Bailout, StepsShrinkWithTheBailoutAndStopAtTheFloor) {
  struct Case {
    double b, d, up, down;
  };
  const Case cases[] = {
      {0.00005, 0.01, 0.00015, 0.0001},  // already below the floor: down lifts it to it
      {0.0001, 0.01, 0.0002, 0.0001},
      {0.00015, 0.01, 0.00025, 0.0001},  // d/100 would go below the floor
      {0.0005, 0.01, 0.0006, 0.0004},
      {0.001, 0.01, 0.002, 0.0009},
      {0.005, 0.01, 0.006, 0.004},
      {0.01, 0.01, 0.02, 0.009},
      {0.011, 0.01, 0.021, 0.001},
      {4, 0.01, 4.01, 3.99},
      {4, 0.1, 4.1, 3.9},  // Ctrl
      {4, 0.001, 4.001, 3.999},  // Shift
      {10, 0.01, 11, 9.99},
      {100, 0.01, 101, 99},
      {10.5, 0.1, 20.5, 0.5},
      {0.0105, 0.1, 0.1105, 0.0001},  // Ctrl in the middle band lands below the floor
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(BailoutUp(c.b, c.d), c.up, 1e-12) << c.b << " + step " << c.d;
    EXPECT_NEAR(BailoutDown(c.b, c.d), c.down, 1e-12) << c.b << " - step " << c.d;
  }
}

// ---- Location history -------------------------------------------------------------------

TEST_F(Nav, JumpBackWithNoHistoryGoesNowhere) {
  EXPECT_FALSE(StepBackInHistory(f));
  EXPECT_EQ(f.statusMessage, "Nowhere to jump");
  EXPECT_DOUBLE_EQ(f.x1, -1.5);
  EXPECT_EQ(f.exploreDirty, 0);
}

TEST_F(Nav, JumpBackRestoresEveryPartOfTheView) {
  f.SetIterations(200);
  f.SetBailout(3.5);
  f.SetRotation(0.75);
  f.randomSeed = 17;
  f.modifier1 = 0.1;
  f.modifier2 = 0.2;
  f.modifier3 = 0.3;
  f.modifier4 = 0.4;
  f.record.hasImage = 1;
  f.record.imageCalcMethod = 4;
  f.overlayZoom = 0.5;
  f.overlayStrength = 0.6;
  f.overlayInjection = 9;
  f.SetView(0.1, 0.2, 0.3, 0.4);
  PushLocation(f);

  f.SetIterations(64);
  f.SetBailout(100);
  f.SetRotation(0);
  f.randomSeed = 0;
  f.modifier1 = f.modifier2 = f.modifier3 = f.modifier4 = 9;
  f.record.hasImage = 0;
  f.record.imageCalcMethod = 0;
  f.overlayZoom = f.overlayStrength = 1;
  f.overlayInjection = 2;
  f.SetView(-2, -2, 2, 2);
  f.exploreDirty = 0;

  ASSERT_TRUE(StepBackInHistory(f));
  EXPECT_EQ(f.iterations, 200);
  EXPECT_DOUBLE_EQ(f.bailout, 3.5);
  EXPECT_DOUBLE_EQ(f.rotation, 0.75);
  EXPECT_DOUBLE_EQ(f.rotationSin, std::sin(0.75));
  EXPECT_EQ(f.randomSeed, 17);
  EXPECT_DOUBLE_EQ(f.modifier1, 0.1);
  EXPECT_DOUBLE_EQ(f.modifier2, 0.2);
  EXPECT_DOUBLE_EQ(f.modifier3, 0.3);
  EXPECT_DOUBLE_EQ(f.modifier4, 0.4);
  EXPECT_EQ(f.record.hasImage, 1);
  EXPECT_EQ(f.record.imageCalcMethod, 4);
  EXPECT_DOUBLE_EQ(f.overlayZoom, 0.5);
  EXPECT_DOUBLE_EQ(f.overlayStrength, 0.6);
  EXPECT_EQ(f.overlayInjection, 9);
  EXPECT_DOUBLE_EQ(f.x1, 0.1);
  EXPECT_DOUBLE_EQ(f.y1, 0.2);
  EXPECT_DOUBLE_EQ(f.x2, 0.3);
  EXPECT_DOUBLE_EQ(f.y2, 0.4);
  EXPECT_DOUBLE_EQ(f.extentX, 0.2);
  EXPECT_EQ(f.exploreDirty, 1);
}

TEST_F(Nav, RepeatedJumpBackWalksGestureByGestureToTheStart) {
  // Four gestures, each recorded with the view after it; the fourth is on screen.
  const double lefts[] = {-1.5, -1.0, -0.5, 0.0};
  for (double left : lefts) {
    f.SetView(left, -1, left + 3, 1);
    PushLocation(f);
  }
  EXPECT_EQ(LocationHistory().size(), 4u);

  struct Step {
    double left;
    const char* message;
    size_t remaining;
  };
  const Step steps[] = {
      {-0.5, "Jumped to previous location", 3},
      {-1.0, "Jumped to previous location", 2},  // no gesture is skipped
      {-1.5, "Reached starting location", 1},
      {-1.5, "Reached starting location", 1},  // the start is never removed
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(StepBackInHistory(f));
    EXPECT_DOUBLE_EQ(f.x1, s.left);
    EXPECT_EQ(f.statusMessage, s.message);
    EXPECT_EQ(LocationHistory().size(), s.remaining);
  }
}

// A dialog records the view before its change: that entry is the one to go back to, and the
// walk goes on one change at a time from there.
TEST_F(Nav, JumpBackUndoesADialogsChangeFirst) {
  f.SetIterations(64);
  PushLocation(f);  // the start
  for (int n : {200, 300}) {
    PushLocation(f);
    f.SetIterations(n);
  }
  ASSERT_TRUE(StepBackInHistory(f));
  EXPECT_EQ(f.iterations, 200);
  ASSERT_TRUE(StepBackInHistory(f));
  EXPECT_EQ(f.iterations, 64);
}

TEST_F(Nav, JumpBackWithOneEntryRestoresIt) {
  PushLocation(f);
  f.SetView(5, 5, 6, 6);
  ASSERT_TRUE(StepBackInHistory(f));
  EXPECT_DOUBLE_EQ(f.x1, -1.5);
  EXPECT_EQ(f.statusMessage, "Reached starting location");
  EXPECT_EQ(LocationHistory().size(), 1u);
}

TEST_F(Nav, HistoryHasNoLengthLimit) {
  for (int i = 0; i < 5000; ++i) {
    f.SetView(i, 0, i + 1, 1);
    PushLocation(f);
  }
  ASSERT_EQ(LocationHistory().size(), 5000u);
  EXPECT_DOUBLE_EQ(LocationHistory().front().x1, 0);
  StepBackInHistory(f);
  EXPECT_DOUBLE_EQ(f.x1, 4998);
}

namespace {
std::string loadedPath;
bool loaderResult = true;
bool FakeLoader(Fractal&, const std::string& path) {
  loadedPath = path;
  return loaderResult;
}
}  // namespace

TEST_F(Nav, JumpBackReloadsAnOverlayImageThatChanged) {
  f.overlayFolder = "/data/Overlay_Images/";
  reloadOverlayImage = FakeLoader;
  struct Case {
    const char* stored;   // image of the recorded location
    bool loads;
    const char* path;     // what the loader is asked for; "" = not asked
    int hasImage;
  };
  const Case cases[] = {
      {"Sub\\Face.png", true, "/data/Overlay_Images/Sub/Face.png", 1},
      {"Face.png", false, "/data/Overlay_Images/Face.png", 0},
      {"..\\..\\etc\\passwd", true, "", 0},  // never outside the overlay folder
      {"Current.png", true, "", 1},          // unchanged: not reloaded
  };
  for (const Case& c : cases) {
    LocationHistory().clear();
    f.record.imageFile = c.stored;
    f.record.hasImage = 1;
    PushLocation(f);
    f.record.imageFile = "Current.png";
    if (std::string(c.stored) == "Current.png") f.record.imageFile = c.stored;
    loadedPath.clear();
    loaderResult = c.loads;
    StepBackInHistory(f);
    EXPECT_EQ(f.record.imageFile, c.stored);
    EXPECT_EQ(loadedPath, c.path) << c.stored;
    EXPECT_EQ(f.record.hasImage, c.hasImage) << c.stored;
  }
}
