// mirabo-render's command line: what it takes, and the one-line reason for everything it
// refuses before any work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/render_options.h"

namespace {
// Builds an argv the way main receives it, with the program name first so the first real argument
// sits at index 1. The pointers come from c_str() of the caller's strings, which outlive the call.
// The result and the filled-in options and error are whatever ParseRenderOptions returns.
bool Parse(const std::vector<std::string>& args, RenderOptions& o, std::string& error) {
  std::vector<const char*> argv{"mirabo-render"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseRenderOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}
}  // namespace

// Each case must be refused. Its error must contain the expected phrase as a substring, so a case
// names only the telling part of the message. The error must also hold no line break, which keeps
// every reason to one line.
TEST(RenderOptions, RefusesBadLinesWithTheReason) {
  // "0." plus 100000 ones is 100002 characters, the count the digits100k case expects to see
  // quoted in the error.
  const std::string digits100k = "0." + std::string(100000, '1');
  // args are the words after the program name; says is the fragment searched for in the error.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--size", "0x10"}, "outside 10..2147483647"},
      {{"--size", "-5x100"}, "outside 10..2147483647"},
      {{"--size", "2147483648x10"}, "outside 10..2147483647"},
      {{"--size", "10x99999999999999999999999"}, "outside 10..2147483647"},
      {{"--size", "100"}, "malformed size"},
      {{"--size", "1e3x10"}, "malformed size"},
      {{"--formula", "9999"}, "there is no formula 9999"},
      {{"--iterations", "0"}, "--iterations must be 1 or more"},
      {{"--iterations", "-5"}, "--iterations must be 1 or more"},
      {{"--rows", "9..3", "--part", "p.part"}, "is reversed"},
      {{"--rows", "3", "--part", "p.part"}, "malformed row range"},
      {{"--rows", "..3", "--part", "p.part"}, "malformed row range"},
      {{"--rows", "3..", "--part", "p.part"}, "malformed row range"},
      {{"--rows", "-1..3", "--part", "p.part"}, "malformed row range"},
      {{"--rows", "1..2x", "--part", "p.part"}, "malformed row range"},
      {{"--rows", "0..3"}, "--rows needs --part"},
      {{"--part", "p.part", "-o", "x.png"}, "--part writes the part file alone"},
      {{"--part", "p.part", "--heightmap", "h.tga"}, "--part writes the part file alone"},
      {{"--join", "out.png"}, "--join needs the part files"},
      {{"--join", "out.jpg", "a.part"}, "must end in .png"},
      {{"--join", "out.png", "a.part", "-o", "x.png"}, "--join takes only"},
      {{"--split", "0"}, "--split must be 1 or more"},
      {{"--centre", "junk", "0", "--height", "1"}, "malformed number for --centre"},
      {{"--centre", "0", "inf", "--height", "1"}, "malformed number for --centre"},
      {{"--centre", "nan", "0", "--height", "1"}, "malformed number for --centre"},
      {{"--centre", "0x1p3", "0", "--height", "1"}, "malformed number for --centre"},
      {{"--centre", digits100k, "0", "--height", "1"}, "has 100002 characters"},
      {{"--centre", "1e400", "0", "--height", "1"}, "larger than 1e300"},
      {{"--centre", "0", "0", "--height", "0"}, "--height must be greater than 0"},
      {{"--centre", "0", "0", "--height", "-1"}, "--height must be greater than 0"},
      {{"--centre", "0", "0", "--height", "1e-100000"}, "below 1e-4200"},
      {{"--centre", "0", "0", "--height", "3 "}, "malformed number for --height"},
      {{"--centre", "0", "0"}, "--centre and --height go together"},
      {{"--height", "2"}, "--centre and --height go together"},
      {{"--centre", "0", "0", "--height", "2", "--view", "0", "0", "1", "1"}, "give one of them"},
      {{"--centre", "0"}, "--centre needs 2 values"},
      {{"a.ini", "b.ini"}, "more than one fractal file"},
      {{"--bailout", "-5"}, "--bailout must be greater than 0"},
      {{"--bailout", "0"}, "--bailout must be greater than 0"},
      {{"--bailout", "1e999"}, "too large for a double"},
      {{"--view", "0", "0", "5e-324", "5e-324"}, "too small for a double"},
      {{"--view", "0", "0", "inf", "1"}, "malformed number for --view"},
      {{"--centre", "0", "0", "--height", "1e-1000000000"}, "below 1e-4200"},
      {{"--centre", "1e999999999999", "0", "--height", "1"}, "beyond any view"},
      {{"-o", ""}, "-o needs a file name"},
      {{"--indices", ""}, "--indices needs a file name"},
      {{"--join", "", "a.part"}, "--join needs a file name"},
      {{"--split", "4", "-o", "x.png"}, "--split prints the row ranges alone"},
      {{"--split", "4", "--rows", "0..3", "--part", "p.part"}, "--split prints the row ranges alone"},
      {{"--colouring", "smoth"}, "--colouring: unknown colouring 'smoth'"},
      {{"--colouring", "INDEX"}, "unknown colouring"},
      {{"--colouring"}, "--colouring needs"},
      {{"--density", "0"}, "--density: density must be a number above 0"},
      {{"--density", "-1"}, "density must be a number above 0"},
      {{"--density", "nan"}, "density must be a number above 0"},
      {{"--density", "1e300"}, "density must be a number above 0 and at most 1e6"},
      {{"--density", "3x"}, "density must be a number"},
      {{"--offset", "inf"}, "--offset: offset must be a number"},
      {{"--transfer", "exp"}, "--transfer: unknown transfer 'exp'"},
      {{"--distance", "-0.5"}, "--distance: distance shading must be"},
      {{"--light", "north"}, "--light: the light's direction must be an angle"},
      {{"--inside", "0,0,300"}, "--inside: the inside colour must be R,G,B"},
      {{"--inside", "red"}, "the inside colour must be R,G,B"},
  };
  // The cases are independent: each one gets a fresh RenderOptions and error, so no field left by
  // an earlier case can hide a refusal.
  for (const Case& c : cases) {
    std::string line;
    // Label for failure output only; an argument longer than 40 characters is cut to 40 plus
    // "...", so the 100002-character centre does not flood the log.
    for (const std::string& a : c.args) line += (a.size() > 40 ? a.substr(0, 40) + "..." : a) + " ";
    RenderOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << line;
    EXPECT_NE(error.find(c.says), std::string::npos) << line << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << line << ": " << error;
  }
}

// Accepting counterparts of the refusals: the upper size bound, row ranges, deep zooms, joins and
// --help.
TEST(RenderOptions, TakesPostersViewsAndJoins) {
  RenderOptions o;
  std::string error;
  // Over 3000 digits after the point; the exact text must come back in centre[0], so the centre is
  // held as text rather than squeezed into a double.
  const std::string deep = "-0.7436438870371587047521915061147741" + std::string(3000, '3');
  // Height 2147483647 is accepted while 2147483648 is refused above, which pins the upper bound
  // exactly.
  ASSERT_TRUE(Parse({"pic.png", "--size", "100000x2147483647", "--rows", "0..4095", "--part",
                     "b.part", "--centre", deep, "0.1318", "--height", "1.5e-250", "--progress"},
                    o, error))
      << error;
  EXPECT_EQ(o.fractalFile, "pic.png");
  EXPECT_EQ(o.width, 100000);
  EXPECT_EQ(o.height, 2147483647);
  EXPECT_TRUE(o.hasRows);
  EXPECT_EQ(o.firstRow, 0);
  EXPECT_EQ(o.lastRow, 4095);
  EXPECT_EQ(o.centre[0], deep);
  // The view height is kept as the given text, not reformatted.
  EXPECT_EQ(o.viewHeight, "1.5e-250");
  EXPECT_TRUE(o.progress);

  // After --join every name is a part, wherever it stands.
  ASSERT_TRUE(Parse({"a.part", "--join", "out.png", "b.part", "c.part"}, o, error)) << error;
  EXPECT_EQ(o.join, "out.png");
  // a.part stands before --join yet is still collected, and the parts keep their command-line
  // order.
  EXPECT_EQ(o.joinParts, (std::vector<std::string>{"a.part", "b.part", "c.part"}));
  // o still held "pic.png" from the first parse, so this passes only if the new parse leaves no
  // fractal file behind.
  EXPECT_TRUE(o.fractalFile.empty());

  // --help ends the reading: what follows is not looked at.
  ASSERT_TRUE(Parse({"--help", "--size", "0x0"}, o, error));
  // The "0x0" size after --help would be refused if it were read.
  EXPECT_EQ(o.action, RenderOptions::Action::kHelp);
}

// Colouring options are kept as name and value pairs in command-line order, names without their
// dashes and values as the typed text, so "-3" stays "-3".
TEST(RenderOptions, TakesTheColouringInOrder) {
  RenderOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--colouring", "smooth", "--density", "0.5", "--offset", "-3", "--transfer",
                     "sqrt", "--distance", "2", "--light", "45", "--inside", "0,0,0"},
                    o, error))
      << error;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"colouring", "smooth"}, {"density", "0.5"}, {"offset", "-3"}, {"transfer", "sqrt"},
      {"distance", "2"},       {"light", "45"},    {"inside", "0,0,0"}};
  EXPECT_EQ(o.colouring, expected);
}
