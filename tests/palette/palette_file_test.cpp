// Palette files: the lenient reader, the strict writer, and what a load does to the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/fractal.h"
#include "palette/palette_load.h"
#include "palette/palette_file.h"
#include "test_support.h"

namespace {

// Tests for palette files. They check the lenient line reader and the strict writer, both through
// the engine (LoadPaletteFile, SavePaletteFile) and through the format unit (ReadPaletteFile,
// WritePaletteFile). The engine load also clears inversion, asks for a recolour, starts the
// palette bar and looks for the name in any letter case. Lines and Expected produce the same ramp
// (line i gives i, 3i mod 256, 255-i), so a test can check every entry read against Expected(i).
// WithLine damages one line of that ramp to show where the reader stops.
std::string Lines(int count, const std::string& eol = "\r\n") {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::to_string(i % 256) + " " + std::to_string((i * 3) % 256) + " " +
            std::to_string(255 - i % 256) + eol;
  return text;
}

PaletteEntry Expected(int i) {
  return PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>((i * 3) % 256),
                      static_cast<uint8_t>(255 - i), 0};
}

// Compares only the colours and ignores the spare byte, because files carry three numbers per
// line.
bool Same(const PaletteEntry& a, const PaletteEntry& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void Fill(Fractal& f, PaletteEntry e) {
  for (auto& p : f.palette) p = e;
}

struct ReadCase {
  const char* name;
  std::string text;
  bool result;
  int entriesRead;  // entries 0 .. entriesRead-1 hold Expected(i), the rest are black
};

class PaletteReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PaletteReadTest, ReadsTheLinesThatHoldThreeNumbers) {
  const ReadCase& c = GetParam();
  TempDir dir;
  dir.write("p.map", c.text);
  Fractal f;
  // Filling the palette with 9s first shows that the entries after the last one read are set to
  // black, not left as they were.
  Fill(f, PaletteEntry{9, 9, 9, 0});
  EXPECT_EQ(LoadPaletteFile(f, dir.file("p.map")), c.result);
  for (int i = 0; i < 256; ++i) {
    const PaletteEntry want = i < c.entriesRead ? Expected(i) : PaletteEntry{};
    ASSERT_TRUE(Same(f.palette[static_cast<size_t>(i)], want)) << "entry " << i;
  }
}

std::string WithLine(std::string text, int lineNo, const std::string& replacement) {
  size_t at = 0;
  for (int i = 0; i < lineNo; ++i) at = text.find('\n', at) + 1;
  const size_t end = text.find('\n', at) + 1;
  return text.replace(at, end - at, replacement);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PaletteReadTest,
    ::testing::Values(
        ReadCase{"Exactly256", Lines(256), true, 256},
        ReadCase{"UnixLineEnds", Lines(256, "\n"), true, 256},
        ReadCase{"NoFinalLineEnd", Lines(256).substr(0, Lines(256).size() - 2), true, 256},
        ReadCase{"Short255", Lines(255), false, 255},
        ReadCase{"Long300ReadsTheFirst256", Lines(300), true, 256},
        ReadCase{"Empty", "", false, 0},
        ReadCase{"BlankLineEndsTheRead", WithLine(Lines(256), 10, "\r\n"), false, 10},
        ReadCase{"BlanksOnlyLineEndsTheRead", WithLine(Lines(256), 10, "   \t \r\n"), false, 10},
        ReadCase{"TwoNumbersEndTheRead", WithLine(Lines(256), 7, "7 21\r\n"), false, 7},
        ReadCase{"TrailingSpaceAfterTwoNumbersEndsTheRead", WithLine(Lines(256), 7, "7 21 \r\n"),
                 false, 7},
        ReadCase{"SpacesRunsAndComment",
                 WithLine(Lines(256), 5, "   5    15  250   brightest of the ramp\r\n"), true, 256},
        // Only spaces separate: numbers separated by tabs end the read. Tabs at either end
        // of a line are white space like any other, and atoi skips one before a number.
        ReadCase{"TabsDoNotSeparate", WithLine(Lines(256), 5, "5\t15\t\t250\r\n"), false, 5},
        ReadCase{"TabBeforeTheLastNumberEndsTheRead", WithLine(Lines(256), 5, "5 15\t250\r\n"),
                 false, 5},
        ReadCase{"TabsAtTheEndsAndAfterASpace",
                 WithLine(Lines(256), 5, "\t 5 \t15 250\t\tnote\t\r\n"), true, 256},
        ReadCase{"ZeroPadded", WithLine(Lines(256), 3, "003 009 252\r\n"), true, 256}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Each number is read with atoi and keeps its low byte. For example, 300 gives 44, -1 gives 255
// and -257 gives 255. Text after the digits is ignored.
TEST(PaletteFile, NumbersKeepTheirLowByteAsAtoiReadsThem) {
  struct {
    const char* line;
    PaletteEntry want;
  } cases[] = {
      {"300 256 -1", {44, 0, 255, 0}},
      {"+7 -0 12abc", {7, 0, 12, 0}},
      {"x 5 6", {0, 5, 6, 0}},           // no digits reads as 0
      {"99999999999 1 2", {255, 1, 2, 0}},  // 0x174876E7FF: too long for an int
      {"-256 -257 511", {0, 255, 255, 0}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The tested line becomes entry 0, followed by 255 ramp lines, so the file is complete and the
    // load succeeds.
    dir.write("p.map", std::string(c.line) + "\r\n" + Lines(255));
    Fractal f;
    EXPECT_TRUE(LoadPaletteFile(f, dir.file("p.map"))) << c.line;
    EXPECT_TRUE(Same(f.palette[0], c.want))
        << c.line << " -> " << int(f.palette[0].red) << " " << int(f.palette[0].green) << " "
        << int(f.palette[0].blue);
  }
}

TEST(PaletteFile, MissingFileOrFolderLeavesThePaletteAndInversion) {
  TempDir dir;
  // A folder named like a palette file cannot be read as a file and fails just like a missing
  // file.
  std::filesystem::create_directories(dir.file("Folder.map"));
  for (const std::string& path : {dir.file("none.map"), dir.file("Folder.map")}) {
    Fractal f;
    Fill(f, PaletteEntry{1, 2, 3, 0});
    f.invertPalette = 1;
    f.renderPass = f.renderPasses;  // a finished picture
    EXPECT_FALSE(LoadPaletteFile(f, path)) << path;
    EXPECT_TRUE(Same(f.palette[200], PaletteEntry{1, 2, 3, 0})) << path;
    EXPECT_EQ(f.invertPalette, 1) << path;
    // Even a failed load resets renderPass to -1, although the palette and the inversion stay as
    // they were.
    EXPECT_EQ(f.renderPass, -1) << "the change notice still runs: " << path;
  }
}

TEST(PaletteFile, NameIsFoundInAnyLetterCase) {
  TempDir dir;
  dir.write("Fire/Embers.MAP", Lines(256));
  Fractal f;
  // The engine finds Fire/Embers.MAP from a path in other letter case, in both the folder and the
  // file name.
  EXPECT_TRUE(LoadPaletteFile(f, dir.file("fire/embers.map")));
  EXPECT_TRUE(Same(f.palette[17], Expected(17)));
}

TEST(PaletteFile, LoadClearsInversionAndAsksForARecolour) {
  TempDir dir;
  dir.write("p.map", Lines(256));
  Fractal f;
  f.invertPalette = 1;
  f.renderPass = f.renderPasses;
  f.cycleTimer = 0;
  ASSERT_TRUE(LoadPaletteFile(f, dir.file("p.map")));
  EXPECT_EQ(f.invertPalette, 0);
  EXPECT_EQ(f.renderPass, -1);
  // A successful load clears inversion, asks for a recolour and starts the bar timer.
  EXPECT_NE(f.cycleTimer, 0) << "the palette bar shows the change";
}

TEST(PaletteFile, LoadDuringAProgressiveRenderLetsThePassesRun) {
  TempDir dir;
  dir.write("p.map", Lines(256));
  Fractal f;
  f.renderPasses = 4;
  f.renderPass = 2;
  ASSERT_TRUE(LoadPaletteFile(f, dir.file("p.map")));
  // During pass 2 of 4, the load leaves the pass counter alone so the progressive render can
  // finish.
  EXPECT_EQ(f.renderPass, 2);
}

TEST(PaletteFile, SavesTheDisplayedOrderAndLoadsItBack) {
  TempDir dir;
  Fractal f;
  for (int i = 0; i < 256; ++i) f.palette[static_cast<size_t>(i)] = Expected(i);
  f.invertPalette = 1;
  ASSERT_TRUE(SavePaletteFile(f, dir.file("saved.map")));

  const std::string text = dir.read("saved.map");
  EXPECT_EQ(text.size(), 256u * 13u) << "256 lines of \"%03i %03i %03i\\r\\n\"";
  // With inversion on, line k holds entry 255-k. Entry 255 of the ramp is 255, 253 (765 mod 256),
  // 0, and each line takes 13 bytes.
  EXPECT_EQ(text.substr(0, 13), "255 253 000\r\n") << "entry 255 is shown first when inverted";
  EXPECT_EQ(text.substr(255 * 13), "000 000 255\r\n");

  Fractal g;
  ASSERT_TRUE(LoadPaletteFile(g, dir.file("saved.map")));
  EXPECT_EQ(g.invertPalette, 0);
  // The file holds the displayed colours, so the reloaded, uninverted palette matches the mirrored
  // source entry by entry.
  for (int i = 0; i < 256; ++i)
    ASSERT_TRUE(Same(g.palette[static_cast<size_t>(i)], f.palette[static_cast<size_t>(255 - i)]))
        << "displayed colour of index " << i;
}

TEST(PaletteFile, SaveReplacesTheFileOfThatNameInAnyCase) {
  TempDir dir;
  dir.write("Data/Temp.map", "old\r\n");
  Fractal f;
  for (auto& p : f.palette) p = PaletteEntry{1, 2, 3, 0};
  // Saving to temp.map overwrites the existing Temp.map under its old name instead of creating a
  // second file.
  ASSERT_TRUE(SavePaletteFile(f, dir.file("Data/temp.map")));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("Data")))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Temp.map"});
  EXPECT_EQ(dir.read("Data/Temp.map").substr(0, 13), "001 002 003\r\n");
}

// The format unit on its own: colours in, colours out, no engine.
TEST(PaletteFormat, ReadAndWriteColoursAtExactlyThePathGiven) {
  TempDir dir;
  PaletteColours colours;
  for (int i = 0; i < 256; ++i)
    colours[static_cast<size_t>(i)] = PaletteColour{static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)};
  // The writer uses the same three-digit, CRLF format as the engine save. Entry 200 reads back
  // with blue 255-200 = 55.
  ASSERT_TRUE(WritePaletteFile(dir.file("w.map"), colours));
  EXPECT_EQ(dir.read("w.map").substr(0, 26), "000 007 255\r\n001 007 254\r\n");
  const PaletteFileRead back = ReadPaletteFile(dir.file("w.map"));
  EXPECT_TRUE(back.opened);
  EXPECT_TRUE(back.complete);
  EXPECT_EQ(back.entries, 256);
  EXPECT_EQ(back.colours[200].red, 200);
  EXPECT_EQ(back.colours[200].blue, 55);

  dir.write("short.map", "1 2 3\n4 5 6\n");
  // A two-line file opens but is not complete. entries is 2, and the colours after those two are
  // zero.
  const PaletteFileRead part = ReadPaletteFile(dir.file("short.map"));
  EXPECT_TRUE(part.opened);
  EXPECT_FALSE(part.complete);
  EXPECT_EQ(part.entries, 2);
  EXPECT_EQ(part.colours[1].green, 5);
  EXPECT_EQ(part.colours[2].green, 0);

  // The unit takes names as they are; finding another letter case is the engine's part.
  EXPECT_FALSE(ReadPaletteFile(dir.file("W.MAP")).opened);
  std::filesystem::create_directories(dir.file("Folder.map"));
  EXPECT_FALSE(ReadPaletteFile(dir.file("Folder.map")).opened);
}

TEST(PaletteFile, SaveIntoAMissingFolderFailsAndLeavesNothing) {
  TempDir dir;
  Fractal f;
  // Saving into folders that do not exist fails and creates none of them.
  EXPECT_FALSE(SavePaletteFile(f, dir.file("no/such/folder/p.map")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

}  // namespace
