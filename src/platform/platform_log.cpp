/*
 * Keeps one atomically stored sink and forwards lines to it when one is set.
 */
#include "platform/platform_log.h"

#include <atomic>

namespace {
std::atomic<PlatformLogSink> sink{nullptr};
}  // namespace

void SetPlatformLog(PlatformLogSink s) { sink.store(s); }

void PlatformLog(const char* what, const std::string& detail) {
  if (PlatformLogSink s = sink.load()) s(what, detail);
}
