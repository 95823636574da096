// The console grid worked out in memory, pixel by pixel, and drawn as one textured quad.
//
// Where OpenGL is a software rasteriser (Mesa's llvmpipe and its kin) every fragment costs
// processor time, and a fragment that copies one texel costs about a quarter of one that
// finds its cell, its colours and its glyph texel. So there the grid's pixels are made here, with the
// very arithmetic of the quad batches (console_render.cpp) and the shader pass: each cell's
// background, then the glyph texel times its ink, rounded to bytes as a fragment colour is,
// blended in bytes over it the way an 8-bit colour buffer blends (or replacing it, with
// blending off), the text cursor blended over its cell last. The texture takes the image
// with nearest filtering, one texel a pixel, and the quad replaces what is beneath.
//
// A cell's pixels depend only on its glyph, ink and background (the mouse cell's diamond and
// a hidden blinking glyph are such triples too), so each triple's block of pixels is made
// once and copied into every cell that shows it; a frame makes only the rows whose cells
// changed and uploads the band of pixel rows between the first and the last of them.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/console_shader.h"

namespace {

constexpr int kKeys = 1 << 16;  // glyph code (8 bits), ink (4), background (4)

struct ImageState {
  SDL_GLContext context = nullptr;  // the context the texture belongs to
  bool checked = false, usable = false, software = false;
  GLint maxTextureSize = 0;
  GLuint texture = 0;
  int width = 0, height = 0;  // of the texture and the image, in pixels

  std::vector<Uint32> pixels;  // the image, R, G, B, A bytes a pixel, row by row from the top
  std::vector<Uint16> keys;    // each cell's triple as the image shows it
  int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
  // The cursor as the image shows it: its cell (-1 none), glyph and ink.
  int cursorCell = -1, cursorCode = 0, cursorInk = 0;

  // The blocks of pixels made so far, and what every one of them depends on.
  std::vector<int32_t> blockAt;  // a triple's offset into blocks, or -1
  std::vector<Uint32> blocks;
  Uint8 palette[16][3] = {};
  unsigned atlasSerial = 0;
  bool blending = false;
  bool blocksValid = false;
};
ImageState image;

bool VisibleGlyph(int character) {
  const int c = character & 255;
  return c != 0 && c != 32;
}

Uint32 Pack(const Uint8 bytes[4]) {
  Uint32 packed;
  std::memcpy(&packed, bytes, 4);
  return packed;
}

void Unpack(Uint32 packed, Uint8 bytes[4]) { std::memcpy(bytes, &packed, 4); }

// x * y / 255 for bytes x and y as an 8-bit colour buffer's blending rounds it.
inline int Scale(int x, int y) {
  const int p = x * y;
  return (p + (p >> 8) + 128) >> 8;
}

// The atlas texel `texel` times `ink`, rounded to bytes as a fragment colour is (x / 255 is
// never exactly half way between two whole numbers, so adding 127 rounds it), blended with
// source alpha over `pixel` or replacing it.
inline void GlyphOver(Uint8 pixel[4], const Uint8* texel, const Uint8 ink[4], bool blending) {
  Uint8 source[4];
  for (int c = 0; c < 4; ++c) source[c] = static_cast<Uint8>((texel[c] * ink[c] + 127) / 255);
  if (!blending) {
    std::memcpy(pixel, source, 4);
    return;
  }
  const int alpha = source[3];
  for (int c = 0; c < 4; ++c) {
    const int blended = Scale(source[c], alpha) + Scale(pixel[c], 255 - alpha);
    pixel[c] = static_cast<Uint8>(std::min(blended, 255));
  }
}

void Colour(int index, Uint8 out[4]) {
  const SDL_Color& c = console.palette[static_cast<size_t>(index & 15)];
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = 255;
}

// The first texel of the glyph slot of `code`, row `y` of the cell.
const Uint8* SlotRow(int code, int y) {
  const size_t row = static_cast<size_t>((code / 16) * console.cellHeight + y);
  const size_t column = static_cast<size_t>((code % 16) * console.cellWidth);
  return &console.atlasTexels[(row * static_cast<size_t>(console.atlasWidth) + column) * 4];
}

Uint16 KeyOf(int code, int ink, int ground) {
  return static_cast<Uint16>((code & 255) << 8 | (ink & 15) << 4 | (ground & 15));
}

// The pixels of a cell showing a key, cellWidth x cellHeight row by row.
const Uint32* Block(Uint16 key) {
  int32_t& at = image.blockAt[key];
  if (at < 0) {
    const int w = console.cellWidth, h = console.cellHeight;
    at = static_cast<int32_t>(image.blocks.size());
    image.blocks.resize(image.blocks.size() + static_cast<size_t>(w) * h);
    Uint32* out = &image.blocks[static_cast<size_t>(at)];
    const int code = key >> 8;
    Uint8 ink[4], ground[4];
    Colour(key >> 4, ink);
    Colour(key, ground);
    const Uint32 plain = Pack(ground);
    for (int y = 0; y < h; ++y) {
      const Uint8* texel = code != 0 ? SlotRow(code, y) : nullptr;
      for (int x = 0; x < w; ++x, ++out) {
        if (!texel) {
          *out = plain;
          continue;
        }
        Uint8 pixel[4];
        std::memcpy(pixel, ground, 4);
        GlyphOver(pixel, texel + x * 4, ink, image.blending);
        *out = Pack(pixel);
      }
    }
  }
  return &image.blocks[static_cast<size_t>(at)];
}

// The triple a cell shows this frame: the mouse cell shows the diamond (code 4) in colour 12
// on its ink, and a hidden or empty glyph shows the background alone.
Uint16 CellKey(const ConsoleCell& cell, bool highlighted, int blinkPhase) {
  int code = cell.character & 255, ink = cell.foreground & 15, ground = cell.background & 15;
  if (highlighted) {
    ground = ink;
    code = 4;
    ink = 12;
  }
  if (!VisibleGlyph(code) || (blinkPhase != 0 && cell.blink != 0)) return KeyOf(0, 0, ground);
  return KeyOf(code, ink, ground);
}

// Row y of cells into the image, with the cursor over its cell when it is on this row.
void ComposeRow(int y) {
  const int w = console.cellWidth, h = console.cellHeight, columns = console.columns;
  const size_t stride = static_cast<size_t>(columns) * w;
  Uint32* top = &image.pixels[static_cast<size_t>(y) * h * stride];
  const Uint16* keys = &image.keys[static_cast<size_t>(y) * columns];
  for (int x = 0; x < columns; ++x) {
    const Uint32* block = Block(keys[x]);
    Uint32* out = top + static_cast<size_t>(x) * w;
    for (int r = 0; r < h; ++r, block += w, out += stride)
      std::memcpy(out, block, static_cast<size_t>(w) * sizeof(Uint32));
  }
  if (image.cursorCell < 0 || image.cursorCell / columns != y) return;
  Uint8 ink[4];
  Colour(image.cursorInk, ink);
  Uint32* out = top + static_cast<size_t>(image.cursorCell % columns) * w;
  for (int r = 0; r < h; ++r, out += stride) {
    const Uint8* texel = SlotRow(image.cursorCode, r);
    for (int x = 0; x < w; ++x) {
      Uint8 pixel[4];
      Unpack(out[x], pixel);
      GlyphOver(pixel, texel + x * 4, ink, image.blending);
      out[x] = Pack(pixel);
    }
  }
}

void DropTexture() {
  if (image.texture && image.context && image.context == SDL_GL_GetCurrentContext())
    glDeleteTextures(1, &image.texture);
  image.texture = 0;
  image.width = image.height = 0;
}

// The current context checked once: OpenGL 2.0 (textures of any size), and its renderer.
bool ContextUsable() {
  SDL_GLContext current = SDL_GL_GetCurrentContext();
  if (!current) return false;
  if (current != image.context) {
    // Names of another (or a destroyed) context mean nothing here.
    image.context = current;
    image.texture = 0;
    image.width = image.height = 0;
    image.checked = false;
  }
  if (image.checked) return image.usable;
  image.checked = true;
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  image.usable = version && std::atoi(version) >= 2;
  image.software = false;
  if (renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"})
      if (std::strstr(renderer, name)) image.software = true;
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &image.maxTextureSize);
  return image.usable;
}

// Forgets the blocks when what they were made from changed.
void CheckBlocks(bool blending) {
  Uint8 palette[16][3];
  for (int i = 0; i < 16; ++i) {
    const SDL_Color& c = console.palette[static_cast<size_t>(i)];
    palette[i][0] = c.r;
    palette[i][1] = c.g;
    palette[i][2] = c.b;
  }
  const bool same = image.blocksValid && image.blending == blending &&
                    image.atlasSerial == console.atlasSerial &&
                    image.cellWidth == console.cellWidth &&
                    image.cellHeight == console.cellHeight &&
                    std::memcmp(palette, image.palette, sizeof palette) == 0;
  // A frame adds at most as many pixels as the image has; twice that is plenty to keep.
  if (same && image.blocks.size() <= 2 * image.pixels.size()) return;
  std::memcpy(image.palette, palette, sizeof palette);
  image.blending = blending;
  image.atlasSerial = console.atlasSerial;
  image.blockAt.assign(kKeys, -1);
  image.blocks.clear();
  // A change of look redraws every row; a full store of blocks alone does not.
  if (!same) image.blocksValid = false;
}

}  // namespace

bool ConsoleImageUsable() { return ContextUsable(); }

bool ConsoleImagePreferred() { return ContextUsable() && image.software; }

bool ConsoleImageDraw(int highlighted, int blinkPhase, int cursorCell, bool blending) {
  if (!ContextUsable()) return false;
  const int columns = console.columns, rows = console.rows;
  const int w = console.cellWidth, h = console.cellHeight;
  const long long width = static_cast<long long>(columns) * w;
  const long long height = static_cast<long long>(rows) * h;
  if (width <= 0 || height <= 0 || width > image.maxTextureSize || height > image.maxTextureSize)
    return false;
  if (console.atlasWidth < 16 * w || console.atlasHeight < 16 * h ||
      console.atlasTexels.size() <
          static_cast<size_t>(console.atlasWidth) * static_cast<size_t>(console.atlasHeight) * 4)
    return false;

  bool all = false;
  if (image.texture == 0 || image.width != width || image.height != height) {
    DropTexture();
    glGenTextures(1, &image.texture);
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
      DropTexture();
      return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    all = true;
  }
  const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  if (image.columns != columns || image.rows != rows || image.keys.size() != count) {
    image.columns = columns;
    image.rows = rows;
    image.keys.assign(count, 0);
    all = true;
  }
  CheckBlocks(blending);
  if (!image.blocksValid) all = true;
  image.blocksValid = true;
  image.cellWidth = w;
  image.cellHeight = h;

  // The cursor: rows it leaves and rows it comes to are made again.
  const ConsoleCell* cells = console.cells.data();
  int cursorCode = 0, cursorInk = 0;
  if (cursorCell >= 0 && static_cast<size_t>(cursorCell) < count &&
      VisibleGlyph(console.cursorGlyph)) {
    cursorCode = console.cursorGlyph & 255;
    cursorInk = cursorCell == highlighted ? 12 : cells[cursorCell].foreground & 15;
  } else {
    cursorCell = -1;
  }
  const int oldCursorRow = image.cursorCell >= 0 ? image.cursorCell / columns : -1;
  const bool cursorMoved = cursorCell != image.cursorCell || cursorCode != image.cursorCode ||
                           cursorInk != image.cursorInk;
  image.cursorCell = cursorCell;
  image.cursorCode = cursorCode;
  image.cursorInk = cursorInk;

  int first = rows, last = -1;
  std::vector<Uint16> row(static_cast<size_t>(columns));
  for (int y = 0; y < rows; ++y) {
    const size_t start = static_cast<size_t>(y) * columns;
    for (int x = 0; x < columns; ++x)
      row[static_cast<size_t>(x)] = CellKey(cells[start + static_cast<size_t>(x)],
                                            static_cast<int>(start) + x == highlighted, blinkPhase);
    Uint16* kept = &image.keys[start];
    const bool cursorHere =
        cursorMoved && (y == oldCursorRow || (cursorCell >= 0 && y == cursorCell / columns));
    if (!all && !cursorHere &&
        std::memcmp(kept, row.data(), row.size() * sizeof(Uint16)) == 0)
      continue;
    std::memcpy(kept, row.data(), row.size() * sizeof(Uint16));
    ComposeRow(y);
    first = std::min(first, y);
    last = y;
  }

  glBindTexture(GL_TEXTURE_2D, image.texture);
  if (last >= first) {
    UploadTextureRows(0, first * h, image.width, (last - first + 1) * h,
                      &image.pixels[static_cast<size_t>(first) * h * image.width]);
  }

  // One quad over the grid; its texels replace what is beneath.
  const float ox = static_cast<float>(qConsole_OriginX());
  const float oy = static_cast<float>(qConsole_OriginY());
  const float right = ox + static_cast<float>(width), bottom = oy + static_cast<float>(height);
  const GLboolean textureWasOn = glIsEnabled(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (blending) glDisable(GL_BLEND);
  glColor4ub(255, 255, 255, 255);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(ox, oy);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(right, oy);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(right, bottom);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(ox, bottom);
  glEnd();
  if (blending) glEnable(GL_BLEND);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!textureWasOn) glDisable(GL_TEXTURE_2D);
  return true;
}

void ConsoleImageRelease() {
  DropTexture();
  image.context = nullptr;
  image.checked = false;
  image.pixels.clear();
  image.pixels.shrink_to_fit();
  image.keys.clear();
  image.keys.shrink_to_fit();
  image.blockAt.clear();
  image.blockAt.shrink_to_fit();
  image.blocks.clear();
  image.blocks.shrink_to_fit();
  image.blocksValid = false;
  image.cursorCell = -1;
}
