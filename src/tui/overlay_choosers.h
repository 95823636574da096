// Choosing overlay images and true random bit files from their folders, and the F9 command.
#pragma once

#include <string>
#include <vector>

class Fractal;

// Appends the files below folder to list as paths relative to it, sub-folders with "\",
// sorted by name without letter case, each sub-folder's files where the sub-folder sorts.
// Leaves out hidden names, THUMBS.DB and names ending in _HEIGHTMAP.TGA (any case), never
// follows a link to a folder and skips what cannot be read. When an appended path equals
// currentFile (case ignored), position becomes its index in list.
void ListFolderFiles(std::vector<std::string>& list, const std::string& folder,
                     const std::string& currentFile, int& position);

// The two-step choice of an image ("<none>" first) and, for an image, its calc method.
// False on Escape; "<none>" gives true with an empty file and the method unchanged.
bool SelectOverlayImage(Fractal& f, std::string& file, int& method);
// The choice of a random bit file; false on Escape or when the folder has none.
bool SelectRandomBitFile(Fractal& f, std::string& file);

// F9: choose, load and switch on an overlay image.
void SelectOverlayCommand(Fractal& f);

// The custom text question of an interactive load: the text offered as stored, edited in an
// input box; false on Escape (the text stays).
bool AskCustomText(std::string& text);

// Makes interactive fractal loading ask with the custom text question and the two choosers
// above.
void InstallOverlayChoosers();

// The remembered list positions, both 0 when the program starts.
int& OverlayListPosition();
int& RandomBitListPosition();
