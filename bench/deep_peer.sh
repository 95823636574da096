#!/usr/bin/env bash
# Formula 1 at 1e-30, 640 x 360, 2 threads, beside a peer: fractalnow's multiple-precision
# mode (Debian package fractalnow, `fractalnow -l mp`) and `mirabo-render --centre RE IM
# --height 1e-30` on the same view and iteration count, each timed as a whole process (start,
# picture, file written), one after the other. Prints both wall times and their ratio. The
# figures are only as quiet as the machine: other work running beside them slows both.
# Usage: bench/deep_peer.sh [build folder]
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
peer="$here/../../shared/bench/peer-deep.sh"
[ -f "$peer" ] || peer=/work/shared/bench/peer-deep.sh
render="$build/Mirabo/mirabo-render"
[ -x "$render" ] || { echo "no $render: run make build first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

read -r re im height iterations < <("$build/bench/deep_zoom_bench" --peer-view)
echo "view: centre $re $im, height $height, $iterations iterations, 640x360, 2 threads"

peer_line=$(bash "$peer" "$re" "$im" "$height" "$iterations" 640x360 2 192 "$tmp/peer.ppm")
echo "$peer_line"
peer_s=$(sed -n 's/.*whole process: \([0-9.]*\) s.*/\1/p' <<<"$peer_line")

t0=$(date +%s.%N)
"$render" --centre "$re" "$im" --height "$height" --size 640x360 --iterations "$iterations" \
  --threads 2 -o "$tmp/mirabo.png"
t1=$(date +%s.%N)
ours_s=$(python3 -c "print('%.3f' % ($t1 - $t0))")
echo "mirabo-render --centre --height whole process: $ours_s s"

python3 -c "print('fractalnow / mirabo-render: %.0fx (goal: at least 100x)' % ($peer_s / $ours_s))"
