// The Palette Room: the rendered fractal as a framed picture on a wall, below it every palette
// of the current category as a strip. The user moves through the strips, changes category,
// cycles and inverts, picks the wall, its tint and the frame's colour and width, and zooms the
// picture; Return keeps the highlighted palette, Escape brings back the one of entry exactly.
//
// Contents
//   LoadWallTexture, ReleaseWallTexture  - the current wall's image (wall_catalogue.h lists them)
//   CategoryTexture, BuildCategoryTexture - one texture row per palette of a category
//   EnterPaletteRoom                      - the room's own loop (Render Mode: End, button 6)
#pragma once

#include <string>

class Fractal;

// Replaces the wall texture with the image at path, scaled to powers of two for tiling. An
// empty path, or an image that cannot be read or is too large for a texture, leaves the
// plain wall (false).
bool LoadWallTexture(const std::string& path);
// Frees the wall texture (at shutdown, while the OpenGL context still lives).
void ReleaseWallTexture();

struct CategoryTexture {
  int first = 0, last = -1;  // the category's rows of the palette catalogue
  unsigned texture = 0;      // 0 on failure
  int rows = 0;              // texture height: the next power of two at or above the count
};
// The palettes of the category around the row, row k of the texture holding palette first + k
// with entry j in texel j, read straight from its file: the engine's palette is untouched. A
// file that cannot be read gives a black row. No texture when the category needs more rows
// than the largest texture has.
CategoryTexture BuildCategoryTexture(const std::string& category, int row);
// Tests lower the largest strip texture height; 0 restores OpenGL's own limit.
void SetStripTextureLimit(int rows);

inline constexpr const char* kStripTextureError =
    "Error while creating a OpenGL-Texture with the palettes. Probably this is caused by too "
    "many palettes in a single palette folder. Check the Graphics_Mode_Palettes-Folder in the "
    "application directory and split the folders.";

// How a visit ended.
enum class RoomExit { NoPalettes, NoDisplay, Confirmed, Cancelled, Closed, TextureFailed };

// Runs the room on f until Return, Escape, a window close or a strip texture failure. On an
// empty catalogue it only leaves the status message of the other palette moves.
RoomExit EnterPaletteRoom(Fractal& f);
// Render Mode's entry: the room on theFractal; a window closed in it ends the program.
void EnterPaletteRoom();

// The room's help lines, title excepted.
extern const char* const kPaletteRoomHelp[19];
