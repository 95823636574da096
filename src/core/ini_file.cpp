#include "core/ini_file.h"
#include "core/ui_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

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

std::string LowerName(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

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

}  // namespace

// ---------------------------------------------------------------------------------------------
// The file as lines, grouped by section. Each line keeps its own line end so that untouched
// lines are written back byte for byte, whatever mix of "\n" and "\r\n" the file holds.
//
// Lines are grouped by section, and the first section of each name is indexed, so that a key
// costs a look at its own section only: a fractal file with a thousand waypoint sections is
// read and written key by key without scanning the whole file for every key.

namespace ini_detail {

struct Line {
  std::string text;  // without the line end
  std::string end;   // "\n", "\r\n", or "" for a last line without one
};

// A header line and the lines up to the next header. The lines before the first header form
// a section of their own without a header, which no name finds.
struct Block {
  bool hasHeader = false;
  std::string name;  // as its header spells it, trimmed
  std::vector<Line> lines;  // lines[0] is the header when hasHeader
};

struct IniText {
  std::string bom;  // a UTF-8 byte order mark some editors put first; kept, never parsed
  std::vector<Block> blocks{Block{}};
  std::unordered_map<std::string, std::size_t> first;  // lower-case name → its first block
  std::string lineEnd = "\n";  // for new lines: the style the file already uses
  bool exists = false;
  bool unreadable = false;

  void AddBlock(Block b) {
    blocks.push_back(std::move(b));
    first.emplace(LowerName(blocks.back().name), blocks.size() - 1);  // keeps the first
  }
};

}  // namespace ini_detail

namespace {

using ini_detail::Block;
using ini_detail::IniText;
using ini_detail::Line;

void Parse(IniText& ini, std::string_view rest) {
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
    ini.bom = "\xEF\xBB\xBF";
    rest.remove_prefix(3);
  }
  bool endFound = false;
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
    if (!endFound && !line.end.empty()) {
      ini.lineEnd = line.end;
      endFound = true;
    }
    std::string_view name;
    if (ParseHeader(line.text, name)) {
      Block b;
      b.hasHeader = true;
      b.name = std::string(name);
      ini.AddBlock(std::move(b));
    }
    ini.blocks.back().lines.push_back(std::move(line));
  }
}

// Opened without blocking and checked to be a regular file, so that a pipe or a device at the
// path neither hangs the program nor passes for an empty file that a write would replace.
IniText Load(const std::string& path, std::uint64_t maxBytes) {
  IniText ini;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    ini.unreadable = stat(path.c_str(), &st) == 0;
    return ini;
  }
  std::string data;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) <= maxBytes;
  if (ok) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > maxBytes) ok = false;  // grew while we read
  }
  close(fd);
  if (!ok) {
    ini.unreadable = true;
    return ini;
  }
  ini.exists = true;
  Parse(ini, data);
  return ini;
}

// Where a key lives; -1 for "not there". Lines are counted within the section's block.
struct Location {
  int block = -1;        // the first section of the name
  int lastKeyLine = -1;  // its last key line (the header when it has none)
  int keyLine = -1;      // the first line of the key in it
};

Location Find(const IniText& ini, std::string_view section, std::string_view key) {
  Location loc;
  const auto it = ini.first.find(LowerName(section));
  if (it == ini.first.end()) return loc;
  loc.block = static_cast<int>(it->second);
  loc.lastKeyLine = 0;
  const std::vector<Line>& lines = ini.blocks[it->second].lines;
  for (int i = 1; i < static_cast<int>(lines.size()); ++i) {
    std::string_view k, v;
    std::size_t start;
    if (!ParseKey(lines[i].text, k, v, start)) continue;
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
  ParseKey(ini.blocks[loc.block].lines[loc.keyLine].text, k, v, start);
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

// The last line of the file, wherever it is; null for an empty file.
Line* LastLine(IniText& ini) {
  for (auto b = ini.blocks.rbegin(); b != ini.blocks.rend(); ++b)
    if (!b->lines.empty()) return &b->lines.back();
  return nullptr;
}

bool Write(IniText& ini, const std::string& section, const std::string& key,
           const std::string& value) {
  if (!Storable(section, key, value)) return false;
  const std::string_view sec = Trim(section), k = Trim(key);
  const Location loc = Find(ini, sec, k);
  // Blanks before a value never read back; written, they would stack up after the line's own
  // spacing on every save.
  std::string_view trimmedValue = value;
  while (!trimmedValue.empty() && IsBlank(trimmedValue.front())) trimmedValue.remove_prefix(1);
  const std::string written(trimmedValue);

  if (loc.keyLine >= 0) {
    Line& line = ini.blocks[loc.block].lines[loc.keyLine];
    std::string_view oldKey, oldValue;
    std::size_t start;
    ParseKey(line.text, oldKey, oldValue, start);
    // Writing what the key reads already leaves the line as it is, whatever spacing or tabs
    // stand before its comment: saving the same settings again never changes the file.
    if (std::string(Trim(written)) == StripComment(std::string(oldValue))) return true;
    // A value that holds a "#" brings its own comment, which takes the old one's place;
    // keeping both would append the old comment again at every write of the same value.
    // The comment may stand anywhere in the old value: take the whole of it, so no comment
    // is cut short or lost however long the line is.
    const std::string extended = written.find('#') != std::string::npos
                                     ? written
                                     : KeepComment(written, std::string(oldValue));
    line.text = line.text.substr(0, start) + extended;
  } else if (loc.block >= 0) {
    std::vector<Line>& lines = ini.blocks[loc.block].lines;
    const auto at = lines.begin() + loc.lastKeyLine;
    if (at->end.empty()) at->end = ini.lineEnd;
    lines.insert(at + 1, Line{std::string(k) + "=" + written, ini.lineEnd});
  } else {
    // A blank line parts the new section from the text before it, as people space them.
    Line* last = LastLine(ini);
    if (last && last->end.empty()) last->end = ini.lineEnd;
    if (last && !Trim(last->text).empty()) ini.blocks.back().lines.push_back(Line{"", ini.lineEnd});
    Block b;
    b.hasHeader = true;
    b.name = std::string(sec);
    b.lines.push_back(Line{"[" + b.name + "]", ini.lineEnd});
    b.lines.push_back(Line{std::string(k) + "=" + written, ini.lineEnd});
    ini.AddBlock(std::move(b));
  }
  return true;
}

std::string Serialize(const IniText& ini) {
  std::size_t size = ini.bom.size();
  for (const Block& b : ini.blocks)
    for (const Line& l : b.lines) size += l.text.size() + l.end.size();
  std::string out;
  out.reserve(size);
  out += ini.bom;
  for (const Block& b : ini.blocks)
    for (const Line& l : b.lines) {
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

// Writes through a temporary file in the same folder and a rename. No fsync: settings are
// written one key per call, and syncing each would make saving a dialog's settings slow; the
// rename already guarantees that a crashed program leaves a whole file.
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
// IniDocument

IniDocument::IniDocument() : ini_(std::make_unique<IniText>()) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

IniDocument IniDocument::Open(const std::string& path, std::uint64_t maxBytes) {
  IniDocument doc;
  *doc.ini_ = Load(path, maxBytes);
  return doc;
}

IniDocument IniDocument::FromText(const std::string& text) {
  IniDocument doc;
  doc.ini_->exists = true;
  Parse(*doc.ini_, text);
  return doc;
}

bool IniDocument::Exists() const { return ini_->exists; }
bool IniDocument::Unreadable() const { return ini_->unreadable; }

std::string IniDocument::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
  std::string value;
  if (!RawValue(*ini_, section, key, value)) value = def;
  return StripComment(std::move(value));
}

int IniDocument::ReadInt(const std::string& section, const std::string& key,
                         const std::string& def) const {
  const long v = ToLong(ReadString(section, key, def));
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int IniDocument::ReadBool(const std::string& section, const std::string& key,
                          const std::string& def) const {
  return ReadInt(section, key, def) != 0 ? 1 : 0;
}

long IniDocument::ReadLong(const std::string& section, const std::string& key,
                           const std::string& def) const {
  return ToLong(ReadString(section, key, def));
}

double IniDocument::ReadDouble(const std::string& section, const std::string& key,
                               const std::string& def) const {
  return std::atof(ReadString(section, key, def).c_str());
}

bool IniDocument::HasKey(const std::string& section, const std::string& key) const {
  std::string value;
  return RawValue(*ini_, section, key, value);
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < ini_->blocks.size(); ++i) {
    const Block& b = ini_->blocks[i];
    // The index holds each name's first block, so each name is listed once, as first spelt.
    if (b.hasHeader && ini_->first.at(LowerName(b.name)) == i) names.push_back(b.name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Section(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  const Location loc = Find(*ini_, Trim(section), "");
  if (loc.block < 0) return pairs;
  const std::vector<Line>& lines = ini_->blocks[loc.block].lines;
  for (int i = 1; i <= loc.lastKeyLine; ++i) {
    std::string_view k, v;
    std::size_t start;
    if (!ParseKey(lines[i].text, k, v, start)) continue;
    bool seen = false;
    for (const auto& p : pairs) seen = seen || SameName(p.first, k);
    if (!seen) pairs.emplace_back(std::string(k), std::string(v));
  }
  return pairs;
}

int IniDocument::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
  return Write(*ini_, section, key, value) ? 1 : 0;
}

int IniDocument::WriteInt(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, IniIntText(value));
}

int IniDocument::WriteDouble(const std::string& section, const std::string& key, double value) {
  return WriteString(section, key, IniDoubleText(value));
}

int IniDocument::Save(const std::string& path) const {
  // A file that is there but could not be read must not be replaced by the few keys we wrote.
  if (ini_->unreadable) return 0;
  const int saved = ReplaceFile(path, Serialize(*ini_));
  if (saved) UiLogDone("write", path);
  return saved;
}

std::string IniDocument::Text() const { return Serialize(*ini_); }

// ---------------------------------------------------------------------------------------------
// One key per call

std::string IniIntText(int value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%i", value);
  return buf;
}

std::string IniDoubleText(double value) {
  const int n = std::snprintf(nullptr, 0, "%.16f", value);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, "%.16f", value);
  return text;
}

std::string ReadString(const std::string& section, const std::string& key, const std::string& def,
                       const std::string& path) {
  return IniDocument::Open(path).ReadString(section, key, def);
}

int ReadInt(const std::string& section, const std::string& key, const std::string& def,
            const std::string& path) {
  return IniDocument::Open(path).ReadInt(section, key, def);
}

int ReadBool(const std::string& section, const std::string& key, const std::string& def,
             const std::string& path) {
  return IniDocument::Open(path).ReadBool(section, key, def);
}

long ReadLong(const std::string& section, const std::string& key, const std::string& def,
              const std::string& path) {
  return IniDocument::Open(path).ReadLong(section, key, def);
}

double ReadDouble(const std::string& section, const std::string& key, const std::string& def,
                  const std::string& path) {
  return IniDocument::Open(path).ReadDouble(section, key, def);
}

int WriteString(const std::string& section, const std::string& key, const std::string& value,
                const std::string& path) {
  // Refused text never opens the file.
  if (!Storable(section, key, value)) return 0;
  IniDocument doc = IniDocument::Open(path);
  if (!doc.WriteString(section, key, value)) return 0;
  return doc.Save(path);
}

int WriteInt(const std::string& section, const std::string& key, int value, const std::string& path) {
  return WriteString(section, key, IniIntText(value), path);
}

int WriteDouble(const std::string& section, const std::string& key, double value,
                const std::string& path) {
  return WriteString(section, key, IniDoubleText(value), path);
}

std::vector<std::string> ReadSectionNames(const std::string& path) {
  return IniDocument::Open(path).SectionNames();
}

std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section,
                                                             const std::string& path) {
  return IniDocument::Open(path).Section(section);
}
