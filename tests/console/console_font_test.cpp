// Face choice and glyph scaling of the console atlas, on plain surfaces.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "console/console_font.h"

namespace {

TEST(ChooseFontFace, RunningMaximaOverTheFaces) {
  struct Case {
    const char* what;
    std::vector<FaceBox> faces;
    int cellWidth, cellHeight;
    int chosen;
  };
  const std::vector<Case> cases = {
      {"largest fitting of ascending strikes", {{6, 12}, {8, 14}, {8, 16}, {10, 18}}, 12, 15, 1},
      {"exact fit", {{6, 12}, {8, 14}, {8, 16}}, 8, 16, 2},
      {"all larger: the first", {{16, 32}, {20, 40}}, 3, 3, 0},
      {"a smaller later face loses to the maxima so far", {{10, 20}, {6, 8}}, 8, 16, 0},
      {"an empty face is passed over", {{0, 0}, {6, 12}}, 12, 15, 1},
      {"zero height is no box", {{5, 0}, {6, 12}}, 12, 15, 1},
      {"equal box is not larger", {{8, 14}, {8, 14}}, 12, 15, 0},
      {"wider only is larger", {{6, 14}, {8, 14}}, 12, 15, 1},
      {"no faces", {}, 12, 15, -1},
      {"a fitting empty box still counts: best starts at -1", {{0, 0}, {0, 0}}, 12, 15, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFontFace(c.faces, c.cellWidth, c.cellHeight), c.chosen) << c.what;

  FaceBox box;
  ChooseFontFace({{6, 12}, {4, 16}}, 12, 16, &box);
  EXPECT_EQ(box.width, 6);  // the running maximum, not face 1's own width
  EXPECT_EQ(box.height, 16);
}

// A 32-bit glyph whose pixel (x, y) holds the value x + 16 * y + 1 in all four bytes.
SDL_Surface* NumberedGlyph(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Uint8 v = static_cast<Uint8>(x + 16 * y + 1);
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
          SDL_MapRGBA(s->format, v, v, v, 255);
    }
  return s;
}

Uint8 ValueAt(SDL_Surface* s, int x, int y) {
  Uint8 r, g, b, a;
  SDL_GetRGBA(reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x],
              s->format, &r, &g, &b, &a);
  return r;
}

TEST(ScaleGlyph, BlockReplication) {
  struct Case {
    int gw, gh, w, h;
    std::vector<int> firstRow;  // source column shown in each target column of row 0
  };
  const std::vector<Case> cases = {
      {2, 1, 4, 1, {0, 0, 1, 1}},
      {3, 1, 4, 1, {0, 1, 2, 2}},  // sx 4/3: blocks from 0, 1, 2 of 2, 2, 2 cells, clipped
      {4, 1, 2, 1, {1, 3}},        // shrinking: the later source pixel of each target wins
      {3, 1, 3, 1, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SDL_Surface* glyph = NumberedGlyph(c.gw, c.gh);
    SDL_Surface* scaled = ScaleGlyph(glyph, c.w, c.h, 1);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->w, c.w);
    EXPECT_EQ(scaled->h, c.h);
    EXPECT_EQ(scaled->format->format, glyph->format->format);
    for (int x = 0; x < c.w; ++x)
      EXPECT_EQ(ValueAt(scaled, x, 0), c.firstRow[static_cast<size_t>(x)] + 1)
          << c.gw << "->" << c.w << " column " << x;
    SDL_FreeSurface(scaled);
    SDL_FreeSurface(glyph);
  }
  SDL_Surface* glyph = NumberedGlyph(2, 2);
  SDL_Surface* scaled = ScaleGlyph(glyph, 4, 6, 1);
  EXPECT_EQ(ValueAt(scaled, 3, 2), 2);   // source (1, 0)
  EXPECT_EQ(ValueAt(scaled, 0, 3), 17);  // source (0, 1)
  SDL_FreeSurface(scaled);
  SDL_FreeSurface(glyph);
}

TEST(ScaleGlyph, EveryMethodGivesTheCellSize) {
  const int sizes[][4] = {{8, 14, 12, 15}, {8, 14, 3, 3}, {16, 32, 6, 7}, {6, 12, 64, 30}};
  for (int method = 1; method <= 3; ++method)
    for (const auto& s : sizes) {
      SDL_Surface* glyph = NumberedGlyph(s[0], s[1]);
      SDL_Surface* scaled = ScaleGlyph(glyph, s[2], s[3], method);
      ASSERT_NE(scaled, nullptr) << "method " << method;
      EXPECT_EQ(scaled->w, s[2]) << "method " << method;
      EXPECT_EQ(scaled->h, s[3]) << "method " << method;
      SDL_FreeSurface(scaled);
      SDL_FreeSurface(glyph);
    }
  SDL_Surface* glyph = NumberedGlyph(8, 8);
  EXPECT_EQ(ScaleGlyph(glyph, 8, 8, 0), nullptr);
  EXPECT_EQ(ScaleGlyph(glyph, 8, 8, 4), nullptr);
  EXPECT_EQ(ScaleGlyph(glyph, 0, 8, 1), nullptr);
  EXPECT_EQ(ScaleGlyph(nullptr, 8, 8, 1), nullptr);
  SDL_FreeSurface(glyph);
}

TEST(BlitRGBA, SourceOverDestination) {
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* sp = static_cast<Uint32*>(src->pixels);
  sp[0] = SDL_MapRGBA(src->format, 200, 100, 50, 255);
  sp[1] = SDL_MapRGBA(src->format, 255, 255, 255, 0);
  // The destination starts transparent except one opaque blue pixel under a half-covered one.
  auto* dp = static_cast<Uint32*>(dst->pixels);
  dp[1 * 4 + 3] = SDL_MapRGBA(dst->format, 0, 0, 255, 255);
  sp[1] = SDL_MapRGBA(src->format, 255, 0, 0, 128);

  BlitRGBA(src, dst, 2, 1);
  BlitRGBA(src, dst, 3, 3);    // half outside: skipped, no write past the surface
  BlitRGBA(src, dst, -1, 0);   // the visible half lands at (0, 0)

  const auto* bytes = static_cast<const Uint8*>(dst->pixels);
  auto pixel = [&](int x, int y) { return bytes + y * dst->pitch + x * 4; };
  // R, G, B, A in memory order: what the atlas texture is uploaded as.
  EXPECT_EQ(pixel(2, 1)[0], 200);
  EXPECT_EQ(pixel(2, 1)[1], 100);
  EXPECT_EQ(pixel(2, 1)[2], 50);
  EXPECT_EQ(pixel(2, 1)[3], 255);
  EXPECT_NEAR(pixel(3, 1)[0], 128, 1);
  EXPECT_NEAR(pixel(3, 1)[2], 127, 1);
  EXPECT_EQ(pixel(3, 1)[3], 255);
  EXPECT_EQ(pixel(3, 3)[0], 200);
  EXPECT_EQ(pixel(0, 0)[0], 255);
  EXPECT_NEAR(pixel(0, 0)[3], 128, 1);
  EXPECT_EQ(pixel(1, 0)[3], 0);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}

}  // namespace
