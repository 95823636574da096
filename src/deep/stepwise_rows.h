// The members of the stepwise family (deep/stepwise.h), one row each: what every loop, run
// and test of the family reads about a member instead of its number. A member's step itself
// is written once per operation (OffsetStep and StepJacobian in deep/stepwise_internal.h,
// StepWith in deep/stepwise.cpp, LineariseAt in deep/stepwise_bla.cpp), and its constants of
// each iteration in BuildTable (deep/stepwise.cpp).
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace deep_stepwise {

// The test on the point (X, Y) after a step.
enum class StepTest {
  kSquares,        // escapes unless X² + Y² < bailout (a NaN escapes)
  kDifference,     // escapes unless X² − Y² < bailout (a NaN escapes)
  kSquaresAtLeast  // escapes where X² + Y² >= bailout (a NaN stays)
};

// Where a member's step folds the plane by an absolute value.
enum class StepFold {
  kNone,
  kAxes,           // at x = 0 and at y = 0 (|x|, |y| of the point)
  kUnfoldedAtEven  // at P = 0 at even iterations, P = M1·(x² − y²) the step's unfolded value
};

struct StepRow {
  int number;
  StepTest test;
  StepFold fold;
  // The orbit starts at the pixel's own point (else at 0).
  bool startsAtPoint;
  // c is in the step (else, Julia-type, the pixel only gives the start).
  bool withC;
  // Its escaping points' test values and distance-estimate derivatives are given (the loops
  // of doubles test X² + Y² on the point they give).
  bool givesValues;
  // Its constants read the fractal's text.
  bool readsText;
  // Its runs keep each step's unfolded value, the sign of its fold.
  constexpr bool Unfolds() const { return fold == StepFold::kUnfoldedAtEven; }
};

// By number, ascending.
inline constexpr StepRow kRows[] = {
    //    test                      fold                       point  c      values text
    {100, StepTest::kSquares,       StepFold::kNone,           false, true,  true,  false},
    {104, StepTest::kDifference,    StepFold::kNone,           false, true,  false, false},
    {105, StepTest::kSquares,       StepFold::kAxes,           false, true,  true,  false},
    {107, StepTest::kSquares,       StepFold::kNone,           false, true,  true,  false},
    {119, StepTest::kSquares,       StepFold::kAxes,           false, true,  true,  false},
    {121, StepTest::kSquares,       StepFold::kUnfoldedAtEven, false, true,  true,  false},
    {128, StepTest::kSquares,       StepFold::kNone,           false, true,  true,  false},
    {131, StepTest::kSquares,       StepFold::kNone,           true,  true,  false, true},
    {200, StepTest::kSquaresAtLeast, StepFold::kNone,          true,  false, true,  false},
};

// The row of a member's number (a number of no member does not compile where it is constant).
constexpr const StepRow& RowOf(int number) {
  for (const StepRow& row : kRows)
    if (row.number == number) return row;
  throw "not a member of the stepwise family";
}

// visit(std::integral_constant<int, N>{}) for the member numbered `number`, nothing for a
// number of no member: the one place where a member's number picks its loops.
template <class Visit>
void WithMember(int number, Visit&& visit) {
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (void)((kRows[K].number == number &&
            (visit(std::integral_constant<int, kRows[K].number>{}), true)) ||
           ...);
  }(std::make_index_sequence<std::size(kRows)>{});
}

}  // namespace deep_stepwise
