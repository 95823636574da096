# The Palette Room as a user meets it: from Render Mode, End opens it; moving, changing
# category, wall and frame width and Return keep the chosen palette and write the room's
# settings; Escape brings back exactly the picture of entry; a click on the picker changes the
# wall's tint; closing the window in the room ends the program with 0.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

start_windowed 1024 768
ini="$app/Mirabo.ini"

shot() { # name
  import -window root "$WORK/$1.png" || fail "screenshot $1 failed"
}
same() { # a b
  [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]
}
alive() { kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended $1"; }; }
explore="ui: wait frame: Explore Mode"
render_mode="ui: wait frame: Render Mode"
room="ui: wait room: Palette Room"
# Keys one at a time, each once the room has handled the one before: a key that changes the
# palette drops the keys queued behind it.
key() { ui_keys "$room" "$@"; }
value() { # key: its value in the PALETTE_ROOM section
  sed -n '/^\[PALETTE_ROOM\]/,/^\[/p' "$ini" | tr -d '\r' | sed -n "s/^$1=//p"
}

# The pointer rests on the wall in the room's lower left corner.
ui_mousemove "$explore" 2 760
ui_press "$render_mode" Return # rendered, and the palette bar gone
shot render
alive "entering Render Mode"

# 1. End, Down twice, Delete, keypad *, keypad + held, Return.
ui_press "$room" End
shot room
same render room && fail "End showed no room"
key Down Down Delete KP_Multiply
# Keypad + widens the frame for as long as it is held: a second of holding.
ui_after "$room" xdotool keydown KP_Add
sleep 1
xdotool keyup KP_Add
shot room_changed
ui_press "$render_mode" Return
shot chosen
alive "after Return in the room"
same render chosen && fail "the palette chosen in the room is not shown"
same room_changed chosen && fail "Return did not leave the room"
[ "$(value STANDARD_WALL)" = "Brick" ] || { cat "$ini"; fail "STANDARD_WALL is '$(value STANDARD_WALL)', expected Brick"; }
for k in BG_COLOR_R BG_COLOR_G BG_COLOR_B; do
  [ "$(value $k)" = "32" ] || { cat "$ini"; fail "$k is '$(value $k)'"; }
done
[ "$(value FRAME_COLOR_B)" = "64" ] || { cat "$ini"; fail "FRAME_COLOR_B is '$(value FRAME_COLOR_B)'"; }
width=$(value FRAME_WIDTH)
awk -v w="$width" 'BEGIN { exit !(w > 1.0 && w <= 10.0) }' ||
  fail "FRAME_WIDTH is '$width' after holding keypad +"

# Every colour of the picture comes from the palette kept: the first of the category after
# FractInt (Delete moved there), not from the palette of entry.
category=$(ls "$app/Graphics_Mode_Palettes" | sort -f | awk '/^FractInt$/ { getline; print; exit }')
first=$(ls "$app/Graphics_Mode_Palettes/$category" | sort -f | head -n 1)
foreign() { # shot map: colours of the shot that the palette file does not hold
  convert "$WORK/$1.png" -depth 8 -unique-colors txt:- |
    sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\)[,)].*/\1 \2 \3/p' |
    awk 'NR == FNR { if (NF >= 3) map[($1 + 0) "," ($2 + 0) "," ($3 + 0)] = 1; next }
         !(($1 "," $2 "," $3) in map) { n++ }
         END { print n + 0 }' <(tr -d '\r' <"$2") -
}
kept=$(foreign chosen "$app/Graphics_Mode_Palettes/$category/$first")
entry=$(foreign render "$app/Graphics_Mode_Palettes/$category/$first")
[ "$kept" = "0" ] || fail "$kept colours of the picture are not in $category/$first"
[ "$entry" != "0" ] || fail "the picture of entry already showed only colours of $category/$first"

# 2. End, Down, Escape: exactly the picture of entry.
ui_press "$room" End
key Down
ui_press "$render_mode" Escape
shot cancelled
same chosen cancelled || fail "Escape did not bring back the picture of entry"

# 3. A click on the picker (right of the picture) tints the wall.
ui_press "$room" End
xdotool mousemove --window "$id" 800 150
# The wait after the press comes once the room has taken the button as held over the picker.
ui_after "$room" xdotool mousedown 1
ui_after "$room" xdotool mouseup 1
xdotool mousemove --window "$id" 2 760
ui_press "$render_mode" Escape
[ "$(value BG_COLOR_R),$(value BG_COLOR_G),$(value BG_COLOR_B)" != "32,32,32" ] ||
  fail "a click on the picker left BG_COLOR at 32,32,32"

# 4. Closing the window in the room ends the program with 0.
ui_press "$room" End
alive "before the close"
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = "0" ] || { cat "$WORK/out"; fail "closing the window in the room ended with $EXIT_CODE"; }

echo "palette room: ok"
