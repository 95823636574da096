// The console grid in one pass: one quad over the grid and a fragment shader that, for each
// pixel, finds its cell, reads the cell (character, colours, blink) from a small texture, the
// colours from a 16-texel palette texture and the glyph's texel from the atlas, and colours
// the pixel as the two quad batches would have. The text cursor, one cell, is then drawn as the
// batches draw it: one glyph quad blended over its cell.
//
// Identical pixels: the quad batches draw each cell's background opaque, then blend the glyph
// quad (atlas texel times the foreground colour) over it with source alpha. The shader does the
// same arithmetic: the glyph colour is rounded to bytes as a fragment colour is, and blended in
// bytes, each of the two products rounded the way Mesa's software rasteriser (llvmpipe) rounds
// them for a colour buffer of 8 bits a channel. Where a blending unit rounds otherwise, pixels
// that a smooth-scaled glyph covers in part may differ from the quads by one step; fully
// covered and empty pixels are the same everywhere. So the pass
// is only used with the state the batches are drawn with in this program (blending off, or
// source alpha / one minus source alpha with addition; texture environment modulate; no alpha
// test, fog, lighting or logic op; no program of someone else's bound) and at full opacity.
// Anything else falls back to the quads.
//
// The cell texture is kept as a copy in memory: a frame packs the cells row by row, compares
// each row with the copy and uploads only the band of rows that changed.
#include "console/console_shader.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"

namespace {

const char* const kVertexSource = R"(#version 120
// The grid's pixel position, counted from its top-left corner.
uniform vec2 origin;
varying vec2 gridPixel;
void main() {
  gridPixel = gl_Vertex.xy - origin;
  gl_Position = ftransform();
}
)";

const char* const kFragmentSource = R"(#version 120
// One pixel of the console grid: the cell's background, then its glyph (or the mouse cell's
// diamond) blended over it in 8-bit steps.
uniform sampler2D cells;    // a texel a cell: character, foreground, background, blink
uniform sampler2D palette;  // 16 x 1 texels: the text palette
uniform sampler2D atlas;    // the glyph slots, 16 a row, each one cell in size
uniform vec2 gridSize;      // columns, rows
uniform vec2 cellSize;      // pixels
uniform vec2 atlasSize;     // texels
uniform vec2 highlight;     // the mouse cell, or -1
uniform vec4 highlightInk;  // colour 12 of the palette, the mouse cell's diamond
uniform float blinkPhase;   // 1 hides the glyphs of blinking cells
uniform float blending;     // 1 when glyphs blend over the background, 0 when they replace it
varying vec2 gridPixel;

float Byte(float unit) { return floor(unit * 255.0 + 0.5); }

vec4 Colour(float index) { return texture2D(palette, vec2((index + 0.5) / 16.0, 0.5)); }

// x * y / 255 for bytes x and y, rounded as an 8-bit colour buffer's blending rounds it:
// (p + p / 256 + 128) / 256 with p = x * y, each division dropping the fraction. Every step
// is exact in single precision.
vec4 Scale(vec4 x, vec4 y) {
  vec4 p = x * y;
  return floor((p + floor(p * (1.0 / 256.0)) + 128.0) * (1.0 / 256.0));
}

// A glyph texel times its colour, rounded to bytes as a fragment colour is, blended with
// source alpha over the bytes beneath.
vec4 Glyph(vec4 beneath, float code, vec2 within, vec4 ink) {
  float row = floor((code + 0.5) / 16.0);
  vec2 slot = vec2(code - 16.0 * row, row);
  vec4 texel = texture2D(atlas, (slot * cellSize + within + 0.5) / atlasSize);
  vec4 source = floor(texel * ink * 255.0 + 0.5);
  if (blending == 0.0) return source;
  return min(Scale(source, vec4(source.a)) + Scale(beneath, vec4(255.0 - source.a)), 255.0);
}

void main() {
  vec2 pixel = floor(gridPixel);
  vec2 cell = clamp(floor((pixel + 0.5) / cellSize), vec2(0.0), gridSize - 1.0);
  vec2 within = pixel - cell * cellSize;
  vec4 data = texture2D(cells, (cell + 0.5) / gridSize);
  float code = Byte(data.r);
  vec4 ink = Colour(Byte(data.g));
  vec4 ground = Colour(Byte(data.b));
  if (cell == highlight) {
    ground = ink;
    code = 4.0;
    ink = highlightInk;
  }
  vec4 colour = vec4(floor(ground.rgb * 255.0 + 0.5), 255.0);
  if (code != 0.0 && code != 32.0 && (blinkPhase == 0.0 || data.a < 0.5))
    colour = Glyph(colour, code, within, ink);
  gl_FragColor = colour / 255.0;
}
)";

struct Gl2 {
  PFNGLCREATESHADERPROC createShader = nullptr;
  PFNGLSHADERSOURCEPROC shaderSource = nullptr;
  PFNGLCOMPILESHADERPROC compileShader = nullptr;
  PFNGLGETSHADERIVPROC getShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC deleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC createProgram = nullptr;
  PFNGLATTACHSHADERPROC attachShader = nullptr;
  PFNGLLINKPROGRAMPROC linkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
  PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC useProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
  PFNGLUNIFORM1FPROC uniform1f = nullptr;
  PFNGLUNIFORM2FPROC uniform2f = nullptr;
  PFNGLUNIFORM4FPROC uniform4f = nullptr;
  PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
};

struct Locations {
  GLint origin = -1, gridSize = -1, cellSize = -1, atlasSize = -1, highlight = -1,
        highlightInk = -1, blinkPhase = -1, blending = -1;
};

struct ShaderState {
  SDL_GLContext context = nullptr;  // the context the names below belong to
  bool tried = false;               // the program was built (or failed to) on this context
  bool usable = false;
  Gl2 gl;
  Locations at;
  GLuint program = 0, cellTexture = 0, paletteTexture = 0;
  GLint maxTextureSize = 0;
  int textureColumns = 0, textureRows = 0;
  std::vector<Uint8> uploaded;  // what the cell texture holds
  std::vector<Uint8> row;
  bool paletteKnown = false;
  Uint8 palette[16 * 4] = {};
  std::string fragmentOverride;
  bool overridden = false;
  std::string log;
  ConsoleDrawPath lastPath = ConsoleDrawPath::kQuads;
};
ShaderState state;

template <typename Fn>
bool Load(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
  return fn != nullptr;
}

bool LoadFunctions(Gl2& gl) {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || std::atoi(version) < 2) return false;
  bool ok = true;
  ok &= Load(gl.createShader, "glCreateShader");
  ok &= Load(gl.shaderSource, "glShaderSource");
  ok &= Load(gl.compileShader, "glCompileShader");
  ok &= Load(gl.getShaderiv, "glGetShaderiv");
  ok &= Load(gl.getShaderInfoLog, "glGetShaderInfoLog");
  ok &= Load(gl.deleteShader, "glDeleteShader");
  ok &= Load(gl.createProgram, "glCreateProgram");
  ok &= Load(gl.attachShader, "glAttachShader");
  ok &= Load(gl.linkProgram, "glLinkProgram");
  ok &= Load(gl.getProgramiv, "glGetProgramiv");
  ok &= Load(gl.getProgramInfoLog, "glGetProgramInfoLog");
  ok &= Load(gl.deleteProgram, "glDeleteProgram");
  ok &= Load(gl.useProgram, "glUseProgram");
  ok &= Load(gl.getUniformLocation, "glGetUniformLocation");
  ok &= Load(gl.uniform1i, "glUniform1i");
  ok &= Load(gl.uniform1f, "glUniform1f");
  ok &= Load(gl.uniform2f, "glUniform2f");
  ok &= Load(gl.uniform4f, "glUniform4f");
  ok &= Load(gl.activeTexture, "glActiveTexture");
  return ok;
}

GLuint Compile(GLenum kind, const char* source, std::string& log) {
  const Gl2& gl = state.gl;
  const GLuint shader = gl.createShader(kind);
  if (shader == 0) {
    log = "no shader object";
    return 0;
  }
  gl.shaderSource(shader, 1, &source, nullptr);
  gl.compileShader(shader);
  GLint ok = GL_FALSE, length = 0;
  gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  gl.getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string text(static_cast<size_t>(length > 1 ? length : 1), '\0');
  gl.getShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
  log = (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
        std::string(text.c_str());
  gl.deleteShader(shader);
  return 0;
}

// Builds the program; on failure leaves state.log saying why.
bool BuildProgram() {
  const Gl2& gl = state.gl;
  std::string log;
  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexSource, log);
  const char* fragmentSource =
      state.overridden ? state.fragmentOverride.c_str() : kFragmentSource;
  const GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, fragmentSource, log) : 0;
  if (!vertex || !fragment) {
    if (vertex) gl.deleteShader(vertex);
    state.log = log;
    return false;
  }
  const GLuint program = gl.createProgram();
  gl.attachShader(program, vertex);
  gl.attachShader(program, fragment);
  gl.linkProgram(program);
  // The program keeps what it needs; the shader objects go with it.
  gl.deleteShader(vertex);
  gl.deleteShader(fragment);
  GLint ok = GL_FALSE;
  gl.getProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    gl.getProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(length > 1 ? length : 1), '\0');
    gl.getProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    state.log = "link: " + std::string(text.c_str());
    gl.deleteProgram(program);
    return false;
  }
  state.program = program;
  Locations& at = state.at;
  at.origin = gl.getUniformLocation(program, "origin");
  at.gridSize = gl.getUniformLocation(program, "gridSize");
  at.cellSize = gl.getUniformLocation(program, "cellSize");
  at.atlasSize = gl.getUniformLocation(program, "atlasSize");
  at.highlight = gl.getUniformLocation(program, "highlight");
  at.highlightInk = gl.getUniformLocation(program, "highlightInk");
  at.blinkPhase = gl.getUniformLocation(program, "blinkPhase");
  at.blending = gl.getUniformLocation(program, "blending");
  gl.useProgram(program);
  gl.uniform1i(gl.getUniformLocation(program, "cells"), 0);
  gl.uniform1i(gl.getUniformLocation(program, "palette"), 1);
  gl.uniform1i(gl.getUniformLocation(program, "atlas"), 2);
  gl.useProgram(0);
  state.log.clear();
  return true;
}

GLuint NewTexture(int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  return texture;
}

// Names of another (or a destroyed) context mean nothing here: forget them without deleting.
void Forget() {
  state.tried = state.usable = false;
  state.program = state.cellTexture = state.paletteTexture = 0;
  state.textureColumns = state.textureRows = 0;
  state.uploaded.clear();
  state.paletteKnown = false;
}

// The program and the palette texture of the current context; false when it has none.
bool Ready() {
  SDL_GLContext current = SDL_GL_GetCurrentContext();
  if (!current) return false;
  if (current != state.context) {
    state.context = current;
    Forget();
  }
  if (state.tried) return state.usable;
  state.tried = true;
  if (!LoadFunctions(state.gl)) {
    state.log = "OpenGL 2.0 functions missing";
    return false;
  }
  // The pass reads three textures at once; OpenGL 2.0 promises only two.
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  if (units < 3) {
    state.log = "fewer than three texture units";
    return false;
  }
  if (!BuildProgram()) {
    std::fprintf(stderr, "Mirabo: the console is drawn as quads: its shader did not build (%s)\n",
                 state.log.c_str());
    return false;
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &state.maxTextureSize);
  state.paletteTexture = NewTexture(16, 1);
  glBindTexture(GL_TEXTURE_2D, 0);
  state.usable = glGetError() == GL_NO_ERROR && state.paletteTexture != 0;
  return state.usable;
}

// The state the quad batches are drawn with in this program; *blending says whether the
// glyphs blend over the background.
bool StateMatchesQuads(bool* blending) {
  GLint value = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &value);
  if (value != 0) return false;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
  if (value != GL_TEXTURE0) return false;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
  if (value != GL_MODULATE) return false;
  if (glIsEnabled(GL_ALPHA_TEST) || glIsEnabled(GL_FOG) || glIsEnabled(GL_LIGHTING) ||
      glIsEnabled(GL_COLOR_LOGIC_OP))
    return false;
  *blending = glIsEnabled(GL_BLEND) == GL_TRUE;
  if (!*blending) return true;
  GLint sourceRgb = 0, destinationRgb = 0, sourceAlpha = 0, destinationAlpha = 0;
  GLint equationRgb = 0, equationAlpha = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &sourceRgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &destinationRgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
  return sourceRgb == GL_SRC_ALPHA && sourceAlpha == GL_SRC_ALPHA &&
         destinationRgb == GL_ONE_MINUS_SRC_ALPHA && destinationAlpha == GL_ONE_MINUS_SRC_ALPHA &&
         equationRgb == GL_FUNC_ADD && equationAlpha == GL_FUNC_ADD;
}

// Brings the cell texture (bound on unit 0 afterwards) up to date with the cells.
void UpdateCells() {
  const int columns = console.columns, rows = console.rows;
  const size_t rowBytes = static_cast<size_t>(columns) * 4;
  int first = rows, last = -1;
  if (state.cellTexture == 0 || state.textureColumns != columns || state.textureRows != rows) {
    if (state.cellTexture) glDeleteTextures(1, &state.cellTexture);
    state.cellTexture = NewTexture(columns, rows);
    state.textureColumns = columns;
    state.textureRows = rows;
    state.uploaded.assign(rowBytes * rows, 0);
    first = 0;
    last = rows - 1;
  } else {
    glBindTexture(GL_TEXTURE_2D, state.cellTexture);
  }
  state.row.resize(rowBytes);
  const ConsoleCell* cell = console.cells.data();
  for (int y = 0; y < rows; ++y) {
    Uint8* out = state.row.data();
    for (int x = 0; x < columns; ++x, ++cell, out += 4) {
      out[0] = static_cast<Uint8>(cell->character & 255);
      out[1] = static_cast<Uint8>(cell->foreground & 15);
      out[2] = static_cast<Uint8>(cell->background & 15);
      out[3] = cell->blink != 0 ? 255 : 0;
    }
    Uint8* kept = &state.uploaded[rowBytes * y];
    if (std::memcmp(kept, state.row.data(), rowBytes) != 0) {
      std::memcpy(kept, state.row.data(), rowBytes);
      if (y < first) first = y;
      last = y;
    }
  }
  if (last < first) return;
  UploadTextureRows(0, first, columns, last - first + 1, &state.uploaded[rowBytes * first]);
}

// Brings the palette texture (bound on the active unit afterwards) up to date.
void UpdatePalette() {
  Uint8 colours[16 * 4];
  for (int i = 0; i < 16; ++i) {
    const SDL_Color& c = console.palette[static_cast<size_t>(i)];
    colours[i * 4 + 0] = c.r;
    colours[i * 4 + 1] = c.g;
    colours[i * 4 + 2] = c.b;
    colours[i * 4 + 3] = 255;
  }
  glBindTexture(GL_TEXTURE_2D, state.paletteTexture);
  if (state.paletteKnown && std::memcmp(colours, state.palette, sizeof colours) == 0) return;
  UploadTextureRows(0, 0, 16, 1, colours);
  std::memcpy(state.palette, colours, sizeof colours);
  state.paletteKnown = true;
}

// The text cursor: one glyph quad over its cell, drawn and blended as the quad batches draw
// it (the shader pass has left the cell as they leave it before the cursor).
void DrawCursor(int cursorCell, int highlighted) {
  const int columns = console.columns;
  const int cellX = cursorCell % columns, cellY = cursorCell / columns;
  const int code = console.cursorGlyph & 255;
  const int inkIndex = cursorCell == highlighted
                           ? 12
                           : console.cells[static_cast<size_t>(cursorCell)].foreground & 15;
  const SDL_Color& ink = console.palette[static_cast<size_t>(inkIndex)];
  const auto left = static_cast<GLfloat>(qConsole_OriginX() + cellX * console.cellWidth);
  const auto top = static_cast<GLfloat>(qConsole_OriginY() + cellY * console.cellHeight);
  const auto right = left + static_cast<GLfloat>(console.cellWidth);
  const auto bottom = top + static_cast<GLfloat>(console.cellHeight);
  const double aw = console.atlasWidth, ah = console.atlasHeight;
  const double sx = (code % 16) * console.cellWidth, sy = (code / 16) * console.cellHeight;
  const auto u0 = static_cast<GLfloat>(sx / aw), v0 = static_cast<GLfloat>(sy / ah);
  const auto u1 = static_cast<GLfloat>((sx + console.cellWidth) / aw);
  const auto v1 = static_cast<GLfloat>((sy + console.cellHeight) / ah);
  const GLfloat corners[8] = {left, top, right, top, right, bottom, left, bottom};
  const GLfloat tex[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
  const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, console.atlasNearest);
  glColor4ub(ink.r, ink.g, ink.b, 255);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, corners);
  glTexCoordPointer(2, GL_FLOAT, 0, tex);
  glDrawArrays(GL_QUADS, 0, 4);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (!textureWasOn) glDisable(GL_TEXTURE_2D);
}

}  // namespace

bool ConsoleQuadsRequested() {
  const char* mode = std::getenv("MIRABO_CONSOLE");
  return mode && std::strcmp(mode, "quads") == 0;
}

namespace {
// The single pass asked for by MIRABO_CONSOLE: "shader" or "image"; nullptr for none.
const char* RequestedPass() {
  const char* mode = std::getenv("MIRABO_CONSOLE");
  if (mode && (std::strcmp(mode, "shader") == 0 || std::strcmp(mode, "image") == 0)) return mode;
  return nullptr;
}
}  // namespace

ConsoleDrawPath qConsole_LastDrawPath() { return state.lastPath; }

void qConsole_SetFragmentShaderSource(const char* source) {
  ConsoleShaderRelease();
  state.overridden = source != nullptr;
  state.fragmentOverride = source ? source : "";
  qConsole_InvalidateFrameCache();
}

const char* qConsole_ShaderBuildLog() { return state.log.c_str(); }

bool ConsoleShaderDraw(int alpha, int highlighted, int blinkPhase, int cursorCell) {
  state.lastPath = ConsoleDrawPath::kQuads;
  if (alpha != 255 || console.atlasNearest == 0 || ConsoleQuadsRequested()) return false;
  const char* pass = RequestedPass();
  const bool imageFirst = pass ? std::strcmp(pass, "image") == 0 : ConsoleImagePreferred();
  if (imageFirst && ConsoleImageUsable()) {
    bool blending = false;
    if (StateMatchesQuads(&blending) &&
        ConsoleImageDraw(highlighted, blinkPhase, cursorCell, blending)) {
      state.lastPath = ConsoleDrawPath::kImage;
      return true;
    }
  }
  if (!Ready()) return false;
  if (console.columns > state.maxTextureSize || console.rows > state.maxTextureSize) return false;
  bool blending = false;
  if (!StateMatchesQuads(&blending)) return false;

  const Gl2& gl = state.gl;
  GLint unitTwo = 0, unitOne = 0;
  gl.activeTexture(GL_TEXTURE2);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitTwo);
  glBindTexture(GL_TEXTURE_2D, console.atlasNearest);
  gl.activeTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitOne);
  UpdatePalette();
  gl.activeTexture(GL_TEXTURE0);
  UpdateCells();

  const int columns = console.columns;
  const bool cursorShows =
      cursorCell >= 0 && (console.cursorGlyph & 255) != 0 && (console.cursorGlyph & 255) != 32;
  const float ox = static_cast<float>(qConsole_OriginX());
  const float oy = static_cast<float>(qConsole_OriginY());
  const float width = static_cast<float>(columns * console.cellWidth);
  const float height = static_cast<float>(console.rows * console.cellHeight);
  const Locations& at = state.at;
  gl.useProgram(state.program);
  gl.uniform2f(at.origin, ox, oy);
  gl.uniform2f(at.gridSize, static_cast<float>(columns), static_cast<float>(console.rows));
  gl.uniform2f(at.cellSize, static_cast<float>(console.cellWidth),
               static_cast<float>(console.cellHeight));
  gl.uniform2f(at.atlasSize, static_cast<float>(console.atlasWidth),
               static_cast<float>(console.atlasHeight));
  if (highlighted >= 0)
    gl.uniform2f(at.highlight, static_cast<float>(highlighted % columns),
                 static_cast<float>(highlighted / columns));
  else
    gl.uniform2f(at.highlight, -1.0f, -1.0f);
  const SDL_Color& twelve = console.palette[12];
  gl.uniform4f(at.highlightInk, twelve.r / 255.0f, twelve.g / 255.0f, twelve.b / 255.0f, 1.0f);
  gl.uniform1f(at.blinkPhase, blinkPhase != 0 ? 1.0f : 0.0f);
  gl.uniform1f(at.blending, blending ? 1.0f : 0.0f);

  // The shader blends itself; the colour buffer takes its result as it is.
  if (blending) glDisable(GL_BLEND);
  glBegin(GL_QUADS);
  glVertex2f(ox, oy);
  glVertex2f(ox + width, oy);
  glVertex2f(ox + width, oy + height);
  glVertex2f(ox, oy + height);
  glEnd();
  if (blending) glEnable(GL_BLEND);
  gl.useProgram(0);
  if (cursorShows) DrawCursor(cursorCell, highlighted);

  // Leave the state as the quad batches do: no program, nothing bound on unit 0 (the active
  // one), the other units as they were, the current colour white.
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.activeTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unitOne));
  gl.activeTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unitTwo));
  gl.activeTexture(GL_TEXTURE0);
  glColor4ub(255, 255, 255, 255);
  state.lastPath = ConsoleDrawPath::kShader;
  return true;
}

void ConsoleShaderRelease() {
  ConsoleImageRelease();
  if (state.context && state.context == SDL_GL_GetCurrentContext()) {
    if (state.program) state.gl.deleteProgram(state.program);
    if (state.cellTexture) glDeleteTextures(1, &state.cellTexture);
    if (state.paletteTexture) glDeleteTextures(1, &state.paletteTexture);
  }
  Forget();
  state.context = nullptr;
}

void UploadTextureRows(int x, int y, int width, int height, const void* rgba) {
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glPopClientAttrib();
}
