#!/usr/bin/env python3
"""Looks for good parameter sets of our formulas by rendering them headless.

    find_fractal_parameters.py search N [N ...] [--tries 40] [--top 8]
        random search around a hand-made starting point of formula N: every try
        is rendered wide, framed onto its busy part, rendered again and scored;
        the best tries go on a contact sheet (out/search_N.png, labels "#k")
        and all of them into out/search_N.json to copy values from.
    find_fractal_parameters.py strip N "M1 M2 M3 M4" ITER BAILOUT X1 Y1 X2 Y2
        the intro's sweep: the same view with M1 going from 2.6 to -2.6 while
        the view turns, as one strip of pictures (out/strip_N_k.png).
    find_fractal_parameters.py library [FILES...]
        every shipped fractal file at its own view, in Explore Mode colours
        (text gradient and console font) and in Render Mode colours (standard
        palette), on one contact sheet (out/library_K.png).

Scores are only for ranking the tries; the choice is made by looking at the
sheets.  A score rewards a spread of colour indices, a fair share of points
that neither escape at once nor never escape, and edges that are not noise.

Needs mirabo-render (--render) and ImageMagick's montage and convert.
Standard library only.
"""

import argparse
import configparser
import json
import math
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
DATA = os.path.join(ROOT, "data")
sys.path.insert(0, HERE)
import preview_text_mode as tm  # noqa: E402

# Formulas whose pictures depend on the seed.
RANDOM = {100, 101, 102, 103, 104, 105, 117, 119, 120, 123, 200, 201, 202, 203, 204, 205}

# Which modifiers each formula reads (1-based); the others stay empty in its files.
USED = {n: (1, 2, 3, 4) for n in (1, 5, 9, 10, 14, 15, 16, 21, 23, 24, 25, 119, 120, 125,
                                   128, 129, 130, 132, 133, 134, 135, 136, 137, 138, 205,
                                   400, 401, 402, 403, 404, 999)}
USED.update({n: (1, 2) for n in (2, 3, 4, 6, 7, 8, 11, 12, 13, 20, 22, 106, 107, 118,
                                  121, 122, 126, 127, 131, 300)})
USED.update({n: (1, 2, 3) for n in (17, 18, 19, 100, 101, 102, 103, 104, 105, 108, 109,
                                     110, 111, 112, 113, 114, 115, 116, 117, 123, 124,
                                     200, 201, 202, 203, 204)})
USED[11] = (1,)

# Starting points: modifiers, iterations, bailout, view (x1, y1, x2, y2).
W = (-2.4, -1.8, 2.4, 1.8)
BASE = {
    1: ((1, 2, 0, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    2: ((0, 2, 0, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    3: ((0, 2, 0, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    4: ((0, 2, 0, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    5: ((0.8, 2, 2, 0.1), 64, 4, W),
    6: ((0.5, 0.3, 0, 0), 64, 100, W),
    7: ((0.5, 0.1, 0, 0), 64, 4, W),
    8: ((0.5, 0.5, 0, 0), 64, 100, W),
    9: ((0.3, 0.3, 2, 1), 64, 0.01, W),
    10: ((0, 0, 1, 2), 64, 100, (-3, -2.25, 3, 2.25)),
    11: ((1, 0, 0, 0), 256, 100, (-10, -7.5, 10, 7.5)),
    12: ((0.3, 0.3, 0, 0), 64, 0.5, W),
    13: ((0.3, 0.3, 0, 0), 64, 100, W),
    14: ((0.6, 1.1, 1, 0), 64, 4, W),
    15: ((0.6, 1.1, 1, 0), 64, 4, W),
    16: ((0, 0.75, 0.5, 0.5), 64, 4, W),
    17: ((1, 0, 2, 0), 64, 100, W),
    18: ((1, 0, 2, 0), 64, 100, W),
    19: ((1, 0, 2, 0), 64, 100, W),
    20: ((0.5, 0.5, 0, 0), 64, 0.05, W),
    21: ((0.3, 0.3, 2, 1), 64, 0.01, W),
    22: ((0.5, 0, 0, 0), 64, 0.01, W),
    23: ((0.3, 0.5, 1, 0.5), 64, 4, W),
    24: ((0.3, 0.3, 0.5, 0), 64, 100, W),
    25: ((0.3, 0.3, 1, 1), 64, 100, W),
    100: ((0.01, 0.01, 0.01, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    101: ((0.01, 0.01, 0.01, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    102: ((0.01, 0.01, 0.01, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    103: ((0.01, 0.01, 0.01, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    104: ((0.01, 0.01, 0.01, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    105: ((0.01, 0.01, 0.01, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    106: ((1, 2, 0, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    107: ((0.2, 2, 0, 0), 64, 4, W),
    108: ((0.3, 0.3, 2, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    109: ((2, 1, 1, 0), 64, 100, W),
    110: ((2, 1, 1, 0), 64, 100, W),
    111: ((1, 1, 2, 0), 64, 4, (-2.2, -1.2, 1.0, 1.2)),
    112: ((1, 1, 2, 0), 64, 4, W),
    113: ((1, 1, 2, 0), 64, 4, W),
    114: ((1, 1, 2, 0), 64, 4, W),
    115: ((1, 1, 2, 0), 64, 4, W),
    116: ((0.8, 2, 0.156, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    117: ((0.01, 0.01, 0.01, 0), 64, 4, W),
    118: ((3, 0.01, 0, 0), 64, 100, (-2, -1.5, 2, 1.5)),
    119: ((1, 0.01, 0.01, 0), 64, 4, W),
    120: ((0.5, 0.5, 1, 2), 64, 4, W),
    121: ((1, 2, 0, 0), 64, 4, W),
    122: ((1, 0.5, 0, 0), 64, 100, (-8, -6, 8, 6)),
    123: ((2, 0.1, 0.01, 0), 64, 100, W),
    124: ((0.5, 0.5, 0.1, 0), 64, 100, W),
    125: ((0.5, 0.5, 0, 0), 64, 100, W),
    126: ((0.5, 0.5, 0, 0), 64, 100, W),
    127: ((0.5, 0.5, 0, 0), 64, 100, W),
    128: ((0.01, 4, 1, 2), 64, 4, W),
    129: ((1, 1, 1, 1), 64, 4, W),
    130: ((0.5, 0.1, 2, 1), 64, 0.01, W),
    131: ((0.05, 0.05, 0, 0), 64, 4, W),
    132: ((0.2, 1.5, 0.8, 0), 64, 4, W),
    133: ((0.2, 1.5, 0.8, 0), 64, 4, W),
    134: ((0.3, 0.3, 1, 1), 64, 4, W),
    135: ((1, 2, 0, 0), 64, 4, W),
    136: ((1, 1, 1, 1), 64, 100, (-6, -4.5, 6, 4.5)),
    137: ((0.5, 0.5, 1, 0.5), 64, 100, W),
    138: ((0.3, 0.3, 0.5, 2), 64, 100, W),
    200: ((0.005, 0.01, 2, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    201: ((0.005, 0.005, 2, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    202: ((0.005, 0.005, 2, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    203: ((0.005, 0.005, 2, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    204: ((2, 0.01, 0.01, 0), 128, 4, (-1.6, -1.2, 1.6, 1.2)),
    205: ((2, -0.5, -0.5, 0), 128, 4, W),
    300: ((2, 0.5, 0, 0), 64, 100, W),
    400: ((1, 2, 0, 1), 64, 100, W),
    401: ((1, 2, 0, 1), 64, 100, W),
    402: ((8, 1.5, 0.5, 1), 64, 1, (-1.5, -1.125, 1.5, 1.125)),
    403: ((1, 0.5, 2, 1), 64, 100, (-7, -5.25, 7, 5.25)),
    404: ((1, 1, 2, 1), 64, 100, (-7, -5.25, 7, 5.25)),
    999: ((0.3, 0.3, 0.5, 2), 64, 100, W),
}

# Wider hunting grounds for formulas whose starting point gives flat pictures: a range per
# modifier (None keeps the starting value) and a bailout range, drawn log-uniformly.
RANGES = {
    12: ([(-2, 0.5), (-2, 0.5), None, None], (0.01, 2)),
    21: ([(-1, 1), (-1, 1), (0.05, 2), (0.5, 3)], (0.001, 0.5)),
    125: ([(-1, 1), (-1, 1), (-1, 1), (-1, 1)], (4, 100)),
    126: ([(-1, 1), (-1, 1), None, None], (10, 100000)),
    127: ([(-1, 1), (-1, 1), None, None], (1.5, 20)),
    130: ([(0.2, 2), (-1, 1), (0, 3), (0.5, 3)], (0.001, 0.5)),
    138: ([(-1, 1), (-1, 1), (-3, 3), (0.5, 10)], (4, 100)),
    402: ([(2, 8), (1.2, 2), (0.3, 1), (0.5, 1.5)], (0.001, 0.05)),
}

TILE = (128, 96)


def default_render():
    return os.path.join(ROOT, "build-library", "Mirabo", "mirabo-render")


def read_pgm(path):
    data = open(path, "rb").read()
    parts = data.split(b"\n", 3)
    w, h = (int(v) for v in parts[1].split())
    return w, h, parts[3][:w * h]


def render(args, p, size, out_png=None, indices=True, tmp=None):
    """Renders parameter set p (dict) and returns (w, h, index bytes)."""
    fd, pgm = tempfile.mkstemp(suffix=".pgm", dir=tmp)
    os.close(fd)
    cmd = [args.render, "--size", "%dx%d" % size, "--formula", str(p["formula"]),
           "--iterations", str(p["iterations"]), "--bailout", repr(float(p["bailout"])),
           "--rotation", repr(float(p.get("rotation", 0.0))),
           "--seed", str(p.get("seed", 0)), "--threads", "1",
           "--view"] + [repr(float(v)) for v in p["view"]] + \
          ["--modifiers"] + [repr(float(v)) for v in p["mods"]]
    if p.get("fixed"):
        cmd += ["--fixed-aspect"]
    if indices:
        cmd += ["--indices", pgm]
    if out_png:
        cmd += ["-o", out_png, "--palette", args.palette]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    result = read_pgm(pgm) if indices else None
    os.unlink(pgm)
    return result


def score(w, h, px):
    n = w * h
    hist = [0] * 256
    for v in px:
        hist[v] += 1
    inside = hist[255] / n
    instant = hist[0] / n
    mid = 1.0 - inside - instant
    ent = -sum(c / n * math.log2(c / n) for c in hist if c) / 8.0
    diff = 0
    for y in range(h):
        row = px[y * w:(y + 1) * w]
        diff += sum(1 for x in range(w - 1) if row[x] != row[x + 1])
    edges = diff / (h * (w - 1))
    s = ent * min(mid, 0.7) * (1.0 - 1.5 * max(0.0, edges - 0.45))
    if inside > 0.85 or instant > 0.9 or mid < 0.1:
        s *= 0.1
    return max(s, 0.0), dict(inside=round(inside, 3), instant=round(instant, 3),
                             mid=round(mid, 3), entropy=round(ent, 3), edges=round(edges, 3))


def frame(view, w, h, px):
    """A 4:3 view around the part of the picture where the colour changes."""
    xs, ys = [], []
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            v = px[y * w + x]
            if v != px[y * w + x + 1] or v != px[(y + 1) * w + x]:
                xs.append(x)
                ys.append(y)
    if len(xs) < 20 or len(xs) > 0.8 * w * h:
        return view
    xs.sort()
    ys.sort()
    k = len(xs) // 50
    bx0, bx1, by0, by1 = xs[k], xs[-1 - k], ys[k], ys[-1 - k]
    x1, y1, x2, y2 = view
    sx, sy = (x2 - x1) / w, (y2 - y1) / h
    cx = x1 + (bx0 + bx1 + 1) / 2 * sx
    cy = y2 - (by0 + by1 + 1) / 2 * sy  # row 0 is the top (largest y)
    half_w = max((bx1 - bx0 + 1) * sx, 4 / 3 * (by1 - by0 + 1) * sy) * 0.55
    half_w = min(half_w, (x2 - x1) / 2)
    half_h = half_w * 3 / 4
    return (cx - half_w, cy - half_h, cx + half_w, cy + half_h)


def jitter(n, base, rng, spread):
    mods, iters, bail, view = base
    used = USED.get(n, (1, 2, 3, 4))
    m = list(mods)
    for k in used:
        v = m[k - 1]
        m[k - 1] = v * (1 + spread * rng.gauss(0, 0.5)) + spread * rng.gauss(0, 0.3)
        m[k - 1] = round(m[k - 1], 4)
    return m


def try_one(args, n, k, mods, iters, bail, view, seed, tmp):
    p = dict(formula=n, mods=mods, iterations=iters, bailout=bail, view=view, seed=seed)
    w, h, px = render(args, p, TILE, tmp=tmp)
    p["view"] = [round(v, 6) for v in frame(view, w, h, px)]
    w, h, px = render(args, p, TILE, tmp=tmp)
    s, parts = score(w, h, px)
    return dict(k=k, score=round(s, 4), parts=parts, **p)


def cmd_search(args):
    os.makedirs(args.out, exist_ok=True)
    for n in args.formulas:
        rng = random.Random(n * 7919 + args.salt)
        base = BASE[n]
        jobs = []
        for k in range(args.tries):
            mods = list(base[0]) if k == 0 else jitter(n, base, rng, args.spread)
            iters = base[1]
            bail = base[2]
            if args.broad and k > 0:
                ranges, (blo, bhi) = RANGES[n]
                mods = [round(rng.uniform(*r), 4) if r else m for r, m in zip(ranges, base[0])]
                bail = round(math.exp(rng.uniform(math.log(blo), math.log(bhi))), 5)
            view = base[3]
            if k % 3 == 2:  # every third try starts from a wider view
                view = tuple(v * 1.8 for v in view)
            seed = 7 if n in RANDOM else 0
            jobs.append((k, mods, iters, bail, view, seed))
        with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(args.jobs) as pool:
            tries = list(pool.map(lambda j: try_one(args, n, j[0], j[1], j[2], j[3], j[4],
                                                     j[5], tmp), jobs))
            tries.sort(key=lambda t: -t["score"])
            tiles = []
            for t in tries[:args.top]:
                png = os.path.join(tmp, "t%d.png" % t["k"])
                render(args, t, (200, 150), out_png=png, indices=False)
                tiles.append((png, "#%d %.2f" % (t["k"], t["score"])))
            sheet = os.path.join(args.out, "search_%d%s.png" % (n, "b" if args.broad else ""))
            montage(tiles, sheet, "formula %d" % n, cols=4)
        with open(os.path.join(args.out, "search_%d%s.json" % (n, "b" if args.broad else "")),
                  "w") as fh:
            json.dump(tries, fh, indent=1)
        print("formula %d: best %s -> %s" % (n, tries[0]["score"], sheet))


def montage(tiles, out, title, cols):
    cmd = ["montage"]
    for png, label in tiles:
        cmd += ["-label", label, png]
    cmd += ["-font", "DejaVu-Sans", "-pointsize", "11", "-tile", "%dx" % cols,
            "-geometry", "+3+3", "-background", "#202020", "-fill", "white",
            "-title", title, out]
    subprocess.run(cmd, check=True)


def cmd_strip(args):
    os.makedirs(args.out, exist_ok=True)
    mods = [float(v) for v in args.mods.split()]
    view = [float(v) for v in args.view]
    steps = args.steps
    with tempfile.TemporaryDirectory() as tmp:
        tiles = []
        for s in range(steps):
            t = s / (steps - 1)
            m = list(mods)
            m[0] = 2.6 - 5.2 * t
            # The intro turns the view by 0.25 * 0.025 rad a frame for about 2080 frames
            # at 60 Hz; a faster machine sees less turn.
            p = dict(formula=args.formula, mods=m, iterations=args.iterations,
                     bailout=args.bailout, view=view, rotation=-13.0 * t,
                     seed=7 if args.formula in RANDOM else 0)
            png = os.path.join(tmp, "s%d.png" % s)
            w, h, px = render(args, p, (160, 120), out_png=png, tmp=tmp)
            sc, _ = score(w, h, px)
            tiles.append((png, "M1 %.2f  %.2f" % (m[0], sc)))
        out = os.path.join(args.out, "strip_%d_%s.png" % (args.formula, args.tag))
        montage(tiles, out, "formula %d sweep of M1" % args.formula, cols=steps // 2)
    print(out)


def read_fractal_file(path):
    cp = configparser.ConfigParser(interpolation=None, strict=False)
    cp.optionxform = str.upper
    cp.read(path)
    s = cp["FRACTAL"]

    def real(key, default):
        v = s.get(key, default).split("#")[0].strip()
        return float(v) if v else 0.0

    return dict(formula=int(s.get("FUNCTION_NO", "100")), name=s.get("FRACTAL_NAME", ""),
                iterations=int(s.get("ITERATIONS", "64")),
                bailout=real("MAGNITUDE", "100"),
                mods=[real("MODIFIER_%d" % k, d) for k, d in
                      ((1, "1"), (2, "2"), (3, "0"), (4, "0"))],
                view=[real("X1", "-2.2"), real("Y1", "-1.5"), real("X2", "0.8"),
                      real("Y2", "1.5")],
                rotation=real("ROTATION", "0"),
                seed=int(s.get("RANDOM_SEED", "0") or "0"))


def aspect_view(view, w, h):
    """The view the program shows on a w:h screen: squared on its smaller extent, then
    widened along the longer side of the screen."""
    x1, y1, x2, y2 = view
    cx, cy = (x1 + x2) / 2, (y1 + y2) / 2
    e = min(abs(x2 - x1), abs(y2 - y1))
    if w >= h:
        return (cx - w / h * e / 2, cy - e / 2, cx + w / h * e / 2, cy + e / 2)
    return (cx - e / 2, cy - h / w * e / 2, cx + e / 2, cy + h / w * e / 2)


def explore_png(p, w, h, px, out, font, pal, grad):
    """Cells as Explore Mode colours them: the text gradient's index is
    trunc(i * len / iterations), recovered from the 256-colour index."""
    n = len(grad)
    it = p["iterations"]
    cells = []
    for y in range(h):
        line = []
        for x in range(w):
            r = px[y * w + x]
            if r == 255:
                k = n - 1
            else:
                i = -(-r * it // 256) if it <= 256 else r * it // 256
                k = min(n - 1, i * n // it)
            line.append(grad[k])
        cells.append(line)
    tm.draw_cells(cells, w, h, font, pal, out)


def cmd_library(args):
    os.makedirs(args.out, exist_ok=True)
    files = args.files or sorted(
        [os.path.join(DATA, "Fractal_Types", f) for f in os.listdir(
            os.path.join(DATA, "Fractal_Types")) if f.lower().endswith(".ini")]
        + [os.path.join(DATA, "Data", "Standard.INI")]
        + [os.path.join(DATA, "Intros", "Intro%d.INI" % k) for k in range(1, 6)])
    font = tm.pick_font(os.path.join(DATA, "Data", "ASCII.fon"), 6, 12)
    pal = tm.read_palette(os.path.join(DATA, "Text_Mode_Palettes", "EGA.dat"))
    grad = tm.read_gradient(os.path.join(DATA, "Data", "Text_Mode_Gradient.dat"))
    # Builds whose renderer cannot read fractal files yet get every value as an option
    # (and so miss CUSTOM_STRING1).
    reads_files = subprocess.run([args.render, files[0], "--size", "16x12"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
                                 ).returncode == 0
    with tempfile.TemporaryDirectory() as tmp:
        def one(item):
            k, path = item
            if not os.path.exists(path):
                return []
            p = read_fractal_file(path)
            exp = os.path.join(tmp, "e%03d.png" % k)
            ren = os.path.join(tmp, "r%03d.png" % k)
            # The Explore grid covers the whole (4:3) screen, so its view is the 4:3 one,
            # sampled at one point per cell.
            q = dict(p, view=aspect_view(p["view"], 4, 3), fixed=True)
            w, h, px = render(args, q, (64, 40), tmp=tmp)
            explore_png(p, w, h, px, exp, font, pal, grad)
            if reads_files:
                # The renderer reads the file itself, CUSTOM_STRING1 included.
                subprocess.run([args.render, path, "--size", "288x216", "--threads", "1",
                                "--palette", args.palette, "-o", ren], check=True)
            else:
                render(args, p, (288, 216), out_png=ren, indices=False)
            subprocess.run(["convert", exp, "-resize", "288x216!", exp], check=True)
            label = os.path.basename(path)[:-4][:30] + " (%d)" % p["formula"]
            return [(exp, label), (ren, p["name"][:34])]
        with ThreadPoolExecutor(args.jobs) as pool:
            tiles = [t for ts in pool.map(one, enumerate(files)) for t in ts]
        per = 24  # twelve files a sheet, each as an Explore and a Render picture
        for s in range(0, len(tiles), per):
            out = os.path.join(args.out, "library_%d.png" % (s // per))
            montage(tiles[s:s + per], out, "shipped fractals: Explore Mode | Render Mode",
                    cols=6)
            print(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--render", default=default_render())
    ap.add_argument("--out", default=os.path.join(ROOT, "build-library", "fractal-search"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--palette", default=os.path.join(
        DATA, "Graphics_Mode_Palettes", "FractInt", "Royal.MAP"))
    sub = ap.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("search")
    s.add_argument("formulas", type=int, nargs="+")
    s.add_argument("--tries", type=int, default=32)
    s.add_argument("--top", type=int, default=8)
    s.add_argument("--spread", type=float, default=1.0)
    s.add_argument("--salt", type=int, default=0)
    s.add_argument("--broad", action="store_true", help="draw from RANGES instead")
    t = sub.add_parser("strip")
    t.add_argument("formula", type=int)
    t.add_argument("mods")
    t.add_argument("iterations", type=int)
    t.add_argument("bailout", type=float)
    t.add_argument("view", nargs=4)
    t.add_argument("--steps", type=int, default=8)
    t.add_argument("--tag", default="a")
    lib = sub.add_parser("library")
    lib.add_argument("files", nargs="*")
    args = ap.parse_args()
    {"search": cmd_search, "strip": cmd_strip, "library": cmd_library}[args.cmd](args)


if __name__ == "__main__":
    main()
