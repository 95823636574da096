#!/usr/bin/env bash
# Figures of the video path: per frame (render, bitmap, conversion), the encoding, slices in
# parallel against one run, and the replay cost of a slice near the end of a long path.
# Usage: bench/video_bench.sh [build folder]
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
render="$build/Mirabo/mirabo-render"
flight="$here/video_flight.ini"  # three waypoints, 2 s and 3 s: 125 frames at 25 fps
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
now() { date +%s.%N; }
say() { # format values... (a value that is not a number is printed as text)
  python3 -c "
import sys
def v(a):
    try: return float(a)
    except ValueError: return a
print(sys.argv[1] % tuple(v(a) for a in sys.argv[2:]))" "$@"
}

run() { # label frames-expected args...
  local label=$1 n=$2; shift 2
  local t0 t1 times
  t0=$(now)
  times=$("$render" "$flight" --time "$@")
  t1=$(now)
  set -- $times
  say "%-34s frames %.0f: frames %.2f s (%.1f ms a frame), encoding %.2f s, whole %.2f s" \
    "$label" "$n" "$1" "$(python3 -c "print($1*1000/$n)")" "$2" "$(python3 -c "print($t1-$t0)")"
}
echo "== whole videos (2 threads) =="
run "720x576 mp4 (defaults)" 125 --video "$tmp/a.mp4" --threads 2
run "720x576 gif" 125 --video "$tmp/a.gif" --threads 2
bench_hd() { # 25 frames at 1920x1080 with anti-aliasing: the first second of the flight
  run "1920x1080 AA mp4, first 25 frames" 25 --video "$tmp/hd.mp4" --size 1920x1080 --antialias \
    --frames 1..25 --threads 2
}
bench_hd

echo "== one frame's parts at 720x576 =="
t0=$(now); "$render" "$flight" --size 720x576 --threads 2 --fixed-aspect -o "$tmp/f.bmp"; t1=$(now)
say "render + bitmap of one picture (process)  %.3f s" "$(python3 -c "print($t1-$t0)")"
for size in 720x576 3840x2160 64x48; do
  convert -size $size xc:gray "$tmp/c.bmp"
  t0=$(now); for i in 1 2 3 4 5; do convert -quality 100 -format jpg "$tmp/c.bmp" "$tmp/c.jpg"; done; t1=$(now)
  say "converter, one $size bitmap to JPEG   %.3f s" "$(python3 -c "print(($t1-$t0)/5)")"
done
t0=$(now); for i in 1 2 3 4 5; do convert -version >/dev/null; done; t1=$(now)
say "converter start alone                    %.3f s" "$(python3 -c "print(($t1-$t0)/5)")"
run "64x48 mp4 (converter start dominates)" 125 --video "$tmp/s.mp4" --size 64x48 --threads 2

echo "== two slices in parallel (1 thread each) against one run on 2 threads =="
t0=$(now); "$render" "$flight" --video "$tmp/one.mp4" --threads 2; t1=$(now)
say "one run, 2 threads     %.2f s" "$(python3 -c "print($t1-$t0)")"
t0=$(now)
"$render" "$flight" --video "$tmp/p1.mp4" --frames 1..62 --threads 1 &
"$render" "$flight" --video "$tmp/p2.mp4" --frames 63.. --threads 1
wait
t1=$(now)
say "two slices, 1 thread each  %.2f s" "$(python3 -c "print($t1-$t0)")"

echo "== replay: the last frame of a long path =="
sed 's/^TRANSITION_TIME=3$/TRANSITION_TIME=4000/' "$flight" >"$tmp/long.ini"
total=$("$render" "$tmp/long.ini" --count-frames)
t0=$(now); "$render" "$tmp/long.ini" --video "$tmp/l1.mp4" --size 64x48 --frames 1..1; t1=$(now)
first=$(python3 -c "print($t1-$t0)")
t0=$(now); "$render" "$tmp/long.ini" --video "$tmp/l2.mp4" --size 64x48 --frames "$total..$total"; t1=$(now)
say "frame 1 alone %.3f s; frame %.0f alone %.3f s (replay of the steps before it)" "$first" "$total" "$(python3 -c "print($t1-$t0)")"
