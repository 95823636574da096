// The Explore Mode picture as text: the gradient file and the inversion switch.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/fractal.h"
#include "platform/paths.h"

namespace {
// Strips leading and trailing whitespace, so " 1,2,3\r" gives "1,2,3". A line of blanks only comes
// back empty.
std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n\f\v";
  const size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}
}  // namespace

// Reads up to 256 lines of three comma-separated integers into gradient entries and stops at the
// first blank or malformed line. Returns 0 when the file cannot be opened or a read fails, else 1.
int Fractal::LoadTextGradient(const std::string& path) {
  std::ifstream in(ResolveCaseInsensitive(path), std::ios::binary);
  if (!in) return 0;
  // Saved so that a file with no usable line leaves the gradient as it was.
  const std::array<GradientEntry, 256> previous = gradient;
  const int previousLength = gradientLength;
  int n = 0;
  std::string line;
  while (n < 256 && std::getline(in, line)) {
    line = Trim(line);
    if (line.empty()) break;
    const size_t first = line.find(',');
    if (first == std::string::npos) break;
    const std::string rest = line.substr(first + 1);
    if (rest.empty()) break;
    const size_t second = rest.find(',');
    if (second == std::string::npos) break;
    const std::string last = rest.substr(second + 1);
    if (last.empty()) break;
    // atoi gives 0 for a field that is not a number, so "a,5,7" gives 0, 5, 7. The fourth member
    // is set to 0 for each entry.
    gradient[static_cast<size_t>(n)] =
        GradientEntry{std::atoi(line.substr(0, first).c_str()),
                      std::atoi(rest.substr(0, second).c_str()), std::atoi(last.c_str()), 0};
    ++n;
  }
  // Only a read error counts as failure: reaching the end of the file or stopping at a bad line
  // still returns 1, even with no entries read.
  const int result = in.bad() ? 0 : 1;
  if (n == 0) {
    // A file without one usable line would leave the formulas no colour to index: keep the
    // gradient we had.
    gradient = previous;
    n = previousLength;
  }
  gradientLength = n;
  if (mode == kExploreMode) {
    colourCount = n;
    colourCountReal = n;
  }
  colourScale = colourCountReal / iterations;
  return result;
}

void Fractal::ToggleGradientInversion() {
  // Any nonzero value counts as set, so the toggle leaves 0 or 1.
  invertGradient = invertGradient ? 0 : 1;
  RenderExploreView();
}
