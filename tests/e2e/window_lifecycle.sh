# Starts the real program in a window, checks its size and the single-instance rule, and
# closes it as a user would.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\n' >"$app/Mirabo.ini"

launch_program "$app" "$WORK/out1"
geometry=$(xdotool getwindowgeometry "$id")
echo "$geometry"
echo "$geometry" | grep -q 'Geometry: 800x600' || fail "window is not 800x600"

# A second copy finds the first and leaves at once with -2.
(cd "$app" && exec ./mirabo) >"$WORK/out2" 2>&1 &
second=$!
wait_exit $second; code=$EXIT_CODE
[ "$code" = "254" ] || fail "second start ended with $code, expected 254 (-2)"
kill -0 $pid 2>/dev/null || fail "the first copy ended when the second started"

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out1"; fail "program ended with $code after close, expected 0"; }
# launch_program's folder starts at RUN_COUNT=10: this run is the eleventh.
grep -q '^RUN_COUNT=11$' "$app/Mirabo.ini" || fail "the run was not counted"
echo "window lifecycle: ok"
