# Shared helpers of the end-to-end tests (sourced, not run as a test itself).
# $1 program folder, $2 folder of the test helpers.
set -u
PROGRAM_FOLDER=$1
HELPERS=$2
WORK=$(mktemp -d)
# Ends whatever the test started: its jobs, and every program still running from its folder
# (programs started inside $(...) are not jobs of this shell).
cleanup() {
  kill $(jobs -p) 2>/dev/null
  local p
  for p in $(pgrep -x mirabo); do
    case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in "$WORK"*) kill -9 "$p" 2>/dev/null ;; esac
  done
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs $render (mirabo-render) with the arguments and expects a refusal: exit status 2 and
# one line on standard error, which is printed after the description.
expect_error() { # description, args...
  local what=$1
  shift
  "$render" "$@" >"$WORK/out" 2>"$WORK/err"
  local code=$?
  [ "$code" = 2 ] || fail "$what: exit status $code, expected 2"
  [ "$(wc -l <"$WORK/err")" = 1 ] || { cat "$WORK/err"; fail "$what: expected one line on standard error"; }
  echo "$what: $(cat "$WORK/err")"
}

# A fresh program folder: the executable beside copies of the shipped data.
make_program_folder() { # dest
  local dest=$1
  mkdir -p "$dest"
  cp "$PROGRAM_FOLDER/mirabo" "$dest/"
  for d in Data Text_Mode_Palettes Graphics_Mode_Palettes Fractal_Types Intros Overlay_Images Walls \
    Random_Bits; do
    [ -d "$PROGRAM_FOLDER/$d" ] && cp -r "$PROGRAM_FOLDER/$d" "$dest/"
  done
  return 0
}

# Puts key=value into the section of an INI file unless the section already has the key: right
# under the section's header, or in a new section at the top of the file. The end of the file
# stays as it was, so lines a test appends later still land in its last section.
ini_default() { # file section key value
  local file=$1 section=$2 key=$3 value=$4
  [ -f "$file" ] || : >"$file"
  awk -v s="$section" -v k="$key" -v v="$value" '
    BEGIN { want = "[" toupper(s) "]"; ins = 0; found = 0; had = 0 }
    { lines[NR] = $0
      t = $0; gsub(/^[ \t]+|[ \t\r]+$/, "", t)
      if (t ~ /^\[/) { cur = toupper(t); if (cur == want && !had) { had = NR } }
      else if (cur == want) { split(t, kv, "="); kk = kv[1]; gsub(/[ \t]+$/, "", kk)
        if (toupper(kk) == toupper(k)) found = 1 } }
    END {
      if (found) { for (i = 1; i <= NR; i++) print lines[i]; exit }
      if (!had) { print want; print k "=" v; print "" }
      for (i = 1; i <= NR; i++) { print lines[i]; if (i == had) print k "=" v }
    }' "$file" >"$file.new" && mv "$file.new" "$file"
}

# The settings of a program folder that has been started before: a nickname, no cache to
# clear and a run count past the first starts (whose greeting blinks and would make
# screenshots of the same screen differ). Keys the test wrote itself stay as they are.
settle_program_folder() { # folder
  local ini="$1/Mirabo.ini"
  ini_default "$ini" GENERAL USER_NAME Tester
  ini_default "$ini" GENERAL RUN_COUNT 10
  ini_default "$ini" EXPLORE_MODE CLEAR_CACHE 0
}

# Starts the program of a folder and waits for its window; sets pid, id and UI_OUT (the
# output file, which the ui_ helpers below read). The program runs with MIRABO_UI_LOG=1.
#
# Unless STARTUP_AS_IS=1, the start-up is then passed as a user passes it (pass_startup): the
# folder gets settle_program_folder, the program runs with MIRABO_INTRO=skip (assignments
# given here come later and win), and launch_program returns in Explore Mode. With
# STARTUP_AS_IS=1 nothing else is added: the test meets the intro and the boxes itself.
launch_program() { # folder output-file [environment assignments...]
  local folder=$1 out=$2
  shift 2
  local extra=(MIRABO_UI_LOG=1)
  if [ "${STARTUP_AS_IS:-0}" != 1 ]; then
    settle_program_folder "$folder"
    extra=(MIRABO_INTRO=skip MIRABO_UI_LOG=1)
  fi
  UI_OUT=$out
  (cd "$folder" && exec env "${extra[@]}" "$@" ./mirabo) >"$out" 2>&1 &
  pid=$!
  id=$(wait_for_window $pid) || { cat "$out" >&2; fail "no window appeared"; }
  [ "${STARTUP_AS_IS:-0}" = 1 ] && return 0
  pass_startup "$out"
}

# Starts the program in an 800 x 600 window on a fractal of its shipped library as the start-up
# fractal (Data/Standard.INI), with an empty My_Fractals folder to save into. Sets app, pid, id,
# UI_OUT (launch_program), the window's X and Y, and crop: the picture without the top and
# bottom console rows (status texts), which deep_shot takes.
launch_on_library_fractal() { # name (Fractal_Types/<name>.ini)
  app="$WORK/app"
  make_program_folder "$app"
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\nUSER_NAME=Tester\n' \
    >"$app/Mirabo.ini"
  cp "$app/Fractal_Types/$1.ini" "$app/Data/Standard.INI" ||
    fail "no $1.ini in the fractal library"
  mkdir -p "$app/My_Fractals"
  launch_program "$app" "$WORK/out"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  crop="800x552+$((X))+$((Y + 24))"
}

# The picture (crop) as $WORK/<name>.png, copied into the folder DEEP_SHOTS when that is set.
deep_shot() { # name
  kill -0 $pid 2>/dev/null || { cat "$WORK/out"; fail "the program ended before '$1'"; }
  import -window root -crop "$crop" +repage "$WORK/$1.png" || fail "screenshot $1 failed"
  if [ -n "${DEEP_SHOTS:-}" ]; then mkdir -p "$DEEP_SHOTS" && cp "$WORK/$1.png" "$DEEP_SHOTS/"; fi
}

# ---- waiting for what the program says (its UI log, see README "Tests") ---------------------
# Every wait has a time-out of UI_TIMEOUT seconds (60, or 150 in the sanitizer builds) and
# gives up at once when the program (pid) has ended; a failed wait ends the test with the
# last lines the program printed.
ui_timeout() {
  if [ -n "${UI_TIMEOUT:-}" ]; then echo "$UI_TIMEOUT"
  elif [ -n "${MIRABO_SANITIZED:-}" ]; then echo 150
  else echo 60; fi
}

# How often the whole line is in the file (0 when the file is missing).
line_count() { # file line
  local n
  n=$(grep -c -x -F -e "$2" "$1" 2>/dev/null) || true
  echo "${n:-0}"
}

# Runs the command (its output hidden) until it succeeds; false after the time-out, or when
# the program (pid) has ended and one last try fails too.
poll_until() { # command...
  local end=$((SECONDS + $(ui_timeout)))
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -ge "$end" ] && return 1
    if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
      "$@" >/dev/null 2>&1
      return
    fi
    sleep 0.05
  done
}

# As poll_until, but a command that never succeeds fails the test with what it waited for
# and the last lines the program printed (UI_OUT).
wait_until() { # description command...
  local what=$1
  shift
  poll_until "$@" && return 0
  local why="within $(ui_timeout) s"
  [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && why="before the program ended"
  if [ -n "${UI_OUT:-}" ]; then
    echo "---- the last lines of $UI_OUT:" >&2
    tail -n 25 "$UI_OUT" >&2
  fi
  fail "no $what $why"
}

has_line() { [ "$(line_count "$1" "$2")" -ge "${3:-1}" ]; }  # file line [count]
# True once the whole line has appeared count times (default once); false as poll_until.
line_appears() { poll_until has_line "$@"; }  # file line [count]
# As line_appears, but a line that does not come fails the test (as wait_until).
wait_line() { # file line [count]
  local UI_OUT=$1
  wait_until "line '$2' (occurrence ${3:-1})" has_line "$@"
}

# The same for the output of the program started last (UI_OUT).
ui_count() { line_count "$UI_OUT" "$1"; }  # line
ui_wait() { wait_line "$UI_OUT" "$@"; }     # line [count]
# Presses the keys (xdotool key arguments), then waits for one more of the line than there
# was before the keys: the answer to these keys, never an earlier one.
ui_press() { # line key...
  local line=$1 before
  shift
  before=$(ui_count "$line")
  xdotool key "$@"
  ui_wait "$line" $((before + 1))
}
# Presses the keys, then waits for one more wait line of a kind of screen, whatever its title
# ("ui: wait <kind>: ..."), and sets UI_LINE to that line: for screens whose title a test
# does not spell out.
kind_count() { grep -c "^ui: wait $1: " "$UI_OUT" 2>/dev/null || true; }  # kind
kind_more() { [ "$(kind_count "$1")" -gt "$2" ]; }                       # kind count
ui_press_kind() { # kind key...
  local kind=$1 before
  shift
  before=$(kind_count "$kind")
  xdotool key "$@"
  wait_until "new '$kind' screen waiting" kind_more "$kind" "$before"
  UI_LINE=$(grep "^ui: wait $kind: " "$UI_OUT" | tail -n 1)
}
# Runs a command (a click, a close request), then waits as ui_press does.
ui_after() { # line command...
  local line=$1 before
  shift
  before=$(ui_count "$line")
  "$@"
  ui_wait "$line" $((before + 1))
}

# Presses the keys one at a time, each once the line has come once more than before it: for a
# screen that logs the same wait after every key (a form's fields), so that no key is sent
# before the one ahead of it has been handled.
ui_keys() { # line key...
  local line=$1 k
  shift
  for k in "$@"; do ui_press "$line" "$k"; done
}
# Types the text one character at a time, each once the screen says it waits again.
ui_type() { # line text
  local line=$1 text=$2 i before
  for ((i = 0; i < ${#text}; i++)); do
    before=$(ui_count "$line")
    xdotool type -- "${text:i:1}"
    ui_wait "$line" $((before + 1))
  done
}
# Moves the pointer to x y of the window (id) and, when that moved it, waits for the line (a
# frame's wait): a pointer already there sends no motion and draws nothing.
ui_mousemove() { # line x y
  local line=$1 X Y WIDTH HEIGHT SCREEN WINDOW mx my
  eval "$(xdotool getwindowgeometry --shell "$id")"
  eval "$(xdotool getmouselocation --shell | sed 's/^X=/mx=/; s/^Y=/my=/; /^SCREEN=/d; /^WINDOW=/d')"
  [ "$mx" = $((X + $2)) ] && [ "$my" = $((Y + $3)) ] && return 0
  ui_after "$line" xdotool mousemove --window "$id" "$2" "$3"
}

# Holds a key (Prior) or a mouse button (button1) down for the seconds given, then lets go
# and waits for the line (a frame's wait). The sleep stays: a flight's length is the time it
# is held (the program scales each step by the frame's time), and a test that zooms into the
# picture's black centre for longer sees nothing more change. It begins once the frame loop
# has taken the press ("ui: key: ...", "ui: button: N"): a program that got no time during
# the hold would otherwise read the press and the release together, a click that holds
# nothing.
pressed_count() { grep -c -e "$1" "$UI_OUT" 2>/dev/null || true; }  # pattern
pressed_more() { [ "$(pressed_count "$1")" -gt "$2" ]; }             # pattern count
hold_for() { # line key|buttonN seconds
  local line=$1 what=$2 down up taken before
  case $what in
    button*) down="mousedown ${what#button}" up="mouseup ${what#button}"
      taken="^ui: button: ${what#button}\$" ;;
    *) down="keydown $what" up="keyup $what" taken="^ui: key: " ;;
  esac
  before=$(pressed_count "$taken")
  xdotool $down
  wait_until "press of $what taken" pressed_more "$taken" "$before"
  sleep "$3"
  ui_after "$line" xdotool $up
}

# The start-up log line "startup: <what>" for the count-th time; false on time-out.
wait_startup_line() { # output-file what [count]
  line_appears "$1" "startup: $2" "${3:-1}"
}

# Makes sure keys reach the window: without a window manager the keyboard focus follows the
# pointer, which the program puts into its window at start-up; it is moved in only if it is
# elsewhere.
pointer_into_window() {
  local X Y WIDTH HEIGHT SCREEN WINDOW mx my
  eval "$(xdotool getwindowgeometry --shell "$id")"
  eval "$(xdotool getmouselocation --shell | sed 's/^X=/mx=/; s/^Y=/my=/; /^SCREEN=/d; /^WINDOW=/d')"
  if [ "$mx" -lt "$X" ] || [ "$my" -lt "$Y" ] || [ "$mx" -ge $((X + WIDTH)) ] ||
    [ "$my" -ge $((Y + HEIGHT)) ]; then
    xdotool mousemove --window "$id" $((WIDTH / 2)) $((HEIGHT / 2))
  fi
}

# Passes the start-up of the program started last (pid, id) as a user does: a key once the
# welcome box shows, Escape once the main menu shows, then waits until the frame loop runs.
# Each key is pressed only after the box has said it waits (boxes forget earlier keys).
pass_startup() { # output-file
  local out=$1
  wait_startup_line "$out" "welcome box" || { cat "$out" >&2; fail "no welcome box"; }
  pointer_into_window
  xdotool key Return
  wait_startup_line "$out" "main menu" ||
    { cat "$out" >&2; fail "no main menu after the welcome box"; }
  xdotool key Escape
  wait_startup_line "$out" "ready" || { cat "$out" >&2; fail "the start-up did not end"; }
  # The first frame is drawn and nothing is left to do: keys from now on reach the frame loop.
  local UI_OUT=$out
  wait_until "first frame" kind_more frame 0
}

# Starts the program in a window of W x H in a fresh program folder; sets app, pid and id.
start_windowed() { # width height
  app="$WORK/app"
  make_program_folder "$app"
  printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=%s\nRESOLUTION_Y=%s\nMAX_FPS=60\n' "$1" "$2" \
    >"$app/Mirabo.ini"
  launch_program "$app" "$WORK/out"
}

# Waits up to 30 s for the window titled "Mirabo " and prints its id; gives up at once when
# the given program process has ended.
wait_for_window() { # [pid]
  local id=""
  for _ in $(seq 1 300); do
    id=$(xdotool search --name '^Mirabo $' 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -n "${1:-}" ] && ! kill -0 "$1" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s for a background process of this shell and sets EXIT_CODE (its exit
# status, or "timeout"). Not for use inside $(...): only this shell can wait for its jobs.
wait_exit() { # pid
  local pid=$1
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    EXIT_CODE=timeout
    return
  fi
  wait "$pid"
  EXIT_CODE=$?
}

# Starts a virtual X server of 1024 x 768 for the rest of the script, on a display number
# drawn at random from 100..899: tests that run at the same time, or one after another, then
# never meet on one display (a server that is still shutting down, or two servers taking the
# same lowest free number, had programs of one test open their window on another's screen).
in_xvfb() {
  [ -n "${MIRABO_IN_XVFB:-}" ] && return 0
  export MIRABO_IN_XVFB=1
  local n xvfb
  for _ in $(seq 1 50); do
    n=$((RANDOM % 800 + 100))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    : >"$WORK/display"
    # -displayfd: the server writes its number there once it accepts clients; a taken
    # number makes it exit instead. -noreset: an X server resets itself when its last client
    # goes, destroying every window and setting the keyboard focus back; here that happened
    # whenever the program restarted its display, or started while no xdotool was connected,
    # and the window it then opened lost keys or vanished while the program went on.
    Xvfb ":$n" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" \
      2>"$WORK/xvfb.log" &
    xvfb=$!
    for _ in $(seq 1 100); do
      [ -s "$WORK/display" ] && break
      kill -0 $xvfb 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$WORK/display" ] && kill -0 $xvfb 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
    kill $xvfb 2>/dev/null
  done
  cat "$WORK/xvfb.log"
  fail "the virtual X server did not start"
}

# ---- videos --------------------------------------------------------------------------------
# A wait for what takes longer than a screen to come (a video): three times the usual time-out.
long_wait() { UI_TIMEOUT=$(($(ui_timeout) * 3)) "$@"; }
# Ends the test as skipped where the encoder and its probe are missing.
need_encoder() {
  command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "no encoder: skipped"; exit 0; }
}
# "codec,width,height,pix_fmt,rate,frames" of a movie's first video stream.
probe() { # file
  ffprobe -v error -select_streams v:0 -count_frames -show_entries \
    stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 "$1" | tr -d '\n' | sed 's/,$//'
}
# The 640 x 480 window (at X, Y) as $WORK/<nn>_<name>.png, numbered in order, copied into the
# folder MIRABO_SHOTS when that is set.
SHOT_COUNT=0
window_shot() { # name
  SHOT_COUNT=$((SHOT_COUNT + 1))
  local file="$WORK/$(printf %02d $SHOT_COUNT)_$1.png"
  import -window root -crop "640x480+$X+$Y" +repage "$file" || fail "screenshot $1 failed"
  if [ -n "${MIRABO_SHOTS:-}" ]; then mkdir -p "$MIRABO_SHOTS" && cp "$file" "$MIRABO_SHOTS/"; fi
}
