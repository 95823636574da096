// The brute force of the quadratic formulas' deep pictures: every pixel iterated in MPFR at a
// precision far above the pixel size with the formula's own reference step
// (deep/formulas.h, deep/stepwise.h), its escape test applied to each point rounded to double. The step
// itself is checked independently against the formula's double loop at shallow depths.
// Pixels lie where tests/support/deep_brute_force.h puts them.
#pragma once

#include <vector>

#include "deep_brute_force.h"
#include "numbers/big_float.h"
#include "deep/coupled.h"
#include "deep/formulas.h"
#include "deep/stepwise.h"
#include "engine/fractal.h"

// The fractal's formula, modifiers, bailout and seed from the picture.
void ConfigureFormula(Fractal& f, const DeepPicture& p);

// The escape iteration of the point (cx, cy), or -1 when it stays within `iterations`; with
// `value`, the continuous escape value of an escaping point from its test values X² + Y²
// (engine/escape_records.h).
int FormulaEscapeOf(const Fractal& f, const deep_family::QuadraticDeep& deep, const BigFloat& cx,
                    const BigFloat& cy, int iterations, long bits, double* value = nullptr);
int FormulaEscapeOf(const Fractal& f, const deep_stepwise::StepwiseDeep& deep, const BigFloat& cx,
                    const BigFloat& cy, int iterations, long bits, double* value = nullptr);
// Formula 7: both of its points iterated in MPFR from the pixel.
int FormulaEscapeOf(const Fractal& f, const deep_coupled::CoupledDeep& deep, const BigFloat& cx,
                    const BigFloat& cy, int iterations, long bits, double* value = nullptr);

// One pixel of a picture of a formula whose step changes with the iteration (100, 105, 107,
// 119, 121, 128, 200), placed as BruteForceFormulaEscapes places it, with its derivative for
// the distance estimate as BruteForceDerivativeAt gives formula 1's: the orbit by the
// formula's own step at the picture's precision, D = (u, w) at 64 bits by the Jacobian of
// each step written out here from the formula's definition, at the point before the step,
// with the iteration's multiplier and, for its absolute values, the sign of what they fold
// (d|v| = sign(v)·dv): D_{n+1} = J_n·D_n + (column step, row step), without the steps for 200
// (c has no part in its step) whose orbit starts at the pixel, D_0 = the steps (else 0).
// Formula 7 too: its two points iterated from the pixel, their derivatives by c carried as
// complex numbers (its step is holomorphic) and taken along the steps at the escape.
BruteForceDerivative FormulaDerivativeAt(const DeepPicture& p, int column, int row);

// The deep path of a formula number that the brute force can follow (any family), or null.
const DeepFormula* BruteForceDeepByNumber(int number);

// Fills p.escapes for p.formula; threads > 1 shares the rows out. With values, each pixel's
// continuous escape value too (-1 where it never escapes).
void BruteForceFormulaEscapes(DeepPicture& p, int threads = 1,
                              std::vector<double>* values = nullptr);
