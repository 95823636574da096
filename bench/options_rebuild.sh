#!/usr/bin/env bash
# Prints how long the options dialog takes from OK to the first frame with the fractal
# restored: a text rebuild at 80 x 50 and at 320 x 256, and a graphics restart (the same
# mode again), three times each, in a 1024 x 768 window of a virtual X server.
# Usage: bench/options_rebuild.sh [build folder]
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib.bash" "$build/Mirabo" "$build/tests"
in_xvfb
app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=1024\nRESOLUTION_Y=768\nBIT_DEPTH=32\nMAX_FPS=60\n' \
  >"$app/Mirabo.ini"
launch_program "$app" "$WORK/out" MIRABO_REBUILD_LOG=1
focus() { sleep 1; id=$(wait_for_window $pid); xdotool mousemove --window "$id" 300 300; sleep 0.5; }
# The Text Mode page with the grid moved by the given keys, Return through the fields, OK.
text_mode() {
  xdotool key o; sleep 0.7; xdotool key Down Down Return; sleep 0.7
  [ $# -gt 0 ] && xdotool key "$@"
  xdotool key Return Return Return Return Return Return Return Return; sleep 0.3
  xdotool key Return; sleep 3; xdotool key Escape; sleep 1
}
focus
for run in 1 2 3; do
  text_mode                                       # 80 x 50 again
  text_mode Right Right Right Right Right Right Right  # 320 x 256 (5:4 super)
  text_mode Left Left Left Left Left Left Left    # back to 80 x 50
done
for run in 1 2 3; do
  xdotool key o; sleep 0.7; xdotool key Down Return; sleep 0.7
  xdotool key Escape Return; sleep 4
  focus; xdotool key Escape; sleep 1
done
"$HELPERS/mirabo-test-xclose" "$id"; wait_exit $pid
echo "== options dialog: OK to the first frame with the fractal restored =="
grep -E "rebuild|restart" "$WORK/out"
