// What every job of mirabo-render does with the files it writes.
#pragma once

#include <string>
#include <vector>

// Ends the process with a message naming the cause when path cannot be written: its folder
// does not exist or takes no new files, or it is a folder.
void FailIfFolderMissing(const std::string& path);

// Why the image converter made no picture at path: it is not installed, or it failed.
std::string ConverterFailure(const std::string& path, const std::string& format);

// Ctrl+C, SIGTERM (a job runner's cancel) and SIGHUP remove the scratch files of the files
// being written (platform/output_file.h) before the process ends by the signal.
void RemoveScratchFilesOnSignals();
// Runs handler on Ctrl+C, SIGTERM and a hangup (a handler that cleans up, then ends the
// program by the signal's default action).
void OnStopSignals(void (*handler)(int));

// A file of a run: what it is to the run ("the fractal file", "-o") and its path.
struct NamedFile {
  std::string what, path;
};

// "" when no output is an input or another output; else the one-line reason. Paths are
// compared as files: an existing file by its device and inode (links, hard links and other
// spellings count), a new one by its folder's real path and its name. Devices (/dev/null)
// may take several outputs.
std::string OutputClash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// Reads a whole file of at most maxBytes: 1 done, 0 unreadable, -1 larger.
int ReadWholeFile(const std::string& path, long long maxBytes, std::string& text);
