// Overlay images and true random bit files read into the engine, and the hooks through
// which fractal loading and the location history use the loaders.
#pragma once

#include <string>

#include "engine/overlay.h"

class Fractal;

// Loads the image at a full path as the table of R + G + B of every pixel (the brightness
// is that sum / 3.0);
// "Overlay Image selected" on success. A missing, unreadable, non-image, too large file or
// a folder gives false with no message and no image. Invalidates the view either way.
bool LoadOverlayImage(Fractal& f, const std::string& path);

// Loads a true random bit file (a regular, non-empty file of at most kMaxRandomBitBytes);
// "True Random Bit File selected", or "Error while loading True Random Bit File" and no
// bits. Never waits on a pipe or device. Invalidates the view either way.
bool LoadRandomBits(Fractal& f, const std::string& path);

// Makes fractal loading and the location history use the two loaders above.
void InstallOverlayLoaders();
