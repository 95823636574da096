# The waypoint video as a user makes it: three waypoints (Y, T), V, the form, OK; the progress,
# the success box and YES to watch it (a stub xdg-open records the path). An abort after k
# frames with YES gives a k-frame video, with NO "Operation canceled" and no video. With
# "Shutdown when done" the program ends by itself (a stub stands in for the power-off).
# Then mirabo-render: slices are byte-identical to a whole run and joined probe as it.
# Set MIRABO_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"
render="$PROGRAM_FOLDER/mirabo-render"
need_encoder

app="$WORK/app"
make_program_folder "$app"
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/opened.txt"\n' "$WORK" >"$WORK/bin/xdg-open"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/poweroff.txt"\n' "$WORK" >"$WORK/bin/poweroff-stub"
chmod +x "$WORK/bin/xdg-open" "$WORK/bin/poweroff-stub"
settings() { # fps width height supersampling-index delete-temp
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\nMAX_FPS=60\nRENDER_THREADS=2\n' >"$app/Mirabo.ini"
  printf '[RENDER_TO_AVI]\nFPS=%s\nFRAME_WIDTH=%s\nFRAME_HEIGHT=%s\nCORRECT_ASPECT_RATIO=1\nVIDEO_CODEC=2\nQUALITY=2\nCOLOR_CYCLE=3\nDELETE_TEMP_FILES=%s\nANTIALIASING=0\nMEDIAN_FILTER=%s\nLOGO=1\n' \
    "$1" "$2" "$3" "$5" "$4" >>"$app/Mirabo.ini"
}
settings 2 64 48 0 1
launch_program "$app" "$WORK/out" "PATH=$WORK/bin:$PATH" \
  "MIRABO_SHUTDOWN_COMMAND=$WORK/bin/poweroff-stub now please"
eval "$(xdotool getwindowgeometry --shell "$id")"
explore="ui: wait frame: Explore Mode"
add="ui: wait input: Add Waypoint"
change="ui: wait input: Change Transition Time"
form="ui: wait form: Render Fractal Video"
progress="ui: wait progress: Rendering video frame"
cancel_question="ui: wait question: Do you really want to cancel the rendering?"
encode_question="ui: wait question: Do you wish to encode the video even if its uncomplete?"
success="ui: wait message: Fractal Video successfully created:"
watch_question="ui: wait question: Do you want to watch the video now?"
ui_mousemove "$explore" 320 240
alive() { kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended $1"; }; }
videos="$app/Videos"

# V with one waypoint explains what is missing.
ui_press "$explore" y
ui_press "ui: wait message: Create Fractal Video" v
window_shot too_few_waypoints
# A zoom movie is offered instead; NO is preselected.
ui_press "ui: wait question: Make a zoom movie from the default view into this view instead?" Return
ui_press "$explore" Return
# Two more waypoints, zooming in, with transition times 2 and 3 seconds: every waypoint after
# the first asks for its time; T changes the last one's.
time_answer() { # line-of-the-box seconds
  ui_keys "$1" End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
  ui_type "$1" "$2"
  ui_press "$explore" Return
}
# Page Up held for half a second flies in.
fly() { hold_for "$explore" Prior 0.5; }
fly
ui_press "$add" y
time_answer "$add" 2
fly
ui_press "$add" y
time_answer "$add" 7
ui_press "$change" t
time_answer "$change" 3
alive "after the waypoints"

# 1. A whole video: 2 s + 3 s at 2 frames a second are 10 frames.
ui_press "$form" v
window_shot form
ui_keys "$form" Return Return Return Return Return Return Return Return Return Return Return Return Return Return
long_wait ui_press "$success" Return
[ -s "$videos/Mirabo_001.mp4" ] || fail "no Mirabo_001.mp4"
window_shot success_box
ui_press "$watch_question" Return
window_shot watch_question
ui_press "$explore" Return # YES
# The viewer is started and left to itself: its stub's record comes when it has run.
wait_until "record of the stub xdg-open" test -s "$WORK/opened.txt"
[ "$(cat "$WORK/opened.txt")" = "$videos/Mirabo_001.mp4" ] || fail "xdg-open got '$(cat "$WORK/opened.txt")'"
[ "$(probe "$videos/Mirabo_001.mp4")" = "mpeg4,64,48,yuv420p,2/1,10" ] || fail "probed $(probe "$videos/Mirabo_001.mp4")"
ls "$videos"/Frame_* >/dev/null 2>&1 && fail "the frames were not deleted"
alive "after the first video"
# The user's own pictures in Videos stay.
echo mine >"$videos/holiday.jpg"

# 2. An abort after k frames, YES: a video of the k frames. The frames are large enough (some
# seconds each) for the cancel to come while the third one renders.
settings 2 800 500 5 0
# The cancel comes while the third frame renders: its progress is the third since V.
abort_after_two() {
  local frames
  ui_press "$form" v
  frames=$(ui_count "$progress")
  ui_keys "$form" Return Return Return Return Return Return Return Return Return Return Return Return Return Return
  long_wait ui_press "$progress" Return
  long_wait ui_wait "$progress" $((frames + 3))
  window_shot "progress_$1"
  ui_press "$cancel_question" Return
  k=$(ls "$videos" | grep -c '^Frame_[0-9]*\.jpg$')
  window_shot "cancel_question_$1"
  ui_press "$encode_question" Left Return # YES, cancel
  window_shot "encode_question_$1"
}
abort_after_two yes
long_wait ui_press "$success" Left Return # YES, encode what exists
[ -s "$videos/Mirabo_002.mp4" ] || fail "no Mirabo_002.mp4 after an abort and YES"
[ "$k" = 2 ] || fail "$k frames were made before the cancel, 2 expected"
[ "$(probe "$videos/Mirabo_002.mp4")" = "mpeg4,800,500,yuv420p,2/1,$k" ] || fail "the aborted video probed $(probe "$videos/Mirabo_002.mp4"), $k frames expected"
ui_press "$watch_question" Return
ui_press "$explore" Right Return
alive "after the aborted video"

# 3. The same with NO: nothing encoded.
rm -f "$videos"/Frame_*.jpg
encodes=$(grep -c '^ui: done tool: ffmpeg' "$WORK/out")
abort_after_two no
ui_press "$explore" Return # NO is preselected
window_shot canceled
[ "$(grep -c '^ui: done tool: ffmpeg' "$WORK/out")" = "$encodes" ] || fail "NO still ran the encoder"
ls "$videos"/Mirabo_003* >/dev/null 2>&1 && fail "NO still made a video"
[ "$(cat "$videos/holiday.jpg")" = mine ] || fail "the user's own picture was deleted"
alive "after NO"

# 4. Shutdown when done: the program ends by itself.
settings 2 32 24 0 1
ui_press "$form" v
ui_keys "$form" Return Return Return Return Return Return Return Return Return Return Return Right Return Return Return
xdotool key Return
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || { cat "$WORK/out"; fail "the program did not end by itself after the video ($EXIT_CODE)"; }
[ "$(cat "$WORK/poweroff.txt" 2>/dev/null)" = "$(printf 'now\nplease')" ] || fail "the power-off stub got '$(cat "$WORK/poweroff.txt" 2>/dev/null)'"
[ -s "$videos/Mirabo_003.mp4" ] || fail "no video before the shutdown"
echo "dialog: ok"

# 5. Headless slices of the program's own waypoints (saved by the program as Data/Temp.ini).
fractal="$app/Data/Temp.ini"
[ -s "$fractal" ] || fail "no snapshot to take the waypoints from"
total=$("$render" "$fractal" --count-frames --fps 25 --size 64x48)
[ "$total" = 125 ] || fail "--count-frames printed '$total'"
mkdir -p "$WORK/whole" "$WORK/sliced" "$WORK/share"
"$render" "$fractal" --video "$WORK/whole.mp4" --fps 25 --size 64x48 --color-cycle 2 \
  --frames-dir "$WORK/whole" --threads 2 || fail "the whole run"
"$render" "$fractal" --video "$WORK/share/a.mp4" --fps 25 --size 64x48 --color-cycle 2 \
  --frames 1..60 --frames-dir "$WORK/sliced" --threads 1 &
a=$!
"$render" "$fractal" --video "$WORK/share/b.mp4" --fps 25 --size 64x48 --color-cycle 2 \
  --frames 61.. --frames-dir "$WORK/sliced" --threads 1 || fail "the second slice"
wait $a || fail "the first slice"
[ "$(ls "$WORK/whole" | wc -l)" = 125 ] || fail "the whole run kept $(ls "$WORK/whole" | wc -l) frames"
for f in "$WORK"/whole/*; do
  cmp -s "$f" "$WORK/sliced/$(basename "$f")" || fail "slice frame $(basename "$f") differs"
done
[ -z "$(ls -A "$WORK/share" | grep -v '^[ab]\.mp4$')" ] || fail "the slices left $(ls -A "$WORK/share")"
printf "file '%s'\nfile '%s'\n" "$WORK/share/a.mp4" "$WORK/share/b.mp4" >"$WORK/list.txt"
ffmpeg -nostdin -loglevel error -f concat -safe 0 -i "$WORK/list.txt" -c copy "$WORK/joined.mp4" || fail "join"
[ "$(probe "$WORK/joined.mp4")" = "$(probe "$WORK/whole.mp4")" ] || fail "joined $(probe "$WORK/joined.mp4") against $(probe "$WORK/whole.mp4")"
[ "$(probe "$WORK/whole.mp4")" = "mpeg4,64,48,yuv420p,25/1,125" ] || fail "whole probed $(probe "$WORK/whole.mp4")"

# Bad requests: exit status 2 with one line naming the fault, and nothing written.
bad() { # expected-text args...
  local want=$1 err
  shift
  err=$("$render" "$fractal" --video "$WORK/share/bad.mp4" "$@" 2>&1 >/dev/null) && fail "accepted: $*"
  [[ $err == *"$want"* ]] || fail "for $* the message was '$err'"
}
bad "Minimum Frame Rate is 1" --fps 0
bad "Minimum Frame Rate is 20" --video "$WORK/share/bad.m1v" --fps 15
bad "M2V cannot carry 27 Frames per Second" --video "$WORK/share/bad.m2v" --fps 27
bad "Maximum Frame Size is 1920 x 1080" --size 1921x1080
bad "size 9x100 is outside" --size 9x100
bad "Quality must be between 0 and 31" --quality 32
bad "WMV needs an even Frame Width" --video "$WORK/share/bad.wmv" --size 63x48
bad "past the last frame, 125" --frames 126..
bad "malformed frame range" --frames 5..3
bad "malformed frame range" --frames 0..3
bad "must end in" --video "$WORK/share/bad.avi"
printf '[FRACTAL]\nFUNCTION_NO=1\n\n[WAYPOINT_001]\nITERATIONS=64\nTRANSITION_TIME=0\n\n[WAYPOINT_002]\nITERATIONS=64\nTRANSITION_TIME=-3\n' >"$WORK/still.ini"
err=$("$render" "$WORK/still.ini" --video "$WORK/share/bad.mp4" 2>&1) && fail "a path without frames was accepted"
[[ $err == *"no frames"* ]] || fail "a path without frames said '$err'"
[ -z "$(ls -A "$WORK/share" | grep -v '^[ab]\.mp4$')" ] || fail "bad requests left $(ls -A "$WORK/share")"

# SIGTERM removes what a run had begun.
"$render" "$fractal" --video "$WORK/share/c.mp4" --fps 25 --size 640x480 --supersample 6 --threads 1 &
c=$!
# Once the run has made its working folder there, it has begun.
begun() { [ -n "$(ls -A "$WORK/share" | grep -v '^[ab]\.mp4$')" ]; }
pid=$c wait_until "working folder of mirabo-render" begun
kill -TERM $c
wait $c
[ -z "$(ls -A "$WORK/share" | grep -v '^[ab]\.mp4$')" ] || fail "SIGTERM left $(ls -A "$WORK/share")"
echo "video: ok"
