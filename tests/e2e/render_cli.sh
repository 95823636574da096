# The headless renderer as a script uses it: pictures, indices, thread-independence and a
# one-line error with exit status 2 for every kind of bad request.
source "$(dirname "$0")/lib.bash"
render="$PROGRAM_FOLDER/mirabo-render"

# Every refusal is made within 1 GiB of address space: nothing an input names is allocated
# before it is checked. (AddressSanitizer's shadow memory needs more: not under it.)
limited() {
  if [ -n "${MIRABO_SANITIZED:-}" ]; then
    "$@"
  else
    (ulimit -v 1048576 && "$@")
  fi
}

expect_error() { # description, args...
  local what=$1
  shift
  limited "$render" "$@" >"$WORK/out" 2>"$WORK/err"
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

# ---- posters ---------------------------------------------------------------------------
# Every refusal comes before any work: one line, exit status 2, and nothing under the
# output's name (nor a scratch file beside it).
mkdir -p "$WORK/o"
expect_refusal() { # description, text the message holds, args...
  local what=$1 says=$2
  shift 2
  expect_error "$what" "$@"
  grep -qF -- "$says" "$WORK/err" || fail "$what: the message does not say '$says'"
  [ -z "$(ls -A "$WORK/o")" ] || fail "$what: left $(ls -A "$WORK/o")"
}
ln -s /dev/full "$WORK/full.png"
printf 'not a part' >"$WORK/junk.part"
while IFS='|' read -r what says args; do
  # shellcheck disable=SC2086
  expect_refusal "$what" "$says" $args
done <<EOF
rows outside the picture|are not rows of a picture 100 rows high|--size 100x100 --rows 50..100 --part $WORK/o/p.part
rows reversed|is reversed|--size 100x100 --rows 9..3 --part $WORK/o/p.part
rows malformed|malformed row range|--size 100x100 --rows 3-9 --part $WORK/o/p.part
rows without a part|--rows needs --part|--size 100x100 --rows 0..9
size 0|outside 10..2147483647|--size 0x100 -o $WORK/o/x.png
size negative|outside 10..2147483647|--size 100x-100 -o $WORK/o/x.png
size beyond PNG's limit|outside 10..2147483647|--size 2147483648x100 -o $WORK/o/x.png
anti-aliased beyond PNG's limit|at most 1073741823 pixels a side|--size 1073741824x10 --antialias -o $WORK/o/x.png
BMP beyond 4 GiB|BMP file holds at most 4 GiB|--size 40000x40000 -o $WORK/o/x.bmp
heightmap beyond Targa's limit|at most 65535 pixels a side|--size 70000x10 --heightmap $WORK/o/x.tga
converter format beyond its limit|JPG picture is at most 16383x16383|--size 16384x100 -o $WORK/o/x.jpg
no file beyond memory's limit|kept in memory|--size 16384x100
a file larger than the disk|not enough room on the disk|--size 100000x2000000000 -o $WORK/o/x.png
a full disk|No space left on device|--size 100x100 -o $WORK/full.png
a full disk for the indices|No space left on device|--size 100x100 --indices /dev/full
a missing folder (PNG)|the folder '$WORK/o/none' does not exist|--size 20x20 -o $WORK/o/none/x.png
a missing folder (JPG)|the folder '$WORK/o/none' does not exist|--size 20x20 -o $WORK/o/none/x.jpg
an unknown formula|there is no formula 9999|--size 20x20 --formula 9999
no iterations|--iterations must be 1 or more|--size 20x20 --iterations 0
negative iterations|--iterations must be 1 or more|--size 20x20 --iterations -5
a centre of junk|malformed number for --centre|--centre junk 0 --height 1 -o $WORK/o/x.png
an infinite centre|malformed number for --centre|--centre inf 0 --height 1 -o $WORK/o/x.png
a centre not a number|malformed number for --centre|--centre 0 nan --height 1 -o $WORK/o/x.png
a height of 0|--height must be greater than 0|--centre 0 0 --height 0 -o $WORK/o/x.png
a negative height|--height must be greater than 0|--centre 0 0 --height -2 -o $WORK/o/x.png
a height beyond the deepest view|below 1e-4200|--centre 0 0 --height 1e-100000 -o $WORK/o/x.png
a part that is no part|$WORK/junk.part|--join $WORK/o/j.png $WORK/junk.part
EOF
expect_refusal "a centre of 100,000 digits" "it takes at most 5000" \
  --centre "0.$(printf '%0100000d' 7)" 0 --height 1 -o "$WORK/o/x.png"
[ -c /dev/full ] || fail "/dev/full was replaced"

# Parts of any number of jobs join into the very bytes of one whole run; the join refuses
# parts that do not make one picture, leaving nothing.
pic=(--size 203x157 --iterations 50 --logo --supersample 2 --threads 2)
"$render" "${pic[@]}" -o "$WORK/whole.png" || fail "the whole run"
for n in 1 2 3 7; do
  mapfile -t ranges < <("$render" "${pic[@]}" --split $n)
  [ "${#ranges[@]}" = $n ] || fail "--split $n printed ${ranges[*]}"
  parts=()
  for i in "${!ranges[@]}"; do
    "$render" "${pic[@]}" --threads $((i % 3 + 1)) --rows "${ranges[$i]}" \
      --part "$WORK/b$n-$i.part" || fail "band ${ranges[$i]} of $n"
    parts+=("$WORK/b$n-$i.part")
  done
  # Given in any order.
  mapfile -t reversed < <(printf '%s\n' "${parts[@]}" | sort -r)
  "$render" --join "$WORK/joined$n.png" "${reversed[@]}" || fail "join of $n"
  cmp -s "$WORK/whole.png" "$WORK/joined$n.png" || fail "$n bands joined differ from one run"
done
head -c 3000 "$WORK/b3-1.part" >"$WORK/cut.part"
"$render" --size 203x157 --iterations 51 --rows 0..49 --part "$WORK/other.part" || fail "other part"
"$render" "${pic[@]}" --rows 40..104 --part "$WORK/over.part" || fail "overlapping part"
while IFS='|' read -r what says parts; do
  # shellcheck disable=SC2086
  expect_refusal "join: $what" "$says" --join "$WORK/o/j.png" $parts
done <<EOF
a missing part|rows|$WORK/b3-0.part $WORK/b3-2.part
a repeated part|repeats|$WORK/b3-0.part $WORK/b3-0.part $WORK/b3-1.part $WORK/b3-2.part
an overlapping part|$WORK/over.part|$WORK/b3-0.part $WORK/over.part $WORK/b3-2.part
a part of another picture|$WORK/other.part|$WORK/other.part $WORK/b3-1.part $WORK/b3-2.part
a truncated part|$WORK/cut.part|$WORK/b3-0.part $WORK/cut.part $WORK/b3-2.part
EOF

# A PNG of ours carries its fractal and palette: rendered again from the picture alone it is
# the same file, and at another size the same picture as from the options.
palette=$(find "$PROGRAM_FOLDER/Graphics_Mode_Palettes" -iname '*.map' | sort | head -1)
look=(--formula 100 --seed 9 --modifiers 0.1 0.1 0.1 0 --iterations 80 --rotation 0.3
  --view -1.9 -1.2 0.6 1.1 --palette "$palette")
"$render" "${look[@]}" --size 150x90 -o "$WORK/look.png" || fail "render of the look"
"$render" "$WORK/look.png" --size 150x90 -o "$WORK/again.png" || fail "render from the picture"
cmp -s "$WORK/look.png" "$WORK/again.png" || fail "the picture rendered from its own text differs"
"$render" "${look[@]}" --size 61x97 --indices "$WORK/look.pgm" -o "$WORK/look2.bmp" || fail "render at 61x97"
"$render" "$WORK/look.png" --size 61x97 --indices "$WORK/again.pgm" -o "$WORK/again2.bmp" ||
  fail "render from the picture at 61x97"
cmp -s "$WORK/look.pgm" "$WORK/again.pgm" || fail "the picture's fractal differs at another size"
cmp -s "$WORK/look2.bmp" "$WORK/again2.bmp" || fail "the picture's palette differs at another size"
expect_refusal "a PNG without a fractal" "carries no fractal" "$WORK/converted.png" --size 20x20 \
  -o "$WORK/o/x.png"

# The view by its centre and height is the view of the same edges; far below double's
# precision it still has a picture.
"$render" --size 80x60 --centre -0.7 0 --height 3 --indices "$WORK/centre.pgm" || fail "--centre"
"$render" --size 80x60 --view -2.7 -1.5 1.3 1.5 --indices "$WORK/edges.pgm" || fail "--view"
cmp -s "$WORK/centre.pgm" "$WORK/edges.pgm" || fail "--centre -0.7 0 --height 3 differs from its edges"
"$render" --size 48x36 --iterations 50000 --height 1e-20 --indices "$WORK/deep.pgm" --centre \
  -0.743643887037158704752191506114774 0.131825904205311970493132056385139 || fail "deep --centre"
[ "$(tail -c $((48 * 36)) "$WORK/deep.pgm" | od -An -tu1 -v | tr -s ' ' '\n' | sort -u | wc -l)" -gt 3 ] ||
  fail "the view at 1e-20 is flat"

# --frames-dir makes the folder it names.
printf '[FRACTAL]\nFUNCTION_NO=1\n\n[WAYPOINT_001]\nITERATIONS=32\nTRANSITION_TIME=0\n\n[WAYPOINT_002]\nITERATIONS=32\nTRANSITION_TIME=1\n' >"$WORK/flight.ini"
"$render" "$WORK/flight.ini" --video "$WORK/flight.gif" --fps 2 --size 16x16 --frames 1..1 \
  --frames-dir "$WORK/new/frames" || fail "a video into a new frames folder"
[ -s "$WORK/new/frames/Frame_00001.jpg" ] || fail "no frame in the new folder"

# Progress, asked for off a terminal: lines on standard error, the last one complete; none
# unasked.
"$render" --size 64x300 --progress -o "$WORK/p.png" 2>"$WORK/progress" || fail "--progress"
tail -1 "$WORK/progress" | grep -q '^mirabo-render: 300 of 300 rows (100.0 %), .* in all$' ||
  fail "progress ended with '$(tail -1 "$WORK/progress")'"
"$render" --size 64x300 -o "$WORK/p.png" 2>"$WORK/quiet" || fail "render without --progress"
[ ! -s "$WORK/quiet" ] || fail "progress shown off a terminal: $(cat "$WORK/quiet")"
echo "posters: ok"

# ---- hostile and careless inputs -------------------------------------------------------
# A picture's fractal text rewritten by a Python expression on it (t), its CRC made again;
# a part's PNG header or band garbled, its check sums made again.
png_text() { # in out expression
  python3 - "$@" <<'PY'
import re, struct, sys, zlib
src, dst, expr = sys.argv[1:4]
data = open(src, "rb").read()
out, at = bytearray(data[:8]), 8
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + size]
    if kind == b"iTXt" and body.startswith(b"Mirabo fractal\0"):
        t = body[19:].decode()
        body = body[:19] + eval(expr).encode()
    out += struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    at += 12 + size
open(dst, "wb").write(out)
PY
}
part_edit() { # in out what (header: its IHDR made 16-bit; band: a band's bytes garbled)
  python3 - "$@" <<'PY'
import struct, sys, zlib
src, dst, what = sys.argv[1:4]
p = bytearray(open(src, "rb").read())
body = p[:-28]
header = struct.unpack("<Q", body[72:80])[0]
if what == "header":
    ihdr = 80 + 8
    body[ihdr + 16] = 16
    body[ihdr + 21:ihdr + 25] = struct.pack(">I", zlib.crc32(bytes(body[ihdr + 4:ihdr + 21])))
else:
    at = 80 + header
    at += 8 + struct.unpack("<Q", body[at:at + 8])[0]  # the settings
    chunk = at + 40                                     # the first band's first IDAT chunk
    size = struct.unpack(">I", body[chunk:chunk + 4])[0]
    for i in range(chunk + 8 + 2, chunk + 8 + size - 4):
        body[i] ^= 0x5A
    body[chunk + 8 + size:chunk + 12 + size] = struct.pack(
        ">I", zlib.crc32(bytes(body[chunk + 4:chunk + 8 + size])))
open(dst, "wb").write(body + b"MIRABO-PART-END\n" + struct.pack("<QI", len(body), zlib.crc32(body)))
PY
}
# The fractal text of a picture as a fractal file.
png_ini() { # in out
  python3 - "$@" <<'PY'
import struct, sys
src, dst = sys.argv[1:3]
data, at = open(src, "rb").read(), 8
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"iTXt" and data[at + 8:at + 23] == b"Mirabo fractal\0":
        open(dst, "wb").write(data[at + 8 + 19:at + 8 + size])
    at += 12 + size
PY
}
# Two compressed texts that inflate to 64 MiB each (64 KiB each in the file).
python3 - "$WORK/look.png" "$WORK/bomb.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
body = b"Mirabo fractal\0\1\0\0\0" + zlib.compress(b"\0" * (64 << 20), 9)
chunk = struct.pack(">I", len(body)) + b"iTXt" + body + struct.pack(">I", zlib.crc32(b"iTXt" + body))
open(sys.argv[2], "wb").write(data[:33] + chunk + chunk + data[33:])
PY
cp "$WORK/look.png" "$WORK/flipped.png"
at=$(grep -abo 'ITERATIONS=' "$WORK/flipped.png" | head -1 | cut -d: -f1)
printf '9' | dd of="$WORK/flipped.png" bs=1 seek=$((at + 11)) conv=notrunc status=none
convert "$WORK/look.png" "jpg:$WORK/jpeg.png"
: >"$WORK/empty.png"
cp "$WORK/b3-0.part" "$WORK/part.png"
png_text "$WORK/look.png" "$WORK/formula.png" 're.sub(r"FUNCTION_NO=\d+", "FUNCTION_NO=99999", t)'
png_text "$WORK/look.png" "$WORK/nobail.png" 're.sub(r"MAGNITUDE=[^\n]*", "MAGNITUDE=-5", t)'
png_text "$WORK/look.png" "$WORK/junkdeep.png" \
  't.replace("[FRACTAL]\n", "[FRACTAL]\nCENTRE_X=junk\nCENTRE_Y=0\nWIDTH=1e-30\nHEIGHT=1e-30\n", 1)'
png_ini "$WORK/junkdeep.png" "$WORK/junkdeep.ini"
"$render" --centre -0.1 0.1 --height 1e-30 --size 10x10 --iterations 64 -o "$WORK/deep.png" ||
  fail "a deep picture"
png_text "$WORK/deep.png" "$WORK/deepmany.png" 're.sub(r"ITERATIONS=\d+", "ITERATIONS=10000000", t)'
png_ini "$WORK/deepmany.png" "$WORK/deepmany.ini"
printf 'just some notes\nnothing more\n' >"$WORK/notes.ini"
"$render" --size 203x157 --iterations 50 --logo --supersample 3 --threads 2 --rows 50..104 \
  --part "$WORK/ss3.part" || fail "a part of other settings"
part_edit "$WORK/b3-1.part" "$WORK/header.part" header
part_edit "$WORK/b3-1.part" "$WORK/garbled.part" band
while IFS='|' read -r what says args; do
  # shellcheck disable=SC2086
  expect_refusal "$what" "$says" $args
done <<EOF
a text that inflates beyond bounds|grows beyond 16 MiB|$WORK/bomb.png --size 20x20 -o $WORK/o/x.png
a deep view of ten million iterations|at most 1000000 iterations|--centre -0.1 0.1 --height 1e-30 --size 10x10 --iterations 10000000 -o $WORK/o/x.png
a picture of ten million deep iterations|at most 1000000 iterations|$WORK/deepmany.png --size 10x10 -o $WORK/o/x.png
a fractal file of ten million deep iterations|at most 1000000 iterations|$WORK/deepmany.ini --size 10x10 -o $WORK/o/x.png
a flipped byte in the fractal text|check sum of its iTXt chunk|$WORK/flipped.png --size 20x20 -o $WORK/o/x.png
a JPEG named .png|is a JPEG picture|$WORK/jpeg.png --size 20x20 -o $WORK/o/x.png
an empty file|is an empty file|$WORK/empty.png --size 20x20 -o $WORK/o/x.png
a part named .png|is a part file|$WORK/part.png --size 20x20 -o $WORK/o/x.png
a text without a fractal|holds no [FRACTAL] section|$WORK/notes.ini --size 20x20 -o $WORK/o/x.png
a picture naming formula 99999|there is no formula 99999|$WORK/formula.png --size 20x20 -o $WORK/o/x.png
a picture with a negative bailout|MAGNITUDE must be greater than 0|$WORK/nobail.png --size 20x20 -o $WORK/o/x.png
a picture whose deep keys are refused|deep view that cannot be read|$WORK/junkdeep.png --size 20x20 -o $WORK/o/x.png
a fractal file whose deep keys are refused|deep view that cannot be read|$WORK/junkdeep.ini --size 20x20 -o $WORK/o/x.png
a formula without a deep path below its limit|formula 6 has no deep path|--formula 6 --centre 0 0 --height 1e-17 --size 100x100 -o $WORK/o/x.png
a height beyond any exponent|below 1e-4200|--centre 0 0 --height 1e-1000000000 -o $WORK/o/x.png
a view of denormal numbers|too small for a double|--view 0 0 5e-324 5e-324 -o $WORK/o/x.png
a negative bailout|--bailout must be greater than 0|--bailout -5 -o $WORK/o/x.png
a split with a picture|--split prints the row ranges alone|--split 4 -o $WORK/o/x.png
join: parts of other settings|other settings|--join $WORK/o/j.png $WORK/b3-0.part $WORK/ss3.part $WORK/b3-2.part
join: a PNG header that is no picture's|does not describe its picture|--join $WORK/o/j.png $WORK/b3-0.part $WORK/header.part $WORK/b3-2.part
join: a band that does not decode|decode|--join $WORK/o/j.png $WORK/b3-0.part $WORK/garbled.part $WORK/b3-2.part
EOF
# An empty name cannot stand in the table.
expect_refusal "an empty output name" "-o needs a file name" --size 20x20 -o ""

# No output may be an input or another output of the run (links count); the inputs stay.
mkdir -p "$WORK/links"
cp "$WORK/f.ini" "$WORK/keep.ini"
cp "$WORK/b3-1.part" "$WORK/p1.png"
ln -s "$WORK/keep.ini" "$WORK/links/link.pgm"
ln "$WORK/keep.ini" "$WORK/links/hard.pgm"
sums() { md5sum "$WORK/keep.ini" "$WORK/p1.png" "$WORK/b3-0.part"; }
before=$(sums)
while IFS='|' read -r what says args; do
  # shellcheck disable=SC2086
  expect_refusal "$what" "$says" $args
  [ "$(sums)" = "$before" ] || fail "$what: an input changed"
done <<EOF
indices over the fractal file|is the fractal file|$WORK/keep.ini --size 20x20 --indices $WORK/keep.ini
indices over a link to it|is the fractal file|$WORK/keep.ini --size 20x20 --indices $WORK/links/link.pgm
indices over a hard link to it|is the fractal file|$WORK/keep.ini --size 20x20 --indices $WORK/links/hard.pgm
picture and heightmap one file|are one file|--size 20x20 -o $WORK/o/same.png --heightmap $WORK/o/same.png
picture and heightmap by two spellings|are one file|--size 20x20 -o $WORK/o/same.png --heightmap $WORK/o/../o/same.png
the joined picture one of its parts|is a part to join|--join $WORK/p1.png $WORK/b3-0.part $WORK/p1.png $WORK/b3-2.part
EOF

# The centre is read at the precision its depth needs: 0.1 at 1e-200 stays 0.1.
"$render" --centre 0.1 0.6 --height 1e-200 --size 10x10 --iterations 32 -o "$WORK/deep200.png" ||
  fail "a view at 1e-200"
strings "$WORK/deep200.png" | grep -qx 'CENTRE_X=0.1' ||
  fail "the centre at 1e-200 is $(strings "$WORK/deep200.png" | grep CENTRE_X)"

# --split prints as it goes: the first ranges of two billion jobs within 1 GiB.
first=$(limited "$render" --size 2147483647x2147483647 --split 2147483647 | head -3 | tr '\n' ' ')
[ "$first" = "0..0 1..1 2..2 " ] || fail "--split of two billion printed '$first'"

# Any number of parts join within the open-file limit.
mapfile -t ranges < <("$render" "${pic[@]}" --split 32)
parts=()
for i in "${!ranges[@]}"; do
  "$render" "${pic[@]}" --threads 1 --rows "${ranges[$i]}" --part "$WORK/n$i.part" ||
    fail "band $i of 32"
  parts+=("$WORK/n$i.part")
done
(ulimit -n 16 && "$render" --join "$WORK/joined32.png" "${parts[@]}") || fail "32 parts under 16 files"
cmp -s "$WORK/whole.png" "$WORK/joined32.png" || fail "32 bands joined differ from one run"

# A picture of ours renders without a temporary folder.
TMPDIR=$WORK/none "$render" "$WORK/look.png" --size 30x20 -o "$WORK/notmp.png" ||
  fail "a picture with TMPDIR missing"

# SIGTERM while the converter writes a JPG ends the converter and leaves nothing.
mkdir -p "$WORK/sig"
"$render" --size 6000x6000 --iterations 20 -o "$WORK/sig/big.jpg" --heightmap "$WORK/sig/big.tga" &
job=$!
converter=
for _ in $(seq 600); do
  converter=$(pgrep -P "$job" -x convert)
  [ -n "$converter" ] && break
  sleep 0.1
done
[ -n "$converter" ] || fail "the converter never started"
kill -TERM "$job"
wait "$job"
[ -z "$(ls -A "$WORK/sig")" ] || fail "SIGTERM left $(ls -A "$WORK/sig")"
! kill -0 "$converter" 2>/dev/null || fail "SIGTERM left the converter running"
echo "hostile inputs: ok"
