/*
 * Reads a file's change and modification times and sets its modification time, converting between
 * stat's timespec fields and one signed count of nanoseconds.
 */
#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {
std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
}  // namespace

bool FileTimes(const std::string& path, std::int64_t& changed, std::int64_t& modified) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  changed = Nanoseconds(st.st_ctim);
  modified = Nanoseconds(st.st_mtim);
  return true;
}

bool SetFileModified(const std::string& path, std::int64_t nanoseconds) {
  timespec t[2];
  t[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time untouched, and its tv_sec is ignored.
  t[0].tv_nsec = UTIME_OMIT;
  t[1].tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
  t[1].tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
  return ::utimensat(AT_FDCWD, path.c_str(), t, 0) == 0;
}
