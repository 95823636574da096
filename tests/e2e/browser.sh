# The fractal browser as a user meets it: N lists the shipped types with previews, pages,
# changes the order, searches, jumps by letter, re-renders, shows the details and loads the
# choice; N and Escape leave the picture exactly as it was; the menu entries come back to
# the menu; L on an empty My_Fractals says how to save fractals.
# Set BROWSER_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

start_windowed 800 600
mkdir -p "$app/My_Fractals"
eval "$(xdotool getwindowgeometry --shell "$id")"
crop="800x600+$((X))+$((Y))"
# Everything but the frame-rate field at the bottom right, which changes on its own.
shot() { # name [seconds to settle]
  sleep "${2:-1.2}"
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended before '$1'"; }
  import -window root -crop "$crop" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
  convert "$WORK/$1.png" -fill black -draw "rectangle 700,588 799,599" "$WORK/$1_cmp.png"
  if [ -n "${BROWSER_SHOTS:-}" ]; then mkdir -p "$BROWSER_SHOTS" && cp "$WORK/$1.png" "$BROWSER_SHOTS/"; fi
}
same() { [ "$(compare -metric AE "$WORK/$1_cmp.png" "$WORK/$2_cmp.png" null: 2>&1)" = "0" ]; }
mtime() { stat -c %Y.%y "$1" 2>/dev/null; }

xdotool mousemove --window "$id" 400 300
shot explore 2

# N and Escape: the browser goes and the picture is back exactly.
xdotool key n
shot browser 2
same browser explore && fail "N did not open the browser"
first="$app/Fractal_Types/Absolute_Arrow.ini"
[ -f "$first.cache" ] || fail "no preview cache beside the first file"
grep -q '^TIME_TO_RENDER=[0-9]' "$first" || fail "no render time written into the first file"
stamp=$(mtime "$first.cache")
xdotool key Escape
shot after_escape
same after_escape explore || fail "Escape from the browser did not restore the picture"

# Opening again reuses the preview.
xdotool key n
shot browser_again 2
same browser_again browser || fail "the browser looked different on its second opening"
[ "$(mtime "$first.cache")" = "$stamp" ] || fail "the cached preview was rendered again"

xdotool key Next
shot page_down
same page_down browser && fail "Page Down changed nothing"

# F4: order by render time (the eighth entry).
xdotool key F4
shot order_menu
xdotool key Down Down Down Down Down Down Down Return
shot by_time 2
# F3: search for "spiral"; then a letter and Space.
xdotool key F3
shot search_box
xdotool type --delay 80 "spiral"
xdotool key Return
shot found 2
xdotool key t
shot letter_t 2
same letter_t found && fail "the letter t moved nowhere"
xdotool key space
shot randomized 2
xdotool key F1
shot details 2
same details randomized && fail "F1 showed no details"
xdotool key space
shot details_closed 2
same details_closed details && fail "the details did not close"
xdotool key Return
shot loaded 3
same loaded explore && fail "Return loaded nothing"

# The main menu: "Explore new Fractal" and Escape come back to the menu.
xdotool key Escape
shot menu
xdotool key Return
shot menu_browser 2
xdotool key Escape
shot menu_again
same menu_again menu || fail "Escape from the browser did not show the menu again"
# "Load Fractal" on an empty My_Fractals.
xdotool key Down
shot menu_on_load
xdotool key Return
shot menu_load_empty
same menu_load_empty menu_on_load && fail "Load Fractal on an empty folder showed nothing"
xdotool key space
shot menu_after_message
same menu_after_message menu_on_load || fail "the menu did not come back after the message"
xdotool key Escape
shot left_menu

xdotool key l
shot load_empty
same load_empty left_menu && fail "L on an empty folder showed nothing"
xdotool key space
shot after_message

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "browser: ok"
