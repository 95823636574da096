#!/usr/bin/env python3
"""Writes the shipped fractal files: data/Fractal_Types/*.ini (at least one for
every formula number), the start-up fractal data/Data/Standard.INI and the five
intro fractals data/Intros/Intro1.INI .. Intro5.INI.

    python3 tools/make_fractal_library.py [--data DIR]

The values were found with tools/find_fractal_parameters.py (search, strip)
and chosen by looking at its contact sheets; they are copied here so the
library can be rebuilt without searching again.  The files are laid out the
way the program saves them (same keys, same order, reals with "%.16f", an
empty ITERATIONS in WAYPOINT_001 to end the waypoint chain), so saving one of
them from the program changes nothing but the times.  Standard library only.
"""

import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data"))

AUTHOR = "Mirabo"
# One fixed creation time, so that rebuilding the library gives the same bytes.
CREATED = "10.12.2026 09:00:00"

# Formulas whose picture depends on the seed (205 only while its M4 is not 0).
RANDOM = {100, 101, 102, 103, 104, 105, 117, 119, 120, 123, 200, 201, 202, 203, 204}
SEED = 7

# Which modifiers each formula reads; the others are written empty so the status bar and
# the browser show only the ones that matter.
USED = {n: (1, 2, 3, 4) for n in (1, 5, 9, 10, 14, 15, 16, 21, 23, 24, 25, 119, 120, 125,
                                   128, 129, 130, 132, 133, 134, 135, 136, 137, 138, 205,
                                   400, 401, 402, 403, 404, 999)}
USED.update({n: (1, 2) for n in (2, 3, 4, 6, 7, 8, 12, 13, 20, 22, 106, 107, 118, 121,
                                  122, 126, 127, 131, 300)})
USED.update({n: (1, 2, 3) for n in (17, 18, 19, 100, 101, 102, 103, 104, 105, 108, 109,
                                     110, 111, 112, 113, 114, 115, 116, 117, 123, 124,
                                     200, 201, 202, 203, 204)})
USED[11] = (1,)

# Formula number -> (FORMULA: the step rule, FORMULA_DESC: what it does, what each modifier
# does). ASCII only: the console draws code page 437; "#" would start a comment and "|" is a
# line break in the browser's details, so absolute values are written abs(t).
FORMULAS = {
    1: ("z0 = (M3, M4); X = M1*x^2 + cx - M1*y^2; Y = M2*x*y + cy; escape when X^2 + Y^2 >= B",
        "The quadratic escape set with its square scaled. M1 = 1, M2 = 2 and a start at 0 give "
        "the classic set; M1 stretches the square, M2 twists the imaginary part, M3 and M4 move "
        "the start point."),
    2: ("z0 = c; X = x^2 - y^2 - 0.7 + M1; Y = M2*x*y + 0.27015 + M1; escape when X^2 + Y^2 >= B",
        "A filled quadratic set around the fixed point (-0.7, 0.27015). M1 shifts that point "
        "along the diagonal, M2 scales the imaginary part of the square."),
    3: ("as formula 2; escape when X^2 - Y^2 >= B",
        "The set of formula 2 tested on the difference of the squares, which opens long "
        "fingers along the diagonals. M1 shifts the fixed point, M2 scales the square."),
    4: ("as formula 2; escape when X^2 / Y^2 >= B",
        "The set of formula 2 tested on the ratio of the squares: the picture breaks into "
        "stripes along the axes. M1 shifts the fixed point, M2 scales the square."),
    5: ("z0 = c; X = abs(x)^M2 - abs(y)^M2 - M1; Y = (i + M3)*x*y - M4; escape when X^2 + Y^2 >= B",
        "A power set whose imaginary part grows with the iteration count i. M1 and M4 are the "
        "constant, M2 the power of the folded parts, M3 the starting twist."),
    6: ("z0 = c; a = e^x*cos y, b = e^x*sin y; X = M1 - 2*a*b; Y = b^2 - a^2 + M2; "
        "escape when X^2 + Y^2 >= B",
        "An exponential map whose bubbles pile up along one edge. M1 and M2 are the real and "
        "imaginary constant."),
    7: ("z0 = w0 = c; Z = z^2 + w; w = w*q + Z with q = (M1, M2); escape when X^2 + Y^2 >= B",
        "A quadratic orbit coupled to a second point that remembers the path. q = (M1, M2) "
        "sets how strongly the memory feeds back."),
    8: ("z0 = c; a = abs(x), b = abs(y), s = a^2 + b^2; X = a/s + M1; Y = b/s + M2; "
        "escape when X^2 + Y^2 > B",
        "A folded inversion in the unit circle: rings and lattices of circles. M1 and M2 move "
        "the point after each inversion."),
    9: ("z0 = c; fold abs(x), abs(y) back at M4 onto M3; s = a^2 + b^2; X = a/s + M1; Y = b/s + M2; "
        "escape when s < B",
        "A folded inversion that stops when the orbit comes close to the centre. M1 and M2 "
        "shift the point, M3 and M4 are the fold value and fold limit."),
    10: ("z0 = (M1, M2); Z = ((z^2 + c - M3) / (2*z + c - M4))^2; escape when X^2 + Y^2 >= B",
         "A rational map with a fixed point at 1 when M3 = 1 and M4 = 2. M1 and M2 are the "
         "start point, M3 and M4 shift the plane point in the numerator and the denominator."),
    11: ("z0 = c; X = abs(x) + M1 - y; Y = x; escape when X^2 + Y^2 >= B",
         "A piecewise linear map of the plane that draws a crystal of polygons. M1 is the one "
         "constant and sets the size of the crystal."),
    12: ("z0 = c; a = abs(x), b = abs(y); Z = (a, b) / (a*b) + (M1, M2); escape when X^2 + Y^2 <= B",
         "Each step swaps the folded coordinates for their inverses and adds (M1, M2); a point "
         "escapes when it falls inside the bailout circle."),
    13: ("as formula 12; escape when X^2 + Y^2 >= B",
         "The inverse swap of formula 12 with the usual escape test: square tiles nest into "
         "each other. M1 and M2 are the added constant."),
    14: ("z0 = c; if x >= M4: Z = (z - M3)*q else Z = (z + M3)*q, q = (M1, M2); "
         "escape when X^2 + Y^2 >= B",
         "Two linear maps chosen by the side of a vertical line: spirals of discs. q = (M1, M2) "
         "turns and scales, M3 moves the centres, M4 places the line."),
    15: ("z0 = c; if y*M1 + M2*x >= M4: Z = (z - M3)*q else Z = (z + M3)*q, q = (M1, M2); "
         "escape when X^2 + Y^2 >= B",
         "Like formula 14 with the dividing line turned by q itself. q = (M1, M2) turns and "
         "scales, M3 moves the centres, M4 moves the line."),
    16: ("z0 = c; if x > M1: Z = z^2 - M2; else X = x^2 - y^2 - M2 + x*M3, Y = 2*x*y + x*M4; "
         "escape when X^2 + Y^2 >= B",
         "A quadratic set with a different rule left of the line x = M1. M2 is the real "
         "constant, M3 and M4 add a linear term on the left side."),
    17: ("z0 = c; Z = ((M1, M2) / sin z)^M3; escape when X^2 + Y^2 >= B",
         "A periodic map built from the sine: rows of flowers along the real axis. (M1, M2) "
         "scales, M3 is the power."),
    18: ("z0 = c; Z = ((M1, M2) / cos z)^M3; escape when X^2 + Y^2 >= B",
         "The cosine form of formula 17, shifted by a quarter period. (M1, M2) scales, M3 is "
         "the power."),
    19: ("z0 = c; Z = ((M1, M2) / tan z)^M3; escape when X^2 + Y^2 >= B",
         "The tangent form of formula 17 with poles between the flowers. (M1, M2) scales, M3 "
         "is the power."),
    20: ("z0 = c; s = x^2 - y^2; X = abs(x)/s - M1; Y = abs(y)/s - M2; escape when X^2 + Y^2 < B",
         "A hyperbolic inversion that stops near the centre: crossed bands and diamonds. M1 "
         "and M2 move the point after the inversion."),
    21: ("as formula 9 with the fold at 1 onto M4; colour = sum of e^(-1/abs(h0 - h)) * M3",
         "The folded inversion of formula 9 coloured by the summed orbit changes instead of "
         "the escape time. M1 and M2 shift, M3 scales the colour sum, M4 is the fold value."),
    22: ("z0 = c; Z = (M1, M2) * exp(z); escape when X^2 + Y^2 <= B",
         "The exponential map scaled by (M1, M2); points escape when the orbit drops into the "
         "small circle of radius sqrt(B), which draws tongues and spirals."),
    23: ("z0 = c; f = trunc(x/y); H = x^2 - y^2 - M4; G = 2*x*y + M2; even f: Z = (H, G)/1.4; "
         "odd f: Z = (M1 + H*M3, G*M3 + M1)",
         "A quadratic map that switches rule by the parity of x/y, which cuts the picture into "
         "fans. M4 and M2 are the constant, M1 and M3 shift and scale on odd steps."),
    24: ("z0 = c; Z = z + (M3, M4)*z / sin z + (M1, M2); escape when X^2 + Y^2 >= B",
         "A relaxed sine map. (M1, M2) is added each step, (M3, M4) weighs the z / sin z term."),
    25: ("z0 = c; W = z^2; Z = ((W + q)^M4 / z) * (W - q)^M3, q = (M1, M2); "
         "escape when X^2 + Y^2 >= B",
         "A rational map from two shifted squares. q = (M1, M2) is the shift, M3 and M4 are "
         "the powers of the two factors."),
    100: ("z0 = 0; X = x^2 + cx - y^2 +- R*M1; Y = (2 +- R*M3)*x*y + cy +- R*M2",
          "The classic quadratic set shaken by random numbers from the seed. M1 and M2 shake "
          "the real and imaginary parts, M3 the factor 2; Space draws a new seed."),
    101: ("z0 = 0; p = 2 +- R*M1; g = +- R*M2; X = abs(x)^p + cx - abs(y)^p + g; "
          "Y = (2 +- R*M3)*x*y + cy + g",
          "A quadratic set with a random power near 2. M1 shakes the power, M2 the constant, "
          "M3 the factor of the imaginary part."),
    102: ("as formula 101; escape when X^2 - Y^2 >= B",
          "The random power set of formula 101 tested on the difference of the squares. M1 "
          "shakes the power, M2 the constant, M3 the imaginary factor."),
    103: ("as formula 101, then X = abs(X), Y = abs(Y)",
          "The random power set of formula 101 folded into the first quadrant each step. M1 "
          "shakes the power, M2 the constant, M3 the imaginary factor."),
    104: ("as formula 100; escape when X^2 - Y^2 >= B",
          "The shaken quadratic set of formula 100 tested on the difference of the squares. "
          "M1, M2 shake the parts, M3 the factor 2."),
    105: ("as formula 100, then X = abs(X), Y = abs(Y)",
          "The shaken quadratic set of formula 100 folded into the first quadrant each step. "
          "M1, M2 shake the parts, M3 the factor 2."),
    106: ("z0 = 0; X = M1*x^2 + cx - M1*y^2; Y = M2*x*y + cy; escape when X^2 - Y^2 >= B",
          "The scaled quadratic set tested on the difference of the squares, which grows rays. "
          "M1 scales the square, M2 the imaginary part."),
    107: ("z0 = 0; X = i*M1*x^2 + cx - M1*i*y^2; Y = M2*x*y + cy",
          "A quadratic set whose square grows with the iteration count i. M1 is the growth "
          "rate, M2 the imaginary factor."),
    108: ("z0 = (M1, M2); X = x^2 + cx - y^2; Y = M3*x*y + cy",
          "The quadratic set started away from 0. M1 and M2 are the start point, M3 the factor "
          "of the imaginary part."),
    109: ("z0 = 0; X = cos x - M2*sin x + cx - (cos y - M3*sin y); Y = M1*x*y + cy",
          "A trigonometric set: the square's real part is replaced by cosines and sines. M1 is "
          "the imaginary factor, M2 and M3 weigh the sines."),
    110: ("z0 = 0; X = M2*sin x + cx + M3*cos y; Y = M1*x*y + cy",
          "A set whose real part is a sum of a sine and a cosine. M1 is the imaginary factor, "
          "M2 and M3 weigh the sine and the cosine."),
    111: ("z0 = 0; X = M2*x^2 + cx - M2*y^2; Y = M3*x*y + cy; escape when i*M1*(X^2 + Y^2) >= B",
          "A quadratic set whose escape radius shrinks with the iteration count, drawing rings. "
          "M1 sets how fast, M2 and M3 scale the parts."),
    112: ("z0 = 0; X = sqrt(M1*x^2) + cx - sqrt(M2*y^2); Y = M3*x*y + cy",
          "A set of absolute values: the squares are replaced by abs(x) and abs(y). M1 and M2 weigh "
          "them, M3 is the imaginary factor."),
    113: ("z0 = 0; X = tan(M1*x^2) + cx - tan(M2*y^2); Y = M3*x*y + cy",
          "The squares passed through the tangent, which adds echoes beside the main body. M1 "
          "and M2 weigh the squares, M3 is the imaginary factor."),
    114: ("z0 = 0; X = M1*x^2 + cx - M2*y^2; Y = M3*x*y + cy; escape when X^2 / Y^2 >= B",
          "A quadratic set tested on the ratio of the squares: sharp fans meet at the origin. "
          "M1, M2 weigh the squares, M3 the imaginary part."),
    115: ("z0 = 0; Y = abs(M3*x*y + cy); X = -abs(M1*x^2 + cx - M2*y^2)",
          "A quadratic set folded by absolute values, which gives a sail-like shape. M1 and M2 "
          "weigh the squares, M3 the imaginary part."),
    116: ("z0 = c; Z = z^M2 - (M1, M3); escape when X^2 + Y^2 >= B",
          "A filled power set with a fixed constant. M2 is the power, (M1, M3) the constant."),
    117: ("as formula 101; escape when X^2 / Y^2 >= B",
          "The random power set of formula 101 tested on the ratio of the squares. M1 shakes "
          "the power, M2 the constant, M3 the imaginary factor."),
    118: ("z0 = c; z = z - (z^3 - 1) / (M1*z^2) until z is within M2 of a cube root of 1",
          "Root finding for z^3 = 1, coloured by the steps it takes. M1 = 3 is the plain "
          "method, other values relax or overshoot it; M2 is how close counts as found."),
    119: ("z0 = 0; k = M1 +- R*M2; X = (k*abs(x) + cx - k*abs(y)) +- R*M3; "
          "Y = ((M4 + 2)*x*y + cy) +- R*M3",
          "A set of absolute values with a random weight. M1 is the weight, M2 shakes it, M3 "
          "shakes the result, M4 adds to the imaginary factor 2."),
    120: ("z0 = 0; X = M3*(x^2 - y^2) + cx; Y = M4*x*y + cy; escape on a random mix of X and Y",
          "A quadratic set whose escape test mixes X and Y with random weights. M1 and M2 "
          "scale the random mix, M3 and M4 the two parts."),
    121: ("z0 = 0; odd i: X = cx + M1*x^2 - M1*y^2; even i: X = cx + abs(M1*x^2 - M1*y^2); "
          "Y = M2*x*y + cy",
          "A quadratic set that folds the real part on every other step. M1 scales the square, "
          "M2 is the imaginary factor."),
    122: ("z0 = c; X = x + M2*sin(y + tan(M1*y)); Y = y + M2*sin(x + tan(M1*x))",
          "A wave map that shifts each coordinate by a sine of the other: a carpet of swirls. "
          "M1 is the wave frequency, M2 the step."),
    123: ("z0 = c; Z = z^(M1, M2); then X, Y +- R*M3",
          "A complex power with random shaking. (M1, M2) is the complex exponent, M3 the "
          "strength of the shaking."),
    124: ("z0 = (M1, M2); Z = c*(z^2 + (M3, 0)/z^2)",
          "A rational map multiplied by the plane point: round cells full of discs. (M1, M2) "
          "is the start point, M3 weighs the inverse square."),
    125: ("z0 = c + (M3, M4); d = x/y; Z = z^(2, 4) - (d, d)^(M1, M2) + c",
          "A complex power with a ratio-driven correction, which draws curtains. (M1, M2) is "
          "the exponent of the correction, (M3, M4) shifts the start."),
    126: ("z0 = (M1, M2); Z = c^z + z; escape when abs(tan(X^2 + Y^2)) >= B",
          "The plane point raised to the orbit point, tested through the tangent. (M1, M2) is "
          "the start point."),
    127: ("z0 = (M1, M2); Z = log(z^2) + c",
          "A logarithmic map: bubbles and spirals round the origin. (M1, M2) is the start "
          "point."),
    128: ("z0 = 0; every M2-th step s = s + M1; X = s + M3*(x^2 - y^2) + cx; Y = s + M4*x*y + cy",
          "A quadratic set with a shift that grows every M2 steps. M1 is the shift, M2 the "
          "period, M3 and M4 scale the parts."),
    129: ("z0 = 0; X = M1*x^2 + cx + M2*y^2; Y = M3*x^2 + cy - M4*y^2; escape when X + Y >= B",
          "A set of two squared parabolas. M1 to M4 weigh the squares in the real and imaginary "
          "part."),
    130: ("z0 = (M2, M2); fold abs(x), abs(y) at M4 onto M3; s = a^2 + b^2; X = a/s*M1 + cx; "
         "Y = b/s*M1 + cy; escape when s < B",
          "A folded inversion that adds the plane point. M1 scales the inversion, M2 is the "
          "start, M3 and M4 are the fold value and limit."),
    131: ("z0 = c; Z = z^2 + c, plus (M1, M2) when the next character of the text is even",
          "The classic set pushed by a text: each character whose code is even adds (M1, M2). "
          "The program asks for the text when the fractal is opened."),
    132: ("z0 = (M4, 0); Z = z^2 + c; f = trunc(X*Y); even f: Z = Z/M2; odd f: "
          "Z = (M1 + X*M3, Y*M3 + M1)",
          "The quadratic set with a rule picked by the parity of X*Y. M1 and M3 shift and scale "
          "on odd steps, M2 divides on even ones, M4 is the start."),
    133: ("as formula 132 with f = trunc(X/Y)",
          "The parity rule of formula 132 on the ratio X/Y, which cuts rays. M1 and M3 shift "
          "and scale, M2 divides, M4 is the start."),
    134: ("z0 = (M1, M2); Z = z^2; c = (M3*cx, M4*cy); Z = (abs(X), abs(Y)) + c",
          "A folded quadratic set whose plane point is scaled again each step. (M1, M2) is the "
          "start, M3 and M4 scale the plane point."),
    135: ("z0 = (M3, M4); Z = z^M2; c = M1*c; Z = (abs(X), abs(Y)) + c",
          "A folded power set whose plane point grows by M1 each step. M2 is the power, (M3, M4) "
          "the start."),
    136: ("z0 = 0; X = x - M1*cos(y - cos(M3*y)) + cx; Y = y - M2*sin(X - sin(M4*X)) + cy",
          "A wave map that never squares: soft stars and flames. M1 and M2 are the wave "
          "heights, M3 and M4 the inner frequencies."),
    137: ("z0 = (M1, M2); Z = ((M3, 0)/c)^z + (M4, 0)/c",
          "An exponential map of the inverted plane point. (M1, M2) is the start, M3 the base, "
          "M4 weighs the added inverse."),
    138: ("z0 = (M1, M2); if h < M4: Z = z^2 + c; else X = abs(x)/h - M3, Y = abs(y)/h - M3; "
          "h = X^2 + Y^2",
          "A hybrid: the quadratic step inside the radius sqrt(M4), a folded inversion outside "
          "it. (M1, M2) is the start, M3 shifts after the inversion."),
    200: ("z0 = c; X = (x^2 - y^2 - 0.7) +- R*M1; Y = ((M3 +- R*M2)*x*y + 0.27015) +- R*M1",
          "The filled set round (-0.7, 0.27015), shaken by random numbers. M1 shakes both "
          "parts, M2 the factor M3 of the imaginary part."),
    201: ("z0 = c; X = (abs(x)^(M3 +- R*M1) - abs(y)^(M3 +- R*M1) - 0.7) +- R*M2; "
          "Y = (2*x*y + 0.27015) +- R*M2",
          "A filled power set with a random power near M3. M1 shakes the power, M2 the result."),
    202: ("as formula 201; escape when X^2 - Y^2 >= B",
          "The random power set of formula 201 tested on the difference of the squares. M1 "
          "shakes the power M3, M2 the result."),
    203: ("as formula 201; escape when X^2 / Y^2 >= B",
          "The random power set of formula 201 tested on the ratio of the squares. M1 shakes "
          "the power M3, M2 the result."),
    204: ("z0 = c; Z = z^M1 + (-0.7, 0.27015) + (M2 + M3*R2, M2 + M3*R1)",
          "A filled power set round a shaken constant. M1 is the power, M2 shifts the "
          "constant, M3 shakes it."),
    205: ("z0 = c; Z = z^M1 + (M2, M3); X +- R*M4; Z = (abs(X), abs(Y))",
          "A folded filled power set. M1 is the power, (M2, M3) the constant; a non-zero M4 "
          "shakes the real part with random numbers."),
    300: ("z0 = c; u = M1*x; y > M2: Z = (u, M1*y - 2*M2); else Y = M1*y, X = u - 2*M2 "
          "if x > M2",
          "A piecewise linear stretch and cut that draws a triangle of triangles. M1 is the "
          "stretch, M2 where the plane is cut."),
    400: ("w0 = c, z0 = 0; W = (w.x^2 - w.y^2 - 0.7 + M3, w.y*w.x*M4 + 0.27015 + M3); "
          "X = (cx + M1*x^2 - M1*y^2) / W.x; Y = (cy + M2*x*y) / W.y",
          "Two coupled orbits: a quadratic one divided by a filled-set orbit. M1 and M2 scale "
          "the first, M3 and M4 shift and twist the second."),
    401: ("as formula 400 with X = W.x / (cx + M1*x^2 - M1*y^2), Y = W.y / (cy + M2*x*y)",
          "The coupled orbits of formula 400 divided the other way round. M1 and M2 scale the "
          "first orbit, M3 and M4 shift and twist the second."),
    402: ("power-M1 bulb in 3D, marched along a ray through each pixel from -M2 to M2",
          "A three-dimensional bulb seen from the front, coloured by the steps until the ray "
          "hits it. M1 is the power, M2 the ray's half length, M3 the step factor, M4 tenths "
          "of the inner iterations; the bailout sets the hit distance."),
    403: ("z0 = c; box fold at M4 onto M3; ball fold with radii M2 and M1; Z = z*M3 + c; "
          "escape when X^2 + Y^2 > B",
          "A box of folds: the plane is folded at a square and at two circles, then scaled. "
          "M1 and M2 are the circle radii, M3 the scale, M4 the box size."),
    404: ("z0 = c; box fold x at M2 and y at M4 onto M3; z = z*M1^2/r^2; Z = z*M3 + c; "
          "escape when X^2 + Y^2 > B",
          "A box fold followed by an inversion. M1 is the inversion radius, M2 and M4 are the "
          "box sizes, M3 the scale."),
}
FORMULAS[999] = FORMULAS[138]

# The shipped fractal types: file name (without .ini), FRACTAL_NAME, FRACTAL_DESC, formula,
# modifiers, iterations, bailout, view (x1, y1, x2, y2), and optional extras.
#
# Formulas that resisted the first search around a hand-made start, and what was rejected:
#   12   every try near (0.3, 0.3) with a bailout of 0.5 drew one flat lens; negative M1, M2
#        (orbits that fall into the circle) found the grid, with the bailout near 0.4.
#   21   folds near formula 9's start gave colour noise (the orbit sum wraps every few
#        pixels); M3 near 1.25 and a bailout near 0.24 gave lace with large calm areas.
#   125  the start point drew a few flat wedges; the curtains needed a bailout near 60.
#   126  a bailout of 100 on |tan| escapes almost everywhere at once (noise); 22 keeps bands.
#   127  log(z^2) + c barely grows, so a bailout of 100 left the whole view uncoloured; 11 works.
#   130  most folds drew sparse dust; the moon of circles is the calmest we found.
#   138  every start with M4 = 2 drew one flat colour (the inversion keeps orbits from ever
#        reaching the bailout); a core radius M4 of 4 to 8 with M3 near 0.5 to 1 opens it.
#   402  a bailout of 1 (hit distance 0.001 of the step estimate) only drew rings; the bulb
#        appears with a bailout near 0.03 and power near 5.
#   Seahorse Valley at (-0.8, 0)-(-0.7, 0.075) showed only the thin neck between the bulbs;
#   the spiral further up the rim replaced it.
TYPES = [
    ("Classic_Set", "Classic Set", "The quadratic set in full: zoom into its rim.",
     1, (1, 2, 0, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    ("Seahorse_Spiral", "Seahorse Spiral", "A spiral on the rim of the valley between the two "
     "largest bulbs.", 1, (1, 2, 0, 0), 256, 4, (-0.7486, 0.1281, -0.7386, 0.1356)),
    # A view at the edge of double's precision (a pixel of a 1024 x 768 picture is 2.3e-15
    # plane units) round the Misiurewicz point -0.10109636384562216 + 0.95628651080914150 i,
    # whose spiral repeats at every depth: Page Up goes on from here in arbitrary precision.
    ("Classic_Deep_Spiral", "Classic Deep Spiral", "A spiral at the edge of double's "
     "precision: keep zooming in.", 1, (1, 2, 0, 0), 512, 4,
     ("-0.1010963638468222", "0.9562865108082415", "-0.1010963638444222",
      "0.9562865108100415")),
    ("Skewed_Set", "Skewed Set", "The classic set stretched and started off centre.",
     1, (1.1205, 2.4517, 0.2394, -0.5031), 64, 4, (-1.9842, -1.0788, 1.0592, 1.2038)),
    ("Spiral_Islands", "Spiral Islands", "Spirals round the fixed point.",
     2, (-0.0399, 2.076, 0, 0), 128, 4, (-1.683, -1.2623, 1.683, 1.2623)),
    ("Dendrite_Frost", "Dendrite Frost", "A branching frost of thin arms.",
     2, (0.3422, 2.1968, 0, 0), 128, 4, (-1.4575, -1.0931, 1.4575, 1.0931)),
    ("Diagonal_Fingers", "Diagonal Fingers", "Fingers reaching out along the diagonals.",
     3, (-0.0136, 2.3784, 0, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    ("Ratio_Stripes", "Ratio Stripes", "Stripes combed out of the axes.",
     4, (0.1076, 2.9419, 0, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    ("Growing_Star", "Growing Star", "A star whose arms twist more on every step.",
     5, (0.1359, 1.8298, 1.8849, 0.1617), 64, 4, (-1.7962, -1.3613, 1.8337, 1.3613)),
    ("Exponential_Bubbles", "Exponential Bubbles", "Bubbles piled up along one edge.",
     6, (0.3875, 0.1693, 0, 0), 64, 100, (-5.8, -2.625, 1.2, 2.625)),
    ("Orbit_Memory", "Orbit Memory", "A quadratic orbit that remembers where it has been.",
     7, (0.0477, -0.2898, 0, 0), 64, 4, (-2.3025, -1.3613, 1.3275, 1.3613)),
    ("Inversion_Lattice", "Inversion Lattice", "Rings of circles from a folded inversion.",
     8, (-0.0937, -0.1413, 0, 0), 64, 100, (-2.31, -1.7325, 2.31, 1.7325)),
    ("Inversion_Tunnel", "Inversion Tunnel", "A tunnel of rings round the centre.",
     8, (-0.0684, -0.0257, 0, 0), 64, 100, (-4.32, -3.24, 4.32, 3.24)),
    ("Folded_Mirror", "Folded Mirror", "A mirrored pattern of folds and inversions.",
     9, (0.0755, 0.4653, 0.4951, 0.5508), 64, 0.01, (-4.257, -3.1928, 4.257, 3.1928)),
    ("Rational_Magnet", "Rational Magnet", "Bulbs drawn towards a fixed point.",
     10, (-0.2187, -0.5707, 1.8725, 1.0678), 64, 100, (-5.6109, -3.0059, 2.7422, 3.259)),
    ("Polygon_Crystal", "Polygon Crystal", "A crystal of polygons from a piecewise linear map.",
     11, (1.6737, 0, 0, 0), 256, 100, (-11.0, -8.25, 11.0, 8.25)),
    ("Inverse_Swap_Grid", "Inverse Swap Grid", "A grid of tiles where orbits fall inwards.",
     12, (-0.4559, -1.569, 0, 0), 64, 0.39611, (-2.4, -1.8188, 2.4, 1.7812)),
    ("Nested_Squares", "Nested Squares", "Square tiles nested into each other.",
     13, (-0.0954, -0.0863, 0, 0), 64, 100, (-2.4, -1.8, 2.4, 1.8)),
    ("Disc_Spirals", "Disc Spirals", "Spirals of discs on two sides of a line.",
     14, (1.1064, 0.7677, 0.812, -0.3271), 64, 4, (-2.376, -1.782, 2.376, 1.782)),
    ("Turned_Disc_Spirals", "Turned Disc Spirals", "Disc spirals split by a turned line.",
     15, (0.2864, 1.583, 0.743, 0.1655), 64, 4, (-1.9305, -1.4479, 1.9305, 1.4479)),
    ("Split_Rule_Cross", "Split Rule Cross", "A cross with a different rule on its left.",
     16, (-0.0611, 0.5761, 0.5267, 0.4319), 64, 4, (-1.8431, -1.3027, 1.5806, 1.2652)),
    ("Sine_Flowers", "Sine Flowers", "Rows of flowers along the real axis.",
     17, (1, 0, 2, 0), 64, 100, (-2.4, -1.8, 2.4, 1.8)),
    ("Cosine_Flowers", "Cosine Flowers", "Flowers of the cosine.",
     18, (1.3849, -0.0551, 1.3169, 0), 64, 100, (-2.4, -1.8, 2.4, 1.8)),
    ("Tangent_Flowers", "Tangent Flowers", "Flowers and poles of the tangent.",
     19, (0.6504, 0.0152, 2.197, 0), 64, 100, (-2.4, -1.8, 2.4, 1.8)),
    ("Hyperbolic_Diamonds", "Hyperbolic Diamonds", "Crossed bands and diamonds.",
     20, (1.1178, 0.4029, 0, 0), 64, 0.05, (-4.32, -3.24, 4.32, 3.24)),
    ("Orbit_Sum_Lace", "Orbit Sum Lace", "Lace coloured by the summed orbit changes.",
     21, (-0.5726, -0.3718, 1.2517, 0.9042), 64, 0.24017, (-4.32, -3.24, 4.32, 3.24)),
    ("Exponential_Tongues", "Exponential Tongues", "Tongues and spirals of the exponential.",
     22, (1.1523, 0.0554, 0, 0), 64, 0.01, (-2.4, -1.8, 2.4, 1.8)),
    ("Parity_Fans", "Parity Fans", "Fans cut by the parity of x / y.",
     23, (0.4594, 0.7876, 0.8637, 0.2578), 64, 4, (-2.0625, -1.5656, 2.0625, 1.5281)),
    ("Relaxed_Sine_Coast", "Relaxed Sine Coast", "A coast of bays between bands of colour.",
     24, (-0.1545, -0.4638, 0.6895, -0.0449), 64, 100, (-8.0, -6.0, 8.0, 6.0)),
    ("Twin_Square_Cells", "Twin Square Cells", "Cells from two shifted squares.",
     25, (0.5541, 0.2768, 0.8259, 1.6825), 64, 100, (-1.925, -1.4438, 1.925, 1.4438)),
    ("Shaken_Set", "Shaken Set", "The classic set shaken by random numbers.",
     100, (0.4641, -0.2982, 0.2135, 0), 64, 4, (-1.8392, -1.1825, 1.3142, 1.1825)),
    ("Random_Power_Set", "Random Power Set", "A set with a random power near 2.",
     101, (0.1343, 0.4356, 0.493, 0), 64, 4, (-2.1708, -1.1812, 0.9458, 1.1562)),
    ("Random_Power_Rays", "Random Power Rays", "Random power set with rays.",
     102, (0.3077, -0.467, 0.5916, 0), 64, 4, (-2.1825, -1.1838, 1.0075, 1.2087)),
    ("Random_Power_Fold", "Random Power Fold", "Random power set folded into one quadrant.",
     103, (-0.0893, 0.574, 0.2332, 0), 64, 4, (-2.1162, -1.3403, 0.9912, 0.9903)),
    ("Shaken_Rays", "Shaken Rays", "The shaken set with rays.",
     104, (0.2347, -0.4602, -0.0752, 0), 64, 4, (-2.0875, -1.2, 1.1125, 1.2)),
    ("Shaken_Fold", "Shaken Fold", "The shaken set folded into one quadrant.",
     105, (0.5874, -0.5848, 0.3691, 0), 64, 4, (-1.6975, -1.2263, 1.2725, 1.0012)),
    ("Rayed_Set", "Rayed Set", "The scaled set growing rays.",
     106, (0.4719, 2.7479, 0, 0), 64, 4, (-2.1375, -1.2, 1.0625, 1.2)),
    ("Growing_Square", "Growing Square", "A set whose square grows on every step.",
     107, (0.1246, 0.5791, 0, 0), 64, 4, (-2.4325, -1.6931, 2.1325, 1.7306)),
    ("Offset_Start", "Offset Start", "The classic set started away from 0.",
     108, (0.0992, 0.8139, 2.1191, 0), 64, 4, (-1.775, -1.2, 1.425, 1.2)),
    ("Trigonometric_Lagoon", "Trigonometric Lagoon", "Cosines and sines instead of squares.",
     109, (1.3964, 0.8762, 1.4754, 0), 64, 100, (-2.4, -1.8188, 2.4, 1.7812)),
    ("Sine_Cosine_Spine", "Sine Cosine Spine", "A spine of sine and cosine.",
     110, (1.4631, 0.5922, 0.9914, 0), 64, 100, (-2.4937, -1.8, 2.3062, 1.8)),
    ("Shrinking_Rings", "Shrinking Rings", "Rings from an escape radius that shrinks.",
     111, (0.4791, 0.5967, 1.0703, 0), 64, 4, (-1.9333, -1.1812, 1.1833, 1.1562)),
    ("Absolute_Arrow", "Absolute Arrow", "An arrow of absolute values.",
     112, (1.8215, 1.0002, 1.7119, 0), 64, 4, (-2.375, -1.7344, 2.3, 1.7719)),
    ("Tangent_Echoes", "Tangent Echoes", "The tangent of the squares with echoes.",
     113, (1.5079, 0.9984, 1.1791, 0), 64, 4, (-2.3438, -1.8, 2.4562, 1.8)),
    ("Ratio_Fans", "Ratio Fans", "Sharp fans meeting at the origin.",
     114, (0.6045, 0.5766, 1.7255, 0), 64, 4, (-4.2525, -3.24, 4.3875, 3.24)),
    ("Folded_Sail", "Folded Sail", "A sail folded by absolute values.",
     115, (1.0009, 1.3514, 2.3066, 0), 64, 4, (-2.1637, -1.5713, 2.1263, 1.6462)),
    ("Power_Islands", "Power Islands", "Islands of a filled power set.",
     116, (0.785, 2.457, 0.3397, 0), 128, 4, (-1.3775, -1.1019, 1.4275, 1.0019)),
    ("Random_Ratio_Fans", "Random Ratio Fans", "Random power set tested on the ratio.",
     117, (0.0505, -0.1332, 0.1414, 0), 64, 4, (-2.2687, -1.8, 2.5312, 1.8)),
    ("Root_Finder", "Root Finder", "Three basins of the roots of z^3 = 1.",
     118, (5.2362, 0.2108, 0, 0), 64, 100, (-2.0312, -1.5, 1.9688, 1.5)),
    ("Root_Finder_Lace", "Root Finder Lace", "The root basins with a fine lace between.",
     118, (2.2505, 0.0174, 0, 0), 64, 100, (-2.1406, -1.5, 1.8594, 1.5)),
    ("Random_Weight_Star", "Random Weight Star", "A star of randomly weighted values.",
     119, (1.4321, -0.2689, 0.2484, -0.3645), 64, 4, (-2.165, -1.5675, 2.015, 1.5675)),
    ("Random_Mix_Test", "Random Mix Test", "An escape test that mixes X and Y at random.",
     120, (-0.3397, 0.6288, -0.1877, 1.0704), 64, 4, (-2.3813, -1.7812, 2.4188, 1.8188)),
    ("Every_Other_Fold", "Every Other Fold", "A set folded on every other step.",
     121, (0.8791, 1.8813, 0, 0), 64, 4, (-2.1019, -1.5623, 2.0644, 1.5623)),
    ("Swirl_Carpet", "Swirl Carpet", "A carpet of swirls from two waves.",
     122, (0.1407, 0.5807, 0, 0), 64, 100, (-7.9375, -6.0, 8.0625, 6.0)),
    ("Shaken_Complex_Power", "Shaken Complex Power", "A complex power with random shaking.",
     123, (1.0928, 0.0632, 0.2728, 0), 64, 100, (-4.122, -3.0577, 4.392, 3.3277)),
    ("Disc_Cell", "Disc Cell", "A round cell full of discs.",
     124, (0.3294, 0.4176, 0.0181, 0), 64, 100, (-2.3813, -1.8, 2.4188, 1.8)),
    ("Power_Curtains", "Power Curtains", "Curtains of a corrected complex power.",
     125, (-0.6715, -0.0416, 0.5219, -0.547), 64, 58.47119, (-1.2075, -0.3619, 2.2575, 2.2369)),
    ("Tangent_Storm", "Tangent Storm", "A storm of the plane point raised to the orbit.",
     126, (-0.3879, -0.4903, 0, 0), 64, 21.86602, (-4.1175, -3.375, 4.5225, 3.105)),
    ("Logarithm_Bubbles", "Logarithm Bubbles", "Bubbles and spirals of the logarithm.",
     127, (0.4175, -0.0252, 0, 0), 64, 11.16594, (-1.9275, -1.6519, 2.5275, 1.6894)),
    ("Growing_Shift", "Growing Shift", "A set with a shift that grows in steps.",
     128, (0.2197, 3.9218, 0.4293, 1.4854), 64, 4, (-2.6625, -1.8375, 2.1375, 1.7625)),
    ("Two_Parabolas", "Two Parabolas", "A set of two squared parabolas.",
     129, (0.8126, 0.8206, 0.5445, 2.0786), 64, 4, (-2.625, -1.8375, 2.175, 1.7625)),
    ("Folded_Moon", "Folded Moon", "A moon of circles from a folded inversion.",
     130, (1.509, 0.9357, 0.2685, 2.355), 64, 0.48128, (-2.4806, -1.8558, 0.1181, 0.0933)),
    ("Text_Driven_Set", "Text Driven Set", "The classic set pushed by the letters of a text.",
     131, (-0.3265, -0.0488, 0, 0), 64, 4, (-2.2025, -1.2769, 1.1525, 1.2394),
     {"custom": "Mirabo"}),
    ("Parity_Product", "Parity Product", "The classic set ruled by the parity of X*Y.",
     132, (0.1453, 1.0771, 1.2471, -0.1008), 64, 4, (-2.4225, -1.7325, 2.1975, 1.7325)),
    ("Parity_Ratio_Rays", "Parity Ratio Rays", "Rays cut by the parity of X / Y.",
     133, (-0.2234, 0.9026, 0.9447, -0.3616), 64, 4, (-2.115, -1.6331, 2.34, 1.7081)),
    ("Compound_Ship", "Compound Ship", "A folded set whose plane point keeps growing.",
     134, (0.5288, -0.1884, 0.6759, 1.2156), 64, 4, (-2.5238, -1.7334, 1.8487, 1.5459)),
    ("Compound_Power_Web", "Compound Power Web", "A folded power set with a growing point.",
     135, (1.1018, 2.2119, 0.0571, -0.0648), 64, 4, (-2.1362, -1.6819, 2.0987, 1.4944)),
    ("Wave_Star", "Wave Star", "A soft star of waves.",
     136, (0.844, 1.6418, 0.6558, -0.6677), 64, 100, (-5.6813, -4.425, 5.8688, 4.2375)),
    ("Inverted_Exponential", "Inverted Exponential", "Circles of the inverted exponential.",
     137, (0.0846, 0.6108, 1.2846, -0.3851), 64, 100, (-3.2625, -1.8, 1.5375, 1.8)),
    ("Hybrid_Eye", "Hybrid Eye", "Quadratic inside, folded inversion outside.",
     138, (-0.4287, 0.2674, 1.0108, 4.0823), 64, 8.34041, (-2.3625, -1.8375, 2.4375, 1.7625)),
    ("Hybrid_Bloom", "Hybrid Bloom", "The hybrid with a wide quadratic core.",
     999, (-0.5193, 0.1289, 0.4294, 7.5588), 64, 13.36303, (-2.505, -1.7194, 2.28, 1.8694)),
    ("Shaken_Islands", "Shaken Islands", "Filled islands shaken by random numbers.",
     200, (-0.3027, 0.2292, 1.9354, 0), 128, 4, (-1.65, -1.2375, 1.65, 1.2375)),
    ("Random_Power_Frost", "Random Power Frost", "Frost of a random power near M3.",
     201, (-0.211, 0.1887, 1.3189, 0), 128, 4, (-1.595, -1.1963, 1.595, 1.1963)),
    ("Random_Power_Corals", "Random Power Corals", "Corals with rays of a random power.",
     202, (0.4464, 0.3301, 1.9858, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    ("Random_Power_Combs", "Random Power Combs", "Combs of the random power ratio.",
     203, (0.0315, 0.1932, -0.3597, 0), 128, 4, (-2.88, -2.16, 2.88, 2.16)),
    ("Shaken_Constant", "Shaken Constant", "A power set round a shaken constant.",
     204, (2.9565, 0.1403, -0.1284, 0), 128, 4, (-1.4525, -1.105, 1.6275, 1.205)),
    ("Folded_Power_Flower", "Folded Power Flower", "A folded power set, shaken a little.",
     205, (3.4655, -0.49, 0.2493, -0.1753), 128, 4, (-1.64, -1.2394, 1.715, 1.2769)),
    ("Folded_Power_Calm", "Folded Power Calm", "The folded power set without shaking.",
     205, (3.4655, -0.49, 0.2493, 0), 128, 4, (-1.64, -1.2394, 1.715, 1.2769)),
    ("Triangle_of_Triangles", "Triangle of Triangles", "Triangles cut into triangles.",
     300, (1.9816, 1.4002, 0, 0), 64, 100, (-1.7025, -1.4644, 2.7525, 1.8769)),
    ("Stretch_and_Cut_Rings", "Stretch and Cut Rings", "Rings of a stretch and cut.",
     300, (1.1137, 0.7076, 0, 0), 64, 100, (-2.25, -1.7437, 2.55, 1.8562)),
    ("Coupled_Orbits", "Coupled Orbits", "An orbit divided by another one.",
     400, (0.1646, 1.6397, 0.2985, 0.1514), 64, 100, (-2.4, -1.8, 2.4, 1.8)),
    ("Coupled_Orbits_Inverse", "Coupled Orbits Inverse", "The coupled orbits the other way.",
     401, (0.7075, 2.1387, 0.0244, 1.3861), 64, 100, (-2.2713, -1.7737, 2.4588, 1.7737)),
    ("Bulb_Front_View", "Bulb Front View", "A three-dimensional bulb seen from the front.",
     402, (4.785, 1.9409, 0.3788, 1.1206), 64, 0.03297, (-1.3531, -0.9797, 1.2594, 0.9797)),
    ("Folded_Box", "Folded Box", "A box of folds in the plane.",
     403, (0.9794, 1.2102, 1.7188, 1.7935), 64, 100, (-10.6837, -8.0128, 10.6837, 8.0128)),
    ("Folded_Box_Windows", "Folded Box Windows", "A lattice of folded windows.",
     403, (0.8706, 0.8645, 2.0601, 1.9433), 64, 100, (-7.0, -5.25, 7.0, 5.25)),
    ("Box_Inversion", "Box Inversion", "A box fold followed by an inversion.",
     404, (1.703, -0.2391, 2.62, 1.0977), 64, 100, (-7.0, -5.25, 7.0, 5.25)),
]

# The start-up fractal: the whole classic set, with room to zoom.
STANDARD = ("Classic Set", "The quadratic set in full: zoom into its rim.",
            1, (1, 2, 0, 0), 128, 4, (-2.2, -1.2, 1.0, 1.2))

# The intro lowers M1 from 2.6 to -2.6 while it turns the view, so each of these stays
# alive over that whole sweep (checked with find_fractal_parameters.py strip).
INTROS = [
    ("Intro Wave Star", 136, (2.6, 1.6418, 0.6558, -0.6677), 64, 100,
     (-5.6813, -4.425, 5.8688, 4.2375)),
    ("Intro Morphing Set", 1, (2.6, 2, 0, 0), 64, 4, (-2.4, -1.8, 2.4, 1.8)),
    # M2 = 1 keeps q = (M1, M2) away from 0, where the flowers would vanish as M1 crosses 0.
    ("Intro Sine Flowers", 17, (2.6, 1, 2, 0), 64, 100, (-2.4, -1.8, 2.4, 1.8)),
    ("Intro Coupled Orbits", 401, (2.6, 2.1387, 0.0244, 1.3861), 64, 100,
     (-2.2713, -1.7737, 2.4588, 1.7737)),
    ("Intro Coupled Web", 400, (2.6, 1.6397, 0.2985, 0.1514), 64, 100,
     (-2.4, -1.8, 2.4, 1.8)),
]


def real(v):
    # Texts are written as they are (views given to the last decimal).
    return v if isinstance(v, str) else "%.16f" % float(v)


def fractal_text(name, desc, n, mods, iterations, bailout, view, custom="", rotation=0.0):
    random_formula = n in RANDOM or (n == 205 and mods[3] != 0)
    formula, formula_desc = FORMULAS[n]
    used = USED[n]
    keys = [
        ("FUNCTION_NO", "%i" % n),
        ("FRACTAL_NAME", name),
        ("FRACTAL_DESC", desc),
        ("SAVED_BY", AUTHOR),
        ("KNOWN_AUTHOR", AUTHOR),
        ("FORMULA", formula),
        ("FORMULA_DESC", formula_desc),
        ("TIME_CREATED", CREATED),
        ("TIME_CHANGED", ""),
        ("FIXED_PALETTE", "0"),
        ("FIXED_ASPECT_RATIO", "0"),
        ("CYCLE_SPEED", "1"),
        ("CYCLE_DIRECTION", "1"),
        ("ITERATIONS", "%i" % iterations),
        ("MAGNITUDE", real(bailout)),
    ]
    keys += [("MODIFIER_%d" % k, real(mods[k - 1]) if k in used else "") for k in (1, 2, 3, 4)]
    if custom:
        keys.append(("CUSTOM_STRING1", custom))
    keys += [
        ("HAS_IMAGE", "0"),
        ("IMAGE_FILE", ""),
        ("IMAGE_CALC_METHOD", ""),
        ("OVERLAY_IMAGE_ZOOM", ""),
        ("OVERLAY_IMAGE_STRENGTH", ""),
        ("OVERLAY_IMAGE_INJECTION", ""),
        ("RANDOM_FILE", ""),
        ("RANDOM_SEED", "%i" % SEED if random_formula else ""),
        ("X1", real(view[0])),
        ("Y1", real(view[1])),
        ("X2", real(view[2])),
        ("Y2", real(view[3])),
        ("ROTATION", real(rotation)),
        ("TIME_TO_RENDER", ""),
    ]
    for k, v in keys:
        # "#" starts a comment and the browser's details turn "|" into a line break.
        assert "#" not in v and "|" not in v and "\n" not in v and all(ord(c) < 128 for c in v), (name, k)
    lines = ["[FRACTAL]"] + ["%s=%s" % kv for kv in keys]
    # No waypoints: the chain ends at once.
    lines += ["", "[WAYPOINT_001]", "ITERATIONS="]
    return "\n".join(lines) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as fh:
        fh.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", default=DATA)
    args = ap.parse_args()
    types = os.path.join(args.data, "Fractal_Types")
    os.makedirs(types, exist_ok=True)
    names = set()
    for entry in TYPES:
        file, name, desc, n, mods, iterations, bailout, view = entry[:8]
        extra = entry[8] if len(entry) > 8 else {}
        assert file.replace("_", "").isalnum() and file.lower() not in names, file
        assert len(name) <= 36, name  # the browser's list is 36 columns wide
        names.add(file.lower())
        write(os.path.join(types, file + ".ini"),
              fractal_text(name, desc, n, mods, iterations, bailout, view,
                           custom=extra.get("custom", "")))
    missing = set(FORMULAS) - {e[3] for e in TYPES}
    assert not missing, "formulas without a fractal file: %s" % sorted(missing)
    write(os.path.join(args.data, "Data", "Standard.INI"), fractal_text(*STANDARD))
    for k, (name, n, mods, iterations, bailout, view) in enumerate(INTROS, 1):
        write(os.path.join(args.data, "Intros", "Intro%d.INI" % k),
              fractal_text(name, "Played by the intro.", n, mods, iterations, bailout, view))
    print("wrote %d fractal types, Standard.INI and %d intros" % (len(TYPES), len(INTROS)))


if __name__ == "__main__":
    main()
