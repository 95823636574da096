// The zoom movie the video dialog (V) makes: from the default view into the view on the
// screen, computed once as a zoom map (kept beside the movie, so mirabo-render can make it
// again at another length, rate or size without computing) and every frame resampled from it.
#pragma once

#include <string>

#include "output/video.h"

class Fractal;

// Frames start this high: the default view's height.
constexpr double kZoomMovieStartHeight = 3.0;

struct ZoomMovieOutcome {
  long long frames = 0;
  int mapMs = 0, frameMs = 0, encodeMs = 0;
  std::string mapPath;  // the map kept beside the movie
  std::string problem;  // why it was refused or failed, for the message box
};

// The settings' checks for a zoom movie of `seconds` (its type, frame sides and length): ""
// or the problem, as the message box shows it.
std::string ZoomMovieSettingsProblem(const VideoSettings& s, int seconds);

// Makes stem + "." + the type's extension (and stem + ".zoommap"), with the progress box;
// Return or Escape asks whether to abort. 1 done, -1 aborted (nothing half-written is left),
// 0 refused or failed (outcome.problem says why).
int MakeZoomMovie(Fractal& f, const VideoSettings& s, int seconds, const std::string& stem,
                  ZoomMovieOutcome& outcome);
