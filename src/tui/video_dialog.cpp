/*
 * Runs the video command. CreateVideoCommand picks a free numbered name in the Videos folder and
 * calls CreateVideo. CreateVideo shows a fourteen-field form seeded from the stored video
 * settings, repeats it until the entries pass the checks, then saves them. From there it takes one
 * of two paths: a zoom movie goes through MakeZoomMovie in Render Mode, while a waypoint flight
 * stashes the fractal, renders the frames with RenderVideoFrames, restores the fractal and encodes
 * the frames. Both paths report through an int code and the out-parameters for times, frame count
 * and shutdown, which CreateVideoCommand turns into a report box or an error message.
 */
#include "tui/video_dialog.h"
#include "tui/render_to_file_dialog.h"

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
#include "output/external_tools.h"
#include "output/fractal_file.h"
#include "output/image_files.h"
#include "output/render_to_buffer.h"
#include "output/render_to_file.h"
#include "output/video.h"
#include "platform/paths.h"
#include "tui/widgets.h"
#include "tui/zoom_movie_dialog.h"

// ---- the dialog ---------------------------------------------------------------------------------

namespace {

// Shared by the form's last check and by CreateVideoCommand, which shows it before offering a zoom
// movie instead.
const char* const kTooFewWaypoints =
    "You have to specify a minumum amount of 2 Waypoints to make a Fractal Video (press "
    "Z/Y-Key to add a Waypoint)";

// Turns a millisecond duration into one report line with the label padded to 20 columns; e.g.
// 5400000 ms gives 5400 secs / 90 mins / 1.5 hrs, and snprintf cuts a longer line to the 160-byte
// buffer.
std::string Seconds(const char* label, double ms) {
  const double s = ms / 1000.0;
  char text[160];
  std::snprintf(text, sizeof text, "%-20s: %.0f secs / %.0f mins / %.1f hrs\n", label, s, s / 60,
                s / 3600);
  return text;
}
}  // namespace

int CreateVideo(const std::string& stem, std::string& extension, int& renderMs, int& encodeMs,
                long long& frames, int& shutdown, bool zoomMovie, std::string* problem) {
  Fractal& f = *theFractal;
  // Every out-parameter is zeroed first, so a cancelled form or early failure leaves the caller's
  // report values at 0.
  renderMs = encodeMs = 0;
  frames = 0;
  shutdown = 0;
  // The stored settings are read once to seed the form; the chosen values are written back only
  // after the form passes its checks.
  const VideoSettings stored = ReadVideoSettings(settingsPath);
  constexpr int kFields = 14;
  std::vector<FormField> fields(kFields);
  // A choice field starts on list[index] with no range check, so each stored index must lie within
  // its list; the list is passed by address.
  auto choice = [&](FormField& field, const char* label, const std::vector<std::string>& list,
                    int index) {
    SetFormField(field, kFieldChoice, 0, label, list[static_cast<size_t>(index)], 0, 0, &list);
  };
  SetFormField(fields[0], kFieldInteger, 3, "Frames per Second", IniIntText(stored.fps), 0, 1);
  SetFormField(fields[1], kFieldInteger, 6, "Frame Width (pixel)", IniIntText(stored.width), 0, 1);
  SetFormField(fields[2], kFieldInteger, 6, "Frame Height (pixel)", IniIntText(stored.height), 0,
               1);
  choice(fields[3], "Correct Aspect Ratio (stretch disabled)", OffOnChoices(),
         stored.correctAspect);
  choice(fields[4], "Video Type", VideoTypeChoices(), stored.type);
  SetFormField(fields[5], kFieldInteger, 2, "Video Quality (0-31, 0=best) / Loops (GIF)",
               IniIntText(stored.quality), 0, 1);
  SetFormField(fields[6], kFieldInteger, 4, "Color Cycle Speed (0=off, <>0=Xth frame)",
               IniIntText(stored.colorCycle), 0, 1);
  choice(fields[7], "Delete temporary images", OffOnChoices(), stored.deleteTemp);
  choice(fields[8], "Enable Antialiasing (slower, smooth edges)", OffOnChoices(),
         stored.antialias);
  choice(fields[9], "Supersampling (slower, more detail)", SupersampleChoices(),
         stored.supersampleIndex);
  choice(fields[10], "Enable Logo", OffOnChoices(), stored.logo);
  // Shutdown always starts Off and is never saved, so each run asks for it anew.
  choice(fields[11], "Shutdown when done", OffOnChoices(), 0);
  // Static, so the address handed to the field stays valid for as long as the form runs.
  static const std::vector<std::string> kMovies = {"Waypoint flight", "Zoom movie to this view"};
  choice(fields[12], "Movie", kMovies, zoomMovie ? 1 : 0);
  SetFormField(fields[13], kFieldInteger, 5, "Zoom Movie Length (seconds)",
               IniIntText(stored.zoomSeconds), 0, 1);

  VideoSettings s;
  // The same fields go back to the form after each refused check; only OK with passing checks
  // leaves the loop, while Cancel or a window close returns -1.
  for (;;) {
    if (TuiForm(fields, kFields, 1, "Render Fractal Video", 0, 1, 15, 1, 15, 1, 15, 0, "OK",
                "CANCEL") != 0 ||
        console.consoleQuit)
      return -1;
    s.fps = fields[0].intValue;
    s.width = fields[1].intValue;
    s.height = fields[2].intValue;
    s.correctAspect = fields[3].intValue;
    s.type = fields[4].intValue;
    s.quality = fields[5].intValue;
    s.colorCycle = fields[6].intValue;
    s.deleteTemp = fields[7].intValue;
    s.antialias = fields[8].intValue;
    s.supersampleIndex = fields[9].intValue;
    s.logo = fields[10].intValue;
    // The movie kind chosen on the form replaces the zoomMovie argument for the rest of the call.
    zoomMovie = fields[12].intValue == 1;
    s.zoomSeconds = fields[13].intValue;
    // Checks run in order and the first problem wins: the general settings, then the zoom-movie
    // limits, then two waypoints for a flight. For example, one waypoint with valid settings
    // reaches the third check and shows kTooFewWaypoints.
    std::string problem = VideoSettingsProblem(s);
    if (problem.empty() && zoomMovie) problem = ZoomMovieSettingsProblem(s, s.zoomSeconds);
    if (problem.empty() && !zoomMovie && f.waypointTable.size() < 2)
      problem = kTooFewWaypoints;
    if (problem.empty()) break;
    TuiMessageBox(problem, "", 1, 15, 6, 0, 0);
    if (console.consoleQuit) return -1;
  }
  // The extension is set before any rendering, so the caller can build the file path from it
  // whatever the result.
  extension = VideoExtension(s.type);

  // Saving happens only past the checks, so a cancelled form leaves the stored settings untouched;
  // the supersampling index is stored under the VideoMedianFilter key.
  SetSettingInt(Setting::VideoFps, s.fps, settingsPath);
  SetSettingInt(Setting::VideoFrameWidth, s.width, settingsPath);
  SetSettingInt(Setting::VideoFrameHeight, s.height, settingsPath);
  SetSettingInt(Setting::VideoCorrectAspectRatio, s.correctAspect, settingsPath);
  SetSettingInt(Setting::VideoCodec, s.type, settingsPath);
  SetSettingInt(Setting::VideoQuality, s.quality, settingsPath);
  SetSettingInt(Setting::VideoColorCycle, s.colorCycle, settingsPath);
  SetSettingInt(Setting::VideoDeleteTempFiles, s.deleteTemp, settingsPath);
  SetSettingInt(Setting::VideoAntialiasing, s.antialias, settingsPath);
  SetSettingInt(Setting::VideoMedianFilter, s.supersampleIndex, settingsPath);
  SetSettingInt(Setting::VideoLogo, s.logo, settingsPath);
  SetSettingInt(Setting::VideoZoomSeconds, s.zoomSeconds, settingsPath);

  if (zoomMovie) {
    const std::string videos = programFolder + "Videos/";
    // An unwritable folder returns -3 before the fractal's mode is touched.
    if (!FolderWritable(videos)) return -3;
    // The view stays as it is (a snapshot's round trip through text would move a deep one);
    // the colours are counted as in Render Mode.
    ZoomMovieOutcome outcome;
    // The mode is saved and set back around the movie, and the status message is cleared first, so
    // the caller's view returns in the mode it had.
    const int oldMode = f.mode;
    f.SetMode(kRenderMode);
    const int result = MakeZoomMovie(f, s, s.zoomSeconds, stem, outcome);
    f.SetStatusMessage("");
    f.SetMode(oldMode);
    frames = outcome.frames;
    // Render time adds the map time to the frame time, so the later average per frame includes the
    // map.
    renderMs = outcome.mapMs + outcome.frameMs;
    encodeMs = outcome.encodeMs;
    RedrawFromSnapshot();
    // The shutdown choice goes out only on success; a result of 0 becomes -8, and the movie's
    // reason is copied out when the caller passed a string.
    if (result == 1) shutdown = fields[11].intValue;
    if (result == 0) {
      if (problem) *problem = outcome.problem;
      return -8;
    }
    return result;
  }

  // A total of 0 means the waypoints give no frames (-5) and a negative one means too many (-7);
  // both are decided before the folder check and before anything is stashed.
  const long long total = VideoFrameTotal(f.waypointTable, s.fps);
  if (total == 0) return -5;
  if (total < 0) return -7;
  const std::string videos = programFolder + "Videos/";
  if (!FolderWritable(videos)) return -3;

  ShowNotice("Allocating memory...");
  // Render size and mode are recorded before the stash and set back around RestoreFractal below; a
  // failed stash returns -6 with nothing yet changed.
  const int oldWidth = f.renderWidth, oldHeight = f.renderHeight, oldMode = f.mode;
  if (!StashFractal(f)) return -6;
  f.SetMode(kRenderMode);
  // Aspect correction runs only when that option is On, and after the stash.
  if (s.correctAspect) CorrectWaypointAspect(f.waypointTable, s.width, s.height);

  VideoJob job;
  job.settings = s;
  job.framesFolder = videos;
  job.logoPath = programFolder + "Data/Logo.gif";
  job.notice = ShowNotice;
  job.service = ServiceWindow;
  // Frames left in the Videos folder from an earlier run are cleared before this render writes its
  // own.
  job.clearOldFrames = true;
  VideoOutcome outcome;
  int result = RenderVideoFrames(f, job, outcome);
  frames = outcome.completed;
  renderMs = outcome.renderMs;
  bool encodeAnyway = false;
  // A cancelled render with at least two finished frames offers to encode what exists, unless the
  // window was closed; answering yes sends the partial set to the encoder.
  if (result == -1 && outcome.completed >= 2 && !console.consoleQuit)
    encodeAnyway = TuiQuestion("Do you wish to encode the video even if its uncomplete?", 1, 0,
                               "", 15, 6, -1, -1, -1, -1) == 0;

  f.renderWidth = oldWidth;
  f.renderHeight = oldHeight;
  RestoreFractal(f);
  f.SetStatusMessage("");
  f.SetMode(oldMode);

  // Encoding follows a finished render or an accepted partial one. It reads frames 1 to
  // outcome.completed, and its code replaces result; only a successful encode passes the shutdown
  // choice out.
  const bool encoding = result == 1 || encodeAnyway;
  if (encoding) {
    ShowNotice(s.type == kVideoGIF ? "Encoding GIF-Animation, please wait..."
                                   : "Encoding Video, please wait...");
    result = EncodeVideoFrames(job, 1, outcome.completed, stem + "." + extension, encodeMs);
    if (result == 1) shutdown = fields[11].intValue;
  }
  ShowNotice("Tidying up...");
  // The frames go after an encode and on every way that does not encode (cancelled, the
  // window closed, a frame failed); only a failed encode keeps them, the one copy of the
  // rendering, and a run that never started leaves the frames of the last one alone.
  if (s.deleteTemp && outcome.started && (result == 1 || !encoding)) DeleteFrameFiles(videos);
  // Redraws the screen from the snapshot once the dialogs and notices are done.
  RedrawFromSnapshot();
  return result;
}

void CreateVideoCommand(Fractal& f) {
  // Without a flight of waypoints, a zoom movie into this view is what a video can be.
  const bool zoomMovie = f.waypointTable.size() < 2;
  if (zoomMovie) {
    TuiMessageBox(kTooFewWaypoints, "Create Fractal Video", 1, 15, 1, 0, 0);
    if (console.consoleQuit ||
        TuiQuestion("Make a zoom movie from the default view into this view instead?", 1, 0, "",
                    15, 1, -1, -1, -1, -1) != 0)
      return;
  }
  const std::string videos = programFolder + "Videos/";
  // The folder is made before the name search; NumberedName returns an empty name when every
  // numbered name is taken.
  MakeFolder(videos);
  const std::string name = NumberedName(videos, NumberedMatch::kAnySuffix);
  if (name.empty()) {
    TuiMessageBox(
        "All video names from Mirabo_001 to Mirabo_999 are taken in the folder Videos.\n\nMove "
        "or delete some of them first.",
        "", 1, 15, 4, 0, 0);
    f.SetStatusMessage("Error while creating video");
    return;
  }
  std::string extension;
  int renderMs = 0, encodeMs = 0, shutdown = 0;
  long long frames = 0;
  std::string problem;
  int result = CreateVideo(videos + name, extension, renderMs, encodeMs, frames, shutdown,
                           zoomMovie, &problem);
  const std::string path = videos + name + "." + extension;
  // A reported success whose file is missing becomes result 0, which falls through to the generic
  // error text.
  if (result == 1 && !FileExists(path)) result = 0;
  if (result == 1) {
    f.SetStatusMessage("Fractal Video successfully created");
    // When shutdown was chosen and starts, the quit flag is set and no report is shown; a shutdown
    // that fails to start falls through to the normal report.
    if (shutdown && StartShutdown()) {
      quitRequested = 1;
      return;
    }
    long long size = 0;
    // The size comes from seeking to the end; a file that cannot be opened reports 0.0MB.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      std::fseek(file, 0, SEEK_END);
      size = std::ftell(file);
      std::fclose(file);
    }
    // Average seconds per frame; e.g. 120000 ms over 60 frames gives 2.000 secs. With no frames it
    // shows 0 instead of dividing by zero.
    const double average = frames > 0 ? static_cast<double>(renderMs) / frames / 1000.0 : 0.0;
    char head[512], tail[160];
    std::snprintf(head, sizeof head,
                  "Fractal Video successfully created:\n\nVideos\\%s\n\nFile size: %.1fMB\n\n",
                  (name + "." + extension).c_str(), size / 1048576.0);
    std::snprintf(tail, sizeof tail, "%-20s: %.3f secs / %.1f mins", "Average frame time",
                  average, average / 60);
    // A zoom movie's map stays: mirabo-render makes the movie again from it at any length.
    std::string map;
    // The map line appears only when a .zoommap file with the video's name exists beside it.
    if (FileExists(videos + name + ".zoommap"))
      map = "Zoom map (mirabo-render --zoom-movie ... --map): Videos\\" + name + ".zoommap\n\n";
    TuiMessageBox(std::string(head) + map + Seconds("Frame rendering time", renderMs) +
                      Seconds("Encoding time", encodeMs) +
                      Seconds("Total time", static_cast<double>(renderMs) + encodeMs) + tail,
                  "", 1, 15, 2, 0, 0);
    // A yes opens the file with the desktop's handler; when none is found, the box says where the
    // video was saved.
    if (TuiQuestion("Do you want to watch the video now?", 0, 0, "", 15, 1, -1, -1, -1, -1) == 0 &&
        !OpenWithDesktop(path))
      TuiMessageBox("The video could not be opened: no program to play it was found.\n\nThe "
                    "video is saved as Videos\\" + name + "." + extension + ".",
                    "", 1, 15, 4, 0, 0);
    return;
  }
  if (result == -1) {
    f.SetStatusMessage("Operation canceled");
    return;
  }
  // Codes without their own text, such as 0 and -6, get the generic message; -8 shows the zoom
  // movie's own reason.
  std::string text = "Error while creating video";
  if (result == -2)
    text = "Out of Memory\n\nTry lower image resolution";
  else if (result == -3)
    text =
        "Error while saving a frame bitmap\n\nCheck disk space and access rights of folder "
        "Videos";
  else if (result == -4)
    text = "Error while Encoding";
  else if (result == -5)
    text =
        "The Waypoints give no frames\n\nSet a Transition Time above 0 seconds (T-Key) for the "
        "Waypoints after the first";
  else if (result == -7)
    text = "The Waypoints give too many frames\n\nUse shorter Transition Times";
  else if (result == -8)
    text = problem;
  TuiMessageBox(text, "", 1, 15, 4, 0, 0);
  f.SetStatusMessage("Error while creating video");
}
