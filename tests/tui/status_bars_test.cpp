// The overlays of Explore Mode read back from the console cells: both status bars with their
// fields and hover, the waypoint position, the magnifier's place, zoom and samples, and the
// verbose window.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "console/console.h"
#include "engine/fractal.h"
#include "tui/status_bars.h"

namespace {
constexpr char kBar = static_cast<char>(179);
constexpr double kPi = 3.14159265358979323846;

// "|" in the expected texts stands for the bar character.
std::string Bars(std::string text) {
  for (char& c : text)
    if (c == '|') c = kBar;
  return text;
}

std::string RowText(int y, int x = 0, int count = -1) {
  if (count < 0) count = console.columns - x;
  std::string s;
  for (int i = x; i < x + count; ++i) {
    const int c = console.cells[static_cast<size_t>(i + y * console.columns)].character;
    s += c == 0 ? ' ' : static_cast<char>(c);
  }
  return s;
}

const ConsoleCell& Cell(int x, int y) {
  return console.cells[static_cast<size_t>(x + y * console.columns)];
}

// Which quarter of the plane around the origin a point lies in, as a colour index; the
// gradient shows it as 'a' to 'd'.
int formulaCalls = 0;
int Quadrant(const Fractal&, double x, double y) {
  ++formulaCalls;
  return (x > 0 ? 1 : 0) + (y > 0 ? 2 : 0);
}
int returnedIndex = 0;
int FixedIndex(const Fractal&, double, double) { return returnedIndex; }

// An 80 x 50 grid of '.' in 15 on 0, and a view 4 x 2.5 about the origin: one cell is 0.05
// each way, the cell (40, 25) lies on the origin.
struct Overlays : ::testing::Test {
  std::unique_ptr<Fractal> f;
  void SetUp() override { Make(80, 50); }
  void Make(int columns, int rows) {
    qConsole_AllocateCells(columns, rows, '.', 15, 0);
    f = std::make_unique<Fractal>();
    f->iterations = 64;
    f->bailout = 4;
    f->modifier1 = 1;
    f->modifier2 = 2;
    f->record.modifierUsed[0] = f->record.modifierUsed[1] = 1;
    f->record.modifierUsed[2] = f->record.modifierUsed[3] = 0;
    f->record.isRandom = 0;
    f->maxFps = 60;
    f->framesPerSecond = 12;
    f->SetRotation(0);
    f->SetView(-2, -1.25, 2, 1.25);
    f->formula = Quadrant;
    f->gradientLength = 4;
    f->colourCount = 4;
    for (int k = 0; k < 4; ++k) f->gradient[static_cast<size_t>(k)] = {'a' + k, 10 + k, k, 0};
    f->SetStatusMessage("Zooming in");
    formulaCalls = 0;
  }
};
}  // namespace

TEST_F(Overlays, BottomTextListsTheUsedValues) {
  struct Case {
    int used[4];
    int random;
    double m3, m4;
    const char* expected;
  };
  const Case cases[] = {
      {{1, 1, 0, 0}, 0, 0, 0, "ITR 64 | BAI 4.00 | FM1 1.000 | FM2 2.000 |"},
      {{0, 0, 0, 0}, 0, 0, 0, "ITR 64 | BAI 4.00 |"},
      {{0, 0, 1, 0}, 1, -0.25, 0, "ITR 64 | BAI 4.00 | FM3 -0.250 | R |"},
      {{1, 1, 1, 1}, 1, 3, 4.5, "ITR 64 | BAI 4.00 | FM1 1.000 | FM2 2.000 | FM3 3.000 | FM4 4.500 | R |"},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) f->record.modifierUsed[k] = c.used[k];
    f->record.isRandom = c.random;
    f->modifier3 = c.m3;
    f->modifier4 = c.m4;
    EXPECT_EQ(BuildBottomStatusText(*f), Bars(c.expected));
  }
}

TEST_F(Overlays, BarsShowMessageValuesAndFrameRateInTheirColours) {
  DrawStatusBars(*f, CellPos{40, 20});
  EXPECT_EQ(RowText(0), "Zooming in" + std::string(70, ' '));
  EXPECT_EQ(RowText(49, 0, 43), Bars("ITR 64 | BAI 4.00 | FM1 1.000 | FM2 2.000 |"));
  EXPECT_EQ(RowText(49, 43, 37), std::string(32, ' ') + "12/60");
  EXPECT_EQ(f->bottomStatusText, Bars("ITR 64 | BAI 4.00 | FM1 1.000 | FM2 2.000 |"));
  for (int y : {0, 49})
    for (int x : {0, 20, 79}) {
      EXPECT_EQ(Cell(x, y).foreground, 0) << x << "," << y;
      EXPECT_EQ(Cell(x, y).background, 7) << x << "," << y;
      EXPECT_EQ(Cell(x, y).blink, 0) << x << "," << y;
    }
  EXPECT_EQ(RowText(1), std::string(80, '.'));  // the picture between the bars is left alone

  f->SetStatusMessage("End of precision", 1);
  DrawStatusBars(*f, CellPos{40, 20});
  EXPECT_EQ(Cell(0, 0).blink, 1);
  EXPECT_EQ(Cell(15, 0).blink, 1);
  EXPECT_EQ(Cell(16, 0).blink, 0);

  // Switched off, nothing is drawn at all.
  qConsole_AllocateCells(80, 50, '.', 15, 0);
  f->SetShowStatusBars(0);
  DrawStatusBars(*f, CellPos{40, 20});
  EXPECT_EQ(RowText(0), std::string(80, '.'));
  EXPECT_EQ(RowText(49), std::string(80, '.'));
}

TEST_F(Overlays, TheFieldUnderTheMouseIsInvertedAndReportedAlone) {
  f->record.isRandom = 1;
  // "ITR 64 | BAI 4.00 | FM1 1.000 | FM2 2.000 | R |": bars at 7, 18, 30, 42, 46.
  struct Case {
    CellPos mouse;
    StatusField field;
    int first, end;  // the inverted columns
  };
  const Case cases[] = {
      {{0, 49}, StatusField::Iterations, 0, 7},
      {{6, 49}, StatusField::Iterations, 0, 7},
      {{7, 49}, StatusField::None, 0, 0},  // on a bar
      {{8, 49}, StatusField::Bailout, 8, 18},
      {{17, 49}, StatusField::Bailout, 8, 18},
      {{25, 49}, StatusField::Modifier1, 19, 30},
      {{40, 49}, StatusField::Modifier2, 31, 42},
      {{44, 49}, StatusField::Seed, 43, 46},
      {{46, 49}, StatusField::None, 0, 0},
      {{60, 49}, StatusField::None, 0, 0},  // past the text
      {{10, 48}, StatusField::None, 0, 0},  // another row
      {{10, 0}, StatusField::None, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mouse " << c.mouse.x << "," << c.mouse.y);
    DrawStatusBars(*f, c.mouse);
    for (int x = 0; x < 80; ++x) {
      const bool inverted = x >= c.first && x < c.end;
      EXPECT_EQ(Cell(x, 49).foreground, inverted ? 7 : 0) << "column " << x;
      EXPECT_EQ(Cell(x, 49).background, inverted ? 0 : 7) << "column " << x;
    }
    EXPECT_EQ(StatusBarFieldAt(*f, c.mouse.x, c.mouse.y), c.field);
    int hovered = 0;
    for (const StatusSegment& s : StatusBarSegments(*f, c.mouse)) hovered += s.hovered;
    EXPECT_EQ(hovered, c.field == StatusField::None ? 0 : 1);
  }

  // Fields not shown are never hovered, and a hidden bar has no fields to click.
  const StatusSegments s = StatusBarSegments(*f, CellPos{25, 49});
  EXPECT_FALSE(s[kSegmentModifier3].shown);
  EXPECT_FALSE(s[kSegmentModifier4].shown);
  EXPECT_TRUE(s[kSegmentSeed].shown);
  f->SetShowStatusBars(0);
  EXPECT_EQ(StatusBarFieldAt(*f, 8, 49), StatusField::None);
}

TEST_F(Overlays, WaypointPositionStandsAtTheRightOfTheTopBar) {
  auto row = [](const char* time) {
    decltype(Fractal::waypointTable)::value_type r;
    r[12] = time;
    return r;
  };
  struct Case {
    int rows, current;
    const char* statusText;
    const char* expected;
  };
  const Case cases[] = {
      {2, 0, "", "| 1 / 2 "},
      {2, 1, "", "| 2 / 2 | 5.00"},
      {3, 2, "", "| 3 / 3 | 0.25"},
      {2, 1, "Preview", "| 2 / 2 Preview"},  // the preview's text replaces the time
      {0, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    f->waypointTable.clear();
    const char* times[] = {"5.000000", "5.000000", "0.250000"};
    for (int i = 0; i < c.rows; ++i) f->waypointTable.push_back(row(times[i]));
    f->currentWaypoint = c.current;
    f->waypointStatusText = c.statusText;
    const std::string expected = Bars(c.expected);
    EXPECT_EQ(BuildWaypointPosition(*f), expected);
    DrawStatusBars(*f, CellPos{0, 20});
    const int n = static_cast<int>(expected.size());
    EXPECT_EQ(RowText(0, 80 - n, n), expected);
    EXPECT_EQ(RowText(0, 0, 10), "Zooming in");
  }
}

TEST_F(Overlays, MagnifierSitsAboveTheBottomBarAndZoomsInSteps) {
  struct Case {
    int bars, factor;
    int boxY;
    const char* title;
    double scale;  // of the view's width and height
  };
  const Case cases[] = {
      {1, 5, 30, "X 6", 1.0 / 32}, {0, 5, 31, "X 6", 1.0 / 32}, {1, 0, 30, "X 1", 1.0},
      {1, -1, 30, "/ 2", 1.5},     {1, 1, 30, "X 2", 0.5},      {1, -3, 30, "/ 4", 3.375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.factor << " bars " << c.bars);
    f->SetShowStatusBars(c.bars);
    f->magnifyFactor = c.factor;
    const MagnifierLayout m = MagnifierLayoutFor(*f, CellPos{40, 25});
    EXPECT_EQ(m.width, 26);
    EXPECT_EQ(m.height, 16);
    EXPECT_EQ(m.boxX, 51);
    EXPECT_EQ(m.boxY, c.boxY);
    EXPECT_EQ(m.title, c.title);
    EXPECT_NEAR(m.areaWidth, 4 * c.scale, 1e-12);
    EXPECT_NEAR(m.areaHeight, 2.5 * c.scale, 1e-12);
    EXPECT_NEAR(m.cellWidth, 4 * c.scale / 26, 1e-12);
    EXPECT_FALSE(m.beyondPrecision);

    qConsole_AllocateCells(80, 50, '.', 15, 0);
    f->magnifier = 1;
    DrawMagnifier(*f, CellPos{40, 25});
    // The frame is 28 x 18; everything around it is untouched.
    EXPECT_EQ(RowText(c.boxY - 1, 50, 30), std::string(30, '.'));
    EXPECT_EQ(RowText(c.boxY + 18, 50, 30), std::string(30, '.'));
    EXPECT_EQ(Cell(50, c.boxY + 5).character, '.');
    EXPECT_EQ(Cell(79, c.boxY + 5).character, '.');
    EXPECT_NE(Cell(51, c.boxY + 5).character, '.');
    EXPECT_NE(Cell(78, c.boxY + 5).character, '.');
    EXPECT_NE(RowText(c.boxY, 51, 28).find(c.title), std::string::npos);
    EXPECT_GE(Cell(65, c.boxY + 8).foreground, 10);  // a sample, in gradient colours
  }
  // The point under the mouse is the centre of what is magnified.
  const MagnifierLayout m = MagnifierLayoutFor(*f, CellPos{60, 10});
  EXPECT_NEAR(m.centreX, 1.0, 1e-12);
  EXPECT_NEAR(m.centreY, 0.75, 1e-12);

  // Off, nothing is drawn.
  qConsole_AllocateCells(80, 50, '.', 15, 0);
  f->magnifier = 0;
  DrawMagnifier(*f, CellPos{40, 25});
  for (const ConsoleCell& cell : console.cells) ASSERT_EQ(cell.character, '.');
}

TEST_F(Overlays, MagnifiedSamplesAreOrientedLikeTheView) {
  // At X 1 about the origin, each corner of the magnifier lies in the same quarter of the
  // plane as the same corner of the view, whatever the rotation.
  f->magnifier = 1;
  f->magnifyFactor = 0;
  const int left = 52, top = 31, right = 77, bottom = 46;
  for (double degrees : {0.0, 30.0, 90.0, 180.0, 250.0}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    f->SetRotation(degrees * kPi / 180);
    DrawMagnifier(*f, CellPos{40, 25});
    const struct {
      int x, y, viewX, viewY;
    } corners[] = {{left, top, 0, 0}, {right, top, 79, 0}, {left, bottom, 0, 49},
                   {right, bottom, 79, 49}};
    for (const auto& c : corners) {
      double x, y;
      f->CellToPlane(c.viewX, c.viewY, x, y);
      EXPECT_EQ(Cell(c.x, c.y).character, 'a' + Quadrant(*f, x, y)) << c.x << "," << c.y;
      EXPECT_EQ(Cell(c.x, c.y).blink, 0);
    }
  }
  // One sample per cell, no more.
  f->SetRotation(0);
  formulaCalls = 0;
  DrawMagnifier(*f, CellPos{40, 25});
  EXPECT_EQ(formulaCalls, 26 * 16);

  // A reversed gradient is read from the other end.
  f->invertGradient = 1;
  DrawMagnifier(*f, CellPos{40, 25});
  EXPECT_EQ(Cell(left, top).character, 'a' + 3 - 2);  // the top left quarter is index 2

  // Indices outside the gradient show its ends instead of reading past the table.
  f->invertGradient = 0;
  f->formula = FixedIndex;
  const struct {
    int index;
    int character;
  } outside[] = {{-7, 'a'}, {99999, 'd'}, {2, 'c'}};
  for (const auto& o : outside) {
    returnedIndex = o.index;
    DrawMagnifier(*f, CellPos{40, 25});
    EXPECT_EQ(Cell(60, 40).character, o.character) << o.index;
  }
}

TEST_F(Overlays, TooDeepAZoomShowsEndOfPrecisionInsteadOfSamples) {
  f->magnifier = 1;
  f->magnifyFactor = 5;
  // 1e-14 / 32 / 26 is below 1e-16 per cell.
  f->SetView(-5e-15, -5e-15, 5e-15, 5e-15);
  EXPECT_TRUE(MagnifierLayoutFor(*f, CellPos{40, 25}).beyondPrecision);
  formulaCalls = 0;
  DrawMagnifier(*f, CellPos{40, 25});
  EXPECT_EQ(formulaCalls, 0);
  // Centred in the 26 x 16 interior from (52, 31): column 52 + 13 - 8, row 31 + 8.
  EXPECT_EQ(RowText(39, 57, 16), "End of precision");
  for (int x = 57; x < 73; ++x) {
    EXPECT_EQ(Cell(x, 39).blink, 1);
    EXPECT_EQ(Cell(x, 39).foreground, 7);
    EXPECT_EQ(Cell(x, 39).background, 0);
  }
  // Far out, the magnifier still samples.
  f->magnifyFactor = -40;
  EXPECT_FALSE(MagnifierLayoutFor(*f, CellPos{40, 25}).beyondPrecision);
  f->magnifyFactor = 1 << 30;  // held down for ever: no overflow, just the notice
  EXPECT_TRUE(MagnifierLayoutFor(*f, CellPos{40, 25}).beyondPrecision);
  EXPECT_EQ(MagnifyFactorText(2147483647), "X 2147483648");
  EXPECT_EQ(MagnifyFactorText(-2147483647 - 1), "/ 2147483649");
}

TEST_F(Overlays, MagnifierOnGridsTooSmallForItDrawsNothingOutside) {
  for (auto [columns, rows] : {std::pair{2, 2}, std::pair{5, 4}, std::pair{3, 30}}) {
    SCOPED_TRACE(testing::Message() << columns << " x " << rows);
    Make(columns, rows);
    f->magnifier = 1;
    DrawExploreOverlays(*f);
    EXPECT_EQ(console.cells.size(), static_cast<size_t>(columns * rows));
  }
}

TEST_F(Overlays, VerboseWindowListsTheParametersBelowTheTopBar) {
  f->modifier1 = 0.5;
  f->modifier3 = -1;
  f->SetRotation(0.25);
  f->speedFactor = 2;
  const std::array<std::string, 18> expected = {
      "M_1  0.5000000000000000",  "M_2  2.0000000000000000",  "M_3  -1.0000000000000000",
      "M_4  0.0000000000000000",  "",
      "ITR  64",                  "BAI  4.0000000000000000",  "",
      "X_1  -2.0000000000000000", "X_2  2.0000000000000000",  "Y_1  -1.2500000000000000",
      "Y_2  1.2500000000000000",  "",
      "R_W  4.0000000000000000",  "R_H  2.5000000000000000",  "",
      "ROT  0.2500000000000000",  "SPD  2.0000000000000000",
  };
  EXPECT_EQ(VerboseInfoLines(*f), expected);

  for (int bars : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "bars " << bars);
    qConsole_AllocateCells(80, 50, '.', 15, 0);
    f->SetShowStatusBars(bars);
    f->verboseInfo = 1;
    DrawVerboseInfo(*f);
    const int top = 1 + bars;
    // (24 + 4) x 22 from column 1: the longest line is 24 characters.
    EXPECT_EQ(Cell(0, top + 5).character, '.');
    EXPECT_NE(Cell(1, top + 5).character, '.');
    EXPECT_NE(Cell(28, top + 5).character, '.');
    EXPECT_EQ(Cell(29, top + 5).character, '.');
    EXPECT_EQ(RowText(top - 1, 1, 28), std::string(28, '.'));
    EXPECT_NE(Cell(5, top + 21).character, '.');
    EXPECT_EQ(Cell(5, top + 22).character, '.');
    for (size_t n = 0; n < expected.size(); ++n)
      EXPECT_EQ(RowText(top + 2 + static_cast<int>(n), 3, static_cast<int>(expected[n].size())),
                expected[n]);
    EXPECT_EQ(Cell(3, top + 2).foreground, 7);
    EXPECT_EQ(Cell(3, top + 2).background, 0);
  }
  qConsole_AllocateCells(80, 50, '.', 15, 0);
  f->verboseInfo = 0;
  DrawVerboseInfo(*f);
  for (const ConsoleCell& cell : console.cells) ASSERT_EQ(cell.character, '.');
}

TEST_F(Overlays, SwitchesSayWhatTheyDid) {
  SetVerboseInfo(*f, 1);
  EXPECT_EQ(f->verboseInfo, 1);
  EXPECT_EQ(f->statusMessage, "Verbose Info enabled");
  SetVerboseInfo(*f, 0);
  EXPECT_EQ(f->statusMessage, "Verbose Info disabled");
  SetMagnifier(*f, 1);
  EXPECT_EQ(f->magnifier, 1);
  EXPECT_EQ(f->statusMessage, "Magnifier enabled");
  SetMagnifier(*f, 0);
  EXPECT_EQ(f->magnifier, 0);
  EXPECT_EQ(f->statusMessage, "Magnifier disabled");
  EXPECT_EQ(f->statusMessageAlert, 0);

  const struct {
    int factor;
    const char* message;
  } zooms[] = {{5, "Magnify Factor set to X 6"}, {0, "Magnify Factor set to X 1"},
               {-1, "Magnify Factor set to / 2"}, {-3, "Magnify Factor set to / 4"}};
  for (const auto& z : zooms) {
    f->magnifyFactor = z.factor;
    ReportMagnifierZoom(*f);
    EXPECT_EQ(f->statusMessage, z.message);
  }
}

TEST_F(Overlays, AllThreeOverlaysAreDrawnWhenOn) {
  f->magnifier = 1;
  f->verboseInfo = 1;
  DrawExploreOverlays(*f);
  EXPECT_EQ(RowText(0, 0, 10), "Zooming in");
  EXPECT_EQ(RowText(49, 0, 6), "ITR 64");
  EXPECT_EQ(RowText(4, 3, 5), "M_1  ");
  EXPECT_NE(Cell(51, 30).character, '.');
}
