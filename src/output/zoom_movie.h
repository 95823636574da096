// A zoom movie made from its map (output/zoom_map.h): the frames resampled and coloured, then
// encoded. The program's video dialog and mirabo-render both make their movies here.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Fractal;
class ZoomMapReader;

struct ZoomMovieFrames {
  int width = 0, height = 0;
  std::vector<double> heights;  // log2 of each frame's height (ZoomMovieHeights)
  std::string folder;           // with a trailing "/"; Frame_1.png, Frame_2.png, ... go here
  // After each frame is in place: its number (from 1) and path. False stops the movie.
  std::function<bool(int, const std::string&)> frameDone;
};

// The frames of the movie, coloured by f's colouring and palette on f.renderThreads threads.
// 1 done, -1 stopped by frameDone, 0 failed (error says why: a band of the map damaged, a
// frame not written).
int WriteZoomMovieFrames(const Fractal& f, ZoomMapReader& reader, const ZoomMovieFrames& job,
                         std::string& error);

// Encodes Frame_1.png ... of the folder into target (a video type of output/video.h, not a
// GIF), written in the folder under a name of ours and then moved. service runs while the
// encoder works. True when target is complete.
bool EncodeZoomMovie(const std::string& programFolder, const std::string& folder, int type,
                     int quality, int fps, const std::string& target,
                     const std::function<void()>& service);

// Removes the frames WriteZoomMovieFrames made in the folder (and nothing else).
void DeleteZoomMovieFrames(const std::string& folder, int frames);
