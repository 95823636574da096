# Render to file as a user does it: F, the form, OK. The picture must equal what mirabo-render
# makes of the same fractal; the success box offers to open it (a stub xdg-open records the
# path); an existing name asks before it is overwritten; Return during a long render and YES
# cancels it with the picture as it was, in both modes; with "Shutdown when done" the program
# ends by itself (a stub stands in for the power-off). The converter's formats (JPG, TGA) made
# by the dialog decode to the same pixels as mirabo-render's.
# Set MIRABO_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"
render="$PROGRAM_FOLDER/mirabo-render"

app="$WORK/app"
make_program_folder "$app"
cp "$PROGRAM_FOLDER/Data/Logo.gif" "$app/Data/" 2>/dev/null
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/opened.txt"\n' "$WORK" >"$WORK/bin/xdg-open"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/poweroff.txt"\n' "$WORK" >"$WORK/bin/poweroff-stub"
chmod +x "$WORK/bin/xdg-open" "$WORK/bin/poweroff-stub"

# Settings of one render; the program reads them anew at every F.
settings() { # width height antialias supersampling-index logo format-index
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\nMAX_FPS=60\nRENDER_THREADS=3\n' >"$app/Mirabo.ini"
  printf '[RENDER_TO_FILE]\nBITMAP_WIDTH=%s\nBITMAP_HEIGHT=%s\nCORRECT_ASPECT_RATIO=1\nANTIALIASING=%s\nMEDIAN_FILTER=%s\nLOGO=%s\nIMAGE_FORMAT=%s\nSAVE_HEIGHTMAP=1\n' \
    "$@" >>"$app/Mirabo.ini"
}
settings 160 120 0 2 0 3
launch_program "$app" "$WORK/out" "PATH=$WORK/bin:$PATH" \
  "MIRABO_SHUTDOWN_COMMAND=$WORK/bin/poweroff-stub now please"
eval "$(xdotool getwindowgeometry --shell "$id")"
picture="640x432+$((X))+$((Y + 24))"
explore="ui: wait frame: Explore Mode"
render_mode="ui: wait frame: Render Mode"
form="ui: wait form: Render Fractal to file"
success="ui: wait message: Fractal successfully rendered to file:"
open_question="ui: wait question: Do you want to open the image now?"
name_question="ui: wait question: The file name"
progress="ui: wait progress: Rendering to file"
cancel_question="ui: wait question: Do you really want to cancel the rendering?"
ui_mousemove "$explore" 320 240

n=0
shot() { # name [geometry]
  n=$((n + 1))
  local file="$WORK/$(printf %02d $n)_$1.png"
  import -window root -crop "${2:-640x480+$X+$Y}" +repage "$file" || fail "screenshot $1 failed"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$file" "$MIRABO_SHOTS/"; fi
  last=$file
}
alive() { kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended $1"; }; }
# F and the ten fields passed with Return, then OK; waits for the line that follows OK (the
# success box unless told).
render_with_form() { # [line]
  ui_press "$form" f
  ui_keys "$form" Return Return Return Return Return Return Return Return Return Return
  ui_press "${1:-$success}" Return
}
# After the success box: NO to opening the picture, back in Explore Mode.
dismiss_success() {
  ui_press "$open_question" Return
  ui_press "$explore" Right Return
}
out="$app/Render_To_File"
# A PNG's chunks without its iTXt texts (where every picture carries its fractal, which the
# dialog and mirabo-render describe each in its own words).
without_texts() { # in.png out
  python3 - "$1" "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
out, at = [data[:8]], 8
while at < len(data):
    n = struct.unpack(">I", data[at:at + 4])[0]
    if data[at + 4:at + 8] != b"iTXt":
        out.append(data[at:at + 12 + n])
    at += 12 + n
open(sys.argv[2], "wb").write(b"".join(out))
PY
}
same_but_texts() { # a.png b.png
  without_texts "$1" "$WORK/a.notext" && without_texts "$2" "$WORK/b.notext" &&
    cmp -s "$WORK/a.notext" "$WORK/b.notext"
}

# 1. The dialog's picture equals mirabo-render's, its heightmap equals the indices.
render_with_form
[ -s "$out/Mirabo_001.png" ] || fail "no Mirabo_001.png"
shot success_box
dismiss_success
alive "after the first render"
[ "$(identify -format '%w %h' "$out/Mirabo_001.png")" = "160 120" ] || fail "picture size"
[ "$(identify -format '%w %h %[colorspace]' "$out/Mirabo_001_Heightmap.tga")" = "160 120 Gray" ] ||
  fail "heightmap is $(identify "$out/Mirabo_001_Heightmap.tga")"
[ -e "$app/Data/Temp.bmp" ] && fail "Data/Temp.bmp was left behind"
for t in 1 2 3; do
  "$render" "$app/Data/Standard.INI" --size 160x120 --supersample 3 --threads $t \
    -o "$WORK/cli$t.png" --indices "$WORK/cli$t.pgm" || fail "mirabo-render with $t threads"
  same_but_texts "$WORK/cli$t.png" "$out/Mirabo_001.png" ||
    fail "the dialog's PNG differs from mirabo-render's ($t threads): $(compare -metric AE "$WORK/cli$t.png" "$out/Mirabo_001.png" null: 2>&1) pixels"
  # The heightmap's rows are stored bottom row first: turned over, they are the indices.
  tail -c $((160 * 120)) "$out/Mirabo_001_Heightmap.tga" >"$WORK/height.raw"
  convert -size 160x120 -depth 8 gray:"$WORK/height.raw" -flip gray:"$WORK/height.gray"
  tail -c $((160 * 120)) "$WORK/cli$t.pgm" >"$WORK/indices.gray"
  cmp -s "$WORK/height.gray" "$WORK/indices.gray" || fail "the heightmap differs from --indices ($t threads)"
done
echo "dialog and mirabo-render agree"

# 2. With anti-aliasing and the logo; YES opens the picture.
settings 200 150 1 1 1 3
render_with_form
[ -s "$out/Mirabo_002.png" ] || fail "no Mirabo_002.png"
ui_press "$open_question" Return
shot open_question
ui_press "$explore" Return
# The viewer is started and left to itself: its stub's record comes when it has run.
wait_until "record of the stub xdg-open" test -s "$WORK/opened.txt"
[ "$(cat "$WORK/opened.txt")" = "$out/Mirabo_002.png" ] || fail "xdg-open got '$(cat "$WORK/opened.txt")'"
[ "$(identify -format '%w %h' "$out/Mirabo_002.png")" = "200 150" ] || fail "AA picture size"
[ "$(identify -format '%w %h' "$out/Mirabo_002_Heightmap.tga")" = "200 150" ] || fail "AA heightmap size"
"$render" "$app/Data/Standard.INI" --size 200x150 --supersample 2 --antialias --logo --threads 2 \
  -o "$WORK/cli_aa.png" --heightmap "$WORK/cli_aa.tga" || fail "mirabo-render with AA and logo"
same_but_texts "$WORK/cli_aa.png" "$out/Mirabo_002.png" || fail "AA and logo: the dialog's PNG differs from mirabo-render's"
cmp -s "$WORK/cli_aa.tga" "$out/Mirabo_002_Heightmap.tga" || fail "AA: the heightmaps differ"
alive "after opening"

# 2b. The converter's formats: the dialog's JPG and TGA decode to the same pixels as
# mirabo-render's, which runs the same converter line on the same bitmap.
for format in 0:jpg 1:tga; do
  ext=${format#*:}
  settings 160 120 0 2 0 "${format%%:*}"
  render_with_form
  made="$out/Mirabo_003.$ext"
  [ -s "$made" ] || fail "no Mirabo_003.$ext"
  dismiss_success
  "$render" "$app/Data/Standard.INI" --size 160x120 --supersample 3 --threads 2 \
    -o "$WORK/cli.$ext" || fail "mirabo-render to $ext"
  [ "$(identify -format '%m %w %h' "$made")" = "$(identify -format '%m %w %h' "$WORK/cli.$ext")" ] ||
    fail "$ext: the dialog made $(identify "$made"), mirabo-render $(identify "$WORK/cli.$ext")"
  diff=$(compare -metric AE "$made" "$WORK/cli.$ext" null: 2>&1)
  [ "$diff" = 0 ] || fail "$ext: the dialog's picture differs from mirabo-render's in $diff pixels"
  rm -f "$made" "$out/Mirabo_003_Heightmap.tga"
done
echo "JPG and TGA: dialog and mirabo-render agree"
settings 200 150 1 1 1 3

# 3. An existing name: NO goes back to the form, YES overwrites.
before=$(md5sum <"$out/Mirabo_001.png")
ui_press "$form" f
ui_keys "$form" Return Return Return Return Return Return Return
ui_keys "$form" BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
ui_type "$form" "Mirabo_001"
ui_keys "$form" Return Return Return
ui_press "$name_question" Return
shot overwrite_question
ui_press "$form" Right Return # NO: the form again
[ "$(md5sum <"$out/Mirabo_001.png")" = "$before" ] || fail "NO overwrote the file"
ui_keys "$form" Return Return Return Return Return Return Return Return Return Return
ui_press "$name_question" Return
ui_press "$success" Return # YES
[ "$(md5sum <"$out/Mirabo_001.png")" != "$before" ] || fail "YES did not overwrite the file"
dismiss_success
alive "after overwriting"

# 4. Cancelling a long render, in Explore Mode and in Render Mode: nothing written, and the
# picture as it was (view, palette, size and mode restored).
settings 6000 6000 0 5 0 3
cancel_render() { # name line-of-the-mode
  shot "before_$1" "$picture"
  local before_shot=$last
  render_with_form "$progress"
  shot "rendering_$1"
  ui_press "$cancel_question" Return
  shot "cancel_question_$1"
  ui_press "$2" Left Return
  alive "after cancelling in $1"
  ls "$out"/Mirabo_003* >/dev/null 2>&1 && fail "a cancelled render left a file"
  [ -e "$app/Data/Temp.bmp" ] && fail "a cancelled render left Data/Temp.bmp"
  shot "after_$1" "$picture"
  [ "$(compare -metric AE "$before_shot" "$last" null: 2>&1)" = "0" ] ||
    fail "the picture after cancelling in $1 differs from before"
}
cancel_render explore "$explore"
ui_press "$render_mode" Return
cancel_render render_mode "$render_mode"
ui_press "$explore" Return

# 5. Shutdown when done: the program ends by itself, with no box to wait for.
settings 64 48 0 0 0 0
ui_press "$form" f
ui_keys "$form" Return Return Return Return Return Return Right Return Return Return Return
xdotool key Return
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || { cat "$WORK/out"; fail "the program did not end by itself after the render ($EXIT_CODE)"; }
[ "$(cat "$WORK/poweroff.txt" 2>/dev/null)" = "$(printf 'now\nplease')" ] || fail "the power-off stub got '$(cat "$WORK/poweroff.txt" 2>/dev/null)'"
[ -s "$out/Mirabo_003.jpg" ] || fail "no picture before the shutdown"

# 6. Under an address-space limit the largest picture with anti-aliasing is refused with the
# out-of-memory box, and the program runs on.
# AddressSanitizer's shadow memory cannot live under such a limit: there the case is left out.
if [ -z "${MIRABO_SANITIZED:-}" ]; then
  settings 16383 16383 1 0 0 3
  launch_program "$app" "$WORK/out2" "PATH=$WORK/bin:$PATH"
  ui_mousemove "$explore" 320 240
  prlimit --pid $pid --as=$((4 * 1024 * 1024 * 1024)):unlimited || fail "could not limit the program's address space"
  render_with_form "ui: wait message: Out of Memory"
  shot out_of_memory
  alive "after the out-of-memory refusal"
  ui_press "$explore" Return
  ls "$out"/Mirabo_004* >/dev/null 2>&1 && fail "a refused render left a file"
  prlimit --pid $pid --as=unlimited:unlimited || fail "could not lift the limit again"
else
  echo "the address-space limit case is left out under the sanitizers"
  launch_program "$app" "$WORK/out2" "PATH=$WORK/bin:$PATH"
fi

# 7. Closing the window during a render is a confirmed abort, and the program ends.
settings 6000 6000 0 5 0 3
render_with_form "$progress"
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || { cat "$WORK/out2"; fail "closing the window during a render ended with $EXIT_CODE"; }
ls "$out"/Mirabo_004* >/dev/null 2>&1 && fail "an aborted render left a file"
[ -e "$app/Data/Temp.bmp" ] && fail "an aborted render left Data/Temp.bmp"
echo "render_to_file: ok"
