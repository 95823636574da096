#include "engine/picture_render.h"

#include <algorithm>
#include <vector>

#include "engine/row_evaluator.h"
#include "engine/worker_pool.h"

namespace {
WorkerBlock pictureBlocks[kMaxRenderThreads];

void PictureWorker(WorkerBlock& block) {
  Fractal& f = *block.engine;
  const int T = ClampThreadCount(f.renderThreads);
  const int t = block.threadIndex;
  const int W = f.renderWidth, H = f.renderHeight;
  const int count = W > t ? (W - t + T - 1) / T : 0;
  std::vector<int> values(static_cast<size_t>(count));
  int low = 255, high = 0;
  for (int r = 0; r < H; ++r) {
    block.currentRow.store(r, std::memory_order_relaxed);
    if (block.supersampling > 0) {
      for (int k = 0; k < count; ++k)
        values[static_cast<size_t>(k)] = f.EvalPixel(block.supersampling, t + k * T, r);
    } else {
      EvaluateRow(f, r, t, T, count, values.data());
    }
    int* out = f.iterationBuffer.data() + static_cast<size_t>(r) * W;
    for (int k = 0; k < count; ++k) {
      const int v = values[static_cast<size_t>(k)];
      low = std::min(low, v);
      high = std::max(high, v);
      out[t + k * T] = v;
    }
    if (block.abortFlag.load(std::memory_order_relaxed)) break;
  }
  MergeColourRange(f, low, high);
}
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
