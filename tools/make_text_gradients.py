#!/usr/bin/env python3
"""Write the text-mode gradients data/Data/Text_Mode_Gradient.dat (Explore
Mode) and data/Data/Text_Mode_Gradient_Intro.dat (the intro).

A gradient is one "character,foreground,background" line per entry, in colour
index order; characters are code page 437 codes, colours indices into the
16-colour text palette.  Entry N-1 colours the points that never escape.

Both gradients are built from a path of palette colours: between two
neighbouring colours A and B the cells step through the shade characters
(176, 177, 178) of B drawn on A, then the solid block of B, so the mixed
colour of each entry moves evenly from one colour to the next.

    python3 tools/make_text_gradients.py [--out-dir data/Data]
    python3 tools/preview_text_mode.py mandel data/Data/Text_Mode_Gradient.dat out.png
"""

import argparse
import os

SPACE, LIGHT, MEDIUM, DARK, FULL = 32, 176, 177, 178, 219

# EGA colour indices
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)


def ramp(path):
    """Entries along a path of colours.  The path starts with a colour, each
    further item is a colour or (colour, steps): a plain cell of the first
    colour, then for every step A -> B shades of B on A and a full block of B.
    steps is "fine" (176, 177, 178; the default) or "short" (176, 178)."""
    shades = {"fine": (LIGHT, MEDIUM, DARK), "short": (LIGHT, DARK)}
    out = [(SPACE, path[0], path[0])]
    a = path[0]
    for item in path[1:]:
        b, steps = item if isinstance(item, tuple) else (item, "fine")
        out += [(ch, b, a) for ch in shades[steps]] + [(FULL, b, b)]
        a = b
    return out


def explore_gradient():
    # Most of a picture escapes early, so the first entries cover the largest
    # areas: a dark blue halo turning purple as it nears the set, a hot rim of
    # red, yellow and white, and the slowest points cooling through cyan to
    # blue right at the border.  The set itself stays black.
    path = [BLACK, (BLUE, "short"), (MAGENTA, "short"), (LRED, "short"),
            (YELLOW, "short"), WHITE, LCYAN, CYAN, LBLUE, BLUE]
    return ramp(path) + [(SPACE, BLACK, BLACK)]


def intro_gradient():
    # Fire: embers on black, red, orange-brown, light red, yellow, white hot.
    path = [BLACK, (RED, "short"), (BROWN, "short"), (LRED, "short"), YELLOW, WHITE]
    return ramp(path) + [(SPACE, BLACK, BLACK)]


def write(path, entries):
    assert 2 <= len(entries) <= 256
    with open(path, "w", newline="\n") as f:
        for ch, fg, bg in entries:
            assert 0 <= ch < 256 and 0 <= fg < 16 and 0 <= bg < 16
            f.write("%d,%d,%d\n" % (ch, fg, bg))
    print("wrote %s (%d entries)" % (path, len(entries)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out-dir", default=os.path.join(here, "..", "data", "Data"))
    args = ap.parse_args()
    write(os.path.join(args.out_dir, "Text_Mode_Gradient.dat"), explore_gradient())
    write(os.path.join(args.out_dir, "Text_Mode_Gradient_Intro.dat"), intro_gradient())


if __name__ == "__main__":
    main()
