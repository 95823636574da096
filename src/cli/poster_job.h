// Posters over many jobs: --split prints the row ranges of equal jobs, each job renders its
// rows into a part file (picture_job.h), and --join makes the PNG of the parts by copying
// their compressed bands.
#pragma once

struct RenderOptions;

// Each prints or writes and returns 0, else ends the process with the one-line message.
int RunSplit(const RenderOptions& options);
int RunJoin(const RenderOptions& options);
