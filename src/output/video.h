// Videos of the waypoint flight: every frame rendered off-screen, written as a bitmap,
// converted to JPEG, and the frames encoded into a video file or assembled into an animated
// GIF. The V command runs it with a form; mirabo-render runs it without a window, whole or
// as a slice of frames.
//
// Contents
//   settings and their checks      VideoSettings, ReadVideoSettings, VideoSettingsProblem
//   the frame plan                 VideoFrameTotal, CorrectWaypointAspect,
//                                  ColourCycleDirection, VideoFrameSequencer
//   files and tools                VideoFrameName, GifDelay, VideoEncoderLaunch
//   the frame loop                 VideoJob, RenderVideoFrames, EncodeVideoFrames
//   (the dialog and the V command are tui/video_dialog.h)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "output/waypoints.h"
#include "platform/process.h"

class Fractal;

// ---- settings ------------------------------------------------------------------------------------

enum VideoType { kVideoM1V = 0, kVideoM2V, kVideoMP4, kVideoWMV, kVideoFLV, kVideoGIF };

// The form's "Video Type" entries, in VideoType order.
const std::vector<std::string>& VideoTypeChoices();
// "m1v", "m2v", "mp4", "wmv", "flv", "gif"; "" for a number outside the list.
std::string VideoExtension(int type);
// The type of a file name's extension (any letter case); -1 for none of ours.
int VideoTypeOfPath(const std::string& path);

struct VideoSettings {
  int fps = 25;
  int width = 720, height = 576;
  int correctAspect = 1;
  int type = kVideoMP4;
  int quality = 1;     // encoder quality 0..31 (0 best); loops for a GIF
  int colorCycle = 0;  // turn the palette every |c|-th frame, c < 0 backwards
  int deleteTemp = 1;
  int antialias = 0;
  int supersampleIndex = 0;  // index into SupersampleChoices()
  int logo = 1;
  int zoomSeconds = 10;  // a zoom movie's length
};
// The section RENDER_TO_AVI; a choice index outside its list reads as the default.
VideoSettings ReadVideoSettings(const std::string& settingsPath);

// The lowest rate a type takes: 20 for MPEG-1 and MPEG-2, else 1.
int MinimumFrameRate(int type);
// Whether the type can carry exactly this many frames a second. MPEG-1 and MPEG-2 know only a
// few rates (the integer ones are 24, 25, 30, 50 and 60); the encoder would silently replace
// any other, changing the frame count or the duration.
bool FrameRateCarried(int type, int fps);
// What is wrong with the form's values, as the text the form shows; "" when they are fine.
std::string VideoSettingsProblem(const VideoSettings& s);

// ---- the frame plan ----------------------------------------------------------------------------

// At most this many frames are made (about 46 days at 25 frames a second).
constexpr long long kMaxVideoFrames = 100000000LL;
// Frames of the whole path: the sum of the segments' frame counts. -1 when the total passes
// kMaxVideoFrames.
long long VideoFrameTotal(const std::vector<WaypointRow>& rows, int fps);

// Rewrites every row's view to the frame's proportions about the same centre (cells written
// with "%.16f"): first square by shrinking the longer side, then widened (or, for frames
// taller than wide, heightened) to frameWidth : frameHeight.
void CorrectWaypointAspect(std::vector<WaypointRow>& rows, int frameWidth, int frameHeight);

// The palette turn before frame j of a segment: +1 or -1 on every |c|-th frame from 0, else 0.
int ColourCycleDirection(int colorCycle, int j);

// Walks the path frame by frame: each Next() performs one interpolation step, applies it to
// the fractal and turns the palette as the colour cycle asks. Frames that are only passed
// (a slice's start) take the same steps, so every frame is the same as in a whole run.
class VideoFrameSequencer {
 public:
  VideoFrameSequencer(Fractal& f, std::vector<WaypointRow> rows, int fps, int colorCycle);
  long long total() const { return total_; }
  // The global number (from 1) of the frame last prepared; 0 before the first.
  long long frame() const { return frame_; }
  // Prepares the next frame; false when the path is done.
  bool Next();

 private:
  Fractal& f_;
  std::vector<WaypointRow> rows_;
  int fps_, colorCycle_;
  long long total_ = 0, frame_ = 0;
  size_t row_ = 0;
  std::optional<WaypointSegment> segment_;
  int j_ = 0;
};

// ---- files and tools -----------------------------------------------------------------------------

// "Frame_<n>.<ext>" for the video types; for a GIF the number has at least five digits and
// as many as the total needs, so that the converter's name order is the frame order.
std::string VideoFrameName(int type, long long n, long long total, const std::string& ext);
// Hundredths of a second a GIF frame shows: 100 / fps, at least 1.
int GifDelay(int fps);

// The encoder (or, for a GIF, the converter) over the JPEG frames in framesFolder, frames
// numbered from firstFrame; target relative to framesFolder or absolute.
ToolLaunch VideoEncoderLaunch(const std::string& programFolder, const std::string& framesFolder,
                              int type, int quality, int fps, long long firstFrame,
                              const std::string& target);

// ---- the frame loop ------------------------------------------------------------------------------

struct VideoJob {
  VideoSettings settings;
  std::string framesFolder;  // with a trailing "/"; bitmaps and JPEG frames go here
  std::string logoPath;
  long long first = 1, last = 0;  // the frames to render (1-based, inclusive); last 0: to the end
  std::function<void(const std::string&)> notice;
  std::function<void()> service;
  // After each frame's JPEG is in place (global number, path).
  std::function<bool(long long, const std::string&)> frameDone;
  // Our old frames in framesFolder are deleted once the memory for a frame is there.
  bool clearOldFrames = false;
};

struct VideoOutcome {
  long long total = 0;      // frames of the whole path
  long long completed = 0;  // frames written
  bool started = false;     // the memory was there and the old frames were cleared
  int renderMs = 0;
};

// Renders the frames of the job from the fractal's waypoint rows (which it leaves as they
// were; the view, palette and size are the caller's to put back). 1 done, -1 aborted, -2 out
// of memory, -3 a frame not written or converted, -5 no frame to make (path or slice empty).
int RenderVideoFrames(Fractal& f, const VideoJob& job, VideoOutcome& out);

// Deletes the frames of ours in the folder (the names VideoFrameName gives); the user's own
// pictures there stay.
void DeleteFrameFiles(const std::string& folder);
// Encodes the frames from number first in framesFolder (all of them for a GIF) into target,
// written under a name of ours and renamed. 1 done, -4 failed.
int EncodeVideoFrames(const VideoJob& job, long long first, long long total,
                      const std::string& target, int& encodeMs);
