#include "output/zoom_movie.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "engine/escape_records.h"
#include "engine/fractal.h"
#include "output/external_tools.h"
#include "output/image_files.h"
#include "output/video.h"
#include "output/zoom_map.h"
#include "platform/paths.h"

namespace {
std::string FrameName(int n) { return "Frame_" + std::to_string(n) + ".png"; }
constexpr int kEncodingSeconds = 86400;
}  // namespace

int WriteZoomMovieFrames(const Fractal& f, ZoomMapReader& reader, const ZoomMovieFrames& job,
                         std::string& error) {
  std::vector<EscapeRecord> records;
  std::vector<uint8_t> rgba(static_cast<size_t>(job.width) * job.height * 4);
  PngPictureOptions png;
  png.colour = true;
  png.threads = f.renderThreads;
  for (size_t i = 0; i < job.heights.size(); ++i) {
    if (!reader.Frame(job.heights[i], job.width, job.height, f.rotationSin, f.rotationCos,
                      f.renderThreads, records, error))
      return 0;
    ColourZoomFrame(f, records, job.width, job.height, rgba.data());
    const int n = static_cast<int>(i) + 1;
    const std::string path = job.folder + FrameName(n);
    if (WritePngFile(path, job.width, job.height, rgba.data(), png) != 0) {
      error = "cannot write a frame in '" + job.folder + "'";
      return 0;
    }
    if (job.frameDone && !job.frameDone(n, path)) return -1;
  }
  return 1;
}

bool EncodeZoomMovie(const std::string& programFolder, const std::string& folder, int type,
                     int quality, int fps, const std::string& target,
                     const std::function<void()>& service) {
  const std::string partial = ".mirabo-encoding." + VideoExtension(type);
  RemovePartialFile(folder + partial);
  ToolLaunch launch = VideoEncoderLaunch(programFolder, folder, type, quality, fps, 1, partial);
  for (std::string& a : launch.arguments)
    if (a == "Frame_%d.jpg") a = "Frame_%d.png";
  bool ok = RunToolAndWait(launch, partial, kEncodingSeconds, service);
  if (ok && std::rename((folder + partial).c_str(), target.c_str()) != 0)
    ok = CopyFile(folder + partial, target);
  RemovePartialFile(folder + partial);
  return ok;
}

void DeleteZoomMovieFrames(const std::string& folder, int frames) {
  for (int n = 1; n <= frames; ++n) unlink((folder + FrameName(n)).c_str());
}
