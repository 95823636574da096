// The video (V): the form, its checks, the frames and the encoding of the waypoint flight.
#pragma once

#include <string>

#include "output/video.h"

class Fractal;

// ---- the dialog ---------------------------------------------------------------------------------

// The form, its checks, the frames and the encoding. stem: the result without extension.
// 1 done, -1 cancelled or aborted, -2 out of memory, -3 a frame could not be written, -4
// encoding failed, -5 a path without frames, -6 the snapshot failed, -7 a path of more than
// kMaxVideoFrames frames, -8 a zoom movie refused or failed (problem says why). zoomMovie:
// the form starts with "Zoom movie to this view" chosen.
int CreateVideo(const std::string& stem, std::string& extension, int& renderMs, int& encodeMs,
                long long& frames, int& shutdown, bool zoomMovie = false,
                std::string* problem = nullptr);
// The V command.
void CreateVideoCommand(Fractal& f);
