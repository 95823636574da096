#!/usr/bin/env python3
"""Write the Palette Room's walls into data/Walls/ and its colour picker data/Data/Palette.png.

Every wall is computed here pixel by pixel and tiles without a visible seam: all patterns and
the noise repeat exactly over the image's size (noise lattices whose period divides it, whole
numbers of bricks, planks, tiles and threads across). The room multiplies a wall by the tint
the user picks, so walls are light: their darkest parts stay well above black. One wall
(Stone_Tiles, 240 x 180) is not a power of two in size, so the room's scaling is exercised.

After writing, each wall is checked: the step across its wrap-around seam (last column to the
first, last row to the first) must be no stronger than the steps between neighbouring columns
and rows inside it (at most their 90th percentile, give or take 5 %). A failing wall stops the tool.

The picker holds hues across, from light (top) through the full colour to dark (bottom), and a
grey ramp along the bottom; its areas are broad so it still reads when scaled to the room's
picker rectangle. Each run writes the same bytes (our own seeded generator, no time stamps).

    python3 tools/make_walls.py [--data-dir data]
"""

import argparse
import colorsys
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
        return self.state >> 8

    def unit(self):
        return self.next() / float(1 << 24)


class PeriodicNoise:
    """Smooth value noise on a lattice that wraps after `cells` lattice steps each way."""

    def __init__(self, cells_x, cells_y, seed):
        rng = Lcg(seed)
        self.cx, self.cy = cells_x, cells_y
        self.values = [[rng.unit() for _ in range(cells_x)] for _ in range(cells_y)]

    def at(self, u, v):
        """u, v in lattice units; the result is in 0..1 and repeats every cx, cy."""
        x0, y0 = math.floor(u), math.floor(v)
        fx, fy = u - x0, v - y0
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        x0, y0 = int(x0) % self.cx, int(y0) % self.cy
        x1, y1 = (x0 + 1) % self.cx, (y0 + 1) % self.cy
        a = self.values[y0][x0] + (self.values[y0][x1] - self.values[y0][x0]) * sx
        b = self.values[y1][x0] + (self.values[y1][x1] - self.values[y1][x0]) * sx
        return a + (b - a) * sy


def fractal_noise(w, h, base_cells, octaves, seed):
    """Octaves of periodic noise over a w x h image, each octave twice as fine; 0..1."""
    layers = [PeriodicNoise(base_cells * 2 ** o, max(1, base_cells * h // w) * 2 ** o, seed + o)
              for o in range(octaves)]

    def at(x, y):
        total, weight, amp = 0.0, 0.0, 1.0
        for layer in layers:
            total += amp * layer.at(x * layer.cx / w, y * layer.cy / h)
            weight += amp
            amp *= 0.5
        return total / weight
    return at


def write_png(path, w, h, pixel):
    data = bytearray()
    for y in range(h):
        for x in range(w):
            data.extend(clamp(c) for c in pixel(x, y))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "ppm:-"] + QUIET + [path],
                   input=b"P6\n%d %d\n255\n" % (w, h) + bytes(data), check=True)
    return data


# ---- walls -------------------------------------------------------------------------------------

def brick(w=256, h=256):
    rough = fractal_noise(w, h, 8, 4, 11)
    tone = PeriodicNoise(4, 8, 12)  # one value per brick
    bw, bh, mortar = 64, 32, 4

    def px(x, y):
        # The mortar sits inside the image, never on its edge, so the seam runs through bricks.
        yy = (y + bh // 2) % h
        row = yy // bh
        xx = (x + bw // 4 + (bw // 2 if row % 2 else 0)) % w
        col = xx // bw
        n = rough(x, y)
        if yy % bh < mortar or xx % bw < mortar:
            g = 215 + 30 * n
            return (g, g - 4, g - 12)
        t = tone.values[row % 8][col % 4]
        return (200 + 40 * t + 20 * n, 150 + 30 * t + 25 * n, 130 + 25 * t + 20 * n)
    return "Brick", w, h, px


def plaster(w=256, h=256):
    noise = fractal_noise(w, h, 4, 6, 21)

    def px(x, y):
        n = noise(x, y)
        g = 205 + 50 * n
        return (g, g - 3, g - 10)
    return "Plaster", w, h, px


def wood(w=256, h=256):
    grain = fractal_noise(w, h, 4, 4, 31)
    planks, gap = 4, 2
    pw = w // planks

    def px(x, y):
        # The gaps between planks sit inside the image, so the seam runs through a plank.
        xx = (x + pw // 2) % w
        p = xx // pw
        local = xx % pw
        if local < gap:
            return (185, 150, 112)
        n = grain(x, y)
        # Rings along the plank: whole periods over the height, bent by the noise.
        ring = 0.5 + 0.5 * math.sin(2 * math.pi * (3 + p) * (y / h) + 6 * n + 0.4 * local)
        return (210 + 30 * ring + 8 * (p % 2), 165 + 30 * ring, 115 + 25 * ring)
    return "Wood_Panelling", w, h, px


def marble(w=256, h=256):
    turb = fractal_noise(w, h, 4, 5, 41)

    def px(x, y):
        t = turb(x, y)
        v = abs(math.sin(2 * math.pi * (x / w + 2 * y / h) + 9 * t))
        vein = v ** 0.25
        g = 175 + 75 * vein
        return (g + 4, g, g + 2)
    return "Marble", w, h, px


def fabric(w=128, h=128):
    fibre = fractal_noise(w, h, 8, 3, 51)
    thread = 4

    def px(x, y):
        over = ((x // thread) + (y // thread)) % 2
        along = (y % thread) / (thread - 1) if over else (x % thread) / (thread - 1)
        shade = 0.75 + 0.25 * math.sin(math.pi * along)
        n = fibre(x, y)
        base = (225, 215, 195) if over else (205, 200, 215)
        return tuple(c * shade + 25 * n for c in base)
    return "Fabric", w, h, px


def stone_tiles(w=240, h=180):
    tile, grout = 60, 3
    noise = fractal_noise(w, h, 4, 5, 61)
    rng = Lcg(62)
    tints = [(rng.unit(), rng.unit()) for _ in range((w // tile) * (h // tile))]

    def px(x, y):
        # Grout in the middle of the image's edges' tiles, so the seam crosses stone.
        xx, yy = (x + tile // 2) % w, (y + tile // 2) % h
        n = noise(x, y)
        if xx % tile < grout or yy % tile < grout:
            g = 170 + 20 * n
            return (g, g, g - 5)
        a, b = tints[(yy // tile) * (w // tile) + xx // tile]
        g = 200 + 30 * a + 30 * n
        return (g + 10 * b, g, g - 12 * b)
    return "Stone_Tiles", w, h, px


WALLS = [brick, plaster, wood, marble, fabric, stone_tiles]


def boundary_strengths(data, w, h):
    """Mean absolute step across every column boundary and row boundary, wrap-around last."""
    def pixel(x, y):
        i = (y * w + x) * 3
        return data[i:i + 3]

    def step(a, b):
        return sum(abs(p - q) for p, q in zip(a, b))

    cols = [sum(step(pixel(x, y), pixel((x + 1) % w, y)) for y in range(h)) / h for x in range(w)]
    rows = [sum(step(pixel(x, y), pixel(x, (y + 1) % h)) for x in range(w)) / w for y in range(h)]
    return cols, rows


def check_seam(name, data, w, h):
    cols, rows = boundary_strengths(data, w, h)
    for kind, values in (("column", cols), ("row", rows)):
        seam, inside = values[-1], sorted(values[:-1])
        # 5 % above it is noise: a regular weave has the same step at every thread edge.
        limit = inside[int(0.9 * (len(inside) - 1))] * 1.05
        print("%-15s %s seam %.2f, interior 90th percentile %.2f" % (name, kind, seam, limit))
        if seam > limit:
            raise SystemExit("%s: the %s seam is stronger than its interior" % (name, kind))


# ---- colour picker ---------------------------------------------------------------------------

def picker(w=256, h=208, grey=24):
    body = h - grey

    def px(x, y):
        if y >= body:
            g = 255 * x / (w - 1)
            return (g, g, g)
        hue = x / w
        t = y / (body - 1)  # 0 light, 0.5 full colour, 1 dark
        lightness = 0.95 - 0.9 * t
        r, g, b = colorsys.hls_to_rgb(hue, lightness, 1.0)
        return (255 * r, 255 * g, 255 * b)
    return w, h, px


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--data-dir", default="data")
    args = parser.parse_args()
    for make in WALLS:
        name, w, h, px = make()
        path = os.path.join(args.data_dir, "Walls", name + ".png")
        data = write_png(path, w, h, px)
        darkest = min(data)
        if darkest < 96:
            raise SystemExit("%s: too dark for tinting (a channel at %d)" % (name, darkest))
        check_seam(name, data, w, h)
    w, h, px = picker()
    write_png(os.path.join(args.data_dir, "Data", "Palette.png"), w, h, px)


if __name__ == "__main__":
    main()
