// The INI access layer: settings in Mirabo.ini and the fractal files both go through here.
//
// Every call opens the file anew; nothing is cached, so a write is visible to the next read.
//
// Reading
//   - sections and keys are matched without letter case; "[ GENERAL ]   " names GENERAL;
//   - the first section of a name and the first key of a name in it win;
//   - values lose their surrounding white space; lines without "=" are not keys;
//   - ReadString keeps only what stands before the first "#" (a comment) and drops the white
//     space before it; the default goes through the same rule;
//   - a missing, empty or unreadable file reads as all defaults.
//
// Writing
//   - a key's line is rewritten in place, keeping whatever comment followed its value;
//   - a new key goes after the last key line of its section, a new section at the end;
//   - every other byte of the file stays as it was (comments, blank lines, CRLF ends);
//   - the new file is written beside the old one and renamed over it, so a crash leaves
//     either the old or the new file, never half of one;
//   - 0 means nothing was written: read-only file, missing folder, or a section, key or
//     value that cannot be stored on one line.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Longest value a read returns; longer values are cut.
inline constexpr std::size_t kIniMaxValueLength = 10479;

std::string ReadString(const std::string& section, const std::string& key, const std::string& def,
                       const std::string& path);
int ReadInt(const std::string& section, const std::string& key, const std::string& def,
            const std::string& path);
// ReadInt != 0, as 1 or 0.
int ReadBool(const std::string& section, const std::string& key, const std::string& def,
             const std::string& path);
long ReadLong(const std::string& section, const std::string& key, const std::string& def,
              const std::string& path);
double ReadDouble(const std::string& section, const std::string& key, const std::string& def,
                  const std::string& path);

// Nonzero on success, 0 when nothing was written.
int WriteString(const std::string& section, const std::string& key, const std::string& value,
                const std::string& path);
int WriteInt(const std::string& section, const std::string& key, int value, const std::string& path);
int WriteDouble(const std::string& section, const std::string& key, double value,
                const std::string& path);

// Section names in file order, each name once (in the spelling of its first header).
std::vector<std::string> ReadSectionNames(const std::string& path);
// Key/value pairs of the first section of that name, in file order, each key once (the first
// line of a key wins, as for ReadString). Values are trimmed but keep any "#" text.
std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section,
                                                             const std::string& path);
