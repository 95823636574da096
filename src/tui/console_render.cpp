// All OpenGL of the console: the two quad batches of the grid, free text and captions.
//
// The grid is drawn from client vertex arrays that live as long as the grid does: the cell
// corners are worked out once per grid, so a frame only writes colours (background pass)
// and copies corners, texture corners and colours of the visible glyphs (glyph pass).
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstring>

#include "core/program_state.h"
#include "core/qsdl.h"
#include "tui/console.h"

namespace {

// Per-grid vertex data cached between frames: the first group of fields records the layout the
// cached arrays were built for, so PrepareBatches can tell when they are stale.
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
// One cache for the whole process, as there is one console.
GridBatches batches;

// When set, qConsole_ModalStep calls this instead of rendering and swapping.
std::function<void()> modalStepHook;

// A colour as the four bytes R, G, B, A in memory, for GL_UNSIGNED_BYTE colour arrays.
Uint32 PackColour(const SDL_Color& c, int alpha) {
  // Copying the bytes in order gives the R, G, B, A memory layout on any byte order, which a
  // shift-built integer would not.
  Uint32 packed;
  const Uint8 bytes[4] = {c.r, c.g, c.b, static_cast<Uint8>(alpha)};
  std::memcpy(&packed, bytes, 4);
  return packed;
}

// Rebuilds the cell corners when the grid, cell size or origin changed, and the atlas slot
// coordinates when the atlas or cell size changed; otherwise it does nothing.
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
    // One quad more than the cells: every cell can emit its glyph, and the single cursor cell can
    // emit a second quad on top.
    b.glyphCorners.resize((count + 1) * 8);
    b.glyphTex.resize((count + 1) * 8);
    b.glyphColours.resize((count + 1) * 4);
    GLfloat* p = b.corners.data();
    for (int y = 0; y < console.rows; ++y) {
      // Corners are screen pixels with y growing downward; with origin 0 and 16-pixel cells, row 2
      // spans 32 to 48.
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
    // The atlas is read as a 16 by 16 grid of slots one cell in size; character 65 sits in slot
    // column 1, row 4, so its top-left is one cell width across and four cell heights down.
    b.slotCorners.resize(256 * 8);
    // A zero or negative atlas size divides by 1 instead, which avoids dividing by zero.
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

// Only the low byte counts; characters 0 and 32 draw nothing, so they produce no glyph quad.
bool VisibleGlyph(int character) {
  const int c = character & 255;
  return c != 0 && c != 32;
}

}  // namespace

// Centres the grid on the screen with integer division: a 1000-pixel screen holding 80 cells of 12
// pixels gives an origin of (1000 - 960) / 2 = 20; a grid wider than the screen gives a negative
// origin.
int qConsole_OriginX() { return (screenWidth - console.columns * console.cellWidth) / 2; }
int qConsole_OriginY() { return (screenHeight - console.rows * console.cellHeight) / 2; }

void qConsole_SetClearColor(int index) {
  // BACKGROUND_COLOR comes from the settings file; an index off the palette changes nothing.
  if (index < 0 || index > 15) return;
  const SDL_Color& c = console.palette[static_cast<size_t>(index)];
  // The clear alpha is always 0, whatever the palette holds.
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);
}

void qConsole_Render(int alpha) {
  // Only a fully opaque render clears; lower alphas draw over whatever the frame already holds.
  if (alpha == 255) glClear(GL_COLOR_BUFFER_BIT);
  // An empty grid, zero cell size or a cell vector shorter than the grid draws nothing, though the
  // clear above has already happened.
  if (console.columns <= 0 || console.rows <= 0 || console.cellWidth <= 0 ||
      console.cellHeight <= 0 ||
      console.cells.size() < static_cast<size_t>(console.columns) * console.rows)
    return;
  PrepareBatches();
  GridBatches& b = batches;
  const CellPos mouse = qConsole_MouseCell();
  // The cell under the mouse, as a grid index, or -1 when highlighting is off.
  const int highlighted = console.mouseHighlight == 1 ? mouse.x + mouse.y * console.columns : -1;

  Uint32 colours[16];
  // The palette is packed once per frame with the frame's alpha, so every quad in this render
  // shares that alpha.
  for (int i = 0; i < 16; ++i) colours[i] = PackColour(console.palette[static_cast<size_t>(i)], alpha);

  const size_t count = static_cast<size_t>(console.columns) * console.rows;
  const ConsoleCell* cells = console.cells.data();
  Uint32* back = b.backColours.data();
  for (size_t i = 0; i < count; ++i) {
    // The highlighted cell takes its foreground as its background; the mask keeps any index inside
    // the 16-colour table.
    const int index = static_cast<int>(i) == highlighted ? cells[i].foreground : cells[i].background;
    const Uint32 c = colours[index & 15];
    back[0] = back[1] = back[2] = back[3] = c;
    back += 4;
  }

  // Texturing is switched off for the flat background quads and put back as it was at the end.
  const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, b.corners.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, b.backColours.data());
  // Four vertices per cell, in the corner order laid down in PrepareBatches.
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(count * 4));

  // The glyph pass needs the nearest-filtered atlas; without it only backgrounds are drawn.
  if (console.atlasNearest != 0) {
    // Read once, so every cell in this frame sees the same blink phase.
    const int blinkPhase = console.blinkPhase.load(std::memory_order_relaxed);
    // The cursor's cell index, or -1 unless the cursor is shown, in its on phase and inside the
    // grid.
    const int cursorCell = console.cursorVisible == 1 &&
                                   console.cursorPhase.load(std::memory_order_relaxed) == 1 &&
                                   console.cursorX >= 0 && console.cursorX < console.columns &&
                                   console.cursorY >= 0 && console.cursorY < console.rows
                               ? console.cursorX + console.cursorY * console.columns
                               : -1;
    GLfloat* corners = b.glyphCorners.data();
    GLfloat* tex = b.glyphTex.data();
    Uint32* ink = b.glyphColours.data();
    size_t quads = 0;
    // Appends one quad: the cell's cached screen corners, the character's atlas slot, and one
    // colour for all four vertices.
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
      // The highlighted cell shows character 4 in palette colour 12 instead of its own contents.
      if (static_cast<int>(i) == highlighted) {
        character = 4;
        colour = colours[12];
      }
      // A blinking cell is dropped whenever the blink phase is non-zero.
      if (VisibleGlyph(character) && (blinkPhase == 0 || cell.blink == 0))
        emit(i, character, colour);
      // The cursor glyph lands on top of the cell's glyph in the same colour, using the spare
      // quad.
      if (static_cast<int>(i) == cursorCell && VisibleGlyph(console.cursorGlyph))
        emit(i, console.cursorGlyph, colour);
    }
    // Nothing visible means no texture state is touched.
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

// Draws a string in immediate mode at any glyph size: each byte picks the atlas slot laid out as
// in PrepareBatches, the i-th byte goes at x + i * glyphWidth, and zero bytes and spaces advance
// without drawing. smooth chooses the smooth-filtered atlas.
void qConsole_DrawText(const std::string& text, int x, int y, int glyphWidth, int glyphHeight,
                       int red, int green, int blue, int alpha, int smooth) {
  const unsigned texture = smooth ? console.atlasSmooth : console.atlasNearest;
  // Does nothing when the chosen atlas does not exist or has no size.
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
  // Texturing is only turned off again if it was off before the call.
  if (!textureWasOn) glDisable(GL_TEXTURE_2D);
  glColor4ub(255, 255, 255, 255);
}

// Places the text on an imagined 80 by 25 grid of the screen, centred: on an 800-wide screen
// glyphs are 10 wide, and 11 characters start at 400 - 10 * 5 = 350, so odd lengths sit half a
// glyph right of centre.
void qConsole_DrawCaption(const std::string& text, int red, int green, int blue, int present) {
  const int glyphWidth = screenWidth / 80;
  const int glyphHeight = screenHeight / 25;
  const int length = static_cast<int>(text.size());
  const int x = screenWidth / 2 - glyphWidth * (length / 2);
  // screenHeight / 50 is half a glyph height, so the line is centred vertically.
  const int y = screenHeight / 2 - screenHeight / 50;
  qConsole_DrawText(text, x, y, glyphWidth, glyphHeight, red, green, blue, 255, 1);
  if (present) qSDL_PaceAndSwap();
}

// One frame of a modal screen: a set hook takes over completely, otherwise the console is drawn
// opaque and presented.
void qConsole_ModalStep() {
  if (modalStepHook) {
    modalStepHook();
    return;
  }
  qConsole_Render(255);
  qSDL_PaceAndSwap();
}

// An empty function clears the hook and restores the default.
void qConsole_SetModalStepHook(std::function<void()> hook) { modalStepHook = std::move(hook); }
