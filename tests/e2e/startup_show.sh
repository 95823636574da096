# The start-up show as a user meets it: the first start (fast intro, welcome box, nickname,
# cache cleared, main menu, "PRESS F1 FOR HELP" blinking), a second start without questions,
# the real intro turning and ended by a key, a close during the intro (the welcome box still
# comes) and a close at the nickname prompt (the program ends with 0).
# Set MIRABO_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

app="$WORK/app"
make_program_folder "$app"
mkdir -p "$app/My_Fractals"
echo "thumbnail" >"$app/Fractal_Types/Planted.cache"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\nMAX_FPS=60\n' >"$app/Mirabo.ini"

shot() { # name: the window's picture as $WORK/name.png
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$WORK/$1.png" ||
    fail "screenshot $1 failed"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$WORK/$1.png" "$MIRABO_SHOTS/"; fi
}
differ() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" != "0" ]; }
# The screen of a kind (message, input, list) is drawn and takes keys once it has said it
# waits: the first such wait of this start.
settle() { UI_OUT=$WORK/out wait_until "a $1 waiting" kind_more "$1" 0; }
step() { # what: waits for the start-up log line, or fails with the program's output
  wait_startup_line "$WORK/out" "$1" || { cat "$WORK/out" >&2; fail "no '$1'"; }
}

# --- First start: the fast intro, then every box of a first start.
STARTUP_AS_IS=1 launch_program "$app" "$WORK/out" MIRABO_INTRO=fast
pointer_into_window
step "intro animation"
step "welcome box"; settle message; shot 1_welcome
xdotool key Return
step "nickname"; settle input; shot 2_nickname
xdotool type --delay 50 "Neo"
xdotool key Return
step "main menu"; settle list; shot 3_main_menu
xdotool key Escape
step "ready"
settle frame
# The greeting of a first start blinks: a later picture of the same screen differs (it is
# watched for up to the wait's time-out).
shot 4_explore
i=0
blinked() { i=$((i + 1)); shot "4_explore_$i" && differ 4_explore "4_explore_$i"; }
UI_OUT=$WORK/out wait_until "blink of the greeting" blinked
grep -q '^RUN_COUNT=1$' "$app/Mirabo.ini" || fail "RUN_COUNT is not 1: $(cat "$app/Mirabo.ini")"
grep -q '^CLEAR_CACHE=0$' "$app/Mirabo.ini" || fail "CLEAR_CACHE is not 0"
grep -q '^USER_NAME=Neo$' "$app/Mirabo.ini" || fail "the nickname was not written"
[ ! -e "$app/Fractal_Types/Planted.cache" ] || fail "the cache file is still there"
differ 3_main_menu 4_explore || fail "Escape did not leave the main menu"
"$HELPERS/mirabo-test-xclose" "$id"; wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "first start ended with $EXIT_CODE"

# --- Second start: counted, no nickname, nothing to clear.
STARTUP_AS_IS=1 launch_program "$app" "$WORK/out" MIRABO_INTRO=skip
pointer_into_window
step "welcome box"; settle message
xdotool key Return
step "main menu"; settle list
grep -q 'startup: nickname' "$WORK/out" && fail "the second start asked for a nickname"
grep -q '^RUN_COUNT=2$' "$app/Mirabo.ini" || fail "RUN_COUNT is not 2"
xdotool key Escape
step "ready"
"$HELPERS/mirabo-test-xclose" "$id"; wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "second start ended with $EXIT_CODE"

# --- The real intro: the picture turns, a key ends it, the slide and the welcome follow.
STARTUP_AS_IS=1 launch_program "$app" "$WORK/out"
pointer_into_window
step "intro animation"
# The intro turns by the clock: its picture is watched until it has moved.
shot 5_intro_a
moved() { shot 5_intro_b && differ 5_intro_a 5_intro_b; }
UI_OUT=$WORK/out wait_until "the intro picture moving" moved
xdotool key space
step "logo slide"
step "welcome box"; settle message; shot 6_after_slide
xdotool key Return
step "main menu"; settle list
xdotool key Escape
step "ready"
"$HELPERS/mirabo-test-xclose" "$id"; wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "the real intro's start ended with $EXIT_CODE"

# --- A close during the intro ends only the intro; a close at the nickname prompt ends the
# program with 0 and writes no name.
fresh="$WORK/fresh"
make_program_folder "$fresh"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\n' >"$fresh/Mirabo.ini"
STARTUP_AS_IS=1 launch_program "$fresh" "$WORK/out"
pointer_into_window
step "intro animation"
"$HELPERS/mirabo-test-xclose" "$id"
step "welcome box"; settle message
kill -0 $pid 2>/dev/null || fail "a close during the intro ended the program"
xdotool key Return
step "nickname"; settle input
"$HELPERS/mirabo-test-xclose" "$id"
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "a close at the nickname prompt ended with $EXIT_CODE"
grep -q 'USER_NAME' "$fresh/Mirabo.ini" && fail "a name was written after the close"
grep -q '^RUN_COUNT=1$' "$fresh/Mirabo.ini" || fail "the closed start was not counted"
echo "startup show: ok"
