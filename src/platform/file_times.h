// File times at the file system's full resolution, for caches that must be newer than the
// file they were made from.
#pragma once

#include <cstdint>
#include <string>

// Nanoseconds since the epoch; false when the file is not there.
// changed: the last change of the file's contents or entry (a rename over it, a copy onto
// it, a write); modified: the last write of its contents.
bool FileTimes(const std::string& path, std::int64_t& changed, std::int64_t& modified);

// Sets the file's modification time; false when it cannot.
bool SetFileModified(const std::string& path, std::int64_t nanoseconds);
