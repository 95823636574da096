/*
 * Checks and helpers shared by mirabo-render's jobs for the files they write. They test whether a
 * target can be written before any work starts, explain why the image converter made nothing,
 * remove scratch files when a stop signal arrives, and read a whole file up to a size limit. They
 * also find outputs that are one file with an input or with another output: OutputClash builds a
 * FileIdentity per path with Identify and compares the pairs with SameFile.
 */
#include "cli/job_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/render_options.h"
#include "core/program_state.h"
#include "output/external_tools.h"
#include "platform/output_file.h"
#include "platform/paths.h"

void FailIfFolderMissing(const std::string& path) {
  if (path.empty()) return;
  const size_t slash = path.rfind('/');
  // The folder part of the path: a bare name is in ".", "/x" is in "/", and "a/b/c" is in "a/b".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (!FolderExists(folder))
    Fail("cannot write '" + path + "': the folder '" + folder + "' does not exist");
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("cannot write '" + path + "': it is a folder");
  // A device (/dev/null) is written as it is; every other file goes in under a scratch name
  // beside it, so its folder must take new files.
  if ((!exists || S_ISREG(st.st_mode)) && access(folder.c_str(), W_OK | X_OK) != 0)
    Fail("cannot write '" + path + "': the folder '" + folder + "' is not writable (" +
         std::strerror(errno) + ")");
}

std::string ConverterFailure(const std::string& path, const std::string& format) {
  if (!ConverterInstalled(programFolder))
    return "cannot make '" + path + "': a " + format + " picture is made by the image converter "
           "(ImageMagick's convert), which is not installed";
  return "the image converter failed to make '" + path + "' (its messages, if any, are above)";
}

namespace {
void OnStopSignal(int sig) {
  RemoveScratchFiles();
  // The default action is restored and the signal raised again, so the process ends as killed by
  // that signal instead of going back into the interrupted code.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void OnStopSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void RemoveScratchFilesOnSignals() { OnStopSignals(OnStopSignal); }


namespace {
struct FileIdentity {
  bool exists = false, regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string canonical;  // the folder's real path and the name, when the folder resolves
};

FileIdentity Identify(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char real[PATH_MAX];
  // When realpath fails, for example on a missing folder, canonical stays empty.
  if (realpath(folder.c_str(), real)) id.canonical = std::string(real) + "/" + name;
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  // Two existing files match only when both are regular with one device and inode, so a device
  // such as /dev/null never clashes, not even with itself.
  if (a.exists && b.exists) return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
  if (a.exists != b.exists) return false;
  // Neither path exists, so their resolved names are compared; an empty canonical never matches.
  return !a.canonical.empty() && a.canonical == b.canonical;
}
}  // namespace

std::string OutputClash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  std::vector<FileIdentity> in, out;
  for (const NamedFile& f : inputs) in.push_back(Identify(f.path));
  for (const NamedFile& f : outputs) out.push_back(Identify(f.path));
  // Each output is checked against every input, then against the outputs before it, so each pair
  // is compared once and the first clash found is returned.
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t k = 0; k < inputs.size(); ++k)
      if (SameFile(out[i], in[k]))
        return "the output of " + outputs[i].what + " '" + outputs[i].path + "' is " +
               inputs[k].what + " '" + inputs[k].path + "': an output never replaces an input";
    for (size_t k = 0; k < i; ++k)
      if (SameFile(out[i], out[k]))
        return "the outputs of " + outputs[k].what + " '" + outputs[k].path + "' and " +
               outputs[i].what + " '" + outputs[i].path + "' are one file: give each its own name";
  }
  return "";
}

int ReadWholeFile(const std::string& path, long long maxBytes, std::string& text) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return 0;
  text.clear();
  char buffer[65536];
  size_t n;
  int result = 1;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text.append(buffer, n);
    // The limit is checked after each append, so on -1 text may hold up to one buffer (65535
    // bytes) beyond maxBytes.
    if (static_cast<long long>(text.size()) > maxBytes) {
      result = -1;
      break;
    }
  }
  // A read error makes the result 0, unless the size limit was already hit.
  if (result == 1 && std::ferror(in)) result = 0;
  std::fclose(in);
  return result;
}
