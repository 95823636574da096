# A zoom movie made in the program as a user makes it: the minibrot of period 46 near -2
# (4e-51 high) on the screen with no waypoints, V: the message, YES to the zoom movie offered,
# the form with "Zoom movie to this view" chosen, OK; the progress of the map and the frames,
# the success box naming the map. The movie probes as asked (10 s); its first frame is the
# whole set and its last the minibrot as mirabo-render renders that view. The map kept beside
# it makes another movie with mirabo-render, computing nothing. An abort while the map is
# computed leaves no movie, no map and no scratch file.
# Set MIRABO_SHOTS to a folder to keep the screenshots and frames.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"
need_encoder
render="$PROGRAM_FOLDER/mirabo-render"
app="$WORK/app"
make_program_folder "$app"
settings() { # width height
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\nMAX_FPS=60\nRENDER_THREADS=2\n' >"$app/Mirabo.ini"
  printf '[RENDER_TO_AVI]\nFPS=4\nFRAME_WIDTH=%s\nFRAME_HEIGHT=%s\nVIDEO_CODEC=2\nQUALITY=2\nDELETE_TEMP_FILES=1\nLOGO=1\nZOOM_MOVIE_SECONDS=10\n' \
    "$1" "$2" >>"$app/Mirabo.ini"
}
settings 64 48
# The start-up fractal: the shipped deep minibrot file moved to this view (with a bailout of
# 100: at 4 every orbit near -2 escapes at once, |z| being 2 there), without waypoints.
centre=-1.99999999999999999999999949473628845536855152038639360272998159868325962
height=4.081488e-51
awk '/^\[WAYPOINT/ { exit } { print }' "$app/Fractal_Types/Deep_Minibrot.ini" |
  sed -e "s/^CENTRE_X=.*/CENTRE_X=$centre/" -e 's/^CENTRE_Y=.*/CENTRE_Y=0/' \
    -e "s/^HEIGHT=.*/HEIGHT=$height/" -e 's/^WIDTH=.*/WIDTH=5.441984e-51/' \
    -e 's/^ITERATIONS=.*/ITERATIONS=1200/' \
    -e 's/^COLOUR_DENSITY=.*/COLOUR_DENSITY=2/' -e 's/^MAGNITUDE=.*/MAGNITUDE=100/' >"$WORK/minibrot.ini"
echo AUTO_ITERATIONS=0 >>"$WORK/minibrot.ini" # the count holds from the first frame on
sed -i -e 's/^X1=.*/X1=-2/' -e 's/^X2=.*/X2=-2/' -e 's/^Y1=.*/Y1=0/' -e 's/^Y2=.*/Y2=0/' "$WORK/minibrot.ini"
cp "$WORK/minibrot.ini" "$app/Data/Standard.INI"
launch_program "$app" "$WORK/out"
eval "$(xdotool getwindowgeometry --shell "$id")"
explore="ui: wait frame: Explore Mode"
videos="$app/Videos"
# The screens in the order they come.
offer="ui: wait question: Make a zoom movie from the default view into this view instead?"
form="ui: wait form: Render Fractal Video"
progress="ui: wait progress: Making zoom movie"
cancel_question="ui: wait question: Do you really want to cancel the rendering?"
success="ui: wait message: Fractal Video successfully created:"
watch_question="ui: wait question: Do you want to watch the video now?"
frame() { # movie index out.png
  ffmpeg -v error -y -i "$1" -vf "select=eq(n\\,$2)" -frames:v 1 "$3" || fail "frame $2 of $1"
  if [ -n "${MIRABO_SHOTS:-}" ]; then cp "$3" "$MIRABO_SHOTS/"; fi
}
# V, the offer taken, the form as set, OK.
zoom_movie_form() {
  ui_press "ui: wait message: Create Fractal Video" v
  ui_press "$offer" Return
  ui_press "$form" Left Return # YES
  window_shot form
  ui_keys "$form" Return Return Return Return Return Return Return Return Return Return Return \
    Return Return Return
}

# 1. The movie.
ui_mousemove "$explore" 320 240
zoom_movie_form
long_wait ui_press "$success" Return
window_shot success_box
grep -q "^$progress" "$WORK/out" || fail "no progress box was shown"
ui_press "$watch_question" Return
ui_press "$explore" Right Return # NO
movie="$videos/Mirabo_001.mp4"
[ "$(probe "$movie")" = "mpeg4,64,48,yuv420p,4/1,40" ] || fail "probed $(probe "$movie")"
[ -s "$videos/Mirabo_001.zoommap" ] || fail "the map was not kept"
[ "$(ls -A "$videos" | tr '\n' ' ')" = "Mirabo_001.mp4 Mirabo_001.zoommap " ] ||
  fail "left in Videos: $(ls -A "$videos" | tr '\n' ' ')"

# The first frame is the whole set: many colours, none covering most of it. The last is the
# end view: against mirabo-render's picture of it, a small mean difference (the encoder's).
frame "$movie" 0 "$WORK/first.png"
frame "$movie" 39 "$WORK/last.png"
colours=$(identify -format '%k' "$WORK/first.png")
[ "$colours" -ge 40 ] || fail "the first frame has only $colours colours"
"$render" "$WORK/minibrot.ini" --size 64x48 -o "$WORK/direct_last.png" || fail "direct render"
[ "$(identify -format '%k' "$WORK/last.png")" -ge 20 ] || fail "the last frame is flat"
mae=$(compare -metric MAE "$WORK/last.png" "$WORK/direct_last.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
awk -v m="$mae" 'BEGIN { exit !(m < 0.06) }' || fail "the last frame differs from the view by $mae"
echo "first frame $colours colours; last frame against the view: mean difference $mae"

# The kept map makes a movie of another length without the program.
"$render" --zoom-movie "$WORK/again.mp4" --map "$videos/Mirabo_001.zoommap" --seconds 3 --fps 4 ||
  fail "the kept map made no movie"
[ "$(probe "$WORK/again.mp4")" = "mpeg4,64,48,yuv420p,4/1,12" ] || fail "probed $(probe "$WORK/again.mp4")"

# 2. An abort while the map is computed (frames this large take a while): nothing is left.
settings 1280 960
zoom_movie_form
long_wait ui_press "$progress" Return # OK
window_shot progress
ui_press "$cancel_question" Return
xdotool key Left Return # YES
ui_wait "ui: done zoom movie: aborted"
ui_wait "$explore"
[ "$(ls -A "$videos" | tr '\n' ' ')" = "Mirabo_001.mp4 Mirabo_001.zoommap " ] ||
  fail "an abort left in Videos: $(ls -A "$videos" | tr '\n' ' ')"
kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended"; }
