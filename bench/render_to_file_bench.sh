#!/usr/bin/env bash
# Render to file at full size, once through mirabo-render and once through the program's F
# dialog (under its own virtual X server), on the same fractal, size and supersampling, with
# the logo, a heightmap and PNG output. Prints the peak resident memory of each process and
# of the converter, and the time of each step.
#
# Usage: bench/render_to_file_bench.sh [build folder] [size] [supersampling 0|2..6]
# The default 16383 x 16383 with 3x supersampling takes minutes and about 2 GiB of memory
# (plus the converter's disk cache in /tmp).
set -u
build=$(cd "${1:-build}" && pwd)
size=${2:-16383}
ss=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../tests/e2e/lib.bash
source "$here/../tests/e2e/lib.bash" "$build/Mirabo" "$build/tests"
in_xvfb

app="$WORK/app"
make_program_folder "$app"
cp "$PROGRAM_FOLDER/mirabo-render" "$app/"
# The converter is looked up in the program folder first: a wrapper there measures it.
real_convert=$(PATH=/usr/bin:/bin command -v convert) || fail "no image converter installed"
printf '#!/bin/sh\nexec /usr/bin/time -f "%%M %%e" -a -o "%s/convert.txt" "%s" "$@"\n' \
  "$WORK" "$real_convert" >"$app/convert"
chmod +x "$app/convert"
# The start-up fractal with few iterations: the figures are about memory and the steps
# around the render, not about the formula.
sed 's/^ITERATIONS=.*/ITERATIONS=24/' "$app/Data/Standard.INI" >"$WORK/bench.ini"
cp "$WORK/bench.ini" "$app/Data/Standard.INI"
mib() { awk -v k="$1" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }
# Peak resident memory (VmHWM) of a running process, read until it ends.
watch_peak() { # pid
  local peak=0 v
  while kill -0 "$1" 2>/dev/null; do
    v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [ -n "$v" ] && peak=$v
    sleep 0.2
  done
  echo "$peak"
}
buffers=$(awk -v s="$size" 'BEGIN { printf "%.0f", 5 * s * s / 1024 }')
echo "== render to file ${size}x${size}, ${ss}x supersampling, logo, heightmap, PNG, 2 threads =="
echo "buffers of the render (5 bytes a pixel): $(mib "$buffers")"

# 1. mirabo-render
: >"$WORK/convert.txt"
start=$(date +%s.%N)
"$app/mirabo-render" "$WORK/bench.ini" --size "${size}x${size}" --supersample "$ss" --threads 2 \
  --logo --heightmap "$WORK/cli.tga" -o "$WORK/cli.png" --time >/dev/null 2>"$WORK/cli.err" &
cli=$!
peak=$(watch_peak $cli)
wait $cli || { cat "$WORK/cli.err"; fail "mirabo-render failed"; }
end=$(date +%s.%N)
echo "mirabo-render: peak $(mib "$peak"), whole $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
sed 's/^mirabo-render: /  steps: /' "$WORK/cli.err"
read -r crss ctime <"$WORK/convert.txt"
echo "  converter: peak $(mib "$crss"), $ctime s"

# 2. the program: F, the form as stored, OK
: >"$WORK/convert.txt"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\nRENDER_THREADS=2\n[RENDER_TO_FILE]\nBITMAP_WIDTH=%s\nBITMAP_HEIGHT=%s\nCORRECT_ASPECT_RATIO=1\nANTIALIASING=0\nMEDIAN_FILTER=%s\nLOGO=1\nIMAGE_FORMAT=3\nSAVE_HEIGHTMAP=1\n' \
  "$size" "$size" "$((ss > 0 ? ss - 1 : 0))" >"$app/Mirabo.ini"
launch_program "$app" "$WORK/out"
xdotool mousemove --window "$id" 320 240
sleep 2
before=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
xdotool key f
sleep 1
start=$(date +%s.%N)
xdotool key --delay 100 Return Return Return Return Return Return Return Return Return Return Return
target="$app/Render_To_File/Mirabo_001.png"
peak=0
while [ ! -s "$target" ] || [ ! -s "$WORK/convert.txt" ]; do
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended"; }
  v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  [ -n "$v" ] && peak=$v
  sleep 0.2
done
end=$(date +%s.%N)
sleep 1
import -window root "$WORK/success.png"
[ -n "${MIRABO_SHOTS:-}" ] && mkdir -p "$MIRABO_SHOTS" && cp "$WORK/success.png" "$MIRABO_SHOTS/bench_success.png"
echo "program: peak $(mib "$peak") (before the render $(mib "$before")), F to file $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
read -r crss ctime <"$WORK/convert.txt"
echo "  converter: peak $(mib "$crss"), $ctime s"
if cmp -s "$target" "$WORK/cli.png"; then echo "the two pictures are byte-identical"; else echo "the two pictures differ"; fi
cmp -s "$app/Render_To_File/Mirabo_001_Heightmap.tga" "$WORK/cli.tga" && echo "the two heightmaps are byte-identical"
"$HELPERS/mirabo-test-xclose" "$id"
wait_exit $pid
