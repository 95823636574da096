#include "tui/intro.h"

#include "core/program_state.h"
#include "core/settings.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/worker_pool.h"
#include "output/fractal_file.h"
#include "platform/processor_count.h"

void ApplyRunSettings() {
  runCount = SettingInt(Setting::RunCount, settingsPath) + 1;
  SetSettingInt(Setting::RunCount, runCount, settingsPath);
  int threads = SettingInt(Setting::RenderThreads, settingsPath);
  if (threads < 1) {
    threads = DetectProcessorCount();
    if (threads < 1) threads = 1;
    threads = ClampThreadCount(threads);
    SetSettingInt(Setting::RenderThreads, threads, settingsPath);
  }
  renderThreadCount = ClampThreadCount(threads);
  if (theFractal) theFractal->renderThreads = renderThreadCount;
}

void LoadStartupFractal() {
  if (!theFractal) return;
  LoadFractalFile(*theFractal, programFolder + "Data/Standard.INI", true, false, true);
  // The entry that Backspace returns to.
  PushLocation(*theFractal);
}

// The animation, greeting and nickname come with the intro itself; the settings work and
// the start-up fractal are needed by every run.
void RunIntro() {
  ApplyRunSettings();
  LoadStartupFractal();
}
