// The INI layer on any text: reads never fail, a document saved untouched is the file it was
// read from, and writes reach a fixed point. Writing back the value a key reads leaves the file
// as it is, and writing one value twice leaves the file as the first write left it (so a line
// never grows by saving the same settings again). The document and the free functions give
// the same bytes for the same write.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ini_file.h"
#include "fuzz_support.h"

namespace {

std::string Saved(const IniDocument& doc) {
  const std::string path = fuzz::Folder() + "saved.ini";
  fuzz::Require(doc.Save(path) != 0, "a readable document could not be saved");
  return fuzz::ReadFile(path);
}

std::string Show(const std::string& section, const std::string& key, const std::string& value) {
  return "[" + section + "] " + key + " <- \"" + value + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteFile("input.ini", data, size);
  IniDocument doc = IniDocument::Open(path);
  if (doc.Unreadable()) return 0;
  fuzz::Require(Saved(doc) == original, "an untouched document saves other bytes");

  // Every key of every section, and the values the file itself offers to write: each raw
  // value (with any "#" text), the same with blanks before it, and another key's value.
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<std::string> values;
  for (const std::string& section : doc.SectionNames()) {
    for (const auto& [key, raw] : doc.Section(section)) {
      if (keys.size() >= 12) break;
      keys.emplace_back(section, key);
      values.push_back(raw);
      values.push_back("  " + raw);
      (void)doc.ReadString(section, key, "");
      (void)doc.ReadDouble(section, key, "0");
      (void)doc.ReadLong(section, key, "0");
    }
  }
  if (values.size() > 6) values.resize(6);

  for (size_t i = 0; i < keys.size(); ++i) {
    const auto& [section, key] = keys[i];
    // Writing back what the key reads changes nothing.
    IniDocument fresh = IniDocument::Open(path);
    const std::string read = fresh.ReadString(section, key, "");
    if (fresh.WriteString(section, key, read)) {
      fuzz::Require(Saved(fresh) == original, "writing back the value read changed the file",
                    Show(section, key, read));
    }
    // A written value, written again, or its read-back value written, changes nothing more.
    for (const std::string& value : {values[i % values.size()], values[(i + 1) % values.size()]}) {
      IniDocument once = IniDocument::Open(path);
      if (!once.WriteString(section, key, value)) continue;
      const std::string first = Saved(once);
      once.WriteString(section, key, value);
      fuzz::Require(Saved(once) == first, "the same value written twice grows the file",
                    Show(section, key, value) + "\nafter one write:\n" + first);
      once.WriteString(section, key, once.ReadString(section, key, ""));
      fuzz::Require(Saved(once) == first, "writing back the value read changed the file",
                    Show(section, key, value) + "\nafter one write:\n" + first);
      // The free function makes the same bytes as the document.
      const std::string copy = fuzz::WriteFile("copy.ini", original);
      fuzz::Require(WriteString(section, key, value, copy) != 0, "the free write refused");
      fuzz::Require(fuzz::ReadFile(copy) == first, "free write and document differ",
                    Show(section, key, value));
    }
  }
  // A key and a section that are not there yet.
  IniDocument grown = IniDocument::Open(path);
  if (grown.WriteString("FUZZ NEW", "KEY", "1")) {
    fuzz::Require(grown.ReadString("FUZZ NEW", "KEY", "") == "1", "a new key does not read back");
  }
  return 0;
}
