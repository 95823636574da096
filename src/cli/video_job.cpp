/*
 * Makes videos for the command line. RunVideo turns a fractal file's waypoint flight into a video,
 * whole or as a slice of its frames, and RunZoomMovie turns a zoom map into a movie of a chosen
 * length, rate and size. Both check their options first and end the process through Fail. They
 * then make a hidden frame folder beside the target, have the renderer write frames into it, hand
 * the folder to the encoder and remove it. The names of that folder and of any partial copy sit in
 * fixed buffers that a signal handler cleans up, so once the folder exists every failure goes
 * through FailVideo.
 */
#include "cli/video_job.h"

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <string>

#include "cli/job_files.h"
#include "cli/progress_line.h"
#include "cli/render_options.h"
#include "cli/zoom_map_job.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "output/external_tools.h"
#include "output/image_files.h"
#include "output/video.h"
#include "output/zoom_map.h"
#include "output/zoom_movie.h"
#include "platform/paths.h"

namespace {
// The private frame folder and the partial files of a run, removed when a signal ends it.
char gFrameFolder[4096];
// These are fixed arrays rather than strings so the signal handler can read them without
// allocating; an empty first character means there is nothing to remove.
char gFramePartial[4096];

void RemoveFrameFolder() {
  // The partial copy lies in the --frames folder, not in the run's folder, so it is removed on its
  // own.
  if (gFramePartial[0]) unlink(gFramePartial);
  if (!gFrameFolder[0]) return;
  if (DIR* d = opendir(gFrameFolder)) {
    char path[8192];
    // rmdir removes only an empty folder, so each entry is unlinked first.
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      std::snprintf(path, sizeof path, "%s/%s", gFrameFolder, e->d_name);
      unlink(path);
    }
    closedir(d);
  }
  rmdir(gFrameFolder);
}

void OnStopSignal(int sig) {
  RemoveFrameFolder();
  // Restoring the default action and raising the signal again ends the process as that signal
  // would have, after the cleanup.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

[[noreturn]] void FailVideo(const std::string& message) {
  RemoveFrameFolder();
  Fail(message);
}

// Keeps a finished frame under its global number: a link where the folders share a disk,
// else a copy written under another name first.
bool KeepFrame(const std::string& from, const std::string& folder, const std::string& name) {
  const std::string to = folder + "/" + name;
  const std::string partial = folder + "/." + name + ".partial";
  std::snprintf(gFramePartial, sizeof gFramePartial, "%s", partial.c_str());
  unlink(partial.c_str());
  // link fails across disks, and also when the partial name already exists, which the unlink above
  // prevents; the copy covers the other disk. Renaming a finished partial means a frame never
  // shows under its final name half-written.
  bool ok = link(from.c_str(), partial.c_str()) == 0 || CopyFile(from, partial);
  ok = ok && std::rename(partial.c_str(), to.c_str()) == 0;
  // After a successful rename this finds nothing; after a failed link, copy or rename it removes
  // the leftover.
  unlink(partial.c_str());
  gFramePartial[0] = '\0';
  return ok;
}

// A frame folder of the run's own beside the target, removed by Ctrl+C and SIGTERM.
std::string MakeFrameFolder(const std::string& target) {
  const size_t slash = target.rfind('/');
  // Example: target out/a.mp4 gives out/.mirabo-video-XXXXXX, which mkdtemp turns into a new
  // unique folder; a target without a slash uses the current folder.
  std::string pattern = (slash == std::string::npos ? std::string(".") : target.substr(0, slash)) +
                        "/.mirabo-video-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("cannot create a frame folder beside '" + target + "'");
  std::snprintf(gFrameFolder, sizeof gFrameFolder, "%s", pattern.c_str());
  // The name is stored before the handlers go in, so a signal that arrives at once still finds the
  // folder. The trailing slash returned lets frame names be appended to it and cut off again.
  OnStopSignals(OnStopSignal);
  return pattern + "/";
}
}  // namespace

int RunZoomMovie(Fractal& f, const RenderOptions& o) {
  ZoomMapReader reader;
  std::string error;
  if (!reader.Open(o.map, error)) Fail(error);
  const ZoomMapShape& shape = reader.shape();
  const int type = VideoTypeOfPath(o.zoomMovie);
  // Of the video types, only GIF is refused for a zoom movie.
  if (type < 0 || type == kVideoGIF)
    Fail("zoom movie '" + o.zoomMovie + "' must end in .m1v, .m2v, .mp4, .wmv or .flv");
  if (o.fps < MinimumFrameRate(type) || o.fps > 240 || !FrameRateCarried(type, o.fps))
    Fail("--fps " + std::to_string(o.fps) + " cannot be carried by a ." + VideoExtension(type) +
         " movie (1 to 240; MPEG-1 and MPEG-2 take 24, 25, 30, 50 or 60)");
  if (o.quality < 0 || o.quality > 31) Fail("--quality must be 0 (best) to 31");
  // Without --size the frames take the map's own frame size.
  const int width = o.hasSize ? o.width : shape.frameWidth;
  const int height = o.hasSize ? o.height : shape.frameHeight;
  if (width % 2 != 0 || height % 2 != 0 || width > 7680 || height > 4320)
    Fail("zoom movie frames must have even sides of at most 7680x4320");
  // The map serves up to 5% more than its frame height, and the width is measured against the
  // map's proportions at the asked height. Example: a 1920x1080 map takes 1280x720 (720 ≤ 1134,
  // 1280 ≤ 1.05·1920·720/1080 = 1344) but refuses 1920x1200 (1200 > 1134).
  if (height > shape.frameHeight * 1.05 || width > shape.frameWidth * 1.05 * height / shape.frameHeight)
    Fail("the zoom map '" + o.map + "' serves frames up to " + std::to_string(shape.frameWidth) +
         "x" + std::to_string(shape.frameHeight) + " (and that shape) sharply; make it with "
         "--size " + std::to_string(width) + "x" + std::to_string(height));
  // Example: 10.5 seconds at 25 frames a second rounds 262.5 to 263 frames.
  const double frameCount = std::round(o.seconds * o.fps);
  if (frameCount < 2 || frameCount > kMaxVideoFrames)
    Fail("--seconds " + std::to_string(o.seconds) + " at " + std::to_string(o.fps) +
         " frames a second gives fewer than 2 frames or too many");
  const int frames = static_cast<int>(frameCount);
  if (!o.framesDir.empty() && !MakeFolder(o.framesDir))
    Fail("cannot create the frames folder '" + o.framesDir + "'");
  // Up to here the run has made no folder of its own, so plain Fail is enough; after the frame
  // folder exists, failures use FailVideo to remove it.
  FailIfFolderMissing(o.zoomMovie);
  const std::string folder = MakeFrameFolder(o.zoomMovie);

  ZoomMovieFrames job;
  job.width = width;
  job.height = height;
  job.heights = ZoomMovieHeights(shape, frames, o.ease, width, height);
  job.folder = folder;
  ProgressLine progress(o.progress || ProgressLine::ShownByDefault(), "frames");
  job.frameDone = [&](int n, const std::string& path) {
    // Frame paths begin with the folder, which ends in a slash, so this leaves the bare file name.
    const std::string name = path.substr(folder.size());
    if (!o.framesDir.empty() && !KeepFrame(path, o.framesDir, name))
      FailVideo("cannot keep the frame '" + name + "' in '" + o.framesDir + "'");
    progress.Update(n, frames);
    return true;
  };
  if (WriteZoomMovieFrames(f, reader, job, error) != 1) FailVideo(error);
  progress.Finish();
  if (!EncodeZoomMovie(programFolder, folder, type, o.quality, o.fps, o.zoomMovie, nullptr))
    FailVideo("cannot encode '" + o.zoomMovie + "' (is ffmpeg installed?)");
  // The frames are removed only after encoding succeeds, because the encoder reads them from this
  // folder.
  RemoveFrameFolder();
  return 0;
}

int RunVideo(Fractal& f, const RenderOptions& o) {
  VideoSettings s;
  // Without a video path, as with --count-frames alone, the type is MP4 so that the settings can
  // still be checked and the frames counted.
  s.type = o.video.empty() ? kVideoMP4 : VideoTypeOfPath(o.video);
  if (s.type < 0)
    Fail("video '" + o.video + "' must end in .m1v, .m2v, .mp4, .wmv, .flv or .gif");
  s.width = o.hasSize ? o.width : 720;
  s.height = o.hasSize ? o.height : 576;
  s.fps = o.fps;
  s.quality = o.quality;
  s.colorCycle = o.colorCycle;
  s.antialias = o.antialias;
  s.logo = o.logo;
  s.correctAspect = o.fixedAspect ? 0 : 1;
  // --supersample counts from 1 while the settings index from 0; both 0 and 1 give index 0.
  s.supersampleIndex = o.supersample == 0 ? 0 : o.supersample - 1;
  std::string problem = VideoSettingsProblem(s);
  if (!problem.empty()) {
    // The refusal is made into one line: anything from the blank line before "If you" on is
    // dropped, and each run of line breaks becomes "; ", so "Too wide\n\nToo tall" becomes "Too
    // wide; Too tall".
    const size_t hint = problem.find("\n\nIf you");
    if (hint != std::string::npos) problem.erase(hint);
    for (size_t at; (at = problem.find('\n')) != std::string::npos;)
      problem.replace(at, problem.find_first_not_of('\n', at) - at, "; ");
    Fail("video settings refused: " + problem);
  }
  if (f.waypointTable.size() < 2) Fail("the fractal file has fewer than 2 waypoints");
  // The waypoints are fitted to the frame proportions before the frames are counted from them.
  if (s.correctAspect) CorrectWaypointAspect(f.waypointTable, s.width, s.height);
  const long long total = VideoFrameTotal(f.waypointTable, s.fps);
  if (total < 0) Fail("the waypoints give more than " + std::to_string(kMaxVideoFrames) + " frames");
  if (total == 0) Fail("the waypoints give no frames (every transition time is 0)");
  // --count-frames prints the total and stops only when no video is asked for; when a video is
  // named, the render goes on.
  if (o.countFrames) {
    std::printf("%lld\n", total);
    if (o.video.empty()) return 0;
  }
  if (o.firstFrame > total)
    Fail("frame " + std::to_string(o.firstFrame) + " is past the last frame, " +
         std::to_string(total));
  // A last frame of 0 means up to the end, and a later one is clamped to the total. Example: with
  // a total of 500, a first frame of 401 and a last of 0, frames 401 to 500 are rendered.
  const long long last = o.lastFrame == 0 ? total : std::min(o.lastFrame, total);
  // A new folder named for the frames is made, as any output's.
  if (!o.framesDir.empty() && !MakeFolder(o.framesDir))
    Fail("cannot create the frames folder '" + o.framesDir + "'");

  // A folder of this run's own beside the video: slices may share the output folder.
  const std::string folder = MakeFrameFolder(o.video);

  VideoJob job;
  job.settings = s;
  job.framesFolder = folder;
  job.logoPath = programFolder + "Data/Logo.gif";
  job.first = o.firstFrame;
  job.last = last;
  if (!o.framesDir.empty())
    job.frameDone = [&](long long n, const std::string& path) {
      return KeepFrame(path, o.framesDir, VideoFrameName(s.type, n, total, "jpg"));
    };
  VideoOutcome outcome;
  const int r = RenderVideoFrames(f, job, outcome);
  // -2 is the renderer's out-of-memory result; any other result but 1 means a frame could not be
  // written.
  if (r == -2) FailVideo("not enough memory for frames of that size");
  if (r != 1) FailVideo("cannot write a frame (is the image converter installed?)");
  int encodeMs = 0;
  if (EncodeVideoFrames(job, o.firstFrame, total, o.video, encodeMs) != 1)
    FailVideo("cannot encode '" + o.video + "' (is the encoder installed?)");
  RemoveFrameFolder();
  // Prints the seconds of rendering and of encoding, each to six decimals.
  if (o.time) std::printf("%.6f %.6f\n", outcome.renderMs / 1000.0, encodeMs / 1000.0);
  return 0;
}
