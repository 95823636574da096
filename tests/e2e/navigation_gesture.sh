# Flies into the picture with a held key and out again with a held mouse button as a user
# would, then walks back through the location history with Backspace, comparing what the
# screen shows. (Out, because how far a held zoom goes depends on the frames' times: a flight
# in towards the black centre may already have left nothing but black, which a second flight
# in would not change.)
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

start_windowed 800 600

# The picture without the top and bottom two console rows (12 pixels each at 800 x 600):
# they carry status texts that rightly differ between otherwise equal views.
eval "$(xdotool getwindowgeometry --shell "$id")"
crop="800x552+$((X))+$((Y + 24))"
explore="ui: wait frame: Explore Mode"
# Shots are taken after a frame's wait line: the frame is drawn and nothing is left to draw.
shot() { # name
  import -window root -crop "$crop" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
}
same() { # a b
  [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]
}

# Keyboard focus follows the pointer without a window manager; the pointer then stays on the
# centre cell, where the mouse zoom does not drift and the cell highlight does not move.
ui_mousemove "$explore" 400 300
shot start

# Space on a fractal that is not random changes nothing but records where we start.
ui_press "$explore" space
shot recorded
same start recorded || fail "recording the start changed the picture"

hold_for "$explore" Prior 0.7
shot zoomed
same start zoomed && fail "holding Page Up did not change the picture"

hold_for "$explore" button3 0.7
shot clicked
same zoomed clicked && fail "holding the mouse button did not change the picture"

ui_press "$explore" BackSpace
shot back1
same back1 zoomed || fail "the first Backspace did not return to the view after Page Up"

ui_press "$explore" BackSpace
shot back2
same back2 start || fail "the second Backspace did not return to the starting view"

kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended during the gestures"; }
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "navigation gesture: ok"
