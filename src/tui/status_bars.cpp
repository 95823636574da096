#include "tui/status_bars.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/auto_iterations.h"
#include "engine/deep_render.h"
#include "engine/fractal.h"
#include "tui/widgets.h"

namespace {
constexpr char kBar = static_cast<char>(179);
// Below this a magnifier cell no longer tells neighbouring points apart.
constexpr double kSmallestCell = 1e-16;
constexpr int kTransitionTimeColumn = 12;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// The texts are written with "@" where a bar goes, so they read naturally in the source.
std::string WithBars(std::string text) {
  std::replace(text.begin(), text.end(), '@', kBar);
  return text;
}

int TextLength(const std::string& s) { return static_cast<int>(s.size()); }
}  // namespace

// ---- status bars ---------------------------------------------------------------------------

std::string BuildBottomStatusText(const Fractal& f) {
  // An automatic count says so beside it (U switches it).
  std::string text = Format("ITR %i%s @ BAI %.2f @", f.iterations,
                            AutoIterationsOn(f) ? " AUTO" : "", f.bailout);
  const double m[4] = {f.modifier1, f.modifier2, f.modifier3, f.modifier4};
  for (int k = 0; k < 4; ++k)
    if (f.record.modifierUsed[k]) text += Format(" FM%i %.3f @", k + 1, m[k]);
  if (f.record.isRandom) text += " R @";
  // A colouring other than the plain index is named (key U changes it).
  if (!f.colouring.Plain()) text += Format(" U %s @", MethodName(f.colouring.method));
  return WithBars(text);
}

std::string BuildDepthText(const Fractal& f) {
  if (!ViewBelowDoublePrecision(f)) return {};
  return "MAG " + MagnificationText(f) + " ";
}

std::string BuildWaypointPosition(const Fractal& f) {
  const int count = static_cast<int>(f.waypointTable.size());
  if (count < 1) return {};
  std::string text =
      Format("@ %i / %i %s", f.currentWaypoint + 1, count, f.waypointStatusText.c_str());
  // Row 0 has no transition leading into it, so its time is not shown.
  if (f.waypointStatusText.empty() && f.currentWaypoint > 0 && f.currentWaypoint < count) {
    const std::string& cell =
        f.waypointTable[static_cast<size_t>(f.currentWaypoint)][kTransitionTimeColumn];
    text += Format("@ %.2f", std::atof(cell.c_str()));
  }
  return WithBars(text);
}

StatusSegments StatusBarSegments(const Fractal& f, CellPos mouse) {
  StatusSegments segments;
  // The fields in the order the bottom text lists them.
  int order[kStatusSegmentCount];
  int shownCount = 0;
  order[shownCount++] = kSegmentIterations;
  order[shownCount++] = kSegmentBailout;
  for (int k = 0; k < 4; ++k)
    if (f.record.modifierUsed[k]) order[shownCount++] = kSegmentModifier1 + k;
  if (f.record.isRandom) order[shownCount++] = kSegmentSeed;

  const std::string& text = f.bottomStatusText;
  const bool onBar = mouse.y == console.rows - 1;
  int start = 0, field = 0;
  for (int column = 0; column < TextLength(text) && field < shownCount; ++column) {
    if (text[static_cast<size_t>(column)] != kBar) continue;
    StatusSegment& s = segments[static_cast<size_t>(order[field++])];
    s.shown = true;
    s.first = start;
    s.end = column;
    s.hovered = onBar && mouse.x >= s.first && mouse.x < s.end;
    start = column + 1;
  }
  return segments;
}

StatusSegments StatusBarSegments(const Fractal& f) {
  return StatusBarSegments(f, qConsole_MouseCell());
}

StatusField StatusBarFieldAt(const Fractal& f, int column, int row) {
  if (!f.showStatusBars) return StatusField::None;
  const StatusSegments segments = StatusBarSegments(f, CellPos{column, row});
  for (int k = 0; k < kStatusSegmentCount; ++k)
    if (segments[static_cast<size_t>(k)].hovered)
      return static_cast<StatusField>(static_cast<int>(StatusField::Iterations) + k);
  return StatusField::None;
}

void DrawStatusBars(Fractal& f, CellPos mouse) {
  if (!f.showStatusBars) return;
  const int fg = f.tuiForeground, bg = f.tuiBackground;
  const int bottom = console.rows - 1;

  qConsole_FillRow(0, console.columns, 0, 0, fg, bg, 0);
  qConsole_Print(f.statusMessage, 0, 0, fg, bg, f.statusMessageAlert ? 1 : 0);
  const std::string position = BuildWaypointPosition(f);
  if (!position.empty())
    qConsole_Print(position, console.columns - TextLength(position), 0, fg, bg, 0);
  // Below double's precision the depth, left of the waypoint position.
  const std::string depth = BuildDepthText(f);
  if (!depth.empty())
    qConsole_Print(depth, console.columns - TextLength(position) - TextLength(depth), 0, fg, bg,
                   0);

  qConsole_FillRow(0, console.columns, 0, bottom, fg, bg, 0);
  const std::string rate = Format("%i/%i", f.framesPerSecond, f.maxFps);
  qConsole_Print(rate, console.columns - TextLength(rate), bottom, fg, bg, 0);
  f.bottomStatusText = BuildBottomStatusText(f);
  qConsole_Print(f.bottomStatusText, 0, bottom, fg, bg, 0);

  for (const StatusSegment& s : StatusBarSegments(f, mouse))
    if (s.hovered) qConsole_ColorRow(bg, fg, s.end - s.first, s.first, bottom);
}

void DrawStatusBars(Fractal& f) { DrawStatusBars(f, qConsole_MouseCell()); }

// ---- magnifier --------------------------------------------------------------------------------

std::string MagnifyFactorText(int b) {
  const long long n = b;  // so no factor overflows the text
  return n >= 0 ? Format("X %lld", n + 1) : Format("/ %lld", 1 - n);
}

MagnifierLayout MagnifierLayoutFor(const Fractal& f, CellPos mouse) {
  MagnifierLayout m;
  const int statusRow = f.showStatusBars ? 1 : 0;
  const int b = f.magnifyFactor;
  m.width = console.columns / 3;
  m.height = console.rows / 3;
  m.boxX = console.columns - m.width - 3;
  m.boxY = console.rows - statusRow - m.height - 3;
  m.title = MagnifyFactorText(b);

  // The plane point under the mouse cell, found as the view's own samples are.
  f.CellToPlane(mouse.x, mouse.y, m.centreX, m.centreY);
  // Each step in halves the sides, each step out makes them half as long again.
  const double scale = b >= 0 ? std::ldexp(1.0, -std::min(b, 4096)) : std::pow(1.5, -static_cast<double>(b));
  m.areaWidth = f.extentX * scale;
  m.areaHeight = f.extentY * scale;
  if (m.width > 0 && m.height > 0) {
    m.cellWidth = m.areaWidth / m.width;
    m.cellHeight = m.areaHeight / m.height;
  }
  m.beyondPrecision = !(m.cellWidth > kSmallestCell && m.cellHeight > kSmallestCell);
  if (m.beyondPrecision && DeepZoomAvailable(f) && f.ViewInSync()) {
    // The formula's deep path resolves the cells (double offsets) down to its own limit.
    const double limit = DeepestDoubleOffsetLog2(f);
    m.beyondPrecision = !(m.cellWidth > 0 && m.cellHeight > 0 &&
                          std::log2(m.cellWidth) > limit && std::log2(m.cellHeight) > limit);
    m.deep = !m.beyondPrecision;
    const double dx = mouse.x * f.pixelStepX - f.extentX / 2;
    const double dy = f.extentY / 2 - mouse.y * f.pixelStepY;
    m.offsetX = dx * f.rotationCos - dy * f.rotationSin;
    m.offsetY = dy * f.rotationCos + dx * f.rotationSin;
  }
  return m;
}

void DrawMagnifier(Fractal& f, CellPos mouse) {
  if (!f.magnifier) return;
  const MagnifierLayout m = MagnifierLayoutFor(f, mouse);
  // A grid under three cells a side leaves no room for a window.
  if (m.width < 1 || m.height < 1) return;
  TuiDrawBox(m.width + 2, m.height + 2, m.title, f.tuiForeground, f.tuiBackground, 0, m.boxX,
             m.boxY);
  const int left = m.boxX + 1, top = m.boxY + 1;

  if (m.beyondPrecision) {
    const std::string notice = "End of precision";
    qConsole_Print(notice, left + m.width / 2 - TextLength(notice) / 2, top + m.height / 2,
                   f.tuiBackground, f.tuiForeground, 1);
    return;
  }
  if (!f.formula) return;
  const int lastEntry = std::clamp(f.gradientLength, 1, 256) - 1;
  std::vector<int> deepIndices;
  if (m.deep) {
    // One batch of offsets from the view's centre, in the order the cells are drawn.
    const size_t n = static_cast<size_t>(m.width) * static_cast<size_t>(m.height);
    std::vector<double> ox(n), oy(n);
    size_t at = 0;
    for (int j = 0; j < m.height; ++j)
      for (int i = 0; i < m.width; ++i, ++at) {
        const double dx = i * m.cellWidth - m.areaWidth / 2;
        const double dy = m.areaHeight / 2 - j * m.cellHeight;
        ox[at] = m.offsetX + dx * f.rotationCos - dy * f.rotationSin;
        oy[at] = m.offsetY + dy * f.rotationCos + dx * f.rotationSin;
      }
    deepIndices.resize(n);
    // While the view's reference orbit is still computed the box stays empty.
    if (!EvaluateDeepOffsets(f, ox.data(), oy.data(), static_cast<int>(n), deepIndices.data()))
      return;
  }
  for (int j = 0; j < m.height; ++j) {
    for (int i = 0; i < m.width; ++i) {
      // Offsets from the area's centre, rows running down the screen as in the view.
      const double dx = i * m.cellWidth - m.areaWidth / 2;
      const double dy = m.areaHeight / 2 - j * m.cellHeight;
      const double x = m.centreX + dx * f.rotationCos - dy * f.rotationSin;
      const double y = m.centreY + dy * f.rotationCos + dx * f.rotationSin;
      int k = m.deep ? deepIndices[static_cast<size_t>(j * m.width + i)] : f.formula(f, x, y);
      if (f.invertGradient) k = f.colourCount - 1 - k;
      // A formula's index lies in the gradient; the clamp keeps a damaged one in the table.
      k = std::clamp(k, 0, lastEntry);
      const GradientEntry& g = f.gradient[static_cast<size_t>(k)];
      qConsole_PutCharClipped(g.character, left + i, top + j, g.foreground, g.background, 0);
    }
  }
}

void DrawMagnifier(Fractal& f) { DrawMagnifier(f, qConsole_MouseCell()); }

// ---- verbose information -------------------------------------------------------------------

namespace {
// A centre coordinate with the decimals the depth needs, cut to what the screen shows.
std::string CentreLine(const char* label, const BigFloat& c, int decimals) {
  std::string text = std::string(label) + "  " + c.ToFixed(decimals);
  const size_t room = static_cast<size_t>(std::max(20, console.columns - 6));
  if (text.size() > room) text.resize(room);
  return text;
}
}  // namespace

std::array<std::string, 18> VerboseInfoLines(const Fractal& f) {
  std::array<std::string, 18> lines = {
      Format("M_1  %.16f", f.modifier1),
      Format("M_2  %.16f", f.modifier2),
      Format("M_3  %.16f", f.modifier3),
      Format("M_4  %.16f", f.modifier4),
      "",
      Format("ITR  %i%s", f.iterations, AutoIterationsOn(f) ? " AUTO" : ""),
      Format("BAI  %.16f", f.bailout),
      "",
      Format("X_1  %.16f", f.x1),
      Format("X_2  %.16f", f.x2),
      Format("Y_1  %.16f", f.y1),
      Format("Y_2  %.16f", f.y2),
      "",
      Format("R_W  %.16f", f.extentX),
      Format("R_H  %.16f", f.extentY),
      "",
      Format("ROT  %.16f", f.rotation),
      Format("SPD  %.16f", f.speedFactor),
  };
  if (ViewBelowDoublePrecision(f)) {
    // Sixteen decimals show no difference between the edges any more: the centre with the
    // digits the depth needs, the magnification, and the extents with their exponents.
    const int decimals = CentreDecimals(f);
    lines[8] = CentreLine("C_X", f.view.CentreX(), decimals);
    lines[9] = CentreLine("C_Y", f.view.CentreY(), decimals);
    lines[10] = "MAG  " + MagnificationText(f);
    lines[11] = "";
    lines[13] = "R_W  " + f.view.Width().ToScientific(17);
    lines[14] = "R_H  " + f.view.Height().ToScientific(17);
  }
  return lines;
}

void DrawVerboseInfo(Fractal& f) {
  if (!f.verboseInfo) return;
  const int statusRow = f.showStatusBars ? 1 : 0;
  const std::array<std::string, 18> lines = VerboseInfoLines(f);
  int longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, TextLength(line));
  // The window is drawn in the bars' colours the other way round, so it stands apart.
  const int fg = f.tuiBackground, bg = f.tuiForeground;
  TuiDrawBox(longest + 4, 22, "", fg, bg, 0, 1, 1 + statusRow);
  for (size_t n = 0; n < lines.size(); ++n)
    qConsole_Print(lines[n], 3, statusRow + 3 + static_cast<int>(n), fg, bg, 0);
}

// ---- switches -------------------------------------------------------------------------------

void SetVerboseInfo(Fractal& f, int on) {
  f.verboseInfo = on ? 1 : 0;
  f.SetStatusMessage(on ? "Verbose Info enabled" : "Verbose Info disabled", 0);
}

void SetMagnifier(Fractal& f, int on) {
  f.magnifier = on ? 1 : 0;
  f.SetStatusMessage(on ? "Magnifier enabled" : "Magnifier disabled", 0);
}

void ReportMagnifierZoom(Fractal& f) {
  f.SetStatusMessage("Magnify Factor set to " + MagnifyFactorText(f.magnifyFactor), 0);
}

void DrawExploreOverlays(Fractal& f) {
  const CellPos mouse = qConsole_MouseCell();
  DrawMagnifier(f, mouse);
  DrawStatusBars(f, mouse);
  DrawVerboseInfo(f);
}
