// The Explore Mode view computed on the render workers while the main thread goes on, for
// animations that draw one frame while the next is computed (the intro).
//
// Start takes the engine's view as it is and computes every cell's colour index into a
// buffer of its own; the console is not touched until Show, which waits for the computation
// and then puts the cells into the console exactly as RenderExploreView would (and keeps the
// snapshot, the time taken and the render pass estimate as it does). Between Start and
// Show or Discard the engine must not change. One computation ahead at a time in the program.
#pragma once

#include <SDL2/SDL_stdinc.h>

#include <thread>
#include <vector>

class Fractal;

class ExploreViewAhead {
 public:
  ExploreViewAhead() = default;
  ~ExploreViewAhead();  // waits for a computation still running and drops it
  ExploreViewAhead(const ExploreViewAhead&) = delete;
  ExploreViewAhead& operator=(const ExploreViewAhead&) = delete;

  // Begins computing f's view (a computation still running is waited for and dropped).
  void Start(Fractal& f);
  bool Started() const { return engine_ != nullptr; }
  // Waits for the computation and shows it; nothing when none was started.
  void Show();
  // Waits for the computation and drops it: the console stays as it is.
  void Discard();

 private:
  void Wait();

  Fractal* engine_ = nullptr;
  std::thread coordinator_;
  int columns_ = 0, rows_ = 0;  // the grid at Start
  std::vector<int> values_;     // row by row, columns_ a row
  Uint32 started_ = 0;
  Uint32 finished_ = 0;
};
