# The finder's keys as a user meets them: from the default view, A pressed with the pointer
# on the edge of the period-2 bulb flies to a minibrot near it, three times over (each view
# different, each a minibrot framed, the status bar naming its period); Backspace goes back
# through the flights to the start; E finds a spiral centre; Escape stops the tour (X).
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The start-up fractal with 1000 iterations: periods up to that are found, and a minibrot
# a million times smaller than the set still shows its shape.
app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\n' >"$app/Mirabo.ini"
sed -i 's/^ITERATIONS=.*/ITERATIONS=1000/' "$app/Data/Standard.INI"
launch_program "$app" "$WORK/out"
eval "$(xdotool getwindowgeometry --shell "$id")"
crop="800x552+$((X))+$((Y + 24))"
explore="ui: wait frame: Explore Mode"
shot() { # name
  import -window root -crop "$crop" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
  if [ -n "${FIND_SHOTS:-}" ]; then mkdir -p "$FIND_SHOTS" && cp "$WORK/$1.png" "$FIND_SHOTS/"; fi
}
same() { # a b
  [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]
}
# The same view but for the mark of the point found (one console cell, 10 x 12 pixels), which
# goes with the view a flight ended in.
same_but_mark() { # a b
  [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" -le 120 ]
}

# The default view is -2.2 .. 0.8 by -1.5 .. 1.5 in 800 x 600: the pointer at the upper edge
# of the period-2 bulb (about -1.05 + 0.245i), where it stays.
ui_mousemove "$explore" 307 235
ui_press "$explore" space
shot start
# Each flight ends in a frame's wait (searching and flying are work): the view flown to.
fly() { # key name
  local frames arrivals
  frames=$(ui_count "$explore")
  arrivals=$(ui_count "ui: flight: arrived")
  xdotool key "$1"
  ui_wait "$explore" $((frames + 1))
  [ "$(ui_count "ui: flight: arrived")" -gt "$arrivals" ] || { tail "$UI_OUT"; fail "$2: no arrival"; }
  shot "$2"
}
for n in 1 2 3; do fly a "flight$n"; done
same start flight1 && fail "the first flight did not move the view"
same flight1 flight2 && fail "the second flight did not move the view"
same flight2 flight3 && fail "the third flight did not move the view"

# Backspace walks back one flight at a time: the second, the first, then the start.
ui_press "$explore" BackSpace
shot back2
same_but_mark back2 flight2 || fail "Backspace did not return to the view of the second flight"
ui_press "$explore" BackSpace
shot back1
same_but_mark back1 flight1 || fail "a second Backspace did not return to the first flight"
ui_press "$explore" BackSpace
shot back
same_but_mark back start || fail "a third Backspace did not return to the start"

# A spiral centre near the pointer, then the tour, stopped by Escape (not the main menu).
fly e spiral
ui_press "ui: flight: arrived" x
ui_press "ui: flight: Flight stopped" Escape
[ "$(ui_count "ui: wait menu: Main Menu")" = 0 ] || fail "Escape opened the main menu during the tour"

kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended during the flights"; }
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "find flight: ok"
