// The pixel loop of deep pictures, written once: a pixel's orbit followed as an offset from a
// reference orbit, one step or composed step at a time, until it escapes, its iterations run
// out or the picture is stopped. Two things change from one use to another:
//   - the offsets (Offsets): the number type the pixel's offset is kept in and how a step is
//     made and tested. Offsets::Advance makes the step (length 1) or composed step (length
//     set) of iterations i … i + length − 1 from the run's point idx and tells how the pixel
//     landed: it goes on, it escaped at the step's last iteration, or it starts again near 0
//     (its offset already made the full value it goes on with);
//   - the runs (Runs): which reference points the pixel steps along and where it goes on from
//     near 0: the one rebase run of the reference orbit (RebaseRun, deep/delta.h), a run
//     computed from 0 at the pixel's own iteration (deep/stepwise_internal.h), or (0, 0)
//     itself, a fixed point of formula 7's step, where the pixel steps its full values
//     (deep/coupled.cpp).
//
// Runs:
//   bool Stopped()                  whether the picture was stopped (looked at every
//                                   kDeepStopCheckSteps steps)
//   int Index(i)                    the run's point of iteration i
//   bool Ends(idx)                  the run has no point after idx (its reference escaped)
//   const auto& Current()           the run the offsets step along
//   OntoZero FromZero(i)            goes on from near 0 at iteration i
//   void Stepped(length)            on by a step or composed step of `length` iterations
// Offsets:
//   using Pixel                     a pixel's state (what the loop holds between steps)
//   static constexpr bool kValues   whether the loop keeps the test values (Square)
//   void OntoZero(p, X, Y)          z = W + z, the full value, where the run ended at W
//     or OntoZero(p, run, idx)      the same from the run's point idx, for offsets that need
//                                   more of it than W (a second point's)
//   void Restarted(p)               after each FromZero
//   Landing Advance(p, run, idx, i, length, d)
//   double Square(p)                X² + Y² of the full point the last Advance tested
//                                   (kValues only)
// Advance also takes the pixel's derivative (NoDerivative or one of deep/derivative.h).
#pragma once

#include "deep/derivative.h"
#include "deep/params.h"

// What a pixel does after a step or composed step: goes on, escapes at the step's last
// iteration, or goes on from near 0 at the iteration after it (its offset already made the
// full value it goes on with).
enum class Landing { kGoOn, kEscaped, kRestart };

// What Runs::FromZero did: the pixel is on a new run; no run could be made (the picture was
// stopped while it was made); or the new run has no point after its first (not even F(0, C) is
// a number).
enum class OntoZero { kOn, kUnmade, kNoPoint };

// FollowOrbit's results besides the escape iteration.
constexpr int kOrbitNever = -1;    // no escape within the iterations, or the picture stopped
constexpr int kOrbitUnmade = -2;   // a run could not be made: the picture was stopped

// The iteration at which the pixel escapes, or kOrbitNever / kOrbitUnmade. With values
// (Offsets::kValues), an escaping pixel's test value and the one before go to *value; the one
// before is 0 where a composed step landed on the escape. A pixel whose new run has no point
// (FromZero says kNoPoint where its run ended) escapes at that iteration, without values.
template <class Runs, class Offsets, class Derivative>
[[gnu::always_inline]] inline int FollowOrbit(Runs& runs, Offsets& o, typename Offsets::Pixel& p,
                                              int iterations, Derivative& d,
                                              DeepEscapeValue* value = nullptr) {
  [[maybe_unused]] double previous = 0.0;  // the test value of the point before (values only)
  int check = kDeepStopCheckSteps;
  for (int i = 0; i < iterations;) {
    if (--check == 0) {
      check = kDeepStopCheckSteps;
      if (runs.Stopped()) break;
    }
    int idx = runs.Index(i);
    if (runs.Ends(idx)) {
      // The run has no next point (its reference escaped): go on from 0 at this iteration
      // with the pixel's own value.
      if constexpr (requires { o.OntoZero(p, runs.Current(), idx); })
        o.OntoZero(p, runs.Current(), idx);
      else
        o.OntoZero(p, runs.Current().re[idx], runs.Current().im[idx]);
      const OntoZero onto = runs.FromZero(i);
      if (onto == OntoZero::kUnmade) return kOrbitUnmade;
      o.Restarted(p);
      if (onto == OntoZero::kNoPoint) return i;
      idx = runs.Index(i);
    }
    int length = 1;
    const Landing landing = o.Advance(p, runs.Current(), idx, i, length, d);
    runs.Stepped(length);
    i += length;  // the iteration after the step's last, i − 1
    if (landing == Landing::kEscaped) {
      if constexpr (Offsets::kValues) *value = {o.Square(p), length == 1 ? previous : 0.0};
      return i - 1;
    }
    if constexpr (Offsets::kValues) previous = o.Square(p);
    if (landing == Landing::kRestart) {
      // Near 0: go on from there at the pixel's next iteration.
      if (runs.FromZero(i) == OntoZero::kUnmade) return kOrbitUnmade;
      o.Restarted(p);
    }
  }
  return kOrbitNever;
}

// The same with the pixel's derivative by pointer: none (NoDerivative) where its type has none.
template <class Runs, class Offsets, class Derivative>
[[gnu::always_inline]] inline int FollowOrbitWith(Runs& runs, Offsets& o,
                                                  typename Offsets::Pixel& p, int iterations,
                                                  Derivative* derivative) {
  if constexpr (Derivative::kOn) {
    return FollowOrbit(runs, o, p, iterations, *derivative);
  } else {
    NoDerivative none;
    return FollowOrbit(runs, o, p, iterations, none);
  }
}
