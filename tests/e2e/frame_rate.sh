# MAX_FPS outside 1..1000 runs the loop at 30 frames per second; a valid one is kept.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

measure() { # max_fps -> prints the last reported frames per second
  local app="$WORK/app$1"
  make_program_folder "$app"
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\nWAIT_FOR_RETRACE=0\nMAX_FPS=%s\n' "$1" >"$app/Mirabo.ini"
  launch_program "$app" "$WORK/fps$1" MIRABO_FRAME_LOG=1
  # The frame log reports the rate once a second: four seconds of running are measured.
  sleep 4
  "$HELPERS/mirabo-test-xclose" "$id"
  local code
  wait_exit $pid; code=$EXIT_CODE
  [ "$code" = "0" ] || fail "MAX_FPS=$1: exit code $code"
  grep 'frames per second' "$WORK/fps$1" | tail -n 2 | head -n 1 | awk '{print $4}'
}

within() { # value low high
  [ -n "$1" ] && [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]
}

for setting in 0 5000; do
  fps=$(measure $setting)
  echo "MAX_FPS=$setting -> $fps frames per second"
  within "$fps" 20 33 || fail "MAX_FPS=$setting gave $fps frames per second, expected about 30"
done
fps=$(measure 50)
echo "MAX_FPS=50 -> $fps frames per second"
within "$fps" 36 53 || fail "MAX_FPS=50 gave $fps frames per second"
echo "frame rate: ok"
