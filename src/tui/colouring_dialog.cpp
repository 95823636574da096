/*
 * Shows a fractal's colouring settings as a form and applies them each time the form returns 0,
 * staying open until any other result or a console quit. Rows turns the fractal's settings into
 * eight fields. FromRows parses them back, in the same order, into a copy. ColouringDialog hands
 * that copy to ChangeColouring, then rebuilds the rows from the fractal. Rows, FromRows and
 * kRowAutoIterations share one field order, so adding or moving a row means changing all three.
 */
#include "tui/colouring_dialog.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "engine/auto_iterations.h"
#include "engine/fractal.h"
#include "engine/picture_colours.h"
#include "tui/parameter_dialogs.h"
#include "tui/widgets.h"

namespace {
constexpr int kBoxForeground = 15, kBoxBackground = 1;
constexpr int kFieldForeground = 15, kFieldBackground = 0;

const std::vector<std::string> kMethods = {"index", "bands", "smooth", "histogram"};
const std::vector<std::string> kTransfers = {"linear", "sqrt", "log"};
const std::vector<std::string> kOnOff = {"on", "off"};
// Index of the last row built by Rows. FromRows does not read this row; the dialog reads it
// itself.
constexpr size_t kRowAutoIterations = 7;

FormField Field(int kind, int width, const std::string& label, const std::string& value,
                const std::vector<std::string>* choices = nullptr) {
  FormField field;
  SetFormField(field, kind, width, label, value, 0, 1, choices);
  return field;
}

std::vector<FormField> Rows(const Fractal& f) {
  const ColouringSettings& s = f.colouring;
  return {
      Field(kFieldChoice, 0, "Colouring", MethodName(s.method), &kMethods),
      Field(kFieldText, 14, "Density", FormatReal(s.density, false)),
      Field(kFieldText, 14, "Offset", FormatReal(s.offset, false)),
      Field(kFieldChoice, 0, "Transfer", TransferName(s.transfer), &kTransfers),
      Field(kFieldText, 14, "Distance shading (0 off)", FormatReal(s.distance, false)),
      Field(kFieldText, 14, "Light degrees (empty off)", s.light ? FormatReal(s.lightDegrees, false) : ""),
      Field(kFieldText, 14, "Inside R,G,B (empty palette)",
            s.hasInside ? std::to_string(s.inside[0]) + "," + std::to_string(s.inside[1]) + "," +
                              std::to_string(s.inside[2])
                        : ""),
      Field(kFieldChoice, 0, "Automatic iterations", AutoIterationsOn(f) ? "on" : "off", &kOnOff),
  };
}

// The settings the rows hold; false with the first refusal's reason.
bool FromRows(const std::vector<FormField>& rows, ColouringSettings& s, std::string& error) {
  ColouringSettings out = s;
  // The first five rows, in Rows' order, each go through SetColouringValue under these names.
  const char* const names[] = {"colouring", "density", "offset", "transfer", "distance"};
  for (int i = 0; i < 5; ++i)
    if (!SetColouringValue(out, names[i], rows[static_cast<size_t>(i)].value, error)) return false;
  // Cleared first so that an empty field means off; a filled field is passed to SetColouringValue.
  out.light = false;
  if (!rows[5].value.empty() && !SetColouringValue(out, "light", rows[5].value, error)) return false;
  out.hasInside = false;
  if (!rows[6].value.empty() && !SetColouringValue(out, "inside", rows[6].value, error)) return false;
  // All parsing is done on a copy, so a refusal part way through leaves the caller's settings
  // unchanged.
  s = out;
  return true;
}
}  // namespace

void ColouringDialog(Fractal& f) {
  std::vector<FormField> rows = Rows(f);
  for (;;) {
    if (f.mode == kRenderMode) qConsole_Clear(0, 15, 0, 0);
    const int result = TuiForm(rows, static_cast<int>(rows.size()), 1, "Colouring", 0, 1,
                               kBoxForeground, kBoxBackground, kBoxForeground, kBoxBackground,
                               kFieldForeground, kFieldBackground, "APPLY", "CLOSE");
    // Any result other than 0 from the form, or a console quit, ends the dialog.
    if (console.consoleQuit || result != 0) break;
    ColouringSettings s = f.colouring;
    std::string error;
    if (!FromRows(rows, s, error)) {
      TuiMessageBox(error, "Colouring", 0, kBoxForeground, kBoxBackground, 0, 0);
      // The rows keep what was typed, so the form reopens with the refused value in place for
      // correction.
      continue;
    }
    // The automatic count changes only when its row was changed: a fractal that leaves it to
    // the view's depth keeps doing so.
    const bool autoOn = rows[kRowAutoIterations].value == "on";
    // The automatic count is compared with the fractal's current state, so it changes only when
    // the user changed that row.
    const bool autoSwitched = autoOn != AutoIterationsOn(f);
    if (autoSwitched) {
      f.autoIterations = autoOn ? 1 : 0;
      // Explore Mode's next view follows it (Render Mode keeps its picture).
      f.exploreDirty = 1;
    }
    ChangeColouring(f, s);
    f.SetStatusMessage(std::string("Colouring: ") + MethodName(s.method) +
                           (autoSwitched ? std::string(", automatic iterations ") + (autoOn ? "on" : "off") : ""),
                       0);
    // The view behind the box shows the new colours before the dialog comes back.
    if (f.mode == kExploreMode) {
      f.RenderExploreView();
      f.exploreDirty = 0;
      if (autoSwitched) FollowAutoIterations(f);
    }
    // Rebuilt from the fractal so that the fields show the values as stored after ChangeColouring,
    // not as they were typed.
    rows = Rows(f);
  }
  ShowRenderNotice();
}
