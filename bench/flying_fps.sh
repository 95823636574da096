#!/usr/bin/env bash
# Frames per second of the real program flying: Page Up held in Explore Mode, zooming into a
# detailed part of the Classic Set (the tip of a filament at i, where the detail goes on at
# every depth and escapes stay quick), in a 1024 x 768 window of a
# virtual X server, MAX_FPS=60, read from MIRABO_FRAME_LOG.
# Usage: bench/flying_fps.sh [program folder] [columns] [rows] [seconds] [executable]
#   The executable (default: the folder's mirabo) lets an older build be measured with the
#   same data. Extra environment (MIRABO_CONSOLE=quads ...) is passed on to the program;
#   FLY_SHOT=<file.png> keeps a screenshot taken at the end of the flight.
columns=${2:-320} rows=${3:-256} seconds=${4:-8} executable=${5:-}
source "$(dirname "$0")/fps_lib.bash" "${1:-}"
fps_settings "$columns" "$rows" "$executable"
# The start location: a window of 0.1 x 0.075 around i (and -i: the set is symmetric).
sed -i 's/^X1=.*/X1=-0.05/; s/^X2=.*/X2=0.05/; s/^Y1=.*/Y1=0.9625/; s/^Y2=.*/Y2=1.0375/' \
  "$app/Data/Standard.INI"
launch_program "$app" "$WORK/out" MIRABO_FRAME_LOG=1
before=$(grep -c 'frames per second' "$WORK/out")
ticks0=$(ticks)
xdotool keydown Prior
sleep "$seconds"
ticks1=$(ticks)
# FLY_SHOT=<file.png> keeps a picture of where the flight got to.
[ -n "${FLY_SHOT:-}" ] && import -window root "$FLY_SHOT"
xdotool keyup Prior
"$HELPERS/mirabo-test-xclose" "$id" && wait_exit "$pid"
# The first second of the flight is partly at rest; the median of the rest.
grep 'frames per second' "$WORK/out" | tail -n +$((before + 2)) | awk '{print $4}' | sort -n |
  awk -v c="$columns" -v r="$rows" '{ v[NR] = $1 } END { if (NR == 0) { print "no figures"; exit 1 }
    printf "flying %sx%s: median %s frames per second over %d seconds (min %s, max %s)",
      c, r, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
# Processor time a frame.
frames=$(grep 'frames per second' "$WORK/out" | tail -n +$((before + 1)) | awk '{ n += $4 } END { print n + 0 }')
processor_per_frame $((ticks1 - ticks0)) "$frames"
