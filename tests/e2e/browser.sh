# The fractal browser as a user meets it: N lists the shipped types with previews, pages,
# searches ("spirals" lands where the keys lead to Disc Spirals; a name that is nowhere says so),
# changes the order (by render time the longest come last), jumps by letter, re-renders, shows
# the details and loads the choice; N and Escape leave the picture exactly as it was; the menu
# entries come back to the menu; L on an empty My_Fractals says how to save fractals.
# Set BROWSER_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\n' >"$app/Mirabo.ini"
mkdir -p "$app/My_Fractals"
# Two render times no preview will measure (those two are never previewed before the order
# is checked): by time Seahorse Spiral comes last, Spiral Islands before it, the other way
# round from their names.
types="$app/Fractal_Types"
sed -i 's/^TIME_TO_RENDER=.*/TIME_TO_RENDER=99999.5/' "$types/Seahorse_Spiral.ini"
sed -i 's/^TIME_TO_RENDER=.*/TIME_TO_RENDER=88888.5/' "$types/Spiral_Islands.ini"
launch_program "$app" "$WORK/out"
eval "$(xdotool getwindowgeometry --shell "$id")"
crop="800x600+$((X))+$((Y))"

explore="ui: wait frame: Explore Mode"
browser="ui: wait browser: Select Fractal Function"
menu="ui: wait list: Main Menu"
# Everything but the frame-rate field at the bottom right, which changes on its own.
shot() { # name
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended before '$1'"; }
  import -window root -crop "$crop" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
  convert "$WORK/$1.png" -fill black -draw "rectangle 700,588 799,599" "$WORK/$1_cmp.png"
  # The list of the browser: its columns left of the preview panel (10 pixels a column).
  convert "$WORK/$1.png" -crop 410x600+0+0 +repage "$WORK/$1_list.png"
  # The name row of the preview panel (console row 4 from column 42).
  convert "$WORK/$1.png" -crop 380x12+420+48 +repage "$WORK/$1_name.png"
  # The main menu's box (where it stands in a window of this size).
  convert "$WORK/$1.png" -crop 400x210+200+190 +repage "$WORK/$1_menu.png"
  if [ -n "${BROWSER_SHOTS:-}" ]; then mkdir -p "$BROWSER_SHOTS" && cp "$WORK/$1.png" "$BROWSER_SHOTS/"; fi
}
same() { [ "$(compare -metric AE "$WORK/$1_cmp.png" "$WORK/$2_cmp.png" null: 2>&1)" = "0" ]; }
same_list() { [ "$(compare -metric AE "$WORK/$1_list.png" "$WORK/$2_list.png" null: 2>&1)" = "0" ]; }
# The main menu's box alone: the status message above it may time out between two shots.
same_menu() { [ "$(compare -metric AE "$WORK/$1_menu.png" "$WORK/$2_menu.png" null: 2>&1)" = "0" ]; }
same_name() { [ "$(compare -metric AE "$WORK/$1_name.png" "$WORK/$2_name.png" null: 2>&1)" = "0" ]; }
mtime() { stat -c %Y.%y "$1" 2>/dev/null; }
# Searches for the text from where the cursor is (the box shows the last search: erased
# first) and waits for the screen that answers (default the browser).
search() { # text [answering screen's wait line]
  ui_press "ui: wait input: Search Fractal" F3
  xdotool key End $(printf 'BackSpace %.0s' $(seq 1 32))
  xdotool type --delay 60 "$1"
  ui_press "${2:-$browser}" Return
}

# The first frame's wait first, so the wait after the pointer's move is the answer to it.
ui_wait "$explore"
ui_after "$explore" xdotool mousemove --window "$id" 400 300
shot explore

# N and Escape: the browser goes and the picture is back exactly.
ui_press "$browser" n
shot browser
same browser explore && fail "N did not open the browser"
first="$app/Fractal_Types/Absolute_Arrow.ini"
[ -f "$first.cache" ] || fail "no preview cache beside the first file"
grep -q '^TIME_TO_RENDER=[0-9]' "$first" || fail "no render time written into the first file"
stamp=$(mtime "$first.cache")
ui_press "$explore" Escape
shot after_escape
same after_escape explore || fail "Escape from the browser did not restore the picture"

# Opening again reuses the preview.
ui_press "$browser" n
shot browser_again
same browser_again browser || fail "the browser looked different on its second opening"
[ "$(mtime "$first.cache")" = "$stamp" ] || fail "the cached preview was rendered again"

ui_press "$browser" Next
shot page_down
same page_down browser && fail "Page Down changed nothing"

# F3 from the top, by name: "spirals" lands on the first name holding it, Disc Spirals, the
# row Down reaches after as many presses as names sort before it.
ui_press "$browser" Home
shot top
ui_press "ui: wait input: Search Fractal" F3
shot search_box
same search_box top && fail "F3 showed no search box"
xdotool type --delay 80 "spirals"
ui_press "$browser" Return
shot found
before=$(grep -h '^FRACTAL_NAME=' "$types"/*.ini | sed 's/^FRACTAL_NAME=//' | tr 'A-Z' 'a-z' |
  LC_ALL=C sort | awk '$0 < "disc spirals"' | wc -l)
[ "$before" -gt 0 ] || fail "no names before Disc Spirals"
ui_press "$browser" Home
for _ in $(seq 1 "$before"); do ui_press "$browser" Down; done
shot disc_spirals_by_keys
same_list found disc_spirals_by_keys || fail "the search for 'spirals' did not land on Disc Spirals"
# A text no name holds says so, and the cursor stays.
search "no such fractal" "ui: wait message: Fractal not found"
ui_press "$browser" Return
shot not_found
same_list not_found disc_spirals_by_keys || fail "a search that found nothing moved the cursor"

# F4: the order menu; by render time (the eighth entry) the two longest times come last,
# Spiral Islands and then Seahorse Spiral, and the cursor stays on its file.
ui_press "ui: wait list: Select List Order" F4
shot order_menu
same order_menu not_found && fail "F4 showed no order menu"
ui_press "$browser" Down Down Down Down Down Down Down Return
shot by_time
same_list by_time not_found && fail "the order by render time looks like the order by name"
ui_press "$browser" End
shot by_time_end
search "seahorse"
shot seahorse
same_list seahorse by_time_end || fail "Seahorse Spiral (the longest time) is not last by render time"
ui_press "$browser" End
ui_press "$browser" Up
shot by_time_before_end
search "spiral islands"
shot spiral_islands
# Up scrolled the list by one row, the search shows the row's page: the panel names the file.
same_name spiral_islands by_time_before_end ||
  fail "Spiral Islands (the second longest time) is not second last by render time"

# A letter, Space, the details.
ui_press "$browser" t
shot letter_t
same letter_t spiral_islands && fail "the letter t moved nowhere"
ui_press "$browser" space
shot randomized
ui_press "ui: wait message: Fractal File Details" F1
shot details
same details randomized && fail "F1 showed no details"
ui_press "$browser" space
shot details_closed
same details_closed details && fail "the details did not close"
ui_press "$explore" Return
shot loaded
same loaded explore && fail "Return loaded nothing"

# The main menu: "Explore new Fractal" and Escape come back to the menu.
ui_press "$menu" Escape
shot menu
ui_press "$browser" Return
shot menu_browser
ui_press "$menu" Escape
shot menu_again
same_menu menu_again menu || fail "Escape from the browser did not show the menu again"
# "Load Fractal" on an empty My_Fractals.
ui_press "$menu" Down
# The moved highlight is what the later steps compare with: wait until the screen shows it.
menu_moved() { shot menu_on_load && ! same_menu menu_on_load menu_again; }
wait_until "highlight on Load Fractal" menu_moved
ui_press "ui: wait message: No fractal files found!" Return
shot menu_load_empty
same menu_load_empty menu_on_load && fail "Load Fractal on an empty folder showed nothing"
ui_press "$menu" space
shot menu_after_message
same_menu menu_after_message menu_on_load || fail "the menu did not come back after the message"
ui_press "$explore" Escape
shot left_menu

ui_press "ui: wait message: No fractal files found!" l
shot load_empty
same load_empty left_menu && fail "L on an empty folder showed nothing"
ui_press "$explore" space
shot after_message

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "program ended with $code after close, expected 0"; }
echo "browser: ok"
