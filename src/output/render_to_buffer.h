// The off-screen render behind render to file, the video and the wallpaper: the whole
// picture at once into a pixel buffer, with its progress shown through the engine's progress
// hooks (engine/render_progress.h) and an abort question.
#pragma once

#include <cstdint>
#include <string>

class Fractal;

// The whole picture of f off-screen: renderWidth x renderHeight pixels of red, green, blue,
// 255 into pixels, and, when heightmap is given, one byte a pixel of the colour index, bottom
// row first. Shows its progress and asks before an abort; 1 complete, -1 aborted. The video
// passes its frame numbers and time so far.
int RenderToBuffer(Fractal& f, uint8_t* pixels, int& renderMs, int video, int currentFrame,
                   int totalFrames, int elapsedMs, int supersample, uint8_t* heightmap);

// The progress text of the off-screen render. Video: "Rendering" with 10 dots, the frame
// numbers and the elapsed and remaining time (no remaining time before frame 2); otherwise
// "Rendering to file" with 32 dots. The dots are character 250, the first `marked` of them
// character 4.
std::string OutputProgressText(int video, int currentFrame, int totalFrames, double elapsedMs,
                               int marked);
// Dots to mark for a worker at `currentRow` of `height` rows: the rows per dot are at least
// 1, and the marks never pass the dots.
int ProgressMarks(int currentRow, int height, int dots);
