// The random numbers of the random formulas.
//
// Our own linear congruential generator rather than rand(): its sequence is fixed, so a
// random fractal file shows the same picture on every machine. A formula makes a local
// generator seeded at the start of each call; the state lives on the calling thread's stack,
// so worker threads never share it and a pixel never depends on the pixels before it.
#pragma once

#include <cstdint>

class FormulaRandom {
 public:
  explicit FormulaRandom(int seed) : state_(static_cast<uint32_t>(seed)) {}

  // 0 … 32767.
  int Draw() {
    state_ = state_ * 214013u + 2531011u;  // unsigned: wraps modulo 2^32
    return static_cast<int>((state_ >> 16) & 32767u);
  }

  // A number in [0, 1].
  double Next() { return Draw() / 32767.0; }

 private:
  uint32_t state_;
};
