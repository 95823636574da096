// Videos without a window: the frame plan (counts, aspect rewrite, colour cycle, slices), the
// form's checks, the tools' argument vectors, and every video type made for real by the
// converter and the encoder and probed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/program_state.h"
#include "engine/fractal.h"
#include "output/video.h"
#include "output/waypoints.h"
#include "output/zoom_map.h"
#include "tui/video_dialog.h"
#include "platform/paths.h"
#include "test_support.h"
#include "console/console.h"
#include "widget_harness.h"
#include "tui/render_progress_box.h"

namespace {
void Configure(Fractal& f, int w, int h) {
  f.renderWidth = w;
  f.renderHeight = h;
  f.AllocateIterationBuffer();
  f.renderThreads = 2;
  f.SetMode(kRenderMode);
  f.SetFractal(1, 48, 100.0, 0.0, 7, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1, 0.0, 0.0, 0);
  for (int i = 0; i < 256; ++i)
    f.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(i * 7), 0};
}

WaypointRow Row(const Fractal& f, double x1, double x2, double y1, double y2, double seconds) {
  WaypointRow r = MakeWaypointRow(f, std::to_string(seconds));
  r[kWpX1] = std::to_string(x1);
  r[kWpX2] = std::to_string(x2);
  r[kWpY1] = std::to_string(y1);
  r[kWpY2] = std::to_string(y2);
  return r;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// "codec,width,height,pix_fmt,rate,frames" of the first video stream.
std::string Probe(const std::string& path) {
  return Shell("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
             "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 '" +
             path + "' | tr -d '\\n' | sed 's/,$//'");
}

bool HaveTools() {
  return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null && "
                     "command -v convert >/dev/null && command -v identify >/dev/null") == 0;
}

// A program folder of its own, so that the converter's policy and the frames stay in it.
struct ProgramFolder {
  TempDir dir;
  std::string old = programFolder;
  ProgramFolder() {
    programFolder = dir.path();
    dir.write("Videos/.keep", "");
  }
  ~ProgramFolder() { programFolder = old; }
};
}  // namespace

TEST(VideoFrameTotal, SumsTheSegmentsAndRefusesAbsurdPaths) {
  Fractal f;
  struct Case {
    std::vector<double> seconds;  // the first row's time is never used
    int fps;
    long long expected;
  } cases[] = {
      {{9, 2, 3}, 25, 125},
      {{0, 0, 0}, 25, 0},
      {{0, -4, 2}, 25, 50},
      {{0, 0.01, 0.01}, 25, 2},          // a fraction of a frame is a whole one
      {{0, 1e12}, 25, -1},               // past the limit
      {{0, 2e9, 2e9, 2e9}, 1, -1},  // each fits an int, the sum would overflow one
      {{0, 3e7, 3e7, 3e7}, 1, 90000000},  // long, but under the limit: exact
      {{0}, 25, 0},
  };
  for (const Case& c : cases) {
    std::vector<WaypointRow> rows;
    for (double s : c.seconds) rows.push_back(Row(f, -2, 1, -1.5, 1.5, s));
    EXPECT_EQ(VideoFrameTotal(rows, c.fps), c.expected) << c.seconds.size() << " rows";
  }
  // Thousands of rows: the total is still exact.
  std::vector<WaypointRow> many(5000, Row(f, -2, 1, -1.5, 1.5, 0.2));
  EXPECT_EQ(VideoFrameTotal(many, 25), 4999LL * 5);
}

TEST(CorrectWaypointAspect, SquaresThenWidensOrHeightensAboutTheCentre) {
  Fractal f;
  struct Case {
    int w, h;
    double x1, x2, y1, y2;
    double ex1, ex2, ey1, ey2;
  } cases[] = {
      {800, 600, -1.5, 1.5, -1.5, 1.5, -2, 2, -1.5, 1.5},   // 3 x 3 -> 4 x 3
      {600, 800, -1.5, 1.5, -1.5, 1.5, -1.5, 1.5, -2, 2},   // tall frame: 3 x 4
      {800, 600, 0, 4, 10, 12, 2 - 4.0 / 3, 2 + 4.0 / 3, 10, 12},  // 4 x 2 -> 2 x 2 -> 8/3 x 2
      {500, 500, 1, 2, 0, 5, 1, 2, 2, 3},                   // square frame: the square itself
  };
  for (const Case& c : cases) {
    std::vector<WaypointRow> rows = {Row(f, c.x1, c.x2, c.y1, c.y2, 1)};
    CorrectWaypointAspect(rows, c.w, c.h);
    const WaypointValues v = ReadWaypointRow(rows[0]);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_NEAR(v.x1, c.ex1, 1e-12);
    EXPECT_NEAR(v.x2, c.ex2, 1e-12);
    EXPECT_NEAR(v.y1, c.ey1, 1e-12);
    EXPECT_NEAR(v.y2, c.ey2, 1e-12);
    EXPECT_NE(rows[0][kWpX1].find('.'), std::string::npos);
    EXPECT_EQ(rows[0][kWpX1].size() - rows[0][kWpX1].find('.') - 1, 16u) << rows[0][kWpX1];
  }
}

TEST(ColourCycle, TurnsOnEveryNthFrameOfASegmentInItsDirection) {
  const struct {
    int c;
    std::vector<int> firstEleven;
  } cases[] = {
      {5, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {-5, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases)
    for (int j = 0; j < 11; ++j)
      EXPECT_EQ(ColourCycleDirection(c.c, j), c.firstEleven[static_cast<size_t>(j)])
          << "c " << c.c << " frame " << j;
}

TEST(GifDelay, HundredthsPerFrameNeverZero) {
  const std::pair<int, int> cases[] = {{25, 4}, {30, 3}, {1, 100}, {100, 1}, {101, 1}, {999, 1}};
  for (auto [fps, delay] : cases) EXPECT_EQ(GifDelay(fps), delay) << fps;
}

TEST(VideoSettingsProblem, RefusesWhatTheEncoderCannotCarry) {
  auto with = [](int type, int fps, int w, int h, int q) {
    VideoSettings s;
    s.type = type;
    s.fps = fps;
    s.width = w;
    s.height = h;
    s.quality = q;
    return VideoSettingsProblem(s);
  };
  const struct {
    int type, fps, w, h, q;
    const char* contains;  // "" when accepted
  } cases[] = {
      {kVideoM1V, 15, 720, 576, 1, "Minimum Frame Rate is 20\n"},
      {kVideoMP4, 1, 720, 576, 1, ""},
      {kVideoMP4, 0, 720, 576, 1, "Minimum Frame Rate is 1\n"},
      {kVideoMP4, 999, 720, 576, 1, ""},
      {kVideoMP4, 25, 1921, 576, 1, "Maximum Frame Size is 1920 x 1080"},
      {kVideoMP4, 25, 720, 1081, 1, "Maximum Frame Size"},
      {kVideoMP4, 25, 9, 576, 1, "Minimum Frame Size is 10 x 10"},
      {kVideoMP4, 25, 720, 576, 32, "Quality must be between 0 and 31"},
      {kVideoMP4, 25, 720, 576, -1, "Quality must be between 0 and 31"},
      {kVideoGIF, 25, 1920, 1080, 0, ""},
      // MPEG-1/2 would silently change these rates.
      {kVideoM1V, 20, 720, 576, 1, "M1V cannot carry 20 Frames per Second"},
      {kVideoM2V, 27, 720, 576, 1, "M2V cannot carry 27 Frames per Second"},
      {kVideoM1V, 24, 720, 576, 1, ""},
      {kVideoM2V, 60, 721, 577, 1, ""},
      {kVideoWMV, 25, 721, 576, 1, "WMV needs an even Frame Width"},
      {kVideoWMV, 25, 720, 577, 1, ""},
      {kVideoFLV, 25, 721, 577, 1, ""},
  };
  for (const auto& c : cases) {
    const std::string p = with(c.type, c.fps, c.w, c.h, c.q);
    SCOPED_TRACE(VideoExtension(c.type) + " " + std::to_string(c.fps) + " " +
                 std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.q));
    if (*c.contains == '\0')
      EXPECT_EQ(p, "");
    else
      EXPECT_NE(p.find(c.contains), std::string::npos) << p;
  }
}

TEST(ReadVideoSettings, DefaultsAndAnIndexOutsideItsListGivesTheDefault) {
  TempDir dir;
  const std::string ini = dir.file("Mirabo.ini");
  VideoSettings s = ReadVideoSettings(ini);
  EXPECT_EQ(s.fps, 25);
  EXPECT_EQ(s.width, 720);
  EXPECT_EQ(s.height, 576);
  EXPECT_EQ(s.type, kVideoMP4);
  EXPECT_EQ(s.quality, 1);
  EXPECT_EQ(s.logo, 1);
  dir.write("Mirabo.ini",
            "[RENDER_TO_AVI]\nVIDEO_CODEC=6\nCORRECT_ASPECT_RATIO=-1\nMEDIAN_FILTER=9\nLOGO=2\n"
            "DELETE_TEMP_FILES=7\nANTIALIASING=3\nFPS=30\nCOLOR_CYCLE=-5\n");
  s = ReadVideoSettings(ini);
  EXPECT_EQ(s.type, kVideoMP4);
  EXPECT_EQ(s.correctAspect, 1);
  EXPECT_EQ(s.supersampleIndex, 0);
  EXPECT_EQ(s.logo, 1);
  EXPECT_EQ(s.deleteTemp, 1);
  EXPECT_EQ(s.antialias, 0);
  EXPECT_EQ(s.fps, 30);
  EXPECT_EQ(s.colorCycle, -5);
}

TEST(VideoFiles, ExtensionsTypesAndFrameNamesInOrder) {
  const char* ext[] = {"m1v", "m2v", "mp4", "wmv", "flv", "gif"};
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(VideoExtension(t), ext[t]);
    EXPECT_EQ(VideoTypeOfPath(std::string("a/b.c/x.") + ext[t]), t);
  }
  EXPECT_EQ(VideoExtension(6), "");
  EXPECT_EQ(VideoTypeOfPath("OUT.MP4"), kVideoMP4);
  EXPECT_EQ(VideoTypeOfPath("out.avi"), -1);
  EXPECT_EQ(VideoTypeOfPath("dir.mp4/out"), -1);

  EXPECT_EQ(VideoFrameName(kVideoMP4, 7, 125, "jpg"), "Frame_7.jpg");
  EXPECT_EQ(VideoFrameName(kVideoGIF, 7, 125, "bmp"), "Frame_00007.bmp");
  // Past 99999 frames every GIF name is as long as the largest, so name order is frame order.
  const std::string a = VideoFrameName(kVideoGIF, 99999, 100000, "jpg");
  const std::string b = VideoFrameName(kVideoGIF, 100000, 100000, "jpg");
  EXPECT_EQ(a, "Frame_099999.jpg");
  EXPECT_LT(a, b);
}

TEST(VideoEncoderLaunch, ArgumentVectorPerType) {
  const std::map<int, std::string> codecs = {{kVideoM1V, "mpeg1video"}, {kVideoM2V, "mpeg2video"},
                                             {kVideoMP4, "mpeg4"},      {kVideoWMV, "wmv2"},
                                             {kVideoFLV, "flv"}};
  for (const auto& [type, codec] : codecs) {
    const ToolLaunch l = VideoEncoderLaunch("/p/", "/p/Videos/", type, 0, 25, 51, "out.x");
    EXPECT_EQ(l.file, "ffmpeg");
    EXPECT_EQ(l.searchFirst, "/p/");
    EXPECT_EQ(l.workingFolder, "/p/Videos/");
    const std::vector<std::string> expected = {
        "-nostdin", "-loglevel", "error", "-y", "-f", "image2", "-framerate", "25",
        "-start_number", "51", "-i", "Frame_%d.jpg", "-an", "-c:v", codec, "-q:v", "1",
        "-pix_fmt", "yuv420p", "-r", "25", "out.x"};
    EXPECT_EQ(l.arguments, expected) << codec;
  }
  EXPECT_EQ(VideoEncoderLaunch("/p/", "/v/", kVideoMP4, 31, 7, 1, "o").arguments[16], "31");
  const ToolLaunch gif = VideoEncoderLaunch("/p/", "/v/", kVideoGIF, 3, 30, 9, "o.gif");
  EXPECT_EQ(gif.file, "convert");
  EXPECT_EQ(gif.workingFolder, "/v/");
  const std::vector<std::string> expected = {"-delay", "3", "-loop", "3", "Frame_*.jpg", "o.gif"};
  EXPECT_EQ(gif.arguments, expected);
}

TEST(VideoFrameSequencer, PureZoomHasAConstantFactorAndTheColourCycleTurns) {
  Fractal f;
  Configure(f, 32, 24);
  std::vector<WaypointRow> rows = {Row(f, -2, 2, -1.5, 1.5, 0), Row(f, -0.02, 0.02, -0.015, 0.015, 1)};
  const auto palette0 = f.palette;
  VideoFrameSequencer seq(f, rows, 10, 3);
  EXPECT_EQ(seq.total(), 10);
  std::vector<double> widths;
  while (seq.Next()) widths.push_back(f.x2 - f.x1);
  ASSERT_EQ(widths.size(), 10u);
  EXPECT_EQ(seq.frame(), 10);
  EXPECT_NEAR(widths[0], 4, 1e-12);
  for (size_t i = 2; i < widths.size(); ++i)
    EXPECT_NEAR(widths[i] / widths[i - 1], widths[1] / widths[0], 1e-9) << i;
  // Frames 0, 3, 6 and 9 turned the palette forward: four entries.
  EXPECT_EQ(f.palette[4].red, palette0[0].red);
  EXPECT_EQ(f.palette[4].blue, palette0[0].blue);
  EXPECT_FALSE(seq.Next());
}

TEST(RenderVideoFrames, ASliceGivesTheSameFramesAsTheWholeRun) {
  if (!HaveTools()) GTEST_SKIP() << "converter or encoder missing";
  ProgramFolder program;
  auto frames = [&](long long first, long long last) {
    Fractal f;
    Configure(f, 40, 30);
    f.waypointTable = {Row(f, -2.2, 0.8, -1.5, 1.5, 0), Row(f, -1.0, 0.0, -0.5, 0.5, 0.5),
                       Row(f, -0.8, -0.6, -0.2, 0.0, 0.4)};
    VideoJob job;
    job.settings.width = 40;
    job.settings.height = 30;
    job.settings.fps = 10;
    job.settings.colorCycle = -2;
    job.settings.logo = 0;
    job.settings.type = kVideoMP4;
    job.first = first;
    job.last = last;
    TempDir out;
    job.framesFolder = out.path();
    std::map<long long, std::string> got;
    job.frameDone = [&](long long n, const std::string& path) {
      got[n] = out.read(path.substr(out.path().size()));
      return true;
    };
    VideoOutcome outcome;
    EXPECT_EQ(RenderVideoFrames(f, job, outcome), 1);
    EXPECT_EQ(outcome.total, 9);
    EXPECT_EQ(outcome.completed, static_cast<long long>(got.size()));
    return got;
  };
  const auto whole = frames(1, 0);
  ASSERT_EQ(whole.size(), 9u);
  auto joined = frames(1, 4);
  const auto rest = frames(5, 0);
  ASSERT_EQ(rest.begin()->first, 5);
  joined.insert(rest.begin(), rest.end());
  EXPECT_EQ(joined, whole);
  EXPECT_NE(whole.at(1), whole.at(2));
}

TEST(RenderVideoFrames, FailuresGiveTheirResultsAndNoFrames) {
  ProgramFolder program;
  Fractal f;
  Configure(f, 20, 20);
  f.waypointTable = {Row(f, -2, 1, -1.5, 1.5, 0), Row(f, -1, 0, -0.5, 0.5, 0.3)};
  VideoJob job;
  job.settings.width = 20;
  job.settings.height = 20;
  job.settings.logo = 0;
  VideoOutcome outcome;
  // A folder that cannot take the bitmap.
  job.framesFolder = program.dir.file("missing/");
  EXPECT_EQ(RenderVideoFrames(f, job, outcome), -3);
  EXPECT_EQ(outcome.completed, 0);
  // A path without frames.
  f.waypointTable[1][kWpTransitionTime] = "0";
  job.framesFolder = program.dir.file("Videos/");
  EXPECT_EQ(RenderVideoFrames(f, job, outcome), -5);
  // A slice past the end.
  f.waypointTable[1][kWpTransitionTime] = "0.3";
  job.first = 9;
  EXPECT_EQ(RenderVideoFrames(f, job, outcome), -5);
  EXPECT_EQ(outcome.total, 8);
}

TEST(EncodeVideoFrames, AMissingEncoderFailsQuicklyAndLeavesNoTarget) {
  ProgramFolder program;
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", program.dir.file("none").c_str(), 1);
  VideoJob job;
  job.framesFolder = program.dir.file("Videos/");
  program.dir.write("Videos/Frame_1.jpg", "x");
  int ms = 0;
  for (int type : {kVideoMP4, kVideoGIF}) {
    job.settings.type = type;
    EXPECT_EQ(EncodeVideoFrames(job, 1, 1, program.dir.file("out"), ms), -4);
    EXPECT_LT(ms, 5000);
    EXPECT_FALSE(program.dir.exists("out"));
  }
  setenv("PATH", path.c_str(), 1);
}

// Every type made for real from rendered frames, at an odd size and at the lowest rate the form
// accepts, then probed.
TEST(EncodeVideoFrames, EveryTypeProbesWithTheRateSizeAndFramesAskedFor) {
  if (!HaveTools()) GTEST_SKIP() << "converter or encoder missing";
  const struct {
    int type, fps, w, h;
    const char* probed;
  } cases[] = {
      {kVideoM1V, 24, 31, 17, "mpeg1video,31,17,yuv420p,24/1,6"},
      {kVideoM2V, 25, 33, 19, "mpeg2video,33,19,yuv420p,25/1,6"},
      {kVideoM2V, 30, 32, 18, "mpeg2video,32,18,yuv420p,30/1,6"},
      {kVideoMP4, 1, 31, 17, "mpeg4,31,17,yuv420p,1/1,6"},
      {kVideoMP4, 25, 720 / 8, 576 / 8, "mpeg4,90,72,yuv420p,25/1,6"},
      {kVideoWMV, 1, 32, 17, "wmv2,32,17,yuv420p,1/1,6"},
      {kVideoFLV, 7, 31, 17, "flv1,31,17,yuv420p,7/1,6"},
  };
  for (const auto& c : cases) {
    ProgramFolder program;
    Fractal f;
    Configure(f, c.w, c.h);
    f.waypointTable = {Row(f, -2, 1, -1.5, 1.5, 0), Row(f, -1, 0, -0.5, 0.5, 5.5 / c.fps)};
    VideoJob job;
    job.settings.type = c.type;
    job.settings.fps = c.fps;
    job.settings.width = c.w;
    job.settings.height = c.h;
    job.settings.quality = 0;
    job.framesFolder = program.dir.file("Videos/");
    job.logoPath = std::string(MIRABO_PROGRAM_FOLDER) + "Data/Logo.gif";
    VideoOutcome outcome;
    ASSERT_EQ(RenderVideoFrames(f, job, outcome), 1) << c.probed;
    ASSERT_EQ(outcome.completed, 6);
    int ms = 0;
    const std::string target = program.dir.file("out." + VideoExtension(c.type));
    ASSERT_EQ(EncodeVideoFrames(job, 1, 6, target, ms), 1) << c.probed;
    EXPECT_EQ(Probe(target), c.probed);
  }
}

TEST(EncodeVideoFrames, GifHasItsFramesDelayAndLoops) {
  if (!HaveTools()) GTEST_SKIP() << "converter missing";
  ProgramFolder program;
  Fractal f;
  Configure(f, 21, 13);
  f.waypointTable = {Row(f, -2, 1, -1.5, 1.5, 0), Row(f, -1, 0, -0.5, 0.5, 0.2)};
  VideoJob job;
  job.settings.type = kVideoGIF;
  job.settings.fps = 25;
  job.settings.width = 21;
  job.settings.height = 13;
  job.settings.quality = 2;
  job.settings.colorCycle = 1;
  job.framesFolder = program.dir.file("Videos/");
  VideoOutcome outcome;
  ASSERT_EQ(RenderVideoFrames(f, job, outcome), 1);
  ASSERT_EQ(outcome.completed, 5);
  EXPECT_TRUE(program.dir.exists("Videos/Frame_00005.jpg"));
  int ms = 0;
  const std::string target = program.dir.file("out.gif");
  ASSERT_EQ(EncodeVideoFrames(job, 1, 5, target, ms), 1);
  EXPECT_EQ(Shell("identify -format '%wx%h:%T ' '" + target + "'"),
            "21x13:4 21x13:4 21x13:4 21x13:4 21x13:4");
  EXPECT_EQ(Shell("identify -verbose '" + target + "' | grep -m1 Iterations"), "  Iterations: 2");
}

// The frames of the last run stay until this run has the memory for its own: a frame too
// large gives -2 with the old frames in place; a run that starts clears them (ours only).
TEST(RenderVideoFrames, OldFramesGoOnlyOnceTheMemoryIsThere) {
  ProgramFolder program;
  Fractal f;
  Configure(f, 20, 20);
  f.waypointTable = {Row(f, -2, 1, -1.5, 1.5, 0), Row(f, -1, 0, -0.5, 0.5, 0.3)};
  VideoJob job;
  job.settings.logo = 0;
  job.framesFolder = program.dir.file("Videos/");
  job.clearOldFrames = true;
  program.dir.write("Videos/Frame_3.jpg", "an old frame");
  program.dir.write("Videos/Holiday.jpg", "the user's own");
  VideoOutcome outcome;
  job.settings.width = 2000000;
  job.settings.height = 2000000;
  EXPECT_EQ(RenderVideoFrames(f, job, outcome), -2);
  EXPECT_FALSE(outcome.started);
  EXPECT_TRUE(program.dir.exists("Videos/Frame_3.jpg"));

  job.settings.width = 20;
  job.settings.height = 20;
  job.last = 1;
  RenderVideoFrames(f, job, outcome);  // made or not, the run started
  EXPECT_TRUE(outcome.started);
  EXPECT_FALSE(program.dir.exists("Videos/Frame_3.jpg"));
  EXPECT_TRUE(program.dir.exists("Videos/Holiday.jpg"));
}

// With "Delete temporary images" on, the frames go on every way that does not encode: the
// window closed during the render, or the render cancelled and the encoding refused.
TEST(CreateVideo, FramesOfARunThatIsNotEncodedAreDeleted) {
  if (!HaveTools()) GTEST_SKIP() << "converter or encoder missing";
  InstallRenderProgressBoxes();  // the program's progress box and its cancel question
  for (const bool closeTheWindow : {true, false}) {
    SCOPED_TRACE(closeTheWindow ? "window closed" : "cancelled, not encoded");
    WidgetHarness h;
    ProgramFolder program;
    settingsPath = program.dir.file("Mirabo.ini");
    program.dir.write("Data/.keep", "");  // the snapshot of the fractal goes here
    program.dir.write("Mirabo.ini",
                      "[RENDER_TO_AVI]\nFRAME_WIDTH=480\nFRAME_HEIGHT=360\nFPS=10\nLOGO=0\n"
                      "DELETE_TEMP_FILES=1\nCORRECT_ASPECT_RATIO=0\nVIDEO_CODEC=2\n");
    Fractal f;
    Configure(f, 64, 48);
    f.SetFractal(1, 4000, 100.0, 0.0, 7, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 1, 0.0, 0.0,
                 0);
    f.SetMode(kExploreMode);
    f.waypointTable = {Row(f, -2.2, 0.8, -1.5, 1.5, 0), Row(f, -1.6, 0.4, -1.0, 1.0, 2)};
    theFractal = &f;
    // Once two frames are written, the window is closed or Return is pressed; the questions
    // that follow are answered as they show. All of it happens on this thread, after each
    // present: a key pushed from elsewhere could reach the cancel question before it is read
    // here and answer it.
    bool stopped = false, confirmed = false, refused = false;
    const auto step = [&](int) {
      const std::string screen = h.Screen();
      if (!confirmed && screen.find("Do you really want to cancel the rendering?") !=
                            std::string::npos) {
        confirmed = true;
        h.PushKeys("{LEFT}{RET}");  // YES
        return;
      }
      if (!refused && screen.find("even if its uncomplete?") != std::string::npos) {
        refused = true;
        h.PushKeys("{RET}");  // NO, the preselected answer
        return;
      }
      if (confirmed || (stopped && closeTheWindow)) return;
      int written = 0;
      for (const std::string& name : ListFolder(program.dir.file("Videos/"), false))
        if (name.rfind("Frame_", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".jpg") == 0)
          ++written;
      if (written < 2) return;
      if (closeTheWindow) {
        h.PushQuit();
        stopped = true;
      } else if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) == 0) {
        // Each frame's render empties the queue when it starts: Return is pressed again
        // until the question shows.
        h.PushKey(SDLK_RETURN);
        stopped = true;
      }
    };
    h.OnPresent(step);
    h.OnFrame(step);
    h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}");
    std::string extension;
    int renderMs = 0, encodeMs = 0, shutdown = 0;
    long long frames = 0;
    const int result = CreateVideo(program.dir.file("Videos/Mirabo_001"), extension, renderMs,
                                   encodeMs, frames, shutdown);
    theFractal = nullptr;
    quitRequested = 0;
    console.consoleQuit = 0;
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(stopped);
    EXPECT_GE(frames, 2);
    EXPECT_EQ(refused, !closeTheWindow);
    for (const std::string& name : ListFolder(program.dir.file("Videos/"), false))
      EXPECT_EQ(name.rfind("Frame_", 0), std::string::npos) << name;
    EXPECT_FALSE(program.dir.exists("Videos/Mirabo_001.mp4"));
  }
}

// The zoom movie of the video dialog: from the default view into the view on the screen, its
// map kept beside the movie; refused where there is nothing to zoom into; an abort during the
// map or the frames leaves no movie, no frames and no half-written map.
TEST(CreateVideo, ZoomMovieIntoTheViewOnTheScreen) {
  if (!HaveTools()) GTEST_SKIP() << "converter or encoder missing";
  InstallRenderProgressBoxes();
  struct Case {
    const char* name;
    double height;        // of the view on the screen, about the centre below
    int abortAtProgress;  // press Return at the n-th box of the map's progress, 0: never
    int result;
    const char* refusal = "";  // what the message of a refusal (-8) says
    bool distance = false;     // distance shading asked for
  };
  const Case cases[] = {
      {"made", 1e-9, 0, 1},
      {"the default view: nothing to zoom into", 3.0, 0, -8, "Zoom in first"},
      {"distance shading: the map keeps no distance", 1e-9, 0, -8, "distance shading", true},
      {"aborted while the map is computed", 1e-9, 2, -1},
      {"aborted while the frames are made", 1e-9, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetHarness h;
    ProgramFolder program;
    settingsPath = program.dir.file("Mirabo.ini");
    program.dir.write("Data/.keep", "");
    program.dir.write("Mirabo.ini",
                      "[RENDER_TO_AVI]\nFRAME_WIDTH=64\nFRAME_HEIGHT=48\nFPS=4\nLOGO=0\n"
                      "DELETE_TEMP_FILES=1\nVIDEO_CODEC=2\nZOOM_MOVIE_SECONDS=3\n");
    Fractal f;
    Configure(f, 64, 48);
    const double cx = -0.743643887037151, cy = 0.131825904205330, hh = c.height / 2;
    f.SetFractal(1, 600, 100.0, 0.0, 7, cx - hh * 4 / 3, cx + hh * 4 / 3, cy - hh, cy + hh, 1.0,
                 2.0, 0.0, 0.0, 1, 0.0, 0.0, 0);
    f.SetMode(kExploreMode);
    if (c.distance) f.colouring.distance = 2.0;
    theFractal = &f;
    const double log2Height = f.view.Log2Height();
    const bool abortFrames = c.result == -1 && c.abortAtProgress == 0;
    // Return is pressed once while a progress box shows; the question that follows is
    // answered YES.
    int mapBoxes = 0;
    bool pressed = false, confirmed = false;
    h.OnPresent([&](int) {
      if (pressed) return;
      const std::string screen = h.Screen();
      if (screen.find("computing the zoom map") != std::string::npos) ++mapBoxes;
      if ((c.abortAtProgress > 0 && mapBoxes == c.abortAtProgress) ||
          (abortFrames && screen.find("making the frames") != std::string::npos &&
           screen.find(" 25%") != std::string::npos)) {
        pressed = true;
        h.PushKeys("{RET}");
      }
    });
    h.OnFrame([&](int) {
      if (!confirmed && h.Screen().find("Do you really want to cancel the rendering?") !=
                            std::string::npos) {
        confirmed = true;
        h.PushKeys("{LEFT}{RET}");  // YES
      }
    });
    h.PushKeys("{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}{RET}");
    std::string extension, problem;
    int renderMs = 0, encodeMs = 0, shutdown = 0;
    long long frames = 0;
    const int result = CreateVideo(program.dir.file("Videos/Mirabo_001"), extension, renderMs,
                                   encodeMs, frames, shutdown, true, &problem);
    theFractal = nullptr;
    EXPECT_EQ(result, c.result) << problem;
    EXPECT_EQ(confirmed, c.result == -1);
    const std::string movie = program.dir.file("Videos/Mirabo_001.mp4");
    const std::string map = program.dir.file("Videos/Mirabo_001.zoommap");
    if (c.result == 1) {
      EXPECT_EQ(Probe(movie), "mpeg4,64,48,yuv420p,4/1,12");
      EXPECT_TRUE(IsZoomMapFile(map));
      EXPECT_EQ(frames, 12);
    } else {
      EXPECT_FALSE(FileExists(movie));
    }
    if (c.result == -8) {
      EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
    }
    // Nothing else is left in the folder, hidden scratch files and frame folders included.
    const std::string left = Shell("ls -A '" + program.dir.file("Videos") + "' | tr '\\n' ' '");
    EXPECT_EQ(left, c.result == 1 ? ".keep Mirabo_001.mp4 Mirabo_001.zoommap"
                    : abortFrames ? ".keep Mirabo_001.zoommap"
                                  : ".keep");
    // The view on the screen is the one the movie was made of.
    EXPECT_NEAR(f.view.Log2Height(), log2Height, 1e-12);
  }
}
