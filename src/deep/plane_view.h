// The view onto the complex plane as the engine holds it: a centre in arbitrary precision
// and the two extents as numbers whose exponent reaches far below double's, so a view can
// be as small as the engine can compute (kDeepestLog2, about 1e-4200) anywhere in the plane.
// The rotation is not part of it (the engine keeps `rotation` beside it).
//
// A view set from four double edges keeps those doubles exactly (ExactDoubles), so every
// double derived from it is what the edges alone give; views made by deep navigation, deep
// fractal files or command lines hold only the centre and extents, and their double edges
// are the nearest doubles.
#pragma once

#include "numbers/big_float.h"

class PlaneView {
 public:
  // The engine's default view, -2.2 .. 0.8 by -1.5 .. 1.5.
  PlaneView();
  // Exactly these edges (x1 left, y1 bottom, x2 right, y2 top); any doubles, even non-finite.
  static PlaneView FromEdges(double x1, double y1, double x2, double y2);
  // The view of this centre and these extents (x2 - x1 and y2 - y1). The centre keeps at
  // least its own precision and as much as the extents need.
  static PlaneView FromCentre(const BigFloat& centreX, const BigFloat& centreY,
                              const BigFloat& width, const BigFloat& height);

  const BigFloat& CentreX() const { return centreX_; }
  const BigFloat& CentreY() const { return centreY_; }
  // Signed: x2 - x1 and y2 - y1 (negative for a view given with its edges swapped).
  const BigFloat& Width() const { return width_; }
  const BigFloat& Height() const { return height_; }

  // True when the view is exactly the four doubles it was set from.
  bool ExactDoubles() const { return exact_; }
  // The edges: exactly the doubles of an exact view, else the nearest doubles.
  void Edges(double& x1, double& y1, double& x2, double& y2) const;
  // Centre and extents are finite numbers and both extents are non-zero.
  bool IsRegular() const;
  // log2 |width| and log2 |height|, valid at any depth.
  double Log2Width() const { return width_.Log2Abs(); }
  double Log2Height() const { return height_.Log2Abs(); }
  long CentrePrecision() const { return centreX_.Precision(); }

  // Deep navigation; each leaves the view no longer ExactDoubles. fx, fy are fractions of
  // |width| and |height|.
  // Both edges of each axis move inwards by fx |width| and fy |height| (outwards when
  // negative): the zoom and stretch, about the centre.
  void MoveEdgesInwards(double fx, double fy);
  // The centre moves by (fx |width|, fy |height|).
  void ShiftCentre(double fx, double fy);
  // New extents about the same centre.
  void SetExtents(const BigFloat& width, const BigFloat& height);

  // The smallest extent the view type takes: 2^-14000, about 1e-4214.
  static constexpr double kDeepestLog2 = -14000.0;

  // Bits the centre keeps beyond the extents' own size: enough to place a pixel of the
  // largest picture (16383 wide) with room to spare, so that moves and zooms never drift.
  static constexpr long kCentreMarginBits = 128;

 private:
  struct Blank {};
  explicit PlaneView(Blank) {}

  // Grows the centre's precision to what the extents now need (never shrinks it, so zooming
  // out and back in returns to the same place).
  void KeepPrecision();

  BigFloat centreX_, centreY_, width_, height_;
  bool exact_ = true;
  double edges_[4] = {-2.2, -1.5, 0.8, 1.5};
};

// The view with the picture's aspect ratio (width x height pixels), about the same centre:
// its smaller extent stays, the other becomes that extent times the ratio (both positive).
// Views that are not regular come back unchanged.
PlaneView AspectCorrectedView(const PlaneView& v, int width, int height);
