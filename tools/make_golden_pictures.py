#!/usr/bin/env python3
"""Makes the table of tests/engine/golden_pictures_test.cpp: two parameter sets per formula
number, each a 64 x 48 picture whose colour indices are pinned by a checksum.

The first set is the shipped library file of that formula (data/Fractal_Types); the second
looks closer at its busiest part, turned, with more iterations, slightly changed modifiers
and another seed, falling back to milder changes while the picture comes out flat. Every
picture is rendered by mirabo-render (one thread) and put on contact sheets to look at
before the table is taken.

Usage: tools/make_golden_pictures.py [build folder] [output folder] > rows.txt
"""
import glob
import os
import subprocess
import sys

WIDTH, HEIGHT = 64, 48

build = sys.argv[1] if len(sys.argv) > 1 else "build"
out = sys.argv[2] if len(sys.argv) > 2 else "golden-sheets"
render = os.path.join(build, "Mirabo", "mirabo-render")
palette = os.path.join("data", "Graphics_Mode_Palettes", "Rainbows", "Full_Rainbow.MAP")
os.makedirs(os.path.join(out, "tiles"), exist_ok=True)


def read_fractal(path):
    values, section = {}, None
    for line in open(path, encoding="latin-1"):
        line = line.strip()
        if line.startswith("["):
            section = line.strip("[]").strip().upper()
        elif section == "FRACTAL" and "=" in line:
            k, v = line.split("=", 1)
            values.setdefault(k.strip().upper(), v.strip())
    return values


def number(values, key, default):
    text = values.get(key, "")
    return float(text) if text else default


def params_of(values, path):
    seed = int(values["RANDOM_SEED"]) if values.get("RANDOM_SEED") else 0
    return {
        "formula": int(values["FUNCTION_NO"]),
        "iterations": int(values.get("ITERATIONS") or 64),
        "bailout": number(values, "MAGNITUDE", 100.0),
        "rotation": number(values, "ROTATION", 0.0),
        "seed": seed,
        "view": [number(values, "X1", -2.2), number(values, "Y1", -1.5),
                 number(values, "X2", 0.8), number(values, "Y2", 1.5)],
        "mods": [number(values, "MODIFIER_1", 1.0), number(values, "MODIFIER_2", 2.0),
                 number(values, "MODIFIER_3", 0.0), number(values, "MODIFIER_4", 0.0)],
        "text": values.get("CUSTOM_STRING1", ""),
        "file": path,
        "fixed": int(values.get("FIXED_ASPECT_RATIO") or 0),
    }


def run(p, tile=None):
    """Renders p; returns the colour indices (row-major)."""
    pgm = os.path.join(out, "tiles", "last.pgm")
    # The file itself gives what the command line cannot (the custom text); every other value
    # is given explicitly and overrides it.
    cmd = [render, p["file"], "--size", f"{WIDTH}x{HEIGHT}", "--threads", "1",
           "--formula", str(p["formula"]), "--iterations", str(p["iterations"]),
           "--bailout", repr(p["bailout"]), "--rotation", repr(p["rotation"]),
           "--seed", str(p["seed"]), "--view", *map(repr, p["view"]),
           "--modifiers", *map(repr, p["mods"]), "--indices", pgm]
    if p["fixed"]:
        cmd += ["--fixed-aspect"]
    if tile:
        cmd += ["--palette", palette, "-o", tile]
    subprocess.run(cmd, check=True)
    data = open(pgm, "rb").read()
    return list(data[len(data) - WIDTH * HEIGHT:])


def fnv1a(indices):
    h = 0xcbf29ce484222325
    for v in indices:
        h ^= v
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def looks_busy(indices):
    counts = {}
    for v in indices:
        counts[v] = counts.get(v, 0) + 1
    return len(counts) >= 6 and max(counts.values()) < 0.85 * len(indices)


def busiest_block(indices):
    """Centre (column, row) of the 16 x 12 block with the most distinct indices."""
    best, where = -1, (WIDTH // 2, HEIGHT // 2)
    for by in range(0, HEIGHT - 11, 6):
        for bx in range(0, WIDTH - 15, 8):
            seen = {indices[(by + y) * WIDTH + bx + x] for y in range(12) for x in range(16)}
            if len(seen) > best:
                best, where = len(seen), (bx + 8, by + 6)
    return where


def second_set(p, indices):
    x1, y1, x2, y2 = p["view"]
    cx, cy = busiest_block(indices)
    # The picture's first row is the top of the view (y2).
    px = x1 + (x2 - x1) * cx / WIDTH
    py = y2 - (y2 - y1) * cy / HEIGHT
    hw, hh = (x2 - x1) / 4, (y2 - y1) / 4
    zoomed = [round(v, 6) for v in (px - hw, py - hh, px + hw, py + hh)]
    mods = [round(m * 0.95 + 0.01, 6) if m != 0 else 0.0 for m in p["mods"]]
    candidates = []
    for view in (zoomed, p["view"]):
        for m in (mods, p["mods"]):
            q = dict(p, view=view, mods=m, rotation=0.5,
                     iterations=min(p["iterations"] * 2, 512),
                     seed=12345 if p["seed"] else 0)
            candidates.append(q)
    for q in candidates:
        if looks_busy(run(q)):
            return q
    return candidates[-1]


rows, tiles = [], []
seen_formulas = set()
for path in sorted(glob.glob("data/Fractal_Types/*.ini")):
    values = read_fractal(path)
    p = params_of(values, path)
    if p["formula"] in seen_formulas:
        continue
    seen_formulas.add(p["formula"])
    rows.append((p, run(p)))
    q = second_set(p, rows[-1][1])
    rows.append((q, run(q)))

rows.sort(key=lambda r: r[0]["formula"])
for k, (p, indices) in enumerate(rows):
    tile = os.path.join(out, "tiles", f"{k:03d}_f{p['formula']}.png")
    run(p, tile)
    tiles.append((tile, p))
    busy = "" if looks_busy(indices) else "  // flat"
    v, m = p["view"], p["mods"]
    print(f"    {{{p['formula']}, {p['iterations']}, {p['bailout']!r}, {p['rotation']!r}, "
          f"{p['seed']}, \"{p['text']}\", {p['fixed']}, {{{', '.join(map(repr, v))}}}, {{{', '.join(map(repr, m))}}}, "
          f"0x{fnv1a(indices):016x}}},{busy}")

per_sheet = 40
for s in range(0, len(tiles), per_sheet):
    args = []
    for tile, p in tiles[s:s + per_sheet]:
        args += ["-label", f"{p['formula']}", tile]
    subprocess.run(["montage", *args, "-tile", "8x", "-geometry", "128x96+3+3",
                    "-font", "DejaVu-Sans", "-pointsize", "11", "-background", "#202020", "-fill", "white",
                    os.path.join(out, f"sheet_{s // per_sheet}.png")], check=True)
