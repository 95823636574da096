#include "app/ini_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Text helpers

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The "#" rule of reads: a comment and the white space before it are not part of the value.
std::string StripComment(std::string value) {
  if (value.size() > kIniMaxValueLength) value.resize(kIniMaxValueLength);
  const std::size_t hash = value.find('#');
  if (hash != std::string::npos) value.resize(hash);
  while (!value.empty() && IsBlank(value.back())) value.pop_back();
  return value;
}

// ---------------------------------------------------------------------------------------------
// The file as lines. Each line keeps its own line end so that untouched lines are written back
// byte for byte, whatever mix of "\n" and "\r\n" the file holds.

struct Line {
  std::string text;  // without the line end
  std::string end;   // "\n", "\r\n", or "" for a last line without one
};

struct IniText {
  std::string bom;  // a UTF-8 byte order mark some editors put first; kept, never parsed
  std::vector<Line> lines;
  bool exists = false;
};

IniText Load(const std::string& path) {
  IniText ini;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ini;
  std::string data;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return ini;
  ini.exists = true;

  std::string_view rest(data);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
    ini.bom = "\xEF\xBB\xBF";
    rest.remove_prefix(3);
  }
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    Line line;
    if (nl == std::string_view::npos) {
      line.text = std::string(rest);
      rest = {};
    } else {
      std::size_t textEnd = nl;
      line.end = "\n";
      if (nl > 0 && rest[nl - 1] == '\r') {
        --textEnd;
        line.end = "\r\n";
      }
      line.text = std::string(rest.substr(0, textEnd));
      rest.remove_prefix(nl + 1);
    }
    ini.lines.push_back(std::move(line));
  }
  return ini;
}

// The line end a new line gets: the style the file already uses, "\n" for a new file.
std::string FileLineEnd(const IniText& ini) {
  for (const Line& l : ini.lines)
    if (!l.end.empty()) return l.end;
  return "\n";
}

// Section header "[name]" (blanks around and inside the brackets allowed) → trimmed name.
bool ParseHeader(std::string_view text, std::string_view& name) {
  text = Trim(text);
  if (text.empty() || text.front() != '[') return false;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(text.substr(1, close - 1));
  return true;
}

// Key line "key = value" → trimmed key and value; valueStart is where the value begins in the
// line, so a rewrite can keep the line's own spacing around "=".
bool ParseKey(std::string_view text, std::string_view& key, std::string_view& value,
              std::size_t& valueStart) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(text.substr(0, eq));
  valueStart = eq + 1;
  while (valueStart < text.size() && IsBlank(text[valueStart])) ++valueStart;
  value = Trim(text.substr(valueStart));
  return true;
}

// Where a key lives in the file; -1 for "not there".
struct Location {
  int header = -1;        // line of the first header of the section
  int lastKeyLine = -1;   // last key line of that section (the header when it has none)
  int keyLine = -1;       // first line of the key in that section
};

Location Find(const IniText& ini, std::string_view section, std::string_view key) {
  Location loc;
  for (int i = 0; i < static_cast<int>(ini.lines.size()); ++i) {
    const std::string& text = ini.lines[i].text;
    std::string_view name;
    if (ParseHeader(text, name)) {
      if (loc.header >= 0) break;  // only the first section of a name counts
      if (SameName(name, section)) loc.header = loc.lastKeyLine = i;
      continue;
    }
    if (loc.header < 0) continue;
    std::string_view k, v;
    std::size_t start;
    if (!ParseKey(text, k, v, start)) continue;
    loc.lastKeyLine = i;
    if (loc.keyLine < 0 && SameName(k, key)) loc.keyLine = i;
  }
  return loc;
}

bool RawValue(const IniText& ini, const std::string& section, const std::string& key,
              std::string& value) {
  const Location loc = Find(ini, Trim(section), Trim(key));
  if (loc.keyLine < 0) return false;
  std::string_view k, v;
  std::size_t start;
  ParseKey(ini.lines[loc.keyLine].text, k, v, start);
  value = std::string(v);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

// Keeps the comment of the old value in its column: pad the new value up to the character
// before "#" and continue with the old text from there. When that character is not white
// space (a value written right against its comment, "60# fps"), the old value's last character
// would be glued onto the new value and read back as part of it ("75" would read "750"), so
// then the comment is kept from the "#" itself.
std::string KeepComment(const std::string& value, const std::string& raw) {
  const std::size_t k = raw.find('#');
  if (k == std::string::npos) return value;
  if (k == 0) return value + raw;
  const std::size_t from = IsBlank(raw[k - 1]) ? k - 1 : k;
  std::string out = value;
  if (out.size() < from) out.append(from - out.size(), ' ');
  out.append(raw, from, std::string::npos);
  return out;
}

// Text that would break the line structure of the file (or be read back as something else)
// is refused rather than written.
bool Storable(const std::string& section, const std::string& key, const std::string& value) {
  auto hasBreak = [](const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; };
  if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
  const std::string_view s = Trim(section), k = Trim(key);
  if (s.empty() || k.empty()) return false;
  if (s.find(']') != std::string_view::npos) return false;
  if (k.find('=') != std::string_view::npos || k.front() == '[') return false;
  return true;
}

std::string Serialize(const IniText& ini) {
  std::string out = ini.bom;
  for (const Line& l : ini.lines) {
    out += l.text;
    out += l.end;
  }
  return out;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes through a temporary file in the same folder and a rename. No fsync: a fractal file is
// saved with one call per key, and syncing each would make saving slow; the rename already
// guarantees that a crashed program leaves a whole file.
int ReplaceFile(const std::string& requested, const std::string& data) {
  std::string path = requested;
  // Replace the file a link points to, not the link.
  char resolved[PATH_MAX];
  struct stat ls {};
  if (lstat(path.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode) && realpath(path.c_str(), resolved))
    path = resolved;

  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  mode_t mode;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return 0;
    // A file without any write permission is read-only for us even when we run as root,
    // as a read-only file is on the platform the settings format comes from.
    if ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return 0;
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + "/." + name + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return 0;

  bool ok = fchmod(fd, mode) == 0;
  if (exists && fchown(fd, st.st_uid, st.st_gid) != 0) {
    // Only root can give a file away (keeping a user's file theirs when root rewrites it);
    // anyone else already owns the new file, which is all that is needed.
  }
  std::size_t done = 0;
  while (ok && done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok ? 1 : 0;
}

long ToLong(const std::string& s) {
  // atol's result for out-of-range text is undefined; strtol saturates.
  return std::strtol(s.c_str(), nullptr, 10);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string ReadString(const std::string& section, const std::string& key, const std::string& def,
                       const std::string& path) {
  std::string value;
  if (!RawValue(Load(path), section, key, value)) value = def;
  return StripComment(std::move(value));
}

int ReadInt(const std::string& section, const std::string& key, const std::string& def,
            const std::string& path) {
  const long v = ToLong(ReadString(section, key, def, path));
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int ReadBool(const std::string& section, const std::string& key, const std::string& def,
             const std::string& path) {
  return ReadInt(section, key, def, path) != 0 ? 1 : 0;
}

long ReadLong(const std::string& section, const std::string& key, const std::string& def,
              const std::string& path) {
  return ToLong(ReadString(section, key, def, path));
}

double ReadDouble(const std::string& section, const std::string& key, const std::string& def,
                  const std::string& path) {
  return std::atof(ReadString(section, key, def, path).c_str());
}

int WriteString(const std::string& section, const std::string& key, const std::string& value,
                const std::string& path) {
  if (!Storable(section, key, value)) return 0;
  IniText ini = Load(path);
  struct stat st {};
  // A file that is there but cannot be read must not be replaced by one holding a single key.
  if (!ini.exists && stat(path.c_str(), &st) == 0) return 0;

  const std::string_view sec = Trim(section), k = Trim(key);
  const Location loc = Find(ini, sec, k);
  const std::string lineEnd = FileLineEnd(ini);

  if (loc.keyLine >= 0) {
    Line& line = ini.lines[loc.keyLine];
    std::string_view oldKey, oldValue;
    std::size_t start;
    ParseKey(line.text, oldKey, oldValue, start);
    // The comment may stand anywhere in the old value: take the whole of it, so no comment
    // is cut short or lost however long the line is.
    const std::string extended = KeepComment(value, std::string(oldValue));
    line.text = line.text.substr(0, start) + extended;
  } else if (loc.header >= 0) {
    const auto at = ini.lines.begin() + loc.lastKeyLine;
    if (at->end.empty()) at->end = lineEnd;
    ini.lines.insert(at + 1, Line{std::string(k) + "=" + value, lineEnd});
  } else {
    if (!ini.lines.empty() && ini.lines.back().end.empty()) ini.lines.back().end = lineEnd;
    if (!ini.lines.empty() && !Trim(ini.lines.back().text).empty())
      ini.lines.push_back(Line{"", lineEnd});
    ini.lines.push_back(Line{"[" + std::string(sec) + "]", lineEnd});
    ini.lines.push_back(Line{std::string(k) + "=" + value, lineEnd});
  }
  return ReplaceFile(path, Serialize(ini));
}

int WriteInt(const std::string& section, const std::string& key, int value, const std::string& path) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%i", value);
  return WriteString(section, key, buf, path);
}

int WriteDouble(const std::string& section, const std::string& key, double value,
                const std::string& path) {
  const int n = std::snprintf(nullptr, 0, "%.16f", value);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, "%.16f", value);
  return WriteString(section, key, text, path);
}

std::vector<std::string> ReadSectionNames(const std::string& path) {
  std::vector<std::string> names;
  for (const Line& l : Load(path).lines) {
    std::string_view name;
    if (!ParseHeader(l.text, name)) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameName(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section,
                                                             const std::string& path) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const IniText ini = Load(path);
  const Location loc = Find(ini, Trim(section), "");
  if (loc.header < 0) return pairs;
  for (int i = loc.header + 1; i <= loc.lastKeyLine; ++i) {
    std::string_view k, v;
    std::size_t start;
    if (!ParseKey(ini.lines[i].text, k, v, start)) continue;
    bool seen = false;
    for (const auto& p : pairs) seen = seen || SameName(p.first, k);
    if (!seen) pairs.emplace_back(std::string(k), std::string(v));
  }
  return pairs;
}
