# Every option mirabo-render's parser accepts is in its --help, its manual page and its bash
# completion, so that a new option cannot be left out of any of them; both programs tell the
# project's version and answer --help without a window.
source "$(dirname "$0")/lib.bash"
src=$(cd "$(dirname "$0")/../.." && pwd)
render="$PROGRAM_FOLDER/mirabo-render"

# The options the parser knows: every string literal of the source that is an option name
# alone ("--size", "-o"), whether compared one by one or held in a table.
grep -oE '"--?[a-z][-a-z]*"' "$src/src/cli/render_options.cpp" | tr -d '"' | sort -u >"$WORK/parser"
[ "$(wc -l <"$WORK/parser")" -ge 15 ] || fail "found only $(wc -l <"$WORK/parser") options in the parser"

"$render" --help >"$WORK/help.txt" || fail "--help did not exit with 0"
# Options as the help lists them: "  --name ARG  text" and "  -h, --help  text".
grep -E '^  -' "$WORK/help.txt" | sed -E 's/^  //; s/  .*//; s/, / /' |
  awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^-/) print $i }' | sort -u >"$WORK/help"

# Options as the manual page lists them (its .TP entries, rendered).
MANWIDTH=80 man -l "$src/desktop/man/mirabo-render.1" 2>/dev/null |
  sed -n '/^OPTIONS/,/^[A-Z]/p' | grep -E '^       -' |
  grep -oE '(^|[ ,])-[-a-z]+' | tr -d ' ,' | sort -u >"$WORK/man"

# Options the completion offers after "-".
bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1/desktop/completion/mirabo-render"
  COMP_WORDS=(mirabo-render -); COMP_CWORD=1; COMP_LINE="mirabo-render -"; COMP_POINT=15
  _mirabo_render "$2" - mirabo-render
  printf "%s\n" "${COMPREPLY[@]}"' _ "$src" "$render" | sort -u >"$WORK/completion"

status=0
for list in help man completion; do
  missing=$(comm -23 "$WORK/parser" "$WORK/$list")
  # The completion offers only the long form of an option that has both.
  [ "$list" = completion ] && missing=$(echo "$missing" | grep -vxF -e -h)
  if [ -n "$missing" ]; then
    echo "FAIL: the $list lacks: $(echo $missing)" >&2
    status=1
  fi
  extra=$(comm -13 "$WORK/parser" "$WORK/$list")
  if [ -n "$extra" ]; then
    echo "FAIL: the $list names options the parser does not know: $(echo $extra)" >&2
    status=1
  fi
done
[ $status = 0 ] || exit 1
echo "options in parser, help, manual page and completion: $(echo $(cat "$WORK/parser"))"

# One version everywhere: the project's, in both programs.
project=$(sed -nE 's/^project\(Mirabo VERSION ([0-9.]+).*/\1/p' "$src/CMakeLists.txt")
[ "$("$render" --version)" = "mirabo-render (Mirabo) $project" ] ||
  fail "mirabo-render --version: '$("$render" --version)', project $project"
# The window program answers without a display (with one it would fail to start instead).
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM_FOLDER/mirabo" --version) ||
  fail "mirabo --version exited with $?"
[ "$out" = "mirabo $project" ] || fail "mirabo --version: '$out', project $project"
env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM_FOLDER/mirabo" --help >"$WORK/mhelp" ||
  fail "mirabo --help exited with $?"
grep -qxF "  $PROGRAM_FOLDER/" "$WORK/mhelp" || fail "mirabo --help does not name its folder"
echo "version $project: ok"
