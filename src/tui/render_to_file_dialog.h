// Render to file (F): the form, its checks and the picture job behind it, and what the output
// dialogs share (the notices over the text view's snapshot, the picture in the snapshot).
#pragma once

#include <string>

#include "output/render_to_file.h"

class Fractal;

// ---- shared by the output dialogs ----

// The console redrawn from the text view's snapshot, under the notices and boxes.
void RedrawFromSnapshot();
// The snapshot, then a notice box (white on blue) shown at once.
void ShowNotice(const std::string& text);
// True when a file can be created in the folder (which is made when missing).
bool FolderWritable(const std::string& folder);
// RenderPictureFile with the fractal stashed, set to the picture's size in Render Mode (its
// view widened to the picture's proportions when correctAspect), and put back afterwards
// with its size and mode; the notices and window service of the dialogs.
int RenderPictureInSnapshot(Fractal& f, const PictureRequest& request, const PicturePaths& paths,
                            bool correctAspect, int& renderMs);

// ---- the dialog -----------------------------------------------------------------------------------

// "Mirabo_%03i" of the first number no file Render_To_File/Mirabo_nnn.??? takes; "" when all
// 999 are taken (the form does not accept an empty name).
std::string SuggestOutputName();

// The form, its checks and the render. name: in the suggestion, out the chosen name;
// format: out the lower-case extension. 1 done, -1 cancelled, -2 out of memory, -3 bitmap or
// conversion failure, -6 the snapshot could not be written (nothing was started).
int RenderToFile(std::string& name, std::string& format, int& renderMs, int& shutdown);

// The F command: the dialog and what its result shows.
void RenderToFileCommand(Fractal& f);
