// The parameter dialogs driven through their keys and the status bar's middle click, with no
// window: what each box shows, what it changes, what it records in the history and says.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/mode_events.h"
#include "console/console.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "console/input_state.h"
#include "engine/location_history.h"
#include "app/mode_input.h"
#include "test_support.h"
#include "app/commands.h"
#include "tui/parameter_dialogs.h"
#include "tui/status_bars.h"
#include "widget_harness.h"

namespace {

TEST(FormatReal, ShortAndLongForms) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    bool shortForm;
    const char* text;
  } cases[] = {
      {100.0, true, "100"},
      {2.5, true, "2.5"},
      {0.125, true, "0.125"},
      {0.1, true, "0.1"},
      {0.1, false, "0.1"},
      {12.3456, true, "12.346"},
      {12.3456, false, "12.3455999999999992"},  // the double nearest to 12.3456
      {0.0, true, "0"},
      {0.0, false, "0"},
      {-12.3456, true, "-12.346"},
      {-0.5, true, "-0.5"},  // below 1 in magnitude: the long form even when short
      {0.123456789, true, "0.123456789"},
      {-2.0, false, "-2"},
      {4e-17, false, "0"},  // below 5e-17 nothing is left of 16 decimals
      {6e-17, false, "0.0000000000000001"},
      {1e300, true, nullptr},  // checked below: 301 digits and no point
      {inf, true, "inf"},
      {-inf, false, "-inf"},
  };
  // Each case is traced by its value and form, so a failure names the row that broke, such as
  // "12.3456 long".
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << (c.shortForm ? " short" : " long"));
    const std::string text = FormatReal(c.x, c.shortForm);
    if (c.text) {
      EXPECT_EQ(text, c.text);
    } else {
      // The exact text of 1e300 is not listed; only its shape is checked: 301 characters, no
      // decimal point, and a leading "1000".
      EXPECT_EQ(text.size(), 301u);
      EXPECT_EQ(text.find('.'), std::string::npos);
      EXPECT_EQ(text.substr(0, 4), "1000");
    }
  }
  // NaN is only required to contain "nan" somewhere, so a leading sign in the text still passes.
  EXPECT_NE(FormatReal(std::nan(""), true).find("nan"), std::string::npos);
}

// The pointer of the mouse handling, placed by the test.
class PointerAt final : public InputState {
 public:
  // The cell that MouseCell reports; each click sets it before the handler runs.
  int column = 0, row = 0;
  // No key, modifier or button is ever reported as held, so handlers see a bare click with nothing
  // pressed.
  bool KeyHeld(SDL_Keycode) const override { return false; }
  SDL_Keymod Modifiers() const override { return KMOD_NONE; }
  bool ButtonHeld(int) const override { return false; }
  void MouseCell(int& c, int& r) const override {
    c = column;
    r = row;
  }
};

// theFractal in Explore Mode on an 80 x 50 console, an 800 x 600 picture, an empty history.
struct Dialogs : ::testing::Test {
  WidgetHarness h;
  Fractal f;
  std::string firstFrame;  // the screen while the dialog was first drawn

  // Every test starts from this state, and the table tests call it again before each case. It
  // points the global theFractal at f, clears the quit flag and the shared location history, and
  // installs the first-frame capture.
  void SetUp() override {
    f.renderWidth = 800;
    f.renderHeight = 600;
    f.SetMode(kExploreMode);
    f.SetView(-2.2, -1.5, 0.8, 1.5);
    f.SetIterations(250);
    f.SetBailout(4);
    f.SetRotation(0);
    f.SetStatusMessage("before");
    theFractal = &f;
    quitRequested = 0;
    LocationHistory().clear();
    // Captures the screen only while firstFrame is empty, so after Press clears it the string
    // holds the dialog's first drawing, not what remains after the keys were read.
    h.OnFrame([this](int) {
      if (firstFrame.empty()) firstFrame = h.Screen();
    });
  }
  // Restores the globals so no later test sees theFractal pointing at this fixture's f after it is
  // gone.
  void TearDown() override {
    theFractal = nullptr;
    quitRequested = 0;
    LocationHistory().clear();
  }
  // Runs a key command as the frame loop does, with the keys already typed ahead.
  void Press(SDL_Keycode key, const std::string& keys) {
    h.PushKeys(keys);
    firstFrame.clear();
    GlobalCommand(key);
    ExploreCommand(key);
    EXPECT_FALSE(h.ranAway()) << h.Screen();
  }
  size_t History() const { return LocationHistory().size(); }
  // Searches only the first frame, so text drawn later in the dialog does not count as shown.
  bool Shown(const std::string& text) const {
    return firstFrame.find(text) != std::string::npos;
  }
};

// ---- one-value boxes ---------------------------------------------------------------------

TEST_F(Dialogs, OneValueBoxesApplyTypedValuesAndKeepUntouchedOnesExactly) {
  // A typed value that differs from the current one is applied, adds one history entry and sets a
  // status. Return alone, the same number again, or Escape adds no entry and leaves "before". A
  // lone minus reaches the setters' lower limits: 1 iteration and a bailout of 0. A comma is read
  // as the decimal point. Rotation is kept in radians and shown in degrees: 0.5 rad is 0.5 × 180 /
  // π ≈ 28.648. The trailing space in "Bailout value : 4 " ensures the field holds exactly 4.
  const struct Case {
    const char* name;
    SDL_Keycode key;
    std::function<void(Fractal&)> before;
    const char* keys;
    std::string shows;  // label and text of the field as first drawn
    std::function<bool(const Fractal&)> after;
    size_t entries;
    const char* status;  // nullptr: unchanged
  } cases[] = {
      {"I typed", SDLK_i, [](Fractal&) {}, "500{RET}", "Iterations : 250",
       [](const Fractal& f) { return f.iterations == 500; }, 1, "Iteration Count set to 500"},
      {"I untouched", SDLK_i, [](Fractal&) {}, "{RET}", "Iterations : 250",
       [](const Fractal& f) { return f.iterations == 250; }, 0, nullptr},
      {"I same number typed", SDLK_i, [](Fractal&) {}, "250{RET}", "Iterations : 250",
       [](const Fractal& f) { return f.iterations == 250; }, 0, nullptr},
      {"I lone minus", SDLK_i, [](Fractal&) {}, "-{RET}", "Iterations : 250",
       [](const Fractal& f) { return f.iterations == 1; }, 1, "Iteration Count set to 1"},
      {"I Escape after typing", SDLK_i, [](Fractal&) {}, "500{ESC}{ESC}", "Iterations : 250",
       [](const Fractal& f) { return f.iterations == 250; }, 0, nullptr},
      {"B untouched", SDLK_b, [](Fractal& f) { f.SetBailout(12.3456); }, "{RET}",
       "Bailout value : 12.346", [](const Fractal& f) { return f.bailout == 12.3456; }, 0,
       nullptr},
      {"B Escape", SDLK_b, [](Fractal& f) { f.SetBailout(12.3456); }, "{ESC}",
       "Bailout value : 12.346", [](const Fractal& f) { return f.bailout == 12.3456; }, 0,
       nullptr},
      {"B typed with a comma", SDLK_b, [](Fractal&) {}, "2,5{RET}", "Bailout value : 4 ",
       [](const Fractal& f) { return f.bailout == 2.5; }, 1, "Bailout set to 2.5"},
      {"B lone minus", SDLK_b, [](Fractal&) {}, "-{RET}", "Bailout value : 4 ",
       [](const Fractal& f) { return f.bailout == 0; }, 1, "Bailout set to 0"},
      {"B far longer than its field", SDLK_b, [](Fractal& f) { f.SetBailout(1e300); }, "{RET}",
       // shown by its last characters, as many as the field has cells
       "Bailout value : " + FormatReal(1e300, true).substr(301 - 25),
       [](const Fractal& f) { return f.bailout == 1e300; }, 0, nullptr},
      {"R untouched", SDLK_r, [](Fractal& f) { f.SetRotation(0.5); }, "{RET}",
       "Rotation (degrees) : 28.648", [](const Fractal& f) { return f.rotation == 0.5; }, 0,
       nullptr},
      {"R typed", SDLK_r, [](Fractal& f) { f.SetRotation(0.5); }, "90{RET}",
       "Rotation (degrees) : 28.648",
       [](const Fractal& f) { return std::fabs(f.GetRotationDegrees() - 90) < 1e-12; }, 1,
       "Rotation set to 90.00 degrees"},
  };
  // SetUp runs first so each case starts fresh. The status is set after the before hook, so the
  // message compared is only the dialog's own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.before(f);
    f.SetStatusMessage("before");
    Press(c.key, c.keys);
    EXPECT_TRUE(Shown(c.shows)) << firstFrame;
    EXPECT_TRUE(c.after(f));
    EXPECT_EQ(History(), c.entries);
    EXPECT_EQ(f.statusMessage, c.status ? c.status : "before");
  }
}

// autoIterations takes three states here. 1 means automatic, 0 means a count chosen by the user,
// and -1 means left to the view. Any typed count sets it to 0, and a box closed untouched or by
// Escape leaves it as it was.
TEST_F(Dialogs, ATypedCountHoldsUntilTheColouringDialogTurnsTheAutomaticCountOnAgain) {
  // The cases: (state before, keys of I, state after, count after).
  const struct {
    int before;
    const char* keys;
    int after;
    int iterations;
  } cases[] = {
      {1, "500{RET}", 0, 500},   // typed: the user's count
      {-1, "500{RET}", 0, 500},  // also where the view's depth would have decided
      {1, "{RET}", 1, 250},      // untouched: nothing chosen
      {1, "500{ESC}{ESC}", 1, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    f.autoIterations = c.before;
    Press(SDLK_i, c.keys);
    EXPECT_EQ(f.autoIterations, c.after);
    EXPECT_EQ(f.iterations, c.iterations);
  }
  // The P form: a typed count holds too, an untouched one leaves the state alone.
  SetUp();
  // There is no SetUp between the loop and this part, so f still holds the last case's count of
  // 250.
  f.autoIterations = 1;
  Press(SDLK_p, "{ESC}{RET}");  // OK
  EXPECT_EQ(f.autoIterations, 1);
  // The wheel and the status bar's held buttons are chosen counts as well.
  HandleMouseButtonUp(4);
  EXPECT_EQ(f.autoIterations, 0);

  // The colouring dialog switches the state (its last row), APPLY, then CLOSE; a key a step.
  const std::string toAuto = "{RET}{RET}{RET}{RET}{RET}{RET}{RET}";
  SetUp();
  f.formula = FormulaByNumber(1);
  f.autoIterations = 0;
  // RIGHT flips the switch row; the two Returns and two Escapes finish the dialog as the
  // step-by-step comment above describes. The script feeds one key per frame.
  h.Script().Keys(toAuto + "{RIGHT}{RET}{RET}{ESC}{ESC}");
  GlobalCommand(SDLK_u);
  EXPECT_EQ(f.autoIterations, 1);
  EXPECT_NE(f.statusMessage.find("automatic"), std::string::npos) << f.statusMessage;
  // The bottom bar marks the automatic state with " AUTO ", and the mark disappears once the same
  // keys flip the state back to 0.
  EXPECT_NE(BuildBottomStatusText(f).find(" AUTO "), std::string::npos);
  h.Script().Keys(toAuto + "{RIGHT}{RET}{RET}{ESC}{ESC}");
  GlobalCommand(SDLK_u);
  EXPECT_EQ(f.autoIterations, 0);
  EXPECT_EQ(BuildBottomStatusText(f).find("AUTO"), std::string::npos);
  // Applied without touching the row, a state left to the view stays so.
  f.autoIterations = -1;
  h.Script().Keys("{ESC}{RET}{ESC}{ESC}");
  GlobalCommand(SDLK_u);
  EXPECT_EQ(f.autoIterations, -1);
}

// The cases share one fixture without SetUp between them; Press clears firstFrame, so each title
// is looked for in its own box's first drawing.
TEST_F(Dialogs, BoxesCarryTheirTitles) {
  const struct {
    SDL_Keycode key;
    const char* title;
  } cases[] = {{SDLK_i, "Set Iterations"}, {SDLK_b, "Set Bailout"}, {SDLK_r, "Set Rotation"}};
  for (const auto& c : cases) {
    Press(c.key, "x{ESC}");  // x is refused, but the box is drawn once before Escape
    EXPECT_TRUE(Shown(c.title)) << firstFrame;
  }
}

// ---- the status bar's middle click -------------------------------------------------------

struct StatusBarClicks : Dialogs {
  PointerAt pointer;
  StatusSegments segments;
  // Marking the formula as random with modifiers 1 to 3 in use makes the bar show the seed and
  // modifier segments. The bar text is rebuilt from these values so the segment columns match what
  // a click would hit. Row 49 is the last row of the 50-row console, where the bottom bar is.
  void SetUp() override {
    Dialogs::SetUp();
    f.record.isRandom = 1;
    f.record.modifierUsed[0] = f.record.modifierUsed[1] = f.record.modifierUsed[2] = 1;
    f.modifier3 = 0.25;
    f.randomSeed = 5;
    f.bottomStatusText = BuildBottomStatusText(f);  // as the last frame drew it
    // StatusBarSegments gives each segment's shown flag and column range for the current bar text.
    segments = StatusBarSegments(f, CellPos{0, 0});
    pointer.row = 49;
    SetInputState(&pointer);
  }
  // The pointer object belongs to this fixture, so it is uninstalled before the base TearDown
  // runs.
  void TearDown() override {
    SetInputState(nullptr);
    Dialogs::TearDown();
  }
  // Button 2 is the middle button. As with Press, the keys are queued before the click so the
  // dialog it opens can read them.
  void Click(int column, const std::string& keys) {
    h.PushKeys(keys);
    firstFrame.clear();
    pointer.column = column;
    HandleMouseButtonUp(2);
    EXPECT_FALSE(h.ranAway());
  }
};

TEST_F(StatusBarClicks, MiddleClickTypesTheValueUnderThePointerWithoutHistory) {
  const struct Case {
    int segment;
    const char* keys;
    const char* title;
    std::function<bool(const Fractal&)> after;
    bool changes;
  } cases[] = {
      {kSegmentIterations, "500{RET}", "Set Iterations",
       [](const Fractal& f) { return f.iterations == 500; }, true},
      {kSegmentBailout, "7.5{RET}", "Set Bailout",
       [](const Fractal& f) { return f.bailout == 7.5; }, true},
      {kSegmentModifier1, "-1.5{RET}", "Set Fractal Modifier 1",
       [](const Fractal& f) { return f.modifier1 == -1.5; }, true},
      {kSegmentModifier3, "{RET}", "Set Fractal Modifier 3",
       [](const Fractal& f) { return f.modifier3 == 0.25; }, false},
      {kSegmentSeed, "5{RET}", "Set Random Seed",
       [](const Fractal& f) { return f.randomSeed == 5; }, false},
      {kSegmentSeed, "123{RET}", "Set Random Seed",
       [](const Fractal& f) { return f.randomSeed == 123; }, true},
      // Beyond the int range a seed stops at the range's end instead of wrapping.
      {kSegmentSeed, "99999999999{RET}", "Set Random Seed",
       [](const Fractal& f) { return f.randomSeed == INT_MAX; }, true},
      {kSegmentSeed, "-99999999999{RET}", "Set Random Seed",
       [](const Fractal& f) { return f.randomSeed == INT_MIN; }, true},
  };
  // The middle click never adds a history entry, even when the value changes. Two cases keep their
  // value: modifier 3 is left untouched, and the seed is typed as 5, its current value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetUp();
    // Segments are indexed by the kSegment constants; a hidden segment aborts the case, since a
    // click there would hit something else.
    const StatusSegment& s = segments[static_cast<size_t>(c.segment)];
    ASSERT_TRUE(s.shown);
    // -1 serves as a marker. A changed value restarts rendering at pass 0, and an unchanged one
    // leaves -1 in place.
    f.renderPass = -1;
    // end is one past the segment's last column, as the separator test below relies on, so end - 1
    // is the segment's final cell.
    Click(s.end - 1, c.keys);
    EXPECT_TRUE(Shown(c.title)) << firstFrame;
    EXPECT_TRUE(c.after(f));
    EXPECT_EQ(History(), 0u);
    EXPECT_EQ(f.mode, kExploreMode);
    EXPECT_EQ(h.presents(), 0);  // no render notice
    EXPECT_EQ(f.renderPass, c.changes ? 0 : -1);
  }
  // The seed box changes the picture without a message.
  EXPECT_EQ(f.statusMessage, "before");
}

// A click on a separator column must open nothing. The keys are queued first, so an unchanged
// queue length proves no dialog read them.
TEST_F(StatusBarClicks, NothingOpensOnABarBetweenValues) {
  const int bar = segments[kSegmentIterations].end;  // the separator after ITR
  h.PushKeys("500{RET}");
  const int queued = h.pendingEvents();
  Click(bar, "");
  EXPECT_EQ(h.pendingEvents(), queued);  // nobody read the keys
  EXPECT_EQ(f.iterations, 250);
  EXPECT_EQ(f.mode, kExploreMode);
}

// ---- render notice -------------------------------------------------------------------------

TEST_F(Dialogs, RenderModeShowsTheNoticeWhereTheDialogsPromiseIt) {
  const struct {
    const char* name;
    SDL_Keycode key;
    const char* keys;
    bool notice;
  } cases[] = {
      {"I typed", SDLK_i, "500{RET}", true},
      {"I cancelled", SDLK_i, "{ESC}", true},
      {"B untouched", SDLK_b, "{RET}", true},
      {"R cancelled", SDLK_r, "{ESC}", true},
      {"P OK", SDLK_p, "{ESC}{RET}", true},
      {"P cancelled", SDLK_p, "{ESC}{ESC}", false},
      {"P CANCEL", SDLK_p, "{ESC}{RIGHT}{RET}", false},
      {"M OK", SDLK_m, "{ESC}{RET}", true},
      {"M cancelled", SDLK_m, "{ESC}{ESC}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.SetMode(kRenderMode);
    f.renderPass = 0;  // a picture about to be computed
    const int before = h.presents();
    Press(c.key, c.keys);
    EXPECT_EQ(h.presents() - before, c.notice ? 1 : 0);
    EXPECT_EQ(h.Screen().find("Rendering") != std::string::npos, c.notice) << h.Screen();
    // Refills the screen so a notice left by this case cannot satisfy the next case's search for
    // "Rendering".
    h.Fill(0, 15, 0);
  }
}

// ---- the parameters form -------------------------------------------------------------------

struct ParametersForm : Dialogs {
  // The view edges, bailout, rotation and modifiers are chosen so their shown texts differ from
  // the stored doubles; only an untouched field that keeps its exact value passes the bit-for-bit
  // checks.
  void SetUp() override {
    Dialogs::SetUp();
    // Values whose 16-decimal or short texts are not the values themselves.
    f.SetView(-0.74364388703715870, 0.13182590420531198, -0.74364385703715871,
              0.13182592670531197);
    f.SetBailout(12.3456);
    f.SetRotation(7.0);  // shown as 41.07... degrees
    f.modifier1 = 0.12345678901234567;
    f.modifier2 = -1.0 / 3;
    f.modifier3 = 2.5;
    f.modifier4 = 1e-20;
    f.randomSeed = 42;
    f.SetStatusMessage("before");
  }
  // The defaulted == compares every field exactly, so any value that went through text and came
  // back rounded shows up as a difference.
  struct Values {
    int iterations, seed;
    double bailout, rotation, x1, x2, y1, y2, m1, m2, m3, m4;
    bool operator==(const Values&) const = default;
  };
  Values Now() const {
    return {f.iterations, f.randomSeed, f.bailout, f.rotation, f.x1, f.x2, f.y1,
            f.y2,         f.modifier1,  f.modifier2, f.modifier3, f.modifier4};
  }
};

// Both forms are tried: with isRandom set, the form adds a Random Seed field. OK without edits
// still adds one history entry and the "Fractal Parameters Changed" status, with no alert.
TEST_F(ParametersForm, OkWithoutEditsKeepsEveryValueBitForBit) {
  for (int random : {0, 1}) {
    SCOPED_TRACE(random ? "with seed" : "without seed");
    SetUp();
    f.record.isRandom = random;
    const Values before = Now();
    Press(SDLK_p, "{ESC}{RET}");  // Escape in the first field reaches the buttons, OK
    EXPECT_TRUE(Shown("Set Fractal Parameters"));
    EXPECT_TRUE(Shown("X 1 "));
    EXPECT_TRUE(Shown("Fractal Modifier 4"));
    EXPECT_EQ(Shown("Random Seed"), random == 1) << firstFrame;
    EXPECT_TRUE(Now() == before);
    EXPECT_EQ(History(), 1u);
    EXPECT_EQ(f.statusMessage, "Fractal Parameters Changed");
    EXPECT_EQ(f.statusMessageAlert, 0);
  }
}

// Typed edges in the wrong order come out sorted. A view whose width is emptied or narrower than
// double can resolve for the picture is refused with the alert "End of precision". The other
// fields still apply, as the iteration count of 100 in the emptied case shows, and one history
// entry is added either way.
TEST_F(ParametersForm, TypedViewsAreOrderedAndTooSmallOnesRefused) {
  const struct Case {
    const char* name;
    const char* keys;  // X 1, X 2, Y 1, Y 2, then Iterations (Escape there: to the buttons)
    double x1, x2, y1, y2;  // NAN: the old edge
    int iterations;
    const char* status;
  } cases[] = {
      {"typed", "-1{RET}1{RET}-0.5{RET}0.5{RET}{ESC}{RET}", -1, 1, -0.5, 0.5, 250,
       "Fractal Parameters Changed"},
      {"swapped", "1{RET}-1{RET}0.5{RET}-0.5{RET}{ESC}{RET}", -1, 1, -0.5, 0.5, 250,
       "Fractal Parameters Changed"},
      {"one edge typed", "{RET}{RET}{RET}1{RET}{ESC}{RET}", NAN, NAN, NAN, 1, 250,
       "Fractal Parameters Changed"},
      // Six digits fit the field; the seventh is refused.
      {"huge iteration count", "{RET}{RET}{RET}{RET}9999999{RET}{ESC}{RET}", NAN, NAN, NAN, NAN,
       999999, "Fractal Parameters Changed"},
      {"emptied width", "0{RET}{BS}{RET}{RET}{RET}100{RET}{ESC}{RET}", NAN, NAN, NAN, NAN, 100,
       "End of precision"},
      {"below a pixel's precision", "0{RET}0.00000000000001{RET}{RET}{RET}{ESC}{RET}", NAN,
       NAN, NAN, NAN, 250, "End of precision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Double's limit, as without a deep path (typed views below it: deep_view_texts_test.cpp).
    f.deepZoom = 0;
    f.SetIterations(250);
    const Values before = Now();
    // A NaN edge in the table means the edge must keep its value from before.
    Press(SDLK_p, c.keys);
    const Values now = Now();
    EXPECT_EQ(now.x1, std::isnan(c.x1) ? before.x1 : c.x1);
    EXPECT_EQ(now.x2, std::isnan(c.x2) ? before.x2 : c.x2);
    EXPECT_EQ(now.y1, std::isnan(c.y1) ? before.y1 : c.y1);
    EXPECT_EQ(now.y2, std::isnan(c.y2) ? before.y2 : c.y2);
    EXPECT_EQ(now.iterations, c.iterations);
    EXPECT_EQ(now.bailout, before.bailout);
    EXPECT_EQ(now.rotation, before.rotation);
    EXPECT_EQ(now.m1, before.m1);
    EXPECT_EQ(History(), 1u);
    EXPECT_EQ(f.statusMessage, c.status);
    EXPECT_EQ(f.statusMessageAlert, std::string(c.status) == "End of precision" ? 1 : 0);
  }
}

// Emptied iterations fall to 1 and a bailout of -3 becomes 0. The seed typed beyond the int range
// stops at INT_MAX. Modifier 4, left untouched, keeps 1e-20 exactly.
TEST_F(ParametersForm, EmptiedAndOutOfRangeFieldsAreClampedBySetters) {
  f.record.isRandom = 1;
  // X1..Y2 untouched; Iterations emptied; Bailout "-3"; Rotation 45; M1..M4 untouched;
  // the seed far beyond the int range.
  Press(SDLK_p,
        "{RET}{RET}{RET}{RET}{BS}{RET}-3{RET}45{RET}{RET}{RET}{RET}{RET}99999999999{RET}{RET}");
  EXPECT_EQ(f.iterations, 1);
  EXPECT_EQ(f.bailout, 0);
  EXPECT_NEAR(f.GetRotationDegrees(), 45, 1e-12);
  EXPECT_EQ(f.randomSeed, INT_MAX);
  EXPECT_EQ(f.modifier4, 1e-20);
  EXPECT_EQ(f.statusMessage, "Fractal Parameters Changed");
}

// Two ways to cancel are tried: a second Escape on the buttons, and RIGHT then Return on the
// CANCEL button. Neither adds history nor changes the status.
TEST_F(ParametersForm, CancelChangesNothing) {
  for (const char* keys : {"5{RET}{ESC}{ESC}", "5{RET}{ESC}{RIGHT}{RET}"}) {
    SCOPED_TRACE(keys);
    SetUp();
    const Values before = Now();
    Press(SDLK_p, keys);
    EXPECT_TRUE(Now() == before);
    EXPECT_EQ(History(), 0u);
    EXPECT_EQ(f.statusMessage, "before");
  }
}

// ---- the modifiers form --------------------------------------------------------------------

TEST_F(Dialogs, ModifierFormOffersTheModifiersInUse) {
  // In these cases the form always offers M1 and M2. Its third row is M3 only when M3 is in use,
  // and M4 is offered exactly when M3 is, whatever M4's own flag says. OK adds one history entry
  // even with no edits, as the "M1+M2+M4" case shows.
  const struct Case {
    const char* name;
    int used[4];
    const char* keys;
    bool showsM3, showsM4;
    double m1, m2, m3, m4;  // after OK
  } cases[] = {
      // M1 and M2: an empty third row, M4 not offered.
      {"M1+M2", {1, 1, 0, 0}, "{RET}2.5{RET}{RET}", false, false, 0.12345678901234567, 2.5, 0.75,
       0.12345678901234567},
      {"M1+M2+M4", {1, 1, 0, 1}, "{RET}{RET}{RET}", false, false, 0.12345678901234567, 0.5,
       0.75, 0.12345678901234567},
      {"M1+M2+M3", {1, 1, 1, 0}, "{RET}{RET}3{RET}{RET}{RET}", true, true, 0.12345678901234567,
       0.5, 3, 0.12345678901234567},
      {"all four", {1, 1, 1, 1}, "{RET}{RET}{RET}-4{RET}{RET}", true, true, 0.12345678901234567,
       0.5, 0.75, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int k = 0; k < 4; ++k) f.record.modifierUsed[k] = c.used[k];
    f.modifier1 = 0.12345678901234567;  // short form 0.1234567890123457: not the value
    f.modifier2 = 0.5;
    f.modifier3 = 0.75;
    f.modifier4 = 0.12345678901234567;
    Press(SDLK_m, c.keys);
    EXPECT_TRUE(Shown("Set Fractal Modifier")) << firstFrame;
    // The field shows the shortened text, yet the value is still kept exactly when untouched, as
    // the m1 checks below confirm.
    EXPECT_TRUE(Shown("Fractal Modifier 1 : 0.1234567890123457")) << firstFrame;
    EXPECT_TRUE(Shown("Fractal Modifier 2 : 0.5")) << firstFrame;
    EXPECT_EQ(Shown("Fractal Modifier 3"), c.showsM3) << firstFrame;
    EXPECT_EQ(Shown("Fractal Modifier 4"), c.showsM4) << firstFrame;
    EXPECT_EQ(f.modifier1, c.m1);
    EXPECT_EQ(f.modifier2, c.m2);
    EXPECT_EQ(f.modifier3, c.m3);
    EXPECT_EQ(f.modifier4, c.m4);
    EXPECT_EQ(History(), 1u);
    EXPECT_EQ(f.statusMessage, "Fractal Modifier changed");
  }
}

TEST_F(Dialogs, ModifierFormCancelledChangesNothing) {
  f.modifier1 = 1.25;
  Press(SDLK_m, "7{RET}{ESC}{ESC}");
  EXPECT_EQ(f.modifier1, 1.25);
  EXPECT_EQ(History(), 0u);
  EXPECT_EQ(f.statusMessage, "before");
}

// ---- aspect ratio ------------------------------------------------------------------------

struct AspectRatio : Dialogs {
  TempDir dir;
  std::string savedSettingsPath;
  // The settings file is redirected into a temporary directory and restored in TearDown. The view
  // is made square, so the ratio is 1 before any correction.
  void SetUp() override {
    Dialogs::SetUp();
    savedSettingsPath = settingsPath;
    settingsPath = dir.file("Mirabo.ini");
    f.SetView(-1, -1, 1, 1);
  }
  void TearDown() override {
    settingsPath = savedSettingsPath;
    Dialogs::TearDown();
  }
  // The width of the view divided by its height: 1 after SetUp.
  double Ratio() const { return f.extentX / f.extentY; }
  // Keys one per frame: the message box waits for a key only after emptying the queue.
  void PressScripted(const std::string& keys) {
    h.Script().Keys(keys);
    firstFrame.clear();
    // Keypad 5 opens the aspect-ratio list in Explore Mode.
    ExploreCommand(SDLK_KP_5);
    EXPECT_FALSE(h.ranAway()) << h.Screen();
  }
};

// Current resolution takes the picture's 800 × 600, giving 4/3. Custom with no settings starts the
// form at 1920 and reaches 16/9. The settings' 500 × 1000 gives 0.5. In every case one history
// entry is added and the settings file stays byte-for-byte as written.
TEST_F(AspectRatio, CorrectsForTheCurrentOrATypedSize) {
  const struct Case {
    const char* name;
    const char* ini;
    const char* keys;
    const char* formShows;  // nullptr: no form
    double ratio;
  } cases[] = {
      {"current resolution", "", "{RET}", nullptr, 4.0 / 3},
      {"custom default", "", "{DOWN}{RET}{ESC}{RET}", "Bitmap Width (pixel)  : 1920", 16.0 / 9},
      {"custom from the settings", "[RENDER_TO_FILE]\nBITMAP_WIDTH=500\nBITMAP_HEIGHT=1000\n",
       "{DOWN}{RET}{ESC}{RET}", "Bitmap Height (pixel) : 1000", 0.5},
      {"custom typed", "", "{DOWN}{RET}1920{RET}1080{RET}{RET}", "Bitmap Height (pixel) : 1080",
       16.0 / 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    dir.write("Mirabo.ini", c.ini);
    std::string form;
    // This replaces the fixture's frame hook. It also keeps the first screen on which the size
    // form appears, because the list is drawn before it.
    h.OnFrame([&](int) {
      if (form.empty() && h.Screen().find("Bitmap Width") != std::string::npos)
        form = h.Screen();
      if (firstFrame.empty()) firstFrame = h.Screen();
    });
    PressScripted(c.keys);
    EXPECT_NE(firstFrame.find("Correct Aspect Ratio for custom resolution"), std::string::npos);
    if (c.formShows) {
      EXPECT_NE(form.find(c.formShows), std::string::npos) << form;
    }
    EXPECT_NEAR(Ratio(), c.ratio, 1e-12);
    EXPECT_EQ(History(), 1u);
    EXPECT_EQ(f.statusMessage, "Aspect ratio corrected");
    EXPECT_EQ(dir.read("Mirabo.ini"), c.ini);  // typed sizes are not written back
  }
}

// A width of 9 shows the "Minimum Image Size" message and then the form again with the typed
// width. Typing 30 × 10 then gives a ratio of 3. An unreadable width from the settings is shown as
// 0 and also triggers the message. The Cancel item and Escape on the list skip the message
// entirely and report "Operation Canceled".
TEST_F(AspectRatio, TooSmallSizesAskAgainAndCancellingSaysSo) {
  const struct Case {
    const char* name;
    const char* ini;
    const char* keys;
    const char* afterMessage;  // keys once the message box waits (it drops keys typed ahead)
    int messages;          // "Minimum Image Size" boxes seen
    const char* formAgain;  // text of the form when shown again, nullptr: not shown again
    double ratio;           // 1: unchanged
    const char* status;
  } cases[] = {
      {"width 9, then cancelled", "", "{DOWN}{RET}9{RET}{RET}{RET}", "{RET}{ESC}{RIGHT}{RET}", 1,
       "Bitmap Width (pixel)  : 9", 1, "Operation Canceled"},
      {"width 9, then 30 x 10", "", "{DOWN}{RET}9{RET}{RET}{RET}", "{RET}30{RET}10{RET}{RET}", 1,
       "Bitmap Height (pixel) : 1080", 3, "Aspect ratio corrected"},
      {"unreadable width", "[RENDER_TO_FILE]\nBITMAP_WIDTH=abc\n", "{DOWN}{RET}{ESC}{RET}",
       "{RET}{ESC}{ESC}", 1, "Bitmap Width (pixel)  : 0", 1, "Operation Canceled"},
      {"Cancel item", "", "{DOWN}{DOWN}{RET}", "", 0, nullptr, 1, "Operation Canceled"},
      {"Escape on the list", "", "{ESC}", "", 0, nullptr, 1, "Operation Canceled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    dir.write("Mirabo.ini", c.ini);
    int messages = 0;
    bool inMessage = false;
    std::string again;
    // Counts each entry into the message box. It also keeps the screen of the form as it reappears
    // once the box has gone.
    h.OnFrame([&](int) {
      const std::string screen = h.Screen();
      const bool message = screen.find("Minimum Image Size is 10 x 10") != std::string::npos;
      if (message && !inMessage) ++messages;
      if (!message && inMessage && screen.find("Bitmap Width") != std::string::npos)
        again = screen;
      inMessage = message;
    });
    // The later keys are scripted after a pause, so they arrive only once the message box waits
    // for a key, since it drops any typed ahead.
    h.Script().Keys(c.keys).Wait(40).Keys(c.afterMessage);
    // All keys are already scripted, so the command runs with nothing added.
    PressScripted("");
    EXPECT_EQ(messages, c.messages);
    if (c.formAgain) {
      EXPECT_NE(again.find(c.formAgain), std::string::npos) << again;
    }
    EXPECT_NEAR(Ratio(), c.ratio, 1e-12);
    // A ratio still at 1 means nothing was applied, which must leave no history entry.
    EXPECT_EQ(History(), c.ratio == 1 ? 0u : 1u);
    EXPECT_EQ(f.statusMessage, c.status);
  }
}

// ---- a window closed inside a dialog -----------------------------------------------------

TEST_F(Dialogs, ClosingTheWindowInsideADialogChangesNothing) {
  const struct {
    const char* name;
    SDL_Keycode key;
    const char* keys;
  } cases[] = {
      {"I", SDLK_i, "500"},          {"B", SDLK_b, "7"},
      {"R", SDLK_r, "45"},           {"P", SDLK_p, "5{RET}3"},
      {"M", SDLK_m, "5{RET}"},       {"Keypad 5", SDLK_KP_5, ""},
      {"Keypad 5 form", SDLK_KP_5, "{DOWN}{RET}1920{RET}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    f.SetView(-1, -1, 1, 1);
    f.SetStatusMessage("before");
    f.modifier1 = 1.25;
    h.PushKeys(c.keys);
    h.PushQuit();
    GlobalCommand(c.key);
    ExploreCommand(c.key);
    EXPECT_FALSE(h.ranAway());
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(f.iterations, 250);
    EXPECT_EQ(f.bailout, 4);
    EXPECT_EQ(f.rotation, 0);
    EXPECT_EQ(f.modifier1, 1.25);
    EXPECT_EQ(f.x1, -1);
    EXPECT_EQ(f.x2, 1);
    EXPECT_EQ(History(), 0u);
    EXPECT_EQ(f.statusMessage, "before");
    // Both quit flags are cleared so the next case's dialog is not ended before it reads its keys.
    console.consoleQuit = 0;
    quitRequested = 0;
  }
}

}  // namespace
