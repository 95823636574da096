# F9 as a user meets it: an image from the sub-folder of the overlay folder with a calc
# method changes the picture, H and K change it again, Backspace returns to the picture
# without an image, and "<none>" switches the injection off.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

# Headless first: mirabo-render loads the image a fractal file names, the same indices for
# every thread count; a name outside the folder is refused and the picture drawn without it.
render="$PROGRAM_FOLDER/mirabo-render"
ini() { # image-file method
  printf '[FRACTAL]\nFUNCTION_NO=1\nITERATIONS=64\nHAS_IMAGE=1\nIMAGE_FILE=%s\nIMAGE_CALC_METHOD=%s\nOVERLAY_IMAGE_ZOOM=0.14\nOVERLAY_IMAGE_STRENGTH=1.0\nOVERLAY_IMAGE_INJECTION=2\nX1=-2.2\nY1=-1.2\nX2=1.0\nY2=1.2\n' "$1" "$2"
}
ini 'Patterns\Colour_Bands.tga' 2 >"$WORK/image.ini"
ini '..\Overlay_Images\Rings.png' 2 >"$WORK/outside.ini"
ini "$PROGRAM_FOLDER/Overlay_Images/Rings.png" 2 >"$WORK/absolute.ini"
ini 'Patterns\Colour_Bands.tga' 99 >"$WORK/method99.ini"
ini '' 0 | sed 's/^HAS_IMAGE=1/HAS_IMAGE=0/' >"$WORK/plain.ini"
for t in 1 2 16; do
  "$render" "$WORK/image.ini" --size 160x120 --threads $t --indices "$WORK/image$t.pgm" ||
    fail "render with an image, $t threads"
done
cmp -s "$WORK/image1.pgm" "$WORK/image2.pgm" && cmp -s "$WORK/image1.pgm" "$WORK/image16.pgm" ||
  fail "the picture with an image depends on the thread count"
for f in plain outside absolute method99; do
  "$render" "$WORK/$f.ini" --size 160x120 --indices "$WORK/$f.pgm" || fail "render of $f.ini"
done
cmp -s "$WORK/image1.pgm" "$WORK/plain.pgm" && fail "the image did not change the picture"
for f in outside absolute method99; do
  cmp -s "$WORK/$f.pgm" "$WORK/plain.pgm" || fail "$f.ini changed the picture"
done

start_windowed 800 600
eval "$(xdotool getwindowgeometry --shell "$id")"
# The picture without the top and bottom two console rows, which carry the status texts.
crop="800x552+$((X))+$((Y + 24))"
explore="ui: wait frame: Explore Mode"
images="ui: wait list: Select Overlay Image for Injection"
methods="ui: wait list: Select Image Calc Method"
# Shots are taken after a frame's wait line: the frame is drawn and nothing is left to draw.
shot() { # name
  import -window root -crop "$crop" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
  [ -z "${MIRABO_SHOTS:-}" ] || import -window root "$MIRABO_SHOTS/overlay_$1.png"
}
same() { [ "$(compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)" = "0" ]; }
# Keys in Explore Mode, each once the frame loop has drawn what the one before did.
press() { ui_keys "$explore" "$@"; }

ui_mousemove "$explore" 400 300
shot start

# The list: <none>, Checkers.gif, Colour_Channels.png, Diagonal_Gradient.jpg,
# Logo_Letters.png, Maze.png, Noise.png, Patterns\Big_Rings.gif, Patterns\Colour_Bands.tga.
ui_press "$images" F9
ui_keys "$images" Down Down Down Down Down Down Down Down
ui_press "$methods" Return
ui_keys "$methods" Down Down
ui_press "$explore" Return
shot image
same start image && fail "an image with Add did not change the picture"

press h h h k k
shot changed
same image changed && fail "H and K did not change the picture"

# Each of H, H, H, K, K recorded a location: one Backspace undoes the last K, four more
# return to the picture F9 started from.
press BackSpace
shot back1
same back1 changed && fail "Backspace did not undo K"
press BackSpace BackSpace BackSpace BackSpace
shot back5
same back5 start || fail "Backspace did not return to the picture without an image"

# F9 opens on the image chosen last; Home and Return take "<none>".
ui_press "$images" F9
ui_press "$images" Home
ui_press "$explore" Return
shot none
same none start || fail "<none> left the picture changed"

kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended"; }
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || { cat "$WORK/out"; fail "program ended with $EXIT_CODE"; }
echo "overlay images: ok"
