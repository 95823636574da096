// Helpers shared by the unit tests of every subsystem.
#pragma once

#include <string>

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, with a trailing "/", so path() + "name" is a file in it.
  const std::string& path() const { return path_; }
  // path() + name.
  std::string file(const std::string& name) const { return path_ + name; }

  // Writes the bytes exactly as given (no line-end translation), creating sub-folders in name.
  void write(const std::string& name, const std::string& text) const;
  // The file's bytes; "" when it cannot be read.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Whether the processor has the instruction set, named as the compiler's CPU checks name it
// ("avx2" or "avx512f").
bool CpuHas(const char* feature);
// The same float bit for bit (one NaN equals only the same NaN).
bool SameBits(float a, float b);
