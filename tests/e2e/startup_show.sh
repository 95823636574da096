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
# The box has drawn once it said it waits; a short pause lets the frame reach the screen.
settle() { sleep 0.5; }
step() { # what: waits for the start-up log line, or fails with the program's output
  wait_startup_line "$WORK/out" "$1" || { cat "$WORK/out" >&2; fail "no '$1'"; }
}

# --- First start: the fast intro, then every box of a first start.
STARTUP_AS_IS=1 launch_program "$app" "$WORK/out" MIRABO_INTRO=fast
pointer_into_window
step "intro animation"
step "welcome box"; settle; shot 1_welcome
xdotool key Return
step "nickname"; settle; shot 2_nickname
xdotool type --delay 50 "Neo"
xdotool key Return
step "main menu"; settle; shot 3_main_menu
xdotool key Escape
step "ready"
# The greeting of a first start blinks: two pictures of the same screen differ within 2 s.
sleep 0.5; shot 4_explore
blinked=""
for i in $(seq 1 10); do
  sleep 0.2; shot "4_explore_$i"
  differ 4_explore "4_explore_$i" && { blinked=1; break; }
done
[ -n "$blinked" ] || fail "the greeting does not blink"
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
step "welcome box"
xdotool key Return
step "main menu"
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
sleep 1; shot 5_intro_a
sleep 1; shot 5_intro_b
differ 5_intro_a 5_intro_b || fail "the intro picture does not move"
xdotool key space
step "logo slide"
step "welcome box"; settle; shot 6_after_slide
xdotool key Return
step "main menu"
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
step "welcome box"
kill -0 $pid 2>/dev/null || fail "a close during the intro ended the program"
xdotool key Return
step "nickname"; settle
"$HELPERS/mirabo-test-xclose" "$id"
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || fail "a close at the nickname prompt ended with $EXIT_CODE"
grep -q 'USER_NAME' "$fresh/Mirabo.ini" && fail "a name was written after the close"
grep -q '^RUN_COUNT=1$' "$fresh/Mirabo.ini" || fail "the closed start was not counted"
echo "startup show: ok"
