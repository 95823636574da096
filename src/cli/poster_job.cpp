/*
 * Runs the split and join steps of posters made over many jobs. RunSplit prints one inclusive row
 * range per job as SplitPictureRows hands each out. RunJoin joins zoom map parts for a .zmap
 * target and picture parts otherwise, after the folder check and the signal cleanup are in place.
 */
#include "cli/poster_job.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/job_files.h"
#include "cli/render_options.h"
#include "output/picture_parts.h"
#include "output/streamed_picture.h"
#include "output/zoom_map.h"

int RunSplit(const RenderOptions& o) {
  // Printed as they are made: a split into millions of jobs holds none of them.
  std::string error;
  if (!SplitPictureRows(
          o.width, o.height, o.split,
          [](int first, int end) { std::printf("%d..%d\n", first, end - 1); }, error))
    Fail(error);
  // A failed or short write to standard output also fails the job, since the ranges are its only
  // result.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail("cannot write the row ranges");
  return 0;
}

int RunJoin(const RenderOptions& o) {
  FailIfFolderMissing(o.join);
  RemoveScratchFilesOnSignals();
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  if (HasSuffix(o.join, ".zmap")) {
    if (JoinZoomMapParts(o.join, o.joinParts, error) != 1) Fail(error);
  } else if (JoinParts(o.join, o.joinParts, error) != 1) {
    Fail(error);
  }
  if (o.time)
    std::printf("%.6f\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
