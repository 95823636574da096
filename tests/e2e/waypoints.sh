# Records three waypoints with Y while flying, changes a transition time with T, previews the
# movie with C and jumps between the waypoints with F5 to F8, comparing what the screen shows.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

start_windowed 800 600

# The picture without the two top and two bottom console rows (status texts), and the top
# rows alone, where the waypoint position, its transition time and the status message are.
eval "$(xdotool getwindowgeometry --shell "$id")"
picture="800x552+$((X))+$((Y + 24))"
bars="800x24+$((X))+$((Y))"
shot() { # name [geometry]
  sleep 1.5
  import -window root -crop "${2:-$picture}" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
}
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]; }
fly() { xdotool keydown Prior; sleep 0.6; xdotool keyup Prior; }
# Every waypoint after the first asks for its transition time; Return takes the offer.
add_waypoint() { xdotool key y; sleep 0.8; xdotool key Return; }

xdotool mousemove --window "$id" 400 300
sleep 1
shot first
xdotool key y
fly
shot second
add_waypoint
fly
shot third
add_waypoint
same first second && fail "flying did not change the picture"

shot bars_before "$bars"
xdotool key t
sleep 1
xdotool type --delay 100 "7"
xdotool key Return
shot bars_after "$bars"
same bars_before bars_after && fail "changing the transition time changed nothing in the bar"

xdotool key F5; shot at_first
same at_first first || fail "F5 did not jump to the first waypoint"
xdotool key F8; shot at_last
same at_last third || fail "F8 did not jump to the last waypoint"
xdotool key F6; shot at_previous
same at_previous second || fail "F6 did not jump to the previous waypoint"
xdotool key F7; shot at_next
same at_next third || fail "F7 did not jump to the next waypoint"

# The preview flies from the first waypoint on; a key press ends it.
xdotool key F5
sleep 1
xdotool key c
sleep 1.2
import -window root -crop "$picture" +repage "$WORK/preview.png"
xdotool key Escape
sleep 1
same preview first && fail "the preview did not leave the first waypoint"
kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended during the preview"; }
xdotool key F5; shot after_preview
same after_preview first || fail "F5 after the preview did not show the first waypoint"

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "waypoints: ok"
