// Held keys, held buttons, button releases and key presses of Explore Mode and Render Mode.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/mode_events.h"
#include "console/console.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "app/mode_input.h"
#include "engine/navigation.h"
#include "palette/palette_catalogue.h"
#include "test_support.h"
#include "app/commands.h"
#include "tui/help_texts.h"
#include "tui/status_bars.h"
#include "widget_harness.h"

namespace {
// Stands in for the live keyboard and mouse: each test writes the held keys, the modifiers, the
// held buttons and the pointer cell straight into these fields, and the handlers read them back
// through the InputState overrides once SetUp has installed it with SetInputState.
class FakeInput final : public InputState {
 public:
  std::set<SDL_Keycode> keys;
  SDL_Keymod mods = KMOD_NONE;
  std::set<int> buttons;
  // The pointer starts on the centre cell of the 80 x 50 grid, where a held zoom button causes no
  // drift towards the pointer.
  int column = 40, row = 25;

  bool KeyHeld(SDL_Keycode key) const override { return keys.count(key) != 0; }
  SDL_Keymod Modifiers() const override { return mods; }
  bool ButtonHeld(int button) const override { return buttons.count(button) != 0; }
  void MouseCell(int& c, int& r) const override {
    c = column;
    r = row;
  }
};

// theFractal with an 80 x 50 console, a 3 x 2 view and the default steps; input is ours.
struct Input : ::testing::Test {
  // The fixture's fractal becomes theFractal in SetUp, so the handlers act on this object and its
  // fields can be checked directly.
  Fractal f;
  FakeInput in;
  // Several tests call SetUp again inside their loops, so each case starts from the same view, the
  // same base steps and the same console.
  void SetUp() override {
    // One cell's width and height of the 80 x 50 grid; the step test expects moveStepX to be the
    // modifier's factor divided by 80, e.g. 10 / 80 = 0.125 with Ctrl.
    baseMoveStepX = 1.0 / 80;
    baseMoveStepY = 1.0 / 50;
    baseZoomStep = 0.0125;
    ASSERT_EQ(qConsole_AllocateCells(80, 50, 0, 15, 0), 1);
    f.renderWidth = 800;
    f.renderHeight = 600;
    f.SetRotation(0);
    f.SetView(-1.5, -1.0, 1.5, 1.0);
    f.speedFactor = 1;
    f.SetStatusMessage("");
    theFractal = &f;
    SetInputState(&in);
  }
  void TearDown() override {
    SetInputState(nullptr);
    theFractal = nullptr;
  }
  // Held keys are handled before the mouse state, so the steps chosen from the modifiers are
  // already set when the held buttons use them.
  void Frame() {
    HandleHeldKeys();
    HandleMouseState();
  }
  // The colour shown for a colour index, whichever way round the palette is.
  PaletteEntry Shown(int index) const {
    // With the palette inverted, index k reads entry 255 - k; for example, index 0 shows entry
    // 255.
    return f.palette[static_cast<size_t>(f.invertPalette ? 255 - index : index)];
  }
  void DistinctPalette() {
    // Red i and green 255 - i make each of the 256 entries different, so comparing red alone tells
    // where an entry has moved during cycling.
    for (int i = 0; i < 256; ++i)
      f.palette[static_cast<size_t>(i)] =
          PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 0, 0};
  }
};

bool SameView(const Fractal& a, const Fractal& b) {
  // Exact equality is used, so the reference fractal must go through the same operations in the
  // same order as the handler.
  return a.x1 == b.x1 && a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2 &&
         a.rotation == b.rotation;
}
}  // namespace

TEST_F(Input, CtrlAndShiftChooseTheStepsOfTheFrame) {
  struct Case {
    SDL_Keymod mods;
    double move, zoom, rotate;
    int iteration;
    double parameter;
  };
  // The cases give the factors on the base steps. With no modifier: move 1, zoom 1, rotate 0.025,
  // iterations 8, parameters 0.01. Ctrl gives 10, 2, 0.1, 32 and 0.1. Shift gives 0.1, 0.5,
  // 0.0025, 1 and 0.001. Ctrl wins over Shift, and Num Lock alone changes nothing.
  const Case cases[] = {
      {KMOD_NONE, 1, 1, 0.025, 8, 0.01},
      {KMOD_LCTRL, 10, 2, 0.1, 32, 0.1},
      {KMOD_RCTRL, 10, 2, 0.1, 32, 0.1},
      {KMOD_LSHIFT, 0.1, 0.5, 0.0025, 1, 0.001},
      {KMOD_RSHIFT, 0.1, 0.5, 0.0025, 1, 0.001},
      {SDL_Keymod(KMOD_LCTRL | KMOD_RSHIFT), 10, 2, 0.1, 32, 0.1},  // Ctrl wins
      {KMOD_NUM, 1, 1, 0.025, 8, 0.01},
  };
  // The cases share one fractal without resetting it, which shows that each frame chooses its
  // steps anew from the modifiers rather than building on the last frame.
  for (const Case& c : cases) {
    in.mods = c.mods;
    Frame();
    SCOPED_TRACE(testing::Message() << "modifiers " << c.mods);
    EXPECT_DOUBLE_EQ(f.moveStepX, c.move / 80);
    EXPECT_DOUBLE_EQ(f.moveStepY, c.move / 50);
    EXPECT_DOUBLE_EQ(f.zoomStep, c.zoom * 0.0125);
    EXPECT_DOUBLE_EQ(f.rotateStep, c.rotate);
    EXPECT_EQ(iterationStep, c.iteration);
    EXPECT_DOUBLE_EQ(parameterStep, c.parameter);
  }
  // Render Mode leaves the steps as the last Explore Mode frame chose them.
  f.SetMode(kRenderMode);
  // The last case left the default steps in place, so Shift here would have dropped iterationStep
  // to 1 if Render Mode still chose steps.
  in.mods = KMOD_LSHIFT;
  Frame();
  EXPECT_EQ(iterationStep, 8);
  EXPECT_DOUBLE_EQ(f.zoomStep, 0.0125);
}

TEST_F(Input, HeldNavigationKeysActOncePerLineAndFrame) {
  using Step = std::function<void(Fractal&)>;
  struct Case {
    std::set<SDL_Keycode> keys;
    std::vector<Step> expected;
  };
  const Step right = [](Fractal& r) { Move(r, 1, 0); };
  const Step left = [](Fractal& r) { Move(r, -1, 0); };
  const Step up = [](Fractal& r) { Move(r, 0, -1); };
  const Step down = [](Fractal& r) { Move(r, 0, 1); };
  const Step in_ = [](Fractal& r) { Zoom(r, 1, 1); };
  const Step out = [](Fractal& r) { Zoom(r, -1, -1); };
  // When opposite keys are held together, the cases show which one acts: Right over Left, Up over
  // Down, PageUp over PageDown, keypad 9 over 7, 8 over 2, and 4 over 6. Q zooms in like PageUp,
  // and W zooms out like PageDown.
  const Case cases[] = {
      {{SDLK_RIGHT, SDLK_LEFT}, {right}},
      {{SDLK_LEFT}, {left}},
      {{SDLK_UP, SDLK_DOWN}, {up}},
      {{SDLK_DOWN}, {down}},
      {{SDLK_PAGEUP, SDLK_PAGEDOWN}, {in_}},
      {{SDLK_q}, {in_}},
      {{SDLK_PAGEDOWN}, {out}},
      {{SDLK_w}, {out}},
      {{SDLK_KP_9, SDLK_KP_7}, {[](Fractal& r) { Rotate(r, -1); }}},
      {{SDLK_KP_7}, {[](Fractal& r) { Rotate(r, 1); }}},
      {{SDLK_KP_8, SDLK_KP_2}, {[](Fractal& r) { Zoom(r, 0, -1); }}},
      {{SDLK_KP_2}, {[](Fractal& r) { Zoom(r, 0, 1); }}},
      {{SDLK_KP_4, SDLK_KP_6}, {[](Fractal& r) { Zoom(r, -1, 0); }}},
      {{SDLK_KP_6}, {[](Fractal& r) { Zoom(r, 1, 0); }}},
      {{SDLK_RIGHT, SDLK_DOWN, SDLK_PAGEUP, SDLK_KP_7}, {right, down, in_, [](Fractal& r) {
         // With several keys held, the reference moves, zooms and then rotates in this order,
         // because SameView compares the result exactly.
         Rotate(r, 1);
       }}},
  };
  for (const Case& c : cases) {
    SetUp();
    f.speedFactor = 1.7;  // scales every step alike
    // The reference gets the same size, view and speed factor as f, and only the listed operations
    // are applied to it.
    Fractal reference;
    reference.renderWidth = 800;
    reference.renderHeight = 600;
    reference.SetView(-1.5, -1.0, 1.5, 1.0);
    reference.speedFactor = 1.7;
    for (const Step& s : c.expected) s(reference);
    in.keys = c.keys;
    HandleHeldKeys();
    EXPECT_TRUE(SameView(f, reference)) << "first key " << *c.keys.begin();
    // The helpers also leave a status message, and the handler must leave the same one.
    EXPECT_EQ(f.statusMessage, reference.statusMessage);
  }
}

TEST_F(Input, HoldingRightAndLeftMovesRightOneCell) {
  in.keys = {SDLK_LEFT, SDLK_RIGHT};
  HandleHeldKeys();
  // The view is 3 wide over 80 columns, so one cell is 0.0375, and x1 goes from -1.5 to -1.4625.
  EXPECT_NEAR(f.x1, -1.5 + 3.0 / 80, 1e-12);
  EXPECT_DOUBLE_EQ(f.y1, -1.0);
}

TEST_F(Input, HeldKeysStepIterationsAndBailout) {
  struct Case {
    SDL_Keycode key;
    SDL_Keymod mods;
    int iterations;
    double bailout;
    int expectedIterations;
    double expectedBailout;
  };
  // The cases show how the iteration step is used. Home adds iterationStep / 8: 8 gives +1, Ctrl's
  // 32 gives +4, and Shift's 1 gives 0. End subtracts the same amount but does not go below 1.
  // Insert and Delete move the bailout: 4 goes to 4.01, or to 4.1 with Ctrl; 10 goes to 11; and
  // 0.00012 goes down to 0.0001.
  const Case cases[] = {
      {SDLK_HOME, KMOD_NONE, 64, 4, 65, 4},
      {SDLK_HOME, KMOD_LCTRL, 64, 4, 68, 4},
      {SDLK_HOME, KMOD_LSHIFT, 64, 4, 64, 4},  // 1 / 8 is nothing
      {SDLK_END, KMOD_NONE, 64, 4, 63, 4},
      {SDLK_END, KMOD_RCTRL, 64, 4, 60, 4},
      {SDLK_END, KMOD_NONE, 1, 4, 1, 4},
      {SDLK_INSERT, KMOD_LCTRL, 64, 4, 64, 4.1},
      {SDLK_INSERT, KMOD_NONE, 64, 10, 64, 11},
      {SDLK_DELETE, KMOD_NONE, 64, 0.00012, 64, 0.0001},
      {SDLK_DELETE, KMOD_LSHIFT, 64, 4, 64, 3.999},
  };
  for (const Case& c : cases) {
    f.SetIterations(c.iterations);
    f.SetBailout(c.bailout);
    in.keys = {c.key};
    in.mods = c.mods;
    HandleHeldKeys();
    EXPECT_EQ(f.iterations, c.expectedIterations) << c.key << " mods " << c.mods;
    EXPECT_NEAR(f.bailout, c.expectedBailout, 1e-12) << c.key << " mods " << c.mods;
  }
  // End wins over Home, Insert over Delete.
  f.SetIterations(64);
  f.SetBailout(4);
  in.keys = {SDLK_END, SDLK_HOME, SDLK_INSERT, SDLK_DELETE};
  in.mods = KMOD_NONE;
  HandleHeldKeys();
  EXPECT_EQ(f.iterations, 63);
  EXPECT_DOUBLE_EQ(f.bailout, 4.01);
}

TEST_F(Input, HeldHomeAndEndMultiplyLargeCountsPerSecondAtAnyFrameRate) {
  struct Case {
    SDL_Keycode key;
    SDL_Keymod mods;
    int from;
    int expected;  // after one second held
  };
  // For large counts a held key multiplies per second: Home doubles, End halves, Ctrl makes it 4
  // times or a quarter, and Shift stops the change. The count is capped at kMostHeldIterations,
  // but a count already above the cap is left as it is.
  const Case cases[] = {
      {SDLK_HOME, KMOD_NONE, 4000, 8000},
      {SDLK_END, KMOD_NONE, 4000, 2000},
      {SDLK_HOME, KMOD_LCTRL, 3000, 12000},
      {SDLK_END, KMOD_RCTRL, 40000, 10000},
      {SDLK_HOME, KMOD_LSHIFT, 4000, 4000},  // with Shift they rest
      {SDLK_HOME, KMOD_NONE, 700000, kMostHeldIterations},  // never past the most
      {SDLK_HOME, KMOD_NONE, 3000000, 3000000},  // a larger count is not lowered by Home
  };
  // One second as frames of these lengths (the speed factor counts 60 Hz frames).
  const struct {
    int frames;
    double seconds;
  } rates[] = {{60, 1.0 / 60}, {144, 1.0 / 144}, {7, 1.0 / 7}, {3, 1.0 / 3}, {1000, 0.001}};
  for (const Case& c : cases) {
    for (const auto& r : rates) {
      SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << c.mods << " from "
                                      << c.from << ", " << r.frames << " frames");
      f.SetIterations(c.from);
      f.autoIterations = 1;
      in.keys = {c.key};
      in.mods = c.mods;
      // speedFactor counts 60 Hz frames, so the total multiplier over one second comes out the
      // same at every frame rate, within one iteration of rounding.
      f.speedFactor = 60 * r.seconds;
      for (int k = 0; k < r.frames; ++k) HandleHeldKeys();
      EXPECT_NEAR(f.iterations, c.expected, 1);
      EXPECT_EQ(f.autoIterations, 0) << "a held key is the user's count";
    }
  }
  in.keys.clear();
  in.mods = KMOD_NONE;

  // At and below 1000 the step of a frame, whatever its length; above, the factor. Held End
  // from 1100 for a second at 60 frames: down by the factor to about 1000, then by steps.
  f.speedFactor = 20;
  f.SetIterations(1000);
  in.keys = {SDLK_HOME};
  HandleHeldKeys();
  EXPECT_EQ(f.iterations, 1001);
  HandleHeldKeys();
  EXPECT_EQ(f.iterations, static_cast<int>(std::lround(1001 * std::pow(2.0, 1.0 / 3))));
  f.speedFactor = 1;
  f.SetIterations(1100);
  in.keys = {SDLK_END};
  // Halving per second, 1100 falls below 1000 after about 9 frames, since 60 × log2(1.1) is about
  // 8.25. The remaining frames each take the step of 1, ending near 949.
  for (int k = 0; k < 60; ++k) HandleHeldKeys();
  EXPECT_LT(f.iterations, 1000);
  EXPECT_GT(f.iterations, 930);

  // A count changed between two frames by anything else goes on from the new count.
  f.SetIterations(5000);
  in.keys = {SDLK_HOME};
  // 30 frames of Home take 5000 to about 7071. After the count is set to 20000, one more second
  // doubles 20000, not the count the key started from.
  for (int k = 0; k < 30; ++k) HandleHeldKeys();
  f.SetIterations(20000);
  for (int k = 0; k < 60; ++k) HandleHeldKeys();
  EXPECT_NEAR(f.iterations, 40000, 1);
}

TEST_F(Input, ShiftWheelChangesIterationsByOneWhereShiftHomeCannot) {
  struct Case {
    SDL_Keymod mods;
    int button;
    int expected;
  };
  // Wheel releases step by the whole iteration step: ±8 with no modifier (64 becomes 72 or 56),
  // ±32 with Ctrl, and ±1 with Shift, where Home's step / 8 rounds to nothing.
  const Case cases[] = {
      {KMOD_NONE, 4, 72},  {KMOD_NONE, 5, 56},   {KMOD_LCTRL, 4, 96},
      {KMOD_LCTRL, 5, 32}, {KMOD_LSHIFT, 4, 65}, {KMOD_LSHIFT, 5, 63},
  };
  for (const Case& c : cases) {
    f.SetIterations(64);
    in.mods = c.mods;
    HandleHeldKeys();  // the frame's steps come before its events
    HandleMouseButtonUp(c.button);
    EXPECT_EQ(f.iterations, c.expected) << "button " << c.button << " mods " << c.mods;
  }
  f.SetIterations(5);
  in.mods = KMOD_NONE;
  // The wheel down from 5 would give 5 - 8 = -3, and the count stops at 1.
  HandleHeldKeys();
  HandleMouseButtonUp(5);
  EXPECT_EQ(f.iterations, 1);
}

TEST_F(Input, HeldMouseButtonsZoomTowardsThePointer) {
  struct Case {
    std::set<int> buttons;
    SDL_Keymod mods;
    int column, row;
    int showBars;
    double zoom;             // argument of the zoom, 0 for none
    double panX, panY;       // drift as a fraction of the view after the zoom
  };
  // The cases fit a drift of 0.05 × h times the pointer's offset from the centre, as a fraction of
  // the grid. Column 60 is 20/80 = 0.25 right of centre, giving 0.0125. Row 37 is 12/50 = 0.24
  // below, giving 0.012. Ctrl doubles h and Shift halves it. Button 1 wins over button 3, and
  // button 2 does not zoom.
  const Case cases[] = {
      {{1}, KMOD_NONE, 40, 25, 1, 1, 0, 0},
      {{1, 3}, KMOD_NONE, 40, 25, 1, 1, 0, 0},  // left wins
      {{3}, KMOD_NONE, 40, 25, 1, -1, 0, 0},
      {{1}, KMOD_NONE, 60, 25, 1, 1, 0.0125, 0},
      {{1}, KMOD_NONE, 0, 0, 1, 1, -0.025, -0.025},
      {{3}, KMOD_NONE, 40, 37, 1, -1, 0, 0.012},
      {{1}, KMOD_LCTRL, 60, 25, 1, 1, 0.025, 0},    // h = 2
      {{1}, KMOD_LSHIFT, 60, 25, 1, 1, 0.00625, 0}, // h = 0.5
      {{1}, KMOD_NONE, 60, 49, 1, 1, 0, 0},         // on the status bar: no drift
      {{1}, KMOD_NONE, 60, 49, 0, 1, 0.0125, 0.024},  // bars hidden: the row is picture
      {{2}, KMOD_NONE, 60, 25, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    in.buttons = c.buttons;
    in.mods = c.mods;
    in.column = c.column;
    in.row = c.row;
    f.showStatusBars = c.showBars;
    Frame();
    Fractal reference;
    reference.renderWidth = 800;
    reference.renderHeight = 600;
    reference.SetView(-1.5, -1.0, 1.5, 1.0);
    reference.speedFactor = 1;
    // The zoom step comes from f's frame, because the modifiers decided it there; Ctrl doubles it.
    reference.zoomStep = f.zoomStep;
    if (c.zoom != 0) Zoom(reference, c.zoom, c.zoom);
    // Here h is the view's height after the zoom, not the modifier factor named in the case
    // comments.
    const double w = reference.extentX, h = reference.extentY;
    SCOPED_TRACE(testing::Message() << "cell " << c.column << "," << c.row << " mods " << c.mods);
    EXPECT_NEAR(f.extentX, w, 1e-12);
    EXPECT_NEAR(f.extentY, h, 1e-12);
    EXPECT_NEAR(f.x1, reference.x1 + c.panX * w, 1e-12);
    // Drift towards a lower row lowers y1, hence the subtraction.
    EXPECT_NEAR(f.y1, reference.y1 - c.panY * h, 1e-12);
  }
}

TEST_F(Input, ExtraButtonsRotate) {
  struct Case {
    std::set<int> buttons;
    double rotation;
  };
  // Button 6 turns by the rotation step, +0.025, and button 7 by -0.025. When both are held,
  // button 6 wins.
  const Case cases[] = {{{6}, 0.025}, {{7}, -0.025}, {{6, 7}, 0.025}, {{}, 0}};
  for (const Case& c : cases) {
    f.SetRotation(0);
    in.buttons = c.buttons;
    Frame();
    EXPECT_DOUBLE_EQ(f.rotation, c.rotation);
  }
}

TEST_F(Input, MiddleButtonSwitchesModesButNotFromTheStatusBar) {
  struct Case {
    int showBars, row;
    int mode;
  };
  // A middle release on row 49 stays in Explore Mode while the status bars cover that row. With
  // the bars hidden, the same row is part of the picture and the release switches modes.
  const Case cases[] = {{1, 25, kRenderMode}, {1, 49, kExploreMode}, {0, 49, kRenderMode}};
  for (const Case& c : cases) {
    f.SetMode(kExploreMode);
    f.renderPass = -1;  // a finished picture: the render notice has nothing to draw
    f.showStatusBars = c.showBars;
    in.row = c.row;
    HandleMouseButtonUp(2);
    EXPECT_EQ(f.mode, c.mode) << "row " << c.row << " bars " << c.showBars;
  }
  f.SetMode(kRenderMode);
  // From Render Mode a middle release goes back to Explore Mode.
  HandleMouseButtonUp(2);
  EXPECT_EQ(f.mode, kExploreMode);
}

TEST_F(Input, StatusFieldsStepUpAndDownWithinLimits) {
  iterationStep = 8;
  parameterStep = 0.01;
  struct Case {
    StatusField field;
    bool raise;
    int iterations;
    double bailout, m3;
    int expectedIterations;
    double expectedBailout, expectedM3;
  };
  // The cases show the steps. Iterations move by 1 and stop at 1. Bailout moves by 0.01 near 4 and
  // by 1 at 10 or 20, and lowering it from 0.01 leaves it at 0.01. Modifier3 moves by 0.01.
  // Raising the Seed field leaves every value shown here unchanged.
  const Case cases[] = {
      {StatusField::Iterations, true, 64, 4, 0, 65, 4, 0},
      {StatusField::Iterations, false, 64, 4, 0, 63, 4, 0},
      {StatusField::Iterations, false, 1, 4, 0, 1, 4, 0},
      {StatusField::Bailout, true, 64, 4, 0, 64, 4.01, 0},
      {StatusField::Bailout, true, 64, 10, 0, 64, 11, 0},
      {StatusField::Bailout, false, 64, 20, 0, 64, 19, 0},
      {StatusField::Bailout, false, 64, 4, 0, 64, 3.99, 0},
      {StatusField::Bailout, false, 64, 0.01, 0, 64, 0.01, 0},
      {StatusField::Modifier3, true, 64, 4, 0.5, 64, 4, 0.51},
      {StatusField::Modifier3, false, 64, 4, 0.5, 64, 4, 0.49},
      {StatusField::Seed, true, 64, 4, 0.5, 64, 4, 0.5},
  };
  // This marks the third modifier as used, which the Modifier3 cases rely on; the explore-key
  // cases leave it off and expect key 6 to change nothing.
  f.record.modifierUsed[2] = 1;
  for (const Case& c : cases) {
    f.SetIterations(c.iterations);
    f.SetBailout(c.bailout);
    f.modifier3 = c.m3;
    if (c.raise) RaiseStatusField(f, c.field);
    else LowerStatusField(f, c.field);
    EXPECT_EQ(f.iterations, c.expectedIterations);
    EXPECT_NEAR(f.bailout, c.expectedBailout, 1e-12);
    EXPECT_NEAR(f.modifier3, c.expectedM3, 1e-12);
  }
}

TEST_F(Input, ButtonsOnTheStatusBarChangeItsFieldsInsteadOfTheView) {
  // A random fractal shows the seed field, and the segment columns are found from the same bottom
  // text the handlers read.
  f.record.isRandom = 1;
  f.bottomStatusText = BuildBottomStatusText(f);  // as the last frame drew it
  const StatusSegments fields = StatusBarSegments(f, CellPos{0, 0});
  const int itr = fields[kSegmentIterations].first;
  const int seed = fields[kSegmentSeed].first;
  ASSERT_TRUE(fields[kSegmentSeed].shown);
  // Row 49 is the bottom status bar on the 50-row grid.
  in.row = 49;

  struct Case {
    int column, button, iterations;
    int expectedIterations;
  };
  const Case cases[] = {
      {itr, 1, 64, 65},
      {itr, 3, 64, 63},
      {itr, 3, 1, 1},  // never below one iteration
  };
  for (const Case& c : cases) {
    f.SetIterations(c.iterations);
    f.SetView(-1.5, -1.0, 1.5, 1.0);
    in.column = c.column;
    in.buttons = {c.button};
    Frame();
    EXPECT_EQ(f.iterations, c.expectedIterations);
    // The view's width stays 3, so a held button on a field changes the field instead of zooming.
    EXPECT_DOUBLE_EQ(f.extentX, 3.0);  // no zoom from a click on a field
  }

  // Releasing the left button on the seed field draws a new seed; the middle button stays in
  // Explore Mode and opens the seed's box instead.
  in.buttons.clear();
  in.column = seed;
  f.randomSeed = -1;
  // A left release on the seed field picks a new seed, which must be 0 or more.
  HandleMouseButtonUp(1);
  EXPECT_GE(f.randomSeed, 0);
  {
    WidgetHarness h;
    // The harness types 77 and Return into the seed box that the middle release opens, so the seed
    // ends as 77 and the mode stays Explore Mode.
    h.PushKeys("77{RET}");
    HandleMouseButtonUp(2);
    EXPECT_FALSE(h.ranAway());
  }
  EXPECT_EQ(f.mode, kExploreMode);
  EXPECT_EQ(f.randomSeed, 77);
  in.column = itr;
  f.randomSeed = -1;
  // On the iterations field, a left release leaves the seed alone.
  HandleMouseButtonUp(1);
  EXPECT_EQ(f.randomSeed, -1);
}

TEST_F(Input, RenderKeysSetCyclingAndLeaveExploreModeAlone) {
  struct Case {
    SDL_Keycode key;
    int speed;
  };
  // The digit keys 1 to 9 set the cycle speed to their own number and 0 sets 32; the keypad digits
  // set the same speeds.
  const Case cases[] = {{SDLK_1, 1}, {SDLK_5, 5}, {SDLK_9, 9}, {SDLK_0, 32},
                        {SDLK_KP_1, 1}, {SDLK_KP_7, 7}, {SDLK_KP_9, 9}};
  f.SetMode(kRenderMode);
  for (const Case& c : cases) {
    f.cycleSpeed = 3;
    HandleRenderKey(c.key);
    EXPECT_EQ(f.cycleSpeed, c.speed) << c.key;
  }
  for (SDL_Keycode key : {SDLK_c, SDLK_KP_ENTER}) {
    HandleRenderKey(key);
    EXPECT_EQ(f.colourCycling, 1);
    HandleRenderKey(key);
    EXPECT_EQ(f.colourCycling, 0);
  }
  // Escape in Render Mode returns to Explore Mode, and the checks that follow run there.
  HandleRenderKey(SDLK_ESCAPE);
  EXPECT_EQ(f.mode, kExploreMode);

  // In Explore Mode the same keys belong to other tables.
  f.cycleSpeed = 3;
  HandleRenderKey(SDLK_0);
  HandleRenderKey(SDLK_c);
  EXPECT_EQ(f.cycleSpeed, 3);
  EXPECT_EQ(f.colourCycling, 0);
}

TEST_F(Input, KeypadEnterTogglesCyclingInsteadOfLeavingRenderMode) {
  // As the dispatch hands a key press to every table in turn.
  auto press = [](int key) {
    GlobalCommand(key);
    ExploreCommand(key);
    HandleRenderKey(key);
  };
  f.SetMode(kRenderMode);
  f.renderPass = -1;  // a finished picture: the render notice has nothing to draw
  // In Render Mode, keypad Enter toggles cycling and keeps the mode, while Return, through
  // GlobalCommand, switches the mode both ways.
  press(SDLK_KP_ENTER);
  EXPECT_EQ(f.mode, kRenderMode);
  EXPECT_EQ(f.colourCycling, 1);
  press(SDLK_RETURN);
  EXPECT_EQ(f.mode, kExploreMode);
  press(SDLK_RETURN);
  EXPECT_EQ(f.mode, kRenderMode);
}

TEST_F(Input, ManualCyclingKeepsItsVisibleDirectionWhenInverted) {
  struct Case {
    std::set<SDL_Keycode> keys;
    std::set<int> buttons;
    int shift;  // the colour now shown at index k was shown at k + shift
  };
  // Right, keypad plus and button 1 cycle one way; Left, keypad minus and button 3 cycle the
  // other. Right wins over Left, and button 1 wins over button 3.
  const Case cases[] = {
      {{SDLK_RIGHT}, {}, 1},   {{SDLK_KP_PLUS}, {}, 1}, {{SDLK_LEFT}, {}, -1},
      {{SDLK_KP_MINUS}, {}, -1}, {{SDLK_RIGHT, SDLK_LEFT}, {}, 1},
      {{}, {1}, 1},            {{}, {3}, -1},           {{}, {1, 3}, 1},
  };
  for (int inverted = 0; inverted <= 1; ++inverted) {
    for (const Case& c : cases) {
      f.SetMode(kRenderMode);
      // Setting renderPass to renderPasses marks the render as finished; manual cycling waits for
      // that.
      f.renderPass = f.renderPasses;  // picture complete
      f.invertPalette = inverted;
      f.cycleSpeed = 2;
      DistinctPalette();
      std::vector<PaletteEntry> before;
      for (int k = 0; k < 256; ++k) before.push_back(Shown(k));
      in.keys = c.keys;
      in.buttons = c.buttons;
      Frame();
      SCOPED_TRACE(testing::Message() << "inverted " << inverted);
      for (int k = 0; k < 256; ++k) {
        // With cycleSpeed 2, one frame moves the palette by 2 × shift. For shift 1, index 0 now
        // shows what index 2 showed; for shift -1, it shows what index 254 showed. Shown gives the
        // same result whether or not the palette is inverted.
        const int from = ((k + 2 * c.shift) % 256 + 256) % 256;
        ASSERT_EQ(Shown(k).red, before[static_cast<size_t>(from)].red) << "index " << k;
      }
    }
  }
}

TEST_F(Input, ManualCyclingWaitsForAutomaticCyclingAndTheRender) {
  f.SetMode(kRenderMode);
  DistinctPalette();
  // Automatic cycling on: the keys only choose the direction.
  f.renderPass = f.renderPasses;
  f.colourCycling = 1;
  f.cycleDirection = 1;
  in.keys = {SDLK_RIGHT};
  HandleHeldKeys();
  // While automatic cycling runs, Right only sets the direction, and entry 0 keeps red 0.
  EXPECT_EQ(f.cycleDirection, 0);
  EXPECT_EQ(f.palette[0].red, 0);
  // A progressive render running: the mouse does nothing at all.
  f.colourCycling = 0;
  // Pass 0 of several means a progressive render is running, so held button 3 neither cycles the
  // palette nor sets the direction.
  f.renderPass = 0;
  in.keys.clear();
  in.buttons = {3};
  HandleMouseState();
  EXPECT_EQ(f.cycleDirection, 0);
  EXPECT_EQ(f.palette[0].red, 0);
}

TEST_F(Input, ExploreKeysStepModifiersAndOverlayByTheFrameStep) {
  // The address of this one value stands as a loaded overlay image; it is cleared at the end
  // because it points into this test's stack.
  const uint16_t pixel = 3;
  struct Case {
    SDL_Keycode key;
    SDL_Keymod mods;
    bool overlayLoaded;
    double m1, m3, zoom, strength;
    int injection;
  };
  // Start: M1 1, M3 0.5 (unused), overlay zoom 0.14, strength 1, injection 2, 64 iterations.
  const Case cases[] = {
      {SDLK_1, KMOD_NONE, false, 0.99, 0.5, 0.14, 1, 2},
      {SDLK_2, KMOD_LSHIFT, false, 1.001, 0.5, 0.14, 1, 2},
      {SDLK_2, KMOD_LCTRL, false, 1.1, 0.5, 0.14, 1, 2},
      {SDLK_6, KMOD_NONE, false, 1, 0.5, 0.14, 1, 2},  // M3 not used by the fractal
      {SDLK_h, KMOD_NONE, true, 1, 0.5, 0.15, 1, 2},
      {SDLK_g, KMOD_LCTRL, true, 1, 0.5, 0.04, 1, 2},
      {SDLK_k, KMOD_NONE, true, 1, 0.5, 0.14, 1.01, 2},
      {SDLK_j, KMOD_NONE, true, 1, 0.5, 0.14, 0.99, 2},
      {SDLK_0, KMOD_NONE, true, 1, 0.5, 0.14, 1, 3},
      {SDLK_0, KMOD_NONE, false, 1, 0.5, 0.14, 1, 2},  // no image, nothing to inject
      {SDLK_9, KMOD_NONE, true, 1, 0.5, 0.14, 1, 1},
      {SDLK_h, KMOD_NONE, false, 1, 0.5, 0.14, 1, 2},
  };
  for (const Case& c : cases) {
    f.modifier1 = 1;
    f.modifier3 = 0.5;
    f.overlayZoom = 0.14;
    f.overlayStrength = 1;
    f.overlayInjection = 2;
    f.overlayPixels = c.overlayLoaded ? &pixel : nullptr;
    in.mods = c.mods;
    // HandleHeldKeys runs first, so the step for this case's modifiers is set before
    // ExploreCommand uses it.
    HandleHeldKeys();
    ExploreCommand(c.key);
    SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << c.mods);
    EXPECT_NEAR(f.modifier1, c.m1, 1e-12);
    EXPECT_NEAR(f.modifier3, c.m3, 1e-12);
    EXPECT_NEAR(f.overlayZoom, c.zoom, 1e-12);
    EXPECT_NEAR(f.overlayStrength, c.strength, 1e-12);
    EXPECT_EQ(f.overlayInjection, c.injection);
  }
  f.overlayPixels = nullptr;
}

TEST_F(Input, OverlayInjectionStaysWithinTheIterations) {
  const uint16_t pixel = 3;
  f.overlayPixels = &pixel;
  f.SetIterations(4);
  f.overlayInjection = 2;
  // With 4 iterations, 0 raises the injection from 2 to 3 and then stops at 3. Key 9 lowers it to
  // 0 and then stops there.
  for (int expected : {3, 3}) {
    ExploreCommand(SDLK_0);
    EXPECT_EQ(f.overlayInjection, expected);
  }
  for (int expected : {2, 1, 0, 0}) {
    ExploreCommand(SDLK_9);
    EXPECT_EQ(f.overlayInjection, expected);
  }
  f.overlayPixels = nullptr;
}

TEST_F(Input, ExploreKeysRandomizeAndIgnoreRenderMode) {
  f.record.isRandom = 1;
  f.randomSeed = -1;
  ExploreCommand(SDLK_SPACE);
  EXPECT_GE(f.randomSeed, 0);
  // rfind from position 0 checks that the message starts with this text; the seed number after it
  // varies.
  EXPECT_EQ(f.statusMessage.rfind("Fractal randomized, new Seed: ", 0), 0u);

  f.SetMode(kRenderMode);
  f.modifier1 = 1;
  ExploreCommand(SDLK_2);
  EXPECT_DOUBLE_EQ(f.modifier1, 1);
}

namespace {
// Three palettes in two categories; every entry of palette n has red 10 * (n + 1).
struct RenderPalettes : Input {
  TempDir dir;
  void SetUp() override {
    Input::SetUp();
    const char* files[] = {"Graphics_Mode_Palettes/A/One.MAP", "Graphics_Mode_Palettes/A/Two.MAP",
                           "Graphics_Mode_Palettes/B/Three.MAP"};
    for (int n = 0; n < 3; ++n) {
      std::string text;
      for (int i = 0; i < 256; ++i) text += std::to_string(10 * (n + 1)) + " 0 0\n";
      dir.write(files[n], text);
    }
    // The ini names A\One.MAP as the standard palette, and the catalogue lists it as row 0.
    dir.write("Mirabo.ini", "[GENERAL]\nSTANDARD_PALETTE=A\\One.MAP\n");
    ASSERT_TRUE(BuildPaletteCatalogue(f, dir.path(), dir.file("Mirabo.ini")));
    ASSERT_EQ(paletteCatalogue.rows.size(), 3u);
    f.SetMode(kRenderMode);
  }
  void TearDown() override {
    // The catalogue is global state, so it is reset to keep it out of later tests.
    paletteCatalogue = PaletteCatalogue{};
    Input::TearDown();
  }
};
}  // namespace

TEST_F(RenderPalettes, KeysAndButtonsMoveThroughTheCatalogue) {
  struct Case {
    std::function<void()> press;
    int row;
  };
  // Up, keypad star and wheel down step to the next row; Down, keypad slash and wheel up step to
  // the previous row, and from row 0 that wraps to row 2. Delete, Insert and button 7 change
  // category: from A, either direction reaches B's only row, 2.
  const Case cases[] = {
      {[] { HandleRenderKey(SDLK_UP); }, 1},
      {[] { HandleRenderKey(SDLK_KP_MULTIPLY); }, 1},
      {[] { HandleRenderKey(SDLK_DOWN); }, 2},  // below the first row: the last
      {[] { HandleRenderKey(SDLK_KP_DIVIDE); }, 2},
      {[] { HandleRenderKey(SDLK_DELETE); }, 2},
      {[] { HandleRenderKey(SDLK_INSERT); }, 2},
      {[] { HandleMouseButtonUp(4); }, 2},
      {[] { HandleMouseButtonUp(5); }, 1},
      {[] { HandleMouseButtonUp(7); }, 2},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SelectPaletteRow(f, 0));
    c.press();
    EXPECT_EQ(paletteCatalogue.current, c.row);
    EXPECT_EQ(f.palette[0].red, 10 * (c.row + 1));
    EXPECT_EQ(f.mode, kRenderMode);
  }
  // Backspace returns to where the last move started.
  ASSERT_TRUE(SelectPaletteRow(f, 0));
  HandleRenderKey(SDLK_UP);
  // Up moves from row 0 to row 1, and Backspace returns to row 0 with its palette reloaded.
  HandleRenderKey(SDLK_BACKSPACE);
  EXPECT_EQ(paletteCatalogue.current, 0);
  EXPECT_EQ(f.palette[0].red, 10);
}

TEST_F(RenderPalettes, HomeInvertsAndCyclingStillLooksTheSame) {
  f.cycleDirection = 1;
  // Inverting also flips the cycle direction, 1 to 0 and back, so the colours keep moving the same
  // way on screen.
  HandleRenderKey(SDLK_HOME);
  EXPECT_EQ(f.invertPalette, 1);
  EXPECT_EQ(f.cycleDirection, 0);
  HandleRenderKey(SDLK_HOME);
  EXPECT_EQ(f.invertPalette, 0);
  EXPECT_EQ(f.cycleDirection, 1);
  // The Explore Mode meanings of the same keys stay out of Render Mode.
  f.SetBailout(4);
  HandleRenderKey(SDLK_INSERT);
  EXPECT_DOUBLE_EQ(f.bailout, 4);
}

// ---- the help pages name the keys these handlers use ------------------------------------------

namespace {
bool HelpHasLine(int mode, const std::string& key, const std::string& what) {
  // The key is padded to 20 columns, followed by the description, e.g. "Insert" and 14 spaces and
  // then "Previous Palette Category". The whole line must match.
  std::string line = key;
  line.resize(20, ' ');
  line += what;
  // Newlines are added around the text so the first and last lines can match as whole lines too.
  const std::string text = "\n" + BuildHelpText(mode) + "\n";
  return text.find("\n" + line + "\n") != std::string::npos;
}
}  // namespace

// Each help line of Render Mode's own keys, pressed as it says, against a catalogue whose
// rows are 0 and 1 (category A) and 2 (category B), starting on row 0.
TEST_F(RenderPalettes, HelpLinesNameTheKeysThatDoWhatTheySay) {
  struct Case {
    const char* key;
    const char* what;
    std::vector<std::function<void()>> presses;  // one per key the line names
    int row;                                      // where each press leaves the catalogue
  };
  const Case cases[] = {
      {"Arrow Down/Up", "Previous/Next Palette", {[] { HandleRenderKey(SDLK_DOWN); }}, 2},
      {"Arrow Down/Up", "Previous/Next Palette", {[] { HandleRenderKey(SDLK_UP); }}, 1},
      {"Mousewheel Up/Down", "Previous/Next Palette", {[] { HandleMouseButtonUp(4); }}, 2},
      {"Mousewheel Up/Down", "Previous/Next Palette", {[] { HandleMouseButtonUp(5); }}, 1},
      {"Keypad / / X(*)", "Previous/Next Palette", {[] { HandleRenderKey(SDLK_KP_DIVIDE); }}, 2},
      {"Keypad / / X(*)", "Previous/Next Palette", {[] { HandleRenderKey(SDLK_KP_MULTIPLY); }}, 1},
      {"Delete / Mouse 7", "Next Palette Category",
       {[] { HandleRenderKey(SDLK_DELETE); }, [] { HandleMouseButtonUp(7); }}, 2},
      {"Insert", "Previous Palette Category", {[] { HandleRenderKey(SDLK_INSERT); }}, 2},
      // End and button 6 open the Palette Room (tests/palette_room/palette_room_test.cpp drives
      // it); with no display here it does not open, and no palette moves.
      {"End / Mouse btn 6", "Enter Palette Room",
       {[] { HandleRenderKey(SDLK_END); }, [] { HandleMouseButtonUp(6); }}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(HelpHasLine(kRenderMode, c.key, c.what));
    for (const auto& press : c.presses) {
      // Each press starts from row 0, so the expected row belongs to that press alone.
      ASSERT_TRUE(SelectPaletteRow(f, 0));
      press();
      EXPECT_EQ(paletteCatalogue.current, c.row);
      EXPECT_EQ(f.mode, kRenderMode);
    }
  }

  // "Keypad Enter / C": both toggle cycling; Return is the global mode switch.
  EXPECT_TRUE(HelpHasLine(kRenderMode, "Keypad Enter / C", "Toggle Auto Color Cycling"));
  for (SDL_Keycode key : {SDLK_KP_ENTER, SDLK_c}) {
    f.colourCycling = 0;
    HandleRenderKey(key);
    EXPECT_EQ(f.colourCycling, 1) << SDL_GetKeyName(key);
  }
  EXPECT_TRUE(HelpHasLine(kRenderMode, "Esc / Return", "Abort Rendering / Back to Explore Mode"));
  f.colourCycling = 0;
  // Return in the Render Mode table leaves cycling as it was; the mode switch comes from
  // GlobalCommand.
  HandleRenderKey(SDLK_RETURN);
  EXPECT_EQ(f.colourCycling, 0);
  GlobalCommand(SDLK_RETURN);
  EXPECT_EQ(f.mode, kExploreMode);

  // "Home / Keypad 0": both invert.
  EXPECT_TRUE(HelpHasLine(kRenderMode, "Home / Keypad 0", "Invert Palette"));
  f.SetMode(kRenderMode);
  f.invertPalette = 0;
  HandleRenderKey(SDLK_HOME);
  EXPECT_EQ(f.invertPalette, 1);
  // The global keypad 0 inverts the palette in Render Mode too, turning Home's inversion off
  // again.
  GlobalCommand(SDLK_KP_0);
  EXPECT_EQ(f.invertPalette, 0);
}

TEST_F(Input, ExploreHelpLinesNameTheButtonsAndModifiersThatDoWhatTheySay) {
  // "Mouse Button 6 / 7  Rotate Left/Right": the extra buttons, held.
  EXPECT_TRUE(HelpHasLine(kExploreMode, "Mouse Button 6 / 7", "Rotate Left/Right"));
  const struct {
    int button;
    const char* message;
  } rotations[] = {{6, "Rotating Left"}, {7, "Rotating Right"}};
  for (const auto& r : rotations) {
    in.buttons = {r.button};
    Frame();
    // Held extra buttons also report the direction of rotation in the status message.
    EXPECT_EQ(f.statusMessage, r.message);
  }
  in.buttons.clear();

  // "Mousewheel Up/Down  Increase/Decrease Iteration Count": the wheel is buttons 4 and 5.
  EXPECT_TRUE(HelpHasLine(kExploreMode, "Mousewheel Up/Down", "Increase/Decrease Iteration Count"));
  f.SetIterations(64);
  const double rotation = f.rotation;
  HandleMouseButtonUp(4);
  EXPECT_EQ(f.iterations, 72);
  HandleMouseButtonUp(5);
  EXPECT_EQ(f.iterations, 64);
  EXPECT_EQ(f.rotation, rotation) << "the wheel does not rotate";

  // "You can HOLD the modifier keys CTRL and SHIFT ...": those two change the steps.
  EXPECT_NE(BuildHelpText(kExploreMode).find("the modifier keys CTRL and SHIFT while"),
            std::string::npos);
  const struct {
    SDL_Keymod mods;
    int step;
  } modifiers[] = {{KMOD_LCTRL, 32}, {KMOD_LSHIFT, 1}, {KMOD_LALT, 8}};
  for (const auto& m : modifiers) {
    in.mods = m.mods;
    Frame();
    EXPECT_EQ(iterationStep, m.step) << "modifiers " << m.mods;
  }
}
