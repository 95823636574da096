#!/usr/bin/env python3
"""The finder on a minibrot of high period far below double's range.

Minibrots of the classic set repeat the whole set in small: around a minibrot of period P with
nucleus c0 the set's copy is c ~ c0 + L·w, where w runs over the whole set and L is the copy's
complex size (from the nucleus's orbit: l = ∏ 2 z_i, b = Σ 1 / (partial products), L = 1 / (b·l²)).
The copy's own minibrot of period p near its tip w = -2 + π²/4^p then has period P·p. This
script takes Far Minibrot's minibrot (period 1024, about 1e-1000 across; its nucleus from
mirabo-render --find, polished here by Newton's method in mpmath), places a view an eighth of
the distance to that tip minibrot high around it, and times mirabo-render --find there.
Prints the period asked for, the period found, the view's height, the found height, the
seconds and the processor seconds (both threads together).
Usage: bench/finder_deep.py [PROGRAM_FOLDER] [p ...]   (default build/Mirabo, p = 10 40 98)
Needs python3-mpmath."""
import resource
import subprocess
import sys
import time

import mpmath
from mpmath import mp, mpc, mpf

sys.set_int_max_str_digits(0)

folder = sys.argv[1] if len(sys.argv) > 1 else "build/Mirabo"
ps = [int(a) for a in sys.argv[2:]] or [10, 40, 98]
render = folder + "/mirabo-render"
data = folder + "/Fractal_Types/Far_Minibrot.ini"

out = subprocess.run([render, data, "--find", "minibrot"], capture_output=True, text=True,
                     check=True).stdout.split()
period = int(out[1])
digits = 1300 + 40 * max(ps)
mp.dps = digits
c = mpc(mpf(out[3]), mpf(out[4]))
for _ in range(4):  # Newton on z_P(c) = 0, from the finder's own nucleus
    z, dz = mpc(0), mpc(0)
    for _ in range(period):
        dz = 2 * z * dz + 1
        z = z * z + c
    c -= z / dz
z, l, b = mpc(0), mpc(1), mpc(1)
for i in range(1, period):
    z = z * z + c
    l = 2 * z * l
    b += 1 / l
size = 1 / (b * l * l)
print(f"{'copy period':>12} {'p':>4} {'period asked':>13} {'found':>7} {'view height':>12} "
      f"{'found height':>13} {'seconds':>8} {'processor':>9}")
for p in ps:
    e = mpf(mpmath.pi) ** 2 / mpf(4) ** p
    target = c + size * (-2 + e)
    height = abs(size) * e / 8
    # Digits enough for the tip minibrot, about 1e-1000 · (π²/4^p)² across.
    shown = 1000 + int(1.25 * p) + 60
    args = [render, "--formula", "1", "--centre", mpmath.nstr(target.real, shown),
            mpmath.nstr(target.imag, shown), "--height", mpmath.nstr(height, 6),
            "--iterations", str(period * p + 10000), "--find", "minibrot"]
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    r = subprocess.run(args, capture_output=True, text=True)
    seconds = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    processor = after.ru_utime + after.ru_stime - used.ru_utime - used.ru_stime
    words = r.stdout.split()
    found = words[1] if r.returncode == 0 else "none"
    found_height = words[-1] if r.returncode == 0 else r.stderr.strip()[:40]
    print(f"{period:>12} {p:>4} {period * p:>13} {found:>7} {mpmath.nstr(height, 3):>12} "
          f"{found_height:>13} {seconds:>8.2f} {processor:>9.2f}")
