/*
 * Runs mirabo-render's picture jobs. When there is no main output, or it is PNG or BMP,
 * RunStreamed plans a band-by-band stream and writes the rows as they are computed. Any other
 * format goes through RenderPictureFile, which renders the whole picture in memory and hands it to
 * the image converter. RunPlainRender only fills the iteration buffer and writes indices as PGM
 * when asked. Each job checks the target folders first, installs the scratch-file cleanup on
 * signals before rendering, and ends the process through Fail on any error.
 */
#include "cli/picture_job.h"

#include <unistd.h>

#include <cctype>
#include <csignal>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/render_options.h"
#include "core/program_state.h"
#include "engine/fractal.h"
#include "engine/picture_render.h"
#include "cli/job_files.h"
#include "cli/progress_line.h"
#include "output/external_tools.h"
#include "output/render_to_file.h"
#include "output/streamed_picture.h"
#include "platform/output_file.h"
#include "platform/paths.h"

namespace {
// The PGM of the indices, its rows given top first by row(y); written under a scratch name
// and put in place when complete (a signal or a failure leaves nothing).
bool WritePgmRows(int width, int height, const std::string& path,
                  const std::function<const uint8_t*(int y, std::vector<uint8_t>& buffer)>& row,
                  std::string& error) {
  OutputFile out;
  if (!out.Open(path)) {
    error = out.error();
    return false;
  }
  char header[64];
  // P5 is binary greyscale with a maximum of 255, so each index takes one byte; a 640x480 picture
  // gets the header "P5\n640 480\n255\n".
  const int n = std::snprintf(header, sizeof header, "P5\n%d %d\n255\n", width, height);
  bool ok = out.Write(header, static_cast<size_t>(n));
  std::vector<uint8_t> buffer(static_cast<size_t>(width));
  // Each row is exactly width bytes; the loop stops at the first failed write, and Commit is then
  // skipped.
  for (int y = 0; y < height && ok; ++y) ok = out.Write(row(y, buffer), static_cast<size_t>(width));
  ok = ok && out.Commit();
  if (!ok) error = out.error();
  return ok;
}

bool WritePgm(const Fractal& f, const std::string& path, std::string& error) {
  return WritePgmRows(
      f.renderWidth, f.renderHeight, path,
      [&](int y, std::vector<uint8_t>& buffer) {
        // Row y of the buffer starts at y * renderWidth; each value is cast to one byte.
        for (int x = 0; x < f.renderWidth; ++x)
          buffer[static_cast<size_t>(x)] = static_cast<uint8_t>(
              f.iterationBuffer[static_cast<size_t>(y) * f.renderWidth + x]);
        return static_cast<const uint8_t*>(buffer.data());
      },
      error);
}

// The indices of a picture job (bottom row first) as the same top-row-first PGM.
bool WritePgmFromBottomUp(const uint8_t* indices, int width, int height, const std::string& path,
                          std::string& error) {
  return WritePgmRows(
      width, height, path,
      [&](int y, std::vector<uint8_t>&) { return indices + static_cast<size_t>(height - 1 - y) * width; },
      error);
}

// PNG, BMP, heightmap, indices and parts: written band by band as they are computed.
int RunStreamed(Fractal& f, const RenderOptions& o, const std::vector<PngText>& texts) {
  StreamRequest request;
  request.width = o.width;
  request.height = o.height;
  request.antialias = o.antialias;
  request.supersample = o.supersample;
  if (o.hasRows) {
    request.firstRow = o.firstRow;
    // endRow is exclusive, so rows 10..19 give firstRow 10 and endRow 20.
    request.endRow = o.lastRow + 1;
    // A picture 1000 rows high has rows 0..999, so a last row of 1000 fails here.
    if (o.lastRow >= o.height)
      Fail("rows " + std::to_string(o.firstRow) + ".." + std::to_string(o.lastRow) +
           " are not rows of a picture " + std::to_string(o.height) + " rows high (0.." +
           std::to_string(o.height - 1) + ")");
  }
  request.picture = o.output;
  request.part = o.part;
  request.heightmap = o.heightmap;
  request.indices = o.indices;
  if (o.logo) request.logo = programFolder + "Data/Logo.gif";
  // Texts are set only for a part file or a .png output.
  if (!o.part.empty() || HasSuffix(o.output, ".png")) request.texts = texts;
  for (const std::string* path : {&o.output, &o.part, &o.heightmap, &o.indices})
    FailIfFolderMissing(*path);
  std::string error;
  StreamPlan plan;
  // The plan is checked before the signal handler and the progress line are set up, so a bad
  // request fails first.
  if (!PlanStream(request, f.renderThreads, plan, error)) Fail(error);

  RemoveScratchFilesOnSignals();
  ProgressLine progress(o.progress || ProgressLine::ShownByDefault());
  StreamHooks hooks;
  hooks.progress = [&](const StreamProgress& p) { progress.Update(p.rowsDone, p.rows); };
  const auto start = std::chrono::steady_clock::now();
  const int r = StreamPicture(f, request, hooks, error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  // Any result other than 1 fails; an empty error text gets the stopped message.
  if (r != 1) Fail(error.empty() ? "the render was stopped" : error);
  if (o.time) {
    std::fprintf(stderr, "mirabo-render: render and write %.3f s\n", seconds);
    std::printf("%.6f\n", seconds);
  }
  return 0;
}
}  // namespace

int RunPicture(Fractal& f, const RenderOptions& o, const std::vector<PngText>& texts) {
  const std::string format = OutputFormat(o.output);
  // An empty output still streams, for a heightmap, indices or part alone.
  if (o.output.empty() || format == "png" || format == "bmp") return RunStreamed(f, o, texts);
  // The converter's formats: the whole picture in memory, as the F dialog makes it.
  std::string shown = format;
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (o.width > kWholePictureLimit || o.height > kWholePictureLimit)
    Fail("a " + shown + " picture is at most " + std::to_string(kWholePictureLimit) + "x" +
         std::to_string(kWholePictureLimit) + " (made whole by the image converter); PNG and "
         "BMP are written band by band up to their own limits");
  for (const std::string* path : {&o.output, &o.heightmap, &o.indices}) FailIfFolderMissing(*path);
  // Refused before any work when the converter that makes the picture is missing.
  if (!ConverterInstalled(programFolder)) Fail(ConverterFailure(o.output, shown));
  RemoveScratchFilesOnSignals();
  PictureRequest request;
  request.width = o.width;
  request.height = o.height;
  request.antialias = o.antialias;
  request.supersample = o.supersample;
  request.logo = o.logo;
  request.heightmap = !o.heightmap.empty();
  request.format = format;
  request.texts = texts;
  PicturePaths paths;
  // The converter works in the output's folder on names of ours; the result is renamed.
  const size_t slash = o.output.rfind('/');
  // The working folder keeps its trailing slash: "out/a.tif" gives "out/", and a bare name gives
  // "./".
  paths.workingFolder = slash == std::string::npos ? "./" : o.output.substr(0, slash + 1);
  // The scratch names carry the process id: pid 4321 with tif gives ".mirabo-render-4321-in.bmp"
  // and ".mirabo-render-4321.tif".
  const std::string own = ".mirabo-render-" + std::to_string(getpid());
  paths.bitmap = own + "-in.bmp";
  paths.partial = own + "." + format;
  paths.target = o.output;
  paths.heightmap = o.heightmap;
  paths.logo = programFolder + "Data/Logo.gif";
  PictureHooks hooks;
  hooks.prepare = [&](int W, int H) {
    // The job's size W x H becomes f's render size before f is switched to kRenderMode.
    f.renderWidth = W;
    f.renderHeight = H;
    f.SetMode(kRenderMode);
    return 1;
  };
  bool indicesWritten = true;
  std::string indicesError;
  if (!o.indices.empty())
    hooks.indices = [&](const uint8_t* indices, int W, int H) {
      // A failed indices write is only recorded here and is reported after the job returns.
      indicesWritten = WritePgmFromBottomUp(indices, W, H, o.indices, indicesError);
    };
  // With --time the steps after the render are timed too (on standard error), from the
  // notices the job gives as it goes.
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<std::string, Clock::time_point>> steps;
  hooks.notice = [&](const std::string& text) { steps.emplace_back(text, Clock::now()); };
  int renderMs = 0;
  bool prepared = false;
  const int r = RenderPictureFile(f, request, paths, hooks, renderMs, prepared);
  // A closing mark, so the last notice's step has an end time.
  steps.emplace_back("", Clock::now());
  if (o.time && r == 1) {
    std::fprintf(stderr, "mirabo-render: render %.3f s", renderMs / 1000.0);
    // steps[0] is not printed; each later notice is timed until the next mark, the closing one
    // included, and named by the word its text starts with.
    for (size_t i = 1; i + 1 < steps.size(); ++i) {
      const std::string& t = steps[i].first;
      const char* name = t.rfind("Saving", 0) == 0    ? "heightmap"
                         : t.rfind("Writing", 0) == 0 ? "bitmap"
                                                      : "conversion";
      std::fprintf(stderr, ", %s %.3f s", name,
                   std::chrono::duration<double>(steps[i + 1].second - steps[i].second).count());
    }
    std::fputc('\n', stderr);
  }
  // The checks run in order: memory (-2) first, then the indices file, then any other failure as a
  // converter failure.
  if (r == -2) Fail("not enough memory for a picture of that size");
  if (!indicesWritten) Fail(indicesError);
  // With no main output, the heightmap path names the file that was not made.
  if (r != 1) Fail(ConverterFailure(o.output.empty() ? o.heightmap : o.output, shown));
  if (o.time) std::printf("%.6f\n", renderMs / 1000.0);
  return 0;
}

int RunPlainRender(Fractal& f, const RenderOptions& o) {
  if (o.width > kWholePictureLimit || o.height > kWholePictureLimit)
    Fail("without a picture file (-o, --heightmap, --indices) the picture is kept in memory: "
         "at most " + std::to_string(kWholePictureLimit) + "x" +
         std::to_string(kWholePictureLimit));
  if (!f.AllocateIterationBuffer()) Fail("not enough memory for a picture of that size");
  const auto start = std::chrono::steady_clock::now();
  RenderPicture(f, o.supersample);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::string error;
  // The indices are written after the timing, so the write is not in the printed seconds.
  if (!o.indices.empty() && !WritePgm(f, o.indices, error)) Fail(error);
  if (o.time) std::printf("%.6f\n", seconds);
  return 0;
}
