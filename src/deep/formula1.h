// Formula 1's step as an offset from its reference orbit. The formula is
//   X = M1·x² + cx − M1·y²,  Y = M2·x·y + cy,  from z0 = (M3, M4), escaping when X² + Y² is
//   not below the bailout (a NaN escapes);
// with the pixel at (x + zx, y + zy) and c + dc its offset step is
//   zx' = M1·((2x + zx)·zx − (2y + zy)·zy) + dcx
//   zy' = M2·((x + zx)·zy + y·zx) + dcy
// in which no two large terms cancel, so the offset keeps its relative precision at any depth.
#pragma once

#include "deep/delta.h"
#include "deep/params.h"

class DeepFormula;

struct Formula1Offset {
  template <class O>
  struct Params {
    typename O::V m1, m2;
  };

  template <class O>
  static Params<O> MakeParams(const DeepParams& f) {
    return Params<O>{O::Set(f.modifier1), O::Set(f.modifier2)};
  }

  template <class O>
  static void Apply(const typename O::V& X, const typename O::V& Y, const typename O::V& zx,
                    const typename O::V& zy, const typename O::V& dcx, const typename O::V& dcy,
                    const Params<O>& p, typename O::V& nzx, typename O::V& nzy) {
    const auto tx = O::Add(O::Add(X, X), zx);
    const auto ty = O::Add(O::Add(Y, Y), zy);
    nzx = O::Add(O::Mul(p.m1, O::Sub(O::Mul(tx, zx), O::Mul(ty, zy))), dcx);
    nzy = O::Add(O::Mul(p.m2, O::Add(O::Mul(O::Add(X, zx), zy), O::Mul(Y, zx))), dcy);
  }

  template <class O>
  static auto Escapes(const typename O::V& wx, const typename O::V& wy,
                      const typename O::V& bailout) {
    return O::NotLess(O::Add(O::Mul(wx, wx), O::Mul(wy, wy)), bailout);
  }
  // Escapes is |w|² = wx·wx + wy·wy against the bailout.
  static constexpr bool kEscapesBySquare = true;
};

// The same step where M1 = 1 and M2 = 2 (the classic set), its numbers those of
// Formula1Offset to the bit: M1·v is v, and M2·v is v + v (both exact, infinities and NaNs
// alike), each one operation shorter on the chain of dependent operations from z to z'.
struct Formula1ClassicOffset {
  template <class O>
  using Params = Formula1Offset::Params<O>;

  template <class O>
  static Params<O> MakeParams(const DeepParams& f) {
    return Formula1Offset::MakeParams<O>(f);
  }

  template <class O>
  static void Apply(const typename O::V& X, const typename O::V& Y, const typename O::V& zx,
                    const typename O::V& zy, const typename O::V& dcx, const typename O::V& dcy,
                    const Params<O>&, typename O::V& nzx, typename O::V& nzy) {
    const auto tx = O::Add(O::Add(X, X), zx);
    const auto ty = O::Add(O::Add(Y, Y), zy);
    nzx = O::Add(O::Sub(O::Mul(tx, zx), O::Mul(ty, zy)), dcx);
    const auto v = O::Add(O::Mul(O::Add(X, zx), zy), O::Mul(Y, zx));
    nzy = O::Add(O::Add(v, v), dcy);
  }

  template <class O>
  static auto Escapes(const typename O::V& wx, const typename O::V& wy,
                      const typename O::V& bailout) {
    return Formula1Offset::Escapes<O>(wx, wy, bailout);
  }

  // Whether the step stands for Formula1Offset with these modifiers.
  static bool Applies(double m1, double m2) { return m1 == 1.0 && m2 == 2.0; }
};

// The vector loops, each built for its instruction set and called only after a check of the
// processor; false when none applies. With values, the escape test values too (deep/params.h).
bool Formula1OffsetsVector(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                           const double* dcy, int n, int* out, DeepEscapeValue* values = nullptr);
void Formula1OffsetsAvx512(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                           const double* dcy, int n, int* out, DeepEscapeValue* values = nullptr);
void Formula1OffsetsAvx2(const DeepParams& f, const ReferenceOrbit& orbit, const double* dcx,
                         const double* dcy, int n, int* out, DeepEscapeValue* values = nullptr);

// Formula 1's scalar loops with the distance estimate's derivative (deep/derivative.h) along
// `steps` into derivatives[k] (values may be null), skipping by the tables of `deep`.
void Formula1OffsetsWithDerivatives(const DeepParams& f, const DeepFormula& deep,
                                    const ReferenceOrbit& orbit, const double* dcx,
                                    const double* dcy, int n, int* out, DeepEscapeValue* values,
                                    const DeepPixelSteps& steps,
                                    DeepEscapeDerivative* derivatives);
void Formula1WideOffsetsWithDerivatives(const DeepParams& f, const DeepFormula& deep,
                                        const ReferenceOrbit& orbit, const WideDouble* dcx,
                                        const WideDouble* dcy, int n, int* out,
                                        DeepEscapeValue* values, const DeepPixelSteps& steps,
                                        DeepEscapeDerivative* derivatives);
