/*
 * Builds the help, logo and credits texts from constant tables each time they are asked for. Key
 * tables are lists of key and description pairs written out one per line with the key padded to a
 * fixed column; headings get a rule line of fixed length beneath them. BuildHelpText writes the
 * current mode's table, then the global table, then a closing hint. The logo is stored as letter
 * codes and turned into console characters per row, and the credits text begins with those rows.
 */
#include "tui/help_texts.h"

#include <string_view>

#include "core/version.h"

namespace {
// A key and what it does; the credits reuse it as a title and where to find it.
struct KeyLine {
  std::string_view key;
  std::string_view what;
};

// An empty key line ends a group: the help leaves one blank line there.
constexpr KeyLine kGroupEnd{"", ""};

// Shown only in Explore Mode, before the global keys.
constexpr KeyLine kExploreKeys[] = {
    {"Arrow Keys", "Move around"},
    {"Left Mouse Button", "Zoom In"},
    {"Page Up / Q", "Zoom In"},
    {"Right Mouse Button", "Zoom Out"},
    {"Page Down / W", "Zoom Out"},
    {"Keypad 7 / 9", "Rotate Left/Right"},
    {"Mouse Button 6 / 7", "Rotate Left/Right"},
    {"R", "Set Rotation manually"},
    {"Keypad 6 / 4", "Stretch/Shrink horizontally"},
    {"Keypad 2 / 8", "Stretch/Shrink vertically"},
    {"Keypad 5", "Correct Aspect Ratio (disable stretch)"},
    {"Backspace", "Jump to previous location"},
    {"C", "Preview Movie (from current Waypoint)"},
    kGroupEnd,
    {"Hold Ctrl", "Faster Movement/Zoom/Rotation/Value change"},
    {"Hold Shift", "Slower Movement/Zoom/Rotation/Value change"},
    {"Mousewheel Up/Down", "Increase/Decrease Iteration Count"},
    {"Home / End", "Increase/Decrease Iteration Count (x2/s above 1000)"},
    {"Insert / Delete", "Increase/Decrease Bailout Value"},
    {"1/2", "Decrease/Increase Fractal Modifier 1"},
    {"3/4", "Decrease/Increase Fractal Modifier 2"},
    {"5/6", "Decrease/Increase Fractal Modifier 3"},
    {"7/8", "Decrease/Increase Fractal Modifier 4"},
    {"9/0", "Decrease/Increase Overlay Image Injection"},
    {"G/H", "Decrease/Increase Overlay Image Zoom"},
    {"J/K", "Decrease/Increase Overlay Image Strength"},
    {"Space", "Randomize Fractal (if supported)"},
    kGroupEnd,
    {"Keypad X(*)", "Hide/Show Magnifier"},
    {"Keypad +/-", "Adjust Magnifier Zoom"},
    {"F2", "Hide/Show verbose Fractal Information Window"},
    {"Tab", "Hide/Show Status Bars"},
    {"Esc", "Go back to Main Menu"},
};

// Shown only in Render Mode, before the global keys.
constexpr KeyLine kRenderKeys[] = {
    {"Esc / Return", "Abort Rendering / Back to Explore Mode"},
    kGroupEnd,
    {"Arrow Down/Up", "Previous/Next Palette"},
    {"Mousewheel Up/Down", "Previous/Next Palette"},
    {"Keypad / / X(*)", "Previous/Next Palette"},
    {"Delete / Mouse 7", "Next Palette Category"},
    {"Insert", "Previous Palette Category"},
    {"Space", "Select random Palette"},
    {"Backspace", "Select previous Palette"},
    {"Home / Keypad 0", "Invert Palette"},
    {"Arrow Right / Left", "Color Cycle Up/Down"},
    {"Left Mouse Button", "Color Cycle Up"},
    {"Right Mouse Button", "Color Cycle Down"},
    {"Keypad + / -", "Color Cycle Up/Down"},
    {"0-9 / Keypad 1-9", "Set Color Cycling Speed"},
    {"Keypad Enter / C", "Toggle Auto Color Cycling"},
    {"End / Mouse btn 6", "Enter Palette Room"},
};

// Shown after the mode's own table in both modes.
constexpr KeyLine kGlobalKeys[] = {
    {"Return", "Switch between Explore and Render Mode"},
    {"Mousewheel press", "Switch between Explore and Render Mode"},
    kGroupEnd,
    {"N", "Select New Fractal"},
    {"S", "Save current Fractal"},
    {"L", "Load Fractal"},
    {"F9", "Select Overlay Image"},
    {"I", "Set number of Iterations manually (automatic off)"},
    {"B", "Set Bailout manually"},
    {"M", "Set Fractal Modifiers manually"},
    {"P", "Change Fractal Parameters"},
    {"U", "Choose the Colouring, automatic Iterations"},
    kGroupEnd,
    {"A", "Fly to the Minibrot nearest the Mouse"},
    {"E", "Fly to the Spiral Centre nearest the Mouse"},
    {"X", "Minibrot Tour (find, fly, find again; Esc stops)"},
    kGroupEnd,
    {"F12", "Set as Desktop Wallpaper"},
    {"F", "Render Fractal to file"},
    {"Print Screen", "Make Screenshot"},
    {"F10", "Create 3D Terrain"},
    {"Keypad 0", "Invert Palette"},
    kGroupEnd,
    {"Y/Z", "Add Movie Waypoint / Jump to last Waypoint"},
    {"T", "Change Waypoint Transition Time"},
    {"D", "Delete last Movie Waypoint / Jump to last Waypoint"},
    {"F5", "Jump to first Waypoint"},
    {"F6", "Jump to previous Waypoint"},
    {"F7", "Jump to next Waypoint"},
    {"F8", "Jump to last Waypoint"},
    {"V", "Create Video"},
    kGroupEnd,
    {"F1", "Show Help"},
    {"O", "Set Program Options"},
    {"F3", "Show Credits"},
    {"F4", "Show Test Screens"},
    {"Alt-Tab", "Minimize Mirabo and switch to other windows"},
};

// Keys shorter than this are padded with spaces so descriptions line up; "Arrow Keys" gets 10
// spaces. A key of 20 or more characters is kept whole and runs straight into its description.
constexpr size_t kKeyColumn = 20;
// The rule is this long whatever the heading; the global heading is exactly 70 characters.
constexpr size_t kRuleLength = 70;
constexpr char kHorizontalLine = static_cast<char>(196);

template <size_t N>
void AppendKeyLines(std::string& text, const KeyLine (&lines)[N]) {
  for (const KeyLine& line : lines) {
    // Only the key decides a group end; its description is ignored.
    if (line.key.empty()) {
      text += '\n';
      continue;
    }
    std::string key(line.key);
    if (key.size() < kKeyColumn) key.resize(kKeyColumn, ' ');
    text += key;
    text += line.what;
    text += '\n';
  }
}

// Writes the heading, a line break, the rule of kHorizontalLine characters and another line break.
void AppendHeading(std::string& text, std::string_view heading) {
  text += heading;
  text += '\n';
  text += std::string(kRuleLength, kHorizontalLine);
  text += '\n';
}

// The logo "Mirabo" in four rows of letter codes, 23 columns wide: "X" a full block, "U" the
// upper half, "D" the lower half, "M" a horizontal line. Read as pixels (two to a cell) it
// is a capital M six pixels high, lower-case letters three high with the dot of "i" and the
// ascender of "b" above them, one blank pixel column between letters, a short line under the
// capital and one beside the "o".
constexpr std::string_view kLogoRows[4] = {
    "XD DX D",
    "X U X D DD  DD XDD DDDM",
    "X   X X X  UDX XDX XDX",
    "MMM",
};
}  // namespace

std::string BuildHelpText(int mode) {
  // Any mode other than 1 or 2 gives an empty string.
  if (mode != 1 && mode != 2) return {};
  std::string text;
  if (mode == 1) {
    AppendHeading(text, "EXPLORE MODE CONTROLS (current mode)");
    AppendKeyLines(text, kExploreKeys);
  } else {
    AppendHeading(text, "RENDER MODE CONTROLS (current mode)");
    AppendKeyLines(text, kRenderKeys);
  }
  // No table ends with a group end, so this line break is what leaves the blank line before the
  // global section.
  text += '\n';
  AppendHeading(text, "GLOBAL CONTROLS (these controls work in both render and explore mode)");
  AppendKeyLines(text, kGlobalKeys);
  // Leaves a blank line between the global keys and the closing hint.
  text += '\n';
  if (mode == 1) {
    // The closing hint ends without a line break, so the whole text has none at its end.
    text +=
        "To change Fractal properties with mouse, Left/Right/Middle-click on\n"
        "the values at the bottom Status Bar.\n"
        "You can HOLD the modifier keys CTRL and SHIFT while moving and altering.\n"
        "\n"
        "Press F1 in Render Mode to get Render Mode specific controls!";
  } else {
    text += "Press F1 in Explore Mode to get Explore Mode specific controls!";
  }
  return text;
}

// Rows are numbered from 1; out-of-range rows give an empty string.
std::string BuildLogoRow(int row) {
  if (row < 1 || row > 4) return {};
  std::string out;
  // Each row keeps its stored length with no padding, so rows shorter than 23 columns stay short.
  for (char code : kLogoRows[row - 1]) {
    // Any code other than the four letters, including a space, becomes a space; "M" maps to the
    // same character as the rule lines.
    out += code == 'X'   ? static_cast<char>(219)
           : code == 'D' ? static_cast<char>(220)
           : code == 'U' ? static_cast<char>(223)
           : code == 'M' ? static_cast<char>(196)
                         : ' ';
  }
  return out;
}

std::string BuildCreditsText() {
  std::string text;
  // The four rows are written in order, each with its own line break.
  for (int row = 1; row <= 4; ++row) text += BuildLogoRow(row) + "\n";
  // Each thanks is a title line and where to find it; the list order is the one the
  // program has always shown.
  static constexpr KeyLine kThanks[] = {
      {"SDL - Simple DirectMedia Layer Library", "https://www.libsdl.org"},
      {"OpenGL - 3D Rendering API", "https://www.opengl.org"},
      {"SDL_ttf - Font Library for SDL", "https://github.com/libsdl-org/SDL_ttf"},
      {"SDL_image - Image Library for SDL", "https://github.com/libsdl-org/SDL_image"},
      {"SDL_gfx - Image Processing Library for SDL", "https://www.ferzkopp.net/wordpress/2016/01/02/sdl_gfx-sdl2_gfx/"},
      {"FreeType - Font Engine", "https://freetype.org"},
      {"Dimitar Toshkov Zhekov - Terminus Font, the glyphs of ASCII.fon",
       "https://terminus-font.sourceforge.net"},
      {"The Mirabo developers - the font strikes and code page of ASCII.fon",
       "made with tools/make_console_font.py"},
      {"Everyone who wrote down how to draw a fractal - the escape-time method",
       "https://en.wikipedia.org/wiki/Mandelbrot_set"},
      {"Image Magick - Image Editing software", "https://imagemagick.org"},
      {"FFmpeg - Video decoding/encoding software", "https://ffmpeg.org"},
      {"Complex analysis textbooks - the zooming mathematics",
       "https://en.wikipedia.org/wiki/Complex_plane"},
      {"Heightfield rendering write-ups - the 3D terrain code",
       "https://en.wikipedia.org/wiki/Heightmap"},
      {"The Mirabo developers - most of the palettes", "made with the tools/ generators"},
      {"The Mirabo developers - the wall textures", "made with the tools/ generators"},
      {"Mesa - the OpenGL drivers Mirabo is tested on", "https://www.mesa3d.org"},
      {"Decades of fractal explorers - the inspiration for this one",
       "https://en.wikipedia.org/wiki/Fractal"},
  };
  // Leaves a blank line between the logo and the title line.
  text += "\n";
  text += "Mirabo - written by the Mirabo developers\n";
  text += "Version ";
  // The version text comes from core/version.h.
  text += kMiraboVersion;
  text += ", Copyright (c) 2026 the Mirabo developers\n";
  text += "\nSPECIAL THANKS GOES TO:\n\n";
  // Each entry becomes its title line, its location line and a blank line, in table order.
  for (const KeyLine& t : kThanks) {
    text += t.key;
    text += '\n';
    text += t.what;
    text += "\n\n";
  }
  text += "Thanks to our families for their patience.\n";
  text += "\n";
  // Ends without a line break, like the help text.
  text += "See \"Licenses\"-Folder for Licensing details";
  return text;
}
