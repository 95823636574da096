# Zooming past double's precision as a user does: Mirabo starts on the shipped Classic Deep
# Spiral (formula 1 at the edge of double's precision, its centre exact far below), Page Up is
# held for a few seconds far past the old limit of 1e-16 plane units a pixel, and the picture
# keeps its detail in Explore Mode and in Render Mode (Return), where it is the picture
# mirabo-render makes of the same centre and height. Backspace after a step comes back to the
# deep view; S saves it with its exact centre and L loads it back to the same view (picture,
# C_X, C_Y and MAG of the verbose information). The iteration count follows the depth by itself
# (automatic below double's precision).
# Set DEEP_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# The start-up fractal is the shipped deep spiral.
launch_on_library_fractal Classic_Deep_Spiral
explore="ui: wait frame: Explore Mode"
render="ui: wait frame: Render Mode"
form="ui: wait form: Save current Fractal"
browser="ui: wait browser: Load Fractal"
colours() { identify -format '%k' "$WORK/$1.png"; }  # distinct colours of a screenshot
# A picture with detail: many colours, and no colour covering most of it.
lively() { # name least-colours
  local n share
  n=$(colours "$1")
  [ "$n" -ge "$2" ] || fail "$1 shows only $n colours"
  share=$(convert "$WORK/$1.png" -format %c histogram:info:- | sort -rn | head -n 1 |
    awk -v total=$((800 * 552)) '{ sub(":", "", $1); printf "%d", 100 * $1 / total }')
  [ "$share" -lt 95 ] || fail "$1 is $share % one colour"
}
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }  # a.png b.png
same() { [ "$(differing "$WORK/$1.png" "$WORK/$2.png")" = "0" ]; }
# The same picture and verbose window but for its last line (SPD, the speed factor, which
# follows the frame rate). Console rows are 12 pixels high; that line is row 21, and the
# screenshots begin at row 2.
same_view() { # a b
  local n
  for n in "$1" "$2"; do
    convert "$WORK/$n.png" -fill black -draw "rectangle 0,$((21 * 12 - 24)) 400,$((22 * 12 - 25))" \
      "$WORK/${n}_view.png"
  done
  same "$1_view" "$2_view"
}

ui_after "$explore" xdotool mousemove --window "$id" 400 300
deep_shot start
lively start 12

# Held for seven seconds: at 2.5 % a frame and 60 frames a second the view shrinks by about
# 40000, from 3e-15 to below 1e-19 a pixel; the old limit is 30 times below the start.
hold_for "$explore" Prior 7
deep_shot held
lively held 12
same start held && fail "holding Page Up did not change the picture"
ui_press "$explore" F2  # the verbose information: centre, magnification, extents
deep_shot deep

# A short zoom out (Page Down) and Backspace: the deep view again, to the last digit of the
# verbose window.
hold_for "$explore" Next 0.3
deep_shot step
same_view deep step && fail "Page Down did not change the picture"
ui_press "$explore" BackSpace
deep_shot back
same_view deep back || fail "Backspace did not bring back the deep view"

ui_press "$explore" F2
ui_press "$render" Return
deep_shot render
lively render 24

# The saved view: its edges (the nearest doubles, with 16 decimals) are less than 800 pixels
# of 1e-16 apart, or the same text; the view itself is in CENTRE_X, CENTRE_Y and HEIGHT.
save_as() { # name file frame-line: S, the name and the file, then back in the mode
  ui_press "$form" s
  xdotool type --delay 60 "$1"
  xdotool key Down
  xdotool type --delay 60 "$2"
  ui_press "$form" Down Down Down Down Down Down
  ui_press "$3" Return
  [ -f "$app/My_Fractals/$2.ini" ] || fail "no $2.ini in My_Fractals"
}
save_as Deep deep "$render"
saved="$app/My_Fractals/deep.ini"
[ -f "$app/My_Fractals/deep.map" ] || fail "no palette deep.map beside deep.ini"
key() { grep -i "^$1=" "$saved" | head -n 1 | cut -d= -f2- | tr -d '\r'; }
width=$(awk -v a="$(key X1)" -v b="$(key X2)" 'BEGIN { printf "%.3g", b - a }')
awk -v w="$width" 'BEGIN { exit !(w >= 0 && w < 800e-16) }' ||
  fail "the view is $width wide: it did not go past the old limit"
re=$(key CENTRE_X) im=$(key CENTRE_Y) height=$(key HEIGHT)
[ -n "$re" ] && [ -n "$im" ] && [ -n "$height" ] || fail "deep.ini holds no CENTRE_X, CENTRE_Y, HEIGHT"
# The zoom kept the spiral's centre: the saved centre begins with the shipped one's digits.
shipped_re=$(grep -i '^CENTRE_X=' "$app/Fractal_Types/Classic_Deep_Spiral.ini" | cut -d= -f2- | tr -d '\r')
[ "${shipped_re:0:24}" = "${re:0:24}" ] || fail "the centre drifted: $re"

# Below double's precision the count is automatic by default: the file leaves it to the view's
# depth (no AUTO_ITERATIONS key).
if grep -qi '^AUTO_ITERATIONS=' "$saved"; then fail "deep.ini switches the automatic count"; fi

# mirabo-render of the same centre and height, size, iterations, escape value, colouring and
# palette:
# the same colours in all but a few pixels. A centre two pixels to the side must fail that
# measure, so it tells a wrong view from the right one.
cli() { # out.png re
  "$PROGRAM_FOLDER/mirabo-render" --centre "$2" "$im" --height "$height" --size 800x600 \
    --iterations "$(key ITERATIONS)" --bailout "$(key MAGNITUDE)" \
    --colouring "$(key COLOURING)" --palette "$app/My_Fractals/deep.map" -o "$1" || fail "mirabo-render of the deep view"
  convert "$1" -crop 800x552+0+24 +repage "$1"
  if [ -n "${DEEP_SHOTS:-}" ]; then cp "$1" "$DEEP_SHOTS/"; fi
}
cli "$WORK/cli.png" "$re"
allowed=$((800 * 552 / 100))  # 1 %
d=$(differing "$WORK/render.png" "$WORK/cli.png")
[ "$d" -le "$allowed" ] || fail "Render Mode and mirabo-render differ in $d pixels"
moved=$(python3 -c "from decimal import Decimal as D, getcontext; getcontext().prec = 400
print(D('$re') + 2 * D('$height') / 600)")
cli "$WORK/cli_moved.png" "$moved"
d=$(differing "$WORK/render.png" "$WORK/cli_moved.png")
[ "$d" -gt "$allowed" ] || fail "a view two pixels to the side differs in only $d pixels"

# Away from the saved view, then L: the file brings back the same view.
ui_press "$explore" Escape
ui_press "$explore" F2
hold_for "$explore" Next 0.3
deep_shot away
same_view deep away && fail "Page Down did not change the picture"
ui_press "$browser" l
ui_press "$explore" Return
deep_shot loaded
same_view deep loaded ||
  fail "the loaded view differs from the saved one in $(differing "$WORK/deep_view.png" "$WORK/loaded_view.png") pixels"

# A count typed with I holds (automatic off): 40 stays 40. Switched on again in the colouring
# dialog (its last row), the count comes from the view (at least 256) and stays there; the
# file keeps both.
saved_key() { grep -i "^$2=" "$app/My_Fractals/$1.ini" | head -n 1 | cut -d= -f2- | tr -d '\r'; }
ui_press "ui: wait input: Set Iterations" i
ui_type "ui: wait input: Set Iterations" "40"
ui_press "$explore" Return
save_as Typed typed "$explore"
[ "$(saved_key typed ITERATIONS)" = 40 ] || fail "a typed 40 became $(saved_key typed ITERATIONS)"
[ "$(saved_key typed AUTO_ITERATIONS)" = 0 ] || fail "a typed count left the automatic count on"
colouring="ui: wait form: Colouring"
ui_press "$colouring" u
ui_keys "$colouring" Return Return Return Return Return Return Return Right Return Return
ui_press "$explore" Escape Escape  # CLOSE
save_as Automatic automatic "$explore"
n=$(saved_key automatic ITERATIONS)
[ "$(saved_key automatic AUTO_ITERATIONS)" = 1 ] || fail "the colouring dialog did not switch it on"
[ "$n" -ge 256 ] && [ "$n" -le 1000000 ] || fail "the automatic count is $n"
deep_shot automatic

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = "0" ] || { cat "$WORK/out"; fail "program ended with $EXIT_CODE after close"; }
echo "deep zoom: ok ($width wide, height $height, automatic count $n)"
