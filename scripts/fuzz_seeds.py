#!/usr/bin/env python3
"""Seeds of the picture and part readers' fuzzing (make fuzz): a small PNG of ours that
carries a fractal file's text and a palette, one with its texts compressed, and a part file
of a small picture as mirabo-render --part writes it (one band).

    scripts/fuzz_seeds.py FRACTAL.ini PICTURE_SEEDS_FOLDER PART_SEEDS_FOLDER
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_header(width, height, texts, compressed=False):
    head = b"\x89PNG\r\n\x1a\n"
    head += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    head += chunk(b"PLTE", bytes((i * 7) % 256 for i in range(768)))
    for keyword, text in texts:
        body = zlib.compress(text) if compressed else text
        head += chunk(b"iTXt", keyword + b"\0" + (b"\1\0" if compressed else b"\0\0") + b"\0\0" + body)
    return head


def main():
    fractal, pictures, parts = sys.argv[1:4]
    text = open(fractal, "rb").read()
    palette = b"".join(b"%d %d %d\n" % (i, 255 - i, i // 2) for i in range(256))
    texts = [(b"Mirabo fractal", text), (b"Mirabo palette", palette)]
    width, height = 12, 10
    rows = b"".join(b"\0" + bytes((x * y) % 256 for x in range(width)) for y in range(height))
    for name, compressed in (("plain.png", False), ("compressed.png", True)):
        with open(os.path.join(pictures, name), "wb") as out:
            out.write(png_header(width, height, texts, compressed))
            out.write(chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    header = png_header(width, height, texts)
    settings = b"supersample 0, antialias off, logo off"
    deflater = zlib.compressobj(1, zlib.DEFLATED, -15)
    band = deflater.compress(rows) + deflater.flush(zlib.Z_FULL_FLUSH)
    chunks = chunk(b"IDAT", band)
    body = b"\x89MIRABO-PART\r\n\x1a\n" + struct.pack("<II", 2, 0)
    body += struct.pack("<QQQQQQ", width, height, height, 0, height, 1)
    body += struct.pack("<Q", len(header)) + header + struct.pack("<Q", len(settings)) + settings
    body += struct.pack("<QQQII", 0, height, len(rows), zlib.adler32(rows), 0)
    body += struct.pack("<Q", len(chunks)) + chunks
    with open(os.path.join(parts, "whole.part"), "wb") as out:
        out.write(body + b"MIRABO-PART-END\n" + struct.pack("<QI", len(body), zlib.crc32(body)))


main()
