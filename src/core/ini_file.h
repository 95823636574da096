// The INI access layer: settings in Mirabo.ini and the fractal files both go through here.
//
// The free functions open the file anew on every call; nothing is cached, so a write is
// visible to the next read. IniDocument is the same layer for callers that touch many keys of
// one file at once: it reads the file once, applies the very same rules in memory, and writes
// it back once. Each free function is one Open, one read or write, and (for writes) one Save.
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
//   - a key's line is rewritten in place, keeping whatever comment followed its value; a value
//     that holds its own "#" comment replaces the old comment, blanks before a value are
//     dropped, and writing the value a key reads already leaves the file as it is;
//   - a new key goes after the last key line of its section, a new section at the end;
//   - every other byte of the file stays as it was (comments, blank lines, CRLF ends);
//   - the new file is written beside the old one and renamed over it, so a crash leaves
//     either the old or the new file, never half of one;
//   - 0 means nothing was written: read-only file, missing folder, a file that is there but
//     could not be read, or a section, key or value that cannot be stored on one line.
#pragma once

#include <cstdint>
#include <memory>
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

// The text WriteInt and WriteDouble store for a number ("%i" and "%.16f").
std::string IniIntText(int value);
std::string IniDoubleText(double value);

// Section names in file order, each name once (in the spelling of its first header).
std::vector<std::string> ReadSectionNames(const std::string& path);
// Key/value pairs of the first section of that name, in file order, each key once (the first
// line of a key wins, as for ReadString). Values are trimmed but keep any "#" text.
std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section,
                                                             const std::string& path);

namespace ini_detail {
struct IniText;  // the parsed lines, defined where the rules are
}

// One INI file in memory. Reads and writes follow the rules above exactly, so a document
// saved after any number of writes holds the same bytes as the same writes made one by one
// with the free functions.
class IniDocument {
 public:
  IniDocument();  // what a missing file reads as: no lines at all
  ~IniDocument();
  IniDocument(IniDocument&&) noexcept;
  IniDocument& operator=(IniDocument&&) noexcept;

  // Reads path once. A missing file gives an empty document. So does a file that is there
  // but cannot be read, is no regular file or holds more than maxBytes; that document is
  // Unreadable, and Save refuses it, since writing it would lose everything we never saw.
  static IniDocument Open(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);
  // A document of a text in memory (as a file of that text reads).
  static IniDocument FromText(const std::string& text);
  bool Exists() const;      // a file was there and was read
  bool Unreadable() const;  // something is at the path that was not read

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  int ReadInt(const std::string& section, const std::string& key, const std::string& def) const;
  int ReadBool(const std::string& section, const std::string& key, const std::string& def) const;
  long ReadLong(const std::string& section, const std::string& key, const std::string& def) const;
  double ReadDouble(const std::string& section, const std::string& key,
                    const std::string& def) const;
  // The key is there (maybe with an empty value) in the first section of that name.
  bool HasKey(const std::string& section, const std::string& key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const;

  // In memory only; nonzero when stored, 0 for text that cannot stand on one line.
  int WriteString(const std::string& section, const std::string& key, const std::string& value);
  int WriteInt(const std::string& section, const std::string& key, int value);
  int WriteDouble(const std::string& section, const std::string& key, double value);

  // Puts the whole document in place of path with one rename. Nonzero on success; 0 leaves
  // the file as it was.
  int Save(const std::string& path) const;
  // The document as Save would write it.
  std::string Text() const;

 private:
  std::unique_ptr<ini_detail::IniText> ini_;
};
