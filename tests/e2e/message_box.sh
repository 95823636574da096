# A start-up failure shows its message in a system message box on the X display and waits
# there until the user dismisses it; then the program ends with the failure's code.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\n' >"$app/Mirabo.ini"
rm -f "$app/Data/ASCII.fon"

# The box's window: titled "Mirabo" (the program's own window is "Mirabo "). Its title is
# stored as UTF-8 text, which xdotool's name search does not read, so the tree is searched.
box_window() {
  xwininfo -root -tree 2>/dev/null | awk '/"Mirabo": /{print $1; exit}'
}

(cd "$app" && exec env -u MIRABO_NO_MESSAGE_BOX ./mirabo) >"$WORK/out" 2>&1 </dev/null &
pid=$!
box_shown() { box=$(box_window); [ -n "$box" ]; }
UI_OUT=$WORK/out wait_until "message box" box_shown
# A program that did not wait for the box would have gone on and ended: a second gives it the
# time to (the box answers nothing a test could wait for).
sleep 1
kill -0 $pid 2>/dev/null || fail "the program did not wait for the box"
[ -n "${MIRABO_SHOTS:-}" ] && import -window root "$MIRABO_SHOTS/message_box.png"
xdotool getwindowgeometry "$box" | grep -q 'Geometry' || fail "xdotool does not know the box"

# Dismissed with Return, as a user would press its OK button.
xdotool windowfocus --sync "$box" key Return
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "249" ] || { cat "$WORK/out"; fail "exit code $code after the box, expected 249 (-7)"; }
[ -z "$(box_window)" ] || fail "the box is still there"
grep -qF "Can't initialize font." "$WORK/out" || fail "the message is not on standard error too"
echo "message box: ok"
