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
explore="ui: wait frame: Explore Mode"
add="ui: wait input: Add Waypoint"
change="ui: wait input: Change Transition Time"
# Shots are taken after a frame's wait line: the frame is drawn and nothing is left to draw.
shot() { # name [geometry]
  import -window root -crop "${2:-$picture}" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
}
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]; }
# Page Up held for 0.6 s flies in.
fly() { hold_for "$explore" Prior 0.6; }
# Every waypoint after the first asks for its transition time; Return takes the offer.
add_waypoint() { ui_press "$add" y; ui_press "$explore" Return; }

ui_mousemove "$explore" 400 300
shot first
ui_press "$explore" y
fly
shot second
add_waypoint
fly
shot third
add_waypoint
same first second && fail "flying did not change the picture"

shot bars_before "$bars"
ui_press "$change" t
ui_type "$change" 7
ui_press "$explore" Return
shot bars_after "$bars"
same bars_before bars_after && fail "changing the transition time changed nothing in the bar"

ui_press "$explore" F5; shot at_first
same at_first first || fail "F5 did not jump to the first waypoint"
ui_press "$explore" F8; shot at_last
same at_last third || fail "F8 did not jump to the last waypoint"
ui_press "$explore" F6; shot at_previous
same at_previous second || fail "F6 did not jump to the previous waypoint"
ui_press "$explore" F7; shot at_next
same at_next third || fail "F7 did not jump to the next waypoint"

# The preview flies from the first waypoint on; a key press ends it.
# (The preview flies in real time: the test waits until its picture has left the first
# waypoint's.)
ui_press "$explore" F5
ui_press "ui: wait preview: Video preview" c
moved() { shot preview && ! same preview first; }
wait_until "preview leaving the first waypoint" moved
ui_press "$explore" Escape
kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended during the preview"; }
ui_press "$explore" F5; shot after_preview
same after_preview first || fail "F5 after the preview did not show the first waypoint"

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "waypoints: ok"
