# F12 and Print Screen as a user presses them, on a 1024 x 768 screen with the user's data
# folder on a path with a space and a stub gsettings first on PATH: the wallpaper JPEG at the
# desktop's size (rendered twice as large with anti-aliasing), its archive copy, both keys
# handed to the desktop; cancelling the wallpaper render; two numbered screenshots that show
# what the window showed. Set MIRABO_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

app="$WORK/app"
make_program_folder "$app"
data="$WORK/data home"
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nprintf "%%s|" "$@" >> "%s/gsettings.txt"\necho >> "%s/gsettings.txt"\n' "$WORK" "$WORK" >"$WORK/bin/gsettings"
chmod +x "$WORK/bin/gsettings"
settings() { # antialiasing supersampling-index
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=1024\nRESOLUTION_Y=768\nMAX_FPS=60\nRENDER_THREADS=2\n[SET_AS_WALLPAPER]\nCORRECT_ASPECT_RATIO=1\nANTIALIASING=%s\nMEDIAN_FILTER=%s\n' \
    "$@" >"$app/Mirabo.ini"
}
settings 1 0
launch_program "$app" "$WORK/out" "PATH=$WORK/bin:$PATH" "XDG_DATA_HOME=$data" "XDG_CURRENT_DESKTOP=GNOME"
eval "$(xdotool getwindowgeometry --shell "$id")"
xdotool mousemove --window "$id" 512 384
sleep 1.5
n=0
shot() { # name
  n=$((n + 1))
  last="$WORK/$(printf %02d $n)_$1.png"
  import -window root -crop "1024x768+$X+$Y" +repage "$last" || fail "screenshot $1 failed"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$last" "$MIRABO_SHOTS/"; fi
}
alive() { kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended $1"; }; }
wait_file() { for _ in $(seq 1 $(($2 * 10))); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1; }
wallpaper="$data/Mirabo/Mirabo.jpg"

# 1. F12, OK: the wallpaper, its copy, the desktop told.
xdotool key F12
sleep 1
xdotool key --delay 120 Return Return Return Return
wait_file "$app/Wallpapers/Mirabo_001.jpg" 60 || { cat "$WORK/out"; fail "no archive copy"; }
sleep 1
shot wallpaper_set
[ "$(identify -format '%w %h' "$wallpaper")" = "1024 768" ] || fail "wallpaper is $(identify "$wallpaper")"
cmp -s "$wallpaper" "$app/Wallpapers/Mirabo_001.jpg" || fail "the archive copy differs"
uri="file://$(echo "$data" | sed 's/ /%20/g')/Mirabo/Mirabo.jpg"
grep -qxF "set|org.gnome.desktop.background|picture-uri|$uri|" "$WORK/gsettings.txt" ||
  { cat "$WORK/gsettings.txt"; fail "gsettings did not get picture-uri"; }
grep -qxF "set|org.gnome.desktop.background|picture-uri-dark|$uri|" "$WORK/gsettings.txt" ||
  fail "gsettings did not get picture-uri-dark"
[ -e "$app/Data/Temp.bmp" ] && fail "Data/Temp.bmp was left behind"
xdotool key Return
sleep 1
alive "after the wallpaper"

# 2. Return during a long wallpaper render, YES: nothing changes, the picture is as before.
settings 1 5
cancel_wallpaper() { # name
  : >"$WORK/gsettings.txt"
  shot "before_cancel_$1"
  local before=$last
  xdotool key F12
  sleep 1
  xdotool key --delay 120 Return Return Return Return
  sleep 3
  xdotool key Return
  sleep 2
  xdotool key Left Return
  sleep 5
  alive "after cancelling in $1"
  shot "after_cancel_$1"
  # The status texts (top and bottom rows) change; the picture between them must not.
  convert "$before" -crop 1024x700+0+34 +repage "$WORK/before_picture.png"
  convert "$last" -crop 1024x700+0+34 +repage "$WORK/after_picture.png"
  [ "$(compare -metric AE "$WORK/before_picture.png" "$WORK/after_picture.png" null: 2>&1)" = "0" ] ||
    fail "the picture changed after a cancelled wallpaper in $1"
  [ -s "$WORK/gsettings.txt" ] && fail "a cancelled wallpaper was handed to the desktop"
  [ -e "$app/Wallpapers/Mirabo_002.jpg" ] && fail "a cancelled wallpaper was archived"
}
cancel_wallpaper explore

# 3. Print Screen in both modes: numbered JPEGs of what the window shows.
check_screenshot() { # number
  local file="$app/Screenshots/Mirabo_00$1.jpg"
  wait_file "$file" 20 || { cat "$WORK/out"; fail "no $file"; }
  sleep 1
  xdotool key Return # the "Screenshot saved" box
  sleep 1
  [ "$(identify -format '%w %h' "$file")" = "1024 768" ] || fail "screenshot $1 is $(identify "$file")"
  # Against what the screen showed, within JPEG tolerance: no mirror, no offset.
  local rmse
  rmse=$(compare -metric RMSE "$file" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  awk -v e="$rmse" 'BEGIN { exit !(e < 0.05) }' || fail "screenshot $1 differs from the screen (RMSE $rmse)"
}
shot text_view
xdotool key Print
check_screenshot 1 "$last"
xdotool key Return # Render Mode
sleep 5
shot render_mode
xdotool key Print
check_screenshot 2 "$last"
alive "after the screenshots"
cancel_wallpaper render_mode

"$HELPERS/mirabo-test-xclose" "$id"
wait_exit $pid
echo "wallpaper_screenshots: ok"
