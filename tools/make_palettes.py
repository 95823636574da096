#!/usr/bin/env python3
"""Write Mirabo's palette collection into data/Graphics_Mode_Palettes/.

Every palette is 256 lines "%03i %03i %03i" (CR LF), line k being colour index
k.  A Render Mode picture uses the low indices for points that escape quickly
(most of the plane around the set) and index 255 for points that never escape,
so each family is drawn with that in mind: the first few dozen entries carry
the look, the last one is the colour of the set itself.

Colours between chosen stops are mixed in the Oklab space, so a gradient keeps
an even brightness step and does not go muddy between complementary colours.
Palettes meant for colour cycling are periodic: entry 255 runs on into entry 0
with no seam.

    python3 tools/make_palettes.py [--out-dir data/Graphics_Mode_Palettes]

The output is a pure function of this file: running it twice gives the same
bytes, so the generated files can be checked against it.
"""

import argparse
import math
import os
import random
import shutil

N = 256


# ---- colour arithmetic ---------------------------------------------------------------------

def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(c):
    c = max(0.0, min(1.0, c))
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def rgb_to_oklab(rgb):
    r, g, b = (to_linear(c) for c in rgb)
    l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b
    m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b
    s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b
    l, m, s = (math.copysign(abs(v) ** (1 / 3), v) for v in (l, m, s))
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


def oklab_to_rgb(lab):
    L, a, b = lab
    l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3
    m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3
    s = (L - 0.0894841775 * a - 1.2914855480 * b) ** 3
    r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s
    g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s
    bl = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s
    return tuple(to_srgb(v) for v in (r, g, bl))


def mix(c1, c2, t):
    a, b = rgb_to_oklab(c1), rgb_to_oklab(c2)
    return oklab_to_rgb(tuple(x + (y - x) * t for x, y in zip(a, b)))


def hsv(h, s, v):
    h = (h % 1.0) * 6
    i = int(h) % 6
    f = h - int(h)
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]


def smooth(t):
    return t * t * (3 - 2 * t)


# ---- palette shapes ------------------------------------------------------------------------

# Escape counts crowd the low indices: in a typical view most of the plane escapes within a
# dozen iterations. A ramp laid out evenly over the indices would paint nearly everything in
# its first colour, so ramps advance along warp(k) = (k / 255) ** WARP instead.
WARP = 0.42


def warped(k, warp=WARP):
    return (k / (N - 1)) ** warp


def gradient(stops, ease=None, warp=WARP):
    """Colours through (position 0..1, colour) stops; positions ascend, first 0, last 1."""
    stops = [(p, hex_rgb(c) if isinstance(c, str) else c) for p, c in stops]
    out = []
    for k in range(N):
        t = warped(k, warp)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1 or p1 == stops[-1][0]:
                u = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
                u = max(0.0, min(1.0, u))
                out.append(mix(c0, c1, ease(u) if ease else u))
                break
    return out


def even(*colours):
    """Stops spread evenly over the palette."""
    n = len(colours) - 1
    return [(i / n, c) for i, c in enumerate(colours)]


def luma(c):
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]


def darkest_first(pal):
    """The same loop turned so that it starts at its darkest entry: the far plane, which
    takes the lowest indices, stays calm and the colours rise towards the set. Turning a
    periodic palette keeps it seamless."""
    k = min(range(N), key=lambda i: (sum(pal[i]) + luma(pal[i]), i))
    return pal[k:] + pal[:k]


def loop(colours, repeats=1, ease=smooth):
    """A closed loop through the colours, repeated; entry 255 leads back into entry 0."""
    cs = [hex_rgb(c) if isinstance(c, str) else c for c in colours]
    n = len(cs)
    out = []
    for k in range(N):
        t = (k * repeats / N) % 1.0 * n
        i = int(t) % n
        u = t - int(t)
        out.append(mix(cs[i], cs[(i + 1) % n], ease(u) if ease else u))
    return darkest_first(out)


def cosine(a, b, c, d):
    """a + b cos(2 pi (c t + d)) per channel; periodic over the palette when every c is whole."""
    pal = [tuple(a[i] + b[i] * math.cos(2 * math.pi * (c[i] * k / N + d[i])) for i in range(3))
           for k in range(N)]
    return darkest_first(pal)


def bands(colours, count, shade=0.55, edge=0.0, warp=0.6):
    """count bands cycling through the colours, each darkening towards its end; narrow at the
    low indices, where the picture changes fastest, wider towards the set."""
    cs = [hex_rgb(c) if isinstance(c, str) else c for c in colours]
    out = []
    for k in range(N):
        t = min(warped(k, warp) * count, count - 1e-9)
        band = int(t)
        u = t - band
        base = cs[band % len(cs)]
        if edge and u > 1 - edge:
            out.append((0.0, 0.0, 0.0))
            continue
        f = 1.0 - shade * u
        out.append(tuple(v * f for v in base))
    return out


def set_colour(pal, colour):
    """The colour of the points that never escape."""
    pal = list(pal)
    pal[-1] = hex_rgb(colour) if isinstance(colour, str) else colour
    return pal


def sheen(base_stops, peaks, rng_seed, depth=0.45):
    """A metal: a dark-to-light body with glints, like light running along polished metal."""
    body = gradient(base_stops)
    rng = random.Random(rng_seed)
    centres = [rng.uniform(0.04, 0.96) for _ in range(peaks)]
    out = []
    for k, c in enumerate(body):
        t = warped(k)
        glint = sum(math.exp(-((t - m) / 0.035) ** 2) for m in centres)
        glint += 0.35 * math.sin(2 * math.pi * t * (peaks + 1)) ** 2
        g = min(1.0, glint * depth)
        out.append(tuple(v + (1.0 - v) * g for v in c))
    return out


# ---- the collection ------------------------------------------------------------------------

def royal():
    # The standard palette: navy into royal blue, violet and purple, then gold that burns to
    # cream; four turns, so the filaments near the set shimmer in gold and cycling flows.
    turn = ["#06082a", "#10227a", "#2a4fd0", "#5a2fb8", "#7a1f8f",
            "#b8861a", "#f4c842", "#fff2c4", "#6a3aa8", "#1a1a66"]
    pal = loop(turn, repeats=8)
    return set_colour(pal, "#04041a")


def fractint_family():
    fam = {
        "Royal": royal(),
        "Regal_Night": set_colour(loop(["#000010", "#1b1464", "#4b2ca0", "#d4af37", "#2a1050"], 3), "#000000"),
        "Crown_Jewels": set_colour(loop(["#0b0f3a", "#0f52ba", "#9b111e", "#e0115f", "#50c878", "#ffd700"], 2), "#050505"),
        "Velvet": set_colour(loop(["#12001f", "#4a0e4e", "#81267a", "#c04d8c", "#f5a3c7", "#6c1d5f"], 4), "#0a0010"),
        "Cathedral": set_colour(loop(["#0a0a30", "#1e3caa", "#b01e3c", "#f0c000", "#30a050", "#101050"], 5), "#000000"),
        "Heraldry": set_colour(bands(["#0a1a4a", "#c8a02a", "#5a0a1a", "#e8e0c8", "#0a3a1a", "#3a1a5a"], 40, 0.45), "#000000"),
        "Tapestry": set_colour(loop(["#2e1a0e", "#7b3f00", "#b5651d", "#e8c07d", "#4f6d7a", "#1c3144"], 3), "#140c06"),
        "Ermine": set_colour(gradient(even("#000000", "#1c1c40", "#5a5aa0", "#d8d8f0", "#ffffff", "#b8a060", "#302010")), "#000000"),
        "Purple_Reign": set_colour(loop(["#100020", "#3c0070", "#8000c0", "#c080ff", "#ffe070", "#600090"], 4), "#000000"),
        "Old_Gold": set_colour(loop(["#1a1000", "#5c4000", "#a67c00", "#ffcf40", "#fff0b0", "#8a6000"], 4), "#0d0800"),
        "Court_Blue": set_colour(gradient(even("#000000", "#002080", "#2060ff", "#a0c0ff", "#ffffff", "#ffd060", "#803000", "#000000")), "#000000"),
        "Sceptre": set_colour(loop(["#00001a", "#2b2bd0", "#ffffff", "#e0a000", "#700070"], 6), "#000000"),
    }
    return fam


def gradients_family():
    g = {
        "Dusk_To_Dawn": even("#000000", "#14213d", "#5e3c99", "#e66101", "#fdb863", "#ffffff"),
        "Sea_Glass": even("#001219", "#005f73", "#0a9396", "#94d2bd", "#e9d8a6", "#ffffff"),
        "Plum_Lemon": even("#1a0026", "#5b0e6e", "#a83279", "#f5a623", "#fff59d"),
        "Moss_Cream": even("#0b1a0b", "#2d5016", "#6a994e", "#a7c957", "#f2e8cf"),
        "Indigo_Peach": even("#0d0a2b", "#2c2a7a", "#7a5cc2", "#f29e8e", "#ffe5d9"),
        "Teal_Coral": even("#002b36", "#00767a", "#4fb3aa", "#ff8c69", "#fff1e6"),
        "Midnight_Rose": even("#000000", "#1d0b2e", "#6b1d5c", "#d65a8c", "#ffd1dc", "#ffffff"),
        "Forest_Sun": even("#000500", "#0f3d0f", "#3a7d2c", "#c8b02a", "#ffe680"),
        "Ink_Saffron": even("#050510", "#1a2240", "#3b3f6b", "#f4a300", "#ffe9a8"),
        "Slate_Amber": even("#101418", "#2f3e4e", "#65788a", "#e0a030", "#fff4d6"),
        "Berry_Mint": even("#14000f", "#5c0a3d", "#b3246b", "#6fd6b0", "#effff8"),
        "Cobalt_Lime": even("#000814", "#003566", "#0077b6", "#80ed99", "#f7ffe0"),
        "Wine_Honey": even("#0d0005", "#4a0018", "#8c1c3a", "#d9a23f", "#fff3c2"),
        "Storm_Light": even("#05070a", "#263238", "#546e7a", "#b0bec5", "#fff9c4", "#ffffff"),
        "Lagoon": even("#000d1a", "#00334d", "#006d77", "#83c5be", "#edf6f9"),
        "Copper_Teal": even("#0a0604", "#5c2e14", "#b5651d", "#5fa8a0", "#e0fff8"),
        "Orchid": even("#0a0010", "#3d0c5c", "#8e44ad", "#d7a1f9", "#fdf0ff"),
        "Harvest": even("#120800", "#5a2d0c", "#a0522d", "#d2a03c", "#f5deb3", "#fffaf0"),
        "Deep_Space": even("#000000", "#000a28", "#1b2a6b", "#6c4fb0", "#e6a4ff", "#ffffff"),
        "Rust_Sky": even("#0f0500", "#6b2400", "#c25a1c", "#8fb8de", "#eaf4ff"),
        "Olive_Gold": even("#0a0a00", "#3d3d0a", "#808000", "#d4af37", "#fff5cc"),
        "Magenta_Cyan": even("#000000", "#4a004a", "#c0007a", "#ff80c0", "#80ffff", "#ffffff"),
        "Charcoal_Rose": even("#111111", "#333333", "#7a4a5a", "#e8a0b4", "#fff0f4"),
        "Blue_Hour": even("#000010", "#0a1a4a", "#1f4e9a", "#7fa6d9", "#f0c9a0", "#fff8ee"),
    }
    return {name: set_colour(gradient(stops), "#000000") for name, stops in g.items()}


def cyclic_family():
    fam = {}
    loops = {
        "Carousel": (["#14142e", "#ff3b30", "#ff9500", "#ffcc00", "#34c759", "#007aff", "#af52de"], 4),
        "Tide": (["#001a33", "#0066cc", "#66ccff", "#e6f7ff", "#0099aa"], 4),
        "Ember_Loop": (["#1a0000", "#800000", "#ff4000", "#ffb000", "#ffff80", "#a02000"], 4),
        "Jade_Loop": (["#001a0f", "#00664d", "#33cc99", "#ccffe6", "#008060"], 4),
        "Candy": (["#ff66b3", "#ffffff", "#66ccff", "#ffe066"], 8),
        "Twilight_Loop": (["#0b0033", "#370617", "#9d0208", "#f48c06", "#ffba08", "#3a0ca3"], 3),
        "Peacock": (["#002b36", "#006d6f", "#2ec4b6", "#1b4965", "#5f0f40", "#0f4c5c"], 4),
        "Lava_Loop": (["#000000", "#400000", "#c00000", "#ff6000", "#ffe000", "#ff6000", "#c00000", "#400000"], 2),
        "Aurora_Loop": (["#000814", "#00b386", "#33ff99", "#7b2cbf", "#001d3d"], 4),
        "Chroma_Loop": (["#000000", "#b00020", "#ff9000", "#000000", "#00a050", "#40c0ff", "#000000", "#8040ff", "#ff60c0"], 3),
        "Deep_Rainbow": (["#05001a", "#400080", "#0040c0", "#00a060", "#c0c000", "#c04000", "#600020"], 4),
        "Zebra": (["#000000", "#ffffff"], 16),
        "Checker_Blue": (["#001040", "#e0f0ff"], 12),
        "Circuit": (["#001000", "#00ff40", "#003010", "#00c0ff", "#000820"], 6),
        "Solar_Loop": (["#200000", "#ff2000", "#ffd000", "#ffffff", "#ffd000", "#ff2000"], 3),
        "Grape_Loop": (["#10001a", "#4b0082", "#9932cc", "#e6ccff", "#6a0dad"], 4),
        "Steel_Loop": (["#101820", "#405060", "#a0b0c0", "#ffffff", "#607080"], 4),
    }
    for name, (colours, repeats) in loops.items():
        fam[name] = loop(colours, repeats)
    cos = {
        "Wave_Teal": ((0.5, 0.5, 0.5), (0.5, 0.5, 0.5), (2, 2, 2), (0.5, 0.2, 0.25)),
        "Wave_Sunset": ((0.5, 0.5, 0.5), (0.5, 0.5, 0.5), (3, 3, 2), (0.0, 0.1, 0.2)),
        "Wave_Dusk": ((0.5, 0.4, 0.6), (0.5, 0.4, 0.4), (2, 3, 4), (0.0, 0.15, 0.2)),
        "Wave_Earth": ((0.5, 0.45, 0.35), (0.45, 0.35, 0.3), (3, 3, 3), (0.0, 0.1, 0.2)),
    }
    for name, params in cos.items():
        fam[name] = cosine(*params)
    return fam


def fire_family():
    f = {
        "Hearth": even("#000000", "#3a0000", "#9c1a00", "#e85d04", "#faa307", "#ffea80", "#ffffff"),
        "Blue_Flame": even("#000000", "#000a30", "#0030a0", "#2080ff", "#a0e0ff", "#ffffff"),
        "Embers": even("#000000", "#200000", "#600800", "#b02000", "#ff5000", "#ffa040"),
        "Inferno_Core": even("#000004", "#320a5e", "#9c2a5c", "#f06a3b", "#fbd441", "#fcffa4"),
        "Smoulder": even("#0a0a0a", "#2a1208", "#602008", "#a83c10", "#e07020", "#303030"),
        "Dragon": even("#000000", "#400010", "#a00020", "#ff4000", "#ffc000", "#fff8e0"),
        "Green_Fire": even("#000000", "#002000", "#006000", "#40c000", "#c0ff40", "#ffffe0"),
        "Candle": even("#000000", "#1a0800", "#804000", "#ffa000", "#fff0a0", "#ffffff"),
        "Magma": even("#000000", "#1c1044", "#4f127b", "#b5367a", "#fb8761", "#fcfdbf"),
        "Forge": even("#050505", "#501000", "#c03000", "#ff8000", "#ffff00", "#ffffff", "#80c0ff"),
        "Brimstone": even("#000000", "#302000", "#806000", "#e0c000", "#ff6000", "#400000"),
        "Wildfire": even("#000000", "#500000", "#ff0000", "#ff8000", "#ffff00", "#ff8000", "#500000"),
    }
    fam = {name: set_colour(gradient(stops), "#000000") for name, stops in f.items()}
    fam["Flicker"] = set_colour(loop(["#100000", "#a01000", "#ff7000", "#ffe060", "#ff7000", "#a01000"], 6), "#000000")
    fam["Fire_Cycle"] = loop(["#000000", "#600000", "#ff3000", "#ffb000", "#ffffa0", "#ffb000", "#ff3000", "#600000"], 3)
    return fam


def ice_family():
    i = {
        "Glacier": even("#000814", "#023e7d", "#0466c8", "#97d8ff", "#e0fbff", "#ffffff"),
        "Frost": even("#0a1020", "#304060", "#7090b0", "#c0e0f0", "#ffffff"),
        "Arctic_Night": even("#000000", "#001028", "#003060", "#4080c0", "#c0f0ff"),
        "Icicle": even("#ffffff", "#c0e8ff", "#60a8e0", "#2050a0", "#001030"),
        "Polar": even("#000000", "#0a2a4a", "#3f88c5", "#a7e2f7", "#ffffff", "#d0f0ff"),
        "Crystal": even("#0b0c2a", "#3a3f8f", "#7fb3ff", "#e6f7ff", "#b3a0ff", "#ffffff"),
        "Snowfield": even("#203040", "#607890", "#b8c8d8", "#f0f8ff", "#ffffff"),
        "Meltwater": even("#001018", "#004050", "#00a0b0", "#80f0f0", "#f0ffff"),
        "Cold_Steel": even("#000000", "#1a2530", "#4a6070", "#9ab0c0", "#e8f4ff"),
        "Winter_Sky": even("#08142e", "#2a4a8a", "#7fa0d8", "#d0e0f8", "#fff4e8"),
    }
    fam = {name: set_colour(gradient(stops), "#000010") for name, stops in i.items()}
    fam["Ice_Shimmer"] = loop(["#001030", "#2080c0", "#c0f0ff", "#ffffff", "#80c0e0", "#003060"], 4)
    fam["Aurora_Ice"] = set_colour(loop(["#000814", "#0a3a6a", "#40c0c0", "#e0ffff", "#6040c0"], 3), "#000000")
    return fam


def metals_family():
    m = {
        "Gold": (even("#1a0f00", "#6b4a0a", "#c9a227", "#f5e08c", "#fff8d6"), 5),
        "Silver": (even("#0f0f12", "#4a4c52", "#9ea2aa", "#dfe2e8", "#ffffff"), 5),
        "Copper": (even("#140600", "#5a2410", "#b06030", "#e8a070", "#fff0e0"), 5),
        "Bronze": (even("#120a02", "#4f3210", "#9a6a2a", "#cda060", "#f8e8c8"), 4),
        "Brass": (even("#100c00", "#504010", "#a08830", "#e0cc70", "#fffae0"), 4),
        "Chrome": (even("#000000", "#30343a", "#808890", "#e0e8f0", "#ffffff"), 7),
        "Titanium": (even("#101418", "#3c4650", "#7c8a96", "#c6d0d8", "#f4f8fb"), 3),
        "Rose_Gold": (even("#1a0808", "#6a3030", "#c0806a", "#f0c0b0", "#fff4f0"), 5),
        "Pewter": (even("#101010", "#3a3c3c", "#707474", "#a8acac", "#d8dcdc"), 3),
        "Platinum": (even("#0a0a0c", "#505460", "#a0a6b4", "#e4e8f0", "#ffffff"), 6),
        "Gunmetal": (even("#050607", "#1e2428", "#3c464e", "#6a7880", "#b0bcc4"), 4),
        "Cobalt_Metal": (even("#000510", "#0a2060", "#3060b0", "#90b8f0", "#f0f8ff"), 5),
        "Verdigris": (even("#041008", "#1a4a38", "#43b3ae", "#a0e0d0", "#f0fff8"), 4),
    }
    fam = {}
    for n, (name, (stops, peaks)) in enumerate(m.items()):
        fam[name] = set_colour(sheen(stops, peaks, 100 + n), "#000000")
    fam["Liquid_Gold"] = loop(["#2a1800", "#a07010", "#ffe080", "#fffff0", "#c09020", "#503000"], 4)
    fam["Mercury"] = loop(["#101214", "#606870", "#e8f0f8", "#ffffff", "#8890a0", "#303438"], 4)
    return fam


def earth_family():
    e = {
        "Landscape": [(0.0, "#000830"), (0.18, "#0040a0"), (0.3, "#40a0e0"), (0.34, "#f0e0a0"),
                      (0.45, "#40a040"), (0.65, "#205020"), (0.8, "#806040"), (0.92, "#c0c0c0"),
                      (1.0, "#ffffff")],
        "Desert": even("#1a0e05", "#6b3e1c", "#c08040", "#e8c88a", "#fff4d8"),
        "Canyon": even("#200800", "#702810", "#c05020", "#e09050", "#f0d0a0", "#8090b0"),
        "Savanna": even("#141000", "#5a4a10", "#a89030", "#d8c870", "#708030", "#304010"),
        "Terracotta": even("#180800", "#602010", "#b04a28", "#e08a60", "#f8d8c0"),
        "Clay": even("#100a06", "#4a3020", "#8a6048", "#c0a088", "#ece0d4"),
        "Moss": even("#000800", "#1a3010", "#3a6020", "#80a040", "#d0e0a0"),
        "Volcanic": even("#000000", "#201818", "#503030", "#a03000", "#ff8000", "#ffe0a0"),
        "Tundra": even("#101418", "#3a4038", "#707a60", "#b0b8a0", "#f0f4f0"),
        "Ochre": even("#140a00", "#604000", "#b08020", "#e0c060", "#fff0c0"),
        "Loam": even("#0a0604", "#3a2418", "#6a4a30", "#9a7850", "#c8b088"),
        "Highlands": [(0.0, "#101828"), (0.2, "#304860"), (0.4, "#507040"), (0.6, "#8a8050"),
                      (0.8, "#a09080"), (1.0, "#f8f8f8")],
    }
    fam = {name: set_colour(gradient(stops), "#000000") for name, stops in e.items()}
    fam["Strata"] = bands(["#c08050", "#e0c090", "#a05a30", "#f0e0c0", "#804020", "#d0a070"], 24, 0.3)
    fam["Autumn_Loop"] = loop(["#2a0a00", "#8a2a00", "#d06010", "#f0b030", "#a04010", "#503010"], 4)
    return fam


def pastel_family():
    p = {
        "Cotton_Candy": even("#2a2040", "#ffb3d9", "#b3e0ff", "#fff0f8"),
        "Lavender_Field": even("#201830", "#b9a0e0", "#e0d0ff", "#fff8ff"),
        "Mint_Cream": even("#10201a", "#a0e0c0", "#e0fff0", "#ffffff"),
        "Peach_Sorbet": even("#301810", "#ffb89a", "#ffe0c8", "#fffaf4"),
        "Baby_Blue": even("#101828", "#a0c8f0", "#d8ecff", "#ffffff"),
        "Lemon_Chiffon": even("#282410", "#f0e090", "#fff8c8", "#ffffff"),
        "Rose_Water": even("#2a1018", "#f0a0b8", "#ffe0e8", "#ffffff"),
        "Seafoam": even("#0a2020", "#90d8c8", "#d0f8f0", "#ffffff"),
        "Lilac_Peach": even("#201828", "#c8a8e8", "#ffd0b0", "#fff8f0"),
        "Spring": even("#182018", "#b0e0a0", "#f8f0a0", "#ffc0d0", "#ffffff"),
    }
    fam = {name: set_colour(gradient(stops), "#101018") for name, stops in p.items()}
    fam["Pastel_Loop"] = loop(["#ffd1dc", "#c1e1c1", "#aec6cf", "#fdfd96", "#e0bbe4"], 4)
    fam["Macarons"] = loop(["#f7c6c7", "#fae3b0", "#c8e6c9", "#b3d9f2", "#d9c2f0"], 6)
    fam["Pastel_Bands"] = bands(["#ffb3ba", "#ffdfba", "#ffffba", "#baffc9", "#bae1ff", "#e0c3fc"], 18, 0.25)
    return fam


def neon_family():
    fam = {
        "Neon_Night": set_colour(loop(["#000000", "#ff00ff", "#000000", "#00ffff"], 8, ease=None), "#000000"),
        "Laser": set_colour(loop(["#000000", "#ff0040", "#ffffff", "#ff0040"], 8), "#000000"),
        "Synthwave": set_colour(loop(["#0d0221", "#261447", "#ff3864", "#ff9f1c", "#2de2e6", "#261447"], 4), "#000000"),
        "Glow_Green": set_colour(loop(["#000000", "#003300", "#00ff41", "#ccffcc", "#00ff41", "#003300"], 6), "#000000"),
        "Electric_Blue": set_colour(loop(["#000010", "#0010ff", "#00e0ff", "#ffffff", "#00e0ff", "#0010ff"], 6), "#000000"),
        "Arcade": set_colour(loop(["#000000", "#ff2079", "#000000", "#fff700", "#000000", "#04d9ff"], 6, ease=None), "#000000"),
        "Plasma_Tube": set_colour(loop(["#10001a", "#8000ff", "#ff40ff", "#ffffff", "#ff40ff", "#8000ff"], 5), "#000000"),
        "Acid": set_colour(loop(["#000000", "#b0ff00", "#ff00a0", "#00ffe0"], 8), "#000000"),
        "Night_Club": set_colour(loop(["#050010", "#ff0090", "#6000ff", "#00c0ff", "#ff0090", "#050010"], 4), "#000000"),
        "Tron": set_colour(loop(["#000000", "#001820", "#00ffff", "#ffffff", "#00ffff", "#001820"], 8), "#000000"),
        "Hot_Wire": set_colour(loop(["#000000", "#ff5000", "#ffff00", "#000000"], 8), "#000000"),
        "Ultraviolet": set_colour(loop(["#000000", "#2a0060", "#8a2be2", "#e0b0ff", "#8a2be2", "#2a0060"], 8), "#000000"),
        "Vapor": set_colour(loop(["#2b0f54", "#ff6ad5", "#c774e8", "#94d0ff", "#8795e8", "#ad8cff"], 4), "#000000"),
    }
    return fam


def monochrome_family():
    fam = {}
    hues = {"Red": 0.0, "Orange": 0.07, "Amber": 0.11, "Yellow": 0.16, "Lime": 0.25,
            "Green": 0.33, "Teal": 0.47, "Cyan": 0.5, "Azure": 0.58, "Blue": 0.66,
            "Indigo": 0.72, "Violet": 0.78, "Magenta": 0.84, "Pink": 0.93}
    for name, h in hues.items():
        full = hsv(h, 1.0, 1.0)
        fam[name + "_Ramp"] = set_colour(gradient([(0.0, (0, 0, 0)), (0.55, full), (1.0, (1, 1, 1))]), "#000000")
    fam["Grey_Ramp"] = set_colour(gradient(even("#000000", "#ffffff")), "#000000")
    fam["Grey_Inverse"] = set_colour(gradient(even("#ffffff", "#000000")), "#ffffff")
    fam["Sepia"] = set_colour(gradient(even("#000000", "#3a2810", "#8a6a40", "#d8c4a0", "#fff8ec")), "#000000")
    fam["Cyanotype"] = set_colour(gradient(even("#001a33", "#0a3d73", "#3f74b0", "#a8c8e8", "#ffffff")), "#001020")
    fam["Duotone_Plum"] = set_colour(gradient(even("#1a0a1a", "#6a2a6a", "#e8c8e8")), "#000000")
    fam["Grey_Waves"] = loop(["#000000", "#ffffff"], 8)
    fam["Charcoal_Loop"] = loop(["#101010", "#606060", "#e0e0e0", "#404040"], 6)
    return fam


def banded_family():
    fam = {}
    sets = {
        "Contour": (["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b"], 32, 0.5, 0),
        "Ribbons": (["#e63946", "#f1faee", "#a8dadc", "#457b9d", "#1d3557"], 20, 0.45, 0),
        "Stained_Glass": (["#b3001b", "#1a4dab", "#ffb400", "#0a8a3a", "#7a1fa2"], 16, 0.3, 0.12),
        "Blueprint": (["#0a3a7a", "#1a5aa0"], 32, 0.2, 0.1),
        "Tiger": (["#ff8c00", "#000000"], 24, 0.2, 0),
        "Rainbow_Steps": ([hsv(k / 12, 1, 1) for k in range(12)], 12, 0.35, 0),
        "Terrace": (["#2a5a2a", "#4a8a3a", "#7aaa4a", "#aac86a", "#d8e0a0", "#f0f0d0"], 24, 0.4, 0),
        "Oil_Slick": (["#200040", "#004060", "#006040", "#604000", "#600030"], 40, 0.6, 0),
        "Mosaic": (["#d7263d", "#f46036", "#2e294e", "#1b998b", "#c5d86d"], 28, 0.25, 0.08),
        "Sunbands": (["#ffdd00", "#ff9900", "#ff5500", "#cc0044", "#660066"], 20, 0.35, 0),
        "Ice_Bands": (["#e0f8ff", "#90d0f0", "#4090d0", "#1050a0"], 24, 0.3, 0),
        "Pencils": ([hsv(k / 8, 0.7, 0.9) for k in range(8)], 32, 0.4, 0.15),
        "Ledger": (["#f4f1de", "#e07a5f", "#3d405b", "#81b29a", "#f2cc8f"], 16, 0.2, 0.05),
        "Steps_Grey": (["#f0f0f0", "#c0c0c0", "#909090", "#606060", "#303030"], 20, 0.1, 0),
    }
    for name, (colours, count, shade, edge) in sets.items():
        fam[name] = set_colour(bands(colours, count, shade, edge), "#000000")
    return fam


def rainbow_family():
    fam = {}
    def rainbow(h0, h1, s=1.0, v=1.0):
        return [hsv(h0 + (h1 - h0) * warped(k), s, v) for k in range(N)]
    fam["Full_Rainbow"] = set_colour(rainbow(0.0, 0.83), "#000000")
    fam["Rainbow_Reverse"] = set_colour(rainbow(0.83, 0.0), "#000000")
    fam["Iridescent"] = loop(["#100020", "#3040c0", "#40e0a0", "#f0f060", "#e04080"], 4)
    fam["Night_Hues"] = loop(["#000000", "#ff0000", "#000000", "#ffff00", "#000000", "#00ff00",
                              "#000000", "#00ffff", "#000000", "#0000ff", "#000000", "#ff00ff"], 2)
    fam["Dark_Rainbow"] = [hsv(3 * k / N, 1, 0.6) for k in range(N)]
    fam["Prism"] = set_colour(gradient(even("#000000", "#4b0082", "#0000ff", "#00ff00", "#ffff00", "#ff7f00", "#ff0000", "#ffffff")), "#000000")
    fam["Rainbow_Night"] = set_colour([tuple(v * (0.25 + 0.75 * warped(k)) for v in hsv(k * 3 / N, 1, 1)) for k in range(N)], "#000000")
    fam["Rainbow_Fade"] = set_colour(gradient(even("#9e0142", "#f46d43", "#fee08b", "#e6f598", "#66c2a5", "#5e4fa2")), "#000000")
    fam["Thermal"] = set_colour(gradient(even("#000000", "#200060", "#8000a0", "#ff0040", "#ff8000", "#ffff00", "#ffffff")), "#000000")
    return fam


def ocean_family():
    o = {
        "Abyss": even("#000000", "#000818", "#002040", "#005080", "#40a0c0", "#c0f0ff"),
        "Coral_Reef": even("#001830", "#005a8c", "#00a0b0", "#ff7f50", "#ffd0b0", "#ffffff"),
        "Kelp": even("#000a08", "#0a3020", "#2a6040", "#6a9a50", "#c0d880"),
        "Surf": even("#002040", "#0060a0", "#40c0e0", "#e0ffff", "#ffffff"),
        "Tropical": even("#003040", "#00808a", "#40d0c0", "#f0f0a0", "#ffffff"),
        "Pearl": even("#101820", "#506070", "#a0b0c0", "#f0e8f0", "#ffffff"),
        "Lagoon_Glow": even("#001010", "#004040", "#00a0a0", "#80ffe0", "#ffffff"),
    }
    fam = {name: set_colour(gradient(stops), "#000010") for name, stops in o.items()}
    fam["Bioluminescence"] = loop(["#000510", "#003040", "#00ffc0", "#e0fff8", "#0080a0"], 8)
    fam["Waves"] = loop(["#001a33", "#004d80", "#0099cc", "#b3ecff", "#ffffff", "#0077aa"], 6)
    fam["Deep_Current"] = loop(["#000814", "#001d3d", "#003566", "#0a6a8a", "#00b4d8", "#003566"], 4)
    return fam


def sunset_family():
    s = {
        "Sunset": even("#0b0033", "#3a0ca3", "#b5179e", "#f72585", "#ff8c42", "#ffd166"),
        "Golden_Hour": even("#1a0a00", "#6a2c00", "#d4782f", "#f8c06a", "#fff4d6"),
        "Red_Sky": even("#0a0000", "#400010", "#a01830", "#ff5a3c", "#ffb070", "#ffe8c8"),
        "Afterglow": even("#000010", "#1a1050", "#602080", "#d05070", "#ffa060", "#ffe0a0"),
        "Mirage": even("#201040", "#603080", "#e06080", "#ffa080", "#ffe0c0", "#ffffff"),
        "Sahara_Sunset": even("#100400", "#5a1800", "#c04000", "#f09030", "#ffe090"),
        "Agave_Sunrise": even("#1a0010", "#801040", "#ff6020", "#ffc040", "#fff0b0"),
        "Pink_Sky": even("#10081a", "#502060", "#d060a0", "#ffa0c0", "#fff0f4"),
    }
    fam = {name: set_colour(gradient(stops), "#000000") for name, stops in s.items()}
    fam["Sunset_Loop"] = loop(["#1a0033", "#7b1fa2", "#f06292", "#ffb74d", "#fff176", "#e65100"], 4)
    fam["Horizon"] = loop(["#0a0a40", "#4040a0", "#ff8060", "#ffe0a0", "#ff8060", "#4040a0"], 3)
    return fam


FAMILIES = {
    "FractInt": fractint_family,
    "Gradients": gradients_family,
    "Cyclic": cyclic_family,
    "Fire": fire_family,
    "Ice": ice_family,
    "Metals": metals_family,
    "Earth": earth_family,
    "Pastel": pastel_family,
    "Neon": neon_family,
    "Monochrome": monochrome_family,
    "Banded": banded_family,
    "Rainbows": rainbow_family,
    "Ocean": ocean_family,
    "Sunset": sunset_family,
}


def byte(v):
    return max(0, min(255, int(round(v * 255))))


def write_palette(path, colours):
    assert len(colours) == N, path
    with open(path, "w", newline="") as out:
        for r, g, b in colours:
            out.write("%03i %03i %03i\r\n" % (byte(r), byte(g), byte(b)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", default=os.path.join(here, "..", "data", "Graphics_Mode_Palettes"))
    parser.add_argument("--family", action="append", help="write only these categories")
    args = parser.parse_args()
    total = 0
    for category, make in FAMILIES.items():
        if args.family and category not in args.family:
            continue
        folder = os.path.join(args.out_dir, category)
        # A category is rewritten whole, so a palette dropped here disappears from disk too.
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        palettes = make()
        for name, colours in sorted(palettes.items()):
            write_palette(os.path.join(folder, name + ".MAP"), colours)
        total += len(palettes)
        print("%-12s %3d palettes" % (category, len(palettes)))
    print("%d palettes in %s" % (total, os.path.normpath(args.out_dir)))


if __name__ == "__main__":
    main()
