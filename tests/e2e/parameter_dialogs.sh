# Types exact values as a user would: I and a new iteration count, a middle click on the
# bailout of the bottom bar, new view edges with P, a modifier with M, the aspect ratio of a
# custom 1920 x 1080 picture with Keypad 5; then Backspace walks back through the history
# the keys wrote, and in Render Mode a new iteration count announces the coming render.
# Set MIRABO_SHOTS to a folder to keep the screenshots of every dialog.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# Cells are 10 x 12 pixels at 800 x 600: the bottom bar is the pixel rows 588..599.
BAR_Y=588
explore="ui: wait frame: Explore Mode"
render_mode="ui: wait frame: Render Mode"
iterations="ui: wait input: Set Iterations"
bailout="ui: wait input: Set Bailout"
parameters="ui: wait form: Set Fractal Parameters"
modifiers="ui: wait form: Set Fractal Modifier"
aspect_list="ui: wait list: Correct Aspect Ratio"
aspect_form="ui: wait form: Correct Aspect Ratio"
# Shots are taken after a wait line: the screen is drawn and nothing is left to draw.
shot() { # name: the whole window
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended before '$1'"; }
  import -window root -crop "800x600+$X+$Y" +repage "$WORK/$1.png" || fail "screenshot $1"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$WORK/$1.png" "$MIRABO_SHOTS/"; fi
}
# A part of a screenshot: "picture" (the rows between the bars, and the bottom bar without
# the frame rate at its right end), or the bottom bar's first n cells.
part() { # shot part [cells]
  case $2 in
    picture) convert "$WORK/$1.png" -crop 800x576+0+12 +repage \
               -fill black -draw "rectangle 700,576 799,587" "$WORK/$1_$2.png" ;;
    bar) convert "$WORK/$1.png" -crop "$(($3 * 10))x12+0+$BAR_Y" +repage "$WORK/$1_$2.png" ;;
  esac || fail "cutting $2 out of $1"
}
same() { # a b: two cut-outs
  [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]
}
# Pixels of a screenshot's centre in the colour of the dialogs' blue boxes.
blue_pixels() { # shot
  convert "$WORK/$1.png" -crop 300x60+250+270 +repage -fill white +opaque "rgb(0,0,170)" \
    -fill black -opaque "rgb(0,0,170)" -format "%[fx:int(w*h*(1-mean)+0.5)]" info:
}

# The reference: the same start-up fractal with 500 iterations and a bailout of 2 written in
# its file, so the bottom bar shows what typing those values must show.
ref="$WORK/ref"
make_program_folder "$ref"
sed -i 's/^ITERATIONS=.*/ITERATIONS=500/; s/^MAGNITUDE=.*/MAGNITUDE=2.0/' "$ref/Data/Standard.INI"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\n' >"$ref/Mirabo.ini"
launch_program "$ref" "$WORK/ref.out"
eval "$(xdotool getwindowgeometry --shell "$id")"
ui_mousemove "$explore" 400 300
shot reference
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not close the reference window"
wait_exit $pid
part reference bar 20

start_windowed 800 600
eval "$(xdotool getwindowgeometry --shell "$id")"
# Keyboard focus follows the pointer without a window manager; on the centre cell the cell
# highlight stays put.
ui_mousemove "$explore" 400 300
shot start
part start picture

# I: the box shows 128; 500 and Return.
ui_press "$iterations" i
shot iterations_box
[ "$(blue_pixels iterations_box)" -gt 1000 ] || fail "I showed no box"
ui_type "$iterations" "500"
ui_press "$explore" Return
shot iterations_500
part iterations_500 bar 9
part reference bar 9
same iterations_500_bar reference_bar || fail "after I and 500 the bar does not read ITR 500"

# The middle button on the bailout segment (cell 12 of the last row) opens its box.
ui_mousemove "$explore" 125 594
ui_after "$bailout" xdotool click 2
shot bailout_box
[ "$(blue_pixels bailout_box)" -gt 1000 ] || fail "the middle click on BAI showed no box"
ui_type "$bailout" "2"
ui_press "$explore" Return
ui_mousemove "$explore" 400 300
shot bailout_2
part bailout_2 bar 20
part reference bar 20
same bailout_2_bar reference_bar || fail "after the middle click and 2 the bar does not read BAI 2.00"

# P: new X and Y edges, then Escape in the iterations field and OK.
ui_press "$parameters" p
shot parameters_form
for edge in -1 0 -0.5 0.5; do
  ui_type "$parameters" "$edge"
  ui_press "$parameters" Return
done
ui_press "$parameters" Escape
ui_press "$explore" Return
shot parameters_applied
part parameters_applied picture
part bailout_2 picture
same parameters_applied_picture bailout_2_picture && fail "new view edges did not move the picture"

# M: modifier 1 becomes 1.5; Escape in the next field reaches the buttons, Return is OK.
ui_press "$modifiers" m
shot modifiers_form
ui_type "$modifiers" "1.5"
ui_keys "$modifiers" Return Escape
ui_press "$explore" Return
shot modifiers_applied
part modifiers_applied picture
same modifiers_applied_picture parameters_applied_picture && fail "M and 1.5 changed nothing"

# Keypad 5: the custom resolution, 1920 x 1080.
ui_press "$aspect_list" KP_5
shot aspect_list
ui_press "$aspect_list" Down
ui_press "$aspect_form" Return
shot aspect_form
ui_type "$aspect_form" "1920"
ui_press "$aspect_form" Return
ui_type "$aspect_form" "1080"
ui_press "$aspect_form" Return
ui_press "$explore" Return
shot aspect_applied
part aspect_applied picture
same aspect_applied_picture modifiers_applied_picture && fail "Keypad 5 with 1920 x 1080 changed nothing"

# Backspace walks back one change at a time: each dialog recorded the view before its
# change, so from here it shows the view before Keypad 5, before M, before P and before I
# (the start; the bailout's box, opened by a click on the bar, records nothing), and then
# stays on the start.
n=0
for before in modifiers_applied parameters_applied bailout_2 start start; do
  n=$((n + 1))
  ui_press "$explore" BackSpace
  shot "back$n"
  part "back$n" picture
  same "back${n}_picture" "${before}_picture" ||
    fail "Backspace $n did not return to the view of $before"
done

# Render Mode: a count far too large to finish soon shows the "Rendering" notice at once;
# Return aborts the render.
ui_press "$render_mode" Return
shot render_mode
ui_press "$iterations" i
shot render_iterations_box
ui_type "$iterations" "999999"
ui_press "ui: wait progress: Rendering" Return
shot rendering
[ "$(blue_pixels rendering)" -gt 1000 ] || fail "no Rendering notice after a new count in Render Mode"
# Return stops the render and goes back to Explore Mode.
ui_press "$explore" Return

kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended during the dialogs"; }
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "parameter dialogs: ok"
