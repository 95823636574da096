// The stall of a screenshot: Print Screen holds the frame loop from the key to the JPEG. Each
// step is timed on its own (drawing and reading the frame back, the bitmap, the converter)
// under SDL's offscreen driver, at two window sizes.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"
#include "output/external_tools.h"
#include "tui/screenshot.h"
#include "platform/paths.h"

namespace {
std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/mirabo-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    std::string f = std::string(made ? made : "/tmp") + "/";
    MakeFolder(f + "Data/");
    MakeFolder(f + "Screenshots/");
    return f;
  }();
  return folder;
}

// One window of the size, a Render Mode picture in it.
struct Window {
  Fractal* f = nullptr;
  Window(int w, int h) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    qSDL_Init("Mirabo ", "", w, h, 0, 0, 60, 0);
    programFolder = Folder();
    f = new Fractal;
    theFractal = f;
    f->SetMode(kRenderMode);
    for (size_t i = 0; i < f->iterationBuffer.size(); ++i) f->iterationBuffer[i] = static_cast<int>(i % 251);
    for (int i = 0; i < 256; ++i) f->palette[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    f->renderPass = f->renderPasses;
    BuildFractalTexture(*f);
  }
  ~Window() {
    theFractal = nullptr;
    delete f;
    qSDL_Shutdown();
  }
};

void BM_ReadScreenToBmp(benchmark::State& state) {
  Window window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) ReadScreenToBmp(Folder() + "Data/Temp.bmp");
}

void BM_ScreenshotConversion(benchmark::State& state) {
  Window window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  ReadScreenToBmp(Folder() + "Data/Temp.bmp");
  for (auto _ : state) {
    RunToolAndWait(JpegConversion(Folder(), false, "Data/Temp.bmp", "Screenshots/x.jpg"),
                   "Screenshots/x.jpg", 15, nullptr);
  }
}

void BM_TakeScreenshot(benchmark::State& state) {
  Window window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    TakeScreenshot(true);
    state.PauseTiming();
    std::remove((Folder() + "Screenshots/Mirabo_001.jpg").c_str());
    state.ResumeTiming();
  }
}
}  // namespace

BENCHMARK(BM_ReadScreenToBmp)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotConversion)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeScreenshot)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
