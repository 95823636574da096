// The parameter dialogs: one-value boxes, the parameters and modifiers forms and the
// aspect-ratio choice. Built from the widgets only; nothing is kept between calls.
//
// The boxes show rounded texts (a bailout of 12.3456 as 12.346, the view edges with 16
// decimals). Reading those texts back would change a value the user never touched, so a
// field whose text is still the one shown keeps the exact current value.
#include "tui/parameter_dialogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "engine/auto_iterations.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/navigation.h"
#include "tui/widgets.h"

namespace {

// Colours of every dialog here: white on blue boxes, the field being edited white on black.
constexpr int kBoxForeground = 15, kBoxBackground = 1;
constexpr int kFieldForeground = 15, kFieldBackground = 0;

std::string IntText(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", n);
  return text;
}

// The number a decimal field stands for.
double RealOf(const std::string& text, const std::string& shown, double current) {
  return text == shown ? current : std::atof(text.c_str());
}

// A seed as a 32-bit atol would read it: beyond the int range it stops at the range's end
// instead of wrapping.
int SeedOf(const std::string& text) {
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

double Modifier(const Fractal& f, int k) {
  const double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  return m[k - 1];
}

void StoreModifier(Fractal& f, int k, double value) {
  double* const m[4] = {&f.modifier1, &f.modifier2, &f.modifier3, &f.modifier4};
  *m[k - 1] = value;
}

// In Render Mode the console holds no picture of its own, only what the last box left there.
void ClearBehindRenderMode(const Fractal& f) {
  if (f.mode == kRenderMode) qConsole_Clear(0, 15, 0, 0);
}

// One value in a centred box; false when the user cancelled (or closed the window). text
// holds what was typed, or the shown text when nothing was.
bool AskValue(Fractal& f, const std::string& shown, const std::string& title,
              const std::string& label, int maxLength, int kind, std::string& text) {
  ClearBehindRenderMode(f);
  const int confirmed = TuiInputBox(text, shown, title, label, maxLength, 0, 0, kind, 1,
                                    kBoxForeground, kBoxBackground, kFieldForeground,
                                    kFieldBackground);
  return confirmed == 1 && !console.consoleQuit;
}

FormField Field(int kind, int width, const std::string& label, const std::string& value) {
  FormField field;
  SetFormField(field, kind, width, label, value, 0, 1);
  return field;
}

FormField Separator() {
  FormField field;
  SetFormField(field, kFieldSeparator, 0, "", "", 0, 1);
  return field;
}

// A form of ours: "OK" gives 0, "CANCEL" 1, Escape -1. A window closed inside it counts as
// cancelled (the form itself would report the button that had the focus).
int RunForm(std::vector<FormField>& rows, int count, int spacing, const std::string& title) {
  const int result = TuiForm(rows, count, spacing, title, 0, 1, kBoxForeground, kBoxBackground,
                             kBoxForeground, kBoxBackground, kFieldForeground,
                             kFieldBackground, "OK", "CANCEL");
  return console.consoleQuit ? -1 : result;
}

// One edge pair of a typed view, lower edge first.
void Order(double& low, double& high) {
  if (low > high) std::swap(low, high);
}

// A decimal text that reads back as exactly this double.
std::string ExactText(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

// Bits that keep every digit of a typed decimal text, and at least `least`.
long BitsForText(const std::string& text, long least) {
  return std::max(least, static_cast<long>(text.size()) * 10 / 3 + 64);
}

// The number a field of the view stands for, in arbitrary precision: the current value when
// the text is still the one shown, else the typed text (emptied: 0). False for a text that is
// no number.
bool BigOf(const std::string& text, const std::string& shown, const BigFloat& current,
           long least, BigFloat& out) {
  if (text == shown) {
    out = current;
    return true;
  }
  if (text.empty()) {
    out = BigFloat(least);
    return true;
  }
  return BigFloat::Parse(text, BitsForText(text, least), out);
}

// A view of typed edges that double's precision cannot show, made in arbitrary precision from
// the texts themselves; false when it is still too small for the fractal (or folded).
bool DeepViewFromEdges(const Fractal& f, const std::string* texts, PlaneView& out) {
  long bits = 64;
  for (int i = 0; i < 4; ++i) bits = std::max(bits, BitsForText(texts[i], 64));
  BigFloat e[4];
  for (int i = 0; i < 4; ++i)
    if (!BigFloat::Parse(texts[i].empty() ? "0" : texts[i], bits, e[i])) return false;
  // x1, x2, y1, y2, each pair lower edge first.
  for (int pair : {0, 2})
    if (mpfr_cmp(e[pair].get(), e[pair + 1].get()) > 0) std::swap(e[pair], e[pair + 1]);
  BigFloat cx(bits + 2), cy(bits + 2), w(bits + 2), h(bits + 2);
  mpfr_add(cx.get(), e[0].get(), e[1].get(), MPFR_RNDN);
  mpfr_div_2ui(cx.get(), cx.get(), 1, MPFR_RNDN);
  mpfr_add(cy.get(), e[2].get(), e[3].get(), MPFR_RNDN);
  mpfr_div_2ui(cy.get(), cy.get(), 1, MPFR_RNDN);
  mpfr_sub(w.get(), e[1].get(), e[0].get(), MPFR_RNDN);
  mpfr_sub(h.get(), e[3].get(), e[2].get(), MPFR_RNDN);
  out = PlaneView::FromCentre(cx, cy, w, h);
  return !DeepZoomRefused(f, out);
}

// The view rows of the parameters form below double's precision: the centre with the digits
// the depth needs, and the extents with their exponents (text fields, so "1.5e-250" can be
// typed).
struct DeepViewRows {
  std::string centreX, centreY, width, height;
  explicit DeepViewRows(const Fractal& f) {
    const int decimals = CentreDecimals(f);
    centreX = f.view.CentreX().ToFixed(decimals);
    centreY = f.view.CentreY().ToFixed(decimals);
    width = f.view.Width().ToScientific(17);
    height = f.view.Height().ToScientific(17);
  }
};

}  // namespace

std::string FormatReal(double x, bool shortForm) {
  return FormatTrimmed(x, shortForm && std::fabs(x) >= 1 ? 3 : 16);
}

// ---- one-value boxes ---------------------------------------------------------------------

void AskIterations(Fractal& f, bool history) {
  const std::string shown = IntText(f.iterations);
  std::string text;
  if (!AskValue(f, shown, "Set Iterations", "Iterations", 6, kFieldInteger, text)) return;
  const int n = std::atoi(text.c_str());
  if (n == f.iterations) return;
  if (history) PushLocation(f);
  // A typed count holds: the automatic count is off until the colouring dialog turns it on.
  SetIterationsByHand(f, n);
}

void AskBailout(Fractal& f, bool history) {
  const std::string shown = FormatReal(f.bailout, true);
  std::string text;
  if (!AskValue(f, shown, "Set Bailout", "Bailout value", 25, kFieldDecimal, text)) return;
  const double b = RealOf(text, shown, f.bailout);
  if (b == f.bailout) return;
  if (history) PushLocation(f);
  f.SetBailout(b);
}

void AskRotation(Fractal& f) {
  const double degrees = f.GetRotationDegrees();
  const std::string shown = FormatReal(degrees, true);
  std::string text;
  if (!AskValue(f, shown, "Set Rotation", "Rotation (degrees)", 25, kFieldDecimal, text))
    return;
  const double d = RealOf(text, shown, degrees);
  if (d == degrees) return;
  PushLocation(f);
  f.SetRotationDegrees(d);
}

void AskModifier(Fractal& f, int k) {
  if (k < 1 || k > 4) return;
  const double current = Modifier(f, k);
  const std::string shown = FormatReal(current, true);
  const std::string number = IntText(k);
  std::string text;
  if (!AskValue(f, shown, "Set Fractal Modifier " + number, "Fractal Modifier " + number, 25,
                kFieldDecimal, text))
    return;
  const double m = RealOf(text, shown, current);
  if (m == current) return;
  double all[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  all[k - 1] = m;
  SetModifiers(f, all[0], all[1], all[2], all[3]);
}

void AskRandomSeed(Fractal& f) {
  std::string text;
  if (!AskValue(f, IntText(f.randomSeed), "Set Random Seed", "Random Seed", 11, kFieldInteger,
                text))
    return;
  const int seed = SeedOf(text);
  if (seed == f.randomSeed) return;
  f.randomSeed = seed;
  f.Invalidate();
}

void AskStatusField(Fractal& f, StatusField field) {
  switch (field) {
    case StatusField::Iterations: AskIterations(f, false); break;
    case StatusField::Bailout: AskBailout(f, false); break;
    case StatusField::Modifier1: AskModifier(f, 1); break;
    case StatusField::Modifier2: AskModifier(f, 2); break;
    case StatusField::Modifier3: AskModifier(f, 3); break;
    case StatusField::Modifier4: AskModifier(f, 4); break;
    case StatusField::Seed: AskRandomSeed(f); break;
    case StatusField::None: break;
  }
}

// ---- the parameters form -------------------------------------------------------------------

namespace {
enum ParameterRow {
  kRowX1,
  kRowX2,
  kRowY1,
  kRowY2,
  kRowViewEnd,
  kRowIterations,
  kRowBailout,
  kRowRotation,
  kRowValuesEnd,
  kRowModifier1,  // .. kRowModifier1 + 3
  kRowSeed = kRowModifier1 + 4,
  kParameterRows
};
}  // namespace

void ParametersDialog(Fractal& f) {
  const double degrees = f.GetRotationDegrees();
  const double edges[4] = {f.x1, f.x2, f.y1, f.y2};
  static const char* const kEdgeLabels[4] = {"X 1", "X 2", "Y 1", "Y 2"};
  // Below double's precision the rows of the view show its centre and extents instead.
  const bool deepRows = ViewBelowDoublePrecision(f);

  std::vector<FormField> rows(kParameterRows);
  if (deepRows) {
    const DeepViewRows v(f);
    const int centreWidth =
        static_cast<int>(std::max(v.centreX.size(), v.centreY.size())) + 16;
    rows[kRowX1] = Field(kFieldDecimal, centreWidth, "Centre X", v.centreX);
    rows[kRowX2] = Field(kFieldDecimal, centreWidth, "Centre Y", v.centreY);
    rows[kRowY1] = Field(kFieldText, 25, "Width", v.width);
    rows[kRowY2] = Field(kFieldText, 25, "Height", v.height);
  } else {
    for (int i = 0; i < 4; ++i)
      rows[static_cast<size_t>(kRowX1 + i)] =
          Field(kFieldDecimal, 25, kEdgeLabels[i], FormatReal(edges[i], false));
  }
  rows[kRowViewEnd] = Separator();
  rows[kRowIterations] = Field(kFieldInteger, 6, "Iterations", IntText(f.iterations));
  rows[kRowBailout] = Field(kFieldDecimal, 25, "Bailout", FormatReal(f.bailout, false));
  rows[kRowRotation] = Field(kFieldDecimal, 25, "Rotation", FormatReal(degrees, false));
  rows[kRowValuesEnd] = Separator();
  for (int k = 1; k <= 4; ++k)
    rows[static_cast<size_t>(kRowModifier1 + k - 1)] =
        Field(kFieldDecimal, 25, "Fractal Modifier " + IntText(k), FormatReal(Modifier(f, k), false));
  rows[kRowSeed] = Field(kFieldInteger, 11, "Random Seed", IntText(f.randomSeed));
  const std::vector<FormField> shown = rows;
  const int count = f.record.isRandom ? kParameterRows : kParameterRows - 1;

  ClearBehindRenderMode(f);
  if (RunForm(rows, count, 0, "Set Fractal Parameters") != 0) return;

  auto typed = [&](int row) {
    return rows[static_cast<size_t>(row)].value != shown[static_cast<size_t>(row)].value;
  };
  auto real = [&](int row, double current) {
    return RealOf(rows[static_cast<size_t>(row)].value, shown[static_cast<size_t>(row)].value,
                  current);
  };
  auto text = [&](int row) -> const std::string& { return rows[static_cast<size_t>(row)].value; };
  const bool viewTyped = typed(kRowX1) || typed(kRowX2) || typed(kRowY1) || typed(kRowY2);

  PushLocation(f);
  if (typed(kRowIterations))
    SetIterationsByHand(f, std::atoi(rows[kRowIterations].value.c_str()));
  else
    f.SetIterations(std::atoi(rows[kRowIterations].value.c_str()));
  f.SetBailout(real(kRowBailout, f.bailout));
  // Untouched, the angle keeps its exact radians (the degrees shown are turned into
  // (-360, 360) and rounded).
  if (typed(kRowRotation)) f.SetRotationDegrees(real(kRowRotation, degrees));
  if (f.record.isRandom) f.randomSeed = SeedOf(rows[kRowSeed].value);
  for (int k = 1; k <= 4; ++k)
    StoreModifier(f, k, real(kRowModifier1 + k - 1, Modifier(f, k)));

  // What the typed view rows give: the view, or the message that refuses them.
  std::string refusal;
  if (deepRows) {
    if (viewTyped) {
      const long bits = f.view.CentrePrecision();
      BigFloat cx, cy, w, h;
      const bool numbers =
          BigOf(text(kRowX1), shown[kRowX1].value, f.view.CentreX(), bits, cx) &&
          BigOf(text(kRowX2), shown[kRowX2].value, f.view.CentreY(), bits, cy) &&
          BigOf(text(kRowY1), shown[kRowY1].value, f.view.Width(), 64, w) &&
          BigOf(text(kRowY2), shown[kRowY2].value, f.view.Height(), 64, h);
      if (numbers && typed(kRowY2) && !typed(kRowY1) && !h.IsZero()) {
        // A typed height alone keeps the view's shape: the width follows.
        BigFloat ratio(64);
        mpfr_div(ratio.get(), f.view.Width().get(), f.view.Height().get(), MPFR_RNDN);
        w = BigFloat(64);
        mpfr_mul(w.get(), h.get(), ratio.get(), MPFR_RNDN);
      }
      if (!numbers) {
        refusal = "Invalid number";
      } else {
        const PlaneView next = PlaneView::FromCentre(cx, cy, w, h);
        if (DeepZoomRefused(f, next))
          refusal = "End of precision";
        else
          f.SetPlaneView(next);
      }
    }
  } else {
    double x1 = real(kRowX1, f.x1), x2 = real(kRowX2, f.x2);
    double y1 = real(kRowY1, f.y1), y2 = real(kRowY2, f.y2);
    if (typed(kRowX1) || typed(kRowX2)) Order(x1, x2);
    if (typed(kRowY1) || typed(kRowY2)) Order(y1, y2);
    bool tooSmall = false;
    if (viewTyped) {
      // Emptied fields read as 0, and zoom steps never leave a view this small: refuse it.
      const double w = x2 - x1, h = y2 - y1;
      tooSmall = f.BeyondPrecision(w, h) || !(w > 0) || !(h > 0);
    }
    if (tooSmall && DeepZoomAvailable(f)) {
      // Below double's precision the typed texts themselves make the view.
      const std::string texts[4] = {
          typed(kRowX1) ? text(kRowX1) : ExactText(f.x1),
          typed(kRowX2) ? text(kRowX2) : ExactText(f.x2),
          typed(kRowY1) ? text(kRowY1) : ExactText(f.y1),
          typed(kRowY2) ? text(kRowY2) : ExactText(f.y2)};
      PlaneView next;
      if (DeepViewFromEdges(f, texts, next)) {
        f.SetPlaneView(next);
        tooSmall = false;
      }
    } else if (!tooSmall && (viewTyped || f.view.ExactDoubles() || !f.ViewInSync())) {
      // Untouched rows of a view made in arbitrary precision keep it as it is.
      f.SetView(x1, y1, x2, y2);
    }
    if (tooSmall) refusal = "End of precision";
  }
  f.Invalidate();
  if (!refusal.empty())
    f.SetStatusMessage(refusal, 1);
  else
    f.SetStatusMessage("Fractal Parameters Changed", 0);
  ShowRenderNotice();
}

// ---- the modifiers form --------------------------------------------------------------------

void ModifiersDialog(Fractal& f) {
  const int* used = f.record.modifierUsed;
  std::vector<FormField> rows(4);
  rows[0] = Field(kFieldDecimal, 25, "Fractal Modifier 1", FormatReal(f.modifier1, true));
  for (int k = 2; k <= 3; ++k)
    rows[static_cast<size_t>(k - 1)] =
        used[k - 1] ? Field(kFieldDecimal, 25, "Fractal Modifier " + IntText(k),
                            FormatReal(Modifier(f, k), true))
                    : Separator();
  rows[3] = Field(kFieldDecimal, 25, "Fractal Modifier 4", FormatReal(f.modifier4, false));
  const std::vector<FormField> shown = rows;
  // An unused M2 or M3 leaves an empty row in its place and takes M4's row off the end.
  const int count = 4 - (used[1] ? 0 : 1) - (used[2] ? 0 : 1);

  ClearBehindRenderMode(f);
  const int result = RunForm(rows, count, 1, "Set Fractal Modifier");
  if (console.consoleQuit) return;
  if (result == 0) {
    PushLocation(f);
    for (int k = 1; k <= 4; ++k) {
      if (k > 1 && !used[k - 1]) continue;
      const size_t row = static_cast<size_t>(k - 1);
      StoreModifier(f, k, RealOf(rows[row].value, shown[row].value, Modifier(f, k)));
    }
    SetModifiers(f, f.modifier1, f.modifier2, f.modifier3, f.modifier4);
    f.SetStatusMessage("Fractal Modifier changed", 0);
  }
  ShowRenderNotice();
}

// ---- aspect ratio ------------------------------------------------------------------------

void AspectRatioDialog(Fractal& f) {
  static const std::vector<std::string> kChoices = {
      "Correct Aspect Ratio for current resolution",
      "Correct Aspect Ratio for custom resolution", "Cancel"};
  ClearBehindRenderMode(f);
  const int choice = TuiListBox(kChoices, "Correct Aspect Ratio", 1, 0, 43, kBoxForeground,
                                kBoxBackground, kBoxBackground, kBoxForeground, kBoxForeground,
                                kBoxBackground, 1, 20, kAlignLeft);
  if (console.consoleQuit) return;
  if (choice == 0) {
    PushLocation(f);
    f.CorrectAspectRatio(f.renderWidth, f.renderHeight);
    return;
  }
  if (choice != 1) {
    f.SetStatusMessage("Operation Canceled", 0);
    return;
  }

  // The picture size of the render to file; what is typed here is not written back.
  std::vector<FormField> rows = {
      Field(kFieldInteger, 6, "Bitmap Width (pixel)",
            IntText(SettingInt(Setting::RenderBitmapWidth, settingsPath))),
      Field(kFieldInteger, 6, "Bitmap Height (pixel)",
            IntText(SettingInt(Setting::RenderBitmapHeight, settingsPath))),
  };
  for (;;) {
    const int result = RunForm(rows, 2, 1, "Correct Aspect Ratio");
    if (console.consoleQuit) return;
    if (result != 0) {
      f.SetStatusMessage("Operation Canceled", 0);
      return;
    }
    const int width = std::atoi(rows[0].value.c_str());
    const int height = std::atoi(rows[1].value.c_str());
    if (width > 9 && height > 9) {
      PushLocation(f);
      f.CorrectAspectRatio(width, height);
      return;
    }
    TuiMessageBox("Minimum Image Size is 10 x 10", "", 1, 15, 6, 0, 0);
    if (console.consoleQuit) return;
  }
}
