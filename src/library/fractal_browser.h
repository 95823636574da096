// The fractal library: the browser over one folder of fractal files (the shipped formula
// types or the user's own), with its sorted list, cached text-mode previews, search, order
// menu, details and delete, and the load of the chosen file.
//
// Contents
//   OpenFractalLibrary             - list a folder, browse it, load the choice (keys N and L)
//   FractalBrowser                 - the browser screen itself
//   SortFractalList, FractalListKey- the eight list orders
//   FractalPreview, preview caches - the picture panel and its ".cache" file
//   FractalLibraryState            - what lives from one opening to the next
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/sorted_table.h"

class Fractal;

// ---- the list -------------------------------------------------------------------------------

// Columns of the list: one row per fractal file, every cell text.
enum FractalListColumn {
  kListPath = 0,         // full path of the file
  kListName = 1,         // FRACTAL_NAME
  kListCreatedKey = 2,   // yyyymmddhhmmss or "0"
  kListChangedKey = 3,
  kListFunction = 4,     // FUNCTION_NO
  kListSavedBy = 5,
  kListAuthor = 6,
  kListRandom = 7,       // "1" when the file has a seed
  kListRenderTime = 8,   // TIME_TO_RENDER, seconds
  kListSortKey = 9,      // the key of the current order
};
inline constexpr int kFractalListOrders = 8;

// A table with the ten captioned columns and no rows.
SortedTable MakeFractalList();
// The order menu's names, order 0 first.
const std::vector<std::string>& FractalListOrderNames();
// The sort key of one row in one order (column 9's text).
std::string FractalListKey(const SortedTable& list, int row, int order);
// Fills column 9, sorts, and returns the names in list order; found is the first row whose
// path equals path exactly, else 0.
std::vector<std::string> SortFractalList(SortedTable& list, int order, const std::string& path,
                                         int& found);
// Reads every "*.ini" (any letter case) of the folder into a new list; files that cannot be
// read (unreadable, or larger than any fractal file) are left out, and named in leftOut with
// the reason when it is given.
SortedTable ReadFractalFolder(const std::string& folder, std::vector<std::string>* leftOut = nullptr);

// ---- run-time state ----------------------------------------------------------------------------

struct FractalLibraryState {
  bool orderRead = false;   // SORT_ORDER_1 is read the first time a library opens
  int order = 0;
  std::string lastShippedSelection;
  std::string lastUserSelection;
  std::string searchText;
};
FractalLibraryState& FractalLibrary();
// SORT_ORDER_1 as an order: 0 for anything but a whole number 0 to 7.
int ParseSortOrder(const std::string& text);

// ---- screens -------------------------------------------------------------------------------------

// Lists the folder, lets the user choose and loads the choice into theFractal with its own
// palette or a random one. True when a fractal was loaded.
bool OpenFractalLibrary(const std::string& folder, const std::string& title, bool shipped);

// The browser over a list: the chosen row, or -1 (Escape, window closed, list emptied by
// deletes). order is read and updated by the order menu; editable allows F2 and Delete.
int FractalBrowser(SortedTable& list, const std::string& title, const std::string& path,
                   int& order, bool editable);

// The fractal the previews are computed with: status bars off, the text gradient, the
// overlay and random-bit folders and the render thread count of the program.
std::shared_ptr<Fractal> MakePreviewFractal();
// The preview panel of one file at (x, y), w x h cells: name, picture and six data lines.
// useCache false renders the picture even when its cache is valid. A key press that means
// something (not a modifier alone) or a window close stops a render within a frame (the event
// stays queued); the computation has ended when this returns. The time-to-render estimate
// written to the file
// (seconds), or -1 when none was written.
double FractalPreview(const std::string& path, std::shared_ptr<Fractal>& previewFractal, int x,
                      int y, int w, int h, bool useCache);
// The time in seconds a full-screen picture of the file is expected to take, judged by the
// preview: ms for columns x rows cells, scaled to screenW x screenH pixels (one cell, one pixel).
double PreviewRenderEstimate(double ms, int columns, int rows, int screenW, int screenH);

// ---- preview caches ------------------------------------------------------------------------------

// path + ".cache".
std::string PreviewCachePath(const std::string& fractalPath);
// The cache was written after the fractal file last changed (a cache's time is set past the
// fractal file's change time when it is written), and holds a w x h picture.
bool PreviewCacheValid(const std::string& fractalPath, int w, int h);
// Marks an existing cache as written after the fractal file's last change (after an edit
// that does not change the picture).
void RenewPreviewCache(const std::string& fractalPath);
