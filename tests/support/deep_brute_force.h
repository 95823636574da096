// The independent reference for deep pictures: every pixel of formula 1 iterated in MPFR at a
// precision well above the pixel size, written from the formula's definition alone (none of
// the engine's code), and the text fixtures that keep its pictures.
//
// Formula 1: z0 = (M3, M4); X = M1·x² + cx − M1·y²; Y = M2·x·y + cy; the point escapes at
// iteration i when X² + Y² is not below the bailout. The picture of Wpx x Hpx pixels with
// centre (RE, IM) and height H has the width W = H·Wpx/Hpx; pixel (column c, row r from the
// top) is the point (RE − W/2 + c·W/Wpx, IM + H/2 − r·H/Hpx) (no rotation).
#pragma once

#include <string>
#include <vector>

struct DeepPicture {
  std::string name;
  std::string centreRe, centreIm;  // decimal texts
  std::string height;              // decimal text, with an exponent
  int width = 64, rows = 36;       // pixels
  int iterations = 1000;
  double bailout = 4.0;
  double modifiers[4] = {1.0, 2.0, 0.0, 0.0};
  // Pictures of other formulas (tests/support/deep_formula_brute_force.h); the text keeps
  // these only when the formula is not 1.
  int formula = 1;
  int seed = 0;
  std::string text;  // the fractal's custom text, kept only when not empty
  // Escape iteration of each pixel, row-major from the top row; -1 when it never escapes.
  std::vector<int> escapes;
};

// Bits that resolve a pixel of the picture with a wide margin.
long BruteForcePrecision(const DeepPicture& p);

// Fills p.escapes. threads > 1 shares the rows out (the result does not depend on it). With
// `only` (one flag a pixel), only the flagged pixels are iterated; the others stay -2.
void BruteForceEscapes(DeepPicture& p, int threads = 1, const std::vector<char>* only = nullptr);

// One pixel's orbit with its derivative for the distance estimate, D = (u, w), u = dz/dcolumn
// and w = dz/drow in plane units per pixel (column to the right, row down): D_0 = 0,
// D_{n+1} = J(z_n)·D_n + (pixel's column step, row step), J = [[2·M1·x, −2·M1·y],
// [M2·y, M2·x]]. The orbit at the picture's precision, D at 64 bits (its exponent is MPFR's).
struct BruteForceDerivative {
  int escape = -1;  // as BruteForceEscapes gives it
  double x = 0, y = 0;  // the escaped point
  double ux = 0, uy = 0, wx = 0, wy = 0;
};
BruteForceDerivative BruteForceDerivativeAt(const DeepPicture& p, int column, int row);

// The fixture text of a picture, and back. Parse gives false on a malformed text.
std::string FixtureText(const DeepPicture& p);
bool ParseFixture(const std::string& text, DeepPicture& p);
