// The engine object: one fractal's parameters, the view onto the complex plane, the
// buffers and textures of the picture, the colouring state and the current file's record.
//
// Contents
//   1. Small value types (gradient entry, palette, record, worker block)
//   2. class Fractal: fields in layout order, then operations by concern
//      - fractal_state.cpp   construction, SetFractal, parameters, mode, buffers
//      - fractal_view.cpp    view transform, aspect ratio, rotation
//      - render_workers.cpp  EvalPixel, Explore Mode view, progressive passes
//      - formulas.cpp        the formula table (number -> function)
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "console/char_block.h"
#include "deep/params.h"
#include "deep/plane_view.h"
#include "deep/reference_orbit.h"
#include "engine/colouring_methods.h"

struct SDL_Surface;
class Fractal;

// A formula: (engine, plane x, plane y) -> colour index in [0, colourCount).
using FormulaFn = int (*)(const Fractal&, double x, double y);

// One text-mode gradient entry (the fourth int is never read).
struct GradientEntry {
  int character = 0;
  int foreground = 0;
  int background = 0;
  int spare = 0;
};

struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t spare = 0;
};
using Palette = std::array<PaletteEntry, 256>;

// The record of the current fractal file. The file layer fills the texts and loaded values.
struct FractalRecord {
  std::string filePath;
  std::string fileTitle;
  std::string name;
  std::string description;
  std::string savedBy;
  std::string knownAuthor;
  std::string formulaText;
  std::string formulaDescription;
  std::string timeCreated;
  std::string timeChanged;
  std::string timeCreatedKey;
  std::string timeChangedKey;
  std::string customString1;
  std::string imageFile;
  std::string randomFile;
  int functionNo = 1;
  int isRandom = 0;
  int hasImage = 0;
  int imageCalcMethod = 0;
  int fixedPalette = 0;
  int fixedAspectRatio = 0;
  int cycleSpeed = 1;
  int cycleDirection = 1;
  int iterations = 64;
  int randomSeed = 0;
  int overlayInjection = 2;
  int modifierUsed[4] = {1, 1, 0, 0};
  double bailout = 100.0;
  double modifier1 = 1.0, modifier2 = 2.0, modifier3 = 0.0, modifier4 = 0.0;
  double x1 = -2.2, y1 = -1.5, x2 = 0.8, y2 = 1.5;
  // The file's view when it holds one that x1 ... y2 cannot (keys CENTRE_X, CENTRE_Y, WIDTH,
  // HEIGHT; output/view_keys.h); x1 ... y2 are then its nearest doubles.
  bool hasDeepView = false;
  PlaneView deepView;
  double rotation = 0.0;
  double overlayZoom = 0.0;
  double overlayStrength = 0.0;
};

// The record handed to each worker thread; shared in shape by every threaded computation.
struct WorkerBlock {
  int threadIndex = 0;
  std::atomic<int> currentRow{0};
  int supersampling = 0;
  Fractal* engine = nullptr;
  std::atomic<int> abortFlag{0};
  uint8_t* outputPixels = nullptr;
  uint8_t* outputHeightmap = nullptr;
  // The job of a computation that is not a picture of the engine (terrain normals).
  void* context = nullptr;
};

constexpr int kMaxRenderThreads = 16;
// How often (in steps of one point) the iteration loops look at Fractal::iterationStop.
constexpr int kStopCheckSteps = 1 << 16;
constexpr int kExploreMode = 1;
constexpr int kRenderMode = 2;

class Fractal {
 public:
  Fractal();
  // A bare engine holding only the formula, parameters and view of `from` (no buffers,
  // surfaces or console state): what a computation on another thread reads while `from`
  // goes on changing.
  struct ParametersOnly {};
  Fractal(ParametersOnly, const Fractal& from);
  ~Fractal();
  Fractal(const Fractal&) = delete;
  Fractal& operator=(const Fractal&) = delete;

  // ---- Parameters -------------------------------------------------------------------
  FormulaFn formula = nullptr;
  int iterations = 64;
  // The automatic iteration count (engine/auto_iterations.h): 1 on, 0 off, -1 as the view's
  // depth says.
  int autoIterations = -1;
  double bailout = 100.0;
  // The view as the engine holds it, at any depth (deep/plane_view.h). x1 ... y2 and the
  // derived values below are computed from it by SetView / SetPlaneView; readers that work
  // below double's precision read `view` itself.
  PlaneView view;
  double x1 = -2.2, x2 = 0.8, y1 = -1.5, y2 = 1.5;
  double rotation = 0.0;
  int randomSeed = 0;
  double modifier1 = 1.0, modifier2 = 2.0, modifier3 = 0.0, modifier4 = 0.0;
  FractalRecord record;
  // Rows of sixteen cells and the four texts of a view below double's precision
  // (output/waypoints.h).
  std::vector<std::array<std::string, 20>> waypointTable;
  int currentWaypoint = -1;

  // ---- Overlay injection and true random bits ------------------------------------------
  // R + G + B of every pixel (brightness times 3, kept in 16 bits: a quarter of the memory
  // of doubles, so the table stays in the cache); owned through overlayStorage.
  const uint16_t* overlayPixels = nullptr;
  int overlayWidth = 0, overlayHeight = 0;
  double overlayZoom = 0.14, overlayStrength = 1.0;
  int overlayInjection = 2;
  const uint8_t* randomBits = nullptr;  // owned through randomBitStorage
  int randomBitCount = 0;
  std::vector<uint16_t> overlayStorage;
  // 2^64 / size rounded up (0 for size 1): the remainders by the image's width and height
  // are two multiplications with these, never a division (engine/overlay_step.h).
  uint64_t overlayWidthMagic = 0, overlayHeightMagic = 0;
  std::vector<uint8_t> randomBitStorage;

  // ---- Navigation steps -------------------------------------------------------------------
  double moveStepX = 1.0 / 80, moveStepY = 1.0 / 50;
  double zoomStep = 0.0125;
  double rotateStep = 0.025;
  double speedFactor = 1.0;

  // ---- Mode and derived view values ---------------------------------------------------------
  int mode = kExploreMode;
  int drawnMode = kExploreMode;
  int exploreDirty = 1;
  double rotationSin = 0.0, rotationCos = 1.0;
  double pixelStepX = 0.0, pixelStepY = 0.0;
  double extentX = 0.0, extentY = 0.0;
  double centreX = 0.0, centreY = 0.0;
  double colourCountReal = 16.0;
  double colourScale = 16.0 / 64;
  int colourCount = 16;
  int renderThreads = 1;
  // Set by a computation that is stopped from outside while its points may take billions of
  // steps (the browser's preview): the iteration loops read it every kStopCheckSteps steps
  // and give the point up once it is non-zero. Null for every other computation.
  const std::atomic<int>* iterationStop = nullptr;
  bool StopRequested() const {
    return iterationStop != nullptr && iterationStop->load(std::memory_order_relaxed) != 0;
  }
  int gridCols = 80, gridRows = 50;
  int gridOffsetX = 0, gridOffsetY = 0;
  int invertGradient = 0;

  // ---- Below double's precision (engine/deep_render.h) ----------------------------------------
  // The DEEP_ZOOM setting: 1 lets formulas with a deep path zoom below double's precision.
  int deepZoom = 1;
  // 0 makes every deep pixel take every iteration (no skipping by linearised steps).
  int deepBla = 1;
  // The reference orbit of the last deep picture, kept while it still serves.
  mutable ReferenceCache referenceCache;
  // Switches of the deep path for tests and benchmarks (deep/params.h).
  DeepOptions deepOptions;

  // ---- Text-mode user interface state --------------------------------------------------------
  int showStatusBars = 1;
  int tuiForeground = 0, tuiBackground = 7;
  std::string statusMessage;
  std::string bottomStatusText;
  std::string waypointStatusText;
  int statusMessageAlert = 0;
  int framesPerSecond = 0;
  int maxFps = 60;
  std::array<GradientEntry, 256> gradient{};
  int gradientLength = 16;
  int verboseInfo = 0, magnifier = 0;
  int magnifyFactor = 5;
  int exploreRenderMs = 0;
  CharBlock exploreSnapshot;

  // ---- Render Mode picture -------------------------------------------------------------------
  int renderWidth = 0, renderHeight = 0;
  int invertPalette = 0;
  int colourCycling = 0;
  int cycleSpeed = 1;
  int cycleDirection = 1;
  int cycleTimer = 0;
  int renderPass = 0;
  int renderPasses = 1;
  Palette palette{};
  unsigned fractalTexture = 0;
  int textureWidth = 0, textureHeight = 0;
  unsigned paletteTexture = 0;
  int paletteTextureWidth = 0, paletteTextureHeight = 0;
  std::vector<int> iterationBuffer;
  SDL_Surface* fractalSurface = nullptr;
  SDL_Surface* paletteSurface = nullptr;
  std::atomic<int> minColourIndex{255};
  std::atomic<int> maxColourIndex{0};
  void* paletteCatalogue = nullptr;
  int* currentPaletteIndex = nullptr;
  std::string overlayFolder;
  std::string randomBitsFolder;

  // ---- Colouring from escape records (engine/colouring_methods.h) -----------------------------
  ColouringSettings colouring;
  // One record a picture pixel (renderWidth x renderHeight) while the colouring is not the
  // plain index; empty otherwise.
  std::vector<EscapeRecord> escapeRecords;
  // Counts the writes into escapeRecords (a new picture, its rows as they are computed), so
  // that the histogram's distribution of a picture is built once, not at every recolour
  // (colour cycling recolours every frame). Written by the workers through std::atomic_ref.
  unsigned recordsGeneration = 0;
  struct DistributionCache {
    bool valid = false;
    unsigned generation = 0;
    ValueDistribution distribution;
  };
  mutable DistributionCache recordDistribution;
  // Set while the formulas return escape counts (engine/escape_records.h, CountingColours).
  bool countingColours = false;
  // True when the Render Mode picture is coloured from its records.
  bool ColoursFromRecords() const {
    const size_t pixels = static_cast<size_t>(renderWidth) * static_cast<size_t>(renderHeight);
    return !colouring.Plain() && !escapeRecords.empty() && escapeRecords.size() == pixels;
  }

  // ---- State and parameters (fractal_state.cpp) ---------------------------------------------
  void SetFractal(int formulaNo, int iterationCount, double bailoutValue, double radians,
                  int seed, double ax1, double ax2, double ay1, double ay2, double m1,
                  double m2, double m3, double m4, int fixedAspect, double ovZoom,
                  double ovStrength, int ovInjection);
  void SetIterations(int n);
  void SetBailout(double b);
  void SetMode(int m);
  void SetGrid(int columns, int rows, int offsetColumn, int offsetRow);
  // Returns 0 when a buffer could not be allocated (an impossible size).
  int AllocateRenderBuffers();
  // Only the iteration buffer, for headless renders that never draw a texture.
  int AllocateIterationBuffer();
  // Deletes the OpenGL textures of the picture (fractal_textures.cpp).
  void ReleaseTextures();
  void ClearIterationBuffer();
  void SetRenderPasses(int n) { renderPasses = n; }
  int IsRendering() const { return (renderPass != -1 && renderPass < renderPasses) ? 1 : 0; }
  void SetStatusMessage(const std::string& text, int alert = 0);
  void SetShowStatusBars(int flag) { showStatusBars = flag; }
  void SetDefaultGradient();
  void SetGreyPalette();
  void Invalidate() {
    exploreDirty = 1;
    renderPass = 0;
  }

  // ---- View (fractal_view.cpp) ---------------------------------------------------------------
  // The view of exactly these double edges.
  void SetView(double a, double b, double c, double d);
  // Any view, at any depth; x1 ... y2 become its nearest doubles.
  void SetPlaneView(const PlaneView& v);
  // False when x1 ... y2 were assigned directly since the view last set them: the doubles
  // then are the view that was meant, and `view` is stale.
  bool ViewInSync() const;
  // Recomputes the derived values for the current grid and mode (taking over directly
  // assigned edges, as SetView of the edges does).
  void RefreshView();
  void MakeViewSquare();
  void CorrectAspectRatio(int width, int height);
  void SetRotation(double radians);
  void SetRotationDegrees(double degrees);
  double GetRotationDegrees() const;
  // True when a view of this size would make a Render Mode pixel too small to resolve.
  bool BeyondPrecision(double width, double height) const;
  // The plane point of grid cell (column, row) of the current grid.
  void CellToPlane(int column, int row, double& x, double& y) const {
    const double dx = column * pixelStepX + x1 - centreX;
    const double dy = centreY - (row * pixelStepY + y1);
    x = centreX + dx * rotationCos - dy * rotationSin;
    y = centreY + dy * rotationCos + dx * rotationSin;
  }

  // ---- Evaluation and workers (render_workers.cpp) -------------------------------------------
  int EvalPixel(int a, int column, int row) const;
  void RenderExploreView();
  int RenderPass();

  // ---- Text-mode view (text_gradient.cpp) -----------------------------------------------------
  int LoadTextGradient(const std::string& path);
  void ToggleGradientInversion();

  // Accumulated milliseconds of the progressive passes of the current picture.
  int renderAccumulatedMs = 0;

 private:
  // x1 ... y2 and everything derived from them, from `view`.
  void DeriveView();
  // The edges as DeriveView last wrote them (for ViewInSync).
  double derivedEdges_[4] = {-2.2, -1.5, 0.8, 1.5};
};

// "%.<decimals>f" with trailing zeros and then a trailing point removed.
std::string FormatTrimmed(double value, int decimals);

// The base steps remembered when the engine object was built; navigation scales from these.
extern double baseMoveStepX, baseMoveStepY, baseZoomStep;

// The number of progressive passes planned for a new picture from the time the text view
// took (about a quarter second a pass, at least 16 rows a pass, at least one pass).
int EstimateRenderPasses(int exploreMs, int columns, int rows, int screenW, int screenH,
                         int pictureRows);

// Formula number -> function; numbers not in the table give the function of number 1.
FormulaFn FormulaByNumber(int number);
// True when the number is one of the table's formula numbers.
bool IsFormulaNumber(int number);
// Every formula number of the table, in ascending order.
const std::vector<int>& FormulaNumbers();
// True when the formula draws random numbers (its generator is seeded per call).
bool IsRandomFormula(int number);

// The overlay injection step, InjectOverlay(f, x, y), is inline in engine/overlay_step.h,
// which the formulas include.
