// mirabo-render's pictures: -o, --heightmap and --indices through render to file's picture
// job, and the plain render (no picture file: --indices, --time) kept in the iteration buffer.
#pragma once

class Fractal;
struct RenderOptions;

// f as the command line set it up; 0 done, else ends the process with the one-line message.
int RunPicture(Fractal& f, const RenderOptions& options);
int RunPlainRender(Fractal& f, const RenderOptions& options);
