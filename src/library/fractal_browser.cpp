#include "library/fractal_browser.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/program_state.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "core/ui_log.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/navigation.h"
#include "engine/picture_colours.h"
#include "engine/row_evaluator.h"
#include "engine/worker_jobs.h"
#include "library/save_dialogs.h"
#include "output/fractal_file.h"
#include "palette/palette_catalogue.h"
#include "platform/file_times.h"
#include "platform/paths.h"
#include "console/char_block.h"
#include "console/console.h"
#include "tui/last_key.h"
#include "tui/modal_step.h"
#include "tui/widgets.h"

namespace {

const char kSection[] = "FRACTAL";

// The main menu's colours: the browser is one of its screens.
constexpr int kBoxFg = 15, kBoxBg = 1;
constexpr int kSelectedFg = 1, kSelectedBg = 15;
constexpr int kListWidth = 36;

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool EndsWithIni(const std::string& name) {
  return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".ini";
}

// The path minus its extension of four characters plus ".MAP": the fractal's own palette.
std::string PalettePathOf(const std::string& path) {
  return (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + ".MAP";
}

// TIME_TO_RENDER as the list and the panel use it: a number, -1 when it is none.
double ParseRenderTime(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || std::isnan(v)) return -1.0;
  return v;
}

// Truncation to int that saturates instead of overflowing; NaN gives -1.
int SaturatingInt(double v) {
  if (std::isnan(v)) return -1;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

bool HasFractalSection(const IniDocument& ini) {
  for (const std::string& s : ini.SectionNames())
    if (Lower(s) == "fractal") return true;
  return false;
}

// Sets the cache's modification time just past the fractal file's change time when it is
// not later already (two writes within one tick of the file system clock get equal times).
void StampAfter(const std::string& cache, const std::string& fractal) {
  std::int64_t fc = 0, fm = 0, cc = 0, cm = 0;
  if (!FileTimes(fractal, fc, fm) || !FileTimes(cache, cc, cm)) return;
  if (cm > fc) return;
  SetFileModified(cache, fc + 1);
}

// ---- the preview's picture ---------------------------------------------------------------------

// One preview computation: the usual workers over the preview grid, started and joined
// here. The main thread looks at the event queue between short waits; a key press or a
// window close raises the workers' abort flags and the fractal's iteration stop, so even a
// cell of billions of iterations is given up within a frame and nothing outlives the call.
void PreviewWorker(WorkerBlock& block) {
  Fractal& f = *block.engine;
  const int T = ClampThreadCount(f.renderThreads);
  const int t = block.threadIndex;
  const int count = f.gridCols > t ? (f.gridCols - t + T - 1) / T : 0;
  int* out = reinterpret_cast<int*>(block.outputPixels);
  std::vector<int> values(static_cast<size_t>(count));
  for (int r = 0; r < f.gridRows; ++r) {
    block.currentRow.store(r, std::memory_order_relaxed);
    if (!EvaluateRowAbortable(f, r, t, T, count, values.data(), block.abortFlag)) return;
    for (int k = 0; k < count; ++k) {
      int v = values[static_cast<size_t>(k)];
      if (f.countingColours) {  // escape counts, made gradient entries once all are in
        out[static_cast<size_t>(r) * f.gridCols + t + k * T] = v;
        continue;
      }
      if (f.invertGradient) v = f.colourCount - 1 - v;
      out[static_cast<size_t>(r) * f.gridCols + t + k * T] = std::clamp(v, 0, 255);
    }
  }
}

// A window close, or a key press that means something to the browser, is waiting; the events
// stay queued for the browser.
bool StopEventQueued() {
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  SDL_Event keys[64];
  const int n = SDL_PeepEvents(keys, 64, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  for (int i = 0; i < n; ++i)
    if (!IsModifierKey(keys[i].key.keysym.sym)) return true;
  return false;
}

// Renders the preview grid into the console; false when a key press or a window close
// stopped it. ms is the time the computation took.
bool RenderPreviewCells(const std::shared_ptr<Fractal>& fractal, double& ms) {
  Fractal& f = *fractal;
  std::vector<int> indices(static_cast<size_t>(f.gridCols) * f.gridRows, 0);
  const int T = ClampThreadCount(f.renderThreads);
  WorkerBlock blocks[kMaxRenderThreads];
  for (int i = 0; i < T; ++i) {
    blocks[i].threadIndex = i;
    blocks[i].engine = &f;
    blocks[i].outputPixels = reinterpret_cast<uint8_t*>(indices.data());
  }
  std::atomic<int> stop{0};
  const auto start = std::chrono::steady_clock::now();
  f.iterationStop = &stop;
  // A colouring other than the plain index colours from the escape counts.
  std::optional<CountingColours> counting;
  if (!f.colouring.Plain()) counting.emplace(f);
  RunWorkers(T, [&](int i) { PreviewWorker(blocks[i]); },
             [&](int, bool finished) {
               if (finished || stop.load() != 0 || !StopEventQueued()) return;
               stop.store(1);
               for (int i = 0; i < T; ++i) blocks[i].abortFlag.store(1);
             },
             10);
  counting.reset();
  f.iterationStop = nullptr;
  if (stop.load() != 0) return false;
  if (!f.colouring.Plain()) GradientEntriesOfCounts(f, indices);
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (int r = 0; r < f.gridRows; ++r)
    for (int c = 0; c < f.gridCols; ++c) {
      const GradientEntry& g =
          f.gradient[static_cast<size_t>(indices[static_cast<size_t>(r) * f.gridCols + c])];
      qConsole_PutCharClipped(g.character, c + f.gridOffsetX, r + f.gridOffsetY, g.foreground,
                              g.background, 0);
    }
  return true;
}

void PrintCut(const std::string& text, int x, int y, int w) {
  qConsole_Print(text.substr(0, static_cast<size_t>(std::max(0, w))), x, y, kBoxFg, kBoxBg, 0);
}

std::string TtrLine(double seconds) {
  return Format("TTR      : %.2fm / %.1fh", seconds / 60, seconds / 3600);
}

}  // namespace

// ---- list ----------------------------------------------------------------------------------------

SortedTable MakeFractalList() {
  SortedTable list(false);
  const char* const captions[10] = {"FILE_NAME (with path and extension)",
                                    "FRACTAL_NAME",
                                    "TIME_CREATED",
                                    "TIME_CHANGED",
                                    "FUNCTION_NO",
                                    "SAVED_BY",
                                    "KNOWN_AUTHOR",
                                    "Has Randomness? (1/0)",
                                    "TIME_TO_RENDER",
                                    "SORT_ORDER"};
  for (int c = 0; c < 10; ++c) list.AddColumn(c, captions[c]);
  return list;
}

const std::vector<std::string>& FractalListOrderNames() {
  static const std::vector<std::string> names = {
      "Fractal Name", "Time Created", "Time Changed",   "Fractal Function",
      "Saved By",     "Known Author", "Has Randomness", "Time To Render"};
  return names;
}

std::string FractalListKey(const SortedTable& list, int row, int order) {
  auto cell = [&](int c) -> const std::string& { return list.CellText(row, c); };
  switch (order) {
    case 1: return cell(kListCreatedKey) + cell(kListName);
    case 2: return cell(kListChangedKey) + cell(kListName);
    case 3: return Format("%05i%s", std::atoi(cell(kListFunction).c_str()), cell(kListName).c_str());
    case 4: return cell(kListSavedBy) + cell(kListName);
    case 5: return cell(kListAuthor) + cell(kListName);
    case 6: return cell(kListRandom) + cell(kListName);
    case 7: {
      // Times beyond the int range (or "inf") sort last, a NaN as "no time".
      const double t = ParseRenderTime(cell(kListRenderTime));
      const int hundredths = std::isnan(t) ? -1 : SaturatingInt(t * 100);
      return Format("%016i%s", hundredths, cell(kListName).c_str());
    }
    default: return cell(kListName) + cell(kListChangedKey);
  }
}

std::vector<std::string> SortFractalList(SortedTable& list, int order, const std::string& path,
                                         int& found) {
  for (int r = 0; r < list.RowCount(); ++r) list.SetCell(r, kListSortKey, FractalListKey(list, r, order));
  list.SortRows(kListSortKey, 0, -1);
  found = 0;
  for (int r = 0; r < list.RowCount(); ++r)
    if (list.CellText(r, kListPath) == path) {
      found = r;
      break;
    }
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(list.RowCount()));
  for (int r = 0; r < list.RowCount(); ++r) names.push_back(list.CellText(r, kListName));
  return names;
}

SortedTable ReadFractalFolder(const std::string& folder, std::vector<std::string>* leftOut) {
  SortedTable list = MakeFractalList();
  auto listing = std::make_unique<Fractal>();
  for (const std::string& name : ListFolder(folder, false)) {
    if (!EndsWithIni(name)) continue;
    const std::string path = folder + name;
    if (!LoadFractalFile(*listing, path, false, false, true)) {
      if (leftOut) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        leftOut->push_back(name + (!error && size > static_cast<uintmax_t>(kMaxFractalFileBytes)
                                       ? " (larger than " + std::to_string(kMaxFractalFileBytes >> 20) +
                                             " MiB)"
                                       : " (cannot be read)"));
      }
      continue;
    }
    const FractalRecord& r = listing->record;
    // The load keeps the previous name for a file without one; the list shows the file's.
    const IniDocument ini = IniDocument::Open(path, kMaxFractalFileBytes);
    const int row = list.AddRow(list.RowCount(), path);
    list.SetCell(row, kListName, ini.ReadString(kSection, "FRACTAL_NAME", ""));
    list.SetCell(row, kListCreatedKey, r.timeCreatedKey);
    list.SetCell(row, kListChangedKey, r.timeChangedKey);
    list.SetCell(row, kListFunction, Format("%i", r.functionNo));
    list.SetCell(row, kListSavedBy, r.savedBy);
    list.SetCell(row, kListAuthor, r.knownAuthor);
    list.SetCell(row, kListRandom, Format("%i", r.isRandom ? 1 : 0));
    list.SetCell(row, kListRenderTime,
                 Format("%10.16f", ParseRenderTime(ini.ReadString(kSection, "TIME_TO_RENDER", "-1"))));
  }
  return list;
}

// ---- state ---------------------------------------------------------------------------------------

FractalLibraryState& FractalLibrary() {
  static FractalLibraryState state;
  return state;
}

int ParseSortOrder(const std::string& text) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '7') return 0;
  return text[0] - '0';
}

// ---- preview caches ------------------------------------------------------------------------------

std::string PreviewCachePath(const std::string& fractalPath) { return fractalPath + ".cache"; }

bool PreviewCacheValid(const std::string& fractalPath, int w, int h) {
  const std::string cache = PreviewCachePath(fractalPath);
  std::int64_t fc = 0, fm = 0, cc = 0, cm = 0;
  if (!FileTimes(fractalPath, fc, fm) || !FileTimes(cache, cc, cm)) return false;
  if (cm <= fc) return false;
  CharBlock block;
  return block.Load(cache) == 1 && block.width == w && block.height == h;
}

void RenewPreviewCache(const std::string& fractalPath) {
  const std::string cache = PreviewCachePath(fractalPath);
  if (FileExists(cache)) StampAfter(cache, fractalPath);
}

// ---- preview -------------------------------------------------------------------------------------

double PreviewRenderEstimate(double ms, int columns, int rows, int screenW, int screenH) {
  return ms / (static_cast<double>(columns) * rows) *
         (static_cast<double>(screenW) * screenH) / 1000.0;
}

std::shared_ptr<Fractal> MakePreviewFractal() {
  auto pf = std::make_shared<Fractal>();
  pf->SetShowStatusBars(0);
  pf->LoadTextGradient(programFolder + "Data/Text_Mode_Gradient.dat");
  pf->overlayFolder = programFolder + "Overlay_Images/";
  pf->randomBitsFolder = programFolder + "Random_Bits/";
  pf->renderThreads = theFractal ? theFractal->renderThreads : renderThreadCount;
  if (theFractal) pf->deepZoom = theFractal->deepZoom;  // files' deep views as the program shows them
  return pf;
}

double FractalPreview(const std::string& path, std::shared_ptr<Fractal>& previewFractal, int X,
                      int Y, int W, int H, bool useCache) {
  if (!previewFractal) previewFractal = MakePreviewFractal();
  Fractal& pf = *previewFractal;
  if (!FileExists(path)) return -1;
  const int P = H - 9;
  const IniDocument ini = IniDocument::Open(path, kMaxFractalFileBytes);
  const std::string storedSeed = ini.ReadString(kSection, "RANDOM_SEED", "");
  const bool seedZero = !storedSeed.empty() && std::atoi(storedSeed.c_str()) == 0;
  CharBlock cached;
  bool valid = false;
  if (useCache && W >= 1 && P >= 1 && PreviewCacheValid(path, W, P))
    valid = cached.Load(PreviewCachePath(path)) == 1;
  // A file whose seed is 0 is drawn anew whatever the cache holds, so with its image.
  if (!LoadFractalFile(pf, path, false, false, !valid || seedZero)) return -1;
  const FractalRecord& r = pf.record;

  // Frame of the panel: the line left of it, the name row and the six data rows.
  for (int row = Y; row <= console.rows - 5 && row <= Y + H - 1; ++row)
    qConsole_PutCharClipped(179, X - 2, row, kBoxFg, kBoxBg, 0);
  qConsole_FillRow(' ', W, X, Y, kBoxFg, kBoxBg, 0);
  for (int k = 3; k <= 8; ++k) qConsole_FillRow(' ', W, X, Y + P + k, kBoxFg, kBoxBg, 0);
  PrintCut(ini.ReadString(kSection, "FRACTAL_NAME", ""), X, Y, W);
  PrintCut("SAVED BY : " + r.savedBy, X, Y + P + 3, W);
  PrintCut("AUTHOR   : " + r.knownAuthor, X, Y + P + 4, W);
  PrintCut("CREATED  : " + r.timeCreated, X, Y + P + 5, W);
  PrintCut("CHANGED  : " + r.timeChanged, X, Y + P + 6, W);
  std::string modifiers = "MODIFIER : ";
  for (int i = 0; i < 4; ++i)
    if (r.modifierUsed[i]) modifiers += std::to_string(i + 1) + " ";
  if (r.isRandom) modifiers += "R ";
  if (!pf.waypointTable.empty()) modifiers += "/ HAS WAYPOINTS ";
  PrintCut(modifiers, X, Y + P + 7, W);

  if (W < 1 || P < 1) return -1;  // no room for a picture
  if (valid && !(r.isRandom && seedZero)) {
    cached.Paste(X, Y + 2);
    PrintCut(TtrLine(ParseRenderTime(ini.ReadString(kSection, "TIME_TO_RENDER", "-1"))), X,
             Y + P + 8, W);
    return -1;
  }

  pf.SetShowStatusBars(0);
  pf.SetMode(kExploreMode);
  pf.SetGrid(W, P, X, Y + 2);
  if (r.fixedAspectRatio == 0) {
    const int cols = theFractal ? theFractal->gridCols : console.columns;
    const int rows = theFractal ? theFractal->gridRows : console.rows;
    pf.CorrectAspectRatio(cols, rows);
  }
  if (r.isRandom && seedZero) Randomize(pf);
  double ms = 0;
  if (!RenderPreviewCells(previewFractal, ms)) return -1;  // stopped: neither cache nor estimate
  const double T = PreviewRenderEstimate(ms, W, P, screenWidth, screenHeight);
  PrintCut(TtrLine(T), X, Y + P + 8, W);
  // A file that is no fractal file (no FRACTAL section) is listed but never written to.
  if (!HasFractalSection(ini)) return -1;
  // The estimate first, then the cache: the cache must end up the later of the two.
  WriteString(kSection, "TIME_TO_RENDER", Format("%.16f", T), ResolveCaseInsensitive(path));
  CharBlock block;
  block.Capture(X, Y + 2, X + W - 1, Y + 1 + P);
  const std::string cache = PreviewCachePath(path);
  if (block.Save(cache)) StampAfter(cache, path);
  return T;
}

// ---- browser -------------------------------------------------------------------------------------

namespace {

struct BrowserScreen {
  SortedTable& list;
  std::vector<std::string> names;
  std::string title;
  bool editable;
  int cursor = 0;
  int top = 0;
  std::shared_ptr<Fractal> preview;

  int Columns() const { return console.columns; }
  int Rows() const { return console.rows; }
  int PageRows() const {
    const int R = std::min(Rows() - 8, static_cast<int>(names.size()));
    return std::max(1, R);
  }
  void JumpPage() { top = cursor / PageRows() * PageRows(); }

  void DrawFrame() {
    TuiDrawBox(Columns() - 2, Rows() - 4, title, kBoxFg, kBoxBg, 0, 1, 2);
    std::string keys = "F1=Details";
    if (editable) keys += " / F2=Edit";
    keys += " / F3=Search / F4=Order / Space=Randomize";
    if (editable) keys += " / Del=Delete";
    qConsole_Print(keys.substr(0, static_cast<size_t>(std::max(0, Columns() - 6))), 3, Rows() - 3,
                   1, 15, 0);
  }
  void DrawList(bool highlight = true) {
    TuiDrawList(names, 3, 4, kSelectedFg, kSelectedBg, kBoxFg, kBoxBg, 1, PageRows(),
                kAlignLeft, highlight ? cursor - top : -1, top, kListWidth);
  }
  void DrawPreview(bool useCache) {
    // Clear the panel's picture area first: a preview that draws nothing (a vanished file)
    // must not leave the previous file's picture.
    const int W = Columns() - 45, H = Rows() - 8;
    if (W >= 1 && H >= 1) qConsole_FillRect(' ', 42, 4, 42 + W - 1, 4 + H - 1, kBoxFg, kBoxBg, 0);
    if (cursor < 0 || cursor >= list.RowCount()) return;
    const std::string path = list.CellText(cursor, kListPath);
    // A preview to compute (a deep one takes seconds) shows the list as it is now, the
    // highlight on the new entry, and says that it runs; a key stops it.
    const int P = H - 9;
    if (W >= 1 && P >= 1 && (!useCache || !PreviewCacheValid(path, W, P))) {
      PrintCut("Computing the preview... (any key stops it)", 42, 4 + 2 + P / 2, W);
      ModalPresent();
    }
    const double T = FractalPreview(path, preview, 42, 4, W, H, useCache);
    // The list orders by the time just written to the file, not the one read at opening.
    if (T >= 0) list.SetCell(cursor, kListRenderTime, Format("%10.16f", T));
  }
  void DrawAll() {
    DrawFrame();
    DrawList();
    DrawPreview(true);
  }
  void CursorMoved() {
    DrawList();
    DrawPreview(true);
  }

  void FindLetter(char letter) {
    const int n = static_cast<int>(names.size());
    for (int k = 1; k <= n; ++k) {
      const int row = (cursor + k) % n;
      const std::string& name = names[static_cast<size_t>(row)];
      if (!name.empty() && Lower(name.substr(0, 1))[0] == letter) {
        cursor = row;
        JumpPage();
        CursorMoved();
        return;
      }
    }
  }

  void Search() {
    FractalLibraryState& state = FractalLibrary();
    CharBlock saved;
    saved.CaptureScreen();
    std::string text = state.searchText;
    const int ok = TuiInputBox(text, state.searchText, "Search Fractal", "Part of Fractal Name",
                               32, 1, 1, kFieldText, 1, kBoxFg, kBoxBg, 15, 0);
    saved.Paste(0, 0);
    if (ok != 1 || text.empty() || console.consoleQuit) return;
    state.searchText = Lower(text);
    const int n = static_cast<int>(names.size());
    for (int k = 1; k <= n; ++k) {
      const int row = (cursor + k) % n;
      if (Lower(names[static_cast<size_t>(row)]).find(state.searchText) != std::string::npos) {
        cursor = row;
        JumpPage();
        CursorMoved();
        return;
      }
    }
    TuiMessageBox("Fractal not found", "", 1, 15, 6, 0, 0);
  }

  void ChangeOrder(int& order) {
    CharBlock saved;
    saved.CaptureScreen();
    const int chosen = TuiListBox(FractalListOrderNames(), "Select List Order", 1, order, 24,
                                  kBoxFg, kBoxBg, kSelectedFg, kSelectedBg, kBoxFg, kBoxBg, 0,
                                  kFractalListOrders, kAlignCentre);
    saved.Paste(0, 0);
    if (chosen < 0 || chosen >= kFractalListOrders) return;
    const std::string path = list.CellText(cursor, kListPath);
    order = chosen;
    names = SortFractalList(list, order, path, cursor);
    JumpPage();
    CursorMoved();
  }

  void Details() {
    const std::string path = list.CellText(cursor, kListPath);
    const IniDocument ini = IniDocument::Open(ResolveCaseInsensitive(path), kMaxFractalFileBytes);
    auto key = [&](const char* k) { return ini.ReadString(kSection, k, ""); };
    std::string text = key("FRACTAL_NAME") + "\n\n";
    const struct {
      const char* heading;
      const char* key;
    } blocks[] = {{"FRACTAL DESCRIPTION", "FRACTAL_DESC"},
                  {"SAVED BY", "SAVED_BY"},
                  {"KNOWN AUTHORS", "KNOWN_AUTHOR"},
                  {"FORMULA", "FORMULA"},
                  {"FORMULA DESCRIPTION", "FORMULA_DESC"}};
    for (const auto& b : blocks) {
      const std::string value = key(b.key);
      if (value.empty()) continue;
      text += std::string(b.heading) + "\n" + std::string(std::string(b.heading).size(), '\xC4') +
              "\n" + value + "\n\n";
    }
    text += "FILE NAME\n" + std::string(9, '\xC4') + "\n" + path;
    std::replace(text.begin(), text.end(), '|', '\n');
    CharBlock saved;
    saved.CaptureScreen();
    TuiMessageBox(text, "Fractal File Details", 1, kBoxFg, kBoxBg, 0, 0);
    saved.Paste(0, 0);
  }

  void Edit() {
    const std::string path = list.CellText(cursor, kListPath);
    const int W = Columns() - 45, P = Rows() - 8 - 9;
    const bool cacheWasValid = PreviewCacheValid(path, W, P);
    CharBlock saved;
    saved.CaptureScreen();
    const bool ok = EditFractalDialog(path);
    saved.Paste(0, 0);
    if (ok) {
      // The edit changed texts only: the picture is still the cached one.
      if (cacheWasValid) RenewPreviewCache(path);
      const std::string name = ReadString(kSection, "FRACTAL_NAME", "", ResolveCaseInsensitive(path));
      list.SetCell(cursor, kListName, name);
      names[static_cast<size_t>(cursor)] = name;
    } else if (!console.consoleQuit) {
      TuiMessageBox("Error while saving changes.", "", 1, 15, 4, 0, 0);
    }
    DrawList();
    DrawPreview(true);
  }

  // False when the list became empty.
  bool Delete() {
    CharBlock saved;
    saved.CaptureScreen();
    const int answer = TuiQuestion("Do you really want do delete this fractal file?", 0, 0, "",
                                   15, 6, 1, 15, 15, 6);
    saved.Paste(0, 0);
    if (answer != 0) return true;
    const std::string path = list.CellText(cursor, kListPath);
    if (!DeleteFile(path)) {
      TuiMessageBox("Can't delete file.\n\nCheck access rights of the Mirabo-folder.", "", 1, 15,
                    4, 0, 0);
      return true;
    }
    UiLogDone("delete", path);
    // A stale thumbnail could pass the time test for a later file of the same name.
    DeleteFile(PreviewCachePath(path));
    // The palette beside it, unless another fractal file there has the same title in
    // other letters: its palette is that same file.
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().string() + "/";
    const std::string title = Lower(p.stem().string());
    bool shared = false;
    for (const std::string& name : ListFolder(folder, false))
      if (EndsWithIni(name) && Lower(name.substr(0, name.size() - 4)) == title) shared = true;
    if (!shared) DeleteFile(ResolveCaseInsensitive(PalettePathOf(path)));

    const bool wasLast = cursor == list.RowCount() - 1;
    list.EraseRow(cursor);
    names.erase(names.begin() + cursor);
    if (names.empty()) return false;
    if (wasLast) --cursor;
    if (cursor < top || cursor >= top + PageRows() || top + PageRows() > static_cast<int>(names.size()))
      JumpPage();
    // The list may have become shorter than a page: clear the rows it no longer uses.
    qConsole_FillRect(' ', 3, 4, 3 + kListWidth - 1, Rows() - 5, kBoxFg, kBoxBg, 0);
    CursorMoved();
    return true;
  }
};

}  // namespace

int FractalBrowser(SortedTable& list, const std::string& title, const std::string& path,
                   int& order, bool editable) {
  if (list.RowCount() == 0) return -1;
  const UiScreen screen("browser", title);
  BrowserScreen s{list, {}, title, editable, 0, 0, nullptr};
  s.names = SortFractalList(list, order, path, s.cursor);
  s.JumpPage();
  s.preview = MakePreviewFractal();
  qConsole_ShowCursor(0);
  s.DrawAll();

  ModalKeys keys;
  int result = -1;
  bool running = true;
  while (running && !console.consoleQuit) {
    const ModalInput in = ReadModalInput(keys);
    const int n = static_cast<int>(s.names.size());
    const int R = s.PageRows();
    if (in.type == ModalInput::kKey) {
      switch (in.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          result = s.cursor;
          running = false;
          break;
        case SDLK_ESCAPE:
          s.DrawList(false);
          running = false;
          break;
        case SDLK_DOWN:
          if (++s.cursor >= n) {
            s.cursor = 0;
            s.top = 0;
          } else if (s.cursor >= s.top + R) {
            ++s.top;
          }
          s.CursorMoved();
          break;
        case SDLK_UP:
          if (--s.cursor < 0) {
            s.cursor = n - 1;
            s.JumpPage();
          } else if (s.cursor < s.top) {
            --s.top;
          }
          s.CursorMoved();
          break;
        case SDLK_HOME:
          s.cursor = 0;
          s.JumpPage();
          s.CursorMoved();
          break;
        case SDLK_END:
          s.cursor = n - 1;
          s.JumpPage();
          s.CursorMoved();
          break;
        case SDLK_PAGEDOWN:
          s.cursor = std::min(n - 1, s.cursor + R);
          s.JumpPage();
          s.CursorMoved();
          break;
        case SDLK_PAGEUP:
          s.cursor = std::max(0, s.cursor - R);
          s.JumpPage();
          s.CursorMoved();
          break;
        case SDLK_SPACE:
          s.DrawPreview(false);
          break;
        // The dialogs read the key's release themselves: the key must not count as held
        // (and repeat) once they are closed.
        case SDLK_F1:
          s.Details();
          keys = ModalKeys{};
          break;
        case SDLK_F2:
          if (editable) s.Edit();
          keys = ModalKeys{};
          break;
        case SDLK_F3:
          s.Search();
          keys = ModalKeys{};
          break;
        case SDLK_F4:
          s.ChangeOrder(order);
          keys = ModalKeys{};
          break;
        case SDLK_DELETE:
          if (editable && !s.Delete()) running = false;
          keys = ModalKeys{};
          break;
        default:
          if (in.sym >= SDLK_a && in.sym <= SDLK_z) s.FindLetter(static_cast<char>(in.sym));
          break;
      }
    }
    if (!running) break;
    ModalStep();
  }
  if (console.consoleQuit) return -1;
  return result;
}

// ---- open and load -------------------------------------------------------------------------------

bool OpenFractalLibrary(const std::string& folder, const std::string& title, bool shipped) {
  FractalLibraryState& state = FractalLibrary();
  if (!state.orderRead) {
    state.order = ParseSortOrder(SettingString(Setting::SortOrder1, settingsPath));
    state.orderRead = true;
  }
  TuiInfoBox("Loading fractal files...", kBoxFg, kBoxBg, 1);
  std::vector<std::string> leftOut;
  SortedTable list = ReadFractalFolder(folder, &leftOut);
  if (!leftOut.empty()) {
    // A file is never left out of the list without a word.
    std::string text = "Left out of the list:\n";
    for (size_t i = 0; i < leftOut.size() && i < 8; ++i) text += "\n" + leftOut[i];
    if (leftOut.size() > 8) text += "\n... and " + std::to_string(leftOut.size() - 8) + " more";
    TuiMessageBox(text, "", 1, kBoxFg, kBoxBg, 0, 0);
  }
  if (list.RowCount() == 0) {
    TuiMessageBox(
        "No fractal files found!\n\nYou can save your favourite fractals or movies pressing "
        "'S'.\n\nTo create a movie, first define some Waypoints with 'Z'/'Y' and then press 'V' "
        "to create the movie.\n\nPress F1 in explore mode or render mode for more information.",
        "", 1, kBoxFg, kBoxBg, 0, 0);
    return false;
  }
  std::string& remembered = shipped ? state.lastShippedSelection : state.lastUserSelection;
  const int row = FractalBrowser(list, title, remembered, state.order, !shipped);
  if (row < 0 || !theFractal) return false;

  Fractal& f = *theFractal;
  const std::string path = list.CellText(row, kListPath);
  const std::string name = list.CellText(row, kListName);
  remembered = path;
  if (!LoadFractalFile(f, path, true, true, true)) {
    f.SetStatusMessage("Error while loading Fractal " + name);
    return false;
  }
  // What the load had to change (iterations a deep view may not have) stays said.
  const std::string plain = "Fractal " + f.record.name + " loaded";
  const std::string loadNote = f.statusMessage.rfind(plain, 0) == 0 ? f.statusMessage.substr(plain.size()) : "";
  if (shipped) f.record.description.clear();
  if (f.record.fixedPalette == 1) {
    SelectPaletteByPath(f, PalettePathOf(f.record.filePath), f.record.cycleDirection,
                        f.record.cycleSpeed);
  } else {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    RandomPalette(f);
    f.cycleTimer = 0;
  }
  if (loadNote.empty())
    f.SetStatusMessage("Fractal " + name + " loaded");
  else
    f.SetStatusMessage("Fractal " + name + " loaded" + loadNote, 1);
  // A loaded fractal starts a history of its own: the entries hold no formula, so walking
  // back into the previous fractal's locations would show them with the wrong formula.
  LocationHistory().clear();
  PushLocation(f);
  return true;
}
