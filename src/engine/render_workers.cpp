// Evaluation of cells and pixels, the Explore Mode view and the progressive Render Mode passes.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "engine/deep_render.h"
#include "engine/escape_records.h"
#include "engine/picture_colours.h"
#include "engine/explore_ahead.h"
#include "engine/fractal.h"
#include "engine/render_progress.h"
#include "engine/row_evaluator.h"
#include "engine/worker_jobs.h"

namespace {
// The grid's computations are never aborted.
const std::atomic<int> kNoAbort{0};

// The worker tables of the two computations; they outlive the threads of one computation.
WorkerBlock exploreBlocks[kMaxRenderThreads];
WorkerBlock passBlocks[kMaxRenderThreads];

void PrepareBlocks(WorkerBlock* blocks, int count, Fractal* engine) {
  for (int i = 0; i < count; ++i) {
    blocks[i].threadIndex = i;
    blocks[i].currentRow.store(0, std::memory_order_relaxed);
    blocks[i].supersampling = 0;
    blocks[i].engine = engine;
    blocks[i].abortFlag.store(0, std::memory_order_relaxed);
    blocks[i].outputPixels = nullptr;
    blocks[i].outputHeightmap = nullptr;
  }
}

// One cell of the view from its formula's index.
void PutExploreCell(const Fractal& f, int column, int row, int v) {
  if (f.invertGradient) v = f.colourCount - 1 - v;
  // A formula's index always lies in the gradient; the clamp keeps a damaged gradient
  // length from ever reading outside the table.
  v = std::clamp(v, 0, 255);
  const GradientEntry& g = f.gradient[static_cast<size_t>(v)];
  qConsole_PutChar(g.character, column + f.gridOffsetX, row + f.gridOffsetY, g.foreground,
                   g.background, 0);
}

// The grid's rows on the worker's columns (every T-th from its thread index), from the top
// a few rows at a time (one run of the vector loops); each cell's index goes to
// put(column, row, index).
template <class Put>
void EachGridCell(WorkerBlock& block, Put put) {
  const Fractal& f = *block.engine;
  const int T = ClampThreadCount(f.renderThreads);
  const int t = block.threadIndex;
  const int count = f.gridCols > t ? (f.gridCols - t + T - 1) / T : 0;
  if (count == 0) return;
  const int rowsAtOnce = RowsPerRun(count);
  std::vector<int> values(static_cast<size_t>(count) * static_cast<size_t>(rowsAtOnce));
  for (int r = 0; r < f.gridRows; r += rowsAtOnce) {
    const int rows = std::min(rowsAtOnce, f.gridRows - r);
    block.currentRow.store(r, std::memory_order_relaxed);
    EvaluateRowsAbortable(f, r, 1, rows, t, T, count, values.data(), kNoAbort);
    for (int j = 0; j < rows; ++j)
      for (int k = 0; k < count; ++k)
        put(t + k * T, r + j, values[static_cast<size_t>(j) * count + static_cast<size_t>(k)]);
  }
}

void ExploreWorker(WorkerBlock& block) {
  const Fractal& f = *block.engine;
  EachGridCell(block, [&f](int column, int row, int v) { PutExploreCell(f, column, row, v); });
}

// The workers of a view computed ahead: rows of the job block.context points to.
WorkerBlock aheadBlocks[kMaxRenderThreads];

void AheadWorker(WorkerBlock& block) { static_cast<ExploreViewAhead::Rows*>(block.context)->Take(); }

// What RenderExploreView keeps of a view once its cells are in the console.
void KeepExploreView(Fractal& f, uint32_t ms) {
  f.exploreRenderMs = static_cast<int>(ms);
  f.exploreSnapshot.CaptureScreen();
  if (f.renderPass == 0)
    f.SetRenderPasses(EstimateRenderPasses(f.exploreRenderMs, f.gridCols, f.gridRows,
                                           screenWidth, screenHeight, f.renderHeight));
}

void PassWorker(WorkerBlock& block) {
  const Fractal& f = *block.engine;
  FillBufferRows(block, f.renderPass, f.renderPasses);
}

// "Rendering .........." with the dots as character 250, the first `done` shown as 4.
std::string ProgressText(int done) {
  std::string text = "Rendering ..........\n\nPress Return to abort";
  for (int i = 0; i < 10; ++i) text[static_cast<size_t>(10 + i)] = static_cast<char>(i < done ? 4 : 250);
  return text;
}
}  // namespace

int EstimateRenderPasses(int exploreMs, int columns, int rows, int screenW, int screenH,
                         int pictureRows) {
  // Judged by the time the text view took per cell, each pass of the full picture should
  // take about a quarter of a second.
  const double cells = static_cast<double>(rows) * columns;
  const double screen = static_cast<double>(screenW) * screenH;
  int P = cells > 0 ? static_cast<int>(exploreMs / cells * screen / 1000.0 * 4.0) : 0;
  if (P < 1) return 1;
  // Never fewer than about 16 rows a pass, and never no pass at all.
  return std::max(1, std::min(P, pictureRows / 16));
}

int Fractal::EvalPixel(int a, int column, int row) const {
  if (DeepPathApplies(*this)) return EvalDeepPixel(*this, a, column, row);
  if (a <= 0) {
    double x, y;
    CellToPlane(column, row, x, y);
    return formula(*this, x, y);
  }
  if (a > 6) a = 6;
  const double sx = extentX / (static_cast<double>(renderWidth) * a);
  const double sy = extentY / (static_cast<double>(renderHeight) * a);
  int samples[36];
  int n = 0;
  for (int r = a * row; r < a * row + a; ++r) {
    for (int s = a * column; s < a * column + a; ++s) {
      const double dx = s * sx + x1 - centreX;
      const double dy = centreY - (y1 + r * sy);
      const double x = centreX + dx * rotationCos - dy * rotationSin;
      const double y = centreY + dy * rotationCos + dx * rotationSin;
      samples[n++] = formula(*this, x, y);
    }
  }
  std::sort(samples, samples + n);
  return samples[n / 2];
}

void Fractal::RenderExploreView() {
  const uint32_t start = qSDL_Ticks();
  if (!colouring.Plain()) {
    // Positions of the colouring into the text gradient (engine/picture_colours.h).
    std::vector<int> entries;
    ExploreGradientEntries(*this, entries);
    for (int r = 0; r < gridRows; ++r)
      for (int c = 0; c < gridCols; ++c)
        PutExploreCell(*this, c, r, entries[static_cast<size_t>(r) * gridCols + c]);
    KeepExploreView(*this, qSDL_Ticks() - start);
    return;
  }
  const int T = ClampThreadCount(renderThreads);
  PrepareBlocks(exploreBlocks, T, this);
  RunWorkers(exploreBlocks, T, ExploreWorker);
  KeepExploreView(*this, qSDL_Ticks() - start);
}

// ---- the view computed ahead ------------------------------------------------------------------

ExploreViewAhead::~ExploreViewAhead() { Discard(); }

void ExploreViewAhead::Start(Fractal& f) {
  Discard();
  engine_ = &f;
  columns_ = std::max(0, f.gridCols);
  rows_ = std::max(0, f.gridRows);
  values_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
  started_ = qSDL_Ticks();
  const int T = ClampThreadCount(f.renderThreads);
  PrepareBlocks(aheadBlocks, T, &f);
  job_.engine = &f;
  job_.columns = columns_;
  job_.rows = rows_;
  job_.values = values_.data();
  job_.next.store(0, std::memory_order_relaxed);
  for (int i = 0; i < T; ++i) aheadBlocks[i].context = &job_;
  auto work = [this, T] {
    RunWorkers(aheadBlocks, T, AheadWorker);
    finished_ = qSDL_Ticks();
  };
  try {
    coordinator_ = std::thread(work);
  } catch (const std::system_error&) {
    work();  // no thread to spare: computed here and now
  }
}

bool ExploreViewAhead::Rows::Take() {
  // A few rows at a time (one run of the vector loops), yet short enough that the threads
  // taking them end together: an eighth of the grid at most.
  const int take = std::max(1, std::min(RowsPerRun(columns), rows / 8));
  bool took = false;
  for (;;) {
    const int r = next.fetch_add(take, std::memory_order_relaxed);
    if (r >= rows) return took;
    EvaluateRowsAbortable(*engine, r, 1, std::min(take, rows - r), 0, 1, columns,
                          values + static_cast<size_t>(r) * columns, kNoAbort);
    took = true;
  }
}

void ExploreViewAhead::Wait() {
  if (!coordinator_.joinable()) return;
  // The rows not yet taken, here rather than idle; the workers may be done before the last
  // of them, so the view is finished when both are.
  const bool took = job_.Take();
  coordinator_.join();
  if (took) finished_ = std::max(finished_, qSDL_Ticks());
}

void ExploreViewAhead::Show() {
  if (!engine_) return;
  Wait();
  Fractal& f = *engine_;
  engine_ = nullptr;
  // A grid changed against the rules since Start: the values no longer fit it.
  if (f.gridCols != columns_ || f.gridRows != rows_) return;
  for (int r = 0; r < rows_; ++r) {
    const int* row = values_.data() + static_cast<size_t>(r) * static_cast<size_t>(columns_);
    for (int c = 0; c < columns_; ++c) PutExploreCell(f, c, r, row[c]);
  }
  KeepExploreView(f, finished_ - started_);
}

void ExploreViewAhead::Discard() {
  Wait();
  engine_ = nullptr;
}

int Fractal::RenderPass() {
  // After a refused allocation there is no buffer to write into (or one of another size):
  // the picture cannot be made, and no later frame should try again.
  if (renderWidth <= 0 || renderHeight <= 0 ||
      iterationBuffer.size() != static_cast<size_t>(renderWidth) * renderHeight) {
    renderPass = renderPasses;
    UiLogDone("render", "failed");
    return 0;
  }
  const uint32_t start = qSDL_Ticks();
  qSDL_DiscardPendingEvents();
  const bool first = renderPass == 0;
  // The first pass shows its progress and takes Return or Escape to stop; later passes only
  // refine the picture.
  std::optional<UiScreen> progressScreen;
  if (first) {
    progressScreen.emplace("progress", "Rendering");
    UiLogWaiting();
  }
  if (first) {
    ClearIterationBuffer();
    PrepareEscapeRecords(*this);
    renderAccumulatedMs = 0;
    minColourIndex = 255;
    maxColourIndex = 0;
    cycleTimer = 0;
  }
  const int rowsPerTenth = renderHeight / 10;
  const int T = ClampThreadCount(renderThreads);
  PrepareBlocks(passBlocks, T, this);
  bool aborted = false;
  // A colouring from records has the formulas count (engine/escape_records.h).
  std::optional<CountingColours> counting;
  if (!escapeRecords.empty()) counting.emplace(*this);
  RunWorkers(passBlocks, T, PassWorker, [&](int wait, bool) {
    if (wait % 10 != 0 || renderPass != 0) return;
    // A window close among the events still ends the program (quitRequested).
    if (qSDL_TakeStopKey()) {
      for (int i = 0; i < T; ++i) passBlocks[i].abortFlag.store(1);
      aborted = true;
    }
    if (rowsPerTenth <= 0) return;
    const int k = passBlocks[0].currentRow.load() / rowsPerTenth;
    if (k >= 1 && k <= 10) ShowRenderProgress(ProgressText(k));
  });
  counting.reset();
  if (aborted) {
    UiLogDone("render", "aborted");
    SetMode(kExploreMode);
    return 0;
  }
  if (first) {
    ShowRenderProgress(ProgressText(10));
    exploreSnapshot.Paste(0, 0);
  }
  renderAccumulatedMs += static_cast<int>(qSDL_Ticks() - start);
  if (renderPass == renderPasses - 1) {
    const double s = renderAccumulatedMs / 1000.0;
    char text[160];
    std::snprintf(text, sizeof text, "Fractal calculated in %.3f secs / %.1f mins / %.1f hrs", s,
                  s / 60, s / 3600);
    SetStatusMessage(text);
    UiLogDone("render", "picture");
  }
  return 1;
}
