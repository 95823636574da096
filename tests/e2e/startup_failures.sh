# Each start-up failure that can be provoked ends with its code and its message.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

expect_failure() { # name expected_code expected_message_fragment
  local app=$1 code
  (cd "$app" && exec ./mirabo) >"$WORK/out" 2>&1 </dev/null &
  wait_exit $!; code=$EXIT_CODE
  [ "$code" = "$2" ] || { cat "$WORK/out"; fail "$app: exit code $code, expected $2"; }
  grep -qF -- "$3" "$WORK/out" || { cat "$WORK/out"; fail "$app: message missing: $3"; }
  echo "$(basename "$app"): $code ok"
}

ini='[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=640\nRESOLUTION_Y=480\n'

app="$WORK/no-palette"; make_program_folder "$app"; printf "$ini" >"$app/Mirabo.ini"
rm -f "$app/Text_Mode_Palettes/EGA.dat"
expect_failure "$app" 252 "Can't load Text Mode Palette ''$app/Text_Mode_Palettes/EGA.dat'' for ASCII-Character rendering."

app="$WORK/bad-font"; make_program_folder "$app"; printf "$ini" >"$app/Mirabo.ini"
head -c 4000 /dev/urandom >"$app/Data/ASCII.fon"
expect_failure "$app" 249 "Can't initialize font."
grep -qF "Make sure that ASCII.fon is a valid bitmap font and has a fixed character width." "$WORK/out" || fail "font message text"

app="$WORK/named-font"; make_program_folder "$app"
printf "${ini}[EXPLORE_MODE]\nFONT_NAME=Missing.fon\n" >"$app/Mirabo.ini"
expect_failure "$app" 249 "Make sure that Missing.fon is a valid bitmap font"

app="$WORK/bad-mode"; make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=100000\nRESOLUTION_Y=100000\n' >"$app/Mirabo.ini"
expect_failure "$app" 253 "Can't initialize qSDL."

app="$WORK/bad-grid"; make_program_folder "$app"
printf "${ini}[EXPLORE_MODE]\nCHARS_HORZ=100000\nCHARS_VERT=100000\n" >"$app/Mirabo.ini"
expect_failure "$app" 250 "Can't initialize screen buffer."

# A settings file of junk is no failure: defaults apply (and it stays as it was).
app="$WORK/junk-ini"; make_program_folder "$app"
head -c 3000 /dev/urandom >"$app/Mirabo.ini"
printf "\n${ini}" >>"$app/Mirabo.ini"
# Without the intro the close reaches the welcome box; with no nickname yet, the program then
# ends in order.
(cd "$app" && exec env MIRABO_INTRO=skip ./mirabo) >"$WORK/out" 2>&1 &
pid=$!
id=$(wait_for_window) || { cat "$WORK/out"; fail "junk settings file stopped the start"; }
"$HELPERS/mirabo-test-xclose" "$id"
wait_exit $pid; code=$EXIT_CODE
[ "$code" = "0" ] || fail "junk settings: exit code $code"
echo "startup failures: ok"
