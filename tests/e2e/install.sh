# make install / make uninstall into a temporary prefix with a space in its name: the
# installed programs run from their links and keep their files in the installed program
# folder, a second installation keeps the user's files, uninstalling leaves exactly them,
# and whatever is in the way, or cannot be written, stops an installation before it writes.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"

src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(dirname "$PROGRAM_FOLDER")
prefix="$WORK/pre fix"
folder="$prefix/share/mirabo"

run_make() { # target prefix [more make arguments]
  make -s -C "$src" "$1" PREFIX="$2" BUILD_DIR="$build" NO_BUILD=1 "${@:3}"
}
# Every file and link under a folder, relative, sorted.
listing() { (cd "$1" && find . \( -type f -o -type l \) | sort); }

run_make install "$prefix" >"$WORK/install.out" 2>&1 || { cat "$WORK/install.out"; fail "make install"; }
cat "$WORK/install.out"

# --- The links lead into the program folder, and the programs find it through them.
for exe in mirabo mirabo-render; do
  [ -L "$prefix/bin/$exe" ] || fail "bin/$exe is not a link"
  [ "$(readlink -f "$prefix/bin/$exe")" = "$(readlink -f "$folder/$exe")" ] ||
    fail "bin/$exe leads to $(readlink -f "$prefix/bin/$exe")"
done
"$prefix/bin/mirabo" --help | grep -qxF "  $folder/" || fail "mirabo --help does not name $folder/"

# --- Everything for the desktop is where it belongs, and the validators accept it.
entry="$prefix/share/applications/mirabo.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qxF "Exec=\"$prefix/bin/mirabo\"" "$entry" || fail "Exec line: $(grep ^Exec= "$entry")"
grep -qxF "TryExec=$prefix/bin/mirabo" "$entry" || fail "TryExec line: $(grep ^TryExec= "$entry")"
appstreamcli validate --no-net "$prefix/share/metainfo/org.mirabo.Mirabo.metainfo.xml" ||
  fail "metainfo does not validate"
version=$("$prefix/bin/mirabo-render" --version | awk '{ print $NF }')
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/org.mirabo.Mirabo.metainfo.xml" ||
  fail "metainfo does not name version $version"
for page in man6/mirabo.6 man1/mirabo-render.1; do
  MANWIDTH=80 man --warnings -l "$prefix/share/man/$page" >"$WORK/page.txt" 2>"$WORK/page.err"
  [ $? = 0 ] && [ ! -s "$WORK/page.err" ] || { cat "$WORK/page.err"; fail "man $page warns"; }
  grep -q "Mirabo $version" "$WORK/page.txt" || fail "man $page does not show version $version"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x$size/apps/mirabo.png"
  [ "$(identify -format '%w %h %[channels]' "$icon")" = "$size $size srgba" ] ||
    fail "$icon: $(identify -format '%w %h %[channels]' "$icon")"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/mirabo.svg" || fail "no scalable icon"
[ -f "$prefix/share/bash-completion/completions/mirabo-render" ] || fail "no completion"

# --- The installed renderer draws a shipped fractal from another folder, in the standard
# palette of its own folder: the same picture as the build's renderer.
mkdir -p "$WORK/elsewhere"
cd "$WORK/elsewhere"
args=("Fractal_Types/Classic_Set.ini" --size 120x90 --threads 2)
"$prefix/bin/mirabo-render" "$folder/${args[0]}" "${args[@]:1}" -o installed.png ||
  fail "installed mirabo-render failed"
"$PROGRAM_FOLDER/mirabo-render" "$PROGRAM_FOLDER/${args[0]}" "${args[@]:1}" -o built.png
cmp -s installed.png built.png || fail "installed and built renderer draw different pictures"

# --- The installed window program, started from another folder, keeps its settings in the
# installed program folder and shows our icon.
# Without the intro the close reaches the welcome box; with no nickname yet, the program then
# ends in order (the run is counted before the box).
MIRABO_INTRO=skip "$prefix/bin/mirabo" >"$WORK/app.out" 2>&1 &
pid=$!
id=$(wait_for_window $pid) || { cat "$WORK/app.out"; fail "no window from the installed mirabo"; }
# The icon is set just after the window appears.
has_icon() {
  icon=$(xprop -id "$id" -notype -f _NET_WM_ICON 32c _NET_WM_ICON)
  [[ $icon == *=* ]]
}
UI_OUT=$WORK/app.out wait_until "window icon" has_icon
# Width, height, then ARGB pixels: the corner is transparent, the centre opaque.
read -r w h corner <<<"$(echo "$icon" | sed 's/^[^=]*= //; s/,//g' | awk '{ print $1, $2, $3 }')"
centre=$(echo "$icon" | sed 's/^[^=]*= //; s/,//g' | awk -v n=$((2 + 32 * 64 + 32 + 1)) '{ print $n }')
[ "$w $h" = "64 64" ] || fail "window icon is '$w x $h'"
[ $((corner >> 24)) = 0 ] || fail "window icon's corner is not transparent"
[ $((centre >> 24)) = 255 ] || fail "window icon's centre is not opaque"
"$HELPERS/mirabo-test-xclose" "$id" || fail "could not send the close request"
wait_exit $pid
[ "$EXIT_CODE" = 0 ] || { cat "$WORK/app.out"; fail "installed mirabo ended with $EXIT_CODE"; }
grep -q 'RUN_COUNT=1' "$folder/Mirabo.ini" || fail "no Mirabo.ini in the installed program folder"
[ -z "$(ls -A "$WORK/elsewhere" | grep -v -e installed.png -e built.png)" ] ||
  fail "the program wrote into its working folder: $(ls "$WORK/elsewhere")"
cd "$WORK"

# --- A second installation replaces what we ship, removes what we no longer ship and keeps
# the user's files byte for byte.
printf '[GENERAL]\nRUN_COUNT=7\nFULLSCREEN=0\n' >"$folder/Mirabo.ini"
cp "$folder/Fractal_Types/Classic_Set.ini" "$folder/My_Fractals/Mine.ini"
echo "my own edit" >>"$folder/My_Fractals/Mine.ini"
echo "picture" >"$folder/Screenshots/shot.png"
user_files=("Mirabo.ini" "My_Fractals/Mine.ini" "Screenshots/shot.png")
(cd "$folder" && md5sum "${user_files[@]}") >"$WORK/user.md5"
echo "damaged" >"$folder/Data/Standard.INI"
echo "from an older version" >"$folder/Data/Old.dat"
echo "f share/mirabo/Data/Old.dat" >>"$folder/.installed-files"
run_make install "$prefix" >"$WORK/install2.out" 2>&1 || { cat "$WORK/install2.out"; fail "second install"; }
(cd "$folder" && md5sum -c --quiet "$WORK/user.md5") || fail "a second install changed the user's files"
cmp -s "$folder/Data/Standard.INI" "$src/data/Data/Standard.INI" || fail "shipped file not replaced"
[ ! -e "$folder/Data/Old.dat" ] || fail "a file no longer shipped was left"

# --- Uninstalling leaves exactly the user's files, and says where.
run_make uninstall "$prefix" >"$WORK/uninstall.out" 2>&1 || { cat "$WORK/uninstall.out"; fail "uninstall"; }
cat "$WORK/uninstall.out"
grep -qF "your files stay in $folder" "$WORK/uninstall.out" || fail "uninstall does not say where files stay"
[ "$(listing "$prefix")" = "$(printf './share/mirabo/%s\n' "${user_files[@]}" | sort)" ] ||
  { listing "$prefix"; fail "uninstall left other files than the user's"; }
(cd "$folder" && md5sum -c --quiet "$WORK/user.md5") || fail "uninstall changed the user's files"
run_make uninstall "$prefix" >/dev/null 2>&1 || fail "a second uninstall failed"

# --- Things in the way: refused with their names, nothing written, nothing of theirs touched.
check_refused() { # what prefix expected-text-in-message
  local before
  before=$(cd "$2" && find . -printf '%p %s %y\n' | sort)
  run_make install "$2" >"$WORK/refused.out" 2>&1 && fail "$1: install was not refused"
  grep -qF "$3" "$WORK/refused.out" || { cat "$WORK/refused.out"; fail "$1: message lacks '$3'"; }
  [ "$(cd "$2" && find . -printf '%p %s %y\n' | sort)" = "$before" ] || fail "$1: something was written"
  echo "$1: $(grep -m 1 "^mirabo install: refused" "$WORK/refused.out")"
}
cases=(
  # what                   | path made beforehand       | made as
  "own file at a link      | bin/mirabo-render          | file"
  "own link at a link      | bin/mirabo                 | link"
  "folder at a file        | share/man/man6/mirabo.6    | folder"
  "file at a folder        | share/mirabo/Data          | file"
  "own file in the folder  | share/mirabo/Data/ASCII.fon | file"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r what path made <<<"$row"
  what=$(echo $what); path=$(echo $path); made=$(echo $made)
  p="$WORK/conflict $((n++))"
  mkdir -p "$(dirname "$p/$path")"
  case $made in
    file) echo "mine" >"$p/$path" ;;
    link) ln -s /bin/true "$p/$path" ;;
    folder) mkdir "$p/$path" ;;
  esac
  check_refused "$what" "$p" "$p/$path"
done

# --- A prefix that cannot be written: a clear error before anything is written, also when
# only a part of it is not writable. Root may write anywhere, so these run as nobody.
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 755 "$WORK"
if "${as_user[@]}" test -r "$src/Makefile" -a -x "$PROGRAM_FOLDER/mirabo-render"; then
  mkdir -p "$WORK/locked" "$WORK/part/bin"
  chmod 555 "$WORK/locked" "$WORK/part/bin"
  [ ${#as_user[@]} -gt 0 ] && chown 65534 "$WORK/part"
  for p in "$WORK/locked/prefix" "$WORK/part"; do
    if "${as_user[@]}" make -s -C "$src" install PREFIX="$p" BUILD_DIR="$build" NO_BUILD=1 \
      >"$WORK/ro.out" 2>&1; then
      fail "install into unwritable $p succeeded"
    fi
    grep -q "cannot write to" "$WORK/ro.out" || { cat "$WORK/ro.out"; fail "unclear error for $p"; }
    echo "unwritable $p: $(head -n 2 "$WORK/ro.out" | tail -n 1)"
  done
  [ ! -e "$WORK/locked/prefix" ] || fail "something was made in the unwritable prefix"
  [ "$(cd "$WORK/part" && find . | sort | tr '\n' ' ')" = ". ./bin " ] ||
    fail "a partly unwritable prefix was half-installed: $(cd "$WORK/part" && find .)"
else
  echo "unwritable prefix: skipped (the source tree is not readable by an unprivileged user)"
fi
echo "install: ok"
