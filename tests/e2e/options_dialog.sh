# The options dialog as a user meets it: General (name and threads into Mirabo.ini), Text
# Mode 120 x 75 (a finer grid showing the same fractal), and the Graphics Mode page with the
# same mode again (the display restarts, nothing asks, the fractal stays). Cancelled pages
# leave Mirabo.ini as it was. Set MIRABO_SHOTS to a folder to keep the screenshots of every page.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

shot() { # name
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended before '$1'"; }
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root -crop "800x600+$X+$Y" +repage "$WORK/$1.png" || fail "screenshot $1"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$WORK/$1.png" "$MIRABO_SHOTS/"; fi
}
ini() { # key: its line in Mirabo.ini
  grep "^$1=" "$app/Mirabo.ini"
}

explore="ui: wait frame: Explore Mode"
pages="ui: wait list: Program Options"
# An 800 x 600 window whose mode is in the mode list (the virtual X server offers only its
# own, so MIRABO_EXTRA_DISPLAY_MODE adds it) with the bit depth the list shows for it.
app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nBIT_DEPTH=32\nMAX_FPS=60\n' \
  >"$app/Mirabo.ini"
launch_program "$app" "$WORK/out" MIRABO_EXTRA_DISPLAY_MODE=800x600 MIRABO_REBUILD_LOG=1
ui_after "$explore" xdotool mousemove --window "$id" 400 300
shot start
# A fractal with a mark of its own, so the rebuilt engine shows whether it kept it.
ui_press "ui: wait input: Set Iterations" i
xdotool type --delay 80 "300"
ui_press "$explore" Return
shot marked

# O opens the page list; General is the first page. The form takes keys as they come: only
# the last key's answer (the page list back) is waited for.
ui_press "$pages" o
shot pages
ui_press "ui: wait form: General Options" Return
shot general
xdotool key BackSpace
xdotool type --delay 60 "Tester"; xdotool key Return
xdotool type --delay 60 "3"
ui_press "$pages" Return Return
[ "$(ini USER_NAME)" = "USER_NAME=Tester" ] || fail "General did not write the user name: $(ini USER_NAME)"
[ "$(ini RENDER_THREADS)" = "RENDER_THREADS=3" ] || fail "General did not write the threads: $(ini RENDER_THREADS)"

# Graphics Mode, cancelled: Mirabo.ini stays as it is.
cp "$app/Mirabo.ini" "$WORK/before_graphics.ini"
ui_press "$pages" Down
ui_press "ui: wait form: Graphics Mode Options" Return
shot graphics_page
ui_press "$pages" Escape Right Return
cmp -s "$app/Mirabo.ini" "$WORK/before_graphics.ini" || fail "a cancelled Graphics Mode page changed Mirabo.ini"
grep -q '^display restarted' "$WORK/out" && fail "a cancelled Graphics Mode page restarted the display"

# Graphics Mode, the same mode again: Return through the four fields and OK restart the display
# without asking, write the mode's keys as they were and keep the fractal.
ui_press "ui: wait form: Graphics Mode Options" Return
xdotool key Return Return Return Return
ui_press "$pages" Return
grep -q '^display restarted: 800 x 600$' "$WORK/out" || fail "OK on the same mode did not restart the display"
# The restart made a new window.
id=$(xdotool search --onlyvisible --name '^Mirabo $' | head -n 1)
[ -n "$id" ] || fail "no window after the restart"
pointer_into_window
grep -q 'Change Display Mode' "$WORK/out" && fail "the same mode asked whether the screen shows"
for key in RESOLUTION_X=800 RESOLUTION_Y=600 BIT_DEPTH=32 FULLSCREEN=0 MAX_FPS=60 WAIT_FOR_RETRACE=1; do
  [ "$(ini "${key%%=*}")" = "$key" ] || fail "after the same mode Mirabo.ini has '$(ini "${key%%=*}")', not $key"
done
ui_press "$explore" Escape
# The restart put the pointer (and the cell it lights) in the corner: back where it was.
ui_after "$explore" xdotool mousemove --window "$id" 400 300
shot graphics_same_mode
# The picture between the status bars is the one marked before (the status bar says
# "Graphics Mode changed").
for name in marked graphics_same_mode; do
  convert "$WORK/$name.png" -crop 800x552+0+24 +repage "$WORK/${name}_middle.png"
done
[ "$(compare -metric AE "$WORK/marked_middle.png" "$WORK/graphics_same_mode_middle.png" null: 2>&1)" = 0 ] ||
  fail "the restarted display shows another picture than before"
ui_press "$pages" o

# Text Mode, cancelled: Mirabo.ini stays as it is.
cp "$app/Mirabo.ini" "$WORK/before_cancel.ini"
ui_press "$pages" Down
ui_press "$pages" Down
ui_press "ui: wait form: Text Mode Options" Return
shot text_page
ui_press "$pages" Escape Right Return
cmp -s "$app/Mirabo.ini" "$WORK/before_cancel.ini" || fail "a cancelled Text Mode page changed Mirabo.ini"

# Text Mode 120 x 75: one step right of 80 x 50 in the grid list, Return through the eight
# fields (Escape in a field would take its change back), then OK.
ui_press "ui: wait form: Text Mode Options" Return
xdotool key Right Return Return Return Return Return Return Return Return
ui_press "$pages" Return
shot text_120x75
[ "$(ini CHARS_HORZ)" = "CHARS_HORZ=120" ] || fail "Text Mode did not write 120 columns"
[ "$(ini CHARS_VERT)" = "CHARS_VERT=75" ] || fail "Text Mode did not write 75 rows"
ui_press "$explore" Escape
shot finer_grid

kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended during the options"; }
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "options dialog: ok"
