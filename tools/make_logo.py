#!/usr/bin/env python3
"""Draws Mirabo's logo, data/Data/Logo.gif: the word MIRABO in thick block letters with a
gold-to-orange fill, a dark outline and a soft shadow, on a transparent background.

Render to file scales the logo to a sixteenth of the picture's width, so at 1920 pixels
it is 120 pixels wide: the letters are simple and heavy so they stay legible there.

Usage: tools/make_logo.py [OUTPUT.gif]     (default: data/Data/Logo.gif beside this tool)
Needs only the Python standard library (the GIF writer is below).
"""
import os
import sys

# 5 x 7 block letters; "#" is ink.
GLYPHS = {
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
}
WORD = "MIRABO"
CELL = 16        # pixels per glyph dot
GAP = 1          # dots between letters
OUTLINE = 6      # pixels of dark outline around the ink
SHADOW = 6       # shadow offset, right and down
MARGIN = OUTLINE + SHADOW + 2

TRANSPARENT = 0
OUTLINE_INDEX = 1
SHADOW_INDEX = 2
FILL_FIRST = 3
FILL_COUNT = 64


def ink_mask():
    cols = len(WORD) * 5 + (len(WORD) - 1) * GAP
    width = cols * CELL + 2 * MARGIN
    height = 7 * CELL + 2 * MARGIN
    ink = [[False] * width for _ in range(height)]
    for n, letter in enumerate(WORD):
        x0 = MARGIN + n * (5 + GAP) * CELL
        for gy, row in enumerate(GLYPHS[letter]):
            for gx, ch in enumerate(row):
                if ch != "#":
                    continue
                for y in range(MARGIN + gy * CELL, MARGIN + (gy + 1) * CELL):
                    for x in range(x0 + gx * CELL, x0 + (gx + 1) * CELL):
                        ink[y][x] = True
    return ink, width, height


def grow(mask, width, height, radius):
    """Pixels within `radius` (a disc) of any set pixel."""
    out = [[False] * width for _ in range(height)]
    offsets = [(dx, dy) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)
               if dx * dx + dy * dy <= radius * radius]
    for y in range(height):
        for x in range(width):
            if mask[y][x]:
                for dx, dy in offsets:
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < width and 0 <= yy < height:
                        out[yy][xx] = True
    return out


def palette():
    colours = [(20, 24, 60)] * 256            # transparent pixels carry the outline colour,
    colours[OUTLINE_INDEX] = (20, 24, 60)     # so smooth scaling gives no light halo
    colours[SHADOW_INDEX] = (0, 0, 0)
    top, bottom = (255, 236, 140), (240, 120, 20)
    for i in range(FILL_COUNT):
        t = i / (FILL_COUNT - 1)
        colours[FILL_FIRST + i] = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return colours


def picture():
    ink, width, height = ink_mask()
    outline = grow(ink, width, height, OUTLINE)
    pixels = [[TRANSPARENT] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            sx, sy = x - SHADOW, y - SHADOW
            if 0 <= sx < width and 0 <= sy < height and outline[sy][sx]:
                pixels[y][x] = SHADOW_INDEX
    top, bottom = MARGIN, MARGIN + 7 * CELL - 1
    for y in range(height):
        for x in range(width):
            if ink[y][x]:
                t = (y - top) / (bottom - top)
                pixels[y][x] = FILL_FIRST + min(FILL_COUNT - 1, int(t * FILL_COUNT))
            elif outline[y][x]:
                pixels[y][x] = OUTLINE_INDEX
    return pixels, width, height


def lzw(indices, min_code_size=8):
    """GIF's variable-length LZW, as a list of bytes (before sub-blocking)."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    bits = nbits = 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 255)
            bits >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    current = b""
    for value in indices:
        candidate = current + bytes([value])
        if candidate in table:
            current = candidate
            continue
        emit(table[current], size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        current = bytes([value])
    if current:
        emit(table[current], size)
    emit(end, size)
    if nbits:
        out.append(bits & 255)
    return bytes(out)


def write_gif(path, pixels, width, height, colours):
    data = bytearray(b"GIF89a")
    data += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += bytes([0xF7, 0, 0])  # global colour table of 256 entries
    for r, g, b in colours:
        data += bytes([r, g, b])
    # Graphic control extension: index 0 is transparent.
    data += bytes([0x21, 0xF9, 4, 0x01, 0, 0, TRANSPARENT, 0])
    data += b"\x2C" + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\x00"
    data.append(8)
    stream = lzw([v for row in pixels for v in row])
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00\x3B"
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "Data", "Logo.gif")
    pixels, width, height = picture()
    write_gif(path, pixels, width, height, palette())
    print(f"{path}: {width} x {height}")


if __name__ == "__main__":
    main()
