// What every job of mirabo-render does with the files it writes.
#pragma once

#include <string>

// Ends the process with a message naming the folder when path's folder does not exist.
void FailIfFolderMissing(const std::string& path);

// Ctrl+C, SIGTERM (a job runner's cancel) and SIGHUP remove the scratch files of the files
// being written (platform/output_file.h) before the process ends by the signal.
void RemoveScratchFilesOnSignals();
