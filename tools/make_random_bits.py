#!/usr/bin/env python3
"""Write true random bit files into data/Random_Bits/.

The bytes come from the kernel's /dev/random; every file is checked to hold all
the bytes asked for.  The lengths bound the seeds the Space key draws for a
random fractal (a file of n bytes gives seeds 0 to n - 1, at most 0 to 32767),
so the files have a few lengths, one of them in a sub-folder.  No formula reads
the bytes themselves.  Existing files are kept unless --force is given.

    python3 tools/make_random_bits.py [--out-dir data/Random_Bits] [--force]
"""

import argparse
import os

FILES = [
    ("Bits_16.bin", 16),
    ("Bits_256.bin", 256),
    ("Bits_4096.bin", 4096),
    ("Bits_32768.bin", 32768),
    ("Large/Bits_100000.bin", 100000),
]


def read_random(n):
    data = bytearray()
    with open("/dev/random", "rb", buffering=0) as source:
        while len(data) < n:
            chunk = source.read(n - len(data))
            if not chunk:
                raise SystemExit("make_random_bits: /dev/random ended early")
            data.extend(chunk)
    if len(data) != n:
        raise SystemExit("make_random_bits: got %d of %d bytes" % (len(data), n))
    return bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out-dir", default=os.path.join(here, "..", "data", "Random_Bits"))
    parser.add_argument("--force", action="store_true", help="replace existing files")
    args = parser.parse_args()
    for name, length in FILES:
        path = os.path.join(args.out_dir, name)
        if os.path.exists(path) and not args.force:
            print("kept %s" % path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = read_random(length)
        with open(path + ".new", "wb") as out:
            out.write(data)
        os.replace(path + ".new", path)
        if os.path.getsize(path) != length:
            raise SystemExit("make_random_bits: %s is not %d bytes" % (path, length))
        print("wrote %s (%d bytes)" % (path, length))


if __name__ == "__main__":
    main()
