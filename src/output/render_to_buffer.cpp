/*
 * Renders a fractal off-screen into an RGBA buffer and an optional heightmap while showing
 * progress and watching for an abort. RenderToBuffer builds a BandRender job and hands it to
 * RenderBands. The job's encode callback turns each computed band's values into pixels and
 * heightmap bytes. Its observer polls SDL events and redraws the progress text. OutputProgressText
 * builds that text, and ProgressMarks turns rows done into marked dots.
 */
#include "output/render_to_buffer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "engine/band_render.h"
#include "engine/fractal.h"
#include "engine/picture_colours.h"
#include "engine/render_progress.h"
#include "engine/worker_jobs.h"

namespace {
// OutputProgressText overwrites this many characters starting at the first '.', so each count must
// not exceed the run of dots in its template.
constexpr int kVideoDots = 10;
constexpr int kFileDots = 32;

// Only the first occurrence is replaced; the text is returned unchanged when the token is absent.
std::string Replace(std::string text, const std::string& token, const std::string& by) {
  const size_t at = text.find(token);
  if (at != std::string::npos) text.replace(at, token.size(), by);
  return text;
}

std::string TimeLine(const char* format, double ms) {
  const double s = ms / 1000.0;
  char text[160];
  std::snprintf(text, sizeof text, format, s, s / 60, s / 3600);
  return text;
}
}  // namespace

// For example, height 1000 and 32 dots give 31 rows a dot, so row 500 marks 16. A picture shorter
// than the dot count falls back to 1 row a dot, and the clamp caps the marks.
int ProgressMarks(int currentRow, int height, int dots) {
  if (dots <= 0) return 0;
  const int rowsPerDot = std::max(1, height / dots);
  return std::clamp(currentRow / rowsPerDot, 0, dots);
}

std::string OutputProgressText(int video, int currentFrame, int totalFrames, double elapsedMs,
                               int marked) {
  std::string text;
  int dots;
  if (video) {
    dots = kVideoDots;
    text =
        "Rendering ..........\n\nFrame <CURRENT_FRAME> of <TOTAL_FRAMES>\n\n<TIME_ELAPSED>\n"
        "<TIME_REMAINING>\n\nPress Return to abort";
    text = Replace(text, "<CURRENT_FRAME>", std::to_string(currentFrame));
    text = Replace(text, "<TOTAL_FRAMES>", std::to_string(totalFrames));
    text = Replace(text, "<TIME_ELAPSED>",
                   TimeLine("Time elapsed : %.0f secs / %.0f mins / %.1f hrs", elapsedMs));
    std::string remaining;
    // Extrapolates the mean time of the finished frames over the frames left, this one included.
    // At frame 3 of 10 after 60000 ms, that is 30000 ms × 8, or 240 secs.
    if (currentFrame > 1)
      remaining = TimeLine("Time left    : %.0f secs / %.0f mins / %.1f hrs",
                           elapsedMs / (currentFrame - 1) * (totalFrames - currentFrame + 1));
    text = Replace(text, "<TIME_REMAINING>", remaining);
  } else {
    dots = kFileDots;
    text = "Rendering to file ................................\n\nPress Return to abort";
  }
  // The run of dots is the bar; every point of the text, the times' decimal points as well,
  // is shown as the small middle dot.
  const size_t first = text.find('.');
  std::replace(text.begin(), text.end(), '.', static_cast<char>(250));
  marked = std::clamp(marked, 0, dots);
  for (int i = 0; i < dots; ++i)
    text[first + static_cast<size_t>(i)] = static_cast<char>(i < marked ? 4 : 250);
  return text;
}

int RenderToBuffer(Fractal& f, uint8_t* pixels, int& renderMs, int video, int currentFrame,
                   int totalFrames, int elapsedMs, int supersample, uint8_t* heightmap) {
  const Uint32 start = SDL_GetTicks();
  qSDL_DiscardPendingEvents();
  const UiScreen screen("progress", video ? "Rendering video frame" : "Rendering to file");
  const int dots = video ? kVideoDots : kFileDots;
  auto progress = [&](int marked) {
    return OutputProgressText(video, currentFrame, totalFrames, elapsedMs, marked);
  };
  const size_t W = static_cast<size_t>(f.renderWidth);
  const size_t H = static_cast<size_t>(f.renderHeight);
  std::atomic<long long> rowsDone{0};
  BandRender job;
  // One grid spans every row from 0, cut by PictureBandRows of the render size.
  job.grid = {0, f.renderHeight, PictureBandRows(f.renderWidth, f.renderHeight)};
  job.supersample = supersample;
  job.rowsDone = &rowsDone;
  ColourContext colours;
  ValueDistribution distribution;
  PrepareBandColours(f, supersample, colours, distribution);
  // Each band's pixels go straight to their rows: a worker writes whole rows of its own.
  job.encode = [&](const ComputedBand& b) {
    for (int r = 0; r < b.rows; ++r) {
      const size_t row = static_cast<size_t>(b.firstRow + r);
      const int* values = b.values + static_cast<size_t>(r) * W;
      // The heightmap is stored upside down: with H = 100, picture row 0 goes to heightmap row 99.
      uint8_t* heights = heightmap ? heightmap + (H - row - 1) * W : nullptr;
      uint8_t* p = pixels ? pixels + 4 * row * W : nullptr;
      // Clearing p leaves the loop below to fill only the heightmap.
      if (p && b.records) {
        // Coloured from the records; the heightmap below still takes the indices.
        ColourPixels(colours, b.records + static_cast<size_t>(r) * W, values, W, p);
        p = nullptr;
      }
      for (size_t c = 0; c < W; ++c) {
        // Clamping keeps both the palette index and the height byte within 0..255.
        const int v = std::clamp(values[c], 0, 255);
        // The heightmap holds the levels (before inversion), bottom row first.
        if (heights) heights[c] = static_cast<uint8_t>(v);
        if (p) {
          const PaletteEntry& e = f.palette[static_cast<size_t>(f.invertPalette ? 255 - v : v)];
          p[4 * c] = e.red;
          p[4 * c + 1] = e.green;
          p[4 * c + 2] = e.blue;
          p[4 * c + 3] = 255;
        }
      }
    }
    return true;
  };
  bool aborted = false;
  ShowRenderProgress(progress(0));
  UiLogWaiting();  // Return or Escape from now on asks whether to cancel
  // Only every tenth wait polls events and redraws. Returning true reports the abort.
  job.observer = [&](int wait) {
    if (wait % 10 != 0) return false;
    SDL_Event event;
    SDL_PumpEvents();
    // Polling stops at the first abort, leaving later events in the queue.
    while (!aborted && SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        // Closing the window is a confirmed abort, and then the program ends.
        aborted = true;
        console.consoleQuit = 1;
        quitRequested = 1;
      } else if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN ||
                                               event.key.keysym.sym == SDLK_KP_ENTER ||
                                               event.key.keysym.sym == SDLK_ESCAPE)) {
        // The confirm dialog may itself set consoleQuit, which is then treated as a quit.
        if (ConfirmRenderCancel()) aborted = true;
        if (console.consoleQuit) {
          aborted = true;
          quitRequested = 1;
        }
      }
    }
    if (aborted) return true;
    ShowRenderProgress(progress(ProgressMarks(static_cast<int>(rowsDone.load()), f.renderHeight, dots)));
    return false;
  };
  // Any result other than 1 from RenderBands is reported to the caller as an abort (-1).
  if (RenderBands(f, job) != 1) aborted = true;
  if (aborted) {
    UiLogDone("render", "aborted");
    return -1;
  }
  renderMs = static_cast<int>(SDL_GetTicks() - start);
  ShowRenderProgress(progress(dots));
  if (console.columns > 0 && console.rows > 0) f.exploreSnapshot.Paste(0, 0);
  UiLogDone("render", video ? "video frame" : "file");
  return 1;
}
