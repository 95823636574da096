// The console grid drawn in one pass by a fragment shader, where the OpenGL context has GLSL
// 1.20 (OpenGL 2.0 and later). qConsole_Render uses it and falls back to the quad batches
// when it cannot (no shaders, a failed compile, GL state the shader does not reproduce, or
// MIRABO_CONSOLE=quads in the environment).
#pragma once

enum class ConsoleDrawPath { kShader, kQuads };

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

// Frees the program and textures (while their context is current); the next frame sets them
// up again.
void ConsoleShaderRelease();
