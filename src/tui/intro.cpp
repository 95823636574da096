#include "tui/intro.h"

#include "app/app.h"
#include "app/settings.h"
#include "engine/fractal.h"
#include "engine/worker_pool.h"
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

void RunIntro() { ApplyRunSettings(); }
