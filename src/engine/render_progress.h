// Shows the progress text of a running render in the centred information box.
#pragma once

#include <string>

void ShowRenderProgress(const std::string& text);

// The progress text of the off-screen render. Video: "Rendering" with 10 dots, the frame
// numbers and the elapsed and remaining time (no remaining time before frame 2); otherwise
// "Rendering to file" with 32 dots. The dots are character 250, the first `marked` of them
// character 4.
std::string OutputProgressText(int video, int currentFrame, int totalFrames, double elapsedMs,
                               int marked);
// Dots to mark for a worker at `currentRow` of `height` rows: the rows per dot are at least
// 1, and the marks never pass the dots.
int ProgressMarks(int currentRow, int height, int dots);
