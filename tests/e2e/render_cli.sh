# The headless renderer as a script uses it: pictures, indices, thread-independence and a
# one-line error with exit status 2 for every kind of bad request.
source "$(dirname "$0")/lib.bash"
render="$PROGRAM_FOLDER/mirabo-render"

expect_error() { # description, args...
  local what=$1
  shift
  "$render" "$@" >"$WORK/out" 2>"$WORK/err"
  local code=$?
  [ "$code" = 2 ] || fail "$what: exit status $code, expected 2"
  [ "$(wc -l <"$WORK/err")" = 1 ] || { cat "$WORK/err"; fail "$what: expected one line on standard error"; }
  grep -q '^mirabo-render: ' "$WORK/err" || fail "$what: message does not name the program"
  echo "$what: $(cat "$WORK/err")"
}

expect_error "unknown option" --frobnicate
expect_error "malformed integer" --iterations 12x
expect_error "malformed real" --bailout abc
expect_error "missing values" --view 1 2 3
expect_error "size too small" --size 9x100
expect_error "size too large" --size 16384x10
expect_error "malformed size" --size 100
expect_error "bad supersampling" --supersample 1
expect_error "bad thread count" --threads 17
expect_error "unreadable palette" --palette "$WORK/none.map"
expect_error "unreadable fractal file" "$WORK/none.ini"
expect_error "unwritable output" --size 10x10 -o "$WORK/no/such/folder/x.png"
expect_error "output type" --size 10x10 -o "$WORK/x.xyz"

# Indices: a binary 8-bit PGM of the requested size, top row first. The default view's
# top-left pixel lies outside the set and its centre row crosses the set (index 255).
"$render" --size 64x48 --indices "$WORK/a.pgm" || fail "indices render failed"
header=$(head -c 13 "$WORK/a.pgm")
[ "$header" = "$(printf 'P5\n64 48\n255\n')" ] || fail "PGM header is '$header'"
[ "$(stat -c %s "$WORK/a.pgm")" = $((13 + 64 * 48)) ] || fail "PGM size"
first=$(tail -c $((64 * 48)) "$WORK/a.pgm" | head -c 1 | od -An -tu1 | tr -d ' ')
[ "$first" -lt 255 ] || fail "top-left pixel is inside the set"
od -An -tu1 -v "$WORK/a.pgm" | tr -s ' ' '\n' | grep -qx 255 || fail "no pixel inside the set"

# The same picture for every thread count, also for a random formula and supersampling.
for args in "--formula 1" "--formula 100 --seed 9 --modifiers 0.1 0.1 0.1 0" "--formula 402 --modifiers 8 1.5 1 1" "--supersample 3"; do
  for t in 1 2 3 16; do
    # shellcheck disable=SC2086
    "$render" --size 97x61 --threads $t $args --indices "$WORK/t$t.pgm" || fail "render $args"
  done
  for t in 2 3 16; do
    cmp -s "$WORK/t1.pgm" "$WORK/t$t.pgm" || fail "$args differs between 1 and $t threads"
  done
done

# Pictures in both formats, readable by an image tool, with the requested size.
"$render" --size 120x80 -o "$WORK/p.png" --time >"$WORK/time" || fail "PNG render failed"
grep -Eq '^[0-9]+\.[0-9]+$' "$WORK/time" || fail "--time printed '$(cat "$WORK/time")'"
"$render" --size 120x80 -o "$WORK/p.bmp" || fail "BMP render failed"
[ "$(identify -format '%w %h' "$WORK/p.png")" = "120 80" ] || fail "PNG size"
[ "$(identify -format '%w %h' "$WORK/p.bmp")" = "120 80" ] || fail "BMP size"
# PNG and BMP are written by the renderer itself. The PNG decodes to the very pixels the image
# converter makes of the renderer's bitmap (which is how every PNG was made before), over
# formulas, sizes and options that give few or many colours.
for args in "--size 120x80" "--size 333x201 --formula 100 --seed 9 --modifiers 0.1 0.1 0.1 0" \
  "--size 64x300 --formula 402 --modifiers 8 1.5 1 1" "--size 250x140 --supersample 3 --logo"; do
  # shellcheck disable=SC2086
  "$render" $args -o "$WORK/own.png" && "$render" $args -o "$WORK/own.bmp" || fail "render $args"
  convert -quality 100 -format png -define png:exclude-chunks=date,time "$WORK/own.bmp" \
    "$WORK/converted.png" || fail "converter on $args"
  convert "$WORK/own.png" rgb:"$WORK/own.rgb" && convert "$WORK/converted.png" rgb:"$WORK/converted.rgb" ||
    fail "decoding $args"
  cmp -s "$WORK/own.rgb" "$WORK/converted.rgb" || fail "$args: the PNG's pixels differ from the converter's"
  [ "$(identify -format '%w %h' "$WORK/own.png")" = "$(identify -format '%w %h' "$WORK/own.bmp")" ] ||
    fail "$args: PNG and BMP sizes differ"
done
# A fractal file gives the starting values; options given beside it replace them.
printf '[FRACTAL]\nFUNCTION_NO=1\nITERATIONS=100\nMAGNITUDE=4.0\nMODIFIER_1=1.0\nMODIFIER_2=2.0\nX1=-1.5\nY1=-1.0\nX2=0.5\nY2=1.0\nFIXED_ASPECT_RATIO=1\n' >"$WORK/f.ini"
"$render" "$WORK/f.ini" --size 80x60 --indices "$WORK/file.pgm" || fail "render of a fractal file"
"$render" --size 80x60 --iterations 100 --bailout 4 --view -1.5 -1 0.5 1 --fixed-aspect --indices "$WORK/opts.pgm"
cmp -s "$WORK/file.pgm" "$WORK/opts.pgm" || fail "the file's values differ from the same values as options"
"$render" "$WORK/f.ini" --size 80x60 --iterations 20 --indices "$WORK/file20.pgm"
"$render" --size 80x60 --iterations 20 --bailout 4 --view -1.5 -1 0.5 1 --fixed-aspect --indices "$WORK/opts20.pgm"
cmp -s "$WORK/file20.pgm" "$WORK/opts20.pgm" || fail "--iterations did not replace the file's value"
cmp -s "$WORK/file.pgm" "$WORK/file20.pgm" && fail "--iterations had no effect"
echo "render command: ok"
