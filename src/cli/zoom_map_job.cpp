#include "cli/zoom_map_job.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/job_files.h"
#include "cli/progress_line.h"
#include "cli/render_options.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "output/zoom_map.h"
#include "platform/output_file.h"
#include "platform/paths.h"

namespace {
// A map is computed in this many pieces (or fewer, one band each).
constexpr int kPieces = 64;
}  // namespace

int RunZoomMap(Fractal& f, const RenderOptions& o) {
  ZoomMapShape shape;
  const double fromHeight = std::strtod(o.fromHeight.c_str(), nullptr);
  const std::string refusal = PlanZoomMap(f, std::log2(fromHeight), o.width, o.height, shape);
  if (!refusal.empty()) Fail(refusal);
  shape.fractalText = FractalFileText(f, 0);
  const int bands = shape.Bands();
  if (o.split > 0) {
    for (const auto& [first, end] : SplitZoomMap(shape, o.split))
      std::printf("%d..%d\n", first, end - 1);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail("cannot write the band ranges");
    return 0;
  }
  int first = 0, end = bands;
  if (o.hasRows) {
    if (o.lastRow >= bands)
      Fail("--rows of a zoom map count its bands, 0.." + std::to_string(bands - 1) +
           " (--split N gives the ranges of N jobs)");
    first = o.firstRow;
    end = o.lastRow + 1;
  }
  const std::string path = o.part.empty() ? o.zoomMap : o.part;
  FailIfFolderMissing(path);
  // The bands are computed in pieces, each a complete part file in a hidden folder beside the
  // target, and joined at the end: a run that was stopped (Ctrl+C, a job runner's cancel, a
  // machine gone) is resumed by the same command, keeping the pieces it finished.
  const size_t slash = path.rfind('/');
  const std::string folder =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
      path.substr(slash == std::string::npos ? 0 : slash + 1) + ".resume/";
  const int pieceBands = std::max(1, (end - first + kPieces - 1) / kPieces);
  std::vector<std::pair<int, int>> pieces;
  for (int b = first; b < end; b += pieceBands) pieces.emplace_back(b, std::min(end, b + pieceBands));
  auto pieceName = [&](const std::pair<int, int>& p) {
    return folder + "bands_" + std::to_string(p.first) + "_" + std::to_string(p.second) + ".part";
  };
  std::vector<char> done(pieces.size(), 0);
  long long rowsDone = 0, rows = 0, bytesLeft = 0;
  int kept = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    done[i] = ZoomMapPartComplete(pieceName(pieces[i]), shape, pieces[i].first, pieces[i].second);
    for (int b = pieces[i].first; b < pieces[i].second; ++b) {
      rows += shape.Band(b).rows;
      if (done[i]) rowsDone += shape.Band(b).rows;
    }
    if (done[i]) ++kept;
    else bytesLeft += ZoomMapBytesAtMost(shape, pieces[i].first, pieces[i].second);
  }
  // Compressed, the records take far less than their raw bytes: half of those is asked for
  // the pieces still to compute, and as much again for the joined file.
  const long long needed = bytesLeft / 2 + ZoomMapBytesAtMost(shape, first, end) / 2;
  const long long free = FreeDiskBytes(path);
  if (free >= 0 && free < needed)
    Fail("the zoom map needs up to about " + std::to_string(needed >> 20) + " MiB and the disk "
         "holding '" + path + "' has " + std::to_string(free >> 20) + " MiB free");
  if (!MakeFolder(folder)) Fail("cannot create the folder '" + folder + "' for the map's pieces");
  if (kept > 0)
    std::fprintf(stderr, "mirabo-render: resuming the zoom map: %d of %zu pieces already computed\n",
                 kept, pieces.size());
  RemoveScratchFilesOnSignals();
  // The rows still to compute: their rate and the time they take.
  ProgressLine progress(o.progress || ProgressLine::ShownByDefault());
  rows -= rowsDone;
  rowsDone = 0;
  std::string error;
  std::vector<std::string> names;
  for (size_t i = 0; i < pieces.size(); ++i) {
    names.push_back(pieceName(pieces[i]));
    if (done[i]) continue;
    const int from = pieces[i].first;
    const int r = WriteZoomMap(
        f, shape, pieces[i].first, pieces[i].second, names.back(),
        [&](int bandsDone, int) {
          rowsDone += shape.Band(from + bandsDone - 1).rows;
          progress.Update(rowsDone, rows);
          return true;
        },
        error);
    if (r != 1) Fail(error.empty() ? "the zoom map was stopped" : error);
  }
  progress.Finish();
  if (JoinZoomMapParts(path, names, &shape, first, end, error) != 1) Fail(error);
  for (const std::string& name : names) DeleteFile(name);
  rmdir(folder.c_str());
  return 0;
}
