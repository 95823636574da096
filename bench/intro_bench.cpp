// The intro animation's frame rate with real drawing (SDL's offscreen driver, Mesa), at 80 x 50
// and 320 x 256 cells, and what it means for the length of the M1 sweep.
//
// Each iteration plays 60 frames of the animation over an intro fractal, unpaced. Counters:
// frames/s; sweep_frames and sweep_s, the M1 sweep's frames and seconds at that rate; and
// sweep_s_at_60, its seconds when paced at MAX_FPS 60 as the program runs by default; and
// cpu_ms/frame, the processor time of the whole process (workers and Mesa's threads too) a
// frame, a figure that other processes on a busy machine inflate less than frames/s.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include <sys/resource.h>

#include "console/console.h"
#include "core/frame_rate.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "engine/fractal.h"
#include "output/fractal_file.h"
#include "app/intro.h"
#include "tui/modal_step.h"

namespace {

int framesDrawn = 0;
constexpr int kFramesPerRun = 60;

void DrawAndCount() {
  qConsole_Render(255);
  qSDL_PaceAndSwap();
  if (++framesDrawn % kFramesPerRun == 0) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&key);
  }
}

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Frames the sweep takes at a steady fps: the first at s = 1, then s = 60 / fps, at most 20.
double SweepFrames(double fps) {
  const double s = std::min(20.0, 60.0 / fps);
  return std::floor(2079.0 / s) + 2.0;
}

// The intro's fractal and text gradient, computed on two threads.
void LoadIntro(Fractal& f) {
  f.renderThreads = 2;
  LoadFractalFile(f, programFolder + "Intros/Intro1.INI", false, false, true);
  f.LoadTextGradient(programFolder + "Data/Text_Mode_Gradient_Intro.dat");
}

// A console of the benchmark's size (columns, rows) to compute into, nothing drawn.
void ConsoleCells(const benchmark::State& state) {
  qConsole_AllocateCells(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0,
                         15, 0);
  programFolder = MIRABO_PROGRAM_FOLDER;
}

void BM_IntroAnimation(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  programFolder = MIRABO_PROGRAM_FOLDER;
  if (!qSDL_Init("Mirabo intro bench", "", 1024, 768, 0, 0, 1000, 0)) {
    state.SkipWithError("no offscreen OpenGL context");
    return;
  }
  SetFrameRate(&frameRateManager, 1000);
  if (qConsole_Init("Data/ASCII.fon", 3, columns, rows, 0, 15, 0) != 1 ||
      !qConsole_LoadPalette("EGA.dat")) {
    state.SkipWithError("console");
    qSDL_Shutdown();
    return;
  }
  qConsole_StopPointerAndTimers();
  Fractal f;
  LoadIntro(f);
  SetModalDisplayStep(&DrawAndCount);
  framesDrawn = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuMs();
  for (auto _ : state) PlayIntroAnimation(f, 1, {});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuMs = ProcessCpuMs() - cpuStart;
  SetModalDisplayStep(nullptr);
  const double fps = seconds > 0 ? framesDrawn / seconds : 0.0;
  const double paced = std::min(fps, 60.0);
  state.counters["frames/s"] = fps;
  if (framesDrawn > 0) state.counters["cpu_ms/frame"] = cpuMs / framesDrawn;
  if (fps > 0) {
    state.counters["sweep_frames"] = SweepFrames(fps);
    state.counters["sweep_s"] = SweepFrames(fps) / fps;
    state.counters["sweep_s_at_60"] = SweepFrames(paced) / paced;
  }
  qConsole_Shutdown();
  qSDL_Shutdown();
}
BENCHMARK(BM_IntroAnimation)->Args({80, 50})->Args({320, 256})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MinTime(3.0);

// The intro fractal computed into the console, nothing drawn, with the processor time of all
// threads a frame: at its first frame, or at eleven places of the sweep of M1 (2.6 down to
// -2.6) with the frames counted as items.
void IntroViewFrames(benchmark::State& state, bool sweep) {
  ConsoleCells(state);
  Fractal f;
  LoadIntro(f);
  int frames = 0;
  const double cpuStart = ProcessCpuMs();
  const int places = sweep ? 11 : 1;
  for (auto _ : state) {
    for (int k = 0; k < places; ++k) {
      if (sweep) f.modifier1 = 2.6 - 0.52 * k;
      f.RenderExploreView();
      ++frames;
    }
  }
  if (sweep) state.SetItemsProcessed(frames);
  if (frames > 0) state.counters["cpu_ms/frame"] = (ProcessCpuMs() - cpuStart) / frames;
}

// The picture alone: the intro fractal computed into the console, nothing drawn (with the
// processor time of all threads a frame).
void BM_IntroView(benchmark::State& state) { IntroViewFrames(state, false); }
BENCHMARK(BM_IntroView)->Args({80, 50})->Args({320, 256})->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The picture alone at eleven places of the sweep of M1 (2.6 down to -2.6; the first frames,
// which BM_IntroView and BM_IntroAnimation time, are among the most expensive): a frame's
// mean time and processor time over the whole animation.
void BM_IntroViewAcrossTheSweep(benchmark::State& state) { IntroViewFrames(state, true); }
BENCHMARK(BM_IntroViewAcrossTheSweep)->Args({320, 256})->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
