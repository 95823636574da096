// One colour-cycling step of a 1920 x 1080 Render Mode picture: the palette turns, every pixel
// is recoloured from its stored index and the texture is brought up to date, in a real
// OpenGL context (SDL's offscreen driver; Mesa llvmpipe on a machine without a GPU).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>
#include <cstdlib>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "display/render_mode_picture.h"
#include "engine/fractal.h"

namespace {

Fractal* Picture() {
  static Fractal* f = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (qSDL_Init("Mirabo ", "", 1920, 1080, 0, 0, 1000, 0) != 1) {
      std::fprintf(stderr, "palette_bench: no OpenGL context: %s\n", SDL_GetError());
      std::exit(1);
    }
    auto* p = new Fractal;
    for (int y = 0; y < p->renderHeight; ++y)
      for (int x = 0; x < p->renderWidth; ++x)
        p->iterationBuffer[static_cast<size_t>(y) * p->renderWidth + x] = (x / 3 + y / 2) & 255;
    for (int i = 0; i < 256; ++i)
      p->palette[static_cast<size_t>(i)] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), 0};
    p->colourCycling = 1;
    p->renderPass = p->renderPasses;
    BuildFractalTexture(*p);  // the first build makes the texture; steps reuse it
    return p;
  }();
  return f;
}

void SetCounters(benchmark::State& state, const Fractal& f) {
  const double pixels = static_cast<double>(f.renderWidth) * f.renderHeight;
  state.counters["Mpixel/s"] =
      benchmark::Counter(pixels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Palette turn, recolour and texture update, waited for until OpenGL has the pixels.
void BM_CycleStep1920x1080(benchmark::State& state) {
  Fractal& f = *Picture();
  for (auto _ : state) {
    CyclePalette(f, 1, 1);
    BuildFractalTexture(f);
    glFinish();
  }
  SetCounters(state, f);
}
BENCHMARK(BM_CycleStep1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same plus drawing the frame, as one frame of automatic cycling costs before the swap.
void BM_CycleStepAndDraw1920x1080(benchmark::State& state) {
  Fractal& f = *Picture();
  for (auto _ : state) {
    CyclePalette(f, 1, 1);
    BuildFractalTexture(f);
    DrawRenderMode(f);
    glFinish();
  }
  SetCounters(state, f);
}
BENCHMARK(BM_CycleStepAndDraw1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
