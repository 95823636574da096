// The members of the stepwise family (deep/stepwise.h), one row each: what every loop, run
// and test of the family reads about a member instead of its number. The step's shape and
// coefficients in a row serve its offsets and Jacobian (OffsetStep and StepJacobian in
// deep/stepwise_internal.h) and its linearisation (LineariseAt in deep/stepwise_bla.cpp); the
// step in arbitrary precision (StepWith) and the constants of each iteration (BuildTable) are
// each member's own code in deep/stepwise.cpp.
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace deep_stepwise {

// The test on the point (X, Y) after a step.
enum class StepTest {
  kSum,         // escapes unless X² + Y² < bailout (a NaN escapes)
  kDifference,  // escapes unless X² − Y² < bailout (a NaN escapes)
  kSumAtLeast   // escapes where X² + Y² >= bailout (a NaN stays)
};

// The form of the step from (x, y), before c (where the row takes it) and the shifts; q and w
// are the row's coefficients.
enum class StepShape {
  kSquare,      // q·(x² − y²), w·x·y; with the fold of P = q·(x² − y²), |P| at even iterations
  kAbsProduct,  // x² − y², w·|x|·|y|
  kAbsLinear    // q·(|x| − |y|), w·x·y
};

// Where a coefficient of the step comes from: a constant, the table's multiplier of the
// iteration (StepTable::multiplier), or the fractal's modifiers (M4 + 2 too).
enum class Coefficient { kOne, kTwo, kTable, kM1, kM2, kM3, kM4, kM4Plus2 };

// The constants of each iteration in the table (StepTable): the multiplier and the shifts.
enum class StepConstants {
  kFixed,       // none changes with the iteration
  kDrawn,       // 2 ± M3 (r2), shifts r1·2M1 and r3·2M2, drawn each iteration
  kDrawnAbs,    // M1 ± M2 (r1), shifts r2·2M3 and r3·2M3
  kDrawnJulia,  // M3 ± M2 (r2), shifts r1·2M1 and r3·2M1
  kIteration,   // i·M1
  kGrowing,     // the shift grown by M1 every period of M2 iterations (1 below |M2| < 1)
  kText         // a shift of 1 where the fractal's text has an even character at i
};

// Where a member's step folds the plane by an absolute value.
enum class StepFold {
  kNone,
  kAxes,           // at x = 0 and at y = 0 (|x|, |y| of the point)
  kUnfolded  // at P = 0 at even iterations, P = M1·(x² − y²) the step's unfolded value
};

struct StepRow {
  int number;
  StepShape shape;
  Coefficient q, w;
  StepConstants constants;
  StepTest test;
  StepFold fold;
  // The orbit starts at the pixel's own point (else at 0).
  bool startsAtPoint;
  // c is in the step (else, Julia-type, the pixel only gives the start).
  bool withC;
  // Its escaping points' test values and distance-estimate derivatives are given (the loops
  // of doubles test X² + Y² on the point they give).
  bool givesValues;
  // Its runs keep each step's unfolded value, the sign of its fold.
  constexpr bool Unfolds() const { return fold == StepFold::kUnfolded; }
  // Its constants read the fractal's text.
  constexpr bool ReadsText() const { return constants == StepConstants::kText; }
};

namespace rows {
using enum StepShape;
using enum Coefficient;
using enum StepTest;
using enum StepFold;
using enum StepConstants;
// By number, ascending.
inline constexpr StepRow kAll[] = {
    //    shape        q       w         constants    test         fold       point  c      values
    {100, kSquare,     kOne,   kTable,   kDrawn,      kSum,        kNone,     false, true,  true},
    {104, kSquare,     kOne,   kTable,   kDrawn,      kDifference, kNone,     false, true,  false},
    {105, kAbsProduct, kOne,   kTable,   kDrawn,      kSum,        kAxes,     false, true,  true},
    {107, kSquare,     kTable, kM2,      kIteration,  kSum,        kNone,     false, true,  true},
    {119, kAbsLinear,  kTable, kM4Plus2, kDrawnAbs,   kSum,        kAxes,     false, true,  true},
    {121, kSquare,     kM1,    kM2,      kFixed,      kSum,        kUnfolded, false, true,  true},
    {128, kSquare,     kM3,    kM4,      kGrowing,    kSum,        kNone,     false, true,  true},
    {131, kSquare,     kOne,   kTwo,     kText,       kSum,        kNone,     true,  true,  false},
    {200, kSquare,     kOne,   kTable,   kDrawnJulia, kSumAtLeast, kNone,     true,  false, true},
};
}  // namespace rows
inline constexpr const auto& kRows = rows::kAll;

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
