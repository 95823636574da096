# Shared part of the frame-rate scripts (sourced, not run): the real program in a 1024 x 768
# window of a virtual X server at MAX_FPS=60, and its processor time.
# $1 program folder (default build/Mirabo). Sets folder, app (a fresh copy of the program
# folder) and everything tests/e2e/lib.bash sets.
set -u
folder=$(cd "${1:-build/Mirabo}" && pwd)
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib.bash" "$folder" "$folder/../tests"
in_xvfb
app="$WORK/app"
make_program_folder "$app"

# The window's settings with a console of this size; an executable other than the folder's
# (an older build measured with the same data) when one is given.
fps_settings() { # columns rows [executable]
  [ -n "${3:-}" ] && cp "$3" "$app/mirabo"
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=1024\nRESOLUTION_Y=768\nWAIT_FOR_RETRACE=0\nMAX_FPS=60\n[EXPLORE_MODE]\nCHARS_HORZ=%s\nCHARS_VERT=%s\n' \
    "$1" "$2" >"$app/Mirabo.ini"
}

# Processor time of the program (all its threads, Mesa's too), in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

# Processor time of the virtual X server that shows the window (each frame is put there as an
# image, which the program's own figure leaves out), in clock ticks.
server_ticks() {
  local server
  server=$(pgrep -f "^Xvfb ${DISPLAY} " | head -n 1)
  [ -n "$server" ] && awk '{print $14 + $15}' "/proc/$server/stat" || echo 0
}

# Processor time a frame: a figure that the other processes of a busy machine inflate less.
processor_per_frame() { # ticks frames
  awk -v t="$1" -v f="$2" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { if (f > 0) printf ", %.1f ms of processor time a frame\n", t * 1000 / hz / f; else print "" }'
}

# The X server's processor time a frame.
server_per_frame() { # ticks frames
  awk -v t="$1" -v f="$2" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { if (f > 0) printf "X server: %.1f ms of processor time a frame\n", t * 1000 / hz / f }'
}
