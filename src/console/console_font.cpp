// The console's life cycle: choosing a face of the bitmap font, pre-scaling its glyphs into
// one atlas, and the two atlas textures made from it.
#include "console/console_font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL2_rotozoom.h>
#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/console.h"
#include "core/program_state.h"
#include "core/texture_upload.h"
#include "platform/paths.h"

int ChooseFontFace(const std::vector<FaceBox>& faces, int cellWidth, int cellHeight,
                   FaceBox* chosenBox) {
  // Example, cells 8 x 16, boxes 6x12, 8x16, 10x20: face 0 fits first, face 1 is larger and fits,
  // face 2 does not fit, so 1 is chosen with box 8x16. With boxes 10x20 then 6x12, face 0 is taken
  // as the first positive box and keeps its 10x20, since the running maximum never grows again.
  int chosen = -1;
  FaceBox best{-1, -1};
  FaceBox seen{0, 0};
  for (size_t i = 0; i < faces.size(); ++i) {
    seen.width = std::max(seen.width, faces[i].width);
    seen.height = std::max(seen.height, faces[i].height);
    // Wider or taller than the best so far is enough; both sides need not grow.
    const bool larger = seen.width > best.width || seen.height > best.height;
    const bool fits = seen.width <= cellWidth && seen.height <= cellHeight;
    if ((larger && fits) || (chosen < 0 && seen.width > 0 && seen.height > 0)) {
      chosen = static_cast<int>(i);
      best = seen;
    }
  }
  if (chosenBox && chosen >= 0) *chosenBox = best;
  return chosen;
}

namespace {

// Copies each source pixel raw (same pixel format) into a block starting at the floor of its
// scaled position. Example, 8 pixels wide to 20: sx 2.5, pixel 0 fills columns 0-2, pixel 1 fills
// 2-4, pixel 2 fills 5-7; a later pixel overwrites the shared column.
SDL_Surface* ReplicateBlocks(SDL_Surface* glyph, int width, int height) {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(
      0, width, height, glyph->format->BitsPerPixel, glyph->format->format);
  if (!target) return nullptr;
  const double sx = static_cast<double>(width) / glyph->w;
  const double sy = static_cast<double>(height) / glyph->h;
  const int bpp = glyph->format->BytesPerPixel;
  SDL_LockSurface(glyph);
  SDL_LockSurface(target);
  const auto* src = static_cast<const Uint8*>(glyph->pixels);
  auto* dst = static_cast<Uint8*>(target->pixels);
  for (int v = 0; v < glyph->h; ++v) {
    for (int u = 0; u < glyph->w; ++u) {
      const Uint8* pixel = src + v * glyph->pitch + u * bpp;
      const int tx0 = static_cast<int>(sx * u);
      const int ty0 = static_cast<int>(sy * v);
      // An int compared with a double, so a block spans ceil(sy) rows; the range checks clip
      // blocks that run past the target.
      for (int k = 0; k < sy; ++k) {
        const int ty = ty0 + k;
        if (ty < 0 || ty >= height) continue;
        for (int n = 0; n < sx; ++n) {
          const int tx = tx0 + n;
          if (tx < 0 || tx >= width) continue;
          std::copy(pixel, pixel + bpp, dst + ty * target->pitch + tx * bpp);
        }
      }
    }
  }
  SDL_UnlockSurface(target);
  SDL_UnlockSurface(glyph);
  return target;
}

// Face count, then each face's glyph box measured at the cell height.
std::vector<FaceBox> MeasureFaces(const std::string& path, int pointSize) {
  std::vector<FaceBox> boxes;
  // Opened at size 0 only to learn how many faces the file holds.
  TTF_Font* probe = TTF_OpenFont(path.c_str(), 0);
  if (!probe) return boxes;
  const long faces = TTF_FontFaces(probe);
  TTF_CloseFont(probe);
  for (long index = 0; index < faces; ++index) {
    TTF_Font* face = TTF_OpenFontIndex(path.c_str(), pointSize, index);
    // Stopping at the first face that will not open keeps each box's position equal to its face
    // index, which the chosen index is later opened with.
    if (!face) break;
    FaceBox box;
    for (Uint16 code = 1; code <= 254; ++code) {
      if (code == 32) continue;
      // By code, not as UTF-8 text: a single byte of 128 or more is no valid UTF-8, and a
      // bitmap font's glyphs are indexed by the raw 8-bit code.
      const Uint16 text[2] = {code, 0};
      int w = 0, h = 0;
      // Codes the face cannot size add nothing to the box.
      if (TTF_SizeUNICODE(face, text, &w, &h) != 0) continue;
      box.width = std::max(box.width, w);
      box.height = std::max(box.height, h);
    }
    TTF_CloseFont(face);
    boxes.push_back(box);
  }
  return boxes;
}

int BuildAtlas(int method) {
  // Room for 16 x 16 cells, rounded to powers of two. Example: cells 10 x 20 give 160 and 320, so
  // a 256 x 512 atlas.
  console.atlasWidth = NextPowerOfTwo(16 * console.cellWidth);
  console.atlasHeight = NextPowerOfTwo(16 * console.cellHeight);
  if (console.atlasWidth == 0 || console.atlasHeight == 0) return 0;
  // R, G, B, A bytes in memory, starting fully transparent.
  SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, console.atlasWidth, console.atlasHeight,
                                                      32, SDL_PIXELFORMAT_ABGR8888);
  if (!atlas) return 0;
  // Every glyph is drawn in palette entry 15, made opaque, so the palette must be loaded before
  // the atlas is built.
  SDL_Color ink = console.palette[15];
  ink.a = 255;
  // Codes 0 and 32 are never drawn and stay fully transparent.
  for (int code = 1; code < 256; ++code) {
    if (code == 32) continue;
    SDL_Surface* glyph = TTF_RenderGlyph32_Blended(console.font, static_cast<Uint32>(code), ink);
    // One failing glyph abandons the whole atlas; no texture has been made yet, so only the
    // surface is freed.
    if (!glyph) {
      SDL_FreeSurface(atlas);
      return 0;
    }
    SDL_Surface* scaled = ScaleGlyph(glyph, console.cellWidth, console.cellHeight, method);
    SDL_FreeSurface(glyph);
    if (!scaled) {
      SDL_FreeSurface(atlas);
      return 0;
    }
    // Code c goes to column c % 16, row c / 16; with 10 x 20 cells, code 65 lands at (10, 80).
    BlitRGBA(scaled, atlas, (code % 16) * console.cellWidth, (code / 16) * console.cellHeight);
    SDL_FreeSurface(scaled);
  }
  // The same texels in two textures, one sampled nearest and one linearly.
  console.atlasNearest = UploadTexture(atlas, GL_NEAREST, GL_NEAREST, 0);
  console.atlasSmooth = UploadTexture(atlas, GL_LINEAR, GL_LINEAR, 0);
  ++console.atlasSerial;
  // Copied row by row because the surface's pitch may be wider than atlasWidth * 4 bytes.
  const size_t rowBytes = static_cast<size_t>(console.atlasWidth) * 4;
  console.atlasTexels.resize(rowBytes * static_cast<size_t>(console.atlasHeight));
  for (int y = 0; y < console.atlasHeight; ++y)
    std::memcpy(&console.atlasTexels[rowBytes * static_cast<size_t>(y)],
                static_cast<const Uint8*>(atlas->pixels) + static_cast<ptrdiff_t>(y) * atlas->pitch,
                rowBytes);
  SDL_FreeSurface(atlas);
  // Success is judged only by the nearest-filtered texture.
  return console.atlasNearest != 0 ? 1 : 0;
}

int OpenFontAndAtlas(const std::string& path, int method) {
  // Integer division: a 640 x 480 screen with 80 x 25 cells gives 8 x 19-pixel cells, and the font
  // is opened at 19 points. More columns than pixels gives 0 and fails below.
  console.cellWidth = screenWidth / console.columns;
  console.cellHeight = screenHeight / console.rows;
  if (console.cellWidth < 1 || console.cellHeight < 1) return 0;
  FaceBox box;
  const int face = ChooseFontFace(MeasureFaces(path, console.cellHeight), console.cellWidth,
                                  console.cellHeight, &box);
  if (face < 0) return 0;
  console.font = TTF_OpenFontIndex(path.c_str(), console.cellHeight, face);
  if (!console.font) return 0;
  console.fontFace = face;
  console.glyphMaxWidth = box.width;
  console.glyphMaxHeight = box.height;
  console.resizingMethod = method;
  return BuildAtlas(method);
}

}  // namespace

SDL_Surface* ScaleGlyph(SDL_Surface* glyph, int width, int height, int method) {
  if (!glyph || glyph->w <= 0 || glyph->h <= 0 || width <= 0 || height <= 0) return nullptr;
  if (method == 1) return ReplicateBlocks(glyph, width, height);
  // Any method other than 1, 2 or 3 gives nullptr, which makes BuildAtlas fail.
  if (method != 2 && method != 3) return nullptr;
  SDL_Surface* zoomed =
      zoomSurface(glyph, static_cast<double>(width) / glyph->w,
                  static_cast<double>(height) / glyph->h, method == 3 ? SMOOTHING_ON : SMOOTHING_OFF);
  // The atlas places glyphs at exact cell multiples, so a zoom whose rounding misses the requested
  // size by a pixel is rejected rather than spilling into a neighbour.
  if (zoomed && (zoomed->w != width || zoomed->h != height)) {
    SDL_FreeSurface(zoomed);
    return nullptr;
  }
  return zoomed;
}

void BlitRGBA(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
  if (!src || !dst || dst->format->BytesPerPixel != 4) return;
  SDL_LockSurface(src);
  SDL_LockSurface(dst);
  const int sbpp = src->format->BytesPerPixel;
  for (int v = 0; v < src->h; ++v) {
    const int ty = y + v;
    if (ty < 0 || ty >= dst->h) continue;
    for (int u = 0; u < src->w; ++u) {
      const int tx = x + u;
      if (tx < 0 || tx >= dst->w) continue;
      const Uint8* sp = static_cast<const Uint8*>(src->pixels) + v * src->pitch + u * sbpp;
      Uint32 sraw = 0;
      switch (sbpp) {
        case 1: sraw = *sp; break;
        case 2: sraw = *reinterpret_cast<const Uint16*>(sp); break;
        // Three-byte pixels are assembled low byte first.
        case 3: sraw = static_cast<Uint32>(sp[0] | sp[1] << 8 | sp[2] << 16); break;
        default: sraw = *reinterpret_cast<const Uint32*>(sp); break;
      }
      Uint8 sr, sg, sb, sa;
      SDL_GetRGBA(sraw, src->format, &sr, &sg, &sb, &sa);
      auto* dp = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + ty * dst->pitch +
                                           tx * 4);
      Uint8 dr, dg, db, da;
      SDL_GetRGBA(*dp, dst->format, &dr, &dg, &db, &da);
      // Source over destination, colour weighted by coverage.
      const int back = da * (255 - sa);  // scaled by 255
      const int outA255 = sa * 255 + back;
      if (outA255 == 0) {
        // Keep the ink's colour under full transparency, so linear filtering of the atlas
        // does not darken the glyph edges.
        *dp = SDL_MapRGBA(dst->format, sr, sg, sb, 0);
        continue;
      }
      auto mix = [&](int s, int d) {
        return static_cast<Uint8>((s * sa * 255 + d * back + outA255 / 2) / outA255);
      };
      *dp = SDL_MapRGBA(dst->format, mix(sr, dr), mix(sg, dg), mix(sb, db),
                        static_cast<Uint8>((outA255 + 127) / 255));
    }
  }
  SDL_UnlockSurface(dst);
  SDL_UnlockSurface(src);
}

int qConsole_Init(const std::string& fontPath, int resizingMethod, int columns, int rows,
                  int fillCharacter, int fillForeground, int fillBackground) {
  // Everything is reset first, so an init that fails part way leaves no cells and no atlas from
  // before.
  console.cells.clear();
  console.columns = console.rows = 0;
  console.font = nullptr;
  console.fontFace = -1;
  console.atlasNearest = console.atlasSmooth = 0;
  console.atlasWidth = console.atlasHeight = 0;
  console.atlasTexels.clear();
  ++console.atlasSerial;
  // Timer ids are kept: starting the timers removes any still running from an earlier init.
  console.cursorVisible = 0;
  console.cursorX = console.cursorY = 0;
  console.cursorPhase = 0;
  console.blinkPhase = 0;
  console.cursorGlyph = 95;
  console.mouseHighlight = 1;
  console.consoleQuit = 0;
  console.lastKey = 0;

  // The palette comes before the atlas, whose glyph ink is palette entry 15, and the cells come
  // before the font, whose cell size divides the screen by columns and rows.
  if (!qConsole_LoadPalette("EGA.dat")) return -1;
  if (TTF_Init() != 0) return -2;
  // An empty grid would divide the screen by zero when the cell size is worked out.
  if (columns <= 0 || rows <= 0 ||
      !qConsole_AllocateCells(columns, rows, fillCharacter, fillForeground, fillBackground))
    return -3;
  qConsole_SetClearColor(0);
  // FONT_NAME is typed by the user: found in any letter case, never outside the program folder.
  std::string fontFile;
  if (!JoinInside(programFolder, fontPath, fontFile) || !OpenFontAndAtlas(fontFile, resizingMethod))
    return -4;
  console.frameChars = FrameCharSet{};
  qConsole_StartPointerAndTimers();
  qConsole_WarpMouse(0, 0);
  return 1;
}

void qConsole_Shutdown() {
  qConsole_StopPointerAndTimers();
  console.cells.clear();
  console.cells.shrink_to_fit();
  console.columns = console.rows = 0;
  console.frameChars = FrameCharSet{};
  // Done before the textures are deleted, while the OpenGL context is still current.
  qConsole_ReleaseFrameCache();
  if (console.atlasNearest) glDeleteTextures(1, &console.atlasNearest);
  if (console.atlasSmooth) glDeleteTextures(1, &console.atlasSmooth);
  console.atlasNearest = console.atlasSmooth = 0;
  console.atlasTexels.clear();
  console.atlasTexels.shrink_to_fit();
  ++console.atlasSerial;
  // The font is closed before SDL_ttf is shut down, as SDL_ttf requires.
  if (console.font) TTF_CloseFont(console.font);
  console.font = nullptr;
  while (TTF_WasInit() > 0) TTF_Quit();
}
