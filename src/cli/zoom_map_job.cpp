#include "cli/zoom_map_job.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "cli/job_files.h"
#include "cli/progress_line.h"
#include "cli/render_options.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "output/zoom_map.h"
#include "platform/output_file.h"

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
  // Compressed, the records take far less than their raw bytes; half of those is asked for.
  const long long needed = ZoomMapBytesAtMost(shape, first, end) / 2;
  const long long free = FreeDiskBytes(path);
  if (free >= 0 && free < needed)
    Fail("the zoom map needs up to about " + std::to_string(needed >> 20) + " MiB and the disk "
         "holding '" + path + "' has " + std::to_string(free >> 20) + " MiB free");
  RemoveScratchFilesOnSignals();
  ProgressLine progress(o.progress || ProgressLine::ShownByDefault());
  long long rowsDone = 0, rows = 0;
  for (int b = first; b < end; ++b) rows += shape.Band(b).rows;
  std::string error;
  const int r = WriteZoomMap(
      f, shape, first, end, path,
      [&](int done, int) {
        rowsDone += shape.Band(first + done - 1).rows;
        progress.Update(rowsDone, rows);
        return true;
      },
      error);
  progress.Finish();
  if (r != 1) Fail(error.empty() ? "the zoom map was stopped" : error);
  return 0;
}
