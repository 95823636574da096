# The colouring dialog as a user meets it on a view a thousand places deep: Far Minibrot (its
# file colours by the histogram) is opened, U chooses smooth colouring with distance shading,
# Render Mode shows it, the mouse cycles its colours (recoloured, not computed again), S saves
# it and L loads it back to the same picture, and F renders it to a PNG which mirabo-render
# renders again to the same pixels.
# Set DEEP_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

launch_on_library_fractal Far_Minibrot
explore="ui: wait frame: Explore Mode"
render="ui: wait frame: Render Mode"
colouring="ui: wait form: Colouring"
form="ui: wait form: Save current Fractal"
browser="ui: wait browser: Load Fractal"
differing() { compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1; }
colours() { identify -format '%k' "$WORK/$1.png"; }
printf '[RENDER_TO_FILE]\nBITMAP_WIDTH=160\nBITMAP_HEIGHT=90\nCORRECT_ASPECT_RATIO=1\nANTIALIASING=0\nMEDIAN_FILTER=0\nLOGO=0\nIMAGE_FORMAT=3\nSAVE_HEIGHTMAP=0\n' \
  >>"$app/Mirabo.ini"

ui_after "$explore" xdotool mousemove --window "$id" 400 300
ui_press "$render" Return
deep_shot histogram

# U: the method one to the left (smooth), the distance row's 0 replaced by 1, APPLY, CLOSE.
ui_press "$colouring" u
ui_keys "$colouring" Left Return Return Return Return BackSpace BackSpace BackSpace
ui_type "$colouring" "1"
ui_keys "$colouring" Return Return Return Return
ui_press "$colouring" Return  # APPLY: the form comes back
ui_press "$render" Escape Escape  # the buttons, CLOSE
deep_shot shaded
d=$(differing histogram shaded)
[ "$d" -gt $((800 * 552 / 10)) ] || fail "smooth with shading differs from the histogram in only $d pixels"
[ "$(colours shaded)" -ge 500 ] || fail "the shaded picture shows only $(colours shaded) colours"

# The left button held turns the colours; the picture is recoloured from its records.
hold_for "$render" button1 0.5
deep_shot cycled
[ "$(differing shaded cycled)" -gt 0 ] || fail "holding the button did not cycle the colours"

# S saves the fractal with its colouring; L brings back the same picture.
ui_press "$form" s
xdotool type --delay 60 "Shaded"
xdotool key Down
xdotool type --delay 60 "shaded"
ui_press "$form" Down Down Down Down Down Down
ui_press "$render" Return
saved="$app/My_Fractals/shaded.ini"
[ -f "$saved" ] || fail "no shaded.ini in My_Fractals"
key() { grep -i "^$1=" "$saved" | head -n 1 | cut -d= -f2- | tr -d '\r'; }
[ "$(key COLOURING)" = smooth ] && [ "$(key DISTANCE_SHADING)" = 1 ] ||
  fail "saved colouring '$(key COLOURING)', distance '$(key DISTANCE_SHADING)'"
ui_press "$explore" Escape
ui_press "$explore" Prior Prior
ui_press "$browser" l
ui_press "$explore" Return
ui_press "$render" Return
deep_shot loaded
d=$(differing cycled loaded)
[ "$d" = 0 ] || fail "the loaded fractal's picture differs from the saved one in $d pixels"

# F renders it to a PNG, which carries its colouring: mirabo-render makes it again.
to_file="ui: wait form: Render Fractal to file"
ui_press "$to_file" f
ui_keys "$to_file" Return Return Return Return Return Return Return Return Return Return
ui_press "ui: wait message: Fractal successfully rendered to file:" Return
ui_press "ui: wait question: Do you want to open the image now?" Return
ui_press "$render" Right Return  # NO
png="$app/Render_To_File/Mirabo_001.png"
[ -s "$png" ] || fail "no Mirabo_001.png"
size=$(identify -format '%wx%h' "$png")
[ "$size" = 160x90 ] || fail "the dialog's PNG is $size"
"$PROGRAM_FOLDER/mirabo-render" "$png" --size "$size" -o "$WORK/again.png" ||
  fail "mirabo-render of the PNG"
cp "$png" "$WORK/file.png"
d=$(differing file again)
[ "$d" = 0 ] || fail "the PNG rendered again differs in $d pixels"
if [ -n "${DEEP_SHOTS:-}" ]; then cp "$WORK/file.png" "$DEEP_SHOTS/"; fi

"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = "0" ] || { cat "$WORK/out"; fail "program ended with $EXIT_CODE after close"; }
echo "colouring dialog: ok (histogram $(colours histogram) colours, shaded $(colours shaded))"
