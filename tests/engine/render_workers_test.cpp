// Evaluation of pixels and the threaded computations: identical results for every thread
// count, the median of supersampling, the interlaced passes and their abort.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "display/render_mode_picture.h"
#include "engine/explore_ahead.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "engine/row_evaluator.h"

namespace {
// Returns the values of a script in call order, so a test controls what every sample gives.
thread_local std::vector<int> script;
thread_local size_t scriptPos = 0;
int ScriptedFormula(const Fractal&, double, double) { return script[scriptPos++ % script.size()]; }

// A small Render Mode engine showing the given formula at its default view.
void Configure(Fractal& f, int formula, int w, int h, int threads) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.AllocateIterationBuffer();
  f.renderThreads = threads;
  f.SetMode(kRenderMode);
  f.SetFractal(formula, 64, 100.0, 0.3, 1234, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.25, 0.5, 0,
               0.14, 1.0, 2);
}
}  // namespace

TEST(EvalPixel, SupersamplingTakesTheUpperMedian) {
  struct Case {
    int a;
    std::vector<int> samples;
    int expected;
  } cases[] = {
      {2, {5, 1, 9, 3}, 5},                   // third smallest of four
      {3, {9, 8, 7, 6, 5, 4, 3, 2, 1}, 5},    // fifth smallest of nine
      {2, {4, 4, 0, 0}, 4},
      {6, std::vector<int>(36, 7), 7},
  };
  Fractal f;
  f.renderWidth = 10;
  f.renderHeight = 10;
  f.formula = ScriptedFormula;
  for (const Case& c : cases) {
    script = c.samples;
    scriptPos = 0;
    EXPECT_EQ(f.EvalPixel(c.a, 3, 4), c.expected) << "a = " << c.a;
    EXPECT_EQ(scriptPos, static_cast<size_t>(c.a * c.a));
  }
}

TEST(EvalPixel, SupersamplingSamplesTheSubGrid) {
  // Each sub-sample of pixel (c, r) lies on the a-times finer grid of the picture.
  Fractal f;
  f.renderWidth = 4;
  f.renderHeight = 4;
  f.SetMode(kRenderMode);
  f.SetView(0, 0, 4, 4);
  static thread_local std::vector<std::pair<double, double>> seen;
  seen.clear();
  f.formula = [](const Fractal&, double x, double y) {
    seen.emplace_back(x, y);
    return 0;
  };
  f.EvalPixel(2, 1, 1);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_DOUBLE_EQ(seen[0].first, 1.0);
  EXPECT_DOUBLE_EQ(seen[0].second, 3.0);
  EXPECT_DOUBLE_EQ(seen[1].first, 1.5);
  EXPECT_DOUBLE_EQ(seen[2].second, 2.5);
}

TEST(RenderPicture, EveryFormulaIsTheSameForAnyThreadCount) {
  for (int number : FormulaNumbers()) {
    std::vector<int> reference;
    for (int threads : {1, 2, 3, 16}) {
      Fractal f;
      Configure(f, number, 61, 37, threads);
      ASSERT_EQ(RenderPicture(f, 0), 1);
      if (reference.empty()) {
        reference = f.iterationBuffer;
        for (int v : reference) ASSERT_TRUE(v >= 0 && v < 256) << "formula " << number;
      } else {
        ASSERT_EQ(f.iterationBuffer, reference) << "formula " << number << ", " << threads
                                                << " threads";
      }
    }
  }
}

TEST(RenderPicture, SupersampledPictureIsTheSameForAnyThreadCount) {
  std::vector<int> reference;
  for (int threads : {1, 3}) {
    Fractal f;
    Configure(f, 100, 23, 17, threads);
    RenderPicture(f, 3);
    if (reference.empty()) {
      reference = f.iterationBuffer;
    } else {
      EXPECT_EQ(f.iterationBuffer, reference);
    }
  }
}

TEST(RenderPicture, MatchesPixelByPixelEvaluation) {
  // The vector path for formula 1 must agree with the scalar formula everywhere.
  for (int iterations : {1, 64, 1000}) {
    Fractal f;
    Configure(f, 1, 97, 53, 2);
    f.SetIterations(iterations);
    RenderPicture(f, 0);
    for (int r = 0; r < 53; ++r)
      for (int c = 0; c < 97; ++c)
        ASSERT_EQ(f.iterationBuffer[r * 97 + c], f.EvalPixel(0, c, r))
            << "pixel " << c << "," << r << " at " << iterations << " iterations";
  }
}

TEST(EvaluateRows, SeveralRowsAtOnceGiveEachRowsOwnCells) {
  // Rows taken as runs of points: one run, runs of three rows and a shorter last one, and
  // rows longer than a run (taken row by row), on every k-th row and column; formula 1 (which
  // keeps its chunks a row), rows of the common frame in lanes (a random one among them) and
  // the march.
  struct Case {
    int first, stride, count, firstRow, rowStep, rows;
  };
  const Case cases[] = {{0, 1, 53, 0, 1, 7}, {1, 3, 300, 2, 2, 5}, {2, 2, 1500, 1, 3, 2}};
  for (int formula : {1, 24, 137, 119, 402}) {
    Fractal f;
    Configure(f, formula, 320, 256, 1);
    f.SetIterations(formula == 402 ? 16 : 64);
    for (const Case& c : cases) {
      std::vector<int> got(static_cast<size_t>(c.rows) * c.count, -1), row(c.count);
      const std::atomic<int> noAbort{0};
      ASSERT_TRUE(EvaluateRowsAbortable(f, c.firstRow, c.rowStep, c.rows, c.first, c.stride,
                                        c.count, got.data(), noAbort));
      int wrong = 0;
      for (int r = 0; r < c.rows; ++r) {
        EvaluateRow(f, c.firstRow + r * c.rowStep, c.first, c.stride, c.count, row.data());
        for (int k = 0; k < c.count; ++k)
          wrong += got[static_cast<size_t>(r) * c.count + k] != row[static_cast<size_t>(k)];
      }
      EXPECT_EQ(wrong, 0) << "formula " << formula << ", " << c.count << " cells a row";
    }
  }
}

class ExploreView : public ::testing::Test {
 protected:
  void SetUp() override { qConsole_AllocateCells(80, 50, 0, 15, 0); }
  void TearDown() override { qConsole_AllocateCells(0, 0, 0, 15, 0); }
};

TEST_F(ExploreView, CellsAreTheSameForAnyThreadCount) {
  std::vector<ConsoleCell> reference;
  for (int threads : {1, 2, 5}) {
    Fractal f;
    f.renderThreads = threads;
    f.RenderExploreView();
    if (reference.empty()) {
      reference = console.cells;
    } else {
      ASSERT_EQ(console.cells.size(), reference.size());
      for (size_t i = 0; i < reference.size(); ++i) {
        ASSERT_EQ(console.cells[i].character, reference[i].character) << i;
        ASSERT_EQ(console.cells[i].foreground, reference[i].foreground) << i;
      }
    }
  }
}

TEST_F(ExploreView, GradientEntriesAndInversion) {
  Fractal f;
  f.SetView(-0.01, -0.01, 0.01, 0.01);  // deep inside the set: nothing escapes
  f.RenderExploreView();
  EXPECT_EQ(console.cells[0].character, 'P');
  EXPECT_EQ(console.cells[0].foreground, 15);
  EXPECT_EQ(console.cells[0].background, 0);
  f.ToggleGradientInversion();
  EXPECT_EQ(console.cells[0].character, 'A');
  EXPECT_EQ(console.cells[0].foreground, 0);
  f.ToggleGradientInversion();
  EXPECT_EQ(console.cells[0].character, 'P');
}

TEST(RenderPasses, PlannedFromTheTextViewTime) {
  struct Case {
    int ms, columns, rows, w, h, pictureRows, expected;
  } cases[] = {
      // P = trunc(ms / cells * screen pixels / 1000 * 4), at least 1, at most rows / 16.
      {0, 80, 50, 1024, 768, 768, 1},       // an instant text view: one pass
      {1, 80, 50, 1024, 768, 768, 1},       // 0.79 -> 1
      {10, 80, 50, 640, 480, 480, 3},       // 3.07 -> 3
      {50, 80, 50, 320, 200, 200, 3},       // 3.2 -> 3, under the cap of 200 / 16 = 12
      {400, 80, 50, 320, 200, 200, 12},     // 25.6 -> capped at 12
      {10000, 80, 50, 1024, 768, 768, 48},  // a very slow view on 768 rows: at most 48
      {1000, 80, 50, 100, 10, 10, 1},       // a picture under 16 rows still gets one pass
      {5, 0, 0, 1024, 768, 768, 1},         // no grid
  };
  for (const Case& c : cases)
    EXPECT_EQ(EstimateRenderPasses(c.ms, c.columns, c.rows, c.w, c.h, c.pictureRows), c.expected)
        << c.ms << " ms on " << c.w << "x" << c.h;
}

TEST_F(ExploreView, SnapshotHoldsTheComputedGrid) {
  Fractal f;
  f.renderWidth = 1024;
  f.renderHeight = 768;
  f.renderPass = 0;
  f.RenderExploreView();
  ASSERT_EQ(f.exploreSnapshot.width, 80);
  ASSERT_EQ(f.exploreSnapshot.height, 50);
  console.cells[7].character = 1;
  f.exploreSnapshot.Paste(0, 0);
  EXPECT_NE(console.cells[7].character, 1);
  EXPECT_EQ(f.renderPasses, EstimateRenderPasses(f.exploreRenderMs, 80, 50, 0, 0, 768));
}

TEST_F(ExploreView, ViewInPartOfTheGridUsesItsOffsets) {
  Fractal f;
  for (auto& cell : console.cells) cell.character = 7;
  f.SetGrid(10, 5, 3, 2);
  f.RenderExploreView();
  EXPECT_EQ(console.cells[0].character, 7);
  EXPECT_NE(console.cells[3 + 2 * 80].character, 7);
  EXPECT_NE(console.cells[12 + 6 * 80].character, 7);
  EXPECT_EQ(console.cells[13 + 6 * 80].character, 7);
  EXPECT_EQ(console.cells[12 + 7 * 80].character, 7);
}

// The view computed ahead shows exactly what RenderExploreView shows (cells, snapshot, the
// pass estimate), also in part of the grid and with an inverted gradient; until Show the
// console is left alone, and a discarded view never reaches it.
TEST_F(ExploreView, ComputedAheadShowsWhatTheViewShows) {
  struct Case {
    const char* what;
    int formula, threads;
    bool part, inverted;
  } cases[] = {
      {"formula 1, one thread", 1, 1, false, false},
      {"formula 1, vector loop in three threads", 1, 3, false, true},
      {"the wave star in two threads", 136, 2, false, false},
      {"the wave star in part of the grid", 136, 2, true, false},
      {"a turned view in five threads", 17, 5, true, true},
  };
  for (const Case& c : cases) {
    auto configure = [&c](Fractal& f) {
      f.SetFractal(c.formula, 64, 100.0, 0.3, 0, -3.2, 3.4, -2.5, 2.5, 1.2, 1.6, 0.65, -0.66,
                   0, 0.14, 1.0, 2);
      f.renderThreads = c.threads;
      if (c.part) f.SetGrid(50, 30, 7, 11);
      if (c.inverted) f.ToggleGradientInversion();
      f.renderHeight = 768;
      f.renderPass = 0;
    };
    Fractal expected;
    configure(expected);
    for (auto& cell : console.cells) cell = ConsoleCell{9, 3, 4, 1};
    expected.RenderExploreView();
    const std::vector<ConsoleCell> shown = console.cells;

    Fractal f;
    configure(f);
    for (auto& cell : console.cells) cell = ConsoleCell{9, 3, 4, 1};
    {
      ExploreViewAhead ahead;
      ahead.Start(f);
      ahead.Start(f);  // a second start drops the first
      ahead.Discard();
      ahead.Show();    // nothing to show
      ahead.Start(f);
      ahead.Show();
    }
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const ConsoleCell &a = console.cells[i], &b = shown[i];
      if (a.character != b.character || a.foreground != b.foreground ||
          a.background != b.background || a.blink != b.blink)
        ++differing;
    }
    EXPECT_EQ(differing, 0) << c.what;
    ASSERT_EQ(f.exploreSnapshot.cells.size(), shown.size()) << c.what;
    EXPECT_EQ(f.exploreSnapshot.cells[7].character, shown[7].character) << c.what;
    EXPECT_EQ(f.renderPasses, EstimateRenderPasses(f.exploreRenderMs, f.gridCols, f.gridRows,
                                                   screenWidth, screenHeight, 768))
        << c.what;

    // Discarded, or dropped unshown, it leaves the console as it was.
    for (auto& cell : console.cells) cell = ConsoleCell{9, 3, 4, 1};
    {
      ExploreViewAhead ahead;
      ahead.Start(f);
      ahead.Discard();
      ExploreViewAhead dropped;
      dropped.Start(f);
    }
    int touched = 0;
    for (const ConsoleCell& cell : console.cells)
      if (cell.character != 9 || cell.foreground != 3 || cell.background != 4 || cell.blink != 1)
        ++touched;
    EXPECT_EQ(touched, 0) << c.what;
  }
}

TEST(RenderPasses, InterlacedPassesFillTheirRowsOnly) {
  Fractal f;
  Configure(f, 1, 40, 30, 2);
  f.SetView(-0.01, -0.01, 0.01, 0.01);  // every pixel inside the set: index 255
  const int P = 4;
  f.SetRenderPasses(P);
  f.renderPass = 0;
  ASSERT_EQ(f.RenderPass(), 1);
  for (int r = 0; r < 30; ++r)
    EXPECT_EQ(f.iterationBuffer[r * 40 + 5], r % P == 0 ? 255 : 0) << "row " << r;
  EXPECT_EQ(f.statusMessage.rfind("Fractal calculated in", 0), std::string::npos);
  for (f.renderPass = 1; f.renderPass < P; ++f.renderPass) ASSERT_EQ(f.RenderPass(), 1);
  for (int v : f.iterationBuffer) ASSERT_EQ(v, 255);
  EXPECT_EQ(f.statusMessage.rfind("Fractal calculated in ", 0), 0u) << f.statusMessage;
  EXPECT_EQ(f.minColourIndex, 255);
  EXPECT_EQ(f.maxColourIndex, 255);
}

TEST(RenderPasses, InterlacedPassesGiveThePicturesPixels) {
  // Each worker's rows of a pass go through the vector loops several at a time: every k-th
  // row on every T-th column, as the whole picture has them.
  for (int formula : {1, 17, 137}) {
    Fractal whole;
    Configure(whole, formula, 97, 53, 1);
    ASSERT_EQ(RenderPicture(whole, 0), 1);
    Fractal f;
    Configure(f, formula, 97, 53, 2);
    f.SetRenderPasses(3);
    for (f.renderPass = 0; f.renderPass < 3; ++f.renderPass) ASSERT_EQ(f.RenderPass(), 1);
    int wrong = 0;
    for (size_t i = 0; i < f.iterationBuffer.size(); ++i)
      wrong += f.iterationBuffer[i] != whole.iterationBuffer[i];
    EXPECT_EQ(wrong, 0) << "formula " << formula;
  }
}

TEST(RenderPasses, NoBufferAfterARefusedAllocationMeansNoPass) {
  Fractal f;
  Configure(f, 1, 70000, 70000, 2);  // over 4 GiB of indices: refused
  ASSERT_TRUE(f.iterationBuffer.empty());
  f.SetRenderPasses(3);
  f.renderPass = 0;
  EXPECT_EQ(f.RenderPass(), 0);
  EXPECT_EQ(f.renderPass, f.renderPasses) << "no pass is tried again at the next frame";
  f.renderPass = 1;
  EXPECT_EQ(RenderModeStep(f), 0);
  // A buffer of another size (a resize whose allocation failed) is no better.
  f.renderWidth = 64;
  f.renderHeight = 48;
  f.iterationBuffer.assign(10, 0);
  f.renderPass = 0;
  EXPECT_EQ(f.RenderPass(), 0);
  EXPECT_EQ(f.iterationBuffer, std::vector<int>(10, 0));
}

TEST(RenderPasses, EscapeDuringTheFirstPassAbortsToExploreMode) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  Fractal f;
  Configure(f, 1, 800, 600, 1);
  f.SetView(-0.01, -0.01, 0.01, 0.01);
  f.SetIterations(200000);  // slow enough that the key arrives while the workers run
  f.SetRenderPasses(1);
  f.renderPass = 0;
  // The pass drops the keys pending when it starts: Escape is pressed again, whenever none is
  // queued, until the pass returns.
  std::atomic<bool> returned{false};
  std::thread presser([&returned] {
    while (!returned) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) != 0) continue;
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_ESCAPE;
      SDL_PushEvent(&e);
    }
  });
  const int result = f.RenderPass();
  returned = true;
  presser.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(f.mode, kExploreMode);
  EXPECT_EQ(f.renderPass, 0);
  EXPECT_EQ(f.statusMessage.find("Fractal calculated"), std::string::npos);
  SDL_Quit();
}

TEST(RenderPasses, AQuitRequestSurvivesThePass) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  quitRequested = 0;
  Fractal f;
  Configure(f, 1, 64, 48, 1);
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);  // pending when the pass starts, which drops the other events
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&e);
  f.renderPass = 0;
  ASSERT_EQ(f.RenderPass(), 1);
  SDL_PumpEvents();
  // The request is either still queued for the frame loop or already taken as the end.
  const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) == 1;
  EXPECT_TRUE(queued || quitRequested == 1);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 0);
  quitRequested = 0;
  SDL_Quit();
}
