// What the fuzz targets share: the readers under test take paths, so each input is written to
// a file in a folder of the process's own, and what a writer made is read back as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// The process's own folder (made on first use, with a trailing "/").
const std::string& Folder();
// Writes the bytes to Folder() + name and returns that path.
std::string WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string WriteFile(const std::string& name, const std::string& text);
// The whole file, or "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);

// A property that must hold: prints what failed and aborts, so libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const std::string& detail);
inline void Require(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) Fail(what, detail);
}

}  // namespace fuzz
