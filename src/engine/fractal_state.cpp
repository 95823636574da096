// Construction of the engine object, complete fractal definitions, parameters and mode.
#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <new>

#include "console/console.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "core/texture_upload.h"
#include "engine/fractal.h"

// The base steps for an 80 x 50 console. The constructor sets the engine's own move steps from the
// console's actual size, so moveStepX and moveStepY can differ from these.
double baseMoveStepX = 1.0 / 80, baseMoveStepY = 1.0 / 50, baseZoomStep = 0.0125;

namespace {
// The smallest power of two not below n (1 for n <= 1).
int PowerOfTwoAtLeast(int n) {
  // The loop stops at 2^30 so p never overflows int. For example, n = 600 gives 1024, and any n
  // above 2^30 gives 2^30.
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}
}  // namespace

Fractal::Fractal() {
  // A console that reports no size yet falls back to 80 x 50 cells.
  const int columns = console.columns > 0 ? console.columns : 80;
  const int rows = console.rows > 0 ? console.rows : 50;
  rotateStep = 0.025;
  drawnMode = kExploreMode;
  zoomStep = 0.0125;
  moveStepX = 1.0 / columns;
  moveStepY = 1.0 / rows;
  renderThreads = 1;
  gridCols = columns;
  gridRows = rows;
  gridOffsetX = gridOffsetY = 0;
  SetShowStatusBars(1);
  tuiForeground = 0;
  tuiBackground = 7;
  verboseInfo = 0;
  SetStatusMessage("Verbose Info disabled");
  magnifier = 0;
  SetStatusMessage("Magnifier disabled");
  magnifyFactor = 5;
  invertGradient = 0;
  exploreDirty = 1;
  framesPerSecond = 0;
  exploreRenderMs = 0;
  // The gradient must exist before SetMode, which takes colourCount from gradientLength.
  SetDefaultGradient();
  renderWidth = screenWidth;
  renderHeight = screenHeight;
  renderPass = 0;
  renderPasses = 1;
  invertPalette = 0;
  colourCycling = 0;
  cycleSpeed = 1;
  cycleDirection = 1;
  fractalTexture = paletteTexture = 0;
  cycleTimer = 0;
  // renderWidth and renderHeight must come from the screen before the buffers are sized. A failed
  // allocation is not checked here.
  AllocateRenderBuffers();
  ClearIterationBuffer();
  currentWaypoint = -1;
  SetGreyPalette();
  record.functionNo = 1;
  record.isRandom = 0;
  record.modifierUsed[0] = record.modifierUsed[1] = 1;
  record.modifierUsed[2] = record.modifierUsed[3] = 0;
  // This runs after the grid and render size are set, because SetView and CorrectAspectRatio read
  // them. A fixedAspect of 0 corrects the default view to the picture's shape.
  SetFractal(1, 64, 100.0, 0.0, 0, -2.2, 0.8, -1.5, 1.5, 1.0, 2.0, 0.0, 0.0, 0, 0.14, 1.0, 2);
  // This runs after SetFractal so colourScale uses the new iteration count: 16 gradient colours /
  // 64 iterations = 0.25.
  SetMode(kExploreMode);
}

// Fields not listed keep their defaults. The buffers stay empty, the surfaces null, the textures 0
// and overlayPixels null.
Fractal::Fractal(ParametersOnly, const Fractal& from)
    : formula(from.formula),
      iterations(from.iterations),
      bailout(from.bailout),
      view(from.view),
      x1(from.x1),
      x2(from.x2),
      y1(from.y1),
      y2(from.y2),
      rotation(from.rotation),
      randomSeed(from.randomSeed),
      modifier1(from.modifier1),
      modifier2(from.modifier2),
      modifier3(from.modifier3),
      modifier4(from.modifier4),
      record(from.record),
      randomBitCount(from.randomBitCount),
      mode(from.mode),
      rotationSin(from.rotationSin),
      rotationCos(from.rotationCos),
      pixelStepX(from.pixelStepX),
      pixelStepY(from.pixelStepY),
      extentX(from.extentX),
      extentY(from.extentY),
      centreX(from.centreX),
      centreY(from.centreY),
      colourCountReal(from.colourCountReal),
      colourScale(from.colourScale),
      colourCount(from.colourCount),
      gridCols(from.gridCols),
      gridRows(from.gridRows),
      deepZoom(from.deepZoom),
      renderWidth(from.renderWidth),
      renderHeight(from.renderHeight) {
  // No image is injected into a copy (it would share the engine's pixels); the random bits
  // are its own.
  record.hasImage = 0;
  colouring = from.colouring;
  // The copy holds its own bytes, so its pointer stays valid whatever the source later does with
  // its bits.
  if (from.randomBits != nullptr && from.randomBitCount > 0) {
    randomBitStorage.assign(from.randomBits, from.randomBits + from.randomBitCount);
    randomBits = randomBitStorage.data();
  }
  // x1 ... y2 and view were copied together, so copying these edges makes ViewInSync answer for
  // the copy as it does for `from`.
  std::copy(std::begin(from.derivedEdges_), std::end(from.derivedEdges_), derivedEdges_);
}

Fractal::~Fractal() {
  ReleaseTextures();
  FreeSurface(fractalSurface);
  FreeSurface(paletteSurface);
}

void Fractal::SetFractal(int formulaNo, int iterationCount, double bailoutValue, double radians,
                         int seed, double ax1, double ax2, double ay1, double ay2, double m1,
                         double m2, double m3, double m4, int fixedAspect, double ovZoom,
                         double ovStrength, int ovInjection) {
  // Numbers outside the formula table give formula 1.
  formula = FormulaByNumber(formulaNo);
  SetIterations(iterationCount);
  SetBailout(bailoutValue);
  SetRotation(radians);
  modifier1 = m1;
  modifier2 = m2;
  modifier3 = m3;
  modifier4 = m4;
  randomSeed = seed;
  // Waypoints belong to the previous fractal, so the table and the current index are reset.
  waypointTable.clear();
  overlayZoom = ovZoom;
  overlayStrength = ovStrength;
  overlayInjection = ovInjection;
  currentWaypoint = -1;
  // SetView takes x1, y1, x2, y2, an order that differs from this function's ax1, ax2, ay1, ay2.
  SetView(ax1, ay1, ax2, ay2);
  // This runs after SetView so it stretches the new edges. A non-zero fixedAspect keeps the file's
  // edges exactly.
  if (fixedAspect == 0) CorrectAspectRatio(renderWidth, renderHeight);
  speedFactor = 1.0;
}

void Fractal::SetIterations(int n) {
  // The clamp to at least 1 also keeps the next division from dividing by zero.
  if (n < 1) n = 1;
  iterations = n;
  colourScale = colourCountReal / n;
  Invalidate();
  char text[64];
  std::snprintf(text, sizeof text, "Iteration Count set to %i", n);
  SetStatusMessage(text);
}

void Fractal::SetBailout(double b) {
  // A negative bailout becomes 0. The message trims zeros, so 100.0 shows as "Bailout set to 100".
  if (b < 0) b = 0;
  bailout = b;
  Invalidate();
  SetStatusMessage("Bailout set to " + FormatTrimmed(b, 4));
}

void Fractal::SetMode(int m) {
  mode = m;
  // Any mode change stops colour cycling.
  colourCycling = 0;
  if (m == kExploreMode) {
    colourCount = gradientLength;
    colourCountReal = gradientLength;
    qConsole_SetMouseHighlight(1);
  } else {
    // In Render Mode the palette's 256 entries are the colours, so with 64 iterations colourScale
    // = 256 / 64 = 4.
    colourCount = 256;
    colourCountReal = 256.0;
  }
  colourScale = colourCountReal / iterations;
  RefreshView();
}

void Fractal::SetGrid(int columns, int rows, int offsetColumn, int offsetRow) {
  gridCols = columns;
  gridRows = rows;
  gridOffsetX = offsetColumn;
  gridOffsetY = offsetRow;
  // The pixel steps depend on the grid size, so the view is derived again.
  RefreshView();
}

int Fractal::AllocateIterationBuffer() {
  // Clearing and shrinking first means a refused size leaves an empty buffer rather than the old
  // one.
  iterationBuffer.clear();
  iterationBuffer.shrink_to_fit();
  if (renderWidth < 0 || renderHeight < 0) return 0;
  const unsigned long long bytes =
      static_cast<unsigned long long>(renderWidth) * renderHeight * sizeof(int);
  // A size whose byte count does not fit 32 bits is refused rather than wrapped.
  if (bytes > 0xFFFFFFFFULL) return 0;
  try {
    iterationBuffer.assign(static_cast<size_t>(renderWidth) * renderHeight, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int Fractal::AllocateRenderBuffers() {
  FreeSurface(fractalSurface);
  FreeSurface(paletteSurface);
  int ok = AllocateIterationBuffer();
  if (renderWidth > 0 && renderHeight > 0 && ok) {
    // Texture surfaces are padded to powers of two, so 1920 x 1080 gives 2048 x 2048.
    fractalSurface =
        CreateTextureSurface(PowerOfTwoAtLeast(renderWidth), PowerOfTwoAtLeast(renderHeight));
    if (!fractalSurface) ok = 0;
  }
  // The palette surface is attempted even when the picture buffers failed, and any failure makes
  // the result 0.
  paletteSurface = CreateTextureSurface(256, 1);
  if (!paletteSurface) ok = 0;
  return ok;
}

void Fractal::ClearIterationBuffer() { std::fill(iterationBuffer.begin(), iterationBuffer.end(), 0); }

void Fractal::SetStatusMessage(const std::string& text, int alert) {
  statusMessage = text;
  statusMessageAlert = alert;
}

void Fractal::SetDefaultGradient() {
  for (int i = 0; i < 256; ++i) gradient[i] = GradientEntry{};
  // Entries 0 to 15 are the letters 'A' to 'P', each with foreground colour i on background 0.
  for (int i = 0; i < 16; ++i) gradient[i] = GradientEntry{65 + i, i, 0, 0};
  gradientLength = 16;
}

void Fractal::SetGreyPalette() {
  // The ramp steps by 256/255 in single precision, which lands on round(i * 256 / 255).
  float level = 0.0f;
  for (int i = 0; i < 256; ++i) {
    int v = static_cast<int>(level + 0.5f);
    // The ramp reaches about 256 at i = 255, so the clamp keeps the last entry at 255.
    if (v > 255) v = 255;
    palette[i] = PaletteEntry{static_cast<uint8_t>(v), static_cast<uint8_t>(v),
                              static_cast<uint8_t>(v), 0};
    level = level + 1.0039216f;
  }
}

std::string FormatTrimmed(double value, int decimals) {
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // Zeros are trimmed only after a point, so decimals 0 keeps "100" whole. With decimals 4, 2.5
  // gives "2.5000" and then "2.5".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}
