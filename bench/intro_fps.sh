#!/usr/bin/env bash
# Frames per second of the real program's intro animation, as a user meets it: the first
# start's intro over one intro fractal (every intro of the folder made a copy of it, so the
# random choice does not matter) in a 1024 x 768 window of a virtual X server, MAX_FPS=60,
# read from MIRABO_FRAME_LOG; the whole sweep of M1 (about 35 seconds), then the window closed.
# Usage: bench/intro_fps.sh [program folder] [columns] [rows] [intro 1..5] [executable]
#   The executable (default: the folder's mirabo) lets an older build be measured with the
#   same data. Extra environment (MIRABO_CONSOLE=quads ...) is passed on to the program.
columns=${2:-320} rows=${3:-256} intro=${4:-1} executable=${5:-}
source "$(dirname "$0")/fps_lib.bash" "${1:-}"
for n in 1 2 3 4 5; do
  [ "$n" = "$intro" ] || cp "$app/Intros/Intro$intro.INI" "$app/Intros/Intro$n.INI"
done
fps_settings "$columns" "$rows" "$executable"
settle_program_folder "$app"
STARTUP_AS_IS=1 UI_TIMEOUT=120 launch_program "$app" "$WORK/out" MIRABO_FRAME_LOG=1
UI_TIMEOUT=30 wait_startup_line "$WORK/out" "intro animation"
ticks0=$(ticks) server0=$(server_ticks)
UI_TIMEOUT=120 wait_startup_line "$WORK/out" "logo slide"
ticks1=$(ticks) server1=$(server_ticks)
"$HELPERS/mirabo-test-xclose" "$id" && wait_exit "$pid"
# Where the main thread spent its frames (means of the seconds but the first and the last).
grep "^intro main thread" "$WORK/out" | sed "1d;\$d" | awk '{ w += $6; p += $12; n++ } END {
  if (n > 0) printf "main thread a frame: %.1f ms waiting for the picture, %.1f ms presenting\n", w / n, p / n }'
# The first and the last second are partly something else; the median of the rest.
grep '^intro frames per second' "$WORK/out" | sed '1d;$d' | awk '{print $5}' | sort -n |
  awk -v c="$columns" -v r="$rows" -v i="$intro" '{ v[NR] = $1 } END {
    if (NR == 0) { print "no figures"; exit 1 }
    printf "intro %s at %sx%s: median %s frames per second over %d seconds (min %s, max %s)",
      i, c, r, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
# Processor time a frame.
frames=$(grep '^intro frames per second' "$WORK/out" | awk '{ n += $5 } END { print n + 0 }')
processor_per_frame $((ticks1 - ticks0)) "$frames"
server_per_frame $((server1 - server0)) "$frames"
