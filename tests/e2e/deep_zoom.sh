# Zooming past double's precision as a user does: Mirabo starts on the shipped Classic Deep
# Spiral (formula 1 at the edge of double's precision), Page Up is held for a few seconds far
# past the old limit of 1e-16 plane units a pixel, and the picture keeps its detail in Explore
# Mode and in Render Mode (Return); the saved fractal shows how deep the view went.
# Set DEEP_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\nUSER_NAME=Tester\n' \
  >"$app/Mirabo.ini"
# The start-up fractal is the shipped deep spiral.
cp "$app/Fractal_Types/Classic_Deep_Spiral.ini" "$app/Data/Standard.INI" ||
  fail "no Classic_Deep_Spiral.ini in the fractal library"
mkdir -p "$app/My_Fractals"
launch_program "$app" "$WORK/out"

eval "$(xdotool getwindowgeometry --shell "$id")"
# The picture without the top and bottom console rows (status texts).
crop="800x552+$((X))+$((Y + 24))"
explore="ui: wait frame: Explore Mode"
render="ui: wait frame: Render Mode"
form="ui: wait form: Save current Fractal"
shot() { # name
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended before '$1'"; }
  import -window root -crop "$crop" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
  if [ -n "${DEEP_SHOTS:-}" ]; then mkdir -p "$DEEP_SHOTS" && cp "$WORK/$1.png" "$DEEP_SHOTS/"; fi
}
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

ui_after "$explore" xdotool mousemove --window "$id" 400 300
shot start
lively start 12

# Held for seven seconds: at 2.5 % a frame and 60 frames a second the view shrinks by about
# 40000, from 3e-15 to below 1e-19 a pixel; the old limit is 30 times below the start.
xdotool keydown Prior
sleep 7
xdotool keyup Prior
ui_press "$explore" Tab Tab  # a key pressed and handled: the frames after the hold are done
shot deep
lively deep 12
[ "$(compare -metric AE "$WORK/start.png" "$WORK/deep.png" null: 2>&1)" != "0" ] ||
  fail "holding Page Up did not change the picture"

ui_press "$render" Return
shot render
lively render 24

# The saved view: its edges (the nearest doubles, with 16 decimals) are less than 800 pixels
# of 1e-16 apart, or the same text.
ui_press "$form" s
xdotool type --delay 60 "Deep"
xdotool key Down
xdotool type --delay 60 "deep"
ui_press "$form" Down Down Down Down Down Down
ui_press "$render" Return
[ -f "$app/My_Fractals/deep.ini" ] || fail "no deep.ini in My_Fractals"
key() { grep -i "^$1=" "$app/My_Fractals/deep.ini" | head -n 1 | cut -d= -f2- | tr -d '\r'; }
width=$(awk -v a="$(key X1)" -v b="$(key X2)" 'BEGIN { printf "%.3g", b - a }')
awk -v w="$width" 'BEGIN { exit !(w >= 0 && w < 800e-16) }' ||
  fail "the view is $width wide: it did not go past the old limit"

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = "0" ] || { cat "$WORK/out"; fail "program ended with $EXIT_CODE after close"; }
echo "deep zoom: ok ($width wide)"
