// A file being written that appears under its name only once it is complete: it is written
// under a scratch name of its own beside the target (".NAME.XXXXXX") and renamed over the
// target at the end; a failure, an abort or a signal removes the scratch file, so a
// half-written file never takes the target's name and the old file there stays as it was.
// A target that is no regular file (a device such as /dev/null or /dev/full, a pipe) is
// written directly: there is nothing to replace and nothing to leave.
#pragma once

#include <cstdint>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an uncommitted file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the scratch file (or the device). False with the reason in error().
  bool Open(const std::string& target);
  // Reserves size bytes on the disk before anything is written, when the file system can
  // (a file that cannot fit fails here); false with the reason.
  bool Reserve(uint64_t size);
  // Appends at the end of what Write wrote so far / writes at an offset (any thread).
  bool Write(const void* bytes, size_t count);
  bool WriteAt(uint64_t offset, const void* bytes, size_t count);
  // Closes the file and puts it in place of the target; false with the reason (the scratch
  // file is then removed).
  bool Commit();
  // Closes and removes the scratch file.
  void Abandon();

  const std::string& target() const { return target_; }
  const std::string& error() const { return error_; }
  bool regular() const { return scratch_[0] != '\0'; }

 private:
  bool Fail(const std::string& what, int errnum);
  int fd_ = -1;
  uint64_t written_ = 0;
  std::string target_, error_;
  int slot_ = -1;        // in the table the signal handler empties
  char scratch_[4096] = {};
};

// Removes every scratch file still open, after ending every helper process still held
// (from a signal handler: only async-signal-safe calls).
void RemoveScratchFiles();

// A scratch file written by other means (a bitmap for the image converter, its output, a
// heightmap waiting for its picture): removed by RemoveScratchFiles while this is held.
class ScratchPath {
 public:
  explicit ScratchPath(const std::string& path);
  ~ScratchPath();
  ScratchPath(const ScratchPath&) = delete;
  ScratchPath& operator=(const ScratchPath&) = delete;

 private:
  int slot_;
};

// A helper process writing a scratch file: RemoveScratchFiles ends it (SIGKILL, then waits
// for it) while this is held.
class ChildProcess {
 public:
  explicit ChildProcess(int pid);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

 private:
  int slot_ = -1, pid_ = 0;
};

// The bytes free for an unprivileged writer on the file system that holds path's folder;
// -1 when unknown (a device, a folder that cannot be read).
long long FreeDiskBytes(const std::string& path);
