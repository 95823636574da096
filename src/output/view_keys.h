// The view as texts, for views that the four double edges cannot hold: the centre as decimal
// numbers with as many digits as its precision needs, the extents with their exponents.
// Fractal files write them beside X1 ... Y2 in section FRACTAL and in every waypoint section
// (keys CENTRE_X, CENTRE_Y, WIDTH, HEIGHT); waypoint rows keep them in their last four cells.
//
// The texts are read back only when X1 ... Y2, as written beside them, are the doubles they
// give: a file whose edges were changed by hand (by a program that kept the other keys) then
// means what its edges say.
#pragma once

#include <string>

#include "deep/plane_view.h"

inline constexpr const char* kCentreXKey = "CENTRE_X";
inline constexpr const char* kCentreYKey = "CENTRE_Y";
inline constexpr const char* kWidthKey = "WIDTH";
inline constexpr const char* kHeightKey = "HEIGHT";

struct ViewTexts {
  std::string centreX, centreY, width, height;
  bool Empty() const { return centreX.empty() && centreY.empty() && width.empty() && height.empty(); }
};

// True when the view's nearest doubles do not give it back exactly (and it is a regular
// view): then it needs its texts. A view set from doubles never does.
bool ViewNeedsTexts(const PlaneView& v);

// Texts that give back exactly this view through ViewFromTexts. The centre is written as a
// plain decimal ("-0.7436438870..."), the extents in exponent form ("1.25e-200").
ViewTexts TextsOfView(const PlaneView& v);

// The view of the texts. False (out unchanged) unless all four are plain decimal numbers
// (no "inf", "nan", hexadecimal or junk), both extents are positive and no smaller than the
// view type allows, the centre is one the engine can place at that size, and no text has
// more digits than the deepest view needs (about 9,900 for a centre, 300 for an extent).
// Texts of any length are judged in time proportional to their length.
bool ViewFromTexts(const ViewTexts& t, PlaneView& out);

// True when the view's edges, written as files write reals ("%.16f") and read back, are
// exactly x1, y1, x2, y2.
bool EdgesAsWritten(const PlaneView& v, double x1, double y1, double x2, double y2);

// The most bits a centre read from a text keeps (about 9,900 decimal digits).
inline constexpr long kMaxTextCentreBits = 1L << 15;
