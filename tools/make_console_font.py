#!/usr/bin/env python3
"""Build the console font data/Data/ASCII.fon from the Terminus bitmap font.

The result is a Windows bitmap font file: a small NE executable whose resources
are one FONTDIR and one RT_FONT (FNT version 2.0) per strike.  Every strike is a
fixed-pitch OEM font with all 256 codes laid out in code page 437 order, so the
console can draw the box, block and shade characters its dialogs and text-mode
fractal view are made of.

Source: the Terminus font (SIL Open Font License 1.1) as shipped by the Debian
package xfonts-terminus (PCF files); pcf2bdf (Debian package pcf2bdf) turns each
PCF into BDF, which is parsed here.

    apt-get install xfonts-terminus pcf2bdf
    python3 tools/make_console_font.py [--out data/Data/ASCII.fon]
"""

import argparse
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile

FACE_NAME = "Mirabo Console"
COPYRIGHT = "Terminus Font (c) Dimitar Toshkov Zhekov, SIL OFL 1.1"
TERMINUS_DIR = "/usr/share/fonts/X11/misc"
TERMINUS_COPYRIGHT = "/usr/share/doc/xfonts-terminus/copyright"
# Pixel heights Terminus exists in, smallest first: the console walks the faces
# in order and keeps the biggest one that still fits its cell.
SIZES = (12, 14, 16, 18, 20, 22, 24, 28, 32)

# Code page 437 as drawn on screen: codes 1-31 and 127 are the graphic symbols,
# not control characters.  128-255 come from Python's cp437 codec.
_LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_to_unicode():
    table = [ord(c) for c in _LOW] + list(range(32, 127)) + [0x2302]
    table += [ord(bytes([i]).decode("cp437")) for i in range(128, 256)]
    assert len(table) == 256
    return table


# Codes that stay empty whatever the source font holds: 0 (NUL), 32 (space)
# and 255 (no-break space).
BLANK_CODES = (0, 32, 255)


def load_bdf(text):
    """Parse BDF text into (ascent, descent, width, height, glyphs).

    glyphs maps a code point to (bbw, bbh, bbx, bby, rows) where rows are ints
    holding the row bits left-aligned in bbw bits."""
    m = re.search(r"^FONTBOUNDINGBOX (\d+) (\d+) (-?\d+) (-?\d+)", text, re.M)
    width, height = int(m.group(1)), int(m.group(2))
    ascent = int(re.search(r"^FONT_ASCENT (\d+)", text, re.M).group(1))
    descent = int(re.search(r"^FONT_DESCENT (\d+)", text, re.M).group(1))
    glyphs = {}
    for block in re.findall(r"^STARTCHAR.*?^ENDCHAR", text, re.M | re.S):
        enc = int(re.search(r"^ENCODING (-?\d+)", block, re.M).group(1))
        bw, bh, bx, by = map(int, re.search(
            r"^BBX (-?\d+) (-?\d+) (-?\d+) (-?\d+)", block, re.M).groups())
        bits = block.split("BITMAP", 1)[1].split()[:-1]  # drop ENDCHAR
        nbits = len(bits[0]) * 4 if bits else 0
        rows = [int(h, 16) >> (nbits - bw) for h in bits]
        glyphs[enc] = (bw, bh, bx, by, rows)
    return ascent, descent, width, height, glyphs


def read_terminus(size, folder):
    path = os.path.join(folder, "ter-u%dn_unicode.pcf.gz" % size)
    with gzip.open(path) as f:
        pcf = f.read()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "font.pcf")
        with open(src, "wb") as f:
            f.write(pcf)
        out = subprocess.run(["pcf2bdf", src], check=True,
                             capture_output=True, text=True).stdout
    return load_bdf(out)


def cell_bitmap(glyph, ascent, width, height):
    """Place a BDF glyph into a width x height cell; returns a list of rows,
    each a list of 0/1."""
    cell = [[0] * width for _ in range(height)]
    bw, bh, bx, by, rows = glyph
    top = ascent - (by + bh)
    for r, bits in enumerate(rows):
        y = top + r
        if not 0 <= y < height:
            continue
        for c in range(bw):
            x = bx + c
            if 0 <= x < width and bits >> (bw - 1 - c) & 1:
                cell[y][x] = 1
    return cell


def build_strike(size, folder):
    ascent, descent, width, height, glyphs = read_terminus(size, folder)
    table = cp437_to_unicode()
    cells, missing = [], []
    for code, cp in enumerate(table):
        if code in BLANK_CODES:
            cells.append([[0] * width for _ in range(height)])
        elif cp in glyphs:
            cells.append(cell_bitmap(glyphs[cp], ascent, width, height))
        else:
            missing.append((code, cp))
            cells.append(None)
    if missing:
        sys.exit("Terminus %d lacks: %s" % (size, ", ".join(
            "%d (U+%04X)" % m for m in missing)))
    return dict(size=size, width=width, height=height, ascent=ascent,
                cells=cells)


FNT_HEADER_SIZE = 118          # version 2.0 header, char table follows
FIRST_CHAR, LAST_CHAR = 0, 255


def fnt_header(strike, total_size, bits_offset, face_offset):
    w, h = strike["width"], strike["height"]
    copyright_ = COPYRIGHT.encode("ascii")[:60].ljust(60, b"\0")
    head = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIII",
        0x0200,                 # dfVersion
        total_size,             # dfSize
        copyright_,
        0,                      # dfType: raster
        h,                      # dfPoints: at 72 dpi one point is one pixel
        72, 72,                 # dfVertRes, dfHorizRes
        strike["ascent"],       # dfAscent
        0, 0,                   # dfInternalLeading, dfExternalLeading
        0, 0, 0,                # italic, underline, strike-out
        400,                    # dfWeight: normal
        255,                    # dfCharSet: OEM
        w, h,                   # dfPixWidth (fixed pitch), dfPixHeight
        0x30,                   # dfPitchAndFamily: FF_MODERN, bit 0 clear = fixed
        w, w,                   # dfAvgWidth, dfMaxWidth
        FIRST_CHAR, LAST_CHAR,
        0,                      # dfDefaultChar (relative to first): blank
        32 - FIRST_CHAR,        # dfBreakChar
        (w + 7) // 8 * 256,     # dfWidthBytes (informational for v2 fonts)
        0,                      # dfDevice
        face_offset,            # dfFace
        0,                      # dfBitsPointer
        bits_offset)            # dfBitsOffset
    head += b"\0"               # dfReserved
    assert len(head) == FNT_HEADER_SIZE
    return head


def glyph_bytes(cell, width):
    """FNT glyph data: byte columns left to right, each column top to bottom."""
    out = bytearray()
    for col in range(0, width, 8):
        for row in cell:
            b = 0
            for i in range(8):
                x = col + i
                if x < width and row[x]:
                    b |= 0x80 >> i
            out.append(b)
    return bytes(out)


def build_fnt(strike):
    w, h = strike["width"], strike["height"]
    count = LAST_CHAR - FIRST_CHAR + 2      # plus the trailing sentinel entry
    table_size = count * 4
    bits_offset = FNT_HEADER_SIZE + table_size
    glyph_size = (w + 7) // 8 * h
    bits = bytearray()
    table = bytearray()
    blank = [[0] * w for _ in range(h)]
    for cell in strike["cells"] + [blank]:
        table += struct.pack("<HH", w, bits_offset + len(bits))
        bits += glyph_bytes(cell, w)
    assert len(bits) == count * glyph_size
    face_offset = bits_offset + len(bits)
    face = FACE_NAME.encode("ascii") + b"\0"
    total = face_offset + len(face)
    return fnt_header(strike, total, bits_offset, face_offset) + table + bits + face


def build_fontdir(fnts):
    """FONTDIR: count, then per font its ordinal, the first 113 bytes of its
    header (dfReserved zeroed), an empty device name and the face name."""
    out = struct.pack("<H", len(fnts))
    for ordinal, fnt in enumerate(fnts, 1):
        out += struct.pack("<H", ordinal) + fnt[:109] + b"\0" * 4
        out += b"\0" + FACE_NAME.encode("ascii") + b"\0"
    return out


ALIGN_SHIFT = 4


def build_ne(fnts, module="MIRABO"):
    """Wrap the FNT resources into a resource-only NE executable."""
    mz = bytearray(64)
    mz[0:2] = b"MZ"
    struct.pack_into("<HHHHH", mz, 2, 64, 1, 0, 4, 0)  # bytes of last page, pages, relocs, header paragraphs
    struct.pack_into("<H", mz, 0x18, 0x40)            # relocation table offset
    ne_offset = 0x80                                  # leave room for a stub
    stub = bytearray(ne_offset - 64)
    struct.pack_into("<I", mz, 0x3C, ne_offset)

    fontdir = build_fontdir(fnts)
    resources = [(0x8007, [("FONTDIR", fontdir)]),
                 (0x8008, [(0x8000 | i, f) for i, f in enumerate(fnts, 1)])]

    # Tables after the 64-byte NE header, offsets relative to the NE header.
    rsrc_off = 64
    names = b"\x07FONTDIR"
    rsrc_len = 2 + sum(8 + 12 * len(items) for _, items in resources) + 2 + len(names) + 1
    res_off = rsrc_off + rsrc_len
    resident = bytes([len(module)]) + module.encode("ascii") + b"\0\0" + b"\0"
    mod_off = res_off + len(resident)
    imp_off = mod_off                     # no module references
    imported = b"\0"
    ent_off = imp_off + len(imported)
    entry = b"\0\0"
    nonres_abs = ne_offset + ent_off + len(entry)
    desc = ("FONTRES 100,72,72 : " + FACE_NAME).encode("ascii")
    nonresident = bytes([len(desc)]) + desc + b"\0\0" + b"\0"
    end = nonres_abs + len(nonresident)

    # Resource data, aligned to 1 << ALIGN_SHIFT.
    unit = 1 << ALIGN_SHIFT
    pos = (end + unit - 1) // unit * unit
    placed = []
    for type_id, items in resources:
        for rid, data in items:
            placed.append((pos, data))
            pos = (pos + len(data) + unit - 1) // unit * unit

    rsrc = bytearray(struct.pack("<H", ALIGN_SHIFT))
    k = 0
    name_offset = rsrc_len - len(names) - 1       # offset of "FONTDIR" in the table
    for type_id, items in resources:
        rsrc += struct.pack("<HHI", type_id, len(items), 0)
        for rid, data in items:
            start, _ = placed[k]
            k += 1
            ident = name_offset if rid == "FONTDIR" else rid
            length = (len(data) + unit - 1) // unit
            rsrc += struct.pack("<HHHHI", start >> ALIGN_SHIFT, length,
                                0x1C30, ident, 0)   # moveable, pure, discardable (priority bits)
    rsrc += b"\0\0" + names + b"\0"
    assert len(rsrc) == rsrc_len

    ne = bytearray(64)
    ne[0:2] = b"NE"
    ne[2], ne[3] = 5, 10                             # linker version
    struct.pack_into("<HH", ne, 4, ent_off, len(entry))
    struct.pack_into("<H", ne, 0x0C, 0x8000)         # library module
    struct.pack_into("<HH", ne, 0x20, len(nonresident), 64)  # nonresident size, segment table
    struct.pack_into("<HHHH", ne, 0x24, rsrc_off, res_off, mod_off, imp_off)
    struct.pack_into("<I", ne, 0x2C, nonres_abs)
    struct.pack_into("<HH", ne, 0x32, ALIGN_SHIFT, sum(len(i) for _, i in resources))
    ne[0x36] = 2                                     # Windows
    struct.pack_into("<H", ne, 0x3E, 0x0300)         # expected Windows version

    out = bytearray(mz + stub + ne + rsrc + resident + imported + entry + nonresident)
    assert len(out) == end
    for start, data in placed:
        out += b"\0" * (start - len(out))
        out += data
    out += b"\0" * (-len(out) % unit)
    return bytes(out)


def licence_text(copyright_path):
    """The font's licence: the Terminus part of the Debian copyright file (up
    to the first separator line, which starts the notes on other packages)."""
    with open(copyright_path, encoding="utf-8") as f:
        text = f.read()
    text = text.split("\n=====", 1)[0].rstrip() + "\n"
    head = ("ASCII.fon (face name \"%s\") is converted from the Terminus Font\n"
            "by tools/make_console_font.py: the glyphs of code page 437 taken from\n"
            "each Terminus size and stored as Windows FNT strikes.  It is a Modified\n"
            "Version under the licence below and is distributed under that licence.\n"
            "\nThe licence of the Terminus Font, from %s:\n\n"
            % (FACE_NAME, copyright_path))
    return head + text


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "data", "Data", "ASCII.fon"))
    ap.add_argument("--terminus-dir", default=TERMINUS_DIR)
    ap.add_argument("--copyright", default=TERMINUS_COPYRIGHT)
    args = ap.parse_args()
    strikes = [build_strike(s, args.terminus_dir) for s in SIZES]
    fnts = [build_fnt(s) for s in strikes]
    data = build_ne(fnts)
    with open(args.out, "wb") as f:
        f.write(data)
    with open(args.out + ".LICENSE", "w", encoding="utf-8") as f:
        f.write(licence_text(args.copyright))
    for s in strikes:
        print("face %dx%d" % (s["width"], s["height"]))
    print("wrote %s (%d bytes, %d faces)" % (args.out, len(data), len(fnts)))


if __name__ == "__main__":
    main()
