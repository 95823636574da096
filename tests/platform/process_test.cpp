// Starting external tools: stub tools in a temporary program folder stand in for the
// converter, so every way a tool can end is shown with a real process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "test_support.h"

namespace {
// A shell script stub made executable in the folder.
void WriteTool(const TempDir& dir, const std::string& name, const std::string& body) {
  // The "#!/bin/sh" line lets the script be executed directly, and mode 0755 makes it executable.
  dir.write(name, "#!/bin/sh\n" + body + "\n");
  chmod(dir.file(name).c_str(), 0755);
}

// The tool is named by its bare file name with searchFirst set to the temporary folder, so the
// launcher looks there first. It also runs in that folder, so relative outputs such as "out.bin"
// land in dir.
ToolLaunch Stub(const TempDir& dir, const std::string& name,
                const std::vector<std::string>& args = {}) {
  ToolLaunch l;
  l.file = name;
  l.searchFirst = dir.path();
  l.workingFolder = dir.path();
  l.arguments = args;
  return l;
}

bool ProcessGone(int pid) {
  // Reaped: no such process at all (a zombie would still answer).
  return kill(pid, 0) != 0 && errno == ESRCH;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
}  // namespace

// Four ways a tool can end: only exit 0 with the file present is a success. A non-zero exit or a
// kill by signal returns false but leaves the partial file, unlike the timeout case below. Every
// case checks that the process was reaped.
TEST(WaitForFile, SuccessOnlyOnExitZeroWithTheOutputThere) {
  struct Case {
    const char* what;
    const char* body;
    bool expected;
    bool outputLeft;
  } cases[] = {
      {"exit 0 with a file", "printf done > out.bin; exit 0", true, true},
      {"non-zero with a partial file", "printf part > out.bin; exit 1", false, true},
      {"exit 0 without a file", "exit 0", false, false},
      {"killed by a signal", "printf part > out.bin; kill -9 $$", false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteTool(dir, "tool", c.body);
    const int pid = LaunchTool(Stub(dir, "tool"));
    ASSERT_GT(pid, 0) << c.what;
    // 10 is the wait limit; nullptr means nothing is called back while waiting.
    EXPECT_EQ(WaitForFile(pid, dir.file("out.bin"), 10, nullptr), c.expected) << c.what;
    EXPECT_TRUE(ProcessGone(pid)) << c.what;
    EXPECT_EQ(dir.exists("out.bin"), c.outputLeft) << c.what;
  }
}

TEST(WaitForFile, AHangingToolIsEndedReapedAndItsOutputRemoved) {
  TempDir dir;
  // Writes its output at once, then never finishes (and ignores the polite signal).
  WriteTool(dir, "tool", "trap '' TERM; printf part > out.bin; while :; do sleep 0.05; done");
  const int pid = LaunchTool(Stub(dir, "tool"));
  ASSERT_GT(pid, 0);
  int services = 0;
  const auto start = std::chrono::steady_clock::now();
  // With a 0.5 limit the tool must still be ended although it ignores TERM. The elapsed time under
  // 5 s bounds how long ending it may take. The callback must run at least three times during the
  // wait.
  EXPECT_FALSE(WaitForFile(pid, dir.file("out.bin"), 0.5, [&] { ++services; }));
  EXPECT_LT(Seconds(start), 5.0);
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_FALSE(dir.exists("out.bin"));
  EXPECT_GE(services, 3) << "the window was not serviced while waiting";
}

TEST(LaunchTool, AMissingToolFailsAtOnce) {
  TempDir dir;
  ToolLaunch l = Stub(dir, "mirabo-no-such-tool");
  const auto start = std::chrono::steady_clock::now();
  // A name not found on the search and an absolute path that does not exist both give -1 straight
  // away, rather than a pid whose child fails later; the 2 s bound checks that nothing waits.
  EXPECT_EQ(LaunchTool(l), -1);
  l.file = dir.file("not-there");
  EXPECT_EQ(LaunchTool(l), -1);
  // A working folder that is not there.
  WriteTool(dir, "tool", "exit 0");
  l = Stub(dir, "tool");
  // A missing working folder is also reported as -1 at launch.
  l.workingFolder = dir.file("gone/");
  EXPECT_EQ(LaunchTool(l), -1);
  EXPECT_LT(Seconds(start), 2.0);
}

TEST(LaunchTool, ArgumentsArriveIntactWithoutAShell) {
  TempDir dir;
  WriteTool(dir, "tool", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt");
  // Spaces, quotes, shell metacharacters, a leading dash, "$HOME", "%", brackets, an empty string
  // and a backslash must each arrive as one unchanged argument. This shows nothing parses or
  // expands them.
  const std::vector<std::string> args = {"a b",      "\"quoted\"", "it's",  "x; rm -rf y",
                                         "-leading", "$HOME",      "50%",   "[1]",
                                         "",         "back\\slash"};
  const int pid = LaunchTool(Stub(dir, "tool", args));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForFile(pid, dir.file("args.txt"), 10, nullptr));
  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  EXPECT_EQ(dir.read("args.txt"), expected);
}

TEST(LaunchTool, TheChildGetsNothingOfOursButItsTerminal) {
  TempDir dir;
  // Standard input, a descriptor of ours, the working folder and one environment entry.
  WriteTool(dir, "tool",
            "{ cat; echo \"--\"; if [ -e /proc/$$/fd/$1 ]; then echo leaked; else echo closed; fi;"
            " [ -e /proc/$$/fd/2 ] && echo error-output; pwd; echo \"$MIRABO_TEST_VALUE\"; }"
            " > report.txt");
  // Opened without O_CLOEXEC, so only the launcher's own closing keeps it from the child. Its
  // number is passed as $1 so the script can look for it under /proc.
  const int leaked = open("/dev/zero", O_RDONLY);  // not close-on-exec
  ASSERT_GE(leaked, 3);
  ToolLaunch l = Stub(dir, "tool", {std::to_string(leaked)});
  l.environment = {"MIRABO_TEST_VALUE=given"};
  const int pid = LaunchTool(l);
  close(leaked);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForFile(pid, dir.file("report.txt"), 10, nullptr));
  std::string folder = dir.path();
  // path() ends with "/", which is dropped. realpath resolves symlinks so the text matches what
  // pwd prints.
  folder.pop_back();
  char resolved[4096];
  ASSERT_NE(realpath(folder.c_str(), resolved), nullptr);
  // Expected report: standard input gives nothing to cat, the extra descriptor is closed, standard
  // error is still open, the working folder is the temporary one, and the given environment entry
  // is visible.
  EXPECT_EQ(dir.read("report.txt"),
            "--\nclosed\nerror-output\n" + std::string(resolved) + "\ngiven\n");
}

TEST(LaunchTool, TheProgramFolderComesBeforeThePath) {
  TempDir program, onPath;
  WriteTool(program, "tool", "echo program > which.txt");
  WriteTool(onPath, "tool", "echo path > which.txt");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // onPath is put first on PATH, yet the first launch still runs the program folder's copy, so
  // searchFirst wins over PATH.
  setenv("PATH", (onPath.path() + ":" + oldPath).c_str(), 1);
  const int first = LaunchTool(Stub(program, "tool"));
  EXPECT_TRUE(WaitForFile(first, program.file("which.txt"), 10, nullptr));
  EXPECT_EQ(program.read("which.txt"), "program\n");
  // Not in the program folder: found on PATH.
  TempDir empty;
  // The empty folder has no tool, so the PATH copy runs, in the empty folder as its working
  // folder.
  ToolLaunch l = Stub(empty, "tool");
  const int second = LaunchTool(l);
  EXPECT_TRUE(WaitForFile(second, empty.file("which.txt"), 10, nullptr));
  EXPECT_EQ(empty.read("which.txt"), "path\n");
  setenv("PATH", oldPath.c_str(), 1);
}

TEST(LaunchDetached, LeavesNoZombie) {
  TempDir dir;
  // The tool writes its own pid; the test polls up to 200 times at 10 ms because LaunchDetached
  // returns no pid.
  WriteTool(dir, "tool", "echo $$ > pid.txt");
  ASSERT_TRUE(LaunchDetached(Stub(dir, "tool")));
  int pid = 0;
  for (int i = 0; i < 200 && pid == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid = std::atoi(dir.read("pid.txt").c_str());
  }
  ASSERT_GT(pid, 0);
  bool gone = false;
  // The test polls up to 3 s for the pid to disappear entirely. The test itself never waits on it,
  // so vanishing means something else reaped it.
  for (int i = 0; i < 300 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gone = ProcessGone(pid);
  }
  EXPECT_TRUE(gone) << "the finished tool was left unreaped";
  EXPECT_FALSE(LaunchDetached(Stub(dir, "mirabo-no-such-tool")));
}

TEST(StartShutdown, RunsTheConfiguredWordsWithoutAShell) {
  TempDir dir;
  WriteTool(dir, "stub-poweroff", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                      dir.file("args.txt"));
  // The command is split at white space only. Runs of spaces collapse, and ";x" stays inside the
  // word "15;x" instead of starting a second command.
  setenv("MIRABO_SHUTDOWN_COMMAND", (dir.file("stub-poweroff") + "  -s   -t 15;x").c_str(), 1);
  EXPECT_TRUE(StartShutdown());
  for (int i = 0; i < 300 && !dir.exists("args.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The redirect creates args.txt before the script has written to it, so a short extra pause lets
  // the writing finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(dir.read("args.txt"), "-s\n-t\n15;x\n");
  setenv("MIRABO_SHUTDOWN_COMMAND", dir.file("missing-tool").c_str(), 1);
  EXPECT_FALSE(StartShutdown());
  setenv("MIRABO_SHUTDOWN_COMMAND", "   ", 1);
  // An unknown command and a blank one both make StartShutdown return false.
  EXPECT_FALSE(StartShutdown());
  unsetenv("MIRABO_SHUTDOWN_COMMAND");
}

TEST(AvailableMemoryBytes, HonoursAnAddressSpaceLimit) {
  EXPECT_GT(AvailableMemoryBytes(), 0);
  // In a child, so the limit does not stay on the test process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    // What is mapped now plus 100 MiB.
    long long mapped = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f))
        if (std::string(line).rfind("VmSize:", 0) == 0) mapped = std::atoll(line + 7) * 1024;
      std::fclose(f);
    }
    limit.rlim_cur = static_cast<rlim_t>(mapped + 100LL * 1024 * 1024);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    const long long left = AvailableMemoryBytes();
    // The limit is the current mapping plus 100 MiB, so the answer must lie between 0 and 101 MiB,
    // with 1 MiB of slack. Exit code 2 marks a limit that could not be set.
    _exit(left >= 0 && left <= 101LL * 1024 * 1024 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(SplitWords, AtAnyWhiteSpace) {
  // Tabs and newlines separate words as spaces do; leading and trailing white space yields no
  // empty words.
  EXPECT_EQ(SplitWords("  a\tb  c\n"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitWords("   ").empty());
}

// The opener's answer: one that finds no program for the file ends with an error at once and
// is reported; one that hands the file over, or runs on as the viewer, is a success.
TEST(OpenWithDesktop, AnOpenerThatFindsNoProgramIsAFailure) {
  TempDir dir;
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const struct {
    const char* what;
    const char* body;  // "" for no opener at all
    bool opened;
  } cases[] = {
      {"no viewer", "#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n", false},
      {"handed over", "#!/bin/sh\nexit 0\n", true},
      {"runs on as the viewer", "#!/bin/sh\nexec /bin/sleep 3\n", true},
      {"no opener", "", false},
  };
  // Each case swaps the xdg-open script in dir and makes dir the whole PATH, so that script (or
  // none at all) is what gets found. PATH is restored after each call.
  for (const auto& c : cases) {
    std::remove(dir.file("xdg-open").c_str());
    if (*c.body) {
      dir.write("xdg-open", c.body);
      chmod(dir.file("xdg-open").c_str(), 0755);
    }
    setenv("PATH", dir.path().c_str(), 1);
    EXPECT_EQ(OpenWithDesktop(dir.file("picture.jpg"), 0.5), c.opened) << c.what;
    setenv("PATH", oldPath.c_str(), 1);
  }
}
