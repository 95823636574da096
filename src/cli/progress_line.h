// Progress of a long render on standard error: rows done, their rate and the time left. On a
// terminal one line is redrawn in place; elsewhere (a log file of a job runner) a line is
// added every few seconds.
#pragma once

#include <chrono>

class ProgressLine {
 public:
  // shown false: nothing is ever printed. unit: what is counted ("rows", "frames").
  explicit ProgressLine(bool shown, const char* unit = "rows");
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(long long rowsDone, long long rows);
  // Ends the line (on a terminal) so that what follows starts on a line of its own.
  void Finish();

  // Whether progress is shown when the command line does not say: on a terminal only.
  static bool ShownByDefault();

 private:
  using Clock = std::chrono::steady_clock;
  bool shown_ = false, terminal_ = false, open_ = false;
  const char* unit_ = "rows";
  Clock::time_point start_, last_;
  long long lastRows_ = -1;
};
