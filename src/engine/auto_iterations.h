// The automatic iteration count of the program: after the Explore Mode view is computed, the
// count of the next computation comes from that view's own escape counts, by the rule
// mirabo-render's --iterations auto follows (ChooseIterations of engine/picture_colours.h),
// with room between growing and shrinking so that a view at rest keeps one count.
//
// The state is Fractal::autoIterations: 1 on, 0 off, -1 as the view says (on while its
// pictures are computed by the deep path, below double's precision; off above). A fractal
// file keeps 1 and 0 as AUTO_ITERATIONS; a count the user chooses (typed, held keys, the
// wheel) switches it off.
#pragma once

#include <vector>

class Fractal;

// The most iterations the automatic count takes (the most a deep view takes, whose reference
// orbit is kept in memory).
inline constexpr int kMostAutoIterations = 1000000;
// The least it takes.
inline constexpr int kLeastAutoIterations = 256;

// The count all but a thousandth of the escape counts lie at or below (the counts reordered);
// -1 for none.
int EscapeQuantile(std::vector<int>& escapes);

// The escape counts of the points of f's view that escape at its count: every step-th of
// `count` columns (from 0) of every step-th of `rows` rows, as EvaluateRecordRow computes them
// (supersample as there: 0 a point of the grid's cell in Explore Mode, of the picture's
// pixel in Render Mode), on f.renderThreads threads. Empty when stopped through
// f.iterationStop.
std::vector<int> SampleEscapeCounts(Fractal& f, int supersample, int columns, int rows, int step);

// The count after a view computed with n iterations whose escaping points took `escapes`:
//   - n itself while the escapes' quantile q (EscapeQuantile) lies in [n / 8, 3n / 4);
//   - 4n where nothing escaped or q >= 3n / 4 (the count cuts the escapes short);
//   - 2q where q < n / 8 (the count that ChooseIterations gives such a view);
// always within [kLeastAutoIterations, most]. Repeated at one view the counts never turn
// back: after growing q >= 3n / 16 of the new count (no shrinking), after shrinking
// q <= n / 2 (no growing), so a view at rest settles within a few computations.
int NextAutoIterations(std::vector<int> escapes, int n, int most);

// True when the automatic count is on for f's view now.
bool AutoIterationsOn(const Fractal& f);

// After the Explore Mode view is computed: where the automatic count is on, its next count
// from the view's cells (every other cell of every other row) and, when it differs, the new
// count set (the view then computes again). True when the count changed.
bool FollowAutoIterations(Fractal& f);

// A count the user chose: the automatic count is switched off, then n is set.
void SetIterationsByHand(Fractal& f, int n);
