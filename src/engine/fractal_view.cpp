// The view onto the complex plane: edges, derived steps, aspect ratio and rotation.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/fractal.h"

namespace {
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kSmallestPixel = 1e-16;
}  // namespace

void Fractal::SetView(double a, double b, double c, double d) {
  view = PlaneView::FromEdges(a, b, c, d);
  DeriveView();
}

void Fractal::SetPlaneView(const PlaneView& v) {
  view = v;
  DeriveView();
}

bool Fractal::ViewInSync() const {
  const double edges[4] = {x1, y1, x2, y2};
  return std::memcmp(edges, derivedEdges_, sizeof edges) == 0;
}

void Fractal::RefreshView() {
  if (ViewInSync())
    DeriveView();
  else
    SetView(x1, y1, x2, y2);
}

void Fractal::DeriveView() {
  double a, b, c, d;
  view.Edges(a, b, c, d);
  x1 = a;
  y1 = b;
  x2 = c;
  y2 = d;
  derivedEdges_[0] = a;
  derivedEdges_[1] = b;
  derivedEdges_[2] = c;
  derivedEdges_[3] = d;
  if (view.ExactDoubles()) {
    extentX = std::fabs(a - c);
    extentY = std::fabs(b - d);
  } else {
    // Below double's precision the edges may coincide; the extents are the view's own.
    extentX = std::fabs(view.Width().ToDouble());
    extentY = std::fabs(view.Height().ToDouble());
  }
  centreX = a + extentX / 2;
  centreY = b + extentY / 2;
  if (mode == kExploreMode) {
    pixelStepX = gridCols > 0 ? extentX / gridCols : 0.0;
    pixelStepY = gridRows > 0 ? extentY / gridRows : 0.0;
  } else {
    pixelStepX = renderWidth > 0 ? extentX / renderWidth : 0.0;
    pixelStepY = renderHeight > 0 ? extentY / renderHeight : 0.0;
  }
}

void Fractal::MakeViewSquare() {
  if (extentX <= extentY) {
    y1 = centreY - extentX / 2;
    y2 = centreY + extentX / 2;
  } else {
    x1 = centreX - extentY / 2;
    x2 = centreX + extentY / 2;
  }
  SetView(x1, y1, x2, y2);
}

void Fractal::CorrectAspectRatio(int width, int height) {
  // Without a picture size there is no ratio to give the view; keep it as it is.
  if (width <= 0 || height <= 0) return;
  if (!view.ExactDoubles() && ViewInSync()) {
    // A view held as centre and extents (below double's precision, say) keeps its centre;
    // doubles would move it to their nearest values.
    SetPlaneView(AspectCorrectedView(view, width, height));
    Invalidate();
    SetStatusMessage("Aspect ratio corrected");
    return;
  }
  MakeViewSquare();
  if (width >= height) {
    const double half = (static_cast<double>(width) / height) * extentX * 0.5;
    x1 = centreX - half;
    x2 = centreX + half;
  } else {
    const double half = (static_cast<double>(height) / width) * extentY * 0.5;
    y1 = centreY - half;
    y2 = centreY + half;
  }
  SetView(x1, y1, x2, y2);
  Invalidate();
  SetStatusMessage("Aspect ratio corrected");
}

void Fractal::SetRotation(double radians) {
  rotation = radians;
  rotationSin = std::sin(radians);
  rotationCos = std::cos(radians);
  Invalidate();
  SetStatusMessage("Rotation set to " + FormatTrimmed(radians, 16));
}

void Fractal::SetRotationDegrees(double degrees) {
  SetRotation(degrees * kRadiansPerDegree);
  char text[512];
  std::snprintf(text, sizeof text, "Rotation set to %.2f degrees", degrees);
  SetStatusMessage(text);
}

double Fractal::GetRotationDegrees() const {
  double d = rotation / kRadiansPerDegree;
  if (!std::isfinite(d)) return 0.0;
  // The remainder keeps the sign and is exact, so it is what subtracting (or adding) 360
  // until the value lies in (-360, 360) gives, for any size of angle; + 0.0 turns -0 into 0.
  return std::fmod(d, 360.0) + 0.0;
}

bool Fractal::BeyondPrecision(double width, double height) const {
  if (renderWidth <= 0 || renderHeight <= 0) return false;
  return width / renderWidth <= kSmallestPixel || height / renderHeight <= kSmallestPixel;
}
