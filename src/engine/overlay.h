// Overlay images and true random bit files: loading both into the engine, and the hooks
// through which fractal loading and the location history use the loaders.
#pragma once

#include <string>

class Fractal;

// Images with more pixels than this are refused like unreadable ones: a small file can
// describe an enormous picture.
inline constexpr long long kMaxOverlayPixels = 16LL * 1024 * 1024;
// Random bit files longer than this are refused like unreadable ones.
inline constexpr long long kMaxRandomBitBytes = 64LL * 1024 * 1024;

// The calc methods, by index: the texts of the method list.
inline constexpr const char* kOverlayMethodNames[6] = {"Multiply", "Divide", "Add",
                                                       "Power", "Hypotenuse", "Reminder"};

// Loads the image at a full path as the table of R + G + B of every pixel (the brightness
// is that sum / 3.0);
// "Overlay Image selected" on success. A missing, unreadable, non-image, too large file or
// a folder gives false with no message and no image. Invalidates the view either way.
bool LoadOverlayImage(Fractal& f, const std::string& path);

// Loads a true random bit file (a regular, non-empty file of at most kMaxRandomBitBytes);
// "True Random Bit File selected", or "Error while loading True Random Bit File" and no
// bits. Never waits on a pipe or device. Invalidates the view either way.
bool LoadRandomBits(Fractal& f, const std::string& path);

// True when f draws formula 1 with an image injected (by a calc method other than the
// remainder); Formula1OverlayBatch then gives the n points' indices exactly as the formula
// does, several orbits at a time (formulas.cpp).
bool Formula1OverlayBatchApplies(const Fractal& f);
void Formula1OverlayBatch(const Fractal& f, const double* xs, const double* ys, int n, int* out);

// Makes fractal loading and the location history use the two loaders above.
void InstallOverlayLoaders();
