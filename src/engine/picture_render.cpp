#include "engine/picture_render.h"

#include "engine/row_evaluator.h"
#include "engine/worker_pool.h"

namespace {
WorkerBlock pictureBlocks[kMaxRenderThreads];

void PictureWorker(WorkerBlock& block) { FillBufferRows(block, 0, 1); }
}  // namespace

int RenderPicture(Fractal& f, int supersample) {
  if (f.renderWidth <= 0 || f.renderHeight <= 0 ||
      f.iterationBuffer.size() != static_cast<size_t>(f.renderWidth) * f.renderHeight)
    return 0;
  f.minColourIndex = 255;
  f.maxColourIndex = 0;
  const int T = ClampThreadCount(f.renderThreads);
  for (int i = 0; i < T; ++i) {
    pictureBlocks[i].threadIndex = i;
    pictureBlocks[i].currentRow = 0;
    pictureBlocks[i].supersampling = supersample;
    pictureBlocks[i].engine = &f;
    pictureBlocks[i].abortFlag = 0;
  }
  RunWorkers(pictureBlocks, T, PictureWorker);
  return 1;
}
