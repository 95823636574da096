// mirabo-render --video and --count-frames: the waypoint flight of a fractal file as a video,
// whole or a slice of its frames, in a frame folder of the run's own beside the video.
#pragma once

class Fractal;
struct RenderOptions;

// f as the command line set it up (its waypoints, palette); 0 done, else ends the process
// with the one-line message.
int RunVideo(Fractal& f, const RenderOptions& options);
