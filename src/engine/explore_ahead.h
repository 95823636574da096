// The Explore Mode view computed on the render workers while the main thread goes on, for
// animations that draw one frame while the next is computed (the intro).
//
// Start takes the engine's view as it is and computes every cell's colour index into a
// buffer of its own; the console is not touched until Show, which waits for the computation
// and then puts the cells into the console exactly as RenderExploreView would (and keeps the
// snapshot, the time taken and the render pass estimate as it does). Between Start and
// Show or Discard the engine must not change. One computation ahead at a time in the program.
//
// The workers take whole rows as they become free, and a thread that waits in Show or
// Discard takes rows with them instead of sleeping: every cell's index depends on its
// position alone, so who computes a row never changes the view.
#pragma once

#include <atomic>
#include <cstdint>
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

  // The rows of one computation, for the threads that share them.
  struct Rows {
    const Fractal* engine = nullptr;
    int columns = 0, rows = 0;
    int* values = nullptr;      // row by row, columns a row
    std::atomic<int> next{0};   // the first row no thread has taken
    // Computes rows until none is left to take; true when it took any.
    bool Take();
  };

 private:
  void Wait();

  Fractal* engine_ = nullptr;
  std::thread coordinator_;
  int columns_ = 0, rows_ = 0;  // the grid at Start
  std::vector<int> values_;     // row by row, columns_ a row
  Rows job_;
  uint32_t started_ = 0;
  uint32_t finished_ = 0;
};
