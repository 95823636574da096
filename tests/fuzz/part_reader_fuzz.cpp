// Part files on any bytes: the join either refuses the part with a one-line reason and
// leaves no file (nor a scratch file), or writes a PNG whose stream it has decoded.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "output/picture_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string part = fuzz::WriteFile("input.part", data, size);
  const std::string out = fuzz::Folder() + "joined.png";
  std::remove(out.c_str());
  std::string error;
  const int r = JoinParts(out, {part}, error);
  if (r != 1) {
    fuzz::Require(!error.empty() && error.find('\n') == std::string::npos,
                  "a refusal that is not one line", error);
    fuzz::Require(fuzz::ReadFile(out) == "<missing>", "a refused join left its output");
  } else {
    fuzz::Require(fuzz::ReadFile(out).rfind("\x89PNG\r\n\x1a\n", 0) == 0, "a join that is no PNG");
  }
  // Nothing else is left in the folder: no scratch file of a join.
  DIR* folder = opendir(fuzz::Folder().c_str());
  fuzz::Require(folder != nullptr, "no folder");
  while (const dirent* e = readdir(folder)) {
    const std::string name = e->d_name;
    fuzz::Require(name == "." || name == ".." || name == "input.part" || name == "joined.png",
                  "a file left behind", name);
  }
  closedir(folder);
  return 0;
}
