# Walks through the main menu and the Explore Mode switches as a user would: the menu opened
# with Escape, the help paged and closed, the status bars, verbose window and magnifier
# toggled, a trip to Render Mode and back, and "Quit" from the menu ending the program with 0.
# Set MIRABO_SHOTS to a folder to keep the screenshots of every step.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

start_windowed 800 600
eval "$(xdotool getwindowgeometry --shell "$id")"
crop="800x600+$((X))+$((Y))"

step=0
previous=""
shot() { # name: waits for the screen to settle, then keeps it as the next step
  sleep 1.2
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended before '$1'"; }
  step=$((step + 1))
  local file
  file=$(printf '%s/%02d_%s.png' "$WORK" "$step" "$1")
  import -window root -crop "$crop" +repage "$file" || fail "screenshot $1 failed"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$file" "$MIRABO_SHOTS/"; fi
  # The frame rate at the bottom right changes on its own: it is blanked for comparing.
  last="${file%.png}_cmp.png"
  convert "$file" -fill black -draw "rectangle 700,588 799,599" "$last" || fail "masking $1"
}
# The step must have changed what the screen shows.
changed() { # what
  if [ -n "$previous" ] && [ "$(compare -metric AE "$previous" "$last" null: 2>&1)" = "0" ]; then
    fail "$1 did not change the screen"
  fi
  previous="$last"
}

# Keyboard focus follows the pointer without a window manager.
xdotool mousemove --window "$id" 400 300
shot explore; changed "starting"

xdotool key Escape
shot main_menu; changed "Escape"

# "Show Help" is the fourth item; the Explore Mode help fills two pages.
xdotool key Down Down Down Return
shot help_page1; changed "choosing Show Help"
xdotool key space
shot help_page2; changed "paging the help"
xdotool key space
shot help_closed; changed "closing the help"

# Back on the menu; Escape leaves it for the picture.
xdotool key Escape
shot menu_left; changed "leaving the menu"

xdotool key Tab
shot bars_off; changed "Tab"
xdotool key Tab
shot bars_on; changed "Tab again"
# Cells are 10 x 12 pixels: the pointer on the bottom row over the bailout field lights it.
xdotool mousemove --window "$id" 125 594
shot hover_bailout; changed "pointing at the bailout"
xdotool mousemove --window "$id" 400 300
xdotool key F2
shot verbose_on; changed "F2"
# The magnifier shows the plane around the pointer: the edge of the upper bulb.
xdotool mousemove --window "$id" 515 128
xdotool key KP_Multiply
shot magnifier_on; changed "Keypad *"
xdotool key KP_Add KP_Add
shot magnifier_x8; changed "Keypad + twice"
xdotool mousemove --window "$id" 400 300
xdotool key KP_Multiply F2
shot overlays_off; changed "Keypad * and F2 again"

# Each page of a message box forgets keys pressed before it showed: one key per page.
xdotool key F3
shot credits; changed "F3"
xdotool key space
shot credits_page2; changed "paging the credits"
xdotool key space
shot credits_closed; changed "closing the credits"
xdotool key F4
shot code_table; changed "F4"
xdotool key space
shot test_screen; changed "the second test page"
xdotool key space
shot test_closed; changed "closing the test screen"

xdotool key Return
sleep 2
shot render_mode; changed "Return"
xdotool key Return
shot explore_again; changed "Return in Render Mode"

# "Quit" is the last item: one step up from the first.
xdotool key Escape
shot quit_menu; changed "Escape"
xdotool key Up Return
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "Quit from the menu ended with $code, expected 0"; }
echo "menu walkthrough: ok"
