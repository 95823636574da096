#include "cli/job_files.h"

#include <csignal>
#include <string>

#include "cli/render_options.h"
#include "platform/output_file.h"
#include "platform/paths.h"

void FailIfFolderMissing(const std::string& path) {
  if (path.empty()) return;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  const std::string folder = path.substr(0, slash);
  if (!FolderExists(folder))
    Fail("cannot write '" + path + "': the folder '" + folder + "' does not exist");
}

namespace {
void OnStopSignal(int sig) {
  RemoveScratchFiles();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void RemoveScratchFilesOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

