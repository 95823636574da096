// Every command line of the external tools, in one place: the image converter for render to
// file, wallpaper, screenshots and video frames, and the video encoder.
//
// Paths handed to a tool are relative to its working folder (the program folder, or Videos/)
// and are names of ours: the converter reads "%", "[" and "]" in names as its own syntax,
// so a user's file name never reaches it (callers convert to a name of ours and rename).
#pragma once

#include <functional>
#include <string>

#include "platform/process.h"

// The converter's resource policy: the system's stock policy refuses pictures as large as
// ours (widths over 16000, areas far below 16383 x 16383). Written into a folder of the
// program and named in the converter's environment, so no system file is touched.
std::string ConverterPolicyText();

// True when the image converter can be found (in the program folder or on PATH).
bool ConverterInstalled(const std::string& programFolder);

// Render to file: "-format <format>" with "-resize 50%" when anti-aliasing, else a memory cap;
// "-define jp2:mode=int" for JP2.
// The converter is looked up (and its policy kept) in programFolder; it runs in workingFolder.
ToolLaunch RenderToFileConversion(const std::string& programFolder,
                                  const std::string& workingFolder, const std::string& format,
                                  bool antialias, const std::string& bitmap,
                                  const std::string& target);
// Screenshot (halve = false) and wallpaper: JPEG at quality 100.
ToolLaunch JpegConversion(const std::string& programFolder, bool halve,
                          const std::string& bitmap, const std::string& target);

// An animated GIF from the frames the converter itself finds by a pattern ("Frame_*.jpg",
// no shell), in workingFolder: "-delay D -loop L pattern target".
ToolLaunch GifAssembly(const std::string& programFolder, const std::string& workingFolder,
                       int delay, int loops, const std::string& pattern,
                       const std::string& target);

// Starts the launch and waits for its output (relative names are taken inside the launch's
// working folder), keeping the window serviced. False when it could not start, failed, or
// ran out of time.
bool RunToolAndWait(const ToolLaunch& launch, const std::string& outputPath, double seconds,
                    const std::function<void()>& service);

// Keeps the window alive while a tool runs: the event queue is pumped (events stay queued).
void ServiceWindow();
