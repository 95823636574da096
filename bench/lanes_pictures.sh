#!/usr/bin/env bash
# Every shipped fractal drawn by two builds of mirabo-render, one after the other; figures only.
#
#   bench/lanes_pictures.sh OLD/mirabo-render NEW/mirabo-render [RUNS]
#
# 1. Each fractal at 320 x 256 pixels, one sample a pixel, 2 threads: the points of an
#    Explore Mode frame of 320 x 256 cells. The computation's time (mirabo-render --time),
#    the best of RUNS (default 3); the ten slowest of each build.
# 2. Each fractal at 1920 x 1080 (PNG), 2 threads, as whole processes one after another: the
#    total wall time of each build, split into the classic fractals and the deep ones (those
#    whose HEIGHT puts a pixel below double precision at 1080 rows: the perturbation path),
#    and the fractals of formula 1 on their own. RUNS 0 gives only this part.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
old=${1:?usage: lanes_pictures.sh OLD_RENDER NEW_RENDER [RUNS]}
new=${2:?usage: lanes_pictures.sh OLD_RENDER NEW_RENDER [RUNS]}
runs=${3:-3}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

best_ms() { # render file
  local best="" t
  for ((k = 0; k < runs; ++k)); do
    t=$("$1" "$2" --size 320x256 --threads 2 --time -o "$tmp/frame.png" 2>/dev/null | tail -n 1)
    best=$(python3 -c "b='$best'; t=float('$t')*1000; print(t if b=='' else min(float(b), t))")
  done
  echo "$best"
}

if ((runs > 0)); then
echo "== every shipped fractal at 320 x 256, 2 threads: computation, best of $runs (ms) =="
: > "$tmp/frames"
for file in "$here"/data/Fractal_Types/*.ini; do
  name=$(basename "$file" .ini)
  printf '%s %s %s\n' "$name" "$(best_ms "$old" "$file")" "$(best_ms "$new" "$file")" >> "$tmp/frames"
done
python3 - "$tmp/frames" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
rows = [(n, float(a), float(b)) for n, a, b in rows]
for title, key in (("old", 1), ("new", 2)):
    print("ten slowest, %s build:" % title)
    for r in sorted(rows, key=lambda r: -r[key])[:10]:
        print("  %-32s old %8.2f ms   new %8.2f ms" % r)
print("over 16 ms with the new build: %d of %d" % (sum(r[2] > 16 for r in rows), len(rows)))
PY
fi

# Whether the file's view takes the deep path at 1080 rows: its HEIGHT over the rows below
# 2^-53.15, a double's pixel (the files without HEIGHT give their corners, all wide views).
deep_view() {
  local height
  height=$(sed -n 's/^HEIGHT=\([^[:space:]]*\).*/\1/p' "$1" | head -n 1)
  [ -n "$height" ] && python3 -c "
import sys
from decimal import Decimal
sys.exit(0 if (Decimal('$height') / 1080).ln() / Decimal(2).ln() <= Decimal('-53.150849518197795') else 1)"
}

echo "== every shipped fractal at 1920 x 1080, 2 threads, whole processes one after another =="
deep_names=""
for file in "$here"/data/Fractal_Types/*.ini; do
  deep_view "$file" && deep_names+=" $(basename "$file" .ini)"
done
echo "deep path:$deep_names"
# The two builds take each file in turn (old, then new), so that a change in the machine's
# load falls on both alike; each process's wall time goes to its build's sums.
: > "$tmp/times"
for file in "$here"/data/Fractal_Types/*.ini; do
  name=$(basename "$file" .ini)
  kind=classic
  case " $deep_names " in *" $name "*) kind=deep ;; esac
  f1=no
  grep -qE '^FUNCTION_NO=1\s*$' "$file" && f1=yes
  for build in old new; do
    render=$old; [ "$build" = new ] && render=$new
    s0=$(date +%s.%N)
    "$render" "$file" --size 1920x1080 --threads 2 -o "$tmp/big.png" >/dev/null 2>&1
    s1=$(date +%s.%N)
    echo "$build $kind $f1 $s0 $s1 $name" >> "$tmp/times"
  done
done
python3 - "$tmp/times" <<'PY'
import sys
sums = {}
for line in open(sys.argv[1]):
    build, kind, f1, s0, s1, name = line.split()
    t = float(s1) - float(s0)
    for key in ((build, "all"), (build, kind), (build, "f1") if f1 == "yes" else None):
        if key:
            sums[key] = sums.get(key, 0.0) + t
for build in ("old", "new"):
    g = lambda k: sums.get((build, k), 0.0)
    print("%s build: all %.2f s = classic %.2f s + deep %.2f s; formula 1's fractals %.2f s"
          % (build, g("all"), g("classic"), g("deep"), g("f1")))
print("old / new: %.2fx" % (sums[("old", "all")] / sums[("new", "all")]))
PY
