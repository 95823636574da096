// mirabo-render --zoom-map and --zoom-movie: the zoom into the end view's centre computed
// once as a zoom map (output/zoom_map.h), whole or as bands over many jobs, and movies of
// any length, rate and size made from a map.
#pragma once

class Fractal;
struct RenderOptions;

// f as the command line set it up (the end view, widened to the frames' proportions); 0
// done, else ends the process with the one-line message.
int RunZoomMap(Fractal& f, const RenderOptions& options);
// f loaded from the map's fractal text, its palette and colouring set; 0 done, else ends the
// process with the one-line message.
int RunZoomMovie(Fractal& f, const RenderOptions& options);
