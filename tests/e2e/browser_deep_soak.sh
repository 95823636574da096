# The fractal browser with hostile files in My_Fractals: deep views asking for fifty million
# iterations and a file larger than any fractal file. The list says what it left out, every
# key is answered while deep previews are computed, memory stays bounded through many
# previews, and the chosen deep file opens in Explore Mode with the iterations it may have.
# Set BROWSER_SHOTS to a folder to keep the screenshots of the list's message and of the
# deep file opened.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"
# A deep preview of a million iterations takes seconds alone, more beside other tests.
UI_TIMEOUT=${UI_TIMEOUT:-180}

app="$WORK/app"
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\n' >"$app/Mirabo.ini"
mkdir -p "$app/My_Fractals"
# (Far_Minibrot is left out: at a million iterations its preview takes half a minute alone.)
for name in Deep_Minibrot Deep_Spiral Classic_Deep_Spiral; do
  grep -q '^CENTRE_X=' "$app/Fractal_Types/$name.ini" || fail "$name has no deep view"
  sed 's/^ITERATIONS=[0-9][0-9]*/ITERATIONS=50000000/' "$app/Fractal_Types/$name.ini" \
    >"$app/My_Fractals/Many_$name.ini"
done
cp "$app/Fractal_Types/Classic_Set.ini" "$app/My_Fractals/"
{ cat "$app/Fractal_Types/Classic_Set.ini"; head -c $((17 << 20)) /dev/zero | tr '\0' '#'; } \
  >"$app/My_Fractals/Huge.ini"
launch_program "$app" "$WORK/out"

browser="ui: wait browser: Load Fractal"
rss() { awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$pid/status"; }
most=0
measure() {
  local now
  now=$(rss)
  [ "$now" -gt "$most" ] && most=$now
  [ "$now" -lt 900 ] || fail "$1: the program holds $now MB"
}
measure "at the start"

# L: the file too large for a fractal file is named, not left out silently.
ui_press_kind message l
grep -q "Left out of the list" <<<"$UI_LINE" || fail "nothing said a file was left out ($UI_LINE)"
if [ -n "${BROWSER_SHOTS:-}" ]; then
  mkdir -p "$BROWSER_SHOTS" && import -window root "$BROWSER_SHOTS/left_out.png"
fi
ui_press "$browser" Return

# Up and down the list, a deep preview at every step: each key is answered.
for round in 1 2 3; do
  for _ in 1 2 3 4 5; do
    ui_press "$browser" Down
    measure "round $round"
  done
  # Keys given while a preview is computed stop it and act at once.
  ui_press "$browser" Down Down Up
  measure "round $round, keys at once"
done
echo "most memory in the browser: $most MB"

# The first deep file opens with the most iterations a deep view takes.
ui_press "$browser" Home
ui_press "ui: wait frame: Explore Mode" Return
ui_after "ui: wait frame: Explore Mode" xdotool mousemove --window "$id" 400 300
measure "in Explore Mode"
if [ -n "${BROWSER_SHOTS:-}" ]; then
  sleep 3
  import -window root "$BROWSER_SHOTS/explore.png"
fi
echo "most memory: $most MB"
echo "browser with deep files: ok"
