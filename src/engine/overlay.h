// Overlay images and true random bit files in the engine: their limits, the calc methods and
// formula 1's batch with an image injected (the files are read by output/overlay_files.h).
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

// True when f draws formula 1 with an image injected (by a calc method other than the
// remainder); Formula1OverlayBatch then gives the n points' indices exactly as the formula
// does, several orbits at a time (formulas.cpp).
bool Formula1OverlayBatchApplies(const Fractal& f);
void Formula1OverlayBatch(const Fractal& f, const double* xs, const double* ys, int n, int* out);
