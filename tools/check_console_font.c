/* Checks a console font file the way the console uses it, through SDL_ttf:
 * counts the faces, opens each one, measures the one-character strings of
 * codes 1..254, renders every glyph and tests the shapes the text user
 * interface depends on (solid block, shades, box-drawing lines that reach the
 * cell edges).  Optionally writes a contact sheet of all faces (16 x 16 codes
 * per face, faces side by side) as a BMP.  Every glyph SDL_ttf renders is
 * also compared with the bitmap FreeType reads from the file itself.
 *
 * SDL_ttf shapes even single glyphs with HarfBuzz, which hides U+00AD (soft
 * hyphen) as a default-ignorable character: code 173 comes out blank from
 * TTF_RenderGlyph_Blended although the font holds its glyph.  That is
 * reported as a note, not a failure; the FreeType comparison covers it.
 *
 *   cc -O2 -o check_console_font tools/check_console_font.c \
 *      $(sdl2-config --cflags --libs) -lSDL2_ttf \
 *      $(pkg-config --cflags --libs freetype2)
 *   ./check_console_font data/Data/ASCII.fon [sheet.bmp]
 *
 * Exit status 0 when every check passes.
 */
#include <SDL.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <string.h>

static int failures;

#define CHECK(cond, ...)                                                     \
    do {                                                                     \
        if (!(cond)) {                                                       \
            printf("FAIL: ");                                                \
            printf(__VA_ARGS__);                                             \
            printf("\n");                                                    \
            failures++;                                                      \
        }                                                                    \
    } while (0)

/* A rendered glyph as a coverage grid, 1 where alpha >= 128. */
typedef struct {
    int w, h;
    unsigned char on[64][64];
} Glyph;

static int render_glyph(TTF_Font *font, int code, Glyph *g, SDL_Surface **keep)
{
    SDL_Color white = {255, 255, 255, 255};
    SDL_Surface *s = TTF_RenderGlyph_Blended(font, (Uint16)code, white);
    if (!s)
        return 0;
    SDL_Surface *c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c)
        return 0;
    memset(g, 0, sizeof *g);
    g->w = c->w < 64 ? c->w : 64;
    g->h = c->h < 64 ? c->h : 64;
    for (int y = 0; y < g->h; y++) {
        const Uint8 *row = (const Uint8 *)c->pixels + y * c->pitch;
        for (int x = 0; x < g->w; x++)
            g->on[y][x] = row[4 * x + 3] >= 128;
    }
    if (keep)
        *keep = c;
    else
        SDL_FreeSurface(c);
    return 1;
}

/* The glyphs of face `index` straight from FreeType, placed in a W x H cell
 * with the baseline at `ascent` rows from the top. */
static int load_freetype(const char *path, long index, int ascent, int W, int H, Glyph *out)
{
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib))
        return 0;
    int ok = 0;
    if (FT_New_Face(lib, path, index, &face) == 0) {
        /* The FNT charmap has no encoding tag, so FreeType does not make it
         * current by itself (SDL_ttf does, picking it as platform 0). */
        ok = face->num_fixed_sizes == 1 && face->num_charmaps == 1 &&
             FT_Set_Charmap(face, face->charmaps[0]) == 0 && FT_Select_Size(face, 0) == 0;
        if (ok && index == 0)
            printf("  FreeType charmap: platform %d encoding %d, tag 0x%08lx\n",
                   face->charmaps[0]->platform_id, face->charmaps[0]->encoding_id,
                   (unsigned long)face->charmaps[0]->encoding);
        for (int c = 0; ok && c < 256; c++) {
            Glyph *g = &out[c];
            memset(g, 0, sizeof *g);
            g->w = W;
            g->h = H;
            if (FT_Load_Char(face, (FT_ULong)c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
                ok = 0;
                break;
            }
            FT_Bitmap *b = &face->glyph->bitmap;
            int top = ascent - face->glyph->bitmap_top, left = face->glyph->bitmap_left;
            for (unsigned y = 0; y < b->rows; y++)
                for (unsigned x = 0; x < b->width; x++) {
                    const unsigned char *row = b->buffer + (int)y * b->pitch;
                    int on = b->pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1
                                                                  : row[x] >= 128;
                    int px = left + (int)x, py = top + (int)y;
                    if (on && px >= 0 && px < W && py >= 0 && py < H && px < 64 && py < 64)
                        g->on[py][px] = 1;
                }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
}

static int count_on(const Glyph *g)
{
    int n = 0;
    for (int y = 0; y < g->h; y++)
        for (int x = 0; x < g->w; x++)
            n += g->on[y][x];
    return n;
}

static int full_row(const Glyph *g) /* some row lit over the full width */
{
    for (int y = 0; y < g->h; y++) {
        int x = 0;
        while (x < g->w && g->on[y][x])
            x++;
        if (x == g->w)
            return 1;
    }
    return 0;
}

static int full_col(const Glyph *g) /* some column lit over the full height */
{
    for (int x = 0; x < g->w; x++) {
        int y = 0;
        while (y < g->h && g->on[y][x])
            y++;
        if (y == g->h)
            return 1;
    }
    return 0;
}

/* Which cell edges a glyph touches: bit 0 top, 1 bottom, 2 left, 3 right. */
static int edges(const Glyph *g)
{
    int e = 0;
    for (int x = 0; x < g->w; x++) {
        if (g->on[0][x]) e |= 1;
        if (g->on[g->h - 1][x]) e |= 2;
    }
    for (int y = 0; y < g->h; y++) {
        if (g->on[y][0]) e |= 4;
        if (g->on[y][g->w - 1]) e |= 8;
    }
    return e;
}

enum { T = 1, B = 2, L = 4, R = 8 };

/* Box-drawing codes and the cell edges their lines must reach to join. */
static const struct { int code, edges; } box_cases[] = {
    {179, T | B},         {196, L | R},         {197, T | B | L | R},
    {186, T | B},         {205, L | R},         {206, T | B | L | R},
    {218, B | R},         {191, B | L},         {192, T | R},
    {217, T | L},         {201, B | R},         {187, B | L},
    {200, T | R},         {188, T | L},         {195, T | B | R},
    {180, T | B | L},     {194, B | L | R},     {193, T | L | R},
    {204, T | B | R},     {185, T | B | L},     {203, B | L | R},
    {202, T | L | R},     {213, B | R},         {214, B | R},
    {184, B | L},         {183, B | L},         {212, T | R},
    {211, T | R},         {190, T | L},         {189, T | L},
    {198, T | B | R},     {199, T | B | R},     {181, T | B | L},
    {182, T | B | L},     {209, B | L | R},     {210, B | L | R},
    {207, T | L | R},     {208, T | L | R},     {216, T | B | L | R},
    {215, T | B | L | R},
};

static void blit_sheet(SDL_Surface *sheet, SDL_Surface *glyph, int x, int y)
{
    SDL_Rect r = {x, y, 0, 0};
    SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(glyph, NULL, sheet, &r);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s font.fon [sheet.bmp]\n", argv[0]);
        return 2;
    }
    const char *path = argv[1];
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
        printf("init failed: %s\n", SDL_GetError());
        return 2;
    }
    const SDL_version *v = TTF_Linked_Version();
    printf("SDL_ttf %d.%d.%d\n", v->major, v->minor, v->patch);

    TTF_Font *probe = TTF_OpenFont(path, 0);
    if (!probe) {
        printf("FAIL: TTF_OpenFont: %s\n", TTF_GetError());
        return 1;
    }
    long faces = TTF_FontFaces(probe);
    TTF_CloseFont(probe);
    printf("faces: %ld\n", faces);
    CHECK(faces >= 5, "only %ld faces", faces);

    int fw[32], fh[32];
    int sheet_w = 0, sheet_h = 0;
    for (long i = 0; i < faces && i < 32; i++) {
        /* Bitmap faces ignore the point size; the console passes its cell
         * height, try a few to be sure the same strike comes back. */
        int sizes[] = {15, 1, 100};
        fw[i] = fh[i] = -1;
        for (int k = 0; k < 3; k++) {
            TTF_Font *f = TTF_OpenFontIndex(path, sizes[k], i);
            CHECK(f != NULL, "face %ld ptsize %d: %s", i, sizes[k], TTF_GetError());
            if (!f)
                continue;
            int W = 0, H = 0, uniform = 1;
            for (int c = 1; c <= 254; c++) {
                if (c == 32)
                    continue;
                char s[2] = {(char)c, 0};
                int w = 0, h = 0;
                int rc = TTF_SizeText(f, s, &w, &h);
                CHECK(rc == 0, "face %ld: TTF_SizeText(%d) failed", i, c);
                if (c == 1) { W = w; H = h; }
                if (w != W || h != H) uniform = 0;
                if (w > W) W = w;
                if (h > H) H = h;
            }
            CHECK(uniform, "face %ld: TTF_SizeText sizes differ between codes", i);
            if (fw[i] < 0) {
                fw[i] = W;
                fh[i] = H;
            }
            CHECK(W == fw[i] && H == fh[i], "face %ld: size depends on ptsize", i);
            if (k > 0) {
                TTF_CloseFont(f);
                continue;
            }

            printf("face %ld: %s / %s, fixed %d, TTF_SizeText box %dx%d, height %d ascent %d\n",
                   i, TTF_FontFaceFamilyName(f), TTF_FontFaceStyleName(f),
                   TTF_FontFaceIsFixedWidth(f), W, H, TTF_FontHeight(f), TTF_FontAscent(f));
            CHECK(TTF_FontFaceIsFixedWidth(f), "face %ld not fixed width", i);
            if (i > 0)
                CHECK(W >= fw[i - 1] && H > fh[i - 1], "face %ld not larger than face %ld", i, i - 1);

            /* The other ways of reaching codes >= 128. */
            int wu = 0, hu = 0, adv = 0, minx, maxx, miny, maxy;
            Uint16 u16[2] = {201, 0};
            CHECK(TTF_SizeUNICODE(f, u16, &wu, &hu) == 0 && wu == W, "face %ld: TTF_SizeUNICODE(201)", i);
            CHECK(TTF_GlyphIsProvided(f, 201), "face %ld: glyph 201 not provided", i);
            CHECK(TTF_GlyphMetrics(f, 201, &minx, &maxx, &miny, &maxy, &adv) == 0 && adv == W,
                  "face %ld: TTF_GlyphMetrics(201) advance %d", i, adv);
            int wx = -1, hx = -1;
            int rc8 = TTF_SizeUTF8(f, "\xC9", &wx, &hx);
            int rc8b = TTF_SizeUTF8(f, "\xC3\x89", &wx, &hx);
            if (i == 0)
                printf("  raw byte 0xC9 via TTF_SizeUTF8: rc %d; UTF-8 of U+00C9 via TTF_SizeUTF8: rc %d w %d\n",
                       rc8, rc8b, wx);

            Glyph g[256];
            SDL_Surface *surf[256] = {0};
            for (int c = 1; c <= 255; c++) {
                int ok = render_glyph(f, c, &g[c], &surf[c]);
                CHECK(ok, "face %ld: TTF_RenderGlyph_Blended(%d): %s", i, c, TTF_GetError());
                if (!ok)
                    g[c].w = 0;
                else
                    CHECK(g[c].w == W && g[c].h == H, "face %ld: glyph %d is %dx%d, not %dx%d",
                          i, c, g[c].w, g[c].h, W, H);
            }
            int area = W * H;
            Glyph ft[256];
            int have_ft = load_freetype(path, i, TTF_FontAscent(f), W, H, ft);
            CHECK(have_ft, "face %ld: FreeType cannot read the face", i);
            /* Drawn codes: everything but 32 and 255 shows something. */
            for (int c = 1; c <= 254; c++) {
                if (c == 32)
                    continue;
                if (have_ft)
                    CHECK(count_on(&ft[c]) > 0, "face %ld: code %d is empty in the file", i, c);
                if (!g[c].w)
                    continue;
                if (c == 173 && count_on(&g[c]) == 0) {
                    if (i == 0)
                        printf("  note: SDL_ttf renders code 173 blank (HarfBuzz hides U+00AD)\n");
                    continue;
                }
                CHECK(count_on(&g[c]) > 0, "face %ld: code %d is empty", i, c);
                if (have_ft)
                    CHECK(memcmp(g[c].on, ft[c].on, sizeof g[c].on) == 0,
                          "face %ld: SDL_ttf glyph %d differs from the file's bitmap", i, c);
            }
            if (g[32].w)
                CHECK(count_on(&g[32]) == 0, "face %ld: space not blank", i);
            if (g[219].w)
                CHECK(count_on(&g[219]) == area, "face %ld: 219 not a full block", i);
            if (g[223].w && g[220].w) {
                CHECK(count_on(&g[223]) + count_on(&g[220]) == area &&
                      full_row(&g[223]) && full_row(&g[220]) &&
                      edges(&g[223]) == (T | L | R) && edges(&g[220]) == (B | L | R),
                      "face %ld: half blocks 223/220 do not split the cell", i);
                CHECK(count_on(&g[221]) + count_on(&g[222]) == area &&
                      edges(&g[221]) == (T | B | L) && edges(&g[222]) == (T | B | R),
                      "face %ld: half blocks 221/222 do not split the cell", i);
            }
            int s1 = count_on(&g[176]), s2 = count_on(&g[177]), s3 = count_on(&g[178]);
            CHECK(s1 > area / 8 && s1 < s2 && s2 < s3 && s3 < area,
                  "face %ld: shades 176/177/178 cover %d/%d/%d of %d", i, s1, s2, s3, area);
            CHECK(full_row(&g[196]) && full_col(&g[179]) && full_row(&g[197]) && full_col(&g[197]),
                  "face %ld: single lines do not span the cell", i);
            for (size_t k2 = 0; k2 < sizeof box_cases / sizeof box_cases[0]; k2++) {
                int c = box_cases[k2].code;
                if (g[c].w)
                    CHECK(edges(&g[c]) == box_cases[k2].edges,
                          "face %ld: box code %d touches edges %x, want %x", i, c,
                          edges(&g[c]), box_cases[k2].edges);
            }
            /* Letters stay inside the cell: 'E' and 'e' touch neither side edge. */
            CHECK((edges(&g['E']) & (L | R)) != (L | R), "face %ld: 'E' fills the width", i);

            if (argc > 2) {
                static SDL_Surface *sheet;
                static int sheet_x;
                if (!sheet) {
                    /* The faces are checked in order and grow, so size the
                     * sheet for the largest strike (the console's upper bound). */
                    sheet_w = sheet_h = 0;
                    for (long j = 0; j < faces; j++) {
                        TTF_Font *fj = TTF_OpenFontIndex(path, 0, j);
                        int wj = 0, hj = 0;
                        if (fj) {
                            TTF_SizeText(fj, "A", &wj, &hj);
                            TTF_CloseFont(fj);
                        }
                        sheet_w += 16 * (wj + 1) + 8;
                        if (16 * (hj + 1) + 1 > sheet_h)
                            sheet_h = 16 * (hj + 1) + 1;
                    }
                    sheet = SDL_CreateRGBSurfaceWithFormat(0, sheet_w, sheet_h, 32, SDL_PIXELFORMAT_RGBA32);
                    SDL_FillRect(sheet, NULL, SDL_MapRGBA(sheet->format, 0, 0, 40, 255));
                }
                Uint32 grid = SDL_MapRGBA(sheet->format, 90, 90, 90, 255);
                for (int k3 = 0; k3 <= 16; k3++) {
                    SDL_Rect hr = {sheet_x, k3 * (H + 1), 16 * (W + 1) + 1, 1};
                    SDL_Rect vr = {sheet_x + k3 * (W + 1), 0, 1, 16 * (H + 1) + 1};
                    SDL_FillRect(sheet, &hr, grid);
                    SDL_FillRect(sheet, &vr, grid);
                }
                for (int c = 1; c <= 255; c++)
                    if (surf[c])
                        blit_sheet(sheet, surf[c], sheet_x + 1 + (c % 16) * (W + 1),
                                   1 + (c / 16) * (H + 1));
                sheet_x += 16 * (W + 1) + 8;
                if (i == faces - 1 || i == 31) {
                    if (SDL_SaveBMP(sheet, argv[2]) != 0)
                        printf("FAIL: cannot write %s\n", argv[2]);
                    SDL_FreeSurface(sheet);
                }
            }
            for (int c = 0; c < 256; c++)
                if (surf[c])
                    SDL_FreeSurface(surf[c]);
            TTF_CloseFont(f);
        }
    }
    TTF_Quit();
    SDL_Quit();
    printf(failures ? "%d check(s) failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}
