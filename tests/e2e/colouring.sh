# Colourings from escape records through mirabo-render as a user runs it: the plain index is
# the picture it always was (byte for byte), the other methods give many more colours, a
# PNG carries its colouring and renders again to the same pixels, and bad values are refused
# with one line.
source "$(dirname "$0")/lib.bash"
render="$PROGRAM_FOLDER/mirabo-render"
types="$PROGRAM_FOLDER/Fractal_Types"

colours() { identify -format '%k' "$1"; }

expect_error "density 0" --density 0 --size 10x10 -o "$WORK/x.png"
expect_error "density nan" --density nan --size 10x10 -o "$WORK/x.png"
expect_error "density 1e300" --density 1e300 --size 10x10 -o "$WORK/x.png"
expect_error "unknown method" --colouring rainbow --size 10x10 -o "$WORK/x.png"
expect_error "inside junk" --inside 1,2,x --size 10x10 -o "$WORK/x.png"
expect_error "light junk" --light 45deg --size 10x10 -o "$WORK/x.png"
[ ! -e "$WORK/x.png" ] || fail "a refused line wrote a picture"

# The plain index, asked for or not, is the picture of before, byte for byte.
"$render" "$types/Classic_Set.ini" --size 160x100 -o "$WORK/plain.png" || fail "plain render"
"$render" "$types/Classic_Set.ini" --size 160x100 --colouring index --density 1 \
  --distance 0 -o "$WORK/index.png" || fail "index render"
cmp -s "$WORK/plain.png" "$WORK/index.png" || fail "--colouring index changed the picture"
if grep -aq 'COLOURING=' "$WORK/plain.png"; then fail "the plain picture carries colouring keys"; fi

# Smooth with shading and light: many colours, the keys in the picture, and the picture
# renders again from itself to the same pixels.
"$render" "$types/Classic_Set.ini" --size 320x200 --iterations 300 --colouring smooth \
  --density 4 --distance 1 --light 45 --inside 0,0,40 -o "$WORK/smooth.png" || fail "smooth render"
grep -aq 'COLOURING=smooth' "$WORK/smooth.png" || fail "the PNG does not carry its colouring"
grep -aq 'INSIDE_COLOUR=0,0,40' "$WORK/smooth.png" || fail "the PNG does not carry its inside colour"
"$render" "$WORK/smooth.png" --size 320x200 -o "$WORK/again.png" || fail "render from the PNG"
[ "$(compare -metric AE "$WORK/smooth.png" "$WORK/again.png" null: 2>&1)" = 0 ] ||
  fail "the PNG rendered again differs"
"$render" "$types/Classic_Set.ini" --size 320x200 --iterations 300 -o "$WORK/plain300.png"
echo "distinct colours at 320x200: index $(colours "$WORK/plain300.png"), smooth $(colours "$WORK/smooth.png")"
[ "$(colours "$WORK/smooth.png")" -gt $((4 * $(colours "$WORK/plain300.png"))) ] ||
  fail "smooth colouring gave few colours"

# Shading and light for a formula other than 1 (a power Julia set): each changes the smooth
# picture (a formula without an estimate would leave it as it was).
other=("$types/Power_Islands.ini" --size 160x100 --colouring smooth)
"$render" "${other[@]}" -o "$WORK/other.png" || fail "smooth render of formula 116"
"$render" "${other[@]}" --distance 1 -o "$WORK/other_distance.png" || fail "formula 116, --distance"
"$render" "${other[@]}" --light 45 -o "$WORK/other_light.png" || fail "formula 116, --light"
for shaded in other_distance other_light; do
  [ "$(compare -metric AE "$WORK/other.png" "$WORK/$shaded.png" null: 2>&1)" != 0 ] ||
    fail "$shaded: the picture of formula 116 did not change"
done

# Histogram at depth: the spiral at 1e-100, where the plain index is a few rings. The same
# picture on 1 and 3 threads, and as a part of rows joined (the histogram of the whole).
centre_x=$(sed -n 's/^CENTRE_X=//p' "$types/Classic_Deep_Spiral.ini")
centre_y=$(sed -n 's/^CENTRE_Y=//p' "$types/Classic_Deep_Spiral.ini")
deep=(--centre "$centre_x" "$centre_y" --height 1e-100 --size 192x108 --iterations 6000)
"$render" "${deep[@]}" -o "$WORK/deep_plain.png" || fail "deep plain render"
"$render" "${deep[@]}" --colouring histogram --threads 1 -o "$WORK/deep1.png" || fail "deep histogram"
"$render" "${deep[@]}" --colouring histogram --threads 3 -o "$WORK/deep3.png" || fail "deep histogram, 3 threads"
cmp -s "$WORK/deep1.png" "$WORK/deep3.png" || fail "the histogram depends on the thread count"
echo "distinct colours at 1e-100: index $(colours "$WORK/deep_plain.png"), histogram $(colours "$WORK/deep1.png")"
# Below double's precision the records hold whole counts: one colour a count in the view.
[ "$(colours "$WORK/deep1.png")" -ge $((5 * $(colours "$WORK/deep_plain.png"))) ] ||
  fail "histogram at depth gave few colours"
mapfile -t ranges < <("$render" "${deep[@]}" --split 2)
"$render" "${deep[@]}" --colouring histogram --rows "${ranges[0]}" --part "$WORK/a.part" || fail "part a"
"$render" "${deep[@]}" --colouring histogram --rows "${ranges[1]}" --part "$WORK/b.part" || fail "part b"
"$render" --join "$WORK/joined.png" "$WORK/a.part" "$WORK/b.part" || fail "join"
cmp -s "$WORK/deep1.png" "$WORK/joined.png" || fail "the joined parts differ from the whole"

# --iterations auto chooses a count from the view and writes it into the picture.
"$render" "${deep[@]}" --iterations auto --colouring histogram -o "$WORK/auto.png" 2>"$WORK/auto.err" ||
  fail "auto iterations"
n=$(sed -n 's/^mirabo-render: \([0-9]*\) iterations$/\1/p' "$WORK/auto.err")
[ -n "$n" ] && [ "$n" -ge 256 ] || fail "auto iterations said '$(cat "$WORK/auto.err")'"
grep -aq "^ITERATIONS=$n" "$WORK/auto.png" || fail "the chosen count is not in the picture"
echo "auto iterations at 1e-100: $n"
echo "colouring: ok"
