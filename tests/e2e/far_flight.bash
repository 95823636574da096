# Flying below 1e-300 as a user does, from a shipped fractal file of a view about 1e-997 high:
# Page Up is held until the top bar's magnification reaches the goal (a power of ten past
# 1000), and the picture there keeps its detail; S saves the view and L loads it back at the
# same depth with the same picture. Sourced by the far flight scripts after in_xvfb.
# Set DEEP_SHOTS to a folder to keep the screenshots.
far_flight() { # fractal goal start-colours deep-colours
  local fractal=$1 goal=$2 start_colours=$3 deep_colours=$4
  launch_on_library_fractal "$fractal"
  explore="ui: wait frame: Explore Mode"
  form="ui: wait form: Save current Fractal"
  # A picture with detail: several colours, and no colour covering all of it (a flat
  # picture is 100 %).
  lively() { # name least-colours most-share
    local n share
    n=$(identify -format '%k' "$WORK/$1.png")
    [ "$n" -ge "$2" ] || fail "$1 shows only $n colours"
    share=$(convert "$WORK/$1.png" -format %c histogram:info:- | sort -rn | head -n 1 |
      awk -v total=$((800 * 552)) '{ sub(":", "", $1); printf "%d", 100 * $1 / total }')
    [ "$share" -le "$3" ] || fail "$1 is $share % one colour"
  }
  # The power of ten of the last magnification the program logged.
  power() { grep '^ui: view: magnification ' "$UI_OUT" | tail -n 1 | sed 's/.*E+0*//'; }
  past_goal() { [ "$(power)" -ge "$goal" ]; }

  ui_after "$explore" xdotool mousemove --window "$id" 400 300
  deep_shot start
  lively start "$start_colours" 90
  [ "$(power)" -ge 990 ] && [ "$(power)" -lt 1000 ] || fail "the start is at 1e+$(power)"

  # Held until the top bar reaches the goal: a few seconds at 1.3 powers of ten a second.
  xdotool keydown Prior
  UI_TIMEOUT=300 wait_until "magnification past 1e+$goal" past_goal
  ui_after "$explore" xdotool keyup Prior
  ui_press "$explore" Tab Tab  # a key pressed and handled: the frames after the hold are done
  deep=$(power)
  [ "$deep" -ge "$goal" ] && [ "$deep" -lt 1100 ] || fail "the flight ended at 1e+$deep"
  deep_shot deep
  # Where the flight stops past the goal depends on the machine's pace: the frames between
  # the goal's log line and the key's release zoom on, up to half a power of ten on a slow
  # machine, and a minibrot that fills the view at the goal is then mostly inside. Its detail
  # is still there, but it may cover little of the picture; on a loaded machine the flight
  # has gone on past 1e+(goal + 1) with more than 99 % of the picture inside. So here the
  # detail is what is judged: its colours, and no single colour covering all of it (the
  # share is rounded down, so 99 allows anything short of every pixel).
  lively deep "$deep_colours" 99

  # S saves the view; its height is below 1e-1000.
  ui_press "$form" s
  xdotool type --delay 60 "Far"
  xdotool key Down
  xdotool type --delay 60 "far"
  ui_press "$form" Down Down Down Down Down Down
  ui_press "$explore" Return
  [ -f "$app/My_Fractals/far.ini" ] || fail "no far.ini in My_Fractals"
  key() { grep -i "^$1=" "$app/My_Fractals/far.ini" | head -n 1 | cut -d= -f2- | tr -d '\r'; }
  height=$(key HEIGHT)
  awk -v h="$height" 'BEGIN { split(tolower(h), p, "e"); exit !(p[2] + 0 <= -1000) }' ||
    fail "the saved height is $height"

  # Away from it (Page Down), then L loads it back: the same depth, the same picture.
  hold_for "$explore" Next 2
  ui_press "$explore" Tab Tab
  deep_shot away
  [ "$(compare -metric AE "$WORK/deep.png" "$WORK/away.png" null: 2>&1)" != "0" ] ||
    fail "Page Down did not change the picture"
  ui_press_kind browser l
  ui_press "$explore" Return
  [ "$(power)" = "$deep" ] || fail "the loaded view is at 1e+$(power), not 1e+$deep"
  ui_press "$explore" Tab Tab
  deep_shot loaded
  [ "$(compare -metric AE "$WORK/deep.png" "$WORK/loaded.png" null: 2>&1)" = "0" ] ||
    fail "the loaded view does not show the saved picture"

  "$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
  wait_exit $pid
  [ "$EXIT_CODE" = "0" ] || { cat "$WORK/out"; fail "program ended with $EXIT_CODE after close"; }
  echo "far flight from $fractal: ok (1e+$deep, height $height)"
}
