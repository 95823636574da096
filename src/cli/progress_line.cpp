/*
 * Shows a job's progress on standard error: redrawn in place on a terminal, and as separate lines
 * elsewhere. Update throttles and formats each report, Finish ends an open terminal line with a
 * newline, and the destructor calls Finish.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {
std::string Duration(double seconds) {
  // Rounded to whole seconds: 3725.4 s gives "1:02:05" and 59.6 s gives "1:00".
  const long long s = static_cast<long long>(seconds + 0.5);
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}
}  // namespace

ProgressLine::ProgressLine(bool shown, const char* unit)
    : shown_(shown),
      terminal_(isatty(STDERR_FILENO) == 1),
      unit_(unit),
      start_(Clock::now()),
      last_(start_) {}

ProgressLine::~ProgressLine() { Finish(); }

bool ProgressLine::ShownByDefault() { return isatty(STDERR_FILENO) == 1; }

void ProgressLine::Update(long long rowsDone, long long rows) {
  if (!shown_ || rows <= 0) return;
  const Clock::time_point now = Clock::now();
  const double since = std::chrono::duration<double>(now - last_).count();
  const bool done = rowsDone >= rows;
  // A terminal redraws four times a second; a log gets a line every 5 seconds and the last.
  if (!done && (rowsDone == lastRows_ || since < (terminal_ ? 0.25 : 5.0))) return;
  // The final report is printed even inside the throttle interval, but not again when the same
  // rowsDone comes twice.
  if (done && rowsDone == lastRows_) return;
  last_ = now;
  lastRows_ = rowsDone;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // At zero elapsed time the rate is 0, and then no time left is shown.
  const double rate = elapsed > 0 ? static_cast<double>(rowsDone) / elapsed : 0.0;
  std::string text = "mirabo-render: " + std::to_string(rowsDone) + " of " +
                     std::to_string(rows) + " " + unit_;
  char figures[96];
  std::snprintf(figures, sizeof figures, " (%.1f %%), %.0f %s/s", 100.0 * rowsDone / rows, rate, unit_);
  text += figures;
  if (done)
    text += ", " + Duration(elapsed) + " in all";
  else if (rate > 0)
    text += ", " + Duration(static_cast<double>(rows - rowsDone) / rate) + " left";
  if (terminal_) {
    // "\r" goes back to the start of the line, and ESC[K clears what a longer earlier text left.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    open_ = true;
    if (done) Finish();
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  std::fflush(stderr);
}

void ProgressLine::Finish() {
  if (!open_) return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  open_ = false;
}
