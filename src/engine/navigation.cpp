#include "engine/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/deep_render.h"
#include "engine/fractal.h"

namespace {
constexpr double kSmallestBailout = 0.0001;

std::string Formatted(const char* format, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
}  // namespace

bool NavigatesDeep(const Fractal& f) {
  // Edges assigned directly are the view that was meant, in doubles.
  if (!f.ViewInSync()) return false;
  if (!f.view.ExactDoubles()) return true;
  return DeepZoomAvailable(f) && f.BeyondPrecision(f.extentX, f.extentY);
}

bool DeepZoomRefused(const Fractal& f, const PlaneView& next) {
  // A view folded over itself (or with no size) is as unusable as one too small.
  if (!next.IsRegular() || next.Width().Sign() <= 0 || next.Height().Sign() <= 0) return true;
  const double lw = next.Log2Width(), lh = next.Log2Height();
  if (lw <= PlaneView::kDeepestLog2 || lh <= PlaneView::kDeepestLog2) return true;
  if (f.renderWidth <= 0 || f.renderHeight <= 0) return false;
  const double limit = DeepestPixelLog2(f);
  return lw - std::log2(f.renderWidth) <= limit || lh - std::log2(f.renderHeight) <= limit;
}

void Zoom(Fractal& f, double a, double b) {
  const double s = f.speedFactor * f.zoomStep;
  bool deep = NavigatesDeep(f);
  if (!deep) {
    const double dx = s * a * f.extentX;
    const double dy = s * b * f.extentY;
    const double nx1 = f.x1 + dx, nx2 = f.x2 - dx;
    const double ny1 = f.y1 + dy, ny2 = f.y2 - dy;
    bool refused = false;
    if (a > 0 || b > 0) {
      // A view that would fold over itself is as unusable as one below pixel precision, and
      // without a render size the pixel test alone would let it through.
      const double w = nx2 - nx1, h = ny2 - ny1;
      refused = f.BeyondPrecision(w, h) || !(w > 0) || !(h > 0);
    }
    if (!refused) {
      f.SetView(nx1, ny1, nx2, ny2);
    } else if (DeepZoomAvailable(f) && f.ViewInSync()) {
      // Past double's precision the view goes on in arbitrary precision.
      deep = true;
    } else {
      f.SetStatusMessage("End of precision", 1);
      return;
    }
  }
  if (deep) {
    PlaneView next = f.view;
    next.MoveEdgesInwards(s * a, s * b);
    if ((a > 0 || b > 0) && DeepZoomRefused(f, next)) {
      f.SetStatusMessage("End of precision", 1);
      return;
    }
    f.SetPlaneView(next);
  }
  f.Invalidate();
  if (a != b)
    f.SetStatusMessage("Stretching / shrinking fractal");
  else if (a > 0)
    f.SetStatusMessage("Zooming in");
  else
    f.SetStatusMessage("Zooming out");
}

namespace {
// The deep view's centre moves by (fx |width|, fy |height|).
void ShiftCentre(Fractal& f, double fx, double fy) {
  PlaneView next = f.view;
  next.ShiftCentre(fx, fy);
  f.SetPlaneView(next);
}
}  // namespace

void Move(Fractal& f, double a, double b) {
  // Whole multiples of the step only, so a move never lands between two cells; at least
  // one, or a held key would stop moving at high frame rates (factor below 0.5).
  const double k = std::max(1.0, std::trunc(f.speedFactor + 0.5));
  const double fx = (a * f.rotationCos + b * f.rotationSin) * f.moveStepX * k;
  const double fy = (a * f.rotationSin - b * f.rotationCos) * f.moveStepY * k;
  if (NavigatesDeep(f)) {
    ShiftCentre(f, fx, fy);
  } else {
    const double dx = (a * f.rotationCos + b * f.rotationSin) * f.extentX * f.moveStepX * k;
    const double dy = (a * f.rotationSin - b * f.rotationCos) * f.extentY * f.moveStepY * k;
    f.SetView(f.x1 + dx, f.y1 + dy, f.x2 + dx, f.y2 + dy);
  }
  f.Invalidate();
  f.SetStatusMessage("Moving");
}

void Pan(Fractal& f, double a, double b) {
  if (NavigatesDeep(f)) {
    ShiftCentre(f, (a * f.rotationCos + b * f.rotationSin) * f.speedFactor,
                (a * f.rotationSin - b * f.rotationCos) * f.speedFactor);
  } else {
    const double dx = (a * f.rotationCos + b * f.rotationSin) * f.extentX * f.speedFactor;
    const double dy = (a * f.rotationSin - b * f.rotationCos) * f.extentY * f.speedFactor;
    f.SetView(f.x1 + dx, f.y1 + dy, f.x2 + dx, f.y2 + dy);
  }
  f.Invalidate();
}

void Rotate(Fractal& f, double direction) {
  // Not through SetRotation: that would report the angle instead of the gesture.
  f.rotation += f.speedFactor * f.rotateStep * direction;
  f.rotationCos = std::cos(f.rotation);
  f.rotationSin = std::sin(f.rotation);
  f.Invalidate();
  f.SetStatusMessage(direction == 1 ? "Rotating Left" : "Rotating Right");
}

void SetModifiers(Fractal& f, double m1, double m2, double m3, double m4) {
  double* const current[4] = {&f.modifier1, &f.modifier2, &f.modifier3, &f.modifier4};
  const double wanted[4] = {m1, m2, m3, m4};
  static const char* const kMessages[4] = {
      "Fractal Modifier 1 set to %.3f", "Fractal Modifier 2 set to %.3f",
      "Fractal Modifier 3 set to %.3f", "Fractal Modifier 4 set to %.3f"};
  for (int k = 0; k < 4; ++k) {
    if (wanted[k] == *current[k] || !f.record.modifierUsed[k]) continue;
    *current[k] = wanted[k];
    f.SetStatusMessage(Formatted(kMessages[k], wanted[k]));
  }
  f.Invalidate();
}

void SetOverlayParameters(Fractal& f, double zoom, double strength, int injection) {
  // Without an image the values would change nothing visible, and the user would lose the
  // ones the next image should start from.
  if (f.overlayPixels) {
    if (zoom != f.overlayZoom) {
      f.overlayZoom = zoom;
      f.SetStatusMessage(Formatted("Overlay Image Zoom set to %.3f", zoom));
    }
    if (strength != f.overlayStrength) {
      f.overlayStrength = strength;
      f.SetStatusMessage(Formatted("Overlay Image Strength set to %.3f", strength));
    }
    if (injection != f.overlayInjection) {
      f.overlayInjection = injection;
      char text[64];
      std::snprintf(text, sizeof text, "Overlay Image Injection set to %i", injection);
      f.SetStatusMessage(text);
    }
  }
  f.Invalidate();
}

void Randomize(Fractal& f) {
  if (!f.record.isRandom) {
    f.SetStatusMessage("Current Fractal is not random");
    return;
  }
  // Fifteen bits, the range the random-bit files are measured against (glibc's rand() would
  // reach 2^31 - 1 and a file of 100000 bytes would then bound the seeds).
  int seed = std::rand() % 32768;
  // Seeds index the random-bit table. A named file whose bits did not load leaves no table
  // to index, so the seed is then the plain draw, as for a fractal without a file.
  if (!f.record.randomFile.empty() && f.randomBitCount > 0) seed %= f.randomBitCount;
  f.randomSeed = seed;
  f.Invalidate();
  char text[64];
  std::snprintf(text, sizeof text, "Fractal randomized, new Seed: %i", seed);
  f.SetStatusMessage(text);
}

double BailoutUp(double b, double d) {
  if (b < 0.001) return b + d / 100;
  if (b < 0.01) return b + d / 10;
  if (b < 10) return b + d;
  return b + 100 * d;
}

double BailoutDown(double b, double d) {
  double result = b;
  if (b > 10)
    result = b - 100 * d;
  else if (b > 0.01)
    result = b - d;
  else if (b > 0.001)
    result = b - d / 10;
  else if (b > kSmallestBailout)
    result = b - d / 100;
  return result <= kSmallestBailout ? kSmallestBailout : result;
}
