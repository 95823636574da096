// Every PNG picture of ours carries its fractal: the fractal file (its FRACTAL section and
// waypoints) and the palette it was drawn with (a palette file's text), each in an iTXt
// chunk of its own. A fractal loaded from such a picture draws the same picture again, at
// any size. `identify -verbose picture.png` shows both texts.
#pragma once

#include <string>
#include <vector>

#include "output/png_bands.h"

class Fractal;

inline constexpr char kFractalTextKeyword[] = "Mirabo fractal";
inline constexpr char kPaletteTextKeyword[] = "Mirabo palette";

// The texts of a picture of f as it is now; fixedAspectRatio 0 when the picture widens the
// view to its own proportions (so does a render from the texts), 1 when it stretches it.
std::vector<PngText> PictureTexts(const Fractal& f, int fixedAspectRatio);

// True when the file starts as a PNG file does.
bool IsPngFile(const std::string& path);

// What a file is when it is no fractal file, from its first bytes: "a PNG picture", "a JPEG
// picture", "a part file of ...", "an empty file", "a binary file", ...; "" for a text.
std::string KindOfFile(const std::string& path);

// Loads the fractal a picture carries into f as a fractal file loads (every waypoint, no
// dialogs), and its palette when it carries one (hasPalette). False with the reason when the
// picture is damaged (a chunk's CRC, a chunk cut short, a text larger than ours could be) or
// carries no fractal of ours, or that fractal's text is refused (FractalTextRefusal).
bool LoadFractalFromPicture(Fractal& f, const std::string& path, bool& hasPalette,
                            std::string& error);
