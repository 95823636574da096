/*
 * Backs the shared fuzz helpers: Folder lazily makes one scratch directory per process and keeps
 * its path, WriteFile puts input bytes there for readers that take paths, ReadFile gives a written
 * file back as bytes, and Fail reports a broken property before aborting the process.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace fuzz {

const std::string& Folder() {
  // The lambda runs once per process. TMPDIR is used only when it is set and not empty, otherwise
  // /tmp, and mkdtemp fills in the XXXXXX of the pattern in place.
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/mirabo-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("cannot make a folder", pattern);
    return pattern + "/";
  }();
  return folder;
}

std::string WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + name;
  // Truncation matters because the same name is reused on every input: a 10-byte input written
  // after a 50-byte one must not keep the old tail.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write", path);
  return path;
}

std::string WriteFile(const std::string& name, const std::string& text) {
  return WriteFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The fuzz targets compare against this text to check that a file was never written.
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property failed: %s\n%s\n", what, detail.c_str());
  // Flushing before abort keeps the message from being lost with the process.
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
