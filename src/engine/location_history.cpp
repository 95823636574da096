#include "engine/location_history.h"

#include "engine/fractal.h"
#include "platform/paths.h"

OverlayLoader reloadOverlayImage = nullptr;

std::vector<LocationEntry>& LocationHistory() {
  static std::vector<LocationEntry> history;
  return history;
}

namespace {
LocationEntry EntryOf(const Fractal& f) {
  LocationEntry e;
  e.iterations = f.iterations;
  e.bailout = f.bailout;
  e.rotation = f.rotation;
  e.seed = f.randomSeed;
  e.hasImage = f.record.hasImage;
  e.imageFile = f.record.imageFile;
  e.imageCalcMethod = f.record.imageCalcMethod;
  e.x1 = f.x1;
  e.x2 = f.x2;
  e.y1 = f.y1;
  e.y2 = f.y2;
  e.view = f.ViewInSync() ? f.view : PlaneView::FromEdges(f.x1, f.y1, f.x2, f.y2);
  e.m1 = f.modifier1;
  e.m2 = f.modifier2;
  e.m3 = f.modifier3;
  e.m4 = f.modifier4;
  e.overlayZoom = f.overlayZoom;
  e.overlayStrength = f.overlayStrength;
  e.overlayInjection = f.overlayInjection;
  return e;
}

bool SameNumber(const BigFloat& a, const BigFloat& b) { return mpfr_equal_p(a.get(), b.get()) != 0; }

// Whether an entry is exactly the location on screen.
bool SameLocation(const LocationEntry& a, const LocationEntry& b) {
  const bool sameView =
      a.view.ExactDoubles() == b.view.ExactDoubles() &&
      (a.view.ExactDoubles() ||
       (SameNumber(a.view.CentreX(), b.view.CentreX()) &&
        SameNumber(a.view.CentreY(), b.view.CentreY()) &&
        SameNumber(a.view.Width(), b.view.Width()) && SameNumber(a.view.Height(), b.view.Height())));
  return sameView && a.x1 == b.x1 && a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2 &&
         a.iterations == b.iterations && a.bailout == b.bailout && a.rotation == b.rotation &&
         a.seed == b.seed && a.hasImage == b.hasImage && a.imageFile == b.imageFile &&
         a.imageCalcMethod == b.imageCalcMethod && a.m1 == b.m1 && a.m2 == b.m2 &&
         a.m3 == b.m3 && a.m4 == b.m4 && a.overlayZoom == b.overlayZoom &&
         a.overlayStrength == b.overlayStrength && a.overlayInjection == b.overlayInjection;
}
}  // namespace

void PushLocation(Fractal& f) { LocationHistory().push_back(EntryOf(f)); }

namespace {
bool LoadOverlayFile(Fractal& f, const std::string& stored) {
  if (!reloadOverlayImage) return false;
  // The name comes from a fractal file; it may not reach outside the overlay folder.
  std::string path;
  if (!JoinInside(f.overlayFolder, stored, path)) return false;
  return reloadOverlayImage(f, path);
}
}  // namespace

bool StepBackInHistory(Fractal& f) {
  auto& history = LocationHistory();
  if (history.empty()) {
    f.SetStatusMessage("Nowhere to jump");
    return false;
  }
  // A gesture records the view after it, so the last entry is then the view on screen and
  // the one to go back to is before it; a dialog records the view before its change, which
  // is itself the one to go back to.
  if (history.size() > 1 && SameLocation(history.back(), EntryOf(f))) history.pop_back();
  const LocationEntry e = history.back();
  if (e.view.ExactDoubles())
    f.SetView(e.x1, e.y1, e.x2, e.y2);
  else
    f.SetPlaneView(e.view);
  f.SetIterations(e.iterations);
  f.SetBailout(e.bailout);
  f.SetRotation(e.rotation);
  f.randomSeed = e.seed;
  f.modifier1 = e.m1;
  f.modifier2 = e.m2;
  f.modifier3 = e.m3;
  f.modifier4 = e.m4;
  f.record.hasImage = e.hasImage;
  f.record.imageCalcMethod = e.imageCalcMethod;
  f.Invalidate();
  if (e.imageFile != f.record.imageFile) {
    f.record.imageFile = e.imageFile;
    if (!LoadOverlayFile(f, e.imageFile)) f.record.hasImage = 0;
  }
  f.overlayZoom = e.overlayZoom;
  f.overlayStrength = e.overlayStrength;
  f.overlayInjection = e.overlayInjection;
  // The restored entry stays as the last one: it is now the view on screen, so the next
  // Backspace removes it and goes one step further back (removing it here as well would
  // skip every other step).
  f.SetStatusMessage(history.size() < 2 ? "Reached starting location"
                                        : "Jumped to previous location");
  return true;
}

