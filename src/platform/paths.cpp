/*
 * Wraps POSIX and std::filesystem calls for the rest of the program: the executable's folder,
 * existing paths whose components differ only in letter case, conversion between stored backslash
 * paths and native slashes, joining stored relative paths without leaving a folder, simple file
 * operations, sorted folder listings and the user's data folder. Matching lowercases ASCII only,
 * and LessNoCase gives one fixed order, so ListFolder and MatchInFolder never depend on the order
 * a folder is listed in. std::filesystem errors arrive through error_code and become false, empty
 * or unchanged results rather than exceptions.
 */
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Case-insensitive order with a byte-wise tie break, so the order never depends on the
// order in which the system happens to list a folder.
bool LessNoCase(const std::string& a, const std::string& b) {
  const auto la = [](char x, char y) { return Lower(x) < Lower(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), la)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), la)) return false;
  // A tie without case falls back to bytes: "ABC" and "abc" tie, and "ABC" comes first because 'A'
  // < 'a'.
  return a < b;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat, so a dangling symlink counts as existing and is never swapped for a case match.
  return lstat(path.c_str(), &st) == 0;
}

// Empty components from repeated, leading or trailing slashes are dropped: "/a//b/" gives {"a",
// "b"}.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The entry of a folder whose name equals this one without case; the first in name order
// when several do, "" when none.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::string best;
  // A folder that cannot be opened or read ends the loop through ec and gives "", no match.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (SameName(entry, name) && (best.empty() || LessNoCase(entry, best))) best = entry;
  }
  return best;
}

}  // namespace

std::string GetProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // On failure the fallback is the working folder, as the relative "./".
  if (ec || exe.empty()) return "./";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ResolveCaseInsensitive(const std::string& path) {
  // The whole path is checked first, so the walk over components runs only when it is missing.
  if (path.empty() || Exists(path)) return path;
  const bool absolute = path.front() == '/';
  const bool trailingSlash = path.back() == '/';
  std::string resolved = absolute ? "/" : "";
  for (const std::string& part : Split(path)) {
    const std::string base = resolved;
    std::string candidate = base + part;
    // Existing components are kept as written and only missing ones are searched; "." and ".." are
    // taken literally. Example: "/Data/walls" with "/data/Walls" on disk resolves "Data" to
    // "data", then "walls" to "Walls".
    if (part != "." && part != ".." && !Exists(candidate)) {
      const std::string match = MatchInFolder(base, part);
      // One component without a match returns the original path, never a partly resolved one.
      if (match.empty()) return path;
      candidate = base + match;
    }
    resolved = candidate + "/";
  }
  // Drops the slash added after the last component unless the input ended with one; a lone "/"
  // (size 1) is kept.
  if (!trailingSlash && resolved.size() > 1) resolved.pop_back();
  return resolved;
}

std::string StoredToNative(const std::string& stored) {
  std::string out = stored;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string NativeToStored(const std::string& native) {
  std::string out = native;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

bool JoinInside(const std::string& folder, const std::string& relative, std::string& out) {
  const std::string rel = StoredToNative(relative);
  // Backslashes are converted first, so "\dir" is refused as absolute too.
  if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string::npos) return false;
  std::vector<std::string> parts;
  for (const std::string& part : Split(rel)) {
    // Any ".." is refused outright, even one that would stay inside, such as "a/../b".
    if (part == "..") return false;
    if (part == ".") continue;
    parts.push_back(part);
  }
  // A path made only of "." parts, such as "./.", names nothing and is refused.
  if (parts.empty()) return false;
  // "C:/Palettes/x.map" from a file written elsewhere is absolute there, never a folder "C:".
  const std::string& first = parts.front();
  if (first.size() == 2 && first[1] == ':' && std::isalpha(static_cast<unsigned char>(first[0])))
    return false;

  std::string joined = folder;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "/" : "") + parts[i];
  out = ResolveCaseInsensitive(joined);
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool DeleteFile(const std::string& path) {
  std::error_code ec;
  // symlink_status, so a link to a folder is removed as a link, while a real folder is refused.
  if (fs::is_directory(fs::symlink_status(path, ec))) return false;
  return fs::remove(path, ec) && !ec;
}

bool MakeFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // Success is judged by the state afterwards, so a folder that already existed also gives true.
  return fs::is_directory(path, ec);
}

std::vector<std::string> ListFolder(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The type checks follow symlinks, so a link to a file is listed as a file.
    if (name.empty() || name.front() == '.') continue;
    std::error_code typeEc;
    const bool isFolder = it->is_directory(typeEc);
    const bool isFile = it->is_regular_file(typeEc);
    if (folders ? isFolder : isFile) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), LessNoCase);
  return names;
}

std::string XdgDataFolder() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    base = std::string(home && home[0] ? home : ".") + "/.local/share";
  }
  // base is never empty here: it is either an absolute XDG_DATA_HOME or ends in "/.local/share".
  if (base.back() != '/') base += '/';
  return base + "Mirabo/";
}
