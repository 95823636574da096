// Where formula 136's bounds shortcut holds (engine/formulas.cpp): every modifier, the
// bailout and the point within 1e100, so that a few steps of its boxes stay finite. Shared
// by the scalar loop and the lanes, which take the same records from it. In an unnamed
// namespace: the files built for each instruction set include it too (engine/formula_rows.h
// says why).
#pragma once

#include <cmath>

#include "engine/fractal.h"

namespace {

inline bool WaveBoundsInRange(const Fractal& f, double cx, double cy) {
  constexpr double kLarge = 1e100;
  return std::fabs(f.modifier1) <= kLarge && std::fabs(f.modifier2) <= kLarge &&
         std::fabs(f.modifier3) <= kLarge && std::fabs(f.modifier4) <= kLarge &&
         f.bailout <= kLarge && std::fabs(cx) <= kLarge && std::fabs(cy) <= kLarge;
}

}  // namespace
