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
explore="ui: wait frame: Explore Mode"
render_mode="ui: wait frame: Render Mode"
form="ui: wait form: Set as Wallpaper"
progress="ui: wait progress: Rendering to file"
cancel_question="ui: wait question: Do you really want to cancel the rendering?"
ui_mousemove "$explore" 512 384
n=0
shot() { # name
  n=$((n + 1))
  last="$WORK/$(printf %02d $n)_$1.png"
  import -window root -crop "1024x768+$X+$Y" +repage "$last" || fail "screenshot $1 failed"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$last" "$MIRABO_SHOTS/"; fi
}
alive() { kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended $1"; }; }
# F12, the three fields passed with Return, then OK; waits for the line that follows OK.
wallpaper_form() { # line
  ui_press "$form" F12
  ui_keys "$form" Return Return Return
  ui_press "$1" Return
}
wallpaper="$data/Mirabo/Mirabo.jpg"

# 1. F12, OK: the wallpaper, its copy, the desktop told.
wallpaper_form "ui: wait message: Fractal set as Wallpaper"
[ -s "$app/Wallpapers/Mirabo_001.jpg" ] || fail "no archive copy"
shot wallpaper_set
[ "$(identify -format '%w %h' "$wallpaper")" = "1024 768" ] || fail "wallpaper is $(identify "$wallpaper")"
cmp -s "$wallpaper" "$app/Wallpapers/Mirabo_001.jpg" || fail "the archive copy differs"
uri="file://$(echo "$data" | sed 's/ /%20/g')/Mirabo/Mirabo.jpg"
grep -qxF "set|org.gnome.desktop.background|picture-uri|$uri|" "$WORK/gsettings.txt" ||
  { cat "$WORK/gsettings.txt"; fail "gsettings did not get picture-uri"; }
grep -qxF "set|org.gnome.desktop.background|picture-uri-dark|$uri|" "$WORK/gsettings.txt" ||
  fail "gsettings did not get picture-uri-dark"
[ -e "$app/Data/Temp.bmp" ] && fail "Data/Temp.bmp was left behind"
ui_press "$explore" Return
alive "after the wallpaper"

# 2. Return during a long wallpaper render, YES: nothing changes, the picture is as before.
settings 1 5
cancel_wallpaper() { # name line-of-the-mode
  : >"$WORK/gsettings.txt"
  shot "before_cancel_$1"
  local before=$last
  wallpaper_form "$progress"
  ui_press "$cancel_question" Return
  ui_press "$2" Left Return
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
cancel_wallpaper explore "$explore"

# 3. Print Screen in both modes: numbered JPEGs of what the window shows.
check_screenshot() { # number screen line-of-the-mode
  local file="$app/Screenshots/Mirabo_00$1.jpg"
  ui_press "ui: wait message: Screenshot saved:" Print
  [ -s "$file" ] || fail "no $file"
  ui_press "$3" Return # the "Screenshot saved" box
  [ "$(identify -format '%w %h' "$file")" = "1024 768" ] || fail "screenshot $1 is $(identify "$file")"
  # Against what the screen showed, within JPEG tolerance: no mirror, no offset.
  local rmse
  rmse=$(compare -metric RMSE "$file" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  awk -v e="$rmse" 'BEGIN { exit !(e < 0.05) }' || fail "screenshot $1 differs from the screen (RMSE $rmse)"
}
shot text_view
check_screenshot 1 "$last" "$explore"
ui_press "$render_mode" Return
shot render_mode
check_screenshot 2 "$last" "$render_mode"
alive "after the screenshots"
cancel_wallpaper render_mode "$render_mode"

"$HELPERS/mirabo-test-xclose" "$id"
wait_exit $pid
echo "wallpaper_screenshots: ok"
