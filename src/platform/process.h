// Starting the external tools (image converter, video encoder, the desktop's opener, the
// power-off) and watching them finish.
//
// A tool is started with an argument vector, never through a shell, so file names with
// spaces, quotes, ";" or a leading "-" reach it exactly as given. Its standard input is
// /dev/null, it inherits no descriptor of ours but its standard output and error (so what it
// complains about stays readable on our terminal), and it is looked up in the program folder
// first, then on PATH.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ToolLaunch {
  std::string file;                    // a bare name (looked up) or a path containing "/"
  std::vector<std::string> arguments;  // without the program name
  std::string workingFolder;           // "" keeps ours
  std::string searchFirst;             // folder looked in before PATH; "" for PATH only
  std::vector<std::string> environment;  // "NAME=value" entries added to (or replacing) ours
};

// The process id of the started tool, or -1 when it could not be started (not found, not
// executable, working folder missing).
int LaunchTool(const ToolLaunch& launch);

// Waits for a started tool to end, at most `seconds`. Success only when it exits with status
// 0 and `outputPath` is then a file. On time-out the tool is ended and reaped and its output
// removed. `service` (may be empty) runs about every 50 ms, so a window stays responsive.
bool WaitForFile(int pid, const std::string& outputPath, double seconds,
                 const std::function<void()>& service);

// Runs a tool to its end (at most `seconds`, then it is ended) with its standard output
// caught. Its exit status, or -1 when it could not start or ran out of time.
int RunToolCaptured(const ToolLaunch& launch, std::string& output, double seconds);

// Starts a tool that nobody waits for; a thread of ours reaps it, so no zombie is left.
// True when it started.
bool LaunchDetached(const ToolLaunch& launch);

// Opens a file in the desktop's viewer (xdg-open). The opener is watched for watchSeconds:
// false when it cannot start or ends with an error within them (no program for the file);
// true when it ended well or still runs (then nobody waits for it).
bool OpenWithDesktop(const std::string& path, double watchSeconds = 3.0);

// The power-off after a long render: the words of MIRABO_SHUTDOWN_COMMAND when set (split
// at white space, no shell), else a power-off 15 s from now in a session of its own, so it
// neither holds up our exit nor dies with us. True when it started.
bool StartShutdown();

// Bytes this process could still obtain: the smaller of the system's available memory and
// what the address-space limit leaves. -1 when neither can be read.
long long AvailableMemoryBytes();

// Splits a command text at white space (no quoting rules).
std::vector<std::string> SplitWords(const std::string& text);
