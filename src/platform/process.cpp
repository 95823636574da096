/*
 * Starts external programs with posix_spawn and watches them. Spawn, which every launcher here
 * uses, resolves the program, builds the arguments and environment, and resets the child's signals
 * and descriptors. LaunchTool returns a pid for WaitForFile, which polls until the child exits or
 * a deadline passes; RunToolCaptured pipes a tool's standard output back. LaunchDetached,
 * OpenWithDesktop and StartShutdown leave children running and reap them on background threads.
 * AvailableMemoryBytes combines the system's available memory with the address-space limit left to
 * this process.
 */
#include "platform/process.h"
#include "platform/platform_log.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Our environment with the launch's entries put in (replacing an entry of the same name).
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  // An entry of ours is dropped when any extra entry has its name; the extras are then appended in
  // order.
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra)
      if (NameOf(x) == NameOf(entry)) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& x : extra) env.push_back(x);
  return env;
}

// The pointers point into texts, which must outlive them unchanged; the trailing nullptr ends the
// exec arrays.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

int Spawn(const ToolLaunch& launch, bool newSession, int outputFd = -1) {
  std::string program = launch.file;
  // A bare name is first tried in searchFirst, joined without adding a slash; failing that, PATH
  // is searched.
  bool searchPath = program.find('/') == std::string::npos;
  if (searchPath && !launch.searchFirst.empty() &&
      IsExecutableFile(launch.searchFirst + program)) {
    program = launch.searchFirst + program;
    searchPath = false;
  }
  if (!launch.workingFolder.empty()) {
    struct stat st {};
    // A missing working folder fails here with -1 instead of inside the child.
    if (stat(launch.workingFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  }

  std::vector<std::string> args;
  // argv[0] is the name as given, even when program was expanded with searchFirst.
  args.push_back(launch.file);
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> env = BuildEnvironment(launch.environment);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The child's standard input is /dev/null, so it never reads our terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 gives the copy on descriptor 1 no close-on-exec flag, so it survives the pipe's
  // O_CLOEXEC.
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  // Descriptors 1 and 2 stay: the tool's complaints belong on our terminal. Nothing else of
  // ours (settings, fonts, the X connection) is the tool's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!launch.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder.c_str());
  // The child starts with default signal handling and no blocked signals, whatever ours are.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // SIGKILL and SIGSTOP cannot have their handling changed, so they are taken out of the set.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data())
                            : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? static_cast<int>(pid) : -1;
}

// Reaps a child on its own thread so it does not remain a zombie; EINTR retries the wait.
void ReapLater(int pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // Without a thread the child is reaped by nobody until we exit; it still runs.
  }
}

long long ReadMemAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long value = 0;
  std::string unit;
  while (in >> key >> value) {
    std::getline(in, unit);
    // MemAvailable is in kB, hence the factor 1024; -1 when the line or the file is missing.
    if (key == "MemAvailable:") return value * 1024;
  }
  return -1;
}

long long ReadVmSize() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::atoll(line.c_str() + 7) * 1024;
  return 0;
}
}  // namespace

int LaunchTool(const ToolLaunch& launch) { return Spawn(launch, false); }

bool WaitForFile(int pid, const std::string& outputPath, double seconds,
                 const std::function<void()>& service) {
  if (pid <= 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  auto nextService = Clock::now();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // Success needs a normal exit with status 0 and a regular file at outputPath; a crash or a
    // nonzero exit is false even when the file exists.
    if (r == pid) {
      struct stat st {};
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             stat(outputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (r < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) break;
    // service runs at most every 50 ms, while the loop polls every 5 ms.
    if (service && Clock::now() >= nextService) {
      service();
      nextService = Clock::now() + std::chrono::milliseconds(50);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Out of time: the tool is stopped, reaped, and what it left is not taken for a result.
  kill(pid, SIGTERM);
  // SIGTERM gets 2 seconds, polled every 10 ms, before SIGKILL and a blocking wait.
  const auto grace = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= grace) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  struct stat st {};
  // lstat, so only a regular file is removed, never a link or a device at that path.
  if (lstat(outputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(outputPath.c_str());
  return false;
}

namespace {
int RunAndCapture(const ToolLaunch& launch, std::string& output, double seconds) {
  output.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const int pid = Spawn(launch, false, fds[1]);
  // Our copy of the write end is closed, so reads reach end of file once the child's copy closes.
  close(fds[1]);
  if (pid <= 0) {
    close(fds[0]);
    return -1;
  }
  // Non-blocking reads drain what is there and return to checking the child, which keeps a full
  // pipe from stalling it.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  bool ended = false;
  char buffer[4096];
  while (!ended) {
    for (;;) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
    }
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) ended = true;
    else if (Clock::now() >= deadline) break;
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(fds[0]);
    return -1;
  }
  // Output still buffered in the pipe after the exit is read to the end.
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  // A child ended by a signal gives -1, like a timeout or a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

int RunToolCaptured(const ToolLaunch& launch, std::string& output, double seconds) {
  const int status = RunAndCapture(launch, output, seconds);
  PlatformLog("tool", launch.file + " exit " + std::to_string(status));
  return status;
}

bool LaunchDetached(const ToolLaunch& launch) {
  const int pid = Spawn(launch, false);
  if (pid <= 0) return false;
  ReapLater(pid);
  return true;
}

bool OpenWithDesktop(const std::string& path, double watchSeconds) {
  ToolLaunch l;
  l.file = "xdg-open";
  l.arguments = {path};
  const int pid = Spawn(l, false);
  if (pid <= 0) return false;
  // An opener that finds no program ends at once with an error; one that found it hands the
  // file over and ends well, or runs on as the viewer itself (then it is never waited for).
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(watchSeconds);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // Exit 0 within watchSeconds means the opener handed the file over; a nonzero exit means it
    // failed.
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // An opener still running after the watch time counts as success and is left to a reaping
  // thread.
  ReapLater(pid);
  return true;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool StartShutdown() {
  ToolLaunch l;
  if (const char* command = std::getenv("MIRABO_SHUTDOWN_COMMAND")) {
    // The command is split at whitespace only, so quotes are not honoured, and an all-blank value
    // fails.
    std::vector<std::string> words = SplitWords(command);
    if (words.empty()) return false;
    l.file = words[0];
    l.arguments.assign(words.begin() + 1, words.end());
    return LaunchDetached(l);
  }
  // A fixed text of ours, no user input: the shell only provides the delay.
  l.file = "/bin/sh";
  l.arguments = {"-c", "sleep 15 && exec systemctl poweroff"};
  // A new session keeps signals sent to our terminal or process group away from the delayed shell.
  const int pid = Spawn(l, true);
  if (pid <= 0) return false;
  ReapLater(pid);
  return true;
}

long long AvailableMemoryBytes() {
  long long best = ReadMemAvailable();
  struct rlimit limit {};
  // The room left under the limit is the limit minus our VmSize, floored at 0, and the smaller
  // value wins: limit 4 GiB, VmSize 3 GiB and MemAvailable 8 GiB give 1 GiB.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    long long left = static_cast<long long>(limit.rlim_cur) - ReadVmSize();
    if (left < 0) left = 0;
    if (best < 0 || left < best) best = left;
  }
  // -1 only when MemAvailable cannot be read and no limit is set.
  return best;
}
