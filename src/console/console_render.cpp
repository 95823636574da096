// All OpenGL of the console: the grid, free text and captions.
//
// Where the context has shaders the grid is one pass of console_shader.cpp; these two quad
// batches draw it otherwise (and when MIRABO_CONSOLE=quads), with the same pixels.
//
// The quad batches are drawn from client vertex arrays that live as long as the grid does:
// the cell corners are worked out once per grid, so a frame only writes colours (background
// pass) and copies corners, texture corners and colours of the visible glyphs (glyph pass).
//
// Idle frames: most frames show exactly what the frame before showed (Explore Mode at rest,
// a dialog waiting for a key). When everything a drawn grid depends on is as it was on the
// previous frame, the drawn grid is kept in an off-screen colour buffer, and from then on
// every further frame of the same look is one copy of that buffer into the window (a
// framebuffer blit) instead of two batches of quads. "Everything" is checked, not trusted:
// the cells, the palette, the phases, cursor and mouse cell, the window and cell sizes, the
// atlas, and the OpenGL state the passes use; and a frame that some other code presented in
// between (the swap count moved by more than one) drops the kept copy.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <array>
#include <cstring>

#include "console/console.h"
#include "core/program_state.h"
#include "core/qsdl.h"
#include "console/console_shader.h"

namespace {

struct GridBatches {
  int columns = -1, rows = -1, cellWidth = -1, cellHeight = -1, originX = 0, originY = 0;
  int atlasWidth = -1, atlasHeight = -1;
  int slotWidth = -1, slotHeight = -1;  // the cell size the atlas slots were worked out for
  std::vector<GLfloat> corners;       // 8 floats a cell: TL, TR, BR, BL
  std::vector<Uint32> backColours;    // 4 a cell
  std::vector<GLfloat> slotCorners;   // 8 floats a character
  std::vector<GLfloat> glyphCorners;  // the glyph pass, filled per frame
  std::vector<GLfloat> glyphTex;
  std::vector<Uint32> glyphColours;
};
GridBatches batches;

std::function<void()> modalStepHook;
std::function<void(const std::string&, int, int, int)> drawTextObserver;

// A colour as the four bytes R, G, B, A in memory, for GL_UNSIGNED_BYTE colour arrays.
Uint32 PackColour(const SDL_Color& c, int alpha) {
  Uint32 packed;
  const Uint8 bytes[4] = {c.r, c.g, c.b, static_cast<Uint8>(alpha)};
  std::memcpy(&packed, bytes, 4);
  return packed;
}

void PrepareBatches() {
  GridBatches& b = batches;
  const int ox = qConsole_OriginX(), oy = qConsole_OriginY();
  const size_t count = static_cast<size_t>(console.columns) * console.rows;
  if (b.columns != console.columns || b.rows != console.rows ||
      b.cellWidth != console.cellWidth || b.cellHeight != console.cellHeight ||
      b.originX != ox || b.originY != oy || b.corners.size() != count * 8) {
    b.columns = console.columns;
    b.rows = console.rows;
    b.cellWidth = console.cellWidth;
    b.cellHeight = console.cellHeight;
    b.originX = ox;
    b.originY = oy;
    b.corners.resize(count * 8);
    b.backColours.resize(count * 4);
    b.glyphCorners.resize((count + 1) * 8);
    b.glyphTex.resize((count + 1) * 8);
    b.glyphColours.resize((count + 1) * 4);
    GLfloat* p = b.corners.data();
    for (int y = 0; y < console.rows; ++y) {
      const auto top = static_cast<GLfloat>(oy + y * console.cellHeight);
      const auto bottom = top + static_cast<GLfloat>(console.cellHeight);
      for (int x = 0; x < console.columns; ++x) {
        const auto left = static_cast<GLfloat>(ox + x * console.cellWidth);
        const auto right = left + static_cast<GLfloat>(console.cellWidth);
        const GLfloat quad[8] = {left, top, right, top, right, bottom, left, bottom};
        std::memcpy(p, quad, sizeof quad);
        p += 8;
      }
    }
  }
  // A console rebuilt at another cell size may get an atlas of the same size.
  if (b.atlasWidth != console.atlasWidth || b.atlasHeight != console.atlasHeight ||
      b.slotWidth != console.cellWidth || b.slotHeight != console.cellHeight ||
      b.slotCorners.empty()) {
    b.atlasWidth = console.atlasWidth;
    b.atlasHeight = console.atlasHeight;
    b.slotWidth = console.cellWidth;
    b.slotHeight = console.cellHeight;
    b.slotCorners.resize(256 * 8);
    const double aw = console.atlasWidth > 0 ? console.atlasWidth : 1;
    const double ah = console.atlasHeight > 0 ? console.atlasHeight : 1;
    for (int c = 0; c < 256; ++c) {
      const double sx = (c % 16) * console.cellWidth, sy = (c / 16) * console.cellHeight;
      const auto u0 = static_cast<GLfloat>(sx / aw);
      const auto v0 = static_cast<GLfloat>(sy / ah);
      const auto u1 = static_cast<GLfloat>((sx + console.cellWidth) / aw);
      const auto v1 = static_cast<GLfloat>((sy + console.cellHeight) / ah);
      const GLfloat quad[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
      std::memcpy(&b.slotCorners[static_cast<size_t>(c) * 8], quad, sizeof quad);
    }
  }
}

bool VisibleGlyph(int character) {
  const int c = character & 255;
  return c != 0 && c != 32;
}

}  // namespace

int qConsole_OriginX() { return (screenWidth - console.columns * console.cellWidth) / 2; }
int qConsole_OriginY() { return (screenHeight - console.rows * console.cellHeight) / 2; }

void qConsole_SetClearColor(int index) {
  // BACKGROUND_COLOR comes from the settings file; an index off the palette changes nothing.
  if (index < 0 || index > 15) return;
  const SDL_Color& c = console.palette[static_cast<size_t>(index)];
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);
}

namespace {
bool GridDrawable() {
  return console.columns > 0 && console.rows > 0 && console.cellWidth > 0 &&
         console.cellHeight > 0 &&
         console.cells.size() >= static_cast<size_t>(console.columns) * console.rows;
}

// The mouse cell as an index, or -1 when the highlight is off.
int HighlightedCell() {
  if (console.mouseHighlight != 1) return -1;
  const CellPos mouse = qConsole_MouseCell();
  return mouse.x + mouse.y * console.columns;
}

// The cell the text cursor is drawn over this frame, or -1.
int CursorCell() {
  return console.cursorVisible == 1 && console.cursorPhase.load(std::memory_order_relaxed) == 1 &&
                 console.cursorX >= 0 && console.cursorX < console.columns &&
                 console.cursorY >= 0 && console.cursorY < console.rows
             ? console.cursorX + console.cursorY * console.columns
             : -1;
}

// The whole grid (after the clear): one shader pass where the context allows it, else the two
// quad batches.
void DrawGrid(int alpha, int highlighted, int blinkPhase, int cursorCell) {
  if (ConsoleShaderDraw(alpha, highlighted, blinkPhase, cursorCell)) return;
  PrepareBatches();
  GridBatches& b = batches;

  Uint32 colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = PackColour(console.palette[static_cast<size_t>(i)], alpha);

  const size_t count = static_cast<size_t>(console.columns) * console.rows;
  const ConsoleCell* cells = console.cells.data();
  Uint32* back = b.backColours.data();
  for (size_t i = 0; i < count; ++i) {
    const int index = static_cast<int>(i) == highlighted ? cells[i].foreground : cells[i].background;
    const Uint32 c = colours[index & 15];
    back[0] = back[1] = back[2] = back[3] = c;
    back += 4;
  }

  const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, b.corners.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, b.backColours.data());
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(count * 4));

  if (console.atlasNearest != 0) {
    GLfloat* corners = b.glyphCorners.data();
    GLfloat* tex = b.glyphTex.data();
    Uint32* ink = b.glyphColours.data();
    size_t quads = 0;
    auto emit = [&](size_t cell, int character, Uint32 colour) {
      std::memcpy(corners, &b.corners[cell * 8], 8 * sizeof(GLfloat));
      std::memcpy(tex, &b.slotCorners[static_cast<size_t>(character & 255) * 8],
                  8 * sizeof(GLfloat));
      ink[0] = ink[1] = ink[2] = ink[3] = colour;
      corners += 8;
      tex += 8;
      ink += 4;
      ++quads;
    };
    for (size_t i = 0; i < count; ++i) {
      const ConsoleCell& cell = cells[i];
      int character = cell.character;
      Uint32 colour = colours[cell.foreground & 15];
      if (static_cast<int>(i) == highlighted) {
        character = 4;
        colour = colours[12];
      }
      if (VisibleGlyph(character) && (blinkPhase == 0 || cell.blink == 0))
        emit(i, character, colour);
      if (static_cast<int>(i) == cursorCell && VisibleGlyph(console.cursorGlyph))
        emit(i, console.cursorGlyph, colour);
    }
    if (quads > 0) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, console.atlasNearest);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glVertexPointer(2, GL_FLOAT, 0, b.glyphCorners.data());
      glTexCoordPointer(2, GL_FLOAT, 0, b.glyphTex.data());
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, b.glyphColours.data());
      glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads * 4));
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (textureWasOn) glEnable(GL_TEXTURE_2D); else glDisable(GL_TEXTURE_2D);
  // Colour arrays leave the current colour undefined; later immediate-mode drawing expects it.
  glColor4ub(255, 255, 255, 255);
}

// ---- the kept frame ------------------------------------------------------------------------

// Everything besides the cells that a drawn grid depends on. Compared byte for byte, so it
// is zeroed before it is filled (no stray padding bytes).
struct FrameKey {
  int columns, rows, cellWidth, cellHeight, drawableWidth, drawableHeight, screenW, screenH;
  unsigned atlas;
  int atlasWidth, atlasHeight;
  int highlighted, blinkPhase, cursorCell, cursorGlyph;
  unsigned generation;
  int quadsRequested;
  Uint8 palette[16][3];
  GLfloat clearColour[4];
  GLint viewport[4];
  GLfloat projection[16], modelview[16];
  GLint blendOn, blendSource, blendDestination, textureEnvironment;
  GLint fogOn, lightingOn, alphaTestOn, depthTestOn, cullOn, stencilOn, ditherOn;
};

using GenNamesFn = void(APIENTRY*)(GLsizei, GLuint*);
using DeleteNamesFn = void(APIENTRY*)(GLsizei, const GLuint*);
using BindFn = void(APIENTRY*)(GLenum, GLuint);
using StorageFn = void(APIENTRY*)(GLenum, GLenum, GLsizei, GLsizei);
using AttachFn = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint);
using StatusFn = GLenum(APIENTRY*)(GLenum);
using BlitFn = void(APIENTRY*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                GLbitfield, GLenum);

struct FrameCache {
  SDL_GLContext context = nullptr;  // the context the names below belong to
  bool usable = false;              // blits exist and the window's colours fit the buffer
  GenNamesFn genFramebuffers = nullptr, genRenderbuffers = nullptr;
  DeleteNamesFn deleteFramebuffers = nullptr, deleteRenderbuffers = nullptr;
  BindFn bindFramebuffer = nullptr, bindRenderbuffer = nullptr;
  StorageFn renderbufferStorage = nullptr;
  AttachFn framebufferRenderbuffer = nullptr;
  StatusFn checkFramebufferStatus = nullptr;
  BlitFn blitFramebuffer = nullptr;
  GLuint framebuffer = 0, renderbuffer = 0;
  int width = 0, height = 0;

  bool kept = false;        // the off-screen buffer holds the grid of `last`
  bool haveLast = false;    // `last` and `lastCells` describe the previous console frame
  FrameKey last{};
  std::vector<ConsoleCell> lastCells;
  unsigned lastSwap = 0;
  unsigned generation = 0;  // bumped by qConsole_InvalidateFrameCache
  ConsoleFrameKind lastKind = ConsoleFrameKind::kDrawn;
};
FrameCache cache;

template <typename Fn>
Fn Load(const char* name) {
  return reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
}

void ForgetNames() {
  cache.framebuffer = cache.renderbuffer = 0;
  cache.width = cache.height = 0;
  cache.kept = false;
}

// Looks the blit functions up once per context; false when this context cannot keep frames.
bool CacheUsable() {
  SDL_GLContext current = SDL_GL_GetCurrentContext();
  if (!current) return false;
  if (current != cache.context) {
    // Names of another (or a destroyed) context mean nothing here.
    cache.context = current;
    ForgetNames();
    cache.haveLast = false;
    cache.usable = false;
    const bool extension = SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object");
    if (extension) {
      cache.genFramebuffers = Load<GenNamesFn>("glGenFramebuffers");
      cache.genRenderbuffers = Load<GenNamesFn>("glGenRenderbuffers");
      cache.deleteFramebuffers = Load<DeleteNamesFn>("glDeleteFramebuffers");
      cache.deleteRenderbuffers = Load<DeleteNamesFn>("glDeleteRenderbuffers");
      cache.bindFramebuffer = Load<BindFn>("glBindFramebuffer");
      cache.bindRenderbuffer = Load<BindFn>("glBindRenderbuffer");
      cache.renderbufferStorage = Load<StorageFn>("glRenderbufferStorage");
      cache.framebufferRenderbuffer = Load<AttachFn>("glFramebufferRenderbuffer");
      cache.checkFramebufferStatus = Load<StatusFn>("glCheckFramebufferStatus");
      cache.blitFramebuffer = Load<BlitFn>("glBlitFramebuffer");
      GLint bits[4] = {0, 0, 0, 0};
      glGetIntegerv(GL_RED_BITS, &bits[0]);
      glGetIntegerv(GL_GREEN_BITS, &bits[1]);
      glGetIntegerv(GL_BLUE_BITS, &bits[2]);
      glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
      // An 8-bit buffer holds every colour of a window of up to 8 bits a channel exactly,
      // so the copy back gives the very values the passes drew.
      const bool fits = bits[0] > 0 && bits[0] <= 8 && bits[1] > 0 && bits[1] <= 8 &&
                        bits[2] > 0 && bits[2] <= 8 && bits[3] <= 8;
      cache.usable = fits && cache.genFramebuffers && cache.genRenderbuffers &&
                     cache.deleteFramebuffers && cache.deleteRenderbuffers &&
                     cache.bindFramebuffer && cache.bindRenderbuffer &&
                     cache.renderbufferStorage && cache.framebufferRenderbuffer &&
                     cache.checkFramebufferStatus && cache.blitFramebuffer;
    }
  }
  return cache.usable;
}

void ReleaseNames() {
  if (cache.context && cache.context == SDL_GL_GetCurrentContext()) {
    if (cache.framebuffer) cache.deleteFramebuffers(1, &cache.framebuffer);
    if (cache.renderbuffer) cache.deleteRenderbuffers(1, &cache.renderbuffer);
  }
  ForgetNames();
}

// An off-screen colour buffer of the window's size; false when none can be had.
bool EnsureBuffer(int width, int height) {
  if (cache.framebuffer && cache.width == width && cache.height == height) return true;
  ReleaseNames();
  cache.genFramebuffers(1, &cache.framebuffer);
  cache.genRenderbuffers(1, &cache.renderbuffer);
  cache.bindRenderbuffer(GL_RENDERBUFFER, cache.renderbuffer);
  cache.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  cache.bindRenderbuffer(GL_RENDERBUFFER, 0);
  cache.bindFramebuffer(GL_FRAMEBUFFER, cache.framebuffer);
  cache.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                cache.renderbuffer);
  const bool complete =
      cache.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  cache.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete || glGetError() != GL_NO_ERROR) {
    ReleaseNames();
    cache.usable = false;  // not on this context
    return false;
  }
  cache.width = width;
  cache.height = height;
  return true;
}

// The key of this frame; false when the frame must be drawn without the cache (state the
// copy would not reproduce: a bound framebuffer, the scissor test, masked colours).
bool MakeKey(FrameKey& k, int alpha, int highlighted, int blinkPhase, int cursorCell) {
  if (alpha != 255) return false;
  GLint binding[2] = {0, 0};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &binding[0]);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &binding[1]);
  if (binding[0] != 0 || binding[1] != 0 || glIsEnabled(GL_SCISSOR_TEST)) return false;
  GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  if (!mask[0] || !mask[1] || !mask[2] || !mask[3]) return false;
  SDL_Window* window = qSDL_Window();
  if (!window) return false;
  std::memset(&k, 0, sizeof k);
  SDL_GL_GetDrawableSize(window, &k.drawableWidth, &k.drawableHeight);
  if (k.drawableWidth <= 0 || k.drawableHeight <= 0) return false;
  k.columns = console.columns;
  k.rows = console.rows;
  k.cellWidth = console.cellWidth;
  k.cellHeight = console.cellHeight;
  k.screenW = screenWidth;
  k.screenH = screenHeight;
  k.atlas = console.atlasNearest;
  k.atlasWidth = console.atlasWidth;
  k.atlasHeight = console.atlasHeight;
  k.highlighted = highlighted;
  k.blinkPhase = blinkPhase;
  k.cursorCell = cursorCell;
  k.cursorGlyph = cursorCell >= 0 ? console.cursorGlyph : 0;
  k.generation = cache.generation;
  k.quadsRequested = ConsoleQuadsRequested() ? 1 : 0;
  for (int i = 0; i < 16; ++i) {
    const SDL_Color& c = console.palette[static_cast<size_t>(i)];
    k.palette[i][0] = c.r;
    k.palette[i][1] = c.g;
    k.palette[i][2] = c.b;
  }
  glGetFloatv(GL_COLOR_CLEAR_VALUE, k.clearColour);
  glGetIntegerv(GL_VIEWPORT, k.viewport);
  glGetFloatv(GL_PROJECTION_MATRIX, k.projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, k.modelview);
  k.blendOn = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC, &k.blendSource);
  glGetIntegerv(GL_BLEND_DST, &k.blendDestination);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &k.textureEnvironment);
  k.fogOn = glIsEnabled(GL_FOG);
  k.lightingOn = glIsEnabled(GL_LIGHTING);
  k.alphaTestOn = glIsEnabled(GL_ALPHA_TEST);
  k.depthTestOn = glIsEnabled(GL_DEPTH_TEST);
  k.cullOn = glIsEnabled(GL_CULL_FACE);
  k.stencilOn = glIsEnabled(GL_STENCIL_TEST);
  k.ditherOn = glIsEnabled(GL_DITHER);
  return true;
}

void Blit(GLuint from, GLuint to, int width, int height) {
  cache.bindFramebuffer(GL_READ_FRAMEBUFFER, from);
  cache.bindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  cache.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
  cache.bindFramebuffer(GL_FRAMEBUFFER, 0);
}
}  // namespace

void qConsole_Render(int alpha) {
  // The drawn grid is not kept unless the next frame is drawn the same way.
  cache.lastKind = ConsoleFrameKind::kDrawn;
  if (!GridDrawable()) {
    if (alpha == 255) glClear(GL_COLOR_BUFFER_BIT);
    cache.haveLast = cache.kept = false;
    return;
  }
  const int highlighted = HighlightedCell();
  const int blinkPhase = console.blinkPhase.load(std::memory_order_relaxed);
  const int cursorCell = CursorCell();

  FrameKey key;
  const bool keyed = CacheUsable() && MakeKey(key, alpha, highlighted, blinkPhase, cursorCell);
  if (!keyed) {
    cache.haveLast = cache.kept = false;
    if (alpha == 255) glClear(GL_COLOR_BUFFER_BIT);
    DrawGrid(alpha, highlighted, blinkPhase, cursorCell);
    return;
  }
  // Between this frame and the console's last one, no other frame was presented.
  const unsigned swaps = qSDL_SwapCount() - cache.lastSwap;
  const size_t count = static_cast<size_t>(console.columns) * console.rows;
  const bool same = cache.haveLast && swaps <= 1 &&
                    std::memcmp(&key, &cache.last, sizeof key) == 0 &&
                    cache.lastCells.size() == count &&
                    std::memcmp(cache.lastCells.data(), console.cells.data(),
                                count * sizeof(ConsoleCell)) == 0;
  cache.lastSwap = qSDL_SwapCount();
  if (same && cache.kept) {
    Blit(cache.framebuffer, 0, key.drawableWidth, key.drawableHeight);
    cache.lastKind = ConsoleFrameKind::kCopied;
    return;
  }
  glClear(GL_COLOR_BUFFER_BIT);
  DrawGrid(alpha, highlighted, blinkPhase, cursorCell);
  if (same) {
    // The second frame of one look: keep it for the frames that follow.
    if (EnsureBuffer(key.drawableWidth, key.drawableHeight)) {
      Blit(0, cache.framebuffer, key.drawableWidth, key.drawableHeight);
      cache.kept = true;
      cache.lastKind = ConsoleFrameKind::kKept;
    }
    return;
  }
  cache.kept = false;
  cache.last = key;
  cache.lastCells.assign(console.cells.begin(), console.cells.begin() + static_cast<long>(count));
  cache.haveLast = true;
}

void qConsole_InvalidateFrameCache() {
  ++cache.generation;
  cache.kept = false;
}

void qConsole_ReleaseFrameCache() {
  ReleaseNames();
  ConsoleShaderRelease();
  cache.haveLast = false;
  cache.lastCells.clear();
  cache.lastCells.shrink_to_fit();
}

ConsoleFrameKind qConsole_LastFrameKind() { return cache.lastKind; }

void qConsole_DrawText(const std::string& text, int x, int y, int glyphWidth, int glyphHeight,
                       int red, int green, int blue, int alpha, int smooth) {
  if (drawTextObserver) drawTextObserver(text, x, y, alpha);
  const unsigned texture = smooth ? console.atlasSmooth : console.atlasNearest;
  if (texture == 0 || console.atlasWidth <= 0 || console.atlasHeight <= 0) return;
  const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glColor4ub(static_cast<GLubyte>(red), static_cast<GLubyte>(green), static_cast<GLubyte>(blue),
             static_cast<GLubyte>(alpha));
  const float aw = static_cast<float>(console.atlasWidth);
  const float ah = static_cast<float>(console.atlasHeight);
  glBegin(GL_QUADS);
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (c == 0 || c == 32) continue;
    const float sx = static_cast<float>((c % 16) * console.cellWidth);
    const float sy = static_cast<float>((c / 16) * console.cellHeight);
    const float u0 = sx / aw, v0 = sy / ah;
    const float u1 = (sx + console.cellWidth) / aw, v1 = (sy + console.cellHeight) / ah;
    const float left = static_cast<float>(x + static_cast<int>(i) * glyphWidth);
    const float top = static_cast<float>(y);
    const float right = left + static_cast<float>(glyphWidth);
    const float bottom = top + static_cast<float>(glyphHeight);
    glTexCoord2f(u0, v0);
    glVertex2f(left, top);
    glTexCoord2f(u1, v0);
    glVertex2f(right, top);
    glTexCoord2f(u1, v1);
    glVertex2f(right, bottom);
    glTexCoord2f(u0, v1);
    glVertex2f(left, bottom);
  }
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!textureWasOn) glDisable(GL_TEXTURE_2D);
  glColor4ub(255, 255, 255, 255);
}

void qConsole_DrawCaption(const std::string& text, int red, int green, int blue, int present) {
  const int glyphWidth = screenWidth / 80;
  const int glyphHeight = screenHeight / 25;
  const int length = static_cast<int>(text.size());
  const int x = screenWidth / 2 - glyphWidth * (length / 2);
  const int y = screenHeight / 2 - screenHeight / 50;
  qConsole_DrawText(text, x, y, glyphWidth, glyphHeight, red, green, blue, 255, 1);
  if (present) qSDL_PaceAndSwap();
}

void qConsole_ModalStep() {
  if (modalStepHook) {
    modalStepHook();
    return;
  }
  qConsole_Render(255);
  qSDL_PaceAndSwap();
}

void qConsole_SetModalStepHook(std::function<void()> hook) { modalStepHook = std::move(hook); }

void qConsole_SetDrawTextObserver(
    std::function<void(const std::string& text, int x, int y, int alpha)> observer) {
  drawTextObserver = std::move(observer);
}
