// The text-mode gradient file: colour index -> character, foreground, background.
#include <gtest/gtest.h>

#include <string>

#include "engine/fractal.h"
#include "test_support.h"

namespace {
// The expected character, foreground and background of one gradient entry, compared field by field
// against what the loader stored.
struct Entry {
  int character, foreground, background;
};

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i % 256) + "," + std::to_string(i % 16) + ",0\n";
  return text;
}
}  // namespace

// Each case loads into a fresh Fractal set to 64 iterations, so the scale is the entry count over
// 64: two entries give 0.03125. A file with at least one readable line returns 1.
TEST(TextGradient, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    int length;                  // entries read
    // Only these leading entries are checked, so the 300-line case checks just its first two.
    std::vector<Entry> entries;  // the first entries expected
  } cases[] = {
      {"plain", "219,1,0\n178,9,1\n", 2, {{219, 1, 0}, {178, 9, 1}}},
      {"blanks around values", "  177 , 9 , 1  \n", 1, {{177, 9, 1}}},
      {"CRLF and tabs", "176,1,0\r\n\t177,2,0\t\r\n", 2, {{176, 1, 0}, {177, 2, 0}}},
      {"blank line ends", "1,2,3\n\n4,5,6\n", 1, {{1, 2, 3}}},
      {"no comma ends", "1,2,3\n456\n7,8,9\n", 1, {{1, 2, 3}}},
      {"one comma ends", "1,2,3\n4,5\n", 1, {{1, 2, 3}}},
      {"nothing after second comma ends", "1,2,3\n4,5,\n", 1, {{1, 2, 3}}},
      {"nothing after first comma ends", "1,2,3\n4,\n", 1, {{1, 2, 3}}},
      {"values are not checked", "300,20,-1\n", 1, {{300, 20, -1}}},
      {"words read like atoi", "65x,3 apples,junk\n", 1, {{65, 3, 0}}},
      {"at most 256 entries", Lines(300), 256, {{0, 0, 0}, {1, 1, 0}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("g.dat", c.text);
    Fractal f;
    f.SetIterations(64);
    EXPECT_EQ(f.LoadTextGradient(dir.file("g.dat")), 1) << c.name;
    EXPECT_EQ(f.gradientLength, c.length) << c.name;
    EXPECT_EQ(f.colourCount, c.length) << c.name;
    EXPECT_DOUBLE_EQ(f.colourScale, c.length / 64.0) << c.name;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(f.gradient[i].character, c.entries[i].character) << c.name << " entry " << i;
      EXPECT_EQ(f.gradient[i].foreground, c.entries[i].foreground) << c.name << " entry " << i;
      EXPECT_EQ(f.gradient[i].background, c.entries[i].background) << c.name << " entry " << i;
    }
  }
}

TEST(TextGradient, UnusableFilesKeepTheGradient) {
  TempDir dir;
  dir.write("empty.dat", "");
  dir.write("junk.dat", "no commas here\n1,2,3\n");
  // junk.dat shows that a bad first line stops reading, even with a valid line after it.
  for (const std::string& path : {dir.file("missing.dat"), dir.file("empty.dat"), dir.file("junk.dat")}) {
    Fractal f;
    f.LoadTextGradient(path);
    // The built-in A..P gradient stays: a gradient of no entries would leave the formulas
    // no colour to index.
    EXPECT_EQ(f.gradientLength, 16) << path;
    EXPECT_EQ(f.colourCount, 16) << path;
    EXPECT_EQ(f.gradient[0].character, 'A') << path;
  }
  Fractal f;
  // Only the missing file's return value is checked; empty and junk files are checked only for
  // keeping the gradient.
  EXPECT_EQ(f.LoadTextGradient(dir.file("missing.dat")), 0);
}

TEST(TextGradient, FoundInAnyLetterCase) {
  TempDir dir;
  dir.write("Data/Text_Mode_Gradient.DAT", "219,1,0\n178,9,1\n");
  Fractal f;
  // The file is written in mixed case but asked for in lower case, and it is still found.
  EXPECT_EQ(f.LoadTextGradient(dir.file("data/text_mode_gradient.dat")), 1);
  EXPECT_EQ(f.gradientLength, 2);
  EXPECT_EQ(f.gradient[1].character, 178);
}

// In render mode, the colour count stays at 256 while the gradient length follows the file.
// Switching to explore mode then sets the count to the file's 40 entries.
TEST(TextGradient, RenderModeKeepsItsColourCount) {
  TempDir dir;
  dir.write("g.dat", Lines(40));
  Fractal f;
  f.SetMode(kRenderMode);
  f.LoadTextGradient(dir.file("g.dat"));
  EXPECT_EQ(f.gradientLength, 40);
  EXPECT_EQ(f.colourCount, 256);
  f.SetMode(kExploreMode);
  EXPECT_EQ(f.colourCount, 40);
}

// The reader does not check value ranges, so this test checks the shipped data files instead. Both
// must load from the source tree, have more than the 16 built-in entries, and keep characters in
// 0..255 and colours in 0..15.
TEST(TextGradient, ShippedGradientsAreComplete) {
  for (const char* name : {"Data/Text_Mode_Gradient.dat", "Data/Text_Mode_Gradient_Intro.dat"}) {
    Fractal f;
    ASSERT_EQ(f.LoadTextGradient(std::string(MIRABO_SOURCE_DIR) + "/data/" + name), 1) << name;
    EXPECT_GT(f.gradientLength, 16) << name;
    for (int i = 0; i < f.gradientLength; ++i) {
      EXPECT_TRUE(f.gradient[i].character >= 0 && f.gradient[i].character < 256) << name << i;
      EXPECT_TRUE(f.gradient[i].foreground >= 0 && f.gradient[i].foreground < 16) << name << i;
      EXPECT_TRUE(f.gradient[i].background >= 0 && f.gradient[i].background < 16) << name << i;
    }
  }
}
