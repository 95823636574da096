#!/usr/bin/env bash
# Posters through mirabo-render, each run once: the whole process time and peak memory
# (/usr/bin/time -v) of one PNG, its file size, and the same picture as N bands run side by
# side with GNU parallel and joined (the join timed on its own; the joined file compared
# with the single run's byte for byte). Prints the load average before every measurement:
# the machine may be shared.
#
# Usage: bench/poster.sh [program folder] [size] [bands]    (bands 0: no band run)
# When the build's bench/png_rows is there, the PNG is also decoded completely, row by row.
# Defaults: build/Mirabo, 16383, 4. A program folder whose mirabo-render has no --part
# (an older build) measures the single run only.
set -u
folder=$(cd "${1:-build/Mirabo}" && pwd)
size=${2:-16383}
bands=${3:-4}
render="$folder/mirabo-render"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirabo-poster.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
common=(--size "${size}x${size}" --iterations 64 --threads 2)

load() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"; }
# Runs a command under /usr/bin/time -v; prints its wall time and peak resident memory.
measure() { # label command...
  local label=$1
  shift
  /usr/bin/time -v -o "$tmp/time.txt" "$@" >"$tmp/out.txt" 2>"$tmp/err.txt" ||
    { echo "$label: failed: $(tail -1 "$tmp/err.txt")"; return 1; }
  awk -v label="$label" '
    /Elapsed \(wall clock\)/ { n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { m = $NF }
    /User time \(seconds\)/ { u = $NF }
    /System time \(seconds\)/ { k = $NF }
    END { printf "%s: %.2f s (processor %.2f s), peak memory %.0f MiB\n", label, s, u + k, m / 1024 }' "$tmp/time.txt"
}

echo "== $size x $size, 64 iterations, PNG, 2 threads ($render) =="
load
measure "one run" "$render" "${common[@]}" -o "$tmp/whole.png" || exit 1
echo "file: $(stat -c %s "$tmp/whole.png") bytes"
# The file decodes completely, row by row (bench/checks/png_rows, built beside the program).
rows_check="$folder/../bench/png_rows"
if [ -x "$rows_check" ]; then
  measure "decoded row by row" "$rows_check" "$tmp/whole.png" || exit 1
  tail -1 "$tmp/out.txt"
fi

if [ "$bands" -gt 0 ] && "$render" --help | grep -q -- '--part'; then
  mapfile -t ranges < <("$render" "${common[@]}" --split "$bands")
  echo "== the same as ${#ranges[@]} bands with GNU parallel (each 2 threads), joined =="
  load
  start=$(date +%s.%N)
  printf '%s\n' "${ranges[@]}" |
    parallel --halt now,fail=1 "$render" "${common[@]}" --rows {} --part "$tmp/band{#}.part" ||
    { echo "bands failed"; exit 1; }
  mid=$(date +%s.%N)
  parts=()
  for i in $(seq 1 "${#ranges[@]}"); do parts+=("$tmp/band$i.part"); done
  measure "join" "$render" --join "$tmp/joined.png" "${parts[@]}" || exit 1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$mid" -v c="$end" \
    'BEGIN { printf "bands: %.2f s, with the join: %.2f s\n", b - a, c - a }'
  cmp -s "$tmp/whole.png" "$tmp/joined.png" && echo "joined file: identical to the one run" ||
    echo "joined file: DIFFERS from the one run"
fi
