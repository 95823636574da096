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
explore="ui: wait frame: Explore Mode"
menu="ui: wait list: Main Menu"
help="ui: wait message: Help"
credits="ui: wait message: Credits"
any_key="ui: wait key: "
# Shots are taken after a wait line: the screen is drawn and nothing is left to draw.
shot() { # name: keeps the screen as the next step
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
ui_mousemove "$explore" 400 300
shot explore; changed "starting"

ui_press "$menu" Escape
shot main_menu; changed "Escape"

# "Show Help" is the fourth item; the Explore Mode help fills two pages.
ui_keys "$menu" Down Down Down
ui_press "$help" Return
shot help_page1; changed "choosing Show Help"
ui_press "$help" space
shot help_page2; changed "paging the help"
ui_press "$menu" space
shot help_closed; changed "closing the help"

# Back on the menu; Escape leaves it for the picture.
ui_press "$explore" Escape
shot menu_left; changed "leaving the menu"

ui_press "$explore" Tab
shot bars_off; changed "Tab"
ui_press "$explore" Tab
shot bars_on; changed "Tab again"
# Cells are 10 x 12 pixels: the pointer on the bottom row over the bailout field lights it.
ui_mousemove "$explore" 125 594
shot hover_bailout; changed "pointing at the bailout"
ui_mousemove "$explore" 400 300
ui_press "$explore" F2
shot verbose_on; changed "F2"
# The magnifier shows the plane around the pointer: the edge of the upper bulb.
ui_mousemove "$explore" 515 128
ui_press "$explore" KP_Multiply
shot magnifier_on; changed "Keypad *"
ui_keys "$explore" KP_Add KP_Add
shot magnifier_x8; changed "Keypad + twice"
ui_mousemove "$explore" 400 300
ui_keys "$explore" KP_Multiply F2
shot overlays_off; changed "Keypad * and F2 again"

# Each page of a message box forgets keys pressed before it showed: one key per page, each
# once the page says it waits.
ui_press "$credits" F3
shot credits; changed "F3"
ui_press "$credits" space
shot credits_page2; changed "paging the credits"
ui_press "$explore" space
shot credits_closed; changed "closing the credits"
ui_press "$any_key" F4
shot code_table; changed "F4"
ui_press "$any_key" space
shot test_screen; changed "the second test page"
ui_press "$explore" space
shot test_closed; changed "closing the test screen"

ui_press "ui: wait frame: Render Mode" Return
shot render_mode; changed "Return"
ui_press "$explore" Return
shot explore_again; changed "Return in Render Mode"

# "Quit" is the last item: one step up from the first.
ui_press "$menu" Escape
shot quit_menu; changed "Escape"
ui_press "$menu" Up
xdotool key Return
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || { cat "$WORK/out"; fail "Quit from the menu ended with $code, expected 0"; }
echo "menu walkthrough: ok"
