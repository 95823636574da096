#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
// The scratch files open now, for the signal handler; a slot's path is complete before the
// slot is marked as used.
constexpr int kSlots = 64;
char gScratchPaths[kSlots][4096];
std::atomic<int> gScratchUsed[kSlots];

int TakeSlot(const char* path) {
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (gScratchUsed[i].compare_exchange_strong(expected, 2)) {
      std::snprintf(gScratchPaths[i], sizeof gScratchPaths[i], "%s", path);
      gScratchUsed[i].store(1);
      return i;
    }
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot >= 0) gScratchUsed[slot].store(0);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The helper processes writing scratch files now (the image converter), ended first.
constexpr int kChildSlots = 8;
std::atomic<int> gChildren[kChildSlots];
}  // namespace

void RemoveScratchFiles() {
  // A helper still writing would make its file again after it went: it is ended (and
  // waited for) before anything is removed.
  for (int i = 0; i < kChildSlots; ++i) {
    const int pid = gChildren[i].exchange(0);
    if (pid <= 0) continue;
    // Asked first (a converter removes its own temporary files), then made to.
    kill(pid, SIGTERM);
    bool ended = false;
    for (int wait = 0; wait < 100 && !ended; ++wait) {
      ended = waitpid(pid, nullptr, WNOHANG) == pid;
      const struct timespec pause {0, 20 * 1000 * 1000};
      if (!ended) nanosleep(&pause, nullptr);
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  for (int i = 0; i < kSlots; ++i)
    if (gScratchUsed[i].load() == 1) unlink(gScratchPaths[i]);
}

ScratchPath::ScratchPath(const std::string& path)
    : slot_(path.empty() ? -1 : TakeSlot(path.c_str())) {}
ScratchPath::~ScratchPath() { ReleaseSlot(slot_); }

ChildProcess::ChildProcess(int pid) {
  for (int i = 0; i < kChildSlots && pid > 0; ++i) {
    int expected = 0;
    if (gChildren[i].compare_exchange_strong(expected, pid)) {
      slot_ = i;
      pid_ = pid;
      return;
    }
  }
}
ChildProcess::~ChildProcess() {
  if (slot_ >= 0) {
    int expected = pid_;
    gChildren[slot_].compare_exchange_strong(expected, 0);
  }
}

long long FreeDiskBytes(const std::string& path) {
  struct statvfs vfs {};
  if (statvfs(FolderOf(path).c_str(), &vfs) != 0) return -1;
  return static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(const std::string& what, int errnum) {
  if (error_.empty()) {
    error_ = what;
    if (errnum != 0) error_ += std::string(": ") + std::strerror(errnum);
  }
  return false;
}

bool OutputFile::Open(const std::string& target) {
  target_ = target;
  error_.clear();
  written_ = 0;
  struct stat st {};
  if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Fail("'" + target + "' is a folder", 0);
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe: written as it is, never replaced.
    fd_ = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Fail("cannot write '" + target + "'", errno);
    return true;
  }
  const std::string folder = FolderOf(target);
  struct stat fst {};
  if (stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode))
    return Fail("cannot write '" + target + "': the folder '" + folder + "' does not exist", 0);
  std::snprintf(scratch_, sizeof scratch_, "%s/.%s.XXXXXX", folder.c_str(), NameOf(target).c_str());
  fd_ = mkostemp(scratch_, O_CLOEXEC);
  if (fd_ < 0) {
    scratch_[0] = '\0';
    return Fail("cannot write '" + target + "'", errno);
  }
  // mkstemp makes the file private; the result gets what any new file of the user gets.
  fchmod(fd_, 0666 & ~CurrentUmask());
  slot_ = TakeSlot(scratch_);
  return true;
}

bool OutputFile::Reserve(uint64_t size) {
  if (fd_ < 0 || !regular() || size == 0) return true;
  const int r = posix_fallocate(fd_, 0, static_cast<off_t>(size));
  // A file system without reservations still writes; only a disk too small fails here.
  if (r == ENOSPC || r == EFBIG)
    return Fail("not enough room for '" + target_ + "' (" + std::to_string(size) + " bytes)", r);
  return true;
}

bool OutputFile::Write(const void* bytes, size_t count) {
  if (!WriteAt(written_, bytes, count)) return false;
  written_ += count;
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, const void* bytes, size_t count) {
  if (fd_ < 0) return Fail("cannot write '" + target_ + "'", EBADF);
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t n = regular() || offset != written_
                          ? pwrite(fd_, p, count, static_cast<off_t>(offset))
                          : write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    // A pipe cannot take writes at an offset (a bitmap or heightmap stores its rows bottom up).
    if (n < 0 && errno == ESPIPE)
      return Fail("cannot write '" + target_ + "': it takes no writes out of order", 0);
    if (n <= 0) return Fail("cannot write '" + target_ + "'", n < 0 ? errno : ENOSPC);
    p += n;
    count -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool OutputFile::Commit() {
  if (fd_ < 0) return Fail("cannot write '" + target_ + "'", EBADF);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    Fail("cannot write '" + target_ + "'", errno);
    Abandon();
    return false;
  }
  if (!regular()) return true;
  if (std::rename(scratch_, target_.c_str()) != 0) {
    Fail("cannot put '" + target_ + "' in place", errno);
    Abandon();
    return false;
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  scratch_[0] = '\0';
  return true;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (scratch_[0]) unlink(scratch_);
  scratch_[0] = '\0';
  ReleaseSlot(slot_);
  slot_ = -1;
}
