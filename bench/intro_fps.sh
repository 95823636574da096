#!/usr/bin/env bash
# Frames per second of the real program's intro animation, as a user meets it: the first
# start's intro over one intro fractal (every intro of the folder made a copy of it, so the
# random choice does not matter) in a 1024 x 768 window of a virtual X server, MAX_FPS=60,
# read from MIRABO_FRAME_LOG; the whole sweep of M1 (about 35 seconds), then the window closed.
# Usage: bench/intro_fps.sh [program folder] [columns] [rows] [intro 1..5] [executable]
#   The executable (default: the folder's mirabo) lets an older build be measured with the
#   same data. Extra environment (MIRABO_CONSOLE=quads ...) is passed on to the program.
set -u
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "${1:-build/Mirabo}" && pwd)
columns=${2:-320} rows=${3:-256} intro=${4:-1} executable=${5:-}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 1; }
source "$here/../tests/e2e/lib.bash" "$folder" "$folder/../tests"
in_xvfb
app="$WORK/app"
make_program_folder "$app"
[ -n "$executable" ] && cp "$executable" "$app/mirabo"
for n in 1 2 3 4 5; do
  [ "$n" = "$intro" ] || cp "$app/Intros/Intro$intro.INI" "$app/Intros/Intro$n.INI"
done
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=1024\nRESOLUTION_Y=768\nWAIT_FOR_RETRACE=0\nMAX_FPS=60\n[EXPLORE_MODE]\nCHARS_HORZ=%s\nCHARS_VERT=%s\n' \
  "$columns" "$rows" >"$app/Mirabo.ini"
settle_program_folder "$app"
STARTUP_AS_IS=1 UI_TIMEOUT=120 launch_program "$app" "$WORK/out" MIRABO_FRAME_LOG=1
# Processor time of the program (all its threads, Mesa's too), in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
UI_TIMEOUT=30 wait_startup_line "$WORK/out" "intro animation"
ticks0=$(ticks)
UI_TIMEOUT=120 wait_startup_line "$WORK/out" "logo slide"
ticks1=$(ticks)
"$HELPERS/mirabo-test-xclose" "$id" && wait_exit "$pid"
# The first and the last second are partly something else; the median of the rest.
grep '^intro frames per second' "$WORK/out" | sed '1d;$d' | awk '{print $5}' | sort -n |
  awk -v c="$columns" -v r="$rows" -v i="$intro" '{ v[NR] = $1 } END {
    if (NR == 0) { print "no figures"; exit 1 }
    printf "intro %s at %sx%s: median %s frames per second over %d seconds (min %s, max %s)",
      i, c, r, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
# Processor time a frame: a figure that the other processes of a busy machine inflate less.
frames=$(grep '^intro frames per second' "$WORK/out" | awk '{ n += $5 } END { print n + 0 }')
awk -v t=$((ticks1 - ticks0)) -v f="$frames" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { if (f > 0) printf ", %.1f ms of processor time a frame\n", t * 1000 / hz / f; else print "" }'
