#!/usr/bin/env python3
"""Write the 16-colour text-mode palettes into data/Text_Mode_Palettes/.

Each file holds 16 lines "red,green,blue" (0-255), line k being palette entry
k.  The console and every dialog address colours by index (1 blue dialogs,
4 red errors, 15 white text, 0 black), so every palette keeps the meaning and
the relative brightness of the EGA entries it replaces.

    python3 tools/make_text_palettes.py [--out-dir data/Text_Mode_Palettes]
"""

import argparse
import os

# The EGA / VGA text colours.  Entry 6 is brown (the dark yellow with its
# green halved), not 170,170,0.
EGA = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]


def clamp(v):
    return max(0, min(255, int(round(v))))


def luma(rgb):
    r, g, b = rgb
    return 0.299 * r + 0.587 * g + 0.114 * b


def mono(tint, lift=0.0):
    """A single-hue screen: each EGA entry becomes its brightness in the tint.
    The brightness is spread (power 0.8) so dark blue still differs from
    black and the dialog colours stay readable; `lift` raises black."""
    out = []
    for rgb in EGA:
        v = (luma(rgb) / 255.0) ** 0.8
        v = lift + (1.0 - lift) * v
        out.append(tuple(clamp(c * v) for c in tint))
    return out


def blend(a, b, t):
    return tuple(clamp(x + (y - x) * t) for x, y in zip(a, b))


def pastel():
    """Soft colours: every entry mixed toward a warm white, black kept dark
    but not pure so the whole screen is gentle."""
    cream = (250, 244, 230)
    out = [(34, 32, 40)]
    for rgb in EGA[1:]:
        bright = luma(rgb) > 120
        out.append(blend(rgb, cream, 0.30 if bright else 0.38))
    return out


# A dusky palette of our own: deep ink background, muted hues, the bright half
# a lighter step of the dark half.
DUSK = [
    (16, 20, 34), (38, 70, 140), (64, 128, 84), (48, 124, 134),
    (150, 54, 60), (128, 70, 142), (166, 112, 52), (168, 170, 180),
    (78, 84, 104), (104, 148, 230), (132, 204, 130), (118, 210, 214),
    (232, 110, 108), (206, 140, 220), (240, 208, 120), (246, 244, 236),
]

PALETTES = {
    "EGA": EGA,
    # Early colour monitors without the brown circuit show entry 6 as dark yellow.
    "CGA": EGA[:6] + [(170, 170, 0)] + EGA[7:],
    "Grey": mono((255, 255, 255)),
    "Amber": mono((255, 176, 0), lift=0.04),
    "Green_Phosphor": mono((51, 255, 102), lift=0.04),
    "Pastel": pastel(),
    "Dusk": DUSK,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out-dir", default=os.path.join(here, "..", "data", "Text_Mode_Palettes"))
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    for name, colours in PALETTES.items():
        assert len(colours) == 16
        path = os.path.join(args.out_dir, name + ".dat")
        with open(path, "w", newline="\n") as f:
            for r, g, b in colours:
                f.write("%d,%d,%d\n" % (r, g, b))
        print("wrote", path)


if __name__ == "__main__":
    main()
