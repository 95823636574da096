// What the deep-zoom tests share: the stored pictures read back, an engine set up to draw a
// picture's view so its indices compare with the brute force's escapes, and how close two
// pictures are.
#pragma once

#include <string>
#include <vector>

#include "deep_brute_force.h"
#include "numbers/big_float.h"
#include "engine/fractal.h"

// The whole file as text (empty when it cannot be read).
std::string ReadFile(const std::string& path);

// The picture in the fixture at this path (a failed test when it does not parse).
DeepPicture LoadPicture(const std::string& path);

// Every fixture of the folder whose name ends in `suffix`, in the order of their names.
std::vector<DeepPicture> LoadPictures(const std::string& folder, const std::string& suffix);

// A decimal text at this precision (a failed test when it does not parse).
BigFloat Decimal(const std::string& text, long bits);

// The iteration count, the colour index staying the escape iteration itself (colour scale 1).
void SetCount(Fractal& f, int iterations);

// A Render Mode engine of the picture's size showing its view of formula 1 (its modifiers and
// bailout), whose colour index is the escape iteration itself, so pictures compare iteration
// for iteration. Without a count, the picture's own.
void ShowPicture(Fractal& f, const DeepPicture& p);
void ShowPicture(Fractal& f, const DeepPicture& p, int iterations);

// The same for a picture of any formula: its formula, modifiers, bailout and seed.
void ShowFormulaPicture(Fractal& f, const DeepPicture& p);

// The brute force's escapes as the engine's indices: never escaping is the last index.
std::vector<int> AsIndices(const DeepPicture& p);

// The share of pixels two pictures agree on; 0 when their sizes differ or they are empty.
double Agreement(const std::vector<int>& a, const std::vector<int>& b);

// The engine's picture on this many threads (supersampled when asked).
std::vector<int> Render(Fractal& f, int threads, int supersample = 0);

// Each row of the grid through the deep path, whatever the view's depth.
std::vector<int> DeepRows(const Fractal& f);

// The iterations the pixels of the pictures so far skipped.
long long Skipped(const Fractal& f);
