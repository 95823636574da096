#!/usr/bin/env python3
"""Preview pictures of the text-mode data, drawn with the shipped console font.

    python3 tools/preview_text_mode.py mandel  GRADIENT OUT.png [--cols 80 --rows 50]
    python3 tools/preview_text_mode.py strip   GRADIENT OUT.png
    python3 tools/preview_text_mode.py palette PALETTE  OUT.png

"mandel" draws the Mandelbrot set the way Explore Mode colours it: one sample
per cell, 64 iterations, colour index trunc(i * N / 64), N - 1 for points
that never escape, each cell drawn as the gradient entry's character in its
foreground on its background.  "strip" lays all entries of a gradient side by
side; "palette" shows a colour test (shades 178, 177, 176 and space of every
foreground on every background).  Standard library only.
"""

import argparse
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")


def read_fon(path):
    """All strikes of a .fon file: list of (width, height, glyphs) with
    glyphs[c] a list of rows, each row a list of 0/1."""
    data = open(path, "rb").read()
    ne = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[ne:ne + 2] == b"NE"
    rsrc = ne + struct.unpack_from("<H", data, ne + 0x24)[0]
    shift = struct.unpack_from("<H", data, rsrc)[0]
    p = rsrc + 2
    strikes = []
    while True:
        type_id, count = struct.unpack_from("<HH", data, p)
        if type_id == 0:
            break
        p += 8
        for _ in range(count):
            off, length = struct.unpack_from("<HH", data, p)
            p += 12
            if type_id == 0x8008:
                strikes.append(read_fnt(data[off << shift:(off + length) << shift]))
    return strikes


def read_fnt(f):
    version = struct.unpack_from("<H", f, 0)[0]
    width, height = struct.unpack_from("<HH", f, 86)
    first, last = f[95], f[96]
    table = 118 if version == 0x200 else 148
    glyphs = [None] * 256
    for c in range(first, last + 1):
        if version == 0x200:
            w, off = struct.unpack_from("<HH", f, table + 4 * (c - first))
        else:
            w, off = struct.unpack_from("<HI", f, table + 6 * (c - first))
        rows = [[0] * w for _ in range(height)]
        for col in range((w + 7) // 8):
            for y in range(height):
                b = f[off + col * height + y]
                for i in range(8):
                    x = col * 8 + i
                    if x < w and b & (0x80 >> i):
                        rows[y][x] = 1
        glyphs[c] = rows
    return width, height, glyphs


def read_palette(path):
    out = []
    with open(path) as fh:
        for line in fh:
            r, g, b = (int(v) & 255 for v in line.strip().split(",")[:3])
            out.append((r, g, b))
            if len(out) == 16:
                break
    return out


def read_gradient(path):
    out = []
    with open(path) as fh:
        for line in fh:
            line = line.strip()
            if not line:
                break
            ch, fg, bg = (int(v) for v in line.split(","))
            out.append((ch, fg, bg))
    return out


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\0" + bytes(row) for row in rgb_rows)

    def chunk(tag, body):
        return (struct.pack(">I", len(body)) + tag + body
                + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as fh:
        fh.write(png)


def draw_cells(cells, cols, rows, font, palette, path):
    """cells[y][x] = (char, fg, bg)."""
    gw, gh, glyphs = font
    width, height = cols * gw, rows * gh
    img = [bytearray(width * 3) for _ in range(height)]
    for cy in range(rows):
        for cx in range(cols):
            ch, fg, bg = cells[cy][cx]
            fgc, bgc = palette[fg & 15], palette[bg & 15]
            g = glyphs[ch] if ch not in (0, 32) else None
            for y in range(gh):
                row = img[cy * gh + y]
                for x in range(gw):
                    c = fgc if g and g[y][x] else bgc
                    i = (cx * gw + x) * 3
                    row[i:i + 3] = bytes(c)
    write_png(path, width, height, img)


def mandel_cells(gradient, cols, rows, iterations=64, view=(-0.7, 0.0, 3.0)):
    n = len(gradient)
    # view = centre x, centre y, width; the height is what a 4:3 screen split
    # into cols x rows cells shows of the plane.
    cx, cy, span = view
    x0, x1 = cx - span / 2, cx + span / 2
    yspan = span * 3.0 / 4.0
    y0 = cy - yspan / 2
    cells = []
    for r in range(rows):
        line = []
        ci = y0 + (r + 0.5) * yspan / rows
        for c in range(cols):
            cr = x0 + (c + 0.5) * (x1 - x0) / cols
            zr = zi = 0.0
            k = n - 1
            for i in range(iterations):
                zr, zi = zr * zr - zi * zi + cr, 2 * zr * zi + ci
                if zr * zr + zi * zi > 4.0:
                    k = i * n // iterations
                    break
            line.append(gradient[k])
        cells.append(line)
    return cells


def pick_font(path, width, height):
    for s in read_fon(path):
        if s[0] == width and s[1] == height:
            return s
    raise SystemExit("no %dx%d strike in %s" % (width, height, path))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("what", choices=("mandel", "strip", "palette"))
    ap.add_argument("source")
    ap.add_argument("out")
    ap.add_argument("--cols", type=int, default=80)
    ap.add_argument("--rows", type=int, default=50)
    ap.add_argument("--font", default=os.path.join(DATA, "Data", "ASCII.fon"))
    ap.add_argument("--glyph", default="8x16")
    ap.add_argument("--view", default="-0.7,0,3", help="centre x,centre y,width")
    ap.add_argument("--iterations", type=int, default=64)
    ap.add_argument("--palette", default=os.path.join(DATA, "Text_Mode_Palettes", "EGA.dat"))
    args = ap.parse_args()
    gw, gh = (int(v) for v in args.glyph.split("x"))
    font = pick_font(args.font, gw, gh)
    if args.what == "palette":
        pal = read_palette(args.source)
        cells = [[((178, 177, 176, 32)[k % 4], f, k // 4)
                  for k in range(64)] for f in range(16)]
        draw_cells(cells, 64, 16, font, pal, args.out)
        return
    pal = read_palette(args.palette)
    grad = read_gradient(args.source)
    if args.what == "strip":
        per_row = 32
        rows = (len(grad) + per_row - 1) // per_row
        cells = []
        for r in range(rows):
            part = grad[r * per_row:(r + 1) * per_row]
            part += [(32, 0, 0)] * (per_row - len(part))
            line = [e for e in part for _ in range(2)]
            cells += [line] * 3 + [[(32, 8, 8)] * (2 * per_row)]
        draw_cells(cells, 2 * per_row, len(cells), font, pal, args.out)
    else:
        view = tuple(float(v) for v in args.view.split(","))
        draw_cells(mandel_cells(grad, args.cols, args.rows, args.iterations, view),
                   args.cols, args.rows,
                   font, pal, args.out)


if __name__ == "__main__":
    main()
