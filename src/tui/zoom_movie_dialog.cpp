/*
 * Makes a zoom movie in stages. It checks that the colouring and the view allow one, plans the
 * zoom map's shape and checks free disk space. It then writes the map, reopens it with a
 * ZoomMapReader, writes the frames into a folder and encodes them into the movie. Each long stage
 * runs under its own StageProgress: its Update draws the box and carries the user's abort answer
 * back into the writer, and its elapsed time fills the outcome's timings. Once frame writing has
 * started, the frames are removed on failure, on abort, or when deleteTemp is set; the map file is
 * never removed here.
 */
#include "tui/zoom_movie_dialog.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "core/ui_log.h"
#include "engine/fractal.h"
#include "output/external_tools.h"
#include "output/fractal_file.h"
#include "output/zoom_map.h"
#include "output/zoom_movie.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "tui/render_progress_box.h"

namespace {

// The progress box of one stage, and the keys that ask for an abort while it shows.
class StageProgress {
 public:
  explicit StageProgress(const char* stage) : stage_(stage), start_(SDL_GetTicks()) {
    // Events queued before the stage starts are dropped, so a key pressed earlier does not count
    // as an abort request.
    qSDL_DiscardPendingEvents();
  }
  int Ms() const { return static_cast<int>(SDL_GetTicks() - start_); }
  // Shows done of total with the time left; false once the user confirmed an abort (or
  // closed the window).
  bool Update(long long done, long long total) {
    if (Aborted()) return false;
    // share is 0 when total is 0; the first share * 30 bar cells get the marked glyph.
    const double share = total > 0 ? static_cast<double>(done) / total : 0.0;
    char text[320];
    const int bar = 30, marked = static_cast<int>(share * bar);
    std::string dots(static_cast<size_t>(bar), static_cast<char>(250));
    for (int i = 0; i < marked; ++i) dots[static_cast<size_t>(i)] = static_cast<char>(4);
    char left[64] = "";
    if (done > 0 && done < total) {
      // The time left is extrapolated from the pace so far: 20 s for 25 of 100 gives 20 * 75 / 25
      // = 60 s, shown as "1 min 00 sec". No estimate is shown before the first unit or after the
      // last.
      const double seconds = Ms() / 1000.0 * (total - done) / done;
      std::snprintf(left, sizeof left, "\n\nTime remaining: %d min %02d sec",
                    static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
    }
    std::snprintf(text, sizeof text, "Zoom movie: %s\n\n%s %3d%%%s\n\nPress Return to abort",
                  stage_, dots.c_str(), static_cast<int>(share * 100.0), left);
    ShowRenderProgressBox(text);
    UiLogWaiting();
    return true;
  }

 private:
  // Drains every pending event. A window close sets both quit flags. Return, keypad Enter or
  // Escape ask for confirmation and count as an abort when confirmed or when a quit was set
  // meanwhile. All other events are discarded.
  bool Aborted() {
    SDL_Event event;
    SDL_PumpEvents();
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        console.consoleQuit = 1;
        quitRequested = 1;
        return true;
      }
      if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN ||
                                        event.key.keysym.sym == SDLK_KP_ENTER ||
                                        event.key.keysym.sym == SDLK_ESCAPE)) {
        if (AskCancelRendering() || console.consoleQuit) return true;
      }
    }
    return false;
  }
  const char* stage_;
  Uint32 start_;
};

// Removes the frames and their folder.
void RemoveFrames(const std::string& folder, int frames) {
  DeleteZoomMovieFrames(folder, frames);
  // rmdir only removes an empty folder, so the folder stays if anything besides the frames is left
  // in it.
  rmdir(folder.c_str());
}
}  // namespace

std::string ZoomMovieSettingsProblem(const VideoSettings& s, int seconds) {
  if (s.type == kVideoGIF)
    return "A zoom movie cannot be a GIF-Animation\n\nChoose another Video Type";
  if (s.width % 2 != 0 || s.height % 2 != 0 || s.width > 7680 || s.height > 4320)
    return "A zoom movie needs an even Frame Width and Height of at most 7680 x 4320";
  // Length is checked in frames, so 1 second at 1 fps is a single frame and is refused.
  const double frames = static_cast<double>(seconds) * s.fps;
  if (seconds < 1 || frames < 2 || frames > static_cast<double>(kMaxVideoFrames))
    return "Set a Zoom Movie Length of at least 1 second and 2 frames";
  return "";
}

int MakeZoomMovie(Fractal& f, const VideoSettings& s, int seconds, const std::string& stem,
                  ZoomMovieOutcome& out) {
  out = {};
  if (f.colouring.NeedsDistance()) {
    out.problem = "A zoom movie cannot show distance shading or lighting\n\nThe zoom map keeps "
                  "no distance estimate: switch them off in the colouring dialog (U)";
    return 0;
  }
  ZoomMapShape shape;
  const std::string refusal =
      PlanZoomMap(f, std::log2(kZoomMovieStartHeight), s.width, s.height, shape);
  if (!refusal.empty()) {
    // A refusal is explained by the view's depth. A view whose log2 height plus 1 exceeds log2 3
    // (about 1.58) is more than half the default height and not yet zoomed in; height 2, for
    // example, gives 2 > 1.58. Any other refusal is reported as too deep.
    out.problem = f.view.Log2Height() + 1 > std::log2(kZoomMovieStartHeight)
                      ? "Zoom in first\n\nA zoom movie flies from the default view into the "
                        "view on the screen, which must be at most half as high"
                      : "This view is too deep for a zoom movie\n\nZoom maps reach views with "
                        "pixels of about 1e-306 at most";
    return 0;
  }
  shape.fractalText = FractalFileText(f, 0);
  // For example, 10 seconds at 29.97 fps give lround(299.7) = 300 frames.
  const int frames = static_cast<int>(std::lround(static_cast<double>(seconds) * s.fps));
  out.mapPath = stem + ".zoommap";
  const std::string movie = stem + "." + VideoExtension(s.type);
  const std::string folder = stem + "_frames/";
  // The map compresses well below its raw bytes; half of those, and room for the frames.
  const long long frameBytes = static_cast<long long>(s.width) * s.height * 2;
  const long long needed =
      ZoomMapBytesAtMost(shape, 0, shape.Bands()) / 2 + frameBytes * (frames + 1);
  const long long free = FreeDiskBytes(out.mapPath);
  // A negative free size means unknown and skips the check; sizes are shown in whole MB by
  // shifting out 20 bits.
  if (free >= 0 && free < needed) {
    out.problem = "Not enough disk space\n\nThe zoom movie needs up to about " +
                  std::to_string(needed >> 20) + " MB in the folder Videos, which has " +
                  std::to_string(free >> 20) + " MB free";
    return 0;
  }
  const UiScreen screen("progress", "Making zoom movie");
  std::string error;
  {
    StageProgress progress("computing the zoom map");
    // The box is drawn once before the work starts so it appears immediately.
    progress.Update(0, shape.Bands());
    const int r = WriteZoomMap(
        f, shape, 0, shape.Bands(), out.mapPath,
        [&](int done, int total) { return progress.Update(done, total); }, error);
    out.mapMs = progress.Ms();
    // -1 is the abort answered through Update; the function returns without setting a problem
    // text.
    if (r == -1) {
      UiLogDone("zoom movie", "aborted");
      return -1;
    }
    if (r != 1) {
      out.problem = "The zoom map could not be written\n\n" + error;
      return 0;
    }
  }
  ZoomMapReader reader;
  if (!reader.Open(out.mapPath, error)) {
    out.problem = "The zoom map could not be read\n\n" + error;
    return 0;
  }
  if (!MakeFolder(folder)) {
    out.problem = "Error while saving a frame bitmap\n\nCheck disk space and access rights of "
                  "folder Videos";
    return 0;
  }
  ZoomMovieFrames job;
  job.width = s.width;
  job.height = s.height;
  job.heights = ZoomMovieHeights(reader.shape(), frames, true, s.width, s.height);
  job.folder = folder;
  int result = 1;
  {
    StageProgress progress("making the frames");
    progress.Update(0, frames);
    // Each finished frame is counted in the outcome before the box updates, so out.frames shows
    // how far the stage got even after an abort.
    job.frameDone = [&](int n, const std::string&) {
      out.frames = n;
      return progress.Update(n, frames);
    };
    const int r = WriteZoomMovieFrames(f, reader, job, error);
    out.frameMs = progress.Ms();
    if (r == -1) result = -1;
    if (r == 0) {
      out.problem = "Error while saving a frame bitmap\n\n" + error;
      result = 0;
    }
  }
  // Encoding runs only when every frame was written.
  if (result == 1) {
    ShowRenderProgressBox("Encoding Video, please wait...");
    const Uint32 start = SDL_GetTicks();
    if (!EncodeZoomMovie(programFolder, folder, s.type, s.quality, s.fps, movie, ServiceWindow)) {
      out.problem = "Error while Encoding";
      result = 0;
    }
    out.encodeMs = static_cast<int>(SDL_GetTicks() - start);
  }
  // The frames go unless they were asked for and the movie is made; the map stays.
  if (s.deleteTemp || result != 1) RemoveFrames(folder, frames);
  // The logged word matches the return value: made for 1, aborted for -1, failed for 0.
  UiLogDone("zoom movie", result == 1 ? "made" : result == -1 ? "aborted" : "failed");
  return result;
}
