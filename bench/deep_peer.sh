#!/usr/bin/env bash
# Formula 1 at 1e-30, 640 x 360, 2 threads, beside a peer: fractalnow's multiple-precision
# mode (Debian package fractalnow, `fractalnow -l mp`) on the same view and iteration count,
# whole process, then our picture of the same view (build/bench/deep_zoom_bench).
# Usage: bench/deep_peer.sh [build folder]
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
peer="$here/../../shared/bench/peer-deep.sh"
[ -f "$peer" ] || peer=/work/shared/bench/peer-deep.sh
read -r re im height iterations < <("$build/bench/deep_zoom_bench" --peer-view)
echo "view: height $height, $iterations iterations, 640x360"
for run in 1 2; do
  bash "$peer" "$re" "$im" "$height" "$iterations" 640x360 2 192
done
"$build/bench/deep_zoom_bench" --peer-picture
