#!/usr/bin/env bash
# A deep view of formula 1 beside a peer: fractalnow's multiple-precision mode (Debian package
# fractalnow, `fractalnow -l mp`) and `mirabo-render --centre RE IM --height H` on the same
# view, size and iteration count, each timed as a whole process (start, picture, file
# written), one after the other. Prints both wall and processor times and their ratios. The
# figures are only as quiet as the machine: other work running beside them slows both, the
# processor times least.
# Usage: bench/deep_peer.sh [build folder] [view] [WxH] [threads]
#   view: 1e-30 (default; a place near a minibrot, the iteration count just above its
#         largest escape count), 1e-300 (a minibrot, 100,000 iterations) or 1e-1000 (a
#         spiral point, the iteration count just above its largest escape count)
#   WxH:  640x360 by default; threads: 2 by default
# PEER_CPU_LIMIT=S stops the peer after S processor-seconds (all threads together) and says
# it did not finish; the default is 1200, ten minutes of both threads.
set -eu
build=${1:-build}
view=${2:-1e-30}
size=${3:-640x360}
threads=${4:-2}
limit=${PEER_CPU_LIMIT:-1200}
here=$(cd "$(dirname "$0")" && pwd)
peer="$here/../../shared/bench/peer-deep.sh"
[ -f "$peer" ] || peer=/work/shared/bench/peer-deep.sh
render="$build/Mirabo/mirabo-render"
[ -x "$render" ] || { echo "no $render: run make build first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $view in
  1e-30) read -r re im height iterations < <("$build/bench/deep_zoom_bench" --peer-view) ;;
  1e-300) read -r re im height iterations < <("$build/bench/deep_zoom_bench" --peer-view 1e-300) ;;
  1e-1000) read -r re im height iterations < <("$build/bench/deep_wide_bench" --peer-view) ;;
  *) echo "unknown view $view (1e-30, 1e-300 or 1e-1000)" >&2; exit 2 ;;
esac
rows=${size#*x}
# The peer's precision: the pixel's size in bits and 64 more.
bits=$(python3 -c "from decimal import Decimal as D; import math
print(math.ceil(-((D('$height') / $rows).ln() / D(2).ln())) + 64)")
echo "view: height $height, $iterations iterations, $size, $threads threads, peer at $bits bits"

# Wall and processor seconds of a command, as "wall cpu"; exit status kept in $status.
timed() {
  local t0 t1 status=0
  t0=$(date +%s.%N)
  /usr/bin/time -f '%U %S' -o "$tmp/cpu" "$@" >/dev/null 2>"$tmp/err" || status=$?
  t1=$(date +%s.%N)
  python3 -c "u, s = open('$tmp/cpu').read().split()[-2:]; print('%.3f %.2f' % ($t1 - $t0, float(u) + float(s)))"
  return $status
}

peer_done=1
peer_times=$( (ulimit -t "$limit"; timed bash "$peer" "$re" "$im" "$height" "$iterations" "$size" \
  "$threads" "$bits" "$tmp/peer.ppm") ) || peer_done=0
read -r peer_wall peer_cpu <<<"$peer_times"
if [ $peer_done = 1 ]; then
  echo "fractalnow -l mp whole process: $peer_wall s, $peer_cpu processor-s"
else
  echo "fractalnow -l mp did not finish within $limit processor-s ($peer_wall s wall)"
fi

read -r ours_wall ours_cpu < <(timed "$render" --centre "$re" "$im" --height "$height" \
  --size "$size" --iterations "$iterations" --threads "$threads" -o "$tmp/mirabo.png")
echo "mirabo-render --centre --height whole process: $ours_wall s, $ours_cpu processor-s"

if [ $peer_done = 1 ]; then
  python3 -c "print('fractalnow / mirabo-render: %.0fx wall, %.0fx processor' % ($peer_wall / $ours_wall, $peer_cpu / max($ours_cpu, 0.01)))"
else
  python3 -c "print('fractalnow / mirabo-render: more than %.0fx processor' % ($limit / max($ours_cpu, 0.01)))"
fi
