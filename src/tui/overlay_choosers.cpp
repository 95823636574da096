/*
 * Lets the user pick an overlay image or a random bit file from its folder and turns a chosen
 * image on. ListInto walks the folder recursively into a sorted list of relative paths, and the
 * choosers show that list in list boxes over a captured copy of the screen. The last chosen index
 * lives in function-local statics, so each list reopens where it was left. InstallOverlayChoosers
 * hands the choosers and the custom-text question to interactive loading as function pointers.
 */
#include "tui/overlay_choosers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "console/char_block.h"
#include "console/console.h"
#include "engine/fractal.h"
#include "engine/location_history.h"
#include "engine/navigation.h"
#include "output/overlay_files.h"
#include "output/fractal_file.h"
#include "platform/paths.h"
#include "tui/widgets.h"

namespace fs = std::filesystem;

namespace {
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Names equal apart from case still get a fixed order from the exact comparison: "A" sorts before
// "a" because 'A' is 65 and 'a' is 97.
bool LessNoCase(const std::string& a, const std::string& b) {
  const std::string ua = Upper(a), ub = Upper(b);
  return ua != ub ? ua < ub : a < b;
}

bool Listed(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  const std::string upper = Upper(name);
  if (upper == "THUMBS.DB") return false;
  const std::string tail = "_HEIGHTMAP.TGA";
  // The size check keeps the start offset of compare from going below zero for names shorter than
  // the tail.
  return !(upper.size() >= tail.size() && upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0);
}

void ListInto(std::vector<std::string>& list, const fs::path& folder, const std::string& prefix,
              const std::string& currentFile, int& position, int depth) {
  // Stops descent below 32 nested folders, so deep or cyclic trees cannot recurse without end.
  if (depth > 32) return;
  std::vector<std::string> names;
  std::error_code ec;
  // An unreadable folder, or an error partway through, ends the scan with whatever names were
  // read.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (Listed(name)) names.push_back(name);
  }
  // Sorting before recursing places each sub-folder's files where the sub-folder's own name sorts.
  std::sort(names.begin(), names.end(), LessNoCase);
  const std::string wanted = Upper(currentFile);
  for (const std::string& name : names) {
    const fs::path path = folder / name;
    std::error_code linkEc, typeEc;
    // symlink_status does not follow links, so a link to a folder is never treated as a directory
    // here.
    const fs::file_status own = fs::symlink_status(path, linkEc);
    if (linkEc) continue;
    if (fs::is_directory(own)) {
      ListInto(list, path, prefix + name + "\\", currentFile, position, depth + 1);
      continue;
    }
    // A link counts only when it leads to a file: a link to a folder could loop.
    if (!fs::is_regular_file(fs::status(path, typeEc)) || typeEc) continue;
    const std::string entry = prefix + name;
    // The index is taken before push_back, so it is the entry's own slot, counting entries already
    // in list. If several entries match in different case, the last one wins; with no match,
    // position is left as it was.
    if (Upper(entry) == wanted) position = static_cast<int>(list.size());
    list.push_back(entry);
  }
}

// Width is a third of the console's columns, and the box may use the rows minus six.
int ListBox(const std::vector<std::string>& items, const std::string& title, int initial) {
  return TuiListBox(items, title, 1, initial, console.columns / 3, 15, 1, 1, 15, 15, 1, 0,
                    console.rows - 6, kAlignLeft);
}
}  // namespace

int& OverlayListPosition() {
  static int position = 0;
  return position;
}

int& RandomBitListPosition() {
  static int position = 0;
  return position;
}

void ListFolderFiles(std::vector<std::string>& list, const std::string& folder,
                     const std::string& currentFile, int& position) {
  ListInto(list, fs::path(folder), "", currentFile, position, 0);
}

bool SelectOverlayImage(Fractal& f, std::string& file, int& method) {
  std::vector<std::string> list{"<none>"};
  ListFolderFiles(list, f.overlayFolder, NativeToStored(file), OverlayListPosition());
  CharBlock screen;
  screen.CaptureScreen();
  std::vector<std::string> methods(std::begin(kOverlayMethodNames), std::end(kOverlayMethodNames));
  for (;;) {
    // Restores the captured screen before every showing, so returning from a cancelled method box
    // redraws the file list over a clean screen.
    screen.Paste(0, 0);
    const int chosen = ListBox(list, "Select Overlay Image for Injection", OverlayListPosition());
    if (chosen < 0) return false;
    if (chosen == 0) {
      file.clear();
      return true;
    }
    file = list[static_cast<size_t>(chosen)];
    OverlayListPosition() = chosen;
    // A stored method outside 0 to 5 opens the box on the first method.
    const int initial = method >= 0 && method < 6 ? method : 0;
    const int m = TuiListBox(methods, "Select Image Calc Method", 1, initial, 32, 15, 6, 6, 15, 15,
                             6, 0, 20, kAlignCentre);
    if (console.consoleQuit) return false;
    // Escape in the method box (m < 0) goes back to the file list instead of ending the choice.
    if (m >= 0) {
      method = m;
      return true;
    }
  }
}

bool SelectRandomBitFile(Fractal& f, std::string& file) {
  std::vector<std::string> list;
  ListFolderFiles(list, f.randomBitsFolder, NativeToStored(file), RandomBitListPosition());
  if (list.empty()) return false;
  CharBlock screen;
  screen.CaptureScreen();
  const int chosen = ListBox(list, "Select True Random Bit File", RandomBitListPosition());
  screen.Paste(0, 0);
  if (chosen < 0) return false;
  file = list[static_cast<size_t>(chosen)];
  RandomBitListPosition() = chosen;
  return true;
}

void SelectOverlayCommand(Fractal& f) {
  PushLocation(f);
  // Cleared first, so a cancelled choice or a failed load leaves the overlay off.
  f.record.hasImage = 0;
  if (!SelectOverlayImage(f, f.record.imageFile, f.record.imageCalcMethod)) return;
  // "<none>" (an empty name) and names that would leave the folder name the folder itself,
  // which is no image.
  std::string path;
  if (!JoinInside(f.overlayFolder, f.record.imageFile, path)) path = f.overlayFolder;
  if (!LoadOverlayImage(f, path)) {
    f.SetStatusMessage("Overlay Image Disabled", 0);
    return;
  }
  SetOverlayParameters(f, 0.14, 1.0, 2);
  f.record.hasImage = 1;
  f.SetStatusMessage("Overlay Image " + f.record.imageFile + " selected", 0);
}

bool AskCustomText(std::string& text) {
  std::string entered = text;
  // The current text is both the starting value and the shown text; any result other than 1 leaves
  // text unchanged.
  if (TuiInputBox(entered, text, "Custom parameter in formula", "Please enter some text:", 255, 1,
                  1, kFieldText, 1, 15, 1, 15, 0) != 1)
    return false;
  text = entered;
  return true;
}

void InstallOverlayChoosers() {
  askCustomText = AskCustomText;
  chooseOverlayImage = SelectOverlayImage;
  chooseRandomBitFile = SelectRandomBitFile;
}
