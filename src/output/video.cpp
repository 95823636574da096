/*
 * Turns the fractal's waypoint rows into numbered frame files and then into one video or animated
 * GIF. Settings are read with out-of-range choices reset to their defaults, and are checked before
 * any work starts. VideoFrameSequencer steps through each pair of rows and writes each
 * interpolated step into the shared Fractal. RenderVideoFrames renders each frame into one reused
 * pixel buffer, writes it as a bitmap, has an external tool convert it to JPEG and deletes the
 * bitmap. EncodeVideoFrames must run after that: it hands the JPEGs to ffmpeg or the GIF
 * assembler, writing to a temporary name that is then moved to the target.
 */
#include "output/video.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "console/console.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "engine/colouring.h"
#include "engine/fractal.h"
#include "output/render_to_buffer.h"
#include "output/external_tools.h"
#include "output/fractal_file.h"
#include "output/image_files.h"
#include "output/render_to_file.h"
#include "platform/paths.h"

namespace {
// Time limits in seconds given to RunToolAndWait: 15 for one frame's JPEG conversion, 86400 (one
// day) for the whole encoding.
constexpr double kFrameConversionSeconds = 15;
constexpr double kEncodingSeconds = 86400;

// The steady clock is used so that changes to the wall clock cannot distort the measured render
// and encode times.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Fixed-point with 16 decimals, the same form the files use for reals.
std::string Cell(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16f", v);
  return text;
}

// Only names of our frames: "Frame_" digits "." bmp or jpg.
bool IsFrameFileName(const std::string& name) {
  // Eleven characters is the shortest possible name: six for "Frame_", one digit, the dot and a
  // three-letter extension, as in "Frame_7.bmp".
  if (name.size() < 11 || name.compare(0, 6, "Frame_") != 0) return false;
  const size_t dot = name.rfind('.');
  // A dot at position 6 or earlier leaves no digits between the prefix and the extension.
  if (dot == std::string::npos || dot <= 6) return false;
  const std::string ext = name.substr(dot + 1);
  if (ext != "bmp" && ext != "jpg") return false;
  // Every character between the prefix and the dot must be a digit, so "Frame_1a.jpg" and
  // "Frame_.jpg" are both rejected.
  for (size_t i = 6; i < dot; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}
}  // namespace

// ---- settings ------------------------------------------------------------------------------------

const std::vector<std::string>& VideoTypeChoices() {
  // The order must follow the VideoType enum, and the first three letters of each entry become its
  // file extension.
  static const std::vector<std::string> v = {
      "M1V (MPEG1 Video CD)",          "M2V (MPEG2 DVD/SVCD)",
      "MP4 (MPEG4 DivX/Xvid/YouTube)", "WMV (Windows Media Video)",
      "FLV (Flash Video)",             "GIF (GIF Anim / Avatar)"};
  return v;
}

std::string VideoExtension(int type) {
  if (type < 0 || type >= static_cast<int>(VideoTypeChoices().size())) return "";
  // For example, "MP4 (MPEG4 …" becomes "mp4".
  std::string e = VideoTypeChoices()[static_cast<size_t>(type)].substr(0, 3);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

int VideoTypeOfPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder name, so "out.d/movie" gives -1.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return -1;
  std::string e = path.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int t = 0; t < static_cast<int>(VideoTypeChoices().size()); ++t)
    if (VideoExtension(t) == e) return t;
  return -1;
}

VideoSettings ReadVideoSettings(const std::string& path) {
  VideoSettings s;
  s.fps = SettingInt(Setting::VideoFps, path);
  s.width = SettingInt(Setting::VideoFrameWidth, path);
  s.height = SettingInt(Setting::VideoFrameHeight, path);
  s.quality = SettingInt(Setting::VideoQuality, path);
  s.colorCycle = SettingInt(Setting::VideoColorCycle, path);
  // Only the list choices are bounded here: a stored value outside 0..count-1 falls back to the
  // key's default text, parsed with atoi. Sizes, rate and quality are read as stored and are left
  // to VideoSettingsProblem.
  auto choice = [&](const SettingKey& key, int count) {
    const int v = SettingInt(key, path);
    return v >= 0 && v < count ? v : std::atoi(key.def);
  };
  s.correctAspect = choice(Setting::VideoCorrectAspectRatio, 2);
  s.type = choice(Setting::VideoCodec, static_cast<int>(VideoTypeChoices().size()));
  s.deleteTemp = choice(Setting::VideoDeleteTempFiles, 2);
  s.antialias = choice(Setting::VideoAntialiasing, 2);
  s.supersampleIndex = choice(Setting::VideoMedianFilter, 6);
  s.logo = choice(Setting::VideoLogo, 2);
  s.zoomSeconds = SettingInt(Setting::VideoZoomSeconds, path);
  return s;
}

int MinimumFrameRate(int type) { return type == kVideoM1V || type == kVideoM2V ? 20 : 1; }

bool FrameRateCarried(int type, int fps) {
  if (type != kVideoM1V && type != kVideoM2V) return fps >= 1;
  return fps == 24 || fps == 25 || fps == 30 || fps == 50 || fps == 60;
}

std::string VideoSettingsProblem(const VideoSettings& s) {
  const int minimum = MinimumFrameRate(s.type);
  if (s.fps < minimum || s.width < 10 || s.height < 10 || s.width > 1920 || s.height > 1080 ||
      s.quality < 0 || s.quality > 31) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "Minimum Frame Rate is %i\nMinimum Frame Size is 10 x 10\nMaximum Frame Size "
                  "is 1920 x 1080 (HD-Resolution)\nQuality must be between 0 and 31\n\nIf you're "
                  "interested in bigger frame resolutions, let me know.",
                  minimum);
    return text;
  }
  if (!FrameRateCarried(s.type, s.fps)) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "%s cannot carry %i Frames per Second\n\nPossible Frame Rates are 24, 25, 30, "
                  "50 and 60",
                  VideoTypeChoices()[static_cast<size_t>(s.type)].substr(0, 3).c_str(), s.fps);
    return text;
  }
  // For example, a width of 721 is refused for WMV.
  if (s.type == kVideoWMV && s.width % 2 != 0)
    return "WMV needs an even Frame Width";
  return "";
}

// ---- the frame plan ----------------------------------------------------------------------------

long long VideoFrameTotal(const std::vector<WaypointRow>& rows, int fps) {
  long long total = 0;
  // Each row after the first ends a segment, so zero or one row gives a total of 0. The limit is
  // checked after every addition, so the sum stops as soon as it passes the cap.
  for (size_t i = 1; i < rows.size(); ++i) {
    total += SegmentFrameCount(ReadWaypointRow(rows[i]).transitionTime, fps);
    if (total > kMaxVideoFrames) return -1;
  }
  return total;
}

void CorrectWaypointAspect(std::vector<WaypointRow>& rows, int frameWidth, int frameHeight) {
  // A zero or negative frame size leaves every row unchanged.
  if (frameWidth <= 0 || frameHeight <= 0) return;
  for (WaypointRow& row : rows) {
    PlaneView deep;
    if (WaypointDeepView(row, deep)) {
      // A view below double's precision keeps its centre; its edges follow it.
      SetWaypointView(row, AspectCorrectedView(deep, frameWidth, frameHeight));
      continue;
    }
    const WaypointValues v = ReadWaypointRow(row);
    const double cx = (v.x1 + v.x2) / 2, cy = (v.y1 + v.y2) / 2;
    // Worked example: x from -2 to 1 and y from -1 to 1 in a 720×576 frame. The side is 2 and
    // halfY is 1, while halfX = 720/576 × 1 = 1.25. X therefore becomes -1.75 to 0.75 about the
    // centre -0.5.
    const double side = std::min(std::fabs(v.x2 - v.x1), std::fabs(v.y2 - v.y1));
    double halfX = side / 2, halfY = side / 2;
    if (frameHeight > frameWidth)
      halfY = static_cast<double>(frameHeight) / frameWidth * side / 2;
    else
      halfX = static_cast<double>(frameWidth) / frameHeight * side / 2;
    row[kWpX1] = Cell(cx - halfX);
    row[kWpX2] = Cell(cx + halfX);
    row[kWpY1] = Cell(cy - halfY);
    row[kWpY2] = Cell(cy + halfY);
  }
}

int ColourCycleDirection(int colorCycle, int j) {
  if (colorCycle == 0) return 0;
  // For example, colorCycle -3 turns the palette backwards on j = 0, 3, 6 and so on.
  const long long every = std::llabs(static_cast<long long>(colorCycle));
  if (j % every != 0) return 0;
  return colorCycle > 0 ? 1 : -1;
}

VideoFrameSequencer::VideoFrameSequencer(Fractal& f, std::vector<WaypointRow> rows, int fps,
                                         int colorCycle)
    : f_(f), rows_(std::move(rows)), fps_(fps), colorCycle_(colorCycle) {
  // The total is fixed at construction and is -1 when the path exceeds kMaxVideoFrames.
  total_ = VideoFrameTotal(rows_, fps_);
}

bool VideoFrameSequencer::Next() {
  for (;;) {
    if (!segment_) {
      // With fewer than two rows this returns false on the first call.
      if (row_ + 1 >= rows_.size()) return false;
      segment_.emplace(rows_[row_], rows_[row_ + 1], fps_);
      // The seed is taken from the segment when it starts, so a slice that replays earlier frames
      // reaches the same seed as a whole run.
      f_.randomSeed = segment_->randomSeed();
      j_ = 0;
    }
    // finished() is checked before Step(), so a segment with no steps is passed over without
    // producing a frame.
    if (segment_->finished()) {
      segment_.reset();
      ++row_;
      continue;
    }
    segment_->Step();
    ApplyWaypointValues(f_, segment_->current());
    // j_ restarts at 0 in every segment, so the colour cycle's rhythm restarts at each waypoint.
    const int turn = ColourCycleDirection(colorCycle_, j_);
    if (turn != 0) CyclePalette(f_, turn, 1);
    ++j_;
    // frame_ counts frames that are only passed as well as rendered ones, so it stays the global
    // frame number.
    ++frame_;
    return true;
  }
}

// ---- files and tools -----------------------------------------------------------------------------

std::string VideoFrameName(int type, long long n, long long total, const std::string& ext) {
  char text[64];
  if (type == kVideoGIF) {
    int digits = 5;
    // For example, a total of 123456 gives six digits and names like "Frame_000042.jpg". The video
    // types stay unpadded because the encoder pattern "Frame_%d.jpg" matches unpadded numbers.
    for (long long t = total; t >= 100000; t /= 10) ++digits;
    std::snprintf(text, sizeof text, "Frame_%0*lld.%s", digits, n, ext.c_str());
  } else {
    std::snprintf(text, sizeof text, "Frame_%lld.%s", n, ext.c_str());
  }
  return text;
}

// For example, 25 fps gives 4, 200 fps gives 1 because of the max, and a rate of 0 or less gives
// 100.
int GifDelay(int fps) { return fps > 0 ? std::max(1, 100 / fps) : 100; }

ToolLaunch VideoEncoderLaunch(const std::string& programFolder, const std::string& framesFolder,
                              int type, int quality, int fps, long long firstFrame,
                              const std::string& target) {
  // The GIF path takes every "Frame_*.jpg" in the folder and ignores firstFrame.
  if (type == kVideoGIF)
    return GifAssembly(programFolder, framesFolder, GifDelay(fps), quality, "Frame_*.jpg",
                       target);
  // The codecs are listed in VideoType order from M1V to FLV, and the clamp keeps the index inside
  // the array.
  static const char* const kCodecs[] = {"mpeg1video", "mpeg2video", "mpeg4", "wmv2", "flv"};
  ToolLaunch l;
  l.file = "ffmpeg";
  l.searchFirst = programFolder;
  l.workingFolder = framesFolder;
  const std::string rate = std::to_string(fps);
  // The encoders' best quantiser is 1; 0 asks for the best.
  const std::string q = std::to_string(std::clamp(quality, 1, 31));
  // -start_number makes ffmpeg begin at a slice's first frame. Giving -r the same rate as
  // -framerate keeps one output frame per image, and -an writes no audio track.
  l.arguments = {"-nostdin", "-loglevel", "error", "-y", "-f", "image2", "-framerate", rate,
                 "-start_number", std::to_string(firstFrame), "-i", "Frame_%d.jpg", "-an",
                 "-c:v", kCodecs[std::clamp(type, 0, 4)], "-q:v", q, "-pix_fmt", "yuv420p",
                 "-r", rate, target};
  return l;
}

// ---- the frame loop ------------------------------------------------------------------------------

// Our frames only: the user's own pictures in the folder stay.
void DeleteFrameFiles(const std::string& folder) {
  // DeleteFile is given folder + name, which relies on framesFolder ending in "/".
  for (const std::string& name : ListFolder(folder, false))
    if (IsFrameFileName(name)) DeleteFile(folder + name);
}

int RenderVideoFrames(Fractal& f, const VideoJob& job, VideoOutcome& out) {
  const VideoSettings& s = job.settings;
  out = VideoOutcome();
  VideoFrameSequencer sequencer(f, f.waypointTable, s.fps, s.colorCycle);
  out.total = sequencer.total();
  // A total of -1 (too many frames) or 0 (path too short) means there is nothing to render.
  if (out.total <= 0) return -5;
  const long long first = std::max(1LL, job.first);
  // A last of 0 or less means "to the end", and a last past the total is cut to it. For example,
  // first 10 and last 5 returns -5.
  const long long last = job.last > 0 ? std::min(job.last, out.total) : out.total;
  if (first > last) return -5;

  // With antialiasing the frame is rendered at double size. For example, 720×576 becomes
  // 1440×1152, which needs 4 × 1,658,880 = 6,635,520 bytes.
  const int factor = s.antialias ? 2 : 1;
  const int W = factor * s.width, H = factor * s.height;
  if (job.notice) job.notice("Allocating memory...");
  const unsigned long long bytes = 4ULL * static_cast<unsigned long long>(W) * H;
  const long long available = AvailableMemoryBytes();
  // A negative value means the available memory is unknown, and then only the allocation itself
  // decides.
  if (available >= 0 && static_cast<unsigned long long>(available) < bytes) return -2;
  // nothrow turns an allocation failure into the -2 result instead of an exception.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
  if (!pixels) return -2;
  // The old frames go only once this run can make new ones.
  if (job.clearOldFrames) {
    if (job.notice) job.notice("Deleting old temporary image files...");
    DeleteFrameFiles(job.framesFolder);
  }
  out.started = true;
  ScaledLogo logo;
  if (s.logo) LoadScaledLogo(job.logoPath, W, H, logo);

  // The fractal's render size is left changed when this returns, so the caller must restore it.
  f.renderWidth = W;
  f.renderHeight = H;
  const int supersample = SupersampleFactor(s.supersampleIndex);
  const long long count = last - first + 1;
  const long long start = NowMs();
  int result = 1;
  // Frames before `first` still go through Next(), so the view, seed and palette turns match those
  // of a whole run. The loop stops once frame `last` is done.
  while (sequencer.frame() < last && sequencer.Next()) {
    const long long n = sequencer.frame();
    if (n < first) continue;  // replayed, not rendered
    f.exploreDirty = 1;
    f.renderPass = 0;
    int ms = 0;
    // The progress shown is the position within this slice (completed + 1 of count) and the
    // elapsed milliseconds, not the global frame number.
    const int r = RenderToBuffer(f, pixels.get(), ms, 1, static_cast<int>(out.completed + 1),
                                   static_cast<int>(count), static_cast<int>(NowMs() - start),
                                   supersample, nullptr);
    if (r != 1) {
      result = -1;  // an aborted frame is never written
      break;
    }
    BlendScaledLogo(logo, pixels.get(), W, H);
    const std::string bmp = VideoFrameName(s.type, n, out.total, "bmp");
    const std::string jpg = VideoFrameName(s.type, n, out.total, "jpg");
    if (WriteBitmapFile(job.framesFolder + bmp, W, H, pixels.get()) != 0) {
      result = -3;
      break;
    }
    // Any JPEG already under this name is removed first, so only this conversion's output can
    // stand there.
    RemovePartialFile(job.framesFolder + jpg);
    ToolLaunch launch = JpegConversion(programFolder, s.antialias != 0, bmp, jpg);
    launch.workingFolder = job.framesFolder;
    const bool converted = RunToolAndWait(launch, jpg, kFrameConversionSeconds, job.service);
    // The bitmap is removed whether or not the conversion succeeded.
    RemovePartialFile(job.framesFolder + bmp);
    // A frameDone callback that returns false counts as a failed frame, and its JPEG is removed.
    if (!converted || (job.frameDone && !job.frameDone(n, job.framesFolder + jpg))) {
      RemovePartialFile(job.framesFolder + jpg);
      result = -3;
      break;
    }
    ++out.completed;
  }
  out.renderMs = static_cast<int>(NowMs() - start);
  return result;
}

int EncodeVideoFrames(const VideoJob& job, long long first, long long total,
                      const std::string& target, int& encodeMs) {
  const long long start = NowMs();
  const int type = job.settings.type;
  // The temporary name carries the type's extension, from which ffmpeg chooses the container.
  const std::string partial = ".mirabo-encoding." + VideoExtension(type);
  RemovePartialFile(job.framesFolder + partial);
  (void)total;
  const ToolLaunch launch = VideoEncoderLaunch(programFolder, job.framesFolder, type,
                                               job.settings.quality, job.settings.fps, first,
                                               partial);
  bool ok = RunToolAndWait(launch, partial, kEncodingSeconds, job.service);
  // If the rename fails, for example across file systems, the file is copied instead.
  if (ok && std::rename((job.framesFolder + partial).c_str(), target.c_str()) != 0)
    ok = CopyFile(job.framesFolder + partial, target);
  // The temporary file is removed whether the encoding succeeded or failed.
  RemovePartialFile(job.framesFolder + partial);
  encodeMs = static_cast<int>(NowMs() - start);
  return ok ? 1 : -4;
}
