// Small steps through the plane and the parameters: zoom, stretch, move, pan, rotate, the
// modifier and overlay steps and a new random seed. Every step invalidates the view and says
// what it did in the status message.
//
// Steps are sized from the view itself (so flying feels the same at every depth) and scaled
// by speedFactor (so the pace does not depend on how long a frame takes).
#pragma once

class Fractal;

// Views of double edges above double's precision move in doubles exactly as they always
// have. Below it (and on for a view made there) the steps work on the view in arbitrary
// precision (Fractal::view), when the formula has a deep path and DEEP_ZOOM allows it.
// True when the next step works on the arbitrary-precision view.
bool NavigatesDeep(const Fractal& f);

class PlaneView;
// True when `next` cannot be shown: folded, of no size, or a Render Mode pixel at or below
// the deepest the fractal's formula computes (double's 1e-16 without a deep path).
bool DeepZoomRefused(const Fractal& f, const PlaneView& next);

// a, b: +1 in, -1 out, 0 leaves that axis alone. Zooming in is refused ("End of precision")
// below the precision of a Render Mode pixel: double's, or the deep path's where it applies.
void Zoom(Fractal& f, double a, double b);
// a = +1 right, b = -1 up, in screen directions whatever the rotation.
void Move(Fractal& f, double a, double b);
// Shifts the view by fractions of its size (the mouse drift); no message.
void Pan(Fractal& f, double a, double b);
// +1 turns left, -1 right.
void Rotate(Fractal& f, double direction);
// Stores each changed modifier the fractal uses; the unused ones keep their values.
void SetModifiers(Fractal& f, double m1, double m2, double m3, double m4);
// Stores each changed value while an overlay image is loaded.
void SetOverlayParameters(Fractal& f, double zoom, double strength, int injection);
// A new seed for a random fractal.
void Randomize(Fractal& f);

// The one-step bailout changes of the Insert and Delete keys, by parameter step d: the step
// shrinks with the bailout so small bailouts stay reachable; down never goes below 0.0001.
double BailoutUp(double bailout, double d);
double BailoutDown(double bailout, double d);
