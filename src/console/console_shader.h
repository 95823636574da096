// The console grid drawn in one pass, where the OpenGL context allows it (OpenGL 2.0 and later):
// by a fragment shader of GLSL 1.20 that finds each pixel's cell, colours and glyph texel, or,
// where OpenGL is a software rasteriser, by one textured quad of the grid's pixels worked out
// in memory (console_image.cpp), which costs such a rasteriser far less. qConsole_Render uses
// them and falls back to the quad batches when it cannot (no shaders, a failed compile, GL
// state the passes do not reproduce). MIRABO_CONSOLE in the environment asks for one way:
// "quads", "shader" or "image" (a way that cannot draw falls back as above).
#pragma once

enum class ConsoleDrawPath { kShader, kQuads, kImage };

// How qConsole_Render drew its last grid (a kept frame copied counts as the path that drew it).
ConsoleDrawPath qConsole_LastDrawPath();

// Replaces the fragment shader's source (nullptr: the built-in one); the program is built
// again at the next frame. Tests use it to see what a compile failure does.
void qConsole_SetFragmentShaderSource(const char* source);

// What the last failed build of the program said (empty when it built, or was not tried).
const char* qConsole_ShaderBuildLog();

// ---- used by console_render.cpp ------------------------------------------------------------

// Draws the whole grid (the frame already cleared) in one pass when this context and its
// state allow it; false when nothing was drawn and the quad batches must draw the grid.
// highlighted and cursorCell are cell indices or -1; alpha is the grid's opacity.
bool ConsoleShaderDraw(int alpha, int highlighted, int blinkPhase, int cursorCell);

// MIRABO_CONSOLE=quads: the quad batches draw every grid.
bool ConsoleQuadsRequested();

// ---- the image (console_image.cpp) ---------------------------------------------------------

// True where the current context can draw the image (OpenGL 2.0 or later).
bool ConsoleImageUsable();
// True where it can and is a software rasteriser.
bool ConsoleImagePreferred();
// Draws the grid (full opacity, state as the quad batches are drawn with; blending says
// whether glyphs blend over the background) as one image; false when nothing was drawn.
bool ConsoleImageDraw(int highlighted, int blinkPhase, int cursorCell, bool blending);

// Replaces the rectangle (x, y, width, height) of the bound 2D texture with tightly packed
// RGBA bytes, whatever pixel-store state the caller has set (which is left as it was).
void UploadTextureRows(int x, int y, int width, int height, const void* rgba);
// Frees the image's texture (while its context is current) and memory.
void ConsoleImageRelease();

// Frees the program and textures (while their context is current); the next frame sets them
// up again.
void ConsoleShaderRelease();
