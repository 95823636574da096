# Zoom movies with mirabo-render: a map from the default view's height down to the minibrot
# of period 46 near -2 (4e-51 high), made whole and over three jobs (the joined map the same
# bytes; stopped and resumed, the same bytes), a movie of it, and its first and last frames
# against the same views rendered directly. Bad requests are refused with one line and exit status 2.
source "$(dirname "$0")/lib.bash"
render="$PROGRAM_FOLDER/mirabo-render"
command -v ffmpeg >/dev/null || { echo "no encoder: skipped"; exit 0; }

centre=-1.99999999999999999999999949473628845536855152038639360272998159868325962
height=4.081488e-51
view=(--centre "$centre" 0 --height "$height" --iterations 1200 --colouring smooth --density 2
  --transfer log --size 160x90)

printf 'not a map\n' >"$WORK/junk.zmap"
expect_error "map without its start" "${view[@]}" --zoom-map "$WORK/m.zmap"
expect_error "start of 0" "${view[@]}" --zoom-map "$WORK/m.zmap" --from-height 0
expect_error "start below the end" "${view[@]}" --zoom-map "$WORK/m.zmap" --from-height 1e-60
expect_error "map and picture" "${view[@]}" --zoom-map "$WORK/m.zmap" --from-height 3 -o "$WORK/a.png"
expect_error "movie without a map" --zoom-movie "$WORK/m.mp4" --seconds 2
expect_error "movie without seconds" --zoom-movie "$WORK/m.mp4" --map "$WORK/junk.zmap"
expect_error "movie of no seconds" --zoom-movie "$WORK/m.mp4" --map "$WORK/junk.zmap" --seconds 0
expect_error "movie from junk" --zoom-movie "$WORK/m.mp4" --map "$WORK/junk.zmap" --seconds 2
expect_error "seconds without a movie" "${view[@]}" --seconds 2
expect_error "movie with its own view" --zoom-movie "$WORK/m.mp4" --map "$WORK/junk.zmap" \
  --seconds 2 --iterations 99
expect_error "map with supersampling" "${view[@]}" --zoom-map "$WORK/m.zmap" --from-height 3 \
  --supersample 3
[ ! -e "$WORK/m.zmap" ] && [ ! -e "$WORK/m.mp4" ] || fail "a refused run left a file"

# The whole map, and the same over three jobs joined.
"$render" "${view[@]}" --zoom-map "$WORK/whole.zmap" --from-height 3 || fail "whole map"
mapfile -t ranges < <("$render" "${view[@]}" --zoom-map "$WORK/x.zmap" --from-height 3 --split 3)
[ "${#ranges[@]}" = 3 ] || fail "--split 3 printed ${#ranges[@]} ranges"
for i in 0 1 2; do
  "$render" "${view[@]}" --zoom-map "$WORK/x.zmap" --from-height 3 --rows "${ranges[$i]}" \
    --part "$WORK/p$i.part" || fail "part $i"
done
expect_error "rows past the map" "${view[@]}" --zoom-map "$WORK/x.zmap" --from-height 3 \
  --rows 0..999999 --part "$WORK/p9.part"
expect_error "a part missing" --join "$WORK/j.zmap" "$WORK/p0.part" "$WORK/p2.part"
expect_error "a part as a map" --zoom-movie "$WORK/m.mp4" --map "$WORK/p1.part" --seconds 2
"$render" --join "$WORK/joined.zmap" "$WORK/p2.part" "$WORK/p0.part" "$WORK/p1.part" || fail "join"
cmp "$WORK/whole.zmap" "$WORK/joined.zmap" || fail "the joined map differs from the whole one"

# Stopped by Ctrl+C once some of its pieces are done, the same command resumes the map: the
# same bytes, nothing left beside it.
mkdir "$WORK/resume"
"$render" "${view[@]}" --zoom-map "$WORK/resume/m.zmap" --from-height 3 &
pid=$!
for _ in $(seq 600); do
  [ "$(ls "$WORK/resume/.m.zmap.resume/"*.part 2>/dev/null | wc -l)" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -INT "$pid" 2>/dev/null
wait "$pid"
pieces=$(ls "$WORK/resume/.m.zmap.resume/"*.part 2>/dev/null | wc -l)
[ ! -e "$WORK/resume/m.zmap" ] || [ "$pieces" = 0 ] || fail "a stopped map left its file"
"$render" "${view[@]}" --zoom-map "$WORK/resume/m.zmap" --from-height 3 2>"$WORK/err" ||
  fail "resumed map"
[ "$pieces" = 0 ] || grep -q "resuming the zoom map: $pieces of" "$WORK/err" ||
  fail "the map did not resume from its $pieces pieces: $(cat "$WORK/err")"
cmp "$WORK/whole.zmap" "$WORK/resume/m.zmap" || fail "the resumed map differs from the whole one"
[ "$(ls -A "$WORK/resume")" = m.zmap ] || fail "the resumed map left: $(ls -A "$WORK/resume")"

# The movie: 2 seconds at 25 frames a second, its first and last frames against direct renders.
"$render" --zoom-movie "$WORK/zoom.mp4" --map "$WORK/joined.zmap" --seconds 2 --fps 25 \
  --size 160x90 || fail "movie"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$WORK/zoom.mp4")
[ "$frames" = 50 ] || fail "the movie has $frames frames, expected 50"
ffmpeg -nostdin -loglevel error -i "$WORK/zoom.mp4" -vf "select=eq(n\,0)+eq(n\,49)" -vsync 0 \
  "$WORK/frame%d.png" || fail "frames not extracted"
"$render" "${view[@]}" --height 3 -o "$WORK/first.png" || fail "first view"
"$render" "${view[@]}" -o "$WORK/last.png" || fail "last view"
for pair in "frame1 first" "frame2 last"; do
  set -- $pair
  psnr=$(ffmpeg -nostdin -i "$WORK/$1.png" -i "$WORK/$2.png" -lavfi psnr -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.inf]*\).*/\1/p')
  echo "$1 against the direct render of the $2 view: PSNR $psnr dB"
  [ "$psnr" = inf ] || awk -v p="$psnr" 'BEGIN { exit !(p >= 25) }' || fail "$1 differs from $2.png"
done
echo "zoom movie: ok"
