/*
 * Builds command lines for the image converter and runs them. Each builder starts from Converter,
 * which names the executable, searches the program folder first and points the converter at a
 * policy file kept there. The builder then appends options, and always the input bitmap and target
 * last. RunToolAndWait starts a launch, waits for its output file while calling the service
 * callback, and logs whether the file appeared.
 */
#include "output/external_tools.h"
#include "platform/output_file.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/ui_log.h"
#include "platform/paths.h"

namespace {
const char* kConverter = "convert";

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
  // which is undefined.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Writes the policy beside the program's data when it is not there yet (or differs) and
// returns the environment entry that points the converter at it; none when it cannot be
// written (the converter then runs with the stock policy, which still serves small pictures).
std::vector<std::string> ConverterEnvironment(const std::string& programFolder) {
  const std::string folder = programFolder + "Data/Converter/";
  const std::string path = folder + "policy.xml";
  const std::string text = ConverterPolicyText();
  // A missing or unreadable policy reads as empty text, so it differs from the expected text and
  // is written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream old;
  old << in.rdbuf();
  if (old.str() != text) {
    MakeFolder(folder);
    // Writing to a side file and renaming it keeps the converter from ever reading a half-written
    // policy. On any failure the side file is removed and no environment is returned.
    const std::string temp = path + ".new";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out || std::rename(temp.c_str(), path.c_str()) != 0) {
      std::remove(temp.c_str());
      return {};
    }
  }
  // ImageMagick looks in the folders named by MAGICK_CONFIGURE_PATH for policy.xml.
  return {"MAGICK_CONFIGURE_PATH=" + folder};
}

ToolLaunch Converter(const std::string& programFolder) {
  ToolLaunch l;
  l.file = kConverter;
  l.searchFirst = programFolder;
  // Builders that run elsewhere overwrite this. Only the lookup and the policy stay tied to the
  // program folder.
  l.workingFolder = programFolder;
  l.environment = ConverterEnvironment(programFolder);
  return l;
}
}  // namespace

bool ConverterInstalled(const std::string& programFolder) {
  // X_OK asks whether this process may execute the file, not merely whether it exists.
  auto runnable = [](const std::string& path) { return access(path.c_str(), X_OK) == 0; };
  if (runnable(programFolder + kConverter)) return true;
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to the two usual system folders.
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && runnable(folder + "/" + kConverter)) return true;
  return false;
}

// ConverterEnvironment compares this text byte for byte, so any edit here rewrites the file on the
// next launch.
std::string ConverterPolicyText() {
  // 16383 x 16383 doubled by anti-aliasing is 32766 pixels a side, about 1.1 gigapixels.
  // Pixels beyond the memory allowance go to a disk cache instead of failing.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!-- Written by Mirabo for the pictures it converts; rewritten when it differs. -->\n"
         "<policymap>\n"
         "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
         "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
         "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
         "  <policy domain=\"resource\" name=\"memory\" value=\"2GiB\"/>\n"
         "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
         "  <policy domain=\"resource\" name=\"disk\" value=\"64GiB\"/>\n"
         "</policymap>\n";
}

ToolLaunch RenderToFileConversion(const std::string& programFolder,
                                  const std::string& workingFolder, const std::string& format,
                                  bool antialias, const std::string& bitmap,
                                  const std::string& target) {
  ToolLaunch l = Converter(programFolder);
  l.workingFolder = workingFolder;
  const std::string f = Lower(format);
  // Anti-aliased bitmaps come in at twice the size and are halved, for example 4000 x 3000 to 2000
  // x 1500. Full-size conversions instead get a memory limit.
  if (antialias) {
    l.arguments = {"-quality", "100", "-format", f, "-resize", "50%"};
  } else {
    l.arguments = {"-limit", "memory", "756mb", "-quality", "100", "-format", f};
  }
  if (f == "jp2") {
    l.arguments.push_back("-define");
    l.arguments.push_back("jp2:mode=int");
  }
  if (f == "png") {
    // Without the converter's time stamps the same picture gives the same bytes.
    l.arguments.push_back("-define");
    l.arguments.push_back("png:exclude-chunks=date,time");
  }
  // The converter takes the last argument as its output, so the bitmap must come just before it.
  l.arguments.push_back(bitmap);
  l.arguments.push_back(target);
  return l;
}

ToolLaunch JpegConversion(const std::string& programFolder, bool halve,
                          const std::string& bitmap, const std::string& target) {
  ToolLaunch l = Converter(programFolder);
  l.arguments = {"-quality", "100", "-format", "jpg"};
  if (halve) {
    l.arguments.push_back("-resize");
    l.arguments.push_back("50%");
  }
  l.arguments.push_back(bitmap);
  l.arguments.push_back(target);
  return l;
}

ToolLaunch GifAssembly(const std::string& programFolder, const std::string& workingFolder,
                       int delay, int loops, const std::string& pattern,
                       const std::string& target) {
  ToolLaunch l = Converter(programFolder);
  l.workingFolder = workingFolder;
  // The delay is in the converter's ticks of a hundredth of a second, and a loop count of 0
  // repeats forever.
  l.arguments = {"-delay", std::to_string(delay), "-loop", std::to_string(loops), pattern, target};
  return l;
}

bool RunToolAndWait(const ToolLaunch& launch, const std::string& outputPath, double seconds,
                    const std::function<void()>& service) {
  std::string path = outputPath;
  // Plain concatenation, so workingFolder must end with a slash. For example, "Videos/" and
  // "a.gif" give "Videos/a.gif".
  if (!path.empty() && path[0] != '/' && !launch.workingFolder.empty())
    path = launch.workingFolder + path;
  const int pid = LaunchTool(launch);
  // Ended with us by Ctrl+C or SIGTERM (RemoveScratchFiles), its output with it.
  const ChildProcess child(pid);
  const ScratchPath output(path);
  // A pid of 0 or less means the launch failed. The short-circuit then skips waiting and reports
  // failure.
  const bool made = pid > 0 && WaitForFile(pid, path, seconds, service);
  UiLogDone("tool", launch.file + (made ? " made " : " failed to make ") + path);
  return made;
}

void ServiceWindow() {
  // Headless runs that never initialised SDL's video or events have nothing to pump.
  if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
}
