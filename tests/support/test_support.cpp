/*
 * Implements the temporary-folder helper and two small checks for tests. The constructor makes a
 * unique folder and stores its path with a trailing slash. write, read and exists all resolve
 * names through file(). The destructor first adds owner permissions to every sub-folder so
 * remove_all can delete the tree, and it swallows every error so it never throws.
 */
#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X's in place, so the pattern must be a writable string. An unset or
  // empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/mirabo-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // A failed check on one entry is ignored so the walk goes on to the rest.
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
  const fs::path p = file(name);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(file(name), ec));
}

bool CpuHas(const char* feature) {
  __builtin_cpu_init();
  // Any name other than "avx2" is checked as "avx512f".
  return std::strcmp(feature, "avx2") == 0 ? __builtin_cpu_supports("avx2")
                                           : __builtin_cpu_supports("avx512f");
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
