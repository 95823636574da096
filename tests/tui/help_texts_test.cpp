// The help of each mode, line by line, the logo's shape and the credits' frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/version.h"
#include "tui/help_texts.h"

namespace {
// The screens as the user reads them, with "=" standing for the rule character.
// The controls of both modes, which each mode's help shows in the middle.
const std::vector<std::string> kGlobalHelp = {
    "",
    "GLOBAL CONTROLS (these controls work in both render and explore mode)",
    "======================================================================",
    "Return              Switch between Explore and Render Mode",
    "Mousewheel press    Switch between Explore and Render Mode",
    "",
    "N                   Select New Fractal",
    "S                   Save current Fractal",
    "L                   Load Fractal",
    "F9                  Select Overlay Image",
    "I                   Set number of Iterations manually (automatic off)",
    "B                   Set Bailout manually",
    "M                   Set Fractal Modifiers manually",
    "P                   Change Fractal Parameters",
    "U                   Choose the Colouring, automatic Iterations",
    "",
    "A                   Fly to the Minibrot nearest the Mouse",
    "E                   Fly to the Spiral Centre nearest the Mouse",
    "X                   Minibrot Tour (find, fly, find again; Esc stops)",
    "",
    "F12                 Set as Desktop Wallpaper",
    "F                   Render Fractal to file",
    "Print Screen        Make Screenshot",
    "F10                 Create 3D Terrain",
    "Keypad 0            Invert Palette",
    "",
    "Y/Z                 Add Movie Waypoint / Jump to last Waypoint",
    "T                   Change Waypoint Transition Time",
    "D                   Delete last Movie Waypoint / Jump to last Waypoint",
    "F5                  Jump to first Waypoint",
    "F6                  Jump to previous Waypoint",
    "F7                  Jump to next Waypoint",
    "F8                  Jump to last Waypoint",
    "V                   Create Video",
    "",
    "F1                  Show Help",
    "O                   Set Program Options",
    "F3                  Show Credits",
    "F4                  Show Test Screens",
    "Alt-Tab             Minimize Mirabo and switch to other windows",
    "",
};

// Joins the given line lists in order into one vector. Each mode's expected help is built from its
// own block, then the shared global block, then its closing lines.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Expected Explore Mode help, as it reads after Readable: the mode's controls, then the global
// controls, then the mouse and modifier notes. The size assertion in the line-by-line test
// compares the built text's line count with this vector's.
const std::vector<std::string> kExploreHelp = Concat({{
    "EXPLORE MODE CONTROLS (current mode)",
    "======================================================================",
    "Arrow Keys          Move around",
    "Left Mouse Button   Zoom In",
    "Page Up / Q         Zoom In",
    "Right Mouse Button  Zoom Out",
    "Page Down / W       Zoom Out",
    "Keypad 7 / 9        Rotate Left/Right",
    "Mouse Button 6 / 7  Rotate Left/Right",
    "R                   Set Rotation manually",
    "Keypad 6 / 4        Stretch/Shrink horizontally",
    "Keypad 2 / 8        Stretch/Shrink vertically",
    "Keypad 5            Correct Aspect Ratio (disable stretch)",
    "Backspace           Jump to previous location",
    "C                   Preview Movie (from current Waypoint)",
    "",
    "Hold Ctrl           Faster Movement/Zoom/Rotation/Value change",
    "Hold Shift          Slower Movement/Zoom/Rotation/Value change",
    "Mousewheel Up/Down  Increase/Decrease Iteration Count",
    "Home / End          Increase/Decrease Iteration Count (x2/s above 1000)",
    "Insert / Delete     Increase/Decrease Bailout Value",
    "1/2                 Decrease/Increase Fractal Modifier 1",
    "3/4                 Decrease/Increase Fractal Modifier 2",
    "5/6                 Decrease/Increase Fractal Modifier 3",
    "7/8                 Decrease/Increase Fractal Modifier 4",
    "9/0                 Decrease/Increase Overlay Image Injection",
    "G/H                 Decrease/Increase Overlay Image Zoom",
    "J/K                 Decrease/Increase Overlay Image Strength",
    "Space               Randomize Fractal (if supported)",
    "",
    "Keypad X(*)         Hide/Show Magnifier",
    "Keypad +/-          Adjust Magnifier Zoom",
    "F2                  Hide/Show verbose Fractal Information Window",
    "Tab                 Hide/Show Status Bars",
    "Esc                 Go back to Main Menu",
}, kGlobalHelp, {
    "To change Fractal properties with mouse, Left/Right/Middle-click on",
    "the values at the bottom Status Bar.",
    "You can HOLD the modifier keys CTRL and SHIFT while moving and altering.",
    "",
    "Press F1 in Render Mode to get Render Mode specific controls!",
}});

// Expected Render Mode help, built the same way. It closes on a single line pointing to Explore
// Mode's help, so its last line is that text and not an empty one.
const std::vector<std::string> kRenderHelp = Concat({{
    "RENDER MODE CONTROLS (current mode)",
    "======================================================================",
    "Esc / Return        Abort Rendering / Back to Explore Mode",
    "",
    "Arrow Down/Up       Previous/Next Palette",
    "Mousewheel Up/Down  Previous/Next Palette",
    "Keypad / / X(*)     Previous/Next Palette",
    "Delete / Mouse 7    Next Palette Category",
    "Insert              Previous Palette Category",
    "Space               Select random Palette",
    "Backspace           Select previous Palette",
    "Home / Keypad 0     Invert Palette",
    "Arrow Right / Left  Color Cycle Up/Down",
    "Left Mouse Button   Color Cycle Up",
    "Right Mouse Button  Color Cycle Down",
    "Keypad + / -        Color Cycle Up/Down",
    "0-9 / Keypad 1-9    Set Color Cycling Speed",
    "Keypad Enter / C    Toggle Auto Color Cycling",
    "End / Mouse btn 6   Enter Palette Room",
}, kGlobalHelp, {
    "Press F1 in Explore Mode to get Explore Mode specific controls!",
}});

// Splits text at each newline into lines without their terminators, so "a\nb" gives {"a", "b"} and
// an empty string gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  // std::getline yields nothing after a final newline, so one empty line is added for it: "a\n"
  // gives {"a", ""}. Without this, texts with and without a trailing newline would split alike.
  if (!text.empty() && text.back() == '\n') lines.push_back("");
  return lines;
}

// Replaces every byte 196, which the help draws its rules with, by "=", so the expected tables can
// be plain text. The argument is taken by value, so the caller's string keeps its bytes.
std::string Readable(std::string text) {
  std::replace(text.begin(), text.end(), static_cast<char>(196), '=');
  return text;
}
}  // namespace

// Each case fixes a mode, its expected lines, the exact byte count of the built text and the
// length of its longest line. An added, dropped or padded character anywhere fails here even where
// the lines still compare equal.
TEST(HelpText, EachModeReadsLineByLineAsWritten) {
  const struct {
    int mode;
    const std::vector<std::string>* expected;
    size_t characters;
    size_t longest;
  } cases[] = {{1, &kExploreHelp, 3541, 72}, {2, &kRenderHelp, 2521, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    const std::string text = BuildHelpText(c.mode);
    // The rules are drawn with the line character; no "=" is left for the user to see.
    EXPECT_EQ(text.find('='), std::string::npos);
    const std::vector<std::string> lines = Lines(Readable(text));
    // Stops the case before the per-line loop would index past the shorter of the two vectors.
    ASSERT_EQ(lines.size(), c.expected->size());
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], (*c.expected)[i]) << "line " << i;
    EXPECT_EQ(text.size(), c.characters);
    // Together with the empty line that Lines appends after a final newline, this pins the text to
    // ending on its last line with no newline after it.
    EXPECT_NE(text.back(), '\n');
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    EXPECT_EQ(longest, c.longest);
  }
}

// Only modes 1 and 2 have help. Zero, negative and large mode numbers each give an empty string.
TEST(HelpText, OtherModesHaveNoText) {
  for (int mode : {0, 3, -1, 100}) EXPECT_EQ(BuildHelpText(mode), "") << mode;
}

// Each of the four rows has a fixed length and holds only spaces, the rule byte 196 and the three
// block bytes the pixel test reads. Row numbers outside 1 to 4 give empty strings.
TEST(Logo, FourRowsOfBlockCharacters) {
  const size_t lengths[] = {7, 23, 22, 3};
  for (int row = 1; row <= 4; ++row) {
    const std::string text = BuildLogoRow(row);
    SCOPED_TRACE(testing::Message() << "row " << row);
    EXPECT_EQ(text.size(), lengths[row - 1]);
    // Guards the call to back() below, which an empty row would make undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), ' ');  // rows are as long as their last mark
    for (char c : text) {
      const int code = static_cast<unsigned char>(c);
      EXPECT_TRUE(code == ' ' || code == 219 || code == 220 || code == 223 || code == 196)
          << "code " << code;
    }
  }
  for (int row : {0, 5, -3}) EXPECT_EQ(BuildLogoRow(row), "") << row;
}

// Read back as pixels (two to a cell), the logo is six letters side by side with blank
// columns between them, each as high as its letter: a capital six pixels from the top row,
// the dot of "i" and the ascender of "b" above "r", "a" and "o", three pixels on the same
// base, and no block below the base line (the lines drawn beside are no pixels).
TEST(Logo, SixLettersOnOneBaseLine) {
  // Builds eight pixel rows, two per text row. Byte 219 or 223 sets the upper pixel and 219 or 220
  // the lower one; any other byte, 196 included, leaves both blank. Text row 2 thus fills pixel
  // rows 2 and 3.
  std::vector<std::string> pixels(8);
  for (int row = 1; row <= 4; ++row) {
    for (char c : BuildLogoRow(row)) {
      const int code = static_cast<unsigned char>(c);
      pixels[2 * (row - 1)] += (code == 219 || code == 223) ? 'X' : '.';
      pixels[2 * (row - 1) + 1] += (code == 219 || code == 220) ? 'X' : '.';
    }
  }
  // Text rows differ in length (7 to 23 bytes), so each pixel row is padded with blanks to the
  // widest before columns are scanned.
  size_t width = 0;
  for (const std::string& p : pixels) width = std::max(width, p.size());
  for (std::string& p : pixels) p.resize(width, '.');
  struct Letter {
    size_t first, last;
    int top, bottom;
  };
  std::vector<Letter> letters;
  // Walks the columns left to right. A column with any set pixel extends the current letter if it
  // directly follows that letter's last column, and starts a new letter otherwise. The letter's
  // top and bottom widen to cover each column it takes in, so only fully blank columns separate
  // letters.
  for (size_t x = 0; x < width; ++x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < 8; ++y)
      if (pixels[static_cast<size_t>(y)][x] == 'X') {
        if (top < 0) top = y;
        bottom = y;
      }
    // A blank column is skipped, and the adjacency check above then opens a new letter at the next
    // filled column.
    if (top < 0) continue;
    if (letters.empty() || letters.back().last + 1 != x) {
      letters.push_back({x, x, top, bottom});
    } else {
      letters.back().last = x;
      letters.back().top = std::min(letters.back().top, top);
      letters.back().bottom = std::max(letters.back().bottom, bottom);
    }
  }
  ASSERT_EQ(letters.size(), 6u) << "M, i, r, a, b, o";
  // Expected top pixel row of each letter in order. Every letter must end on pixel row 5, so no
  // block pixel may fall in rows 6 and 7, the lower half of the fourth text row.
  const int tops[] = {0, 1, 3, 3, 2, 3};
  for (size_t i = 0; i < letters.size(); ++i) {
    EXPECT_EQ(letters[i].top, tops[i]) << "letter " << i;
    EXPECT_EQ(letters[i].bottom, 5) << "letter " << i;
  }
}

TEST(Credits, LogoThenBodyEndingWithTheLicenceNote) {
  const std::string text = BuildCreditsText();
  const std::vector<std::string> lines = Lines(text);
  // Keeps the fixed indexes and the search below in range for a text that came out short.
  ASSERT_GT(lines.size(), 60u);
  for (int row = 1; row <= 4; ++row)
    EXPECT_EQ(lines[static_cast<size_t>(row - 1)], BuildLogoRow(row));
  EXPECT_EQ(lines[4], "");  // the body opens with a blank line under the logo
  EXPECT_EQ(lines.back(), "See \"Licenses\"-Folder for Licensing details");
  EXPECT_EQ(lines[lines.size() - 2], "");

  // Seventeen thanks of a title and an address each, after the heading.
  const auto heading = std::find(lines.begin(), lines.end(), "SPECIAL THANKS GOES TO:");
  ASSERT_NE(heading, lines.end());
  // Indirection is only sound if the heading is not the first line; the blank line above it is
  // also required.
  ASSERT_EQ(*(heading - 1), "");
  // Entries start two lines after the heading, skipping the line right under it. Each entry is a
  // title containing " - ", a non-empty address line and a blank line, so the walk steps by three.
  size_t at = static_cast<size_t>(heading - lines.begin()) + 2;
  const std::vector<std::string> firstTitles = {
    "SDL - Simple DirectMedia Layer Library", "OpenGL - 3D Rendering API",
    "SDL_ttf - Font Library for SDL",         "SDL_image - Image Library for SDL",
    "SDL_gfx - Image Processing Library for SDL", "FreeType - Font Engine"};
  int thanks = 0;
  std::vector<std::string> titles;
  // Stops at the first line without " - "; the at + 2 bound keeps the blank-line check inside the
  // vector.
  while (at + 2 < lines.size() && lines[at].find(" - ") != std::string::npos) {
    EXPECT_FALSE(lines[at + 1].empty()) << lines[at];
    EXPECT_EQ(lines[at + 2], "") << lines[at];
    titles.push_back(lines[at]);
    at += 3;
    ++thanks;
  }
  EXPECT_EQ(thanks, 17);
  // The indexes up to 10 below need at least eleven titles, even if the count check above already
  // failed.
  ASSERT_GE(titles.size(), 11u);
  EXPECT_TRUE(std::equal(firstTitles.begin(), firstTitles.end(), titles.begin()));
  // The two font thanks name the console font's file.
  EXPECT_TRUE(titles[6].find("ASCII.fon") != std::string::npos ||
              titles[7].find("ASCII.fon") != std::string::npos);
  EXPECT_EQ(titles[9], "Image Magick - Image Editing software");
  EXPECT_EQ(titles[10], "FFmpeg - Video decoding/encoding software");
  // Both the fixed "Version 0.1" text and the build's own version, followed by a comma and a
  // space, must appear in the credits.
  EXPECT_NE(text.find("Version 0.1"), std::string::npos);
  // The credits show the build's one version number, the one --version prints.
  EXPECT_NE(text.find(std::string("Version ") + kMiraboVersion + ", "), std::string::npos);
}
