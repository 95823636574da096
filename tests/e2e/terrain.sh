# Terrain Mode as a user meets it: Render Mode, F10, "<CURRENT FRACTAL>": the landscape and
# its overlay (P renames its polygon mode); W held and the mouse moved change the view; F greys
# the sky; F1 hides the overlay; R, P, H and M change the drawing; Escape returns with SHOW_HELP=0 written. An image with its heightmap in
# Render_To_File builds a terrain with "USE HEIGHTMAP"; a broken heightmap gives its message,
# also from inside the viewer, which then ends cleanly; closing the window in the viewer ends
# the program with 0. Set MIRABO_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

start_windowed 640 480
eval "$(xdotool getwindowgeometry --shell "$id")"
render="ui: wait frame: Render Mode"
viewer="ui: wait terrain: 3D Terrain"
sources="ui: wait list: Create 3D Terrain"
xdotool mousemove --window "$id" 320 240

n=0
shot() { # name
  n=$((n + 1))
  last="$WORK/$(printf %02d $n)_$1.png"
  import -window root -crop "640x480+$X+$Y" +repage "$last" || fail "screenshot $1 failed"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$last" "$MIRABO_SHOTS/"; fi
}
alive() { kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended $1"; }; }
# Pixels that differ between two screenshots (in a region, default all).
differ() { # a b [geometry]
  local g=${3:-640x480+0+0}
  convert "$1" -crop "$g" +repage "$WORK/a.png"
  convert "$2" -crop "$g" +repage "$WORK/b.png"
  compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | cut -d' ' -f1
}
# The number of colours in a region: flat shading gives each polygon one.
colours() { # file geometry
  convert "$1" -crop "$2" +repage -format %k info:
}
pixel() { # file x y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# The image and heightmap a render to file leaves: a left-to-right ramp, and its heightmap
# rising from top to bottom. A broken heightmap beside a second image.
rtf="$app/Render_To_File"
mkdir -p "$rtf"
convert -size 480x640 gradient:red-blue -rotate 90 "$rtf/hill.png"
convert -size 640x480 gradient:white-black -type TrueColor -compress None "$rtf/hill_Heightmap.tga"
convert -size 32x24 xc:green "$rtf/broken.png"
printf 'not a targa' >"$rtf/broken_Heightmap.tga"

# Holds keys for a while (the camera moves as long as they are down: a time, not a wait),
# then waits for the viewer to show the result.
hold() { # seconds key...
  local seconds=$1 before k
  shift
  before=$(ui_count "$viewer")
  for k in "$@"; do xdotool keydown "$k"; done
  sleep "$seconds"
  for k in "$@"; do xdotool keyup "$k"; done
  ui_wait "$viewer" $((before + 1))
}

# 1. Render Mode, the picture finished, F10 and the current fractal.
ui_press "$render" Return
shot render_mode
render_shot=$last
ui_press "$sources" F10
shot source_list
ui_press "$viewer" Return
shot terrain
terrain=$last
[ "$(differ "$render_shot" "$terrain")" -gt 10000 ] || fail "no terrain on the screen"
# The overlay's white text on the left.
overlay_box=300x120+10+0
[ "$(differ "$render_shot" "$terrain" $overlay_box)" -gt 100 ] || fail "no overlay"
# P: the overlay's last line names the polygon mode, "Triangles" and then "Quads"; from this
# far the first letters stand on the black sky, so only the text changes there.
mode_letters=40x14+120+108
ui_press "$viewer" p
shot quads_named
[ "$(differ "$terrain" "$last" $mode_letters)" -gt 20 ] || fail "P did not change the Polygon Mode line"
ui_press "$viewer" p
shot triangles_named
[ "$(differ "$terrain" "$last" $mode_letters)" = 0 ] || fail "P twice did not name the triangles again"

# 2. W held moves the camera, the mouse turns it.
hold 1 w
shot moved
[ "$(differ "$terrain" "$last" 640x300+0+140)" -gt 1000 ] || fail "holding W did not move the view"
moved=$last
ui_after "$viewer" xdotool mousemove --window "$id" 350 240
shot turned
[ "$(differ "$moved" "$last" 640x300+0+140)" -gt 1000 ] || fail "the mouse did not turn the view"
turned=$last
# Print Screen: the frame as shown, then the message.
ui_press "ui: wait message: Screenshot created" Print
shot screenshot_message
[ -s "$app/Screenshots/Mirabo_001.jpg" ] || { cat "$WORK/out"; fail "no screenshot"; }
[ "$(identify -format '%w %h' "$app/Screenshots/Mirabo_001.jpg")" = "640 480" ] || fail "screenshot size"
rmse=$(compare -metric RMSE "$turned" "$app/Screenshots/Mirabo_001.jpg" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/')
python3 -c "import sys; sys.exit(0 if float('$rmse') < 0.08 else 1)" ||
  fail "the screenshot is not the frame shown (RMSE $rmse)"
ui_press "$viewer" Return

# Closer, with Ctrl for the larger steps.
hold 2 ctrl w
shot close
close=$last

# 3. F greys the sky (and everything beyond the fog), F1 hides the overlay.
case "$(pixel "$close" 630 5)" in 0,0,0) ;; *) fail "the sky is $(pixel "$close" 630 5) without fog" ;; esac
ui_press "$viewer" f
shot fog
fog=$last
case "$(pixel "$fog" 630 5)" in 12[4-9],12[4-9],12[4-9] | 13[0-2],13[0-2],13[0-2]) ;; *)
  fail "the sky is $(pixel "$fog" 630 5) with fog, not grey" ;;
esac
ui_press "$viewer" F1
shot no_overlay
[ "$(differ "$fog" "$last" $overlay_box)" -gt 100 ] || fail "F1 left the overlay"
ui_press "$viewer" f
shot filled
filled=$last
# The drawing modes, each seen in the landscape (no overlay now): R lines, P quads, H flat
# shading (fewer colours), M a smoothed terrain; R, P and H pressed again give the picture
# back exactly.
land=640x340+0+140
ui_press "$viewer" r
shot wireframe
[ "$(differ "$filled" "$last" $land)" -gt 100 ] || fail "R did not draw lines"
ui_press "$viewer" r
shot filled_again
[ "$(differ "$filled" "$last" $land)" = 0 ] || fail "R twice did not fill the terrain again"
# A press that lasts past the key's repeat delay (held, or its release late on a busy machine)
# switches once all the same.
hold 1 r
shot wireframe_held
[ "$(differ "$filled" "$last" $land)" -gt 100 ] || fail "R held for a second did not draw lines"
ui_press "$viewer" r
shot filled_after_held
[ "$(differ "$filled" "$last" $land)" = 0 ] || fail "R after holding it did not fill the terrain again"
ui_press "$viewer" p
shot quads
[ "$(differ "$filled" "$last" $land)" -gt 100 ] || fail "P did not change the polygons"
ui_press "$viewer" p
shot triangles_again
[ "$(differ "$filled" "$last" $land)" = 0 ] || fail "P twice did not draw the triangles again"
ui_press "$viewer" h
shot flat
smooth_colours=$(colours "$filled" $land)
flat_colours=$(colours "$last" $land)
[ "$flat_colours" -lt $((smooth_colours * 9 / 10)) ] ||
  fail "H did not shade flat: $flat_colours colours against $smooth_colours"
ui_press "$viewer" h
shot smooth_again
[ "$(differ "$filled" "$last" $land)" = 0 ] || fail "H twice did not shade smoothly again"
ui_press "$viewer" m
shot smoothed
[ "$(differ "$filled" "$last" $land)" -gt 1000 ] || fail "M did not smooth the terrain"
# 4. Escape: back in Render Mode, the help switch written.
ui_press "$render" Escape
shot back
back=$last
[ "$(differ "$render_shot" "$last" 640x440+0+20)" -lt 20000 ] || fail "Render Mode did not come back"
grep -q '^SHOW_HELP=0' "$app/Mirabo.ini" || { cat "$app/Mirabo.ini"; fail "SHOW_HELP=0 not written"; }
grep -q '^\[TERRAIN_MODE\]' "$app/Mirabo.ini" || fail "no TERRAIN_MODE section"

# 5. The image by its heightmap: Down to hill.png (the list: <CANCEL>, <CURRENT FRACTAL>,
# broken.png, hill.png), then the second list with "USE HEIGHTMAP" preselected.
ui_press "$sources" F10
ui_press "$sources" Down
ui_press "$sources" Down
shot source_list_image
ui_press "ui: wait list: USE BRIGHTNESS" Return
shot mode_list
ui_press "$viewer" Return
shot heightmap_terrain
[ "$(differ "$back" "$last" 640x440+0+20)" -gt 10000 ] || fail "no heightmap terrain"
ui_press "$render" Escape

# 6. A broken heightmap: the message, then Render Mode as before.
broken="ui: wait message: Error while loading Heightmap"
ui_press "$sources" F10
ui_press "$sources" Up
ui_press "ui: wait list: USE BRIGHTNESS" Return
ui_press "$broken" Return
shot broken_heightmap
# The box stands over the middle of Render Mode, which is there again after it.
box=400x120+120+180
[ "$(differ "$back" "$last" $box)" -gt 5000 ] || fail "no message box on the screen"
ui_press "$render" Return
shot after_broken
[ "$(differ "$back" "$last" 640x440+0+20)" -lt 20000 ] || fail "Render Mode did not come back after the message"

# 7. The same from inside the viewer: the message, then the viewer ends cleanly.
ui_press "$sources" F10
ui_press "$sources" Up
ui_press "$viewer" Return
shot viewer_again
ui_press "$sources" F10
ui_press "$sources" Down
ui_press "ui: wait list: USE BRIGHTNESS" Return
ui_press "$broken" Return
shot broken_in_viewer
[ "$(differ "$back" "$last" $box)" -gt 5000 ] || fail "no message box over the viewer"
ui_press "$render" Return
shot after_broken_in_viewer
[ "$(differ "$render_shot" "$last" 640x440+0+20)" -lt 20000 ] || fail "the viewer did not end"

# 8. Closing the window in the viewer ends the program with 0.
ui_press "$sources" F10
ui_press "$sources" Up
ui_press "$viewer" Return
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = "0" ] || { cat "$WORK/out"; fail "the program ended with $EXIT_CODE after a close in the viewer"; }
echo "terrain: ok"
