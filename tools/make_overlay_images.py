#!/usr/bin/env python3
"""Write the overlay images into data/Overlay_Images/.

Every picture is computed here, pixel by pixel, and written through ImageMagick's
convert in a chosen file format, so the collection covers what the loader must
read: PNG (grey, RGB, RGBA, palette), JPEG, BMP, GIF and TGA, square and oblong,
from 8 to 1024 pixels, one sub-folder.  Each run writes the same bytes (no time
stamps, our own seeded generator for the noise).

Kinds: smooth gradients, periodic patterns (rings, waves, a seamless tile),
hard edges (checkers, stripes, a maze), seeded noise, the block letters of the
logo, and colour pictures whose channels differ.

    python3 tools/make_overlay_images.py [--out-dir data/Overlay_Images]
"""

import argparse
import math
import os
import subprocess

QUIET = ["-strip", "-define", "png:exclude-chunks=date,time"]


def clamp(v):
    return max(0, min(255, int(round(v))))


class Lcg:
    """A small linear congruential generator: the same noise on every system."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state >> 24


def write(path, width, height, pixel, channels, options):
    """pixel(x, y) gives a tuple of `channels` values (1 grey, 3 RGB, 4 RGBA)."""
    data = bytearray()
    for y in range(height):
        for x in range(width):
            data.extend(clamp(v) for v in pixel(x, y))
    if channels == 1:
        header = b"P5\n%d %d\n255\n" % (width, height)
        kind = "pgm:-"
    elif channels == 3:
        header = b"P6\n%d %d\n255\n" % (width, height)
        kind = "ppm:-"
    else:
        header = (b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                  % (width, height))
        kind = "pam:-"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", kind] + QUIET + options + [path], input=header + bytes(data),
                   check=True)


# ---- the pictures ---------------------------------------------------------------------

def radial_gradient(x, y, w=256, h=256):
    d = math.hypot(x - w / 2, y - h / 2) / (w / 2 * math.sqrt(2))
    return (255 * (1 - d),)


def diagonal_gradient(x, y, w=512, h=384):
    t = (x / w + y / h) / 2
    return (255 * t, 230 * t ** 1.5, 40 + 160 * math.sin(math.pi * t / 2))


def rings(x, y, size=400):
    r = math.hypot(x - size / 2, y - size / 2)
    v = 0.5 + 0.5 * math.cos(r / 6.0)
    return (255 * v, 180 * v + 40, 120 * (1 - v))


def waves(x, y):
    v = math.sin(x / 9.0) + math.sin(y / 7.0) + math.sin((x + y) / 17.0)
    g = 127.5 + 42 * v
    return (g, g, g)


def seamless_tile(x, y, size=128):
    # Whole periods across the tile: its edges meet when it repeats.
    a = 2 * math.pi * x / size
    b = 2 * math.pi * y / size
    v = (math.sin(a) * math.cos(2 * b) + math.cos(3 * a + b)) / 2
    alpha = 255 if (x // 16 + y // 16) % 2 == 0 else 160
    return (128 + 127 * v, 128 + 90 * math.sin(a + b), 128 + 60 * v, alpha)


def checkers(cell):
    return lambda x, y: ((230,) * 3 if (x // cell + y // cell) % 2 else (25,) * 3)


def stripes(x, y):
    band = (x // 12) % 4
    return [(250, 250, 250), (0, 0, 0), (180, 30, 30), (30, 30, 180)][band]


def maze(width, height, cell, seed):
    """A maze carved by a depth-first walk on a grid of cells, walls one cell wide."""
    cols, rows = width // (2 * cell), height // (2 * cell)
    rng = Lcg(seed)
    grid = [[False] * (2 * cols + 1) for _ in range(2 * rows + 1)]
    stack = [(0, 0)]
    grid[1][1] = True
    seen = {(0, 0)}
    while stack:
        cx, cy = stack[-1]
        options = [(dx, dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                   if 0 <= cx + dx < cols and 0 <= cy + dy < rows and (cx + dx, cy + dy) not in seen]
        if not options:
            stack.pop()
            continue
        dx, dy = options[rng.next() % len(options)]
        nx, ny = cx + dx, cy + dy
        grid[2 * cy + 1 + dy][2 * cx + 1 + dx] = True
        grid[2 * ny + 1][2 * nx + 1] = True
        seen.add((nx, ny))
        stack.append((nx, ny))

    def pixel(x, y):
        gx = min(x // cell, 2 * cols)
        gy = min(y // cell, 2 * rows)
        return (240, 240, 220) if grid[gy][gx] else (20, 60, 20)
    return pixel


def noise(seed, width, height, smooth):
    rng = Lcg(seed)
    values = [[rng.next() for _ in range(width)] for _ in range(height)]
    if smooth:
        values = [[sum(values[(y + j) % height][(x + i) % width]
                       for i in (-1, 0, 1) for j in (-1, 0, 1)) / 9
                   for x in range(width)] for y in range(height)]
    return lambda x, y: (values[y][x],)


# The logo's letter shapes, as the help screen draws them: X a full block, D its lower
# half, U its upper half, M a line along the bottom of the cell; each character is one cell.
LOGO = [
    "D   D D",
    "XUDUX D DD  DD XD   D U",
    "X   X X X  UDX XDU UDU",
    "MMM",
]


def logo(cell_w, cell_h, margin):
    columns = max(len(row) for row in LOGO)

    def pixel(x, y):
        cx, cy = (x - margin) // cell_w, (y - margin) // cell_h
        if x < margin or y < margin or cy >= len(LOGO) or cx >= columns:
            return (0,)
        ch = LOGO[cy][cx] if cx < len(LOGO[cy]) else " "
        fy = ((y - margin) % cell_h) / cell_h
        on = (ch == "X" or (ch == "D" and fy >= 0.5) or (ch == "U" and fy < 0.5)
              or (ch == "M" and fy >= 0.8))
        return (255 if on else 0,)
    return pixel, columns * cell_w + 2 * margin, len(LOGO) * cell_h + 2 * margin


def channels(x, y, w=300, h=200):
    # Red grows to the right, green downwards, blue in rings: (R + G + B) / 3 mixes all three.
    r = math.hypot(x - w / 2, y - h / 2)
    return (255 * x / (w - 1), 255 * y / (h - 1), 127.5 + 127.5 * math.cos(r / 5))


def colour_bands(x, y):
    return ((x * 7) % 256, (y * 13) % 256, ((x + y) * 3) % 256)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out-dir", default=os.path.join(here, "..", "data", "Overlay_Images"))
    out = parser.parse_args().out_dir

    def path(name):
        return os.path.join(out, name)

    grey_png = ["-define", "png:color-type=0", "-define", "png:bit-depth=8"]
    write(path("Radial_Gradient.png"), 256, 256, radial_gradient, 1, grey_png)
    write(path("Diagonal_Gradient.jpg"), 512, 384, diagonal_gradient, 3, ["-quality", "90"])
    write(path("Rings.png"), 400, 400, rings, 3, ["-define", "png:color-type=2"])
    write(path("Waves.bmp"), 320, 200, waves, 3, ["-type", "TrueColor"])
    write(path("Seamless_Tile.png"), 128, 128, seamless_tile, 4, ["-define", "png:color-type=6"])
    write(path("Checkers.gif"), 64, 64, checkers(8), 3, [])
    write(path("Tiny_Checkers.bmp"), 8, 8, checkers(2), 3, ["-type", "TrueColor"])
    write(path("Stripes.tga"), 256, 64, stripes, 3, [])
    write(path("Maze.png"), 1024, 256, maze(1024, 256, 8, 2026), 3, ["-colors", "2"])
    write(path("Noise.png"), 256, 256, noise(7, 256, 256, False), 1, grey_png)
    write(path("Soft_Noise.jpg"), 200, 320, noise(11, 200, 320, True), 1, ["-quality", "92"])
    pixel, w, h = logo(24, 48, 16)
    write(path("Logo_Letters.png"), w, h, pixel, 1, grey_png)
    write(path("Colour_Channels.png"), 300, 200, channels, 3, ["-define", "png:color-type=2"])
    write(path("Patterns/Colour_Bands.tga"), 192, 192, colour_bands, 3, [])
    write(path("Patterns/Fine_Checkers.png"), 1024, 1024, checkers(4), 3, ["-colors", "2"])
    write(path("Patterns/Big_Rings.gif"), 640, 480,
          lambda x, y: rings(x + 120, y + 40, 880), 3, ["-colors", "64"])


if __name__ == "__main__":
    main()
