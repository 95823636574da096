// A formula's deep path: how its reference orbit is computed in arbitrary precision, and how
// a pixel's orbit is followed as an offset z from that reference orbit Z, with the pixel's
// point c = C + dc:
//     z' = F(Z + z, C + dc) - F(Z, C)      (expanded so that no large terms cancel)
// Rebasing (engine/reference_orbit.h): whenever |Z + z| < |z| the pixel restarts on the
// reference's rebase run with z = Z + z, which keeps z small next to Z and leaves no glitches.
// The escape test, the colour index and the never-escaped colour are the formula's own.
//
// A formula gets a deep path by implementing this interface (see deep_formula1.cpp) and
// adding itself to DeepFormulaOf. The offset arithmetic is written once over an operations
// type O (engine/deep_delta.h), so a wider number type than double can take its place.
#pragma once

#include "engine/big_float.h"
#include "engine/wide_double.h"

class Fractal;
struct ReferenceOrbit;

// Scratch numbers of one reference computation, at its precision.
struct ReferenceScratch {
  explicit ReferenceScratch(long bits) : a(bits), b(bits), c(bits) {}
  BigFloat a, b, c;
};

class DeepFormula {
 public:
  virtual ~DeepFormula() = default;

  // The start point z0 of every orbit (the same for all pixels).
  virtual void StartPoint(const Fractal& f, double& x, double& y) const = 0;
  // One step of the reference orbit, (x, y) <- F((x, y), (cx, cy)), iteration i.
  virtual void ReferenceStep(const Fractal& f, int i, BigFloat& x, BigFloat& y,
                             const BigFloat& cx, const BigFloat& cy,
                             ReferenceScratch& scratch) const = 0;
  // The formula's escape test on an orbit point.
  virtual bool Escapes(const Fractal& f, double x, double y) const = 0;

  // Colour indices of n points C + offset + (dcx[k], dcy[k]) into out[k], exactly as the
  // formula's own loop would give them with unlimited precision.
  virtual void EvaluateOffsets(const Fractal& f, const ReferenceOrbit& orbit, const double* dcx,
                               const double* dcy, int n, int* out) const = 0;

  // log2 of the smallest pixel the offsets resolve: with doubles about 1e-300, where an
  // offset's square would leave double's range.
  virtual double DeepestPixelLog2() const = 0;

  // EvaluateOffsets for offsets below double's range (pixels smaller than
  // DeepestPixelLog2()), which the formula follows in WideDouble (engine/deep_wide.h). A
  // formula without that path gets its offsets as the nearest doubles.
  virtual void EvaluateWideOffsets(const Fractal& f, const ReferenceOrbit& orbit,
                                   const WideDouble* dcx, const WideDouble* dcy, int n,
                                   int* out) const;
  // log2 of the smallest pixel the wide offsets resolve; DeepestPixelLog2() without them.
  virtual double DeepestWidePixelLog2() const { return DeepestPixelLog2(); }
};

// The deep path of the fractal's formula, or null when it has none (or cannot use one now:
// an overlay image is injected).
const DeepFormula* DeepFormulaOf(const Fractal& f);
